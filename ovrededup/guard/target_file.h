#pragma once
// Turns a guard key (file_key.h), or an object made for one kind of target
// file, into the file's path relative to the target folder, and from there into
// an absolute path. Paths below the target folder:
//
//   kind  class            path
//   1     TargetFile       the key's name
//   2     VersionList      Config/@Share/{share}/{version id}.db
//   3     VirtualFile      Config/virtual_file.index, or part {idx} of it
//   4     FileChunk        Config/file_chunk{N}.index, or part {idx} of it
//   5     ChunkIndex       Pool/chunk_index, or part {idx} of it
//   6     BucketIndex      Pool/{a}/{b}/{c}.index of bucket {idx}
//   7     BucketFile       Pool/{a}/{b}/{c}.bucket of bucket {idx}
//   8     PoolFile         Pool/file_pool/{layers}/{idx}.file
//   10    VersionLogFile   Versionlog/log_{idx}.zip
//
// A file may be redirected: a temp file replaces the computed path; a temp base
// replaces the target folder (the Pool folder, for bucket files). The dup flag
// names the duplicate copy, the computed path with "_dup" appended. A path
// that cannot be built is the empty string, and stays empty in absolute form.

#include <string>

#include "ovrededup/guard/file_key.h"

namespace ImgGuard {

// The guard front (file_hook.h) that every reader of a target file carries.
class FileHook;

class TargetFile {
public:
    explicit TargetFile(const std::string& path);
    explicit TargetFile(const FileKey& key);
    virtual ~TargetFile() = default;
    TargetFile(const TargetFile&) = default;
    TargetFile& operator=(const TargetFile&) = default;

    FileKey getKey() const { return key_; }
    virtual std::string getPath() const;
    // Below the temp base when one is set, else below {repo}/{target}; empty
    // for a file without a path or an invalid repository and target pair.
    std::string getAbsPath(const std::string& repoPath, const std::string& targetId) const;
    // Empty unless the file is temporary.
    std::string getAbsTempPath() const;

    bool isTemp() const { return tempFlag_ || !tempBase_.empty() || !tempFile_.empty(); }
    bool isDup() const { return dupFlag_; }
    void setTemp(bool temp) { tempFlag_ = temp; }
    void setTempBase(const std::string& base) { tempBase_ = base; }
    void setTempFile(const std::string& file) { tempFile_ = file; }
    bool setDup(bool dup);
    bool setAttr(const std::string& tempBase, const std::string& tempFile, bool temp, bool dup);

    // The path of a plain object of the key's kind; empty for kind 9 and unknown kinds.
    static std::string getPathByKey(const FileKey& key);
    static std::string getAbsPathByKey(const std::string& repoPath, const std::string& targetId,
                                       const FileKey& key);

protected:
    std::string withDup(const std::string& path) const;

    FileKey key_;
    std::string tempBase_;
    std::string tempFile_;
    bool tempFlag_ = false;
    bool dupFlag_ = false;
};

class VersionList : public TargetFile {
public:
    VersionList();
    VersionList(const std::string& share, int versionId);
    std::string getPath() const override;
    // A fresh key for the pair, redirection and flags dropped. Always true.
    bool init(const std::string& share, int versionId);
};

// The index kinds: an index lies whole in one file or in numbered parts.
class IndexFile : public TargetFile {
public:
    explicit IndexFile(const FileKey& key) : TargetFile(key) {}
    std::string getPath() const override = 0;

    long long getIndex() const { return key_.idx; }
    bool setIndex(long long idx);
    // A copy of the same class for kinds 3 to 6, owned by the caller; else null.
    static IndexFile* newIndexFile(const IndexFile& file);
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

class BucketIndex : public IndexFile {
public:
    explicit BucketIndex(long long bucketId);
    std::string getPath() const override;
};

class BucketFile : public TargetFile {
public:
    explicit BucketFile(long long bucketId);
    std::string getPath() const override;
    void setId(long long bucketId) { key_.idx = bucketId; }
};

class PoolFile : public TargetFile {
public:
    explicit PoolFile(long long poolFileId);
    std::string getPath() const override;
};

class VersionLogFile : public TargetFile {
public:
    explicit VersionLogFile(long long versionId);
    std::string getPath() const override;
};

// idx WHOLE_INDEX: the path itself; idx 0 or more: that part of the index
// stored at path; any other idx: empty. "_dup" appended when dup is set.
std::string get_index_path(const std::string& path, long long idx, bool dup);

}  // namespace ImgGuard
