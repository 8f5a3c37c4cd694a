#pragma once
// The name id of a version-list row in its two generations, computed from the
// share-relative path p alone (d = POSIX dirname of p; the root is "."):
//
//   generation 1   16 bytes   MD5(p)
//   generation 2   20 bytes   MD5(d)[0..3] followed by MD5(p)
//
// A row's folder id is the full id of d in the same generation, so the
// generation-2 id of a generation-1 row can be rebuilt from its own id and its
// folder's id. Paths carry no trailing "/": it would change MD5(p) only.

#include <memory>
#include <string>

enum ImgNameIdVersion : int {
    NAME_ID_V1 = 1,  // 16 bytes
    NAME_ID_V2 = 2,  // 20 bytes
};

class ParentIdCache;

class ImgNameId {
public:
    void clear()
    {
        _id.clear();
        _idV2.clear();
    }
    bool isValid() const { return !_id.empty() && !_idV2.empty(); }

    // The form of generation v; null, -1 and the empty text for any other value.
    const char* c_str(ImgNameIdVersion v) const;
    int length(ImgNameIdVersion v) const;
    const std::string& getString(ImgNameIdVersion v) const;

    // From a stored generation-2 id of 20 bytes: its bytes 4 to 19 are the
    // generation-1 form. 0, or -1 with the id unchanged.
    int saveId(const char* bytes, int len);
    // From a generation-1 row: the folder's 16-byte id and the row's own.
    // 0, or -1 with the id unchanged.
    int saveId(const char* parent, int parentLen, const char* id, int idLen);

    // The generation-2 forms decide.
    bool operator==(const ImgNameId& other) const { return _idV2 == other._idV2; }
    bool operator!=(const ImgNameId& other) const { return !(*this == other); }

private:
    friend int getNameId(const char* path, ImgNameId& id, ParentIdCache& cache);

    std::string _id;
    std::string _idV2;
};

// The folder digest that consecutive name ids of one folder share. Belongs to
// one caller; not shared between threads.
class ParentIdCache {
public:
    ParentIdCache();
    ~ParentIdCache();
    ParentIdCache(const ParentIdCache&) = delete;
    ParentIdCache& operator=(const ParentIdCache&) = delete;

private:
    friend int getNameId(const char* path, ImgNameId& id, ParentIdCache& cache);

    std::string parentPath_;
    std::unique_ptr<unsigned char[]> parentDigest_;  // 16 bytes
};

// Both forms of the name id of path; 0, or -1 (null path) with id unchanged.
int getNameId(const char* path, ImgNameId& id, ParentIdCache& cache);

// The id of the root, ".", computed once for the process; ok is false when
// it could not be.
const ImgNameId& rootNameId(bool& ok);

// The variable-length third form: the first 2 bytes of MD5 of each of up to
// three leading components (not counting the last two, nor "/"), then
// MD5(d)[0..3] and MD5(p). 20 to 26 bytes. No database stores it.
int getNameIdV3(const std::string& path, std::string& out);
