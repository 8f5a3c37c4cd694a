// Reading one entry of a loaded version: share and path -> the share's file
// list -> the entry's row and virtual-file offset -> the file store, which
// hands out the stored bytes of the entry's chunks.

#include <climits>

#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "ovrededup/image/version.h"
#include "ovrededup/restore/file_pool.h"

int Version::Open(const IMG_LOCAL_DB_INFO& share, const std::string& path, FILE_INFO* info, long long* vfOffset)
{
    if (versionInfoDb_ == nullptr) {
        IMGERR(0, "Error: the version is un-loaded\n");
        return -1;
    }
    if (path.empty()) {
        IMGERR(0, "Error: empty file path\n");
        return -1;
    }
    if (useShareList(share, path) != 0) {
        return -1;
    }
    ImgNameId nameId;
    if (getNameId(path.c_str(), nameId, parentIdCache_) != 0) {
        IMGERR(0, "Error: transfering restore file path's nameID failed");
        return -1;
    }
    if (info != nullptr) {
        // A prefetched row is used at most once, because `takePrefetchedRow` erases it. A second
        // Open of the same path therefore goes back to `stat`.
        const int found = takePrefetchedRow(nameId, *info) ? 0 : versionListDb_->stat(nameId, *info);
        if (found == -2) {
            // A result of -2 means no row has the path's name id. The list's `entryNotFound` then
            // decides the return value, and Open passes that value on unchanged.
            return versionListDb_->entryNotFound(path, parentIdCache_);
        }
        if (found != 0) {
            IMGERR(0, "Error: get file (%s) info failed", path.c_str());
            return -1;
        }
        if (vfOffset != nullptr) {
            *vfOffset = info->virtual_idx_offset;
        }
        return 0;
    }
    if (vfOffset != nullptr) {
        int64_t offset = 0;
        int64_t fsId = -1;
        // Only the offset leaves this branch. When `info` is null, this query stands in for the
        // full stat.
        const int found = versionListDb_->queryVfOffsetFsId(nameId, offset, fsId);
        if (found == -2) {
            return versionListDb_->entryNotFound(path, parentIdCache_);
        }
        if (found != 0) {
            IMGERR(0, "Error: get file (%s) vf-offset failed", path.c_str());
            return -1;
        }
        *vfOffset = offset;
        return 0;
    }
    // This is reached only when both `info` and `vfOffset` are null.
    IMGERR(0, "Error: bad parameter \n");
    return -1;
}

namespace {

// Builds a map key from the V2 name-id bytes with an explicit length, so a zero byte inside the id
// does not cut the key short.
std::string rowKey(const ImgNameId& id)
{
    return std::string(id.c_str(NAME_ID_V2), static_cast<size_t>(id.length(NAME_ID_V2)));
}

}  // namespace

// Keeps the open list while the share is the same. On any switch it forgets `openShare_` and the
// kept rows before reopening. Kept rows are keyed by name id alone, so rows of the old share must
// not answer for the new one. After a failed open, the next call also retries instead of matching
// a stale name.
int Version::useShareList(const IMG_LOCAL_DB_INFO& share, const std::string& path)
{
    std::string shareName;
    if (!getLocalDBShareName(share, shareName)) {
        IMGERR(0, "Error: failed to get local db share name");
        return -1;
    }
    if (shareName == openShare_ && versionListDb_->isOpen()) {
        return 0;
    }
    openShare_.clear();
    prefetchedRows_.clear();
    SeqIdQueryFunc mapping = setting_.seqIdQuery;
    if (versionListDb_->openRead(repoPath_, targetId_, ImgGuard::VersionList(shareName, versionId_), mapping) != 0) {
        IMGERR(0, "Error: opening version-list DB for file %s:%s failed", shareName.c_str(), path.c_str());
        return -1;
    }
    openShare_ = shareName;
    return 0;
}

void Version::prefetchRows(const IMG_LOCAL_DB_INFO& share, const std::vector<std::string>& paths)
{
    // Rows are only kept for a walk's next steps: a batch of a folder, and
    // what a subfolder met on the way asks for, not a whole large folder.
    static const size_t kMaxKeptRows = 4 * 64;
    // The whole batch is resolved against the share of the first path. Any failure here simply
    // leaves nothing prefetched.
    if (versionInfoDb_ == nullptr || paths.empty() || useShareList(share, paths.front()) != 0) {
        return;
    }
    std::vector<ImgNameId> ids(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        // One empty or unparsable path drops the whole batch.
        if (paths[i].empty() || getNameId(paths[i].c_str(), ids[i], parentIdCache_) != 0) {
            return;
        }
    }
    std::vector<FILE_INFO> rows;
    std::vector<bool> found;
    if (versionListDb_->statMany(ids, rows, found) != 0) {
        // Each Open looks its entry up alone and reports what it meets.
        ImgErrorCode::clearError();
        return;
    }
    // With 200 rows kept and a batch of 64, 264 is more than 256, so the old rows are dropped
    // before the new 64 go in.
    if (prefetchedRows_.size() + ids.size() > kMaxKeptRows) {
        prefetchedRows_.clear();
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        // Rows that were not found are not kept. Open then falls back to `stat` and reports the
        // missing entry itself.
        if (found[i]) {
            prefetchedRows_[rowKey(ids[i])] = std::move(rows[i]);
        }
    }
}

bool Version::takePrefetchedRow(const ImgNameId& id, FILE_INFO& info)
{
    if (prefetchedRows_.empty()) {
        return false;
    }
    const auto it = prefetchedRows_.find(rowKey(id));
    if (it == prefetchedRows_.end()) {
        return false;
    }
    info = std::move(it->second);
    prefetchedRows_.erase(it);
    return true;
}

int Version::RestoreOpen(const IMG_LOCAL_DB_INFO& share, const std::string& path, FILE_INFO& info)
{
    // The previous entry's info is cleared first, so a failure never hands back a stale record.
    info.clear();
    // A failed open leaves nothing readable, not even the entry opened before.
    fileStore_.RestoreReset();
    const int opened = Open(share, path, &info, nullptr);
    if (opened < 0) {
        IMGERR(0, "Failed to restore open \n");
        return opened;
    }
    if (info.is_bad) {
        // The restore road reports this record; no line of our own.
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, openShare_ + "/" + path, "");
        return -1;
    }
    const long long offset = info.virtual_idx_offset;
    // A zero offset is only warned about, and the open still goes on to the file store.
    if (offset == 0) {
        IMGERR(0, "Warning: restore file (%s)'s virtual-file offset is zero", path.c_str());
    }
    // A negative offset marks an entry stored whole in pool file number -offset; for example, -7
    // is pool file 7. A pool file that is confirmed absent is treated as damage in the list, not
    // in the store.
    if (offset < 0 && !poolFileExists(offset)) {
        IMGERR(0, "Error: file (%s) lies in pool file %lld, which the target does not hold", path.c_str(), -offset);
        versionListDb_->nameDamage("an entry stored whole in a pool file that does not exist");
        return -1;
    }
    if (fileStore_.RestoreOpen(offset, info) != 0) {
        if (ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
            IMGERR(0, "Error: opening virtual file of %s failed (offset=%lld)\n", path.c_str(), offset);
        }
        return -1;
    }
    return 0;
}

// Returns false only when the pool file's path was found and the check succeeded, but nothing is
// there or a folder is there. Any failure along the way counts as present and is left to the file
// store.
bool Version::poolFileExists(long long vfOffset) const
{
    // The lowest offset has no negation: no pool file has its id.
    if (vfOffset == LLONG_MIN) {
        return true;
    }
    std::string poolFile;
    bool exists = false;
    bool isFolder = false;
    // What cannot be looked at is the file store's to report.
    return FilePool::getPoolFilePath(repoPath_, targetId_, -vfOffset, poolFile) != 0 ||
           ImgOpenManager::checkExist(setting_.seqIdQuery, poolFile, exists, isFolder) != 0 || (exists && !isFolder);
}

long long Version::RestoreRead(char* buf, long long size, bool& allSparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                               std::list<RSA_ENC_VKEY>& keys, bool& compressed)
{
    // No keys are gathered on this road; the list is only emptied.
    keys.clear();
    return fileStore_.RestoreRead(buf, size, allSparse, chunks, compressed);
}

long long Version::RestoreRead(char* buf, long long size, long long limit, bool& allSparse,
                               std::list<CHUNK_RESTORE_INFO>& chunks, std::list<RSA_ENC_VKEY>& keys,
                               bool& compressed)
{
    keys.clear();
    return fileStore_.RestoreRead(buf, size, limit, allSparse, chunks, compressed);
}

long long Version::RestoreReadRun(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks)
{
    return fileStore_.RestoreReadRun(budget, stored, chunks);
}

int Version::RestoreLookUpPlaces(std::vector<Pool::ChunkPlace>& places)
{
    return fileStore_.RestoreLookUpPlaces(places);
}

long long Version::RestoreSeekCur(VirtualFile::SEEK_TYPE type, long long distance)
{
    return fileStore_.RestoreSeekCurTradition(type, distance);
}
