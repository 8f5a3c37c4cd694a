#pragma once
// Typed keys of the files of a target and the objects that turn them into
// paths. Index files (virtual-file, file-chunk, chunk index) are stored whole
// or as a folder of numbered parts: idx -777 names the whole index, idx >= 0
// one part, any other negative idx nothing.

#include <cstdint>
#include <memory>
#include <string>

namespace ImgGuard {

enum FileType : int32_t {
    FILE_TYPE_TARGET_FILE = 1,
    FILE_TYPE_VERSION_LIST = 2,
    FILE_TYPE_VIRTUAL_FILE = 3,
    FILE_TYPE_FILE_CHUNK = 4,
    FILE_TYPE_CHUNK_INDEX = 5,
    FILE_TYPE_BUCKET_INDEX = 6,
    FILE_TYPE_BUCKET_FILE = 7,
    FILE_TYPE_POOL_FILE = 8,
    FILE_TYPE_VERSION_LOG = 10,
};

const long long WHOLE_INDEX = -777;

struct FileKey {
    FileType type = FILE_TYPE_TARGET_FILE;
    std::string name;
    long long idx = -1;
};

// The integrity hook of a loaded version; readers only carry it.
class FileHook;

class TargetFile {
public:
    explicit TargetFile(const std::string& path);
    explicit TargetFile(const FileKey& key);
    virtual ~TargetFile() = default;

    FileKey getKey() const { return key_; }
    // Relative to the target folder, or the redirected path; empty when none.
    virtual std::string getPath() const;
    // Below the temp base when one is set, else below {repo}/{target}.
    std::string getAbsPath(const std::string& repo, const std::string& target) const;
    bool isTemp() const { return temp_ || !tempBase_.empty() || !tempFile_.empty(); }
    bool isDup() const { return dup_; }
    void setTemp(bool temp) { temp_ = temp; }
    void setTempBase(const std::string& base) { tempBase_ = base; }
    void setTempFile(const std::string& file) { tempFile_ = file; }
    bool setDup(bool dup)
    {
        dup_ = dup;
        return true;
    }

protected:
    FileKey key_;
    std::string tempBase_;
    std::string tempFile_;
    bool temp_ = false;
    bool dup_ = false;
};

class IndexFile : public TargetFile {
public:
    explicit IndexFile(const FileKey& key) : TargetFile(key) {}
    std::string getPath() const override = 0;

    long long getIndex() const { return key_.idx; }
    bool setIndex(long long idx)
    {
        key_.idx = idx;
        return true;
    }
    // A heap copy of the same kind; null for a kind that is no index.
    static IndexFile* newIndexFile(const IndexFile& file);

protected:
    // The whole index or one of its parts, below `indexPath` or the temp file.
    std::string indexPartPath(const std::string& indexPath) const;
    void copyAttributes(const IndexFile& from);
};

class VirtualFile : public IndexFile {
public:
    explicit VirtualFile(long long idx);
    std::string getPath() const override;
};

class FileChunk : public IndexFile {
public:
    FileChunk(int procId, long long idx);
    std::string getPath() const override;
    int getProcId() const;
};

class ChunkIndex : public IndexFile {
public:
    explicit ChunkIndex(long long idx);
    std::string getPath() const override;
};

// The path of part idx of the index at `path`; the path itself for -777.
std::string get_index_path(const std::string& path, long long idx, bool dup);

}  // namespace ImgGuard
