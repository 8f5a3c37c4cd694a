// Which index parts of a version a cloud cache image still lacks for a
// selection. The selection's virtual-file offsets arrive first; then each
// enumRestoreLackFile call runs one stage and hands back the missing files:
//
//   1 virtual-file index parts holding the selected records
//   2 part 0 of each file-chunk index the records point into
//   3 parts holding the first 8 bytes of each file-chunk record
//   4 parts holding each file-chunk record whole
//   5 chunk-index parts of every chunk of the chunk lists
//   6 chunk-index parts of the records those chunks cite
//
// Each stage reads what the caller fetched after the stage before, so the
// intermediate offsets live in private record files between the calls.
//
// A record a stage cannot read for damage, or one outside its index, leads
// to nothing more: the restore of its entry reads the same bytes with the
// same checks, meets the damage first and names it with the entry, while the
// rest of the selection is fetched. Any other failure ends the stage.

#include <set>
#include <string>

#include "base/temp_manager/scoped_temp_file.h"
#include "ovrededup/cloud/filedb.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/restore/virtual_file.h"
#include "ovrededup/restore/virtual_file_detail.h"

using OVRE::Dedup::Cloud::Utils::FileDB;
using OVRE::Dedup::Cloud::Utils::GroupSize;
using namespace VirtualFileDetail;

namespace {

// A stage stops at the first record boundary past this many paths.
const size_t kLackBatch = 8192;
// The kind column of the file-chunk offset store: stages 3 and 4 fetch the parts of both kinds,
// while stage 5 opens only chunk lists, because an ACL record has no chunk list to follow.
const int kKindChunkList = 0;
const int kKindAcl = 1;
// Stage 3 asks only for the parts under a record's first 8 bytes; stage 4, which reads the head
// fetched after stage 3, lets prepareRead replace this length with the record's whole length.
const long long kRecordHeadBytes = 8;

// A path joins the result once, and only when nothing exists there.
int add_into_set(const std::string& path, std::string& last, std::set<std::string>& result)
{
    // Only a repeat of the previous path is skipped here, which saves an existence check; the set
    // removes other duplicates. `last` lives in relinkLastPath_, so this holds across calls and
    // stages until prepareRestoreRelink clears it.
    if (path == last) {
        return 0;
    }
    last = path;
    // A failed existence check ends the stage; a path that exists, as a file or a folder, never
    // joins the result.
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(path, exists, isFolder) != 0) {
        IMGERR(0, "Error: checking %s failed", path.c_str());
        return -1;
    }
    if (!exists) {
        result.insert(path);
    }
    return 0;
}

// Stops at the first failing path; the paths added before it stay in result.
int add_all_into_set(const std::list<std::string>& paths, std::string& last, std::set<std::string>& result)
{
    for (const std::string& path : paths) {
        if (add_into_set(path, last, result) != 0) {
            return -1;
        }
    }
    return 0;
}

// A fresh private record file in the holder, open for writing.
int create_file_db(GroupSize shape, std::unique_ptr<FileDB>& holder)
{
    // The file's path comes from preserve(); an empty path is refused before init is tried.
    OVRE::Backup::ScopedTempFile temp("", true);
    const std::string path = temp.preserve();
    holder.reset(new FileDB());
    // On any failure the holder is reset, so callers test `db` for null and never hold a half-made
    // store.
    if (path.empty() || !holder->init(path, shape, false, false, -1)) {
        IMGERR(0, "Error: init restore relink file DB failed");
        holder.reset();
        return -1;
    }
    // Open failure records the path as the error, then removes the file before dropping the
    // holder.
    if (!holder->open("w")) {
        ImgErrorCode::setError(path, "");
        IMGERR(0, "Error: init restore relink file DB failed");
        holder->remove();
        holder.reset();
        return -1;
    }
    return 0;
}

// Before each record: the damage check below sees only its own read.
void startRecord()
{
    // Clearing first makes an IMG_ERR_BAD_FILE seen by passedByAsDamage come from this record's
    // read, not from an earlier one.
    ImgErrorCode::clearError();
}

// Whether a failed read of one record (-2: a reference outside its index) is
// that record's damage, which the stage passes by.
bool passedByAsDamage(int ret, const char* what, long long offset)
{
    // -2 always counts as damage; any other failure counts only when the error is
    // IMG_ERR_BAD_FILE. For example, a getIndexPath failure with another errno returns false and
    // the stage fails. The error is cleared after the warning so the next record starts clean.
    if (ret != -2 && ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
        return false;
    }
    ImgErrorCode::ErrorInfo damage;
    ImgErrorCode::getError(damage);
    IMGERR(0, "Warning: %s %lld is %s: the restore of its entry names it", what, offset,
           ret == -2 ? "outside its index" : ("damaged [" + damage.opt1 + "]").c_str());
    ImgErrorCode::clearError();
    return true;
}

// A store already open is left as it is, so a stage that returned on a full batch continues on the
// next call from the record where it stopped.
bool openForReading(std::unique_ptr<FileDB>& db)
{
    if (db->is_open()) {
        return true;
    }
    if (!db->open("r")) {
        IMGERR(0, "Error: opening restore relink file DB failed");
        return false;
    }
    return true;
}

}  // namespace

// Only marks the three stores as held. Their files are made later: the virtual-file offset store
// on the first add or in prepareRestoreRelink, the file-chunk store in stage 2, the chunk-index
// store in stage 5.
int VirtualFile::newRestoreRelinkOffset()
{
    relinkVfOffset_.held = true;
    relinkFcOffset_.held = true;
    relinkCiOffset_.held = true;
    return 0;
}

// Drops all three holders and marks them not held; unlike resetRestoreRelinkOffset it calls
// neither close nor remove.
int VirtualFile::delRestoreRelinkOffset()
{
    for (RelinkStore* store : {&relinkVfOffset_, &relinkFcOffset_, &relinkCiOffset_}) {
        store->db.reset();
        store->held = false;
    }
    return 0;
}

// Stops at the first store that fails to close or to be removed, leaving the later ones as they
// were. Held flags stay set, so offsets can be added again afterwards.
int VirtualFile::resetRestoreRelinkOffset(bool closeOnly)
{
    for (RelinkStore* store : {&relinkVfOffset_, &relinkFcOffset_, &relinkCiOffset_}) {
        if (!store->db) {
            continue;
        }
        if (closeOnly) {
            if (!store->db->close()) {
                IMGERR(0, "Error: VirtualFile calling FileDB.close() failed\n");
                return -1;
            }
        } else if (!store->db->remove()) {
            IMGERR(0, "Error: VirtualFile calling FileDB.remove() failed\n");
            return -1;
        }
        store->db.reset();
    }
    // Also drops stage 5's open chunk list, so a later stage 5 starts with a new list.
    relinkListOpen_ = false;
    relinkFileChunkId_ = -1;
    relinkFileChunkAdapter_.close();
    return 0;
}

// Requires newRestoreRelinkOffset. The store is made on the first call even when that offset is
// negative, so prepareRestoreRelink finds it.
int VirtualFile::addRestoreRelinkOffset(long long vfOffset)
{
    if (!relinkVfOffset_.held) {
        IMGERR(0, "Error: invalid _pRestoreRelinkOffset");
        return -1;
    }
    if (!relinkVfOffset_.db && create_file_db(OVRE::Dedup::Cloud::Utils::GROUP_SIZE_1, relinkVfOffset_.db) != 0) {
        IMGERR(0, "Error: creating new file DB for virtual-file offset failed");
        return -1;
    }
    if (vfOffset < 0) {
        return 0;  // stored whole in the file pool: no index record
    }
    if (!relinkVfOffset_.db->append_to_file(std::to_string(vfOffset))) {
        IMGERR(0, "Error: append %lld to restore relink file DB failed", vfOffset);
        return -1;
    }
    return 0;
}

// Closing the write handle lets stage 1 reopen the store for reading from its first record. The
// stage is set to 1 and the last path cleared before the close, so both are set even when the
// close fails.
int VirtualFile::prepareRestoreRelink()
{
    if (!relinkVfOffset_.held) {
        IMGERR(0, "Error: calling newRestoreRelinkOffset() in advance");
        return -1;
    }
    // A selection of entries without records (a file whose row names none)
    // has nothing to fetch.
    if (!relinkVfOffset_.db && create_file_db(OVRE::Dedup::Cloud::Utils::GROUP_SIZE_1, relinkVfOffset_.db) != 0) {
        IMGERR(0, "Error: creating new file DB for virtual-file offset failed");
        return -1;
    }
    relinkStage_ = 1;
    relinkLastPath_.clear();
    if (!relinkVfOffset_.db->close()) {
        IMGERR(0, "Error: closing restore relink file DB failed");
        return -1;
    }
    return 0;
}

// `more` is set true for stages 1 to 5 whether or not the stage ends in this call; only stage 6
// sets it false. A stage that returns with a full batch keeps relinkStage_ unchanged, so the next
// call resumes it.
int VirtualFile::enumRestoreLackFile(std::set<std::string>& result, bool& more)
{
    result.clear();
    if (relinkStage_ >= 1 && relinkStage_ <= 5) {
        more = true;
    }
    switch (relinkStage_) {
    case 1:
        return parseNeedVirtualFileIndexPath(result);
    case 2:
        return parseNeedFileChunkOffset(result);
    case 3:
        return parseNeedFileChunkIndexHeadPath(result);
    case 4:
        return parseNeedFileChunkIndexBodyPath(result);
    case 5:
        return parseNeedChunkIndexPath(result);
    case 6:
        return parseNeedCiteChunkIndexPath(result, more);
    default:
        IMGERR(0, "Error: calling prepareRestoreRelink() in advance");
        return -1;
    }
}

// The size is tested before each record, so one record's paths may carry result past kLackBatch.
// Reaching the end of the store moves to stage 2.
int VirtualFile::parseNeedVirtualFileIndexPath(std::set<std::string>& result)
{
    if (!relinkVfOffset_.db) {
        IMGERR(0, "Error: calling addRestoreRelinkOffset() in advance");
        return -1;
    }
    if (!openForReading(relinkVfOffset_.db)) {
        return -1;
    }
    while (result.size() < kLackBatch) {
        std::string text;
        const int got = relinkVfOffset_.db->read(text);
        if (got < 0) {
            IMGERR(0, "Error: reading data from restore relink DB failed");
            return -1;
        }
        if (got == 0) {
            relinkStage_ = 2;
            if (!relinkVfOffset_.db->close()) {
                IMGERR(0, "Error: closing _pRestoreRelinkVfOffset failed");
                return -1;
            }
            return 0;
        }
        const long long offset = StrToInt64(text);
        std::list<std::string> paths;
        const int ret = virtualFileAdapter_.getIndexPath(offset, paths);
        if (ret == -2) {
            continue;  // outside the index: the next stage's read names it
        }
        if (ret != 0) {
            IMGERR(0, "Error: parsing virtual-file index path failed (offset=%lld)", offset);
            return -1;
        }
        if (add_all_into_set(paths, relinkLastPath_, result) != 0) {
            return -1;
        }
    }
    return 0;
}

int VirtualFile::parseNeedFileChunkOffset(std::set<std::string>& result)
{
    // Stage 2 reads every offset in one call, with no batch limit, and returns only header paths:
    // one per file-chunk index id, so at most 8.
    if (!relinkVfOffset_.db) {
        IMGERR(0, "Error: invalid _pRestoreRelinkOffset");
        return -1;
    }
    // The result of this close is not checked, because stage 1 has already closed the store;
    // reopening reads it from the start again.
    relinkVfOffset_.db->close();
    if (!relinkVfOffset_.db->open("r")) {
        IMGERR(0, "Error: opening file DB failed");
        return -1;
    }
    // create_file_db replaces any earlier file-chunk store, so a repeated stage 2 writes a fresh
    // one.
    if (create_file_db(OVRE::Dedup::Cloud::Utils::GROUP_SIZE_4, relinkFcOffset_.db) != 0) {
        IMGERR(0, "Error: creating new file DB for file-chunk index offset failed");
        return -1;
    }
    std::set<int> ids;
    int lastId = -1;
    while (true) {
        std::string text;
        const int got = relinkVfOffset_.db->read(text);
        if (got < 0) {
            IMGERR(0, "Error: reading data from restore relink DB failed");
            return -1;
        }
        if (got == 0) {
            break;
        }
        if (recordFileChunkPositions(StrToInt64(text), ids, lastId) != 0) {
            return -1;
        }
    }
    relinkStage_ = 3;
    for (int id : ids) {
        const std::string header = FileIndex<std::string>::getHeaderPath(FileChunkIndexPath(repoPath_, targetId_, id), true);
        if (add_into_set(header, relinkLastPath_, result) != 0) {
            return -1;
        }
    }
    if (!relinkVfOffset_.db->close()) {
        IMGERR(0, "Error: closing virtual-file index offset DB failed");
        return -1;
    }
    // Closing the store written here lets stage 3 open it for reading from the start.
    if (!relinkFcOffset_.db->close()) {
        IMGERR(0, "Error: reopening file-chunk index offset DB failed");
        return -1;
    }
    return 0;
}

int VirtualFile::recordFileChunkPositions(long long vfOffset, std::set<int>& ids, int& lastId)
{
    VirtualFileRecord record;
    startRecord();
    if (readRecord(vfOffset, record) != 0) {
        if (passedByAsDamage(-1, "virtual-file record", vfOffset)) {
            return 0;
        }
        IMGERR(0, "filed to get virtual file record[%lld]\n", vfOffset);
        return -1;
    }
    // Both positions are stored with their kind; 0 means the record has no chunk list or no ACL
    // and stores nothing.
    const std::pair<long long, int> positions[] = {{record.fileChunkOffset, kKindChunkList},
                                                   {record.aclOffset, kKindAcl}};
    for (const auto& position : positions) {
        if (position.first == 0) {
            continue;
        }
        // A position splits as bits 63-48 for the id and 47-0 for the offset: (3 << 48) + 4096
        // gives id 3 and offset 4096.
        const int id = FileChunkIndexIdParse(position.first);
        const long long offset = FileChunkOffsetParse(position.first);
        if (!relinkFcOffset_.db->append_to_file(std::to_string(id), std::to_string(offset), position.second)) {
            IMGERR(0, "Error: failed to insert into _pRestoreRelinkFcOffset");
            return -1;
        }
        // lastId only avoids inserting the same id twice in a row; the set removes repeats that
        // are not adjacent.
        if (id != lastId) {
            ids.insert(id);
            lastId = id;
        }
    }
    return 0;
}

int VirtualFile::parseNeedFileChunkIndexHeadPath(std::set<std::string>& result)
{
    return parseNeedFileChunkIndexPaths(result, false);
}

int VirtualFile::parseNeedFileChunkIndexBodyPath(std::set<std::string>& result)
{
    return parseNeedFileChunkIndexPaths(result, true);
}

int VirtualFile::parseNeedFileChunkIndexPaths(std::set<std::string>& result, bool wholeRecord)
{
    if (!relinkFcOffset_.db) {
        IMGERR(0, "Error: calling addRestoreRelinkOffset() in advance");
        return -1;
    }
    if (!openForReading(relinkFcOffset_.db)) {
        return -1;
    }
    // The reader and openId live only for this call, so each call starts with no file-chunk index
    // open.
    FileChunkAdapter reader;
    int openId = -1;
    while (result.size() < kLackBatch) {
        std::string idText;
        std::string offsetText;
        int kind = 0;
        const int got = relinkFcOffset_.db->read(idText, offsetText, kind);
        if (got < 0) {
            IMGERR(0, "Error: reading data from restore relink DB failed");
            return -1;
        }
        if (got == 0) {
            // The same store is read twice from its start: its end moves stage 3 to stage 4 and
            // stage 4 to stage 5, closing it each time so openForReading reopens it.
            relinkStage_ = wholeRecord ? 5 : 4;
            if (!relinkFcOffset_.db->close()) {
                IMGERR(0, "Error: closing _pRestoreRelinkFcOffset failed");
                return -1;
            }
            return 0;
        }
        const int id = StrToInt(idText);
        const long long offset = StrToInt64(offsetText);
        startRecord();
        if (FileChunkOpen(id, openId, reader) != 0) {
            if (passedByAsDamage(-1, "file-chunk index", id)) {
                continue;
            }
            IMGERR(0, "Error: opening file chunk index (id:%d) failed", id);
            return -1;
        }
        long long length = kRecordHeadBytes;
        if (wholeRecord) {
            const int ret = reader.prepareRead(offset, false, length);
            if (ret != 0 && passedByAsDamage(ret, "file-chunk record", offset)) {
                continue;
            }
            if (ret != 0) {
                IMGERR(0, "Error: preparing offset:%lld failed", offset);
                return -1;
            }
        }
        // A record whose length comes back 0 has no bytes to fetch and is skipped.
        if (length == 0) {
            continue;
        }
        std::list<std::string> paths;
        const int ret = reader.getIndexPath(offset, length, paths);
        if (ret != 0 && passedByAsDamage(ret, "file-chunk record", offset)) {
            continue;
        }
        if (ret != 0) {
            if (wholeRecord) {
                IMGERR(0, "Error: get index path from %lld:%lld failed", offset, length);
            } else {
                IMGERR(0, "Error: parsing file-chunk index path failed (id:%d, off:%lld)", id, offset);
            }
            return -1;
        }
        if (add_all_into_set(paths, relinkLastPath_, result) != 0) {
            return -1;
        }
    }
    return 0;
}

int VirtualFile::parseNeedChunkIndexPath(std::set<std::string>& result)
{
    if (!relinkFcOffset_.db) {
        IMGERR(0, "Error: calling addRestoreRelinkOffset() in advance");
        return -1;
    }
    if (!openForReading(relinkFcOffset_.db)) {
        return -1;
    }
    if (!relinkCiOffset_.db && create_file_db(OVRE::Dedup::Cloud::Utils::GROUP_SIZE_1, relinkCiOffset_.db) != 0) {
        IMGERR(0, "Error: creating new file DB for chunk-index cite offset failed");
        return -1;
    }
    while (result.size() < kLackBatch) {
        // An open list is kept across calls in relinkListOpen_ and relinkFileChunkAdapter_, so a
        // list cut off by the batch bound resumes at the next record of that list.
        if (!relinkListOpen_) {
            std::string idText;
            std::string offsetText;
            int kind = 0;
            const int got = relinkFcOffset_.db->read(idText, offsetText, kind);
            if (got < 0) {
                IMGERR(0, "Error: reading data from restore relink DB failed");
                return -1;
            }
            if (got == 0) {
                // Both stores are closed before stage 6, so stage 6 reads the chunk-index store
                // from its start.
                if (!relinkFcOffset_.db->close() || !relinkCiOffset_.db->close()) {
                    IMGERR(0, "Error: closing file DB failed");
                    return -1;
                }
                relinkStage_ = 6;
                return 0;
            }
            if (kind == kKindAcl) {
                continue;
            }
            startRecord();
            if (FileChunkOpen(StrToInt(idText), relinkFileChunkId_, relinkFileChunkAdapter_) != 0) {
                if (passedByAsDamage(-1, "file-chunk index", StrToInt(idText))) {
                    continue;
                }
                IMGERR(0, "Error: opening %s failed", idText.c_str());
                return -1;
            }
            relinkFileChunkAdapter_._transferFunc = nullptr;
            relinkFileChunkAdapter_._transferArg = nullptr;
            long long payload = 0;
            // Read as the restore reads it: a list whose CRC fails leads to nothing.
            const int ret = relinkFileChunkAdapter_.prepareChunkIndexOffset(StrToInt64(offsetText), true, payload,
                                                                            kChunkListBatch);
            if (ret != 0 && passedByAsDamage(ret, "chunk list", StrToInt64(offsetText))) {
                continue;
            }
            if (ret != 0) {
                IMGERR(0, "Error: preparing offset:%s failed", offsetText.c_str());
                return -1;
            }
            relinkListOpen_ = true;
        }
        if (getChunkIndexPathFromPool(result, kLackBatch) != 0) {
            return -1;
        }
    }
    return 0;
}

// The bound is tested after each chunk, so one chunk's paths may push result past it while the
// list stays open.
int VirtualFile::getChunkIndexPathFromPool(std::set<std::string>& result, size_t bound)
{
    while (true) {
        long long chunkIndexOffset = 0;
        startRecord();
        const int got = relinkFileChunkAdapter_.readChunkIndexOffset(chunkIndexOffset);
        // Damage partway through a list drops the rest of that list only; the stage goes on with
        // the next record.
        if (got < 0 && passedByAsDamage(got, "chunk list", relinkFileChunkAdapter_.recordOffset())) {
            relinkListOpen_ = false;
            return 0;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            relinkListOpen_ = false;
            return 0;
        }
        std::list<std::string> paths;
        const int ret = chunkPool_.parseNeedChunkIndexPath(chunkIndexOffset, paths);
        if (ret != 0 && passedByAsDamage(ret, "chunk-index record", chunkIndexOffset)) {
            // The restore of its file stops at this chunk.
            relinkListOpen_ = false;
            return 0;
        }
        if (ret != 0) {
            return -1;
        }
        // Every chunk offset goes into the store for stage 6, even when all of its paths already
        // exist locally, because stage 6 reads the records these chunks cite.
        if (!relinkCiOffset_.db->append_to_file(std::to_string(chunkIndexOffset))) {
            IMGERR(0, "Error: failed to insert into _pRestoreRelinkCiOffset");
            return -1;
        }
        if (add_all_into_set(paths, relinkLastPath_, result) != 0) {
            return -1;
        }
        if (result.size() >= bound) {
            return 0;  // the list stays under way for the next call
        }
    }
}

// Stage 6 reads chunk-index offsets in batches; `more` turns false only once the store is
// exhausted and closed.
int VirtualFile::parseNeedCiteChunkIndexPath(std::set<std::string>& result, bool& more)
{
    if (!relinkCiOffset_.db) {
        IMGERR(0, "Bug: _pRestoreRelinkCiOffset is NULL");
        return -1;
    }
    if (!openForReading(relinkCiOffset_.db)) {
        return -1;
    }
    more = true;
    while (result.size() < kLackBatch) {
        std::string text;
        const int got = relinkCiOffset_.db->read(text);
        if (got < 0) {
            IMGERR(0, "Error: reading data from restore relink DB failed");
            return -1;
        }
        if (got == 0) {
            if (!relinkCiOffset_.db->close()) {
                IMGERR(0, "Error: closing file DB failed");
                return -1;
            }
            more = false;
            return 0;
        }
        std::list<std::string> paths;
        startRecord();
        const int ret = chunkPool_.parseNeedCiteChunkIndexPath(StrToInt64(text), paths);
        if (ret != 0 && passedByAsDamage(ret, "chunk-index record", StrToInt64(text))) {
            continue;
        }
        if (ret != 0) {
            return -1;
        }
        if (add_all_into_set(paths, relinkLastPath_, result) != 0) {
            return -1;
        }
    }
    return 0;
}

// RestoreReset drops any open entry. The entry is opened without metadata, and lackQuery_ is true
// only when the entry has data to restore.
int VirtualFile::prepareDataRestoreLackQuery(long long vfOffset, int bucketLimit, int& lastBucket,
                                             DataRestoreLackType& lackType)
{
    lackBucketMax_ = bucketLimit;
    lastBucket = -1;
    RestoreReset();
    lackQuery_ = false;
    bool hasData = false;
    if (Open(vfOffset, nullptr, hasData, lackType) != 0) {
        return -1;
    }
    lackQuery_ = hasData;
    return 0;
}

// `buckets` is not cleared; reading goes on while its size is below lackBucketMax_. Chunks in the
// same bucket as the one before are skipped. With an empty set, a limit of 2, and chunks in
// buckets 5, 5, 7 and 9, the result is {5, 7} with lastBucket 7, and the chunk in bucket 9 is
// still unread.
int VirtualFile::getDataRestoreLackBucket(std::set<int>& buckets, int& lastBucket, std::list<std::string>& unused)
{
    (void)unused;
    if (!lackQuery_) {
        return 0;
    }
    if (filePoolEntry_) {
        IMGERR(0, "Error: please call getDataRestoreLackFile()");
        return -1;
    }
    while (buckets.size() < static_cast<size_t>(lackBucketMax_)) {
        long long chunkIndexOffset = 0;
        const int got = fileChunkAdapter_.readChunkIndexOffset(chunkIndexOffset);
        if (got < 0) {
            IMGERR(0, "failed to readChunkIndexOffset");
            return -1;
        }
        if (got == 0) {
            return 0;
        }
        int bucketId = -1;
        int bucketIndexOffset = -1;
        if (chunkPool_.ChunkIndexParse(chunkIndexOffset, bucketId, bucketIndexOffset) != 0) {
            // checkCurRecord lets damage in the list record itself be recorded. The error is
            // logged only when it is not already marked IMG_ERR_BAD_FILE.
            fileChunkAdapter_.checkCurRecord();
            if (ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
                IMGERR(0, "Error: parse chun index");
            }
            return -1;
        }
        if (bucketId == lastBucket) {
            continue;
        }
        buckets.insert(bucketId);
        lastBucket = bucketId;
    }
    return 0;
}

// Serves only entries that lie whole in the file pool, and answers once: lackQuery_ is cleared
// after the file pool names the files for filePoolId_. `other` is cleared and left empty.
int VirtualFile::getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>& other)
{
    if (lackQuery_ && !filePoolEntry_) {
        IMGERR(0, "Error: please call getDataRestoreLackBucket()");
        return -1;
    }
    if (!lackQuery_) {
        return 0;
    }
    files.clear();
    other.clear();
    if (filePool_->enumRestoreLackFile({filePoolId_}, files) != 0) {
        return -1;
    }
    lackQuery_ = false;
    return 0;
}
