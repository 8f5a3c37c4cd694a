#include "ovrededup/restore/pool.h"

#include "base/path/path_util.h"
#include "backup/target_path.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/util.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/index_version.h"

using OVRE::Backup::Path::join;

namespace {

const char kChunkIndexName[] = "chunk_index";

// The chunk-index record format whose records may cite another record.
const int kIntraCiteVersion = 3;

}  // namespace

Pool::Pool() = default;

Pool::~Pool()
{
    FreeAll();
}

int Pool::Load(const std::string& repoPath, const std::string& targetId, IMG_REPO_MIRROR_TYPE mirrorType,
               const TargetEnc& enc, const std::shared_ptr<ImgGuard::FileHook>& hook, bool restoreOnly,
               bool skipChunkIndex)
{
    (void)mirrorType;
    auto fail = [this]() {
        repoPath_.clear();
        targetId_.clear();
        FreeAll();
        return -1;
    };
    if (FreeAll() != 0) {
        return fail();
    }
    repoPath_ = repoPath;
    PathStrip(repoPath_);
    targetId_ = targetId;
    restoreOnly_ = restoreOnly;
    skipChunkIndex_ = skipChunkIndex;
    if (!restoreOnly && !hook) {
        IMGERR(0, "Error: write action without FileHook");
        return fail();
    }
    fileHook_ = hook;
    if (skipChunkIndex) {
        dataEnc_ = enc.dataEnc;
        return 0;
    }
    const std::string path = ChunkIndexPath(repoPath_, targetId_);
    IndexVersionDecision decision;
    if (path.empty() ||
        decide_index_version(chunkIndexKind(), setting_.seqIdQuery, path, !restoreOnly, decision) != 0) {
        IMGERR(0, "Error: opening chunk-index failed");
        return fail();
    }
    chunkIndex_.reset(new FileIndex<std::string>(decision.recordLen, false));
    chunkIndex_->saveSetting(setting_);
    const long long partSize = FileIndex<std::string>::SubIdxSizeParse(repoPath_, targetId_, path, 8388608);
    if (chunkIndex_->Open(repoPath_, targetId_, ImgGuard::ChunkIndex(ImgGuard::WHOLE_INDEX), FILE_INDEX_DB_OPEN_READ,
                          partSize, restoreOnly ? 0 : 2, fileHook_, decision.major, decision.minor) != 0) {
        IMGERR(0, "Error: opening chunk-index failed");
        return fail();
    }
    chunkIndexVer_ = decision.ver;
    dataEnc_ = enc.dataEnc;
    return 0;
}

int Pool::FreeAll()
{
    targetId_.clear();
    restoreOnly_ = false;
    skipChunkIndex_ = false;
    if (chunkIndex_ && chunkIndex_->isOpen() && chunkIndex_->Close() != 0) {
        IMGERR(0, "Error: closing chunk-index failed");
        return -1;
    }
    chunkIndex_.reset();
    chunkIndexVer_ = 0;
    dataEnc_ = false;
    return 0;
}

void Pool::saveSetting(const ImgVersionSetting& setting)
{
    setting_ = setting;
    if (chunkIndex_) {
        chunkIndex_->saveSetting(setting);
    }
}

bool Pool::isSupportChunkIndexIntraCite() const
{
    return chunkIndex_ != nullptr && chunkIndexVer_ == kIntraCiteVersion;
}

int Pool::BucketRelativePathGet(int id, std::string& out)
{
    if (id < 0) {
        IMGERR(0, "Error: invalid input %d", id);
        return -1;
    }
    out = join(RepoPoolPath(), std::to_string((id >> 21) & 1023), std::to_string((id >> 11) & 1023),
               std::to_string(id & 2047));
    return 0;
}

std::string ChunkIndexPath()
{
    return join(RepoPoolPath(), kChunkIndexName);
}

std::string ChunkIndexPath(const std::string& repoPath, const std::string& targetId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), ChunkIndexPath());
}
