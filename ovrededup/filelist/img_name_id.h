#pragma once
// The name id of a version-list row in its two generations: the 16-byte MD5 of
// the path, and the 20-byte form led by four bytes of the folder's digest.

#include <string>

enum ImgNameIdVersion : int {
    NAME_ID_V1 = 1,  // 16 bytes
    NAME_ID_V2 = 2,  // 20 bytes
};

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

    // The generation-2 forms decide.
    bool operator==(const ImgNameId& other) const { return _idV2 == other._idV2; }
    bool operator!=(const ImgNameId& other) const { return !(*this == other); }

private:
    std::string _id;
    std::string _idV2;
};

// The folder digest that consecutive name ids of one folder share. A version
// holds two for its restore operations.
class ParentIdCache {
public:
    ParentIdCache() = default;
    ParentIdCache(const ParentIdCache&) = delete;
    ParentIdCache& operator=(const ParentIdCache&) = delete;

private:
    std::string parentPath_;
    unsigned char parentDigest_[16] = {};
};
