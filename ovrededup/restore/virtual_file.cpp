#include "ovrededup/restore/virtual_file.h"

#include "backup/target_path.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/util.h"
#include "ovrededup/index/file_index.h"

using OVRE::Backup::Path::join;

std::string VirtualFileIndexPath()
{
    return join(RepoConfPath(), STR_VIRTUAL_FILE_INDEX_NAME);
}

std::string VirtualFileIndexPath(const std::string& repoPath, const std::string& targetId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), VirtualFileIndexPath());
}

std::string FileChunkIndexName(int id)
{
    return STR_FILE_CHUNK_INDEX_NAME + std::to_string(id) + STR_FILE_CHUNK_INDEX_NAME_EXTENSION;
}

std::string FileChunkIndexPath(int id)
{
    return join(RepoConfPath(), FileChunkIndexName(id));
}

std::string FileChunkIndexPath(const std::string& repoPath, const std::string& targetId, int id)
{
    if (id < 0 || !OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s:%d", repoPath.c_str(), targetId.c_str(), id);
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), FileChunkIndexPath(id));
}

namespace {

const long long kDefaultSubIndexSize = 8388608;
const long long kIndexHeaderSize = 64;

}  // namespace

VirtualFile::~VirtualFile()
{
    FreeAll();
}

int VirtualFile::Load(const std::string& repoPath, const std::string& targetId, int versionId,
                      IMG_REPO_MIRROR_TYPE mirrorType, const TargetEnc& enc, std::shared_ptr<ImgGuard::FileHook> hook,
                      bool readOnly)
{
    (void)mirrorType;
    auto fail = [this]() {
        targetId_.clear();
        repoPath_.clear();
        versionId_ = -1;
        FreeAll();
        return -1;
    };
    FreeAll();
    repoPath_ = repoPath;
    PathStrip(repoPath_);
    targetId_ = targetId;
    versionId_ = versionId;
    restore_ = readOnly;
    if (!readOnly && !hook) {
        IMGERR(0, "Error: write action without FileHook");
        return fail();
    }
    fileHook_ = hook;
    int major = 0;
    int minor = 0;
    int subMinor = 0;
    if (!TargetIndexVerGet(repoPath_, targetId_, major, minor, subMinor)) {
        IMGERR(0, "Error: get index version failed");
        return fail();
    }
    indexVerAboveZero_ = VersionNumberCompare(major, minor, subMinor, 0, 0, 0) > 0;
    // Refused before the pool is loaded, so that no index is ever opened for writing.
    if (!readOnly) {
        IMGERR(0, "Error: call recovery tool not for restore");
        return fail();
    }
    if (chunkPool_.Load(repoPath_, targetId_, IMG_REPO_NOT_MIRROR, enc, fileHook_, readOnly, false) != 0) {
        IMGERR(0, "Error: loading the chunk pool for target %s failed", targetId_.c_str());
        return fail();
    }
    const long long partSize = FileIndex<std::string>::SubIdxSizeParse(
        repoPath_, targetId_, VirtualFileIndexPath(repoPath_, targetId_), kDefaultSubIndexSize);
    if (virtualFileAdapter_.open(repoPath_, targetId_, ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX),
                                 static_cast<int>(partSize), 0, VirtualFileAdapter::MODE_READ, fileHook_) != 0) {
        IMGERR(0, "Error: opening virtual-file index failed\n");
        return fail();
    }
    return 0;
}

int VirtualFile::FreeAll()
{
    restore_ = false;
    virtualFileAdapter_.close();
    targetId_.clear();
    if (chunkPool_.FreeAll() != 0) {
        IMGERR(0, "failed to FreeAll chunk pool");
        return -1;
    }
    return 0;
}

void VirtualFile::saveSetting(const ImgVersionSetting& setting)
{
    virtualFileAdapter_._setting = setting;
    chunkPool_.saveSetting(setting);
    setting_ = setting;
}

bool VirtualFile::isSupportChunkIndexIntraCite() const
{
    return chunkPool_.isSupportChunkIndexIntraCite();
}

int VirtualFile::queryMiddleFileInfo(long long vfOffset, int& fileChunkId, long long& storedLength,
                                     long long& storedChunks)
{
    fileChunkId = -1;
    storedLength = 0;
    storedChunks = 0;
    if (vfOffset < 0) {
        IMGERR(0, "Error: no support no-chunking vf-offset [%lld]", vfOffset);
        return -1;
    }
    if (vfOffset < kIndexHeaderSize) {
        IMGERR(0, "Error: invalid offset [%lld]", vfOffset);
        return -1;
    }
    VirtualFileRecord record;
    if (virtualFileAdapter_.getVirtualFileInfo(vfOffset, setting_.checkRecordCrc(), record) != 0) {
        return -1;
    }
    const int id = static_cast<int>(static_cast<unsigned long long>(record.fileChunkOffset) >> 48);
    if (id < 1 || id > 8) {
        IMGERR(0, "Error: invalid file chunk-id [%d]", id);
        return -1;
    }
    fileChunkId = id;
    // Summing the stored chunks needs the chunk reader of the data path.
    IMGERR(0, "Error: the chunk list of middle file [%lld] cannot be walked in this build", vfOffset);
    return -1;
}
