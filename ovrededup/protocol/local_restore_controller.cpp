/*
 * Restores entries from a local image version into destination items and answers the browse
 * queries that come before. PrepareToRestore and BeforeBegin load the target and version; the
 * browse and lookup methods encrypt plain paths into stored ones when the version is encrypted.
 * GetAndApplyRestoreData drives one entry through lookup, destination open, chunk reads and
 * verified writes: one batch is written on a background thread while the next is read, and small
 * regular files are gathered whole and handed to a writer pool, whose outcomes TakeQueuedEntries
 * collects later. A cancel is noticed by polling the event loop between steps.
 */
#include "ovrededup/protocol/local_restore_controller.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/util.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/restore/chunk_writer.h"

namespace Protocol {

namespace {

// No chunk of any level comes near this, compressed or encrypted; a chunk
// that claims more is damaged.
const size_t kMaxChunkBytes = 16u << 20;
// Chunks gathered before they are verified together.
const size_t kBatchBytes = 4u << 20;
// A large file's batches, read in runs of whole chunks: twice as large, so
// that the helper threads spend less of their time waiting for each other
// between batches (16 MiB gains more, but holds 50 MiB for one file).
const size_t kRunBatchBytes = 8u << 20;
// Below this a batch is verified on the restore's own thread.
const size_t kParallelBytes = 512u << 10;
// Upper bound on threads for one batch; processBatch also caps it at the hardware core count.
const unsigned kMaxVerifyThreads = 4;
// Regular files up to this size go to the writer pool whole ...
const int64_t kQueueFileBytes = kBatchBytes;
// ... unless their stored data turns out larger than this.
const size_t kQueueStoredBytes = kBatchBytes + kBatchBytes / 8;
// The stored bytes the writer pool holds at once.
const size_t kQueuedBytes = 16u << 20;
// Small files handed to the writer pool together, up to these stored bytes.
const size_t kHandOverFiles = 32;
// With kHandOverFiles, whichever limit is reached first sends the gathered jobs: 32 files of 10
// KiB, or three files of 400 KiB, since 1200 KiB passes 1 MiB.
const size_t kHandOverBytes = 1u << 20;
// How often the loop is looked at for a cancel while entries are read.
const std::chrono::milliseconds kPollInterval(2);

// The soft version handed to getImgErrInfo when recordImageError asks the image for an error's
// result and detail.
SoftVersion currentSoftVersion()
{
    SoftVersion version;
    version.set_version_major(1);
    version.set_version_minor(0);
    version.set_version_sub_minor(0);
    return version;
}

}  // namespace

// Three checks in order, stopping at the first failure: load the target, refuse a version whose
// backup did not complete, then load the version. The first two set result here; after a
// LoadVersion failure result holds whatever LoadVersion left in it.
bool PrepareToRestore(ServerHelper& image, const std::string& repoPath, const std::string& targetId, int versionId,
                      Header_Result& result)
{
    if (image.LoadTarget(repoPath, targetId, true) < 0) {
        PROTO_IMGERR("Failed to loading target");
        result = Header::ST_DB_NOT_PREPARED;
        return false;
    }
    if (!image.IsVersionComplete(versionId)) {
        PROTO_IMGERR("Error: the selected version having unsuccessful backup");
        result = Header::ST_VERSION_NOT_COMPLETE;
        return false;
    }
    // Names and chunks are decrypted by the controller, not by the version.
    TargetEnc facts;
    if (image.LoadVersion(repoPath, targetId, versionId, facts, result, true) < 0) {
        PROTO_IMGERR("Error: loading server version (%s,targetID:%s,versionID:%d) failed", repoPath.c_str(),
                     targetId.c_str(), versionId);
        return false;
    }
    return true;
}

LocalRestoreController::LocalRestoreController() : RestoreController(BACKUP_TYPE_RESTORE)
{
    // readNext reads up to READ_BUFFER_SIZE bytes into this buffer, so it must have that size
    // before the first entry.
    readBuffer_.assign(READ_BUFFER_SIZE, 0);
}

LocalRestoreController::~LocalRestoreController()
{
    // The background write thread captures this object, so it is joined before any member it uses
    // is destroyed.
    settleBatch();
}

bool LocalRestoreController::InitHost(const void*)
{
    // The argument is ignored; BeforeBegin refuses to run until this flag is set.
    hostReady = true;
    return true;
}

bool LocalRestoreController::BeforeBegin()
{
    if (!hostReady) {
        PROTO_IMGERR("BUG: bad parameter");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (image.Init(&GetDebugHelper(), cloudImageInLocal) < 0) {
        PROTO_IMGERR("BUG: bad parameter");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    const std::string repoPath = context.repoInfo.path;
    const std::string targetId = context.task.getTargetId();
    Header_Result result = Header::ST_UNKNOWN;
    // Cleared first so that damageRecorded below reflects only what this preparation found.
    ImgErrorCode::clearError();
    if (!PrepareToRestore(image, repoPath, targetId, context.versionId, result)) {
        PROTO_IMGERR("Failed to Start to Restore: [%s], trg_id:[%s], ver_id:[%d], r: [%d]", repoPath.c_str(),
                     targetId.c_str(), context.versionId, static_cast<int>(result));
        // A damaged file of the version makes it look missing: name the file.
        if (damageRecorded()) {
            recordImageError();
            return false;
        }
        // An image of a newer engine: this program is the one that is too old.
        if (result == Header::ST_SERVER_VERSION_NOT_SUPPORT) {
            result = Header::ST_CLIENT_VERSION_NOT_SUPPORT;
        }
        SetErr(result);
        return false;
    }
    if (IsCloudRepo()) {
        // For a cloud repository the image is pointed at the restore cache's absolute path.
        image.setIsolateBucketFolderPath(cloud_.restoreCache.absPath);
    }
    return true;
}

bool LocalRestoreController::BeforeEnd(Header_Result)
{
    return true;
}

void LocalRestoreController::DoSafeTerminate(_tag_terminate_flag flag)
{
    // A local restore notices a cancel by polling its loop.
    if (!IsCloudRepo() || (flag != TERMINATE_AFTER_ERROR && flag != TERMINATE_STOP_WORKER)) {
        return;
    }
    // Only a cloud repository after an error or a worker stop reaches this: its downloader is
    // stopped first, then the loop is broken without flushing output.
    TerminateCloudDownloader();
    if (GetEventHelper().StopLoop(false) < 0) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to stop loop: [%d]", static_cast<int>(flag));
    }
}

bool LocalRestoreController::IsCanceled()
{
    // One pass of the event loop runs any pending cancel or signal event, whose handler may record
    // ST_CANCEL; a loop failure also counts as a cancel.
    if (GetEventHelper().LoopOnce() < 0) {
        PROTO_IMGERR("failed to start looping");
        return true;
    }
    return HasErr() && GetErr() == Header::ST_CANCEL;
}

bool LocalRestoreController::pollCancel(const char* what, const std::string& a, const std::string& b)
{
    const auto now = std::chrono::steady_clock::now();
    // Throttled: within kPollInterval of the last pass it answers false without looping unless a
    // cancel is already recorded, so calls at 0 ms and 1 ms loop once and a call at 3 ms loops
    // again.
    if (now - lastPoll_ < kPollInterval && !(HasErr() && GetErr() == Header::ST_CANCEL)) {
        return false;
    }
    // Stamped before the pass, so the interval counts from the start of the last pass.
    lastPoll_ = now;
    const bool loopFailed = GetEventHelper().LoopOnce() < 0;
    if (loopFailed) {
        PROTO_IMGERR("failed to start looping");
    }
    if (loopFailed || (HasErr() && GetErr() == Header::ST_CANCEL)) {
        PROTO_IMGERR("[RestoreCtrl] is canceled, %s:  [%s] [%s]", what, a.c_str(), b.c_str());
        return true;
    }
    return false;
}

void LocalRestoreController::recordImageError(const IMG_LOCAL_DB_INFO* db, const std::string& path)
{
    // Starts from the image's own result and detail, then fills in or widens the path.
    Header_Result result = Header::ST_UNKNOWN;
    ImgErrInfo info;
    image.getImgErrInfo(currentSoftVersion(), result, info);
    ImgErrorCode::ErrorInfo record;
    ImgErrorCode::getError(record);
    if (info.path().empty()) {
        // The record's first text names the item: the damaged entry or image file.
        info.set_path(record.opt1);
    }
    // Only a bad-file error with a known db gets the entry named, so an image file path P becomes
    // P (share/dir/file); nothing is added when the path already equals the entry.
    if (db && record.code == ImgErrorCode::IMG_ERR_BAD_FILE && !info.path().empty()) {
        std::string entry = selectedEntry;
        if (entry.empty()) {
            getLocalDBShareName(*db, entry);
            // An empty or "." path is the share's root, so only the share name is used.
            if (!path.empty() && path != ".") {
                entry += "/" + path;
            }
        }
        if (info.path() != entry) {
            info.set_path(info.path() + " (" + entry + ")");
        }
    }
    SetErrDetail(result, info, false, true);
}

// True only when the last recorded image error is a bad file; any other failure, not-found
// included, reads false.
bool LocalRestoreController::damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

// Called without a db, recordImageError appends no entry name; the record's first text,
// share/path, becomes the detail's path when the image gives none.
void LocalRestoreController::recordDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path)
{
    std::string shareFolder;
    getLocalDBShareName(db, shareFolder);
    // The damage found here is the cause, whatever was recorded before it.
    ImgErrorCode::clearError();
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, shareFolder + "/" + path, "");
    recordImageError();
}

bool LocalRestoreController::encryptPath(std::string& path)
{
    // An unencrypted version stores plain paths, so the path is left as it is.
    if (!isEncrypted()) {
        return true;
    }
    const std::string plain = path;
    if (!context.restoreKey.encryptPath(path)) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to encrypt file name [%s]", plain.c_str());
        // On failure the caller's path is put back to the plain text, so later logs and lookups
        // see what was asked for.
        path = plain;
        return false;
    }
    return true;
}

void LocalRestoreController::fillRow(const BROWSE_INFO& entry, const std::string& name, FileBrowseInfo& row)
{
    row.set_name(name);
    // is_dir is derived from the type; the name comes from the caller and may differ from
    // entry.name.
    row.set_is_dir(entry.type == BROWSE_INFO::TYPE_DIR);
    row.set_ftype(entry.type);
    row.set_mtime_sec(entry.mtime_sec);
    row.set_mtime_nsec(entry.mtime_nsec);
    row.set_chtime_sec(entry.chtime_sec);
    row.set_chtime_nsec(entry.chtime_nsec);
    row.set_size(entry.size);
    row.set_is_bad(entry.inconsistent);
}

bool LocalRestoreController::GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                         std::list<FileBrowseInfo>& out)
{
    // A cancel is checked before any lookup, so a cancelled browse does no image work.
    if (pollCancel("get file list:", GetDebugHelper().StrDBInfo(db), path)) {
        return false;
    }
    std::string stored = path;
    if (!encryptPath(stored)) {
        return false;
    }
    std::list<BROWSE_INFO> entries;
    Header_Result result = Header::ST_UNKNOWN;
    // Cleared so that damageRecorded tells whether this lookup met damage.
    ImgErrorCode::clearError();
    if (image.GetFileList(db, stored, entries, result) < 0) {
        // A damaged file of the target can make the folder look missing.
        if (result == Header::ST_NOT_FOUND && !damageRecorded()) {
            SetErr(Header::ST_NOT_FOUND);
        } else {
            recordImageError(&db, path);
        }
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("failed strPath[%s], errno[%d]", path.c_str(), static_cast<int>(result));
        }
        return false;
    }
    if (isEncrypted()) {
        for (BROWSE_INFO& entry : entries) {
            if (!context.restoreKey.decryptFileName(entry.name)) {
                PROTO_IMGERR("Failed to decrypt file name [%s].", entry.name.c_str());
                // One damaged entry, not a damaged folder: a name that can
                // never be restored, which the walk reports as damage.
                entry.name.clear();
            }
        }
    }
    // Rows are appended; whatever out held before is kept.
    for (const BROWSE_INFO& entry : entries) {
        FileBrowseInfo row;
        fillRow(entry, entry.name, row);
        out.push_back(std::move(row));
    }
    return true;
}

bool LocalRestoreController::GetFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, FileBrowseInfo& out)
{
    if (path.empty()) {
        SetErr(Header::ST_BAD_PARAM);
        PROTO_IMGERR("strPath is empty");
        return false;
    }
    std::string stored = path;
    if (!encryptPath(stored)) {
        return false;
    }
    BROWSE_INFO entry;
    Header_Result result = Header::ST_UNKNOWN;
    ImgErrorCode::clearError();
    if (image.GetFileInfo(db, stored, entry, result) < 0) {
        if (result == Header::ST_NOT_FOUND && !damageRecorded()) {
            SetErr(Header::ST_NOT_FOUND);
        } else {
            recordImageError(&db, path);
        }
        PROTO_IMGERR("failed to GetFileInfo [%s/%s], error[%d]", db.share.getName().c_str(), path.c_str(),
                     static_cast<int>(result));
        return false;
    }
    fillRow(entry, entry.name, out);
    return true;
}

void LocalRestoreController::PrefetchRecords(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths)
{
    // The previous list's stored paths are dropped whatever happens next.
    storedPaths_.clear();
    std::vector<std::string> stored;
    stored.reserve(paths.size());
    // Kept so that a failed encryption leaves no new error behind, while an error that was there
    // before stays.
    const bool hadErr = HasErr();
    for (const std::string& path : paths) {
        std::string one = path;
        if (!encryptPath(one)) {
            // Each entry's own lookup reports it.
            if (!hadErr) {
                ClearErr();
            }
            storedPaths_.clear();
            return;
        }
        stored.push_back(one);
        if (isEncrypted()) {
            // The plain-to-stored map is filled only for an encrypted version; otherwise
            // storedPath gets the same plain path back from encryptPath.
            storedPaths_.emplace(path, std::move(one));
        }
    }
    // Reached only when every path was encrypted; a single failure skips the prefetch for the
    // whole list.
    image.PrefetchVerDB(db, stored);
}

bool LocalRestoreController::storedPath(const std::string& path, std::string& stored)
{
    // Uses the stored form prepared by PrefetchRecords, else encrypts now, as for a path that was
    // not in the prefetched list.
    const auto it = storedPaths_.find(path);
    if (it != storedPaths_.end()) {
        stored = it->second;
        return true;
    }
    stored = path;
    return encryptPath(stored);
}

bool LocalRestoreController::GetDetailFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                               FILE_INFO& record)
{
    std::string stored;
    if (!storedPath(path, stored)) {
        return false;
    }
    // Fills record for the entry; the reads in readNext and readRun come after this call.
    if (image.RestoreOpenVerDB(db, stored, record) < 0) {
        recordImageError(&db, path);
        if (GetErr() != Header::ST_DETECT_BAD) {
            PROTO_IMGERR("failed to open version db: [%s]", GetDebugHelper().StrDBInfo(db));
        }
        return false;
    }
    return true;
}

// One entry on its way through the steps of GetAndApplyRestoreData: the
// caller's arguments and where its destination item stands.
struct LocalRestoreController::EntryRestore {
    // Every reference binds to a parameter of GetAndApplyRestoreData, cb included, so an
    // EntryRestore must not outlive that call.
    const IMG_LOCAL_DB_INFO& db;
    const std::string& path;
    const std::string& dest;
    IMG_OVERWRITE_OPT option;
    FILE_INFO& record;
    bool& skipped;
    tr1_restore_callback& cb;
    bool& noTraverse;
    // The destination item is open through the callbacks.
    bool opened = false;
    // The entry's data is gathered whole for the writer pool.
    bool queuing = false;
    // The entry's data is read in runs of whole chunks.
    bool runs = false;
};

bool LocalRestoreController::GetAndApplyRestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                                    const std::string& dest, IMG_OVERWRITE_OPT option,
                                                    FILE_INFO& record, bool& skipped, tr1_restore_callback cb,
                                                    bool& noTraverse)
{
    if (gDebugLvl >= 0) {
        const std::string dbText = GetDebugHelper().StrDBInfo(db);
        PROTO_IMGERR("[RestoreCtrl]: restore [%s](%s) to [%s] with opt: [%s]", path.c_str(), dbText.c_str(),
                     dest.c_str(), DebugHelper::StrOverwriteOpt(option));
    }
    // Nothing from an earlier entry may be gathered into this one; -1 means in-order writes until
    // openDest picks runs for a regular file.
    clearGathered();
    runFileOffset_ = -1;
    EntryRestore entry{db, path, dest, option, record, skipped, cb, noTraverse};
    // Ends with Read when all data was read, or with Failed or Cancelled.
    const EntryStep step = readEntry(entry);
    if (step == EntryStep::Cancelled) {
        // The interrupted item stays open; Start discards it.
        settleBatch();
        return false;
    }
    // The reads are over, whatever became of them.
    queuingEntry_ = false;
    // endEntryData runs only when the reads did not fail, and a failure of either closes the
    // destination as failed.
    if (step == EntryStep::Failed || !endEntryData(entry)) {
        return abandonEntry(entry);
    }
    // A queued entry's gathered chunks move into a writer pool job; its destination was never
    // opened here.
    if (entry.queuing) {
        queueEntry(db, path, dest, record, option);
        // Written, committed and timed in the background.
        skipped = true;
        return true;
    }
    // The directly written entry is finished as a success; its data is complete because
    // endEntryData joined the last batch.
    if (!RestoreFileEnd(true, false, false, record, dest, cb, skipped)) {
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

LocalRestoreController::EntryStep LocalRestoreController::readEntry(EntryRestore& entry)
{
    // Polled once before the entry starts and then between reads, only while more data is
    // expected.
    if (pollCancel("stop restore file", entry.path, entry.dest)) {
        return EntryStep::Cancelled;
    }
    EntryStep step = startEntry(entry);
    while (step == EntryStep::More) {
        step = readNext(entry);
        if (step == EntryStep::More && pollCancel("stop restore file", entry.path, entry.dest)) {
            return EntryStep::Cancelled;
        }
    }
    return step;
}

LocalRestoreController::EntryStep LocalRestoreController::startEntry(EntryRestore& entry)
{
    if (!lookUpEntry(entry)) {
        return EntryStep::Failed;
    }
    // A small file is only gathered here and finished by a helper thread.
    entry.queuing = canQueue(entry.record, entry.option);
    // A queued entry skips the destination open and goes straight to reading; any other entry is
    // opened first.
    return entry.queuing ? EntryStep::More : openDest(entry);
}

bool LocalRestoreController::lookUpEntry(EntryRestore& entry)
{
    const IMG_LOCAL_DB_INFO& db = entry.db;
    const std::string& path = entry.path;
    // The same db and path twice in a row is refused as a bug; the test uses only the db type's
    // operator!=.
    if (!(db != lastDb) && path == lastPath) {
        PROTO_IMGERR("BUG: first time should get file info [%s], [%s], opt: [%s]", path.c_str(), entry.dest.c_str(),
                     DebugHelper::StrOverwriteOpt(entry.option));
        return false;
    }
    ImgErrorCode::clearError();
    if (gDebugLvl >= 0) {
        const std::string current = GetDebugHelper().StrDBInfo(db);
        const std::string last = GetDebugHelper().StrDBInfo(lastDb);
        PROTO_IMGERR("[RestoreCtrl] current==> [%s, %s], lastDB: [%s, %s]", current.c_str(), path.c_str(),
                     last.c_str(), lastPath.c_str());
    }
    if (!GetDetailFileInfo(db, path, entry.record)) {
        if (GetErr() != Header::ST_DETECT_BAD) {
            const std::string dbText = GetDebugHelper().StrDBInfo(db);
            PROTO_IMGERR("failed to get detail file info of [%s], [%s], [%s], opt: [%s]", dbText.c_str(), path.c_str(),
                         entry.dest.c_str(), DebugHelper::StrOverwriteOpt(entry.option));
        }
        return false;
    }
    // Remembered only after a successful lookup, for the repeat check above.
    lastDb.type = db.type;
    lastDb.share = db.share;
    lastPath = path;
    if (gDebugLvl >= 2) {
        PROTO_IMGERR("[RestoreCtrl]: Get file info:[%s]", entry.record.path.c_str());
    }
    // A file or link with bytes but no stored data is damage, not an empty item.
    const FileType kind = FileTypeOf(entry.record);
    // A negative size for a file or link is recorded as damage rather than read.
    if ((kind == FILE_TYPE_REG || kind == FILE_TYPE_SYMLINK) && entry.record.size < 0) {
        PROTO_IMGERR("Error: file [%s] has an impossible size %lld", path.c_str(),
                     static_cast<long long>(entry.record.size));
        recordDamage(db, path);
        return false;
    }
    if ((kind == FILE_TYPE_REG || kind == FILE_TYPE_SYMLINK) && entry.record.size > 0 &&
        entry.record.virtual_idx_offset == 0) {
        PROTO_IMGERR("Error: file [%s] of %lld bytes has no stored data", path.c_str(),
                     static_cast<long long>(entry.record.size));
        recordDamage(db, path);
        return false;
    }
    return true;
}

LocalRestoreController::EntryStep LocalRestoreController::openDest(EntryRestore& entry)
{
    if (!entry.cb.open(entry.dest, entry.option, entry.record, entry.skipped, entry.noTraverse)) {
        PROTO_IMGERR("failed to open dest_path: [%s], relative_Path: [%s]", entry.dest.c_str(), entry.path.c_str());
        return EntryStep::Failed;
    }
    // A skipped item or a folder has no data to read, so the entry goes straight to its end.
    if (entry.skipped || IsFolder(entry.record)) {
        // Nothing gathered for a skipped item is written.
        clearGathered();
        return EntryStep::Read;
    }
    entry.opened = true;
    // An entry read here from its first chunk on goes in runs of whole chunks,
    // and a regular file's chunks are written at their places, out of order.
    entry.runs = accumulator_.empty() && batch_.empty();
    // A regular file opened with nothing gathered starts its first batch at file offset 0; a link,
    // or a file that fell back from queuing, keeps -1 and is written in order.
    runFileOffset_ = entry.runs && FileTypeOf(entry.record) == FILE_TYPE_REG ? 0 : -1;
    return EntryStep::More;
}

LocalRestoreController::EntryStep LocalRestoreController::readNext(EntryRestore& entry)
{
    if (entry.runs) {
        return readRun(entry);
    }
    bool sparse = false;
    bool compressed = false;
    // Tells applyChunks not to write batches for a queued entry, whose chunks stay gathered for
    // the writer pool.
    queuingEntry_ = entry.queuing;
    // The encrypted variant also fills keyList_, which takeKeys unwraps before any chunk is
    // verified.
    const long long count =
        isEncrypted() ? image.RestoreReadVerDB(readBuffer_.data(), READ_BUFFER_SIZE, sparse, chunkList_, keyList_,
                                               compressed)
                      : image.RestoreReadVerDB(readBuffer_.data(), READ_BUFFER_SIZE, sparse, chunkList_, compressed);
    if (count < 0) {
        recordImageError(&entry.db, entry.path);
        PROTO_IMGERR("failed to read version db: [%s]", GetDebugHelper().StrDBInfo(entry.db));
        return EntryStep::Failed;
    }
    if (gDebugLvl > 0) {
        PROTO_IMGERR("[RestoreCtrl]: restore cbRead:[%llu], is_sparse: [%d], file: [%s]",
                     static_cast<unsigned long long>(count), static_cast<int>(sparse), entry.dest.c_str());
    }
    // An empty read with nothing pending ends the entry; an empty read with bytes or chunks still
    // pending goes to applyRead to flush them.
    if (count == 0 && accumulator_.empty() && chunkList_.empty()) {
        return EntryStep::Read;
    }
    if (!applyRead(entry, count)) {
        return EntryStep::Failed;
    }
    // kQueueStoredBytes is 4 MiB plus 512 KiB, so a file recorded as 4 MiB whose stored chunks
    // reach 4.6 MiB is opened and written here instead; openDest then picks in-order writes
    // because the batch is not empty.
    if (entry.queuing && batchBytes_.size() > kQueueStoredBytes) {
        // More stored data than its record promised: finished here after all.
        entry.queuing = false;
        queuingEntry_ = false;
        const EntryStep opened = openDest(entry);
        // A failed open, or a skipped item, ends the entry here.
        if (opened != EntryStep::More) {
            return opened;
        }
    }
    return count == 0 ? EntryStep::Read : EntryStep::More;
}

LocalRestoreController::EntryStep LocalRestoreController::readRun(EntryRestore& entry)
{
    runChunks_.clear();
    // The run is appended after any bytes already in batchBytes_, and chunk end offsets are
    // positions in batchBytes_ itself.
    const size_t base = batchBytes_.size();
    const long long count = image.RestoreReadRunVerDB(kRunBatchBytes, batchBytes_, runChunks_,
                                                      isEncrypted() ? &keyList_ : nullptr);
    if (count < 0) {
        recordImageError(&entry.db, entry.path);
        PROTO_IMGERR("failed to read version db: [%s]", GetDebugHelper().StrDBInfo(entry.db));
        return EntryStep::Failed;
    }
    if (count == 0) {
        return EntryStep::Read;
    }
    Header_Result failure = Header::ST_UNKNOWN;
    if (!takeKeys(entry.db, entry.path, failure)) {
        SetErr(failure);
        return EntryStep::Failed;
    }
    // With base 0 and chunks ending at 1000 and 2500, the queued chunks are 1000 bytes at 0 and
    // 1500 bytes at 1000; a sparse chunk between them takes no stored bytes.
    size_t end = base;
    for (const CHUNK_RESTORE_INFO& chunk : runChunks_) {
        QueuedChunk queued;
        queued.info = chunk;
        queued.offset = end;
        if (chunk.isSparse) {
            // Zeros of its original length, none of them stored.
            queued.length = chunk.origLength < 0 ? 0 : static_cast<size_t>(chunk.origLength);
        } else {
            queued.length = static_cast<size_t>(chunk.endOffset) - end;
            end = static_cast<size_t>(chunk.endOffset);
        }
        batch_.push_back(std::move(queued));
    }
    // Each run is written as its own batch at once; processBatch first joins the previous one.
    if (!processBatch(entry.db, entry.path, entry.cb, failure)) {
        PROTO_IMGERR("failed to write data by chunk, dest_path: [%s], relative_Path: [%s]", entry.dest.c_str(),
                     entry.path.c_str());
        SetErr(failure);
        return EntryStep::Failed;
    }
    return EntryStep::More;
}

bool LocalRestoreController::takeKeys(const IMG_LOCAL_DB_INFO& db, const std::string& path, Header_Result& failure)
{
    // Nothing to unwrap for a plain version or when the read brought no keys.
    if (!isEncrypted() || keyList_.empty()) {
        return true;
    }
    // Helper threads read the key map: it must not change under them.
    if (writers_) {
        writers_->waitIdle();
    }
    // The in-flight batch's thread reads the keys too, so it is finished before the map changes.
    if (!joinBatch(db, path, failure)) {
        return false;
    }
    for (const RSA_ENC_VKEY& key : keyList_) {
        if (!context.restoreKey.unwrapEmplace(key.versionId, key.key, key.iv)) {
            // A failed unwrap returns false without changing failure, so the caller's own default
            // is reported.
            IMGERR(0, "failed to unwrap vkey[%d]", key.versionId);
            return false;
        }
    }
    return true;
}

bool LocalRestoreController::applyRead(EntryRestore& entry, long long count)
{
    Header_Result failure = Header::ST_UNKNOWN;
    bool applied = false;
    // Reached only when an empty read closes no chunk while bytes are still pending, which is
    // treated as a failure.
    if (count == 0 && chunkList_.empty()) {
        PROTO_IMGERR("BUG: failed to flush chunk");
    } else {
        applied = applyChunks(entry.db, entry.path, count, chunkList_, entry.cb, failure);
    }
    if (!applied) {
        PROTO_IMGERR("failed to write data by chunk, dest_path: [%s], relative_Path: [%s]", entry.dest.c_str(),
                     entry.path.c_str());
        SetErr(failure);
    }
    return applied;
}

bool LocalRestoreController::endEntryData(EntryRestore& entry)
{
    if (!accumulator_.empty()) {
        // The data ended inside a chunk: its last bytes were never delivered.
        PROTO_IMGERR("Error: the data of [%s] ends inside a chunk", entry.path.c_str());
        recordDamage(entry.db, entry.path);
        return false;
    }
    // A queued entry's batch is left for queueEntry to take.
    if (entry.queuing) {
        return true;
    }
    Header_Result failure = Header::ST_UNKNOWN;
    // The leftover batch is written and then joined, so every byte is written before the
    // destination is closed.
    if ((!batch_.empty() && !processBatch(entry.db, entry.path, entry.cb, failure)) ||
        !joinBatch(entry.db, entry.path, failure)) {
        PROTO_IMGERR("failed to write data by chunk, dest_path: [%s], relative_Path: [%s]", entry.dest.c_str(),
                     entry.path.c_str());
        SetErr(failure);
        return false;
    }
    return true;
}

bool LocalRestoreController::abandonEntry(EntryRestore& entry)
{
    // The background writer is joined before the destination is closed under it.
    settleBatch();
    if (entry.opened) {
        // Only an opened destination is closed, with the failure flag.
        RestoreFileEnd(false, false, false, entry.record, entry.dest, entry.cb, entry.skipped);
    }
    clearGathered();
    SetErr(Header::ST_UNKNOWN);
    return false;
}

void LocalRestoreController::clearGathered()
{
    accumulator_.clear();
    batch_.clear();
    batchBytes_.clear();
}

// The one batch written in the background; processBatch allocates it once and reuses it, so the
// thread's reference to it stays valid until joinBatch or settleBatch.
struct LocalRestoreController::InflightBatch {
    std::vector<QueuedChunk> chunks;
    std::string stored;
    // The file offset of the first chunk when written at places; -1 in order.
    long long start = -1;
    std::thread thread;
    // Filled by the writer thread and read only after the join.
    ChunkWriteResult result;
};

bool LocalRestoreController::applyChunks(const IMG_LOCAL_DB_INFO& db, const std::string& path, long long count,
                                         const std::list<CHUNK_RESTORE_INFO>& chunks, tr1_restore_callback& cb,
                                         Header_Result& failure)
{
    failure = Header::ST_UNKNOWN;
    if (!takeKeys(db, path, failure)) {
        return false;
    }
    // Chunk end offsets count from the start of readBuffer_ and must rise and stay within count.
    const char* buffer = readBuffer_.data();
    long long previous = 0;
    for (const CHUNK_RESTORE_INFO& chunk : chunks) {
        if (chunk.endOffset < previous || chunk.endOffset > count) {
            PROTO_IMGERR("BUG: chunk end %lld outside [%lld, %lld]", static_cast<long long>(chunk.endOffset),
                         previous, count);
            return false;
        }
        // With 300 bytes left from the last read, count 1000 and chunks ending at 200 and 700, the
        // first chunk stores 300 + 200 bytes, the second 500, and the last 300 wait in
        // accumulator_.
        const size_t pieceLength = static_cast<size_t>(chunk.endOffset - previous);
        QueuedChunk queued;
        queued.info = chunk;
        queued.offset = batchBytes_.size();
        if (chunk.isSparse) {
            // Zeros made from a recognised checksum: nothing stored to keep.
            queued.length = accumulator_.size() + pieceLength;
        } else {
            batchBytes_.append(accumulator_);
            batchBytes_.append(buffer + previous, pieceLength);
            queued.length = batchBytes_.size() - queued.offset;
        }
        accumulator_.clear();
        batch_.push_back(std::move(queued));
        previous = chunk.endOffset;
    }
    // These bytes begin a chunk that a later read ends.
    accumulator_.append(buffer + previous, static_cast<size_t>(count - previous));
    // A tail over 16 MiB cannot end a valid chunk, so it is recorded as damage before it grows
    // further.
    if (accumulator_.size() > kMaxChunkBytes) {
        PROTO_IMGERR("Error: a chunk of [%s] runs past %zu bytes", path.c_str(), kMaxChunkBytes);
        recordDamage(db, path);
        failure = Header::ST_DETECT_BAD;
        return false;
    }
    // A direct entry's batch is written once it reaches 4 MiB or when an empty read marks the end
    // of the data; a queued entry keeps gathering.
    if (!queuingEntry_ && (batchBytes_.size() >= kBatchBytes || count == 0)) {
        return processBatch(db, path, cb, failure);
    }
    return true;
}

bool LocalRestoreController::processBatch(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                          tr1_restore_callback&, Header_Result& failure)
{
    // At most one batch is in flight: the previous one is joined first, and if it failed the new
    // batch is dropped unwritten.
    if (!joinBatch(db, path, failure)) {
        batch_.clear();
        batchBytes_.clear();
        return false;
    }
    if (batch_.empty()) {
        return true;
    }
    if (!inflight_) {
        inflight_.reset(new InflightBatch);
    }
    InflightBatch& next = *inflight_;
    // Each batch starts where the previous one's original lengths ended: from 0, chunks of 4096
    // and 8192 original bytes make the next batch start at 12288; negative lengths count as 0.
    next.start = runFileOffset_;
    if (runFileOffset_ >= 0) {
        for (const QueuedChunk& q : batch_) {
            runFileOffset_ += std::max(0, q.info.origLength);
        }
    }
    // The buffers change places, so both keep their capacity.
    next.chunks.swap(batch_);
    next.stored.swap(batchBytes_);
    batch_.clear();
    batchBytes_.clear();
    // Computed once per process, and at least 1 when the core count is unknown.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One thread for a batch under 512 KiB or with a single chunk; otherwise up to four, never
    // more than the cores.
    const unsigned threads =
        (next.stored.size() < kParallelBytes || next.chunks.size() < 2) ? 1 : std::min(kMaxVerifyThreads, cores);
    const bool encrypted = isEncrypted();
    // The thread uses next and this, so both must outlive it, which joinBatch, settleBatch and the
    // destructor ensure by joining.
    next.thread = std::thread([this, &next, encrypted, threads]() {
        if (next.start >= 0) {
            writeVerifiedChunksAt(next.chunks, next.stored, encrypted, context.restoreKey, threads,
                                  GetClientHelper().GetWriter(), next.start, next.result);
            return;
        }
        writeVerifiedChunks(next.chunks, next.stored, encrypted, context.restoreKey, threads,
                            GetClientHelper().GetWriter(), nullptr, next.result);
    });
    return true;
}

bool LocalRestoreController::joinBatch(const IMG_LOCAL_DB_INFO& db, const std::string& path, Header_Result& failure)
{
    // No batch has been started, or it was already joined.
    if (!inflight_ || !inflight_->thread.joinable()) {
        return true;
    }
    InflightBatch& done = *inflight_;
    done.thread.join();
    done.chunks.clear();
    done.stored.clear();
    const ChunkWriteResult& result = done.result;
    // Progress counts written bytes only for a local repository and only when a progress sink is
    // set.
    if (result.bytes > 0 && !IsCloudRepo() && context.progress) {
        context.progress->AddTransfer(result.bytes, false);
    }
    switch (result.state) {
    case ChunkWriteResult::OK:
        return true;
    case ChunkWriteResult::DAMAGED:
        PROTO_IMGERR("Error: [%s]: %s", path.c_str(), result.reason.c_str());
        recordDamage(db, path);
        failure = Header::ST_DETECT_BAD;
        return false;
    // A missing key fails without setting failure, so the caller's ST_UNKNOWN stands.
    case ChunkWriteResult::NO_KEY:
        PROTO_IMGERR("Error: [%s]: %s", path.c_str(), result.reason.c_str());
        return false;
    case ChunkWriteResult::WRITE_FAILED:
        // A write error is translated into a result and tied to curPath.
        SetErrPath(ClientHelper::parse_restore_error(result.writeError), curPath);
        return false;
    // A stopped writer fails without a log line or an error.
    case ChunkWriteResult::STOPPED:
        return false;
    }
    return false;
}

// Joins without reading the result, for paths whose outcome is already decided: cancel, abandon,
// destruction and dropping queued entries.
void LocalRestoreController::settleBatch()
{
    if (inflight_ && inflight_->thread.joinable()) {
        inflight_->thread.join();
        inflight_->chunks.clear();
        inflight_->stored.clear();
    }
}

bool LocalRestoreController::canQueue(const FILE_INFO& record, IMG_OVERWRITE_OPT option) const
{
    // Only a regular file of 0 to 4 MiB, restored with overwrite-all or skip, and only while
    // queueAllowed is set.
    return queueAllowed && FileTypeOf(record) == FILE_TYPE_REG && record.size >= 0 && record.size <= kQueueFileBytes &&
           (option == IMG_OVERWRITE_ALL || option == IMG_OVERWRITE_SKIP);
}

void LocalRestoreController::queueEntry(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                        const FILE_INFO& record, IMG_OVERWRITE_OPT option)
{
    if (!writers_) {
        // Created on first use and kept for the rest of the restore.
        writers_.reset(new RestoreWriterPool(RestoreWriterPool::defaultThreads(), kQueuedBytes));
    }
    // Settings are pushed at the start of each hand-over group, before its first job.
    if (handOver_.empty()) {
        RestoreWriterPool::Settings settings;
        settings.keys = &context.restoreKey;
        settings.encrypted = isEncrypted();
        settings.skipInconFile = skipInconFile;
        settings.enablePartial = enablePartial;
        settings.verbose = gDebugLvl >= 0;
        writers_->configure(settings);
    }
    handOver_.emplace_back();
    RestoreWriterPool::Job& job = handOver_.back();
    job.db = db;
    job.path = path;
    job.destRoot = GetClientHelper().GetWriter().GetDestRoot();
    job.dest = dest;
    job.record = record;
    job.option = option;
    job.metaData = restoreMetaData;
    // The gathered chunks move into the job, and the clears below leave both buffers empty for the
    // next entry.
    job.chunks = std::move(batch_);
    job.stored = std::move(batchBytes_);
    batch_.clear();
    batchBytes_.clear();
    handOverBytes_ += job.stored.size();
    if (handOver_.size() >= kHandOverFiles || handOverBytes_ >= kHandOverBytes) {
        handOverJobs();
    }
}

void LocalRestoreController::handOverJobs()
{
    if (writers_ && !handOver_.empty()) {
        writers_->submit(handOver_);
    }
    // Cleared even without a pool, so a group never outlives a hand-over.
    handOver_.clear();
    handOverBytes_ = 0;
}

bool LocalRestoreController::TakeQueuedEntries(bool wait)
{
    if (!writers_) {
        return true;
    }
    // With wait, pending jobs are sent and the pool drains before outcomes are collected; without
    // it only what has already finished is taken.
    if (wait) {
        handOverJobs();
        writers_->waitIdle();
    }
    outcomes_.clear();
    writers_->takeFinished(outcomes_);
    bool ok = true;
    for (const RestoreWriterPool::Outcome& done : outcomes_) {
        // After the first unrecoverable outcome the rest are not looked at, their progress
        // included.
        if (!ok) {
            break;
        }
        if (done.bytes > 0 && !IsCloudRepo() && context.progress) {
            context.progress->AddTransfer(done.bytes, false);
        }
        // An inconsistent file that still finished makes the restore partial.
        if (done.inconsistent) {
            partial = true;
        }
        switch (done.state) {
        case RestoreWriterPool::Outcome::DONE:
        case RestoreWriterPool::Outcome::SKIPPED:
        case RestoreWriterPool::Outcome::STOPPED:
            continue;
        // A fatal outcome records its error and ends the walk without the partial check below.
        case RestoreWriterPool::Outcome::FATAL:
            SetErrPath(ClientHelper::parse_restore_error(done.error), done.errPath);
            ok = false;
            continue;
        // DAMAGED and FAILED leave the switch with break and reach the counting and partial
        // handling below.
        case RestoreWriterPool::Outcome::DAMAGED:
            recordDamage(done.db, done.path);
            break;
        case RestoreWriterPool::Outcome::FAILED:
            SetErrPath(ClientHelper::parse_restore_error(done.error), done.errPath);
            break;
        }
        // As for an entry restored here: counted only when it is restored,
        // and with the partial option a tolerated failure only makes the
        // restore partial.
        --restoredCount;
        // With partial restore enabled, a tolerated error is cleared and the walk goes on; any
        // other error ends it.
        if (enablePartial && HasErr() && IsToleratedResult(GetErr())) {
            PROTO_IMGERR("Handled error[%d]", static_cast<int>(GetErr()));
            PROTO_IMGERR("[Restore fail] %s", done.dest.c_str());
            ClearErr();
            partial = true;
            continue;
        }
        ok = false;
    }
    outcomes_.clear();
    // On failure SetErr(ST_UNKNOWN) is called and the pool's remaining jobs are dropped.
    if (!ok) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to restore queued entries");
        writers_->drop();
    }
    return ok;
}

void LocalRestoreController::DropQueuedEntries()
{
    // The in-flight batch is joined, and jobs never submitted are discarded along with the pool's
    // own.
    settleBatch();
    handOver_.clear();
    handOverBytes_ = 0;
    if (writers_) {
        writers_->drop();
    }
}

}  // namespace Protocol
