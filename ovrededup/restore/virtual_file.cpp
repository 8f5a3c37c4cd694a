/*
 * Builds the paths of a target's virtual-file index, its file-chunk indexes and its database of
 * available file-chunk ids, and reads a file-chunk index id back out of such a path. VirtualFile
 * opens a target for restore only: Load resets the object, loads the chunk pool and opens the
 * virtual-file index, and FreeAll undoes it. A record's position packs a file-chunk index id in
 * its high bits and an offset in its low bits. queryMiddleFileInfo finds a record at a
 * virtual-file offset, follows its position into a file-chunk index, and adds up the original
 * lengths of the chunks listed there.
 */
#include "ovrededup/restore/virtual_file.h"
#include "ovrededup/cloud/filedb.h"

#include "backup/target_path.h"
#include "base/path/path_util.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/restore/virtual_file_detail.h"

using OVRE::Backup::Path::join;
using namespace VirtualFileDetail;

std::string VirtualFileIndexPath(const std::string& repoPath, const std::string& targetId)
{
    // Bad input gives an empty string, which callers must check before using it as a path.
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), VirtualFileIndexPath());
}

std::string FileChunkIndexPath(const std::string& repoPath, const std::string& targetId, int id)
{
    // A negative index id is refused along with an invalid repository or target.
    if (id < 0 || !OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s:%d", repoPath.c_str(), targetId.c_str(), id);
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), FileChunkIndexPath(id));
}

std::string AvaiFileChunkDbPath()
{
    return join(RepoConfPath(), "avai_file_chunk.db");
}

std::string AvaiFileChunkDbPath(const std::string& repoPath, const std::string& targetId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    // The same relative name as the overload without arguments, placed under the target's folder.
    return join(RepoTargetPath(repoPath, targetId), AvaiFileChunkDbPath());
}

int parseFileChunkIndexId(const std::string& path)
{
    if (path.empty()) {
        IMGERR(0, "Error: empty input");
        return -1;
    }
    const size_t name = path.find(STR_FILE_CHUNK_INDEX_NAME);
    const size_t ext = path.find(STR_FILE_CHUNK_INDEX_NAME_EXTENSION);
    // Both searches take the first match anywhere in the path, and the extension must lie past the
    // name with at least one character between them.
    if (name == std::string::npos || ext == std::string::npos || ext <= name + STR_FILE_CHUNK_INDEX_NAME.size()) {
        IMGERR(0, "Error: %s is not a file-chunk index path", path.c_str());
        return -1;
    }
    const size_t from = name + STR_FILE_CHUNK_INDEX_NAME.size();
    // With the name, then "3", then the extension, digits is "3" and the id is 3; "03" and "10"
    // fail the one-character check.
    const std::string digits = path.substr(from, ext - from);
    // Only the canonical text of 1 to 8: no sign, no leading zero.
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '8') {
        IMGERR(0, "Error: %s has no valid id", path.c_str());
        return -1;
    }
    return digits[0] - '0';
}

bool isFileChunkIndexPath(const std::string& path)
{
    // Looser than parseFileChunkIndexId: both parts only need to appear, in any order, and the id
    // is not checked.
    return path.find(STR_FILE_CHUNK_INDEX_NAME) != std::string::npos &&
           path.find(STR_FILE_CHUNK_INDEX_NAME_EXTENSION) != std::string::npos;
}

VirtualFile::VirtualFile() : filePool_(new FilePool())
{
    newRestoreRelinkOffset();
}

VirtualFile::~VirtualFile()
{
    FreeAll();
    // FreeAll resets the relink offset, so the offset must be deleted only after it.
    delRestoreRelinkOffset();
}

int VirtualFile::FileChunkIndexIdParse(long long position)
{
    // Shifting as unsigned keeps a set top bit from spreading through the id.
    return static_cast<int>(static_cast<unsigned long long>(position) >> kPositionIdShift);
}

long long VirtualFile::FileChunkOffsetParse(long long position)
{
    return static_cast<long long>(static_cast<unsigned long long>(position) & kPositionOffsetMask);
}

bool VirtualFile::FileChunkSizeCheck(const VirtualFileRecord& record, const long long sizes[9])
{
    // Both the file-chunk and the ACL positions must name one of the nine sizes. An offset of 0
    // passes whatever the size, and an offset equal to the size also passes.
    for (long long position : {record.fileChunkOffset, record.aclOffset}) {
        const int id = FileChunkIndexIdParse(position);
        if (id >= 9) {
            IMGERR(0, "Error: bad fileChunkID %d", id);
            return false;
        }
        const long long offset = FileChunkOffsetParse(position);
        if (offset != 0 && offset > sizes[id]) {
            IMGERR(0, "Error: file chunk index %d size %lld error! ", id, sizes[id]);
            return false;
        }
    }
    return true;
}

// Always fails and ignores the ids it is given.
int VirtualFile::getAvaiFileChunkIndexId(const std::set<int>&)
{
    IMGERR(0, "Error: no available file-chunk index id");
    return -1;
}

int VirtualFile::Load(const std::string& repoPath, const std::string& targetId, int versionId,
                      IMG_REPO_MIRROR_TYPE mirrorType, const TargetEnc& enc, std::shared_ptr<ImgGuard::FileHook> hook,
                      bool readOnly)
{
    (void)mirrorType;
    // Each error path leaves the object unloaded and returns -1.
    auto fail = [this]() {
        targetId_.clear();
        repoPath_.clear();
        versionId_ = -1;
        FreeAll();
        return -1;
    };
    // A second Load starts from nothing, so nothing from the last target stays open.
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
    // Records whether the index version is strictly above 0.0.0.
    indexVerAboveZero_ = VersionNumberCompare(major, minor, subMinor, 0, 0, 0) > 0;
    // Refused before the pool is loaded, so that no index is ever opened for writing.
    if (!readOnly) {
        IMGERR(0, "Error: call recovery tool not for restore");
        return fail();
    }
    // mirrorType is ignored: the pool is always loaded as not mirrored.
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
    // Every reset runs; only a failure to free the chunk pool makes the result -1.
    restore_ = false;
    virtualFileAdapter_.close();
    targetId_.clear();
    fileChunkId_ = -1;
    fileChunkAdapter_.close();
    RestoreReset();
    lackQuery_ = false;
    relinkStage_ = 0;
    resetRestoreRelinkOffset(false);
    filePool_->unload();
    if (chunkPool_.FreeAll() != 0) {
        IMGERR(0, "failed to FreeAll chunk pool");
        return -1;
    }
    return 0;
}

void VirtualFile::saveSetting(const ImgVersionSetting& given)
{
    // A restore reads the version's records nearly in the order they were
    // written: a few files' records share one read of their index.
    ImgVersionSetting setting = given;
    // readBlocks is forced on the copy that the three adapters receive and that is stored in
    // setting_, while the file pool gets the caller's setting unchanged.
    setting.readBlocks = true;
    virtualFileAdapter_.saveSetting(setting);
    fileChunkAdapter_.saveSetting(setting);
    chunkPool_.saveSetting(setting);
    filePool_->saveSetting(given);
    setting_ = setting;
}

bool VirtualFile::isSupportChunkIndexIntraCite() const
{
    return chunkPool_.isSupportChunkIndexIntraCite();
}

int VirtualFile::queryMiddleFileInfo(long long vfOffset, int& fileChunkId, long long& storedLength,
                                     long long& storedChunks)
{
    // The outputs are reset first, so every failure leaves -1, 0 and 0.
    fileChunkId = -1;
    storedLength = 0;
    storedChunks = 0;
    long long position = 0;
    if (middleFileChunkPosition(vfOffset, position) != 0) {
        return -1;
    }
    const int id = FileChunkIndexIdParse(position);
    // Only ids inside the file-chunk index range can be opened.
    if (id < kFirstFileChunkIndex || id > kLastFileChunkIndex) {
        IMGERR(0, "Error: invalid file chunk-id [%d]", id);
        return -1;
    }
    fileChunkId = id;
    return sumStoredChunks(id, FileChunkOffsetParse(position), storedLength, storedChunks);
}

int VirtualFile::middleFileChunkPosition(long long vfOffset, long long& position)
{
    // Negative offsets and offsets inside the index header cannot hold a record.
    if (vfOffset < 0) {
        IMGERR(0, "Error: no support no-chunking vf-offset [%lld]", vfOffset);
        return -1;
    }
    if (vfOffset < kIndexHeaderSize) {
        IMGERR(0, "Error: invalid offset [%lld]", vfOffset);
        return -1;
    }
    VirtualFileRecord record;
    if (virtualFileAdapter_.getVirtualFileInfo(vfOffset, false, record) != 0 || !recordUsable(record)) {
        IMGERR(0, "Error: failed to get vf-info [offset=%lld]", vfOffset);
        return -1;
    }
    // A position of 0 means the record has no chunk list.
    if (record.fileChunkOffset == 0) {
        IMGERR(0, "Error: not support empty file or folder");
        return -1;
    }
    position = record.fileChunkOffset;
    return 0;
}

int VirtualFile::sumStoredChunks(int id, long long offset, long long& storedLength, long long& storedChunks)
{
    // A local reader is used, so its position is independent of fileChunkAdapter_.
    FileChunkAdapter reader;
    int openId = -1;
    if (FileChunkOpen(id, openId, reader) != 0) {
        IMGERR(0, "Error: failed to open file-chunk [id=%d]", id);
        return -1;
    }
    long long payload = 0;
    // Reading starts at the record's offset in the file-chunk index and fetches the list in
    // batches of kChunkListBatch.
    if (reader.prepareChunkIndexOffset(offset, false, payload, kChunkListBatch) != 0) {
        IMGERR(0, "Error: failed to prepare reading from file-chunk (id:%d offset:%lld)", id, offset);
        return -1;
    }
    Pool::BucketIndexCache cache;
    int result = 0;
    // Each read gives one chunk's offset in the chunk index; 0 ends the list and a negative value
    // is an error. For example, chunks of 4096, 4096 and 100 bytes give a stored length of 8292
    // and a count of 3, added to what the caller passed.
    while (true) {
        long long chunkIndexOffset = 0;
        const int got = reader.readChunkIndexOffset(chunkIndexOffset);
        if (got < 0) {
            IMGERR(0, "failed to read records from file-chunk index [id:%d offset:%lld]", id, offset);
            result = -1;
            break;
        }
        if (got == 0) {
            break;
        }
        int origLength = 0;
        // The bucket index cache is shared across the loop, so chunks in the same bucket reuse
        // what was already read.
        if (!chunkPool_.getChunkOrigLength(chunkIndexOffset, origLength, cache)) {
            IMGERR(0, "Error: failed to query chunk size [offset=%lld]", chunkIndexOffset);
            result = -1;
            break;
        }
        storedLength += origLength;
        ++storedChunks;
    }
    reader.close();
    // The cache is closed even after an error, and a failure to close it also makes the result -1.
    if (cache.reader.close() != 0) {
        IMGERR(0, "Error: failed to close bucket index cache");
        result = -1;
    }
    return result;
}
