#pragma once
// The file store of a version: its virtual-file index and its file-chunk
// indexes 1 to 8.
//
//   Config/virtual_file.index      a file or a folder of index parts
//   Config/file_chunk{N}.index

#include <memory>
#include <string>

#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/virtual_file_adapter.h"
#include "ovrededup/restore/pool.h"

static const std::string STR_FILE_CHUNK_INDEX_NAME = "file_chunk";
static const std::string STR_FILE_CHUNK_INDEX_NAME_EXTENSION = ".index";

// "Config/virtual_file.index", relative to the target folder.
std::string VirtualFileIndexPath();
// {repo}/{target}/Config/virtual_file.index; empty for an invalid pair.
std::string VirtualFileIndexPath(const std::string& repoPath, const std::string& targetId);
// "file_chunk{N}.index"
std::string FileChunkIndexName(int id);
// "Config/file_chunk{N}.index", relative to the target folder.
std::string FileChunkIndexPath(int id);
// Absolute; empty for a negative id or an invalid pair.
std::string FileChunkIndexPath(const std::string& repoPath, const std::string& targetId, int id);

// The file store of one loaded version: its virtual-file index and the
// target's chunk pool. It loads for restore only.
class VirtualFile {
public:
    VirtualFile() = default;
    ~VirtualFile();
    VirtualFile(const VirtualFile&) = delete;
    VirtualFile& operator=(const VirtualFile&) = delete;

    int Load(const std::string& repoPath, const std::string& targetId, int versionId, IMG_REPO_MIRROR_TYPE mirrorType,
             const TargetEnc& enc, std::shared_ptr<ImgGuard::FileHook> hook, bool readOnly);
    int FreeAll();
    // The store, its index readers and its chunk pool open every later file
    // through the setting's mapping and check records by its flags.
    void saveSetting(const ImgVersionSetting& setting);
    bool isSupportChunkIndexIntraCite() const;
    // What a middle file at a virtual-file offset has stored so far.
    int queryMiddleFileInfo(long long vfOffset, int& fileChunkId, long long& storedLength, long long& storedChunks);

private:
    std::string repoPath_;
    std::string targetId_;
    int versionId_ = -1;
    bool restore_ = false;
    bool indexVerAboveZero_ = false;
    Pool chunkPool_;
    VirtualFileAdapter virtualFileAdapter_;
    ImgVersionSetting setting_;
    std::shared_ptr<ImgGuard::FileHook> fileHook_;
};
