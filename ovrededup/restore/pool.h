#pragma once
// The chunk pool of a target: the chunk index and the bucket files.
//
//   Pool/chunk_index          the chunk index (a file or a folder of parts)
//   Pool/{a}/{b}/{c}.bucket   data of bucket n, with .index and .lock beside it
//
// where a = (n >> 21) & 1023, b = (n >> 11) & 1023 and c = n & 2047.

#include <memory>
#include <string>

#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/guard/target_file.h"

template <typename KeyT>
class FileIndex;

class Pool {
public:
    Pool();
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Opens the chunk index for reading (unless skipChunkIndex). Without
    // restoreOnly a hook is required, and the index layer refuses the write open.
    int Load(const std::string& repoPath, const std::string& targetId, IMG_REPO_MIRROR_TYPE mirrorType,
             const TargetEnc& enc, const std::shared_ptr<ImgGuard::FileHook>& hook, bool restoreOnly,
             bool skipChunkIndex);
    int FreeAll();
    void saveSetting(const ImgVersionSetting& setting);
    // The open chunk index is of the record format whose records may cite others.
    bool isSupportChunkIndexIntraCite() const;

    // "Pool/{a}/{b}/{c}" without a suffix; -1 for a negative id.
    static int BucketRelativePathGet(int id, std::string& out);

private:
    std::string repoPath_;
    std::string targetId_;
    bool restoreOnly_ = false;
    bool skipChunkIndex_ = false;
    bool dataEnc_ = false;
    std::shared_ptr<ImgGuard::FileHook> fileHook_;
    ImgVersionSetting setting_;
    // The chunk index as a record file, and its record format (1 to 3).
    std::unique_ptr<FileIndex<std::string>> chunkIndex_;
    int chunkIndexVer_ = 0;
};

// "Pool/chunk_index", relative to the target folder.
std::string ChunkIndexPath();
// {repo}/{target}/Pool/chunk_index; empty for an invalid pair.
std::string ChunkIndexPath(const std::string& repoPath, const std::string& targetId);
