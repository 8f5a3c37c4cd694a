/*
 * Restores a backup version from a local image or from a cloud repository's local restore cache.
 * BeforeBegin initializes the image, loads the version's entries, and sets up the data source and
 * the reader. Each item then goes through GetAndApplyRestoreData: lookup, opening the destination,
 * a read loop, finishing the data, and either committing here or queueing small files for a writer
 * pool. TakeQueuedEntries later collects the queued files. Cancels are noticed by running the
 * event loop once, at most every 2 ms. Every failure is turned into the session's error state
 * through lookedUp, recordImageError, recordDamage or SetErrPath.
 */
#include "ovrededup/session/local_restore_controller.h"

#include "ovrededup/cloud/utils.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/img_log.h"

namespace Protocol {

namespace {

// How often the loop is looked at for a cancel while entries are read.
const std::chrono::milliseconds kPollInterval(2);

}  // namespace

// entries_ is built over the base's image and context, so it reads the same image that BeforeBegin
// initializes.
LocalRestoreController::LocalRestoreController() : RestoreController(BACKUP_TYPE_RESTORE), entries_(image, context) {}

LocalRestoreController::~LocalRestoreController() = default;

// The argument is ignored. The call only marks the host ready, and BeforeBegin refuses to run
// until it has.
bool LocalRestoreController::InitHost(const void*)
{
    hostReady = true;
    return true;
}

bool LocalRestoreController::BeforeBegin()
{
    // Because of short-circuit evaluation, the image is not initialized at all when the host is
    // not ready. Either case records ST_UNKNOWN.
    if (!hostReady || image.Init(&GetDebugHelper(), cloudImageInLocal) < 0) {
        PROTO_IMGERR("BUG: bad parameter");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    Header_Result result = Header::ST_UNKNOWN;
    const LocalVersionEntries::Lookup loaded = entries_.load(context.repoInfo.path, context.task.getTargetId(),
                                                             context.versionId, result);
    // An image error takes its detail from the image itself. Any other failed lookup records the
    // result that load filled in.
    if (loaded == LocalVersionEntries::Lookup::IMAGE_ERROR) {
        recordImageError();
        return false;
    }
    if (loaded != LocalVersionEntries::Lookup::OK) {
        SetErr(result);
        return false;
    }
    if (IsCloudRepo()) {
        image.setIsolateBucketFolderPath(cloud_.restoreCache.absPath);
        // A file larger than a batch restores while its later buckets download.
        image.setBucketGate([this](int id, BucketUse use) { return AwaitCloudBucket(id, use); });
    }
    // startEntry fails while source_ is null, so no item can be restored unless BeforeBegin got
    // this far.
    source_.reset(new VersionDataSource(image, context.restoreKey, isEncrypted()));
    reader_.configure({&context.restoreKey, isEncrypted(), [this](unsigned long long bytes) { addProgress(bytes); }});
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
    TerminateCloudDownloader();
    if (GetEventHelper().StopLoop(false) < 0) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to stop loop: [%d]", static_cast<int>(flag));
    }
}

bool LocalRestoreController::IsCanceled()
{
    // A loop that cannot run counts as a cancel, so a restore with a broken loop stops instead of
    // going on unchecked.
    if (GetEventHelper().LoopOnce() < 0) {
        PROTO_IMGERR("failed to start looping");
        return true;
    }
    return HasErr() && GetErr() == Header::ST_CANCEL;
}

bool LocalRestoreController::pollCancel(const char* what, const std::string& a, const std::string& b)
{
    const auto now = std::chrono::steady_clock::now();
    // Example: after a poll at t=0, a call at t=1 ms returns false without running the loop, and a
    // call at t=3 ms runs it. A cancel that is already recorded bypasses the wait.
    if (now - lastPoll_ < kPollInterval && !(HasErr() && GetErr() == Header::ST_CANCEL)) {
        return false;
    }
    lastPoll_ = now;
    if (!IsCanceled()) {
        return false;
    }
    PROTO_IMGERR("[RestoreCtrl] is canceled, %s:  [%s] [%s]", what, a.c_str(), b.c_str());
    return true;
}

void LocalRestoreController::recordImageError(const IMG_LOCAL_DB_INFO* db, const std::string& path)
{
    ImgErrInfo info;
    const Header_Result result = entries_.imageError(db, path, selectedEntry, info);
    // The damaged path is renamed to its name in the cloud, built from the cloud context.
    if (IsCloudRepo()) {
        // The cache image is the user's own copy: what is damaged is the
        // cloud's target, named by its place there.
        OVRE::Dedup::Cloud::Utils::Path names;
        names.init(OVRE::Dedup::Cloud::Utils::Path::ToPathContext(cloud_.cloudCtx));
        info.set_path(names.nameInCloud(info.path()));
    }
    SetErrDetail(result, info, false, true);
}

void LocalRestoreController::recordDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path)
{
    LocalVersionEntries::noteDamage(db, path);
    recordImageError();
}

// Maps a lookup to the error state: OK returns true; BAD_NAME and REFUSED record ST_UNKNOWN;
// NOT_FOUND records ST_NOT_FOUND; IMAGE_ERROR records the image's detail. Every case except OK
// returns false.
bool LocalRestoreController::lookedUp(LocalVersionEntries::Lookup lookup, const IMG_LOCAL_DB_INFO& db,
                                      const std::string& path)
{
    switch (lookup) {
    case LocalVersionEntries::Lookup::OK:
        return true;
    case LocalVersionEntries::Lookup::BAD_NAME:
    case LocalVersionEntries::Lookup::REFUSED:
        SetErr(Header::ST_UNKNOWN);
        break;
    case LocalVersionEntries::Lookup::NOT_FOUND:
        SetErr(Header::ST_NOT_FOUND);
        break;
    case LocalVersionEntries::Lookup::IMAGE_ERROR:
        recordImageError(&db, path);
        break;
    }
    return false;
}

bool LocalRestoreController::GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                         std::list<FileBrowseInfo>& out)
{
    if (pollCancel("get file list:", GetDebugHelper().StrDBInfo(db), path)) {
        return false;
    }
    std::optional<std::string> undecryptable;
    // Undecryptable names are reported only when partial restore is off. With partial on, no slot
    // is passed and the listing goes on.
    const LocalVersionEntries::Lookup lookup = entries_.list(db, path, out, enablePartial ? nullptr : &undecryptable);
    // Example: an undecryptable stored name "x" found while listing "docs" records damage at
    // "docs/x". At the root "." it records "x".
    if (undecryptable) {
        // Named by the only name it has, the stored one; without one, its
        // folder stands for it.
        recordDamage(db,
                     undecryptable->empty() ? path : (path == "." ? *undecryptable : path + "/" + *undecryptable));
        return false;
    }
    return lookedUp(lookup, db, path);
}

bool LocalRestoreController::FindUnreached(const IMG_LOCAL_DB_INFO& db, const std::string& scope, uint64_t listed,
                                           uint64_t& count, std::vector<ImgVersionListDb::UnreachedRow>& first)
{
    // The search may walk the whole list: a cancel must end it.
    bool cancelled = false;
    // The flag is sticky: once a cancel has been seen, the short-circuit skips further polls and
    // the search keeps being told to stop.
    const auto askCancel = [&] {
        cancelled = cancelled ||
                    pollCancel("look for entries no folder lists", GetDebugHelper().StrDBInfo(db), scope);
        return cancelled;
    };
    const LocalVersionEntries::Lookup lookup = entries_.unreached(db, scope, listed, LeftOutEntries::kNamesKept,
                                                                  askCancel, count, first);
    // A cancelled search returns false without going through lookedUp, so the lookup's own result
    // is not recorded.
    return !cancelled && lookedUp(lookup, db, scope);
}

void LocalRestoreController::RecordListDamage(const IMG_LOCAL_DB_INFO& db, const std::string& path, const char* what)
{
    entries_.noteListDamage(db, what);
    recordImageError(&db, path);
}

bool LocalRestoreController::GetFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, FileBrowseInfo& out)
{
    if (path.empty()) {
        SetErr(Header::ST_BAD_PARAM);
        PROTO_IMGERR("strPath is empty");
        return false;
    }
    return lookedUp(entries_.info(db, path, out), db, path);
}

bool LocalRestoreController::GetDetailFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                               FILE_INFO& record)
{
    const LocalVersionEntries::Lookup lookup = entries_.record(db, path, record);
    if (lookedUp(lookup, db, path)) {
        return true;
    }
    // ST_DETECT_BAD means the damage has already been recorded, so only other image errors are
    // logged here.
    if (lookup == LocalVersionEntries::Lookup::IMAGE_ERROR && GetErr() != Header::ST_DETECT_BAD) {
        PROTO_IMGERR("failed to open version db: [%s]", GetDebugHelper().StrDBInfo(db));
    }
    return false;
}

bool LocalRestoreController::GetAndApplyRestoreData(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                                    const std::string& dest, IMG_OVERWRITE_OPT option,
                                                    FILE_INFO& record, bool& skipped, tr1_restore_callback cb,
                                                    bool& noTraverse)
{
    EntryRestore entry{db, path, dest, option, record, skipped, cb, noTraverse};
    const EntryStep step = readEntry(entry);
    // On a cancel the reader is settled with false, no destination is closed, and no error is set
    // here.
    if (step == EntryStep::Cancelled) {
        // The interrupted item stays open; Start discards it.
        reader_.settle(false);
        return false;
    }
    // endEntryData runs only when reading succeeded. A failure at either step goes to
    // abandonEntry, which closes an opened destination.
    if (step == EntryStep::Failed || !endEntryData(entry)) {
        return abandonEntry(entry);
    }
    // A queued item returns before RestoreFileEnd, because its destination was never opened here.
    if (entry.queuing) {
        queueEntry(entry);
        // Written, committed and timed in the background.
        skipped = true;
        return true;
    }
    if (!RestoreFileEnd(true, false, false, record, dest, cb, skipped)) {
        if (droppedInconsistent) {
            PROTO_IMGERR("Error: the stored data of [%s] disagrees with its recorded size %lld", path.c_str(),
                         static_cast<long long>(record.size));
            recordDamage(db, path);
        }
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    return true;
}

LocalRestoreController::EntryStep LocalRestoreController::readEntry(EntryRestore& entry)
{
    // Cancel is polled once before the item starts and again after every step that asks for more.
    // It is not polled after the final step.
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
    // A missing source or a failed lookup fails the item without touching the destination.
    if (!source_ || !lookUpEntry(entry)) {
        return EntryStep::Failed;
    }
    // A small file is only gathered here and finished by a helper thread.
    entry.queuing = reader_.begin(entry.path, FileTypeOf(entry.record), entry.record.size, entry.option,
                                  queueAllowed);
    // A queued item does not open its destination now; the reader only gathers its data.
    return entry.queuing ? EntryStep::More : openDest(entry);
}

void LocalRestoreController::addProgress(unsigned long long bytes)
{
    // Bytes are counted only for a local repository that has a progress sink. Empty reads are
    // never counted.
    if (bytes > 0 && !IsCloudRepo() && context.progress) {
        context.progress->AddTransfer(bytes, false);
    }
}

bool LocalRestoreController::lookUpEntry(EntryRestore& entry)
{
    const IMG_LOCAL_DB_INFO& db = entry.db;
    const std::string& path = entry.path;
    // A repeated item fails here without any error being set in this function.
    if (entries_.isRepeat(db, path, entry.dest, entry.option, GetDebugHelper())) {
        return false;
    }
    // The engine's last error is cleared so that a failure in the lookup below reports its own
    // cause, not an older one.
    ImgErrorCode::clearError();
    if (!GetDetailFileInfo(db, path, entry.record)) {
        if (GetErr() != Header::ST_DETECT_BAD) {
            PROTO_IMGERR("failed to get detail file info of [%s], [%s], [%s], opt: [%s]",
                         GetDebugHelper().StrDBInfo(db), path.c_str(), entry.dest.c_str(),
                         DebugHelper::StrOverwriteOpt(entry.option));
        }
        return false;
    }
    // The item is noted as restored as soon as its record is found, before the check for
    // unreadable data.
    entries_.noteRestored(db, path);
    // A file or link with bytes but no stored data is damage, not an empty item.
    const std::string unreadable = EntryReadPlan::unreadable(FileTypeOf(entry.record), entry.record.size,
                                                             entry.record.virtual_idx_offset);
    if (!unreadable.empty()) {
        PROTO_IMGERR("Error: file [%s] %s", path.c_str(), unreadable.c_str());
        recordDamage(db, path);
        return false;
    }
    return true;
}

LocalRestoreController::EntryStep LocalRestoreController::openDest(EntryRestore& entry)
{
    // A failed open returns Failed while `opened` is still false, so abandonEntry will not call
    // RestoreFileEnd for it.
    if (!entry.cb.open(entry.dest, entry.option, entry.record, entry.skipped, entry.noTraverse)) {
        PROTO_IMGERR("failed to open dest_path: [%s], relative_Path: [%s]", entry.dest.c_str(), entry.path.c_str());
        return EntryStep::Failed;
    }
    // A skipped item or a folder reads no data and reports Read at once. `opened` stays false.
    if (entry.skipped || IsFolder(entry.record)) {
        // Nothing gathered for a skipped item is written.
        reader_.dropGathered();
        return EntryStep::Read;
    }
    // From here on, abandonEntry ends this destination with a failed RestoreFileEnd.
    entry.opened = true;
    reader_.openedHere(GetClientHelper().GetWriter(), FileTypeOf(entry.record));
    return EntryStep::More;
}

LocalRestoreController::EntryStep LocalRestoreController::readNext(EntryRestore& entry)
{
    EntryReadExecutor::Failure failure;
    const EntryReadExecutor::Step step = reader_.readNext(*source_, failure);
    if (step == EntryReadExecutor::Step::Failed) {
        recordFailure(entry, failure);
        return EntryStep::Failed;
    }
    // The item switches from queued to finished here. If the late open fails or the item is
    // skipped, that step is returned instead of continuing the read.
    if (reader_.outgrewWhole()) {
        // More stored data than its record promised: finished here after all.
        entry.queuing = false;
        const EntryStep opened = openDest(entry);
        if (opened != EntryStep::More) {
            return opened;
        }
    }
    return step == EntryReadExecutor::Step::Ended ? EntryStep::Read : EntryStep::More;
}

bool LocalRestoreController::endEntryData(EntryRestore& entry)
{
    EntryReadExecutor::Failure failure;
    if (!reader_.finish(failure)) {
        recordFailure(entry, failure);
        return false;
    }
    return true;
}

bool LocalRestoreController::abandonEntry(EntryRestore& entry)
{
    // The reader is settled before the destination is closed. ST_UNKNOWN is recorded whatever
    // failed.
    reader_.settle(true);
    if (entry.opened) {
        RestoreFileEnd(false, false, false, entry.record, entry.dest, entry.cb, entry.skipped);
    }
    SetErr(Header::ST_UNKNOWN);
    return false;
}

void LocalRestoreController::recordFailure(const EntryRestore& entry, const EntryReadExecutor::Failure& failure)
{
    switch (failure.kind) {
    case EntryReadExecutor::Failure::READ:
        recordImageError(&entry.db, entry.path);
        PROTO_IMGERR("failed to read version db: [%s]", GetDebugHelper().StrDBInfo(entry.db));
        break;
    case EntryReadExecutor::Failure::DAMAGED:
        recordDamage(entry.db, entry.path);
        break;
    case EntryReadExecutor::Failure::WRITE:
        // A write failure is recorded against curPath, not against the item's path.
        SetErrPath(ClientHelper::parse_restore_error(failure.writeError), curPath);
        break;
    default:
        break;
    }
}

void LocalRestoreController::queueEntry(const EntryRestore& entry)
{
    // Debug output of the pool is enabled whenever gDebugLvl is 0 or more.
    const RestoreWriterPool::Settings settings{&context.restoreKey, isEncrypted(), skipInconFile, enablePartial,
                                               gDebugLvl >= 0};
    RestoreWriterPool::Job job;
    job.db = entry.db;
    job.path = entry.path;
    job.destRoot = GetClientHelper().GetWriter().GetDestRoot();
    job.dest = entry.dest;
    job.record = entry.record;
    job.option = entry.option;
    job.metaData = restoreMetaData;
    // The job carries copies of the item's fields, so it does not depend on the EntryRestore after
    // this call.
    reader_.queueWhole(std::move(job), settings);
}

bool LocalRestoreController::TakeQueuedEntries(bool wait)
{
    // Each finished job goes through takeOutcome. Any false return there makes this call fail with
    // ST_UNKNOWN.
    if (reader_.takeFinished(wait, [this](const RestoreWriterPool::Outcome& done) { return takeOutcome(done); })) {
        return true;
    }
    SetErr(Header::ST_UNKNOWN);
    PROTO_IMGERR("failed to restore queued entries");
    return false;
}

bool LocalRestoreController::takeOutcome(const RestoreWriterPool::Outcome& done)
{
    // Bytes are counted and an inconsistent file is left out as ST_NOT_COMPLETE before the state
    // is looked at, whatever that state is.
    addProgress(done.bytes);
    if (done.inconsistent) {
        LeaveOut(done.dest, Header::ST_NOT_COMPLETE);
    }
    // DONE, SKIPPED and STOPPED succeed, and FATAL fails at once; neither group changes
    // restoredCount. DAMAGED, UNREADABLE and FAILED record their error, uncount the item, and let
    // TolerateFailure decide.
    switch (done.state) {
    case RestoreWriterPool::Outcome::DONE:
    case RestoreWriterPool::Outcome::SKIPPED:
    case RestoreWriterPool::Outcome::STOPPED:
        return true;
    case RestoreWriterPool::Outcome::FATAL:
        SetErrPath(ClientHelper::parse_restore_error(done.error), done.errPath);
        return false;
    case RestoreWriterPool::Outcome::DAMAGED:
        recordDamage(done.db, done.path);
        break;
    case RestoreWriterPool::Outcome::UNREADABLE:
        done.recordReadError();
        recordImageError(&done.db, done.path);
        break;
    case RestoreWriterPool::Outcome::FAILED:
        SetErrPath(ClientHelper::parse_restore_error(done.error), done.errPath);
        break;
    }
    // As for an entry restored here: counted only when it is restored, and
    // with the partial option a tolerated failure only makes the restore
    // partial.
    --restoredCount;
    return TolerateFailure(done.dest);
}

}  // namespace Protocol
