// The restore schedule of a cloud restore: written by the count traversal,
// then executed in batches. While the worker downloads the buckets of batch
// n+1, the actions of batch n restore from the restore cache; buckets that no
// later file needs leave the cache as the files that used them are restored.

#include <unistd.h>

#include <string>
#include <vector>

#include "base/path/path_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/session/restore_controller.h"

namespace Protocol {

using OVRE::Backup::Path::join;
using OVRE::Dedup::Cloud::Result;
using OVRE::Dedup::Cloud::RestoreScheduler::RestoreSchedulerReader;
using OVRE::Dedup::Cloud::RestoreScheduler::StrAction;
using OVRE::Dedup::Cloud::Utils::FileDB;
namespace Sched = OVRE::Dedup::Cloud::RestoreScheduler;

namespace {

// Runs a cloud restore from setup to the final folder metadata. StartCloudRestore optionally
// downloads file indexes, initializes the scheduler and runs the count traversal, which fills the
// schedule through AddCloudSchedule and scheduleEntry. StartRestoreFromCloud then replays that
// schedule. CloudExecSchedule reads entries into a ScheduleBatch, and CloudScheduleOne flushes the
// batch: it requests downloads, runs the actions already covered by answered downloads, and waits
// on the event loop. Each restore action goes through CloudExecCommand to CloudRestoreFileDir.
// Folders are only recorded in the dir_meta_db file under cloud_.localStatusPath, and
// CloudRestoreDirMeta applies their metadata after every file has been written.
const char* const kDirMetaDb = "dir_meta_db";
// A batch closes after this many downloads or actions.
const size_t kBatchDownloads = 16;
// CloudScheduleOne flushes when either limit is reached, whichever comes first. For example, 16
// queued downloads close a batch even if only 3 actions are waiting.
const size_t kBatchActions = 512;

}  // namespace

// One restore-type schedule entry held until its batch runs: the scheduler's action code, the
// schedule's file string (split into a share and a path later by toSharePath), and the destination
// path.
struct CloudScheduleInfo {
    int action = 0;
    std::string file;
    std::string dest;
};

// Pipeline state for CloudExecSchedule. downloads are requested at the next flush. current
// collects the actions read since the last flush. previous holds the actions from the prior flush,
// whose downloads have already been answered, and they run at the next flush.
struct RestoreController::ScheduleBatch {
    std::list<CloudDownloadFileInfo> downloads;
    std::list<CloudScheduleInfo> previous;
    std::list<CloudScheduleInfo> current;
};

// Keeps countedTotal in step with the total reported to progress; the bytes are still added to
// countedTotal when there is no progress helper.
void RestoreController::addCountedTotal(unsigned long long bytes, bool force)
{
    countedTotal += bytes;
    if (context.progress) {
        context.progress->AddTotal(bytes, force);
    }
}

// The order matters: file indexes first, then scheduler init, then the count traversal that writes
// the schedule, then execution of that schedule. Each earlier failure sets ST_UNKNOWN; the last
// step reports its own result.
bool RestoreController::StartCloudRestore(const RestoreParameter& param)
{
    if (cloud_.restoreFromOther) {
        // Each selected path is requested with flag true; parent folders added later by
        // CloudAddParentDirIntoSchedule go into such lists with false.
        std::list<CloudDownloadFileIndexInfo> selected;
        for (const RestorePathInfo& entry : param.paths) {
            selected.push_back({true, entry.path.db, entry.path.relative_path});
        }
        if (!CloudDownloadFileIndex(selected)) {
            PROTO_IMGERR("failed to download file index");
            SetErr(Header::ST_UNKNOWN);
            return false;
        }
    }
    OVRE::Dedup::Cloud::SCHEDULE_CONTEXT ctx;
    ctx.repoPath = context.repoInfo.getPath();
    ctx.targetId = context.task.getTargetId();
    ctx.versionId = context.versionId;
    ctx.debugLevel = gDebugLvl;
    ctx.cacheFolder = cloud_.localStatusPath;
    ctx.encrypted = context.task.isDataEnc();
    if (ctx.encrypted) {
        ctx.browseKey = context.restoreKey;  // NOLINT(cppcoreguidelines-slicing): the browse half is wanted
    }
    ctx.restoreFromOther = cloud_.restoreFromOther;
    // The version-lack query is installed before init, so it is already set when the scheduler
    // initializes.
    cloud_.scheduler.setVersionLackQuery(OVRE::Dedup::Cloud::Relink::makeVersionLackQuery());
    const Result init = cloud_.scheduler.init(ctx, true);
    if (!init) {
        PROTO_IMGERR("failed to init local cache path: [%s/%s], ret[%d]", ctx.repoPath.c_str(), ctx.targetId.c_str(),
                     static_cast<int>(init.get()));
        PROTO_IMGERR("failed to init cloud restore scheduler");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: Start Count Total Size && scheduling !!");
    }
    if (!StartCountTotal(param)) {
        PROTO_IMGERR("failed to count total size");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl] Start Restore from cloud !");
    }
    return StartRestoreFromCloud(param);
}

// Returns true both when the entry was added and when a partial restore leaves a bad image entry
// out, so callers carry on in both cases.
bool RestoreController::AddCloudSchedule(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                         const std::string& dest, Sched::SCHEDULE_FILE_TYPE type)
{
    if (cloud_.scheduler.add(db, path, dest, type)) {
        return true;
    }
    const ImgErrorCode::Error code = ImgErrorCode::getErrno();
    // Only an entry the image itself fails on may be left out; a local
    // failure (a full disk under the schedule) ends the restore.
    if (enablePartial && code == ImgErrorCode::IMG_ERR_BAD_FILE) {
        // Both the controller error and ImgErrorCode are cleared, so the next failed add does not
        // read a stale IMG_ERR_BAD_FILE.
        ClearErr();
        LeaveOut(join(db.share.getName(), path), Header::ST_DETECT_BAD);
        ImgErrorCode::clearError();
        return true;
    }
    // Without partial restore, a bad entry records ST_DETECT_BAD with its share path. Any other
    // failure keeps whatever error is already set.
    if (code == ImgErrorCode::IMG_ERR_BAD_FILE) {
        SetErrPath(Header::ST_DETECT_BAD, join(db.share.getName(), path));
    }
    return false;
}

// Schedules every ancestor folder of the entry, not the entry itself. For example, "a/b/c.txt"
// with destRoot "/d" adds "a" to "/d/a" and "a/b" to "/d/a/b". Each is also appended to list with
// flag false.
bool RestoreController::CloudAddParentDirIntoSchedule(const RestorePathInfo& entry, const std::string& destRoot,
                                                      std::list<CloudDownloadFileIndexInfo>& list)
{
    std::vector<std::string> parts;
    if (!OVRE::Backup::Path::split(entry.path.relative_path, parts)) {
        PROTO_IMGERR("failed to split [%s]", entry.path.relative_path.c_str());
        return false;
    }
    const IMG_LOCAL_DB_INFO& db = entry.path.db;
    std::string parent;
    std::string dest = destRoot;
    // The loop stops before the last component, so a single-component path adds nothing.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent.empty() ? parts[i] : join(parent, parts[i]);
        dest = join(dest, parts[i]);
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] append parent dir into file db [%s], [%s] to [%s]",
                         db.share.getName().c_str(), parent.c_str(), dest.c_str());
        }
        if (!AddCloudSchedule(db, parent, dest, Sched::SCHEDULE_PARENT_DIR)) {
            PROTO_IMGERR("failed to add [%s:%s] into cloud schedule", db.share.getName().c_str(), parent.c_str());
            return false;
        }
        list.push_back({false, db, parent});
    }
    return true;
}

// For files only, when restoring from another source, relink prepares the bucket before the entry
// is added. Folders go in as SCHEDULE_DIR.
bool RestoreController::scheduleEntry(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                      bool folder)
{
    if (!folder && cloud_.restoreFromOther && !cloud_.relink.prepareBucket(db, path)) {
        PROTO_IMGERR("failed to prepare relink for bucket");
        return false;
    }
    if (!AddCloudSchedule(db, path, dest, folder ? Sched::SCHEDULE_DIR : Sched::SCHEDULE_FILE)) {
        PROTO_IMGERR("failed to add [%s:%s] into cloud schedule", db.share.getName().c_str(), path.c_str());
        return false;
    }
    return true;
}

// Requires param.paths to be non-empty, because front() is read unconditionally.
bool RestoreController::StartRestoreFromCloud(const RestoreParameter& param)
{
    // Nothing may land outside the destination folder the selection shares.
    const std::string& root = param.paths.front().destination;
    bool oneRoot = true;
    for (const RestorePathInfo& entry : param.paths) {
        oneRoot = oneRoot && entry.destination == root;
    }
    Header_Result rootResult = Header::ST_UNKNOWN;
    // The destination root is set only when every entry has the same destination; mixed
    // destinations skip this call.
    if (oneRoot && GetClientHelper().SetDestRoot(root, rootResult) < 0) {
        SetErrPath(rootResult, root);
        PROTO_IMGERR("failed to use destination folder [%s]", root.c_str());
        return false;
    }
    FileDB meta;
    const std::string metaPath = join(cloud_.localStatusPath, kDirMetaDb);
    // The meta db is written during schedule execution and read back afterwards by
    // CloudRestoreDirMeta.
    if (!meta.init(metaPath, OVRE::Dedup::Cloud::Utils::GROUP_SIZE_5, false, false, gDebugLvl)) {
        PROTO_IMGERR("failed to init meta db: [%s]", metaPath.c_str());
        return false;
    }
    // Folder metadata is applied only after all files are restored, and only if execution
    // succeeded.
    if (!CloudExecSchedule(param, cloud_.scheduler.bucketCount(), meta)) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to restore file of cloud");
        return false;
    }
    if (!CloudRestoreDirMeta(meta)) {
        SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to restore folder meta");
        return false;
    }
    return true;
}

// The do-while(false) lets any failure break straight to the cleanup below. That cleanup sets the
// share result, closes meta if it is open, and always ends the reader.
bool RestoreController::CloudExecSchedule(const RestoreParameter& param, long long bucketCount, FileDB& meta)
{
    RestoreSchedulerReader reader;
    if (!reader.init(cloud_.localStatusPath, gDebugLvl)) {
        PROTO_IMGERR("failed to init schedule");
        return false;
    }
    if (!reader.startRestore()) {
        PROTO_IMGERR("failed to start reading schedule");
        return false;
    }
    bool ok = false;
    do {
        if (!meta.open("w+")) {
            PROTO_IMGERR("failed to open meta");
            break;
        }
        const std::shared_ptr<ProgressHelper>& progress = context.progress;
        // A zero total is raised to 1 byte, so progress has a non-zero total to report against.
        if (progress && countedTotal == 0) {
            addCountedTotal(1, true);
        }
        // A schedule without downloads divides nothing.
        unsigned long long jobSize = 0;
        if (progress) {
            // Each download later adds one jobSize of transfer. For example, countedTotal 1000
            // over 3 buckets gives 333 per download.
            jobSize = bucketCount > 0 ? countedTotal / static_cast<unsigned long long>(bucketCount) : 1;
        }
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("total_size: [%llu], bucket count: [%lld], job_size: [%llu]", countedTotal, bucketCount,
                         jobSize);
        }
        if (progress) {
            progress->SetCurData(cloud_.firstPath, countedTotal);
        }
        // Reset here so no skip state is left over from an earlier run.
        cloud_.lastSkipped = false;

        ScheduleBatch batch;
        int action = 0;
        std::string file;
        std::string dest;
        int read = 0;
        bool failed = false;
        // readSchedule yields 1 per entry. A negative value is checked below as a read error; any
        // other value ends the loop as end of schedule.
        while (!failed && (read = reader.readSchedule(action, file, dest)) == 1) {
            if (gDebugLvl >= 0) {
                PROTO_IMGERR("read schedule: action=[%s], act: [%d], file: [%s], dest: [%s]",
                             StrAction(action).c_str(), action, file.c_str(), dest.c_str());
            }
            if (action == Sched::ACTION_NONE) {
                PROTO_IMGERR("bad action [%d]", action);
                failed = true;
                break;
            }
            if (action == Sched::ACTION_DOWNLOAD_BUCKET) {
                const int id = StrToInt(file);
                // The continue bypasses CloudScheduleOne, so a skipped bucket neither adds
                // transfer progress nor counts toward the batch limits. Its id also leaves
                // bucketCache.
                if (bucketCache.exist(id)) {
                    // Still in the restore cache from an earlier file.
                    bucketCache.erase(id);
                    continue;
                }
                batch.downloads.push_back({true, file});
                if (progress) {
                    progress->AddTransfer(jobSize, true);
                }
            } else if (action == Sched::ACTION_DOWNLOAD_FILE) {
                batch.downloads.push_back({false, file});
                if (progress) {
                    progress->AddTransfer(jobSize, true);
                }
            } else if (action != Sched::ACTION_REPEAT_DOWNLOAD && action <= Sched::ACTION_RESTORE_EA_DIR) {
                batch.current.push_back({action, file, dest});
            }
            // Called after every entry, but it does nothing until a batch limit is reached.
            if (!CloudScheduleOne(false, batch, param, reader, meta)) {
                PROTO_IMGERR("CloudScheduleOne failed");
                failed = true;
            }
        }
        if (failed) {
            break;
        }
        if (read < 0) {
            PROTO_IMGERR("failed to read file path [%d]", read);
            break;
        }
        // The final flush runs both previous and current, because no later batch will run them.
        if (!CloudScheduleOne(true, batch, param, reader, meta)) {
            PROTO_IMGERR("CloudScheduleOne failed");
            break;
        }
        // A partial restore that restored nothing fails with the result of the first entry left
        // out.
        if (partial && restoredCount == 0) {
            PROTO_IMGERR("No file has been restored");
            // The failure is why the entries were left out.
            SetErr(leftOut.firstResult);
            break;
        }
        ok = true;
    } while (false);

    // Sets the result of the last share; earlier shares get theirs in CloudExecCommand when the
    // share changes.
    if (context.progress && cloud_.curDb.type == IMG_LOCAL_DB_INFO::TYPE_SHARE) {
        using namespace OVRE::Backup;
        if (ok) {
            context.progress->SetShareResult(partial ? PROGRESS_RESULT_PARTIAL : PROGRESS_RESULT_SUCCESS);
        } else {
            context.progress->SetShareResult(GetErr() == Header::ST_CANCEL ? PROGRESS_RESULT_CANCEL
                                                                           : PROGRESS_RESULT_FAILED);
        }
    }
    // is_open guards against the case where meta.open failed above.
    if (meta.is_open() && !meta.close()) {
        PROTO_IMGERR("failed to close metaDB");
        ok = false;
    }
    if (!reader.endRestore()) {
        PROTO_IMGERR("failed to end reading schedule");
        ok = false;
    }
    return ok;
}

// With final false and both limits unmet, this returns at once. Otherwise it requests this batch's
// downloads, runs previous, and waits on the event loop while the worker downloads. It then checks
// for errors and moves current into previous. So the actions of batch n run while batch n+1 is
// being downloaded.
bool RestoreController::CloudScheduleOne(bool final, ScheduleBatch& batch, const RestoreParameter& param,
                                         RestoreSchedulerReader& reader, FileDB& meta)
{
    if (!final && batch.downloads.size() < kBatchDownloads && batch.current.size() < kBatchActions) {
        return true;
    }
    if (!batch.downloads.empty()) {
        if (!CloudDownloadFile(batch.downloads)) {
            PROTO_IMGERR("CloudDownloadFile failed");
            return false;
        }
        batch.downloads.clear();
    }
    // Their downloads were requested one step earlier and have been answered.
    for (const CloudScheduleInfo& info : batch.previous) {
        if (!CloudExecCommand(info.action, info.file, info.dest, param, reader, meta)) {
            PROTO_IMGERR("Error: exec action=[%s], act: [%d], file: [%s], dest: [%s]", StrAction(info.action).c_str(),
                         info.action, info.file.c_str(), info.dest.c_str());
            return false;
        }
    }
    batch.previous.clear();
    // The loop is started only while the worker is marked as downloading.
    if ((cloud_.workerFlags & cloud_restore_util::WORKER_DOWNLOADING) && GetEventHelper().StartLoop() < 0) {
        PROTO_IMGERR("Preparing stage: failed to start looping");
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    // Errors raised during the wait, including cancel or worker failures, stop the restore here.
    if (HasErr()) {
        PROTO_IMGERR("Error occurs during cloud download, error[%d]", static_cast<int>(GetErr()));
        if (GetErr() == Header::ST_PARTIAL) {
            // What this batch and the rest of the schedule needed never arrived:
            // that is a failure, not a partial success.
            ImgErrInfo info;
            info.set_resumable_status(NOT_RESUMABLE);
            SetErrDetail(Header::ST_NOT_COMPLETE, info, true, true);
        }
        return false;
    }
    if (cloud_.workerFlags & cloud_restore_util::WORKER_DOWNLOADING) {
        // The loop ended without the answer: a signal or a lost worker.
        SetErr(Header::ST_UNKNOWN);
        return false;
    }
    // On the last flush, current runs immediately after its downloads have been answered. Progress
    // is told that all buckets have arrived.
    if (final) {
        if (context.progress) {
            context.progress->SetBucketDownloaded(true);
        }
        for (const CloudScheduleInfo& info : batch.current) {
            if (!CloudExecCommand(info.action, info.file, info.dest, param, reader, meta)) {
                PROTO_IMGERR("Error: exec action=[%s], act: [%d], file: [%s], dest: [%s]",
                             StrAction(info.action).c_str(), info.action, info.file.c_str(), info.dest.c_str());
                return false;
            }
        }
        batch.current.clear();
    }
    // After a final flush this copies an empty list.
    batch.previous = batch.current;
    batch.current.clear();
    return true;
}

// Unlisted action codes return true without doing anything. The download actions are errors
// because CloudExecSchedule never queues them.
bool RestoreController::CloudExecCommand(int action, const std::string& file, const std::string& dest,
                                         const RestoreParameter& param, RestoreSchedulerReader& reader, FileDB& meta)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("restore file or dir: action=[%s], act: [%d], file: [%s], dest: [%s]", StrAction(action).c_str(),
                     action, file.c_str(), dest.c_str());
    }
    IMG_OVERWRITE_OPT option = param.overwrite;
    bool metaData = param.metaData;
    switch (action) {
    case Sched::ACTION_RESTORE_PARENT_DIR:
        // A parent folder never overwrites the destination and uses parentMeta, then falls through
        // to the regular restore path.
        option = IMG_OVERWRITE_SKIP;
        metaData = param.parentMeta;
        // fall through
    case Sched::ACTION_RESTORE_DIR:
    case Sched::ACTION_RESTORE_FILE:
    case Sched::ACTION_RESTORE_FILE_NO_REMOVE: {
        IMG_LOCAL_DB_INFO db;
        std::string path;
        if (!Sched::toSharePath(file, db, path)) {
            PROTO_IMGERR("[%s] to share path failed", file.c_str());
            return false;
        }
        // When the share changes, the result of the previous share is closed out first. The new
        // share name is given a leading slash, for example "photos" becomes "/photos".
        if (context.progress && db.type == IMG_LOCAL_DB_INFO::TYPE_SHARE && db != cloud_.curDb) {
            if (cloud_.curDb.type == IMG_LOCAL_DB_INFO::TYPE_SHARE) {
                using namespace OVRE::Backup;
                context.progress->SetShareResult(partial ? PROGRESS_RESULT_PARTIAL : PROGRESS_RESULT_SUCCESS);
            }
            const std::string& name = db.share.getName();
            context.progress->SetCurShare(!name.empty() && name[0] == '/' ? name : "/" + name);
            cloud_.curDb = db;
        }
        if (!CloudRestoreFileDir(file, dest, path, option, db, metaData, cloud_.lastSkipped, meta)) {
            PROTO_IMGERR("failed to restore cloud file dir: dest [%s] relative path: [%s]", dest.c_str(),
                         path.c_str());
            return false;
        }
        // Only ACTION_RESTORE_FILE releases buckets. NO_REMOVE and folder actions leave the cache
        // untouched.
        if (action == Sched::ACTION_RESTORE_FILE && !releaseBuckets(db, path, reader)) {
            PROTO_IMGERR("failed to remove unused bucket of share [%s] file [%s]", db.share.getName().c_str(),
                         path.c_str());
            return false;
        }
        // One pass of the event loop per entry lets pending worker events be handled between
        // restores, which is how a cancel becomes visible in the check below.
        if (GetEventHelper().LoopOnce() < 0) {
            PROTO_IMGERR("failed to do libevent-looping");
            PROTO_IMGERR("cloud_restore_end of [%s] failed", file.c_str());
            return false;
        }
        if (GetErr() == Header::ST_CANCEL) {
            PROTO_IMGERR("action is canceled");
            return false;
        }
        return true;
    }
    case Sched::ACTION_DELETE_CACHE:
        if (!OVRE::Dedup::Cloud::Utils::removeSingleFile(file)) {
            PROTO_IMGERR("failed to unlink [%s]", file.c_str());
            return false;
        }
        return true;
    case Sched::ACTION_RESTORE_EA_FILE:
    case Sched::ACTION_RESTORE_EA_DIR:
        // Extended-attribute folders are never restored.
        if (GetErr() == Header::ST_CANCEL) {
            PROTO_IMGERR("action is canceled");
            return false;
        }
        return true;
    case Sched::ACTION_NONE:
    case Sched::ACTION_DOWNLOAD_BUCKET:
    case Sched::ACTION_DOWNLOAD_FILE:
    case Sched::ACTION_REPEAT_DOWNLOAD:
        PROTO_IMGERR("bad action [%d]", action);
        return false;
    default:
        return true;
    }
}

// Reads the file's releasable buckets in chunks until the reader reports no more. Only the ids
// returned by bucketCache.insert are deleted from the restore cache; any failure aborts the
// restore.
bool RestoreController::releaseBuckets(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                       RestoreSchedulerReader& reader)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("remove buckets of file: [%s]", path.c_str());
    }
    const std::string& cache = cloud_.restoreCache.absPath;
    bool more = true;
    while (more) {
        std::set<int> released;
        if (!reader.readBucketRemove(db, path, released, more)) {
            PROTO_IMGERR("failed to read bucket remove. share: [%s], file:[%s]", db.share.getName().c_str(),
                         path.c_str());
            return false;
        }
        for (int id : bucketCache.insert(released)) {
            Pool::BucketPathInfo info;
            // The bucket path under the cache is resolved before the bucket pair is removed.
            if (Pool::BucketRelativePathGet(id, cache, info) < 0) {
                PROTO_IMGERR("failed to get bucket path ==> bucket_id: [%d], cache_path:[%s]", id, cache.c_str());
                return false;
            }
            OVRE::Dedup::Cloud::Utils::ParamRemoveBucket remove;
            remove.bucketId = id;
            remove.debugLevel = cloud_.cloudCtx.debugLevel;
            remove.restorePath = cache;
            remove.repoPath = context.repoInfo.getPath();
            remove.targetId = context.task.getTargetId();
            if (!OVRE::Dedup::Cloud::Utils::removeBucketPair(remove)) {
                PROTO_IMGERR("Failed to remove bucket");
                return false;
            }
        }
    }
    return true;
}

// Restores one entry's data, then handles its metadata. Skipped entries, and databases that are
// neither share nor app share, get no metadata. Folders are deferred to the meta db, and regular
// files and symlinks get metadata at once. Any other type fails only when full metadata was
// requested.
bool RestoreController::CloudRestoreFileDir(const std::string& file, const std::string& dest, const std::string& path,
                                            IMG_OVERWRITE_OPT option, const IMG_LOCAL_DB_INFO& db, bool metaData,
                                            bool& skipped, FileDB& meta)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("Restore [%s], file: [%s], destination: [%s], src_path:[%s]", db.share.getName().c_str(),
                     path.c_str(), dest.c_str(), file.c_str());
    }
    FILE_INFO record;
    bool noTraverse = false;
    // Cleared first so the caller's lastSkipped reflects this entry only.
    skipped = false;
    if (!RestoreData(db, path, dest, record, option, skipped, noTraverse)) {
        PROTO_IMGERR("failed to restore data [%s] to [%s]", path.c_str(), dest.c_str());
        return false;
    }
    if (context.progress && db.type == IMG_LOCAL_DB_INFO::TYPE_SHARE) {
        context.progress->SetCurData(file, countedTotal);
    }
    if (skipped || (db.type != IMG_LOCAL_DB_INFO::TYPE_SHARE && db.type != IMG_LOCAL_DB_INFO::TYPE_APP_SHARE)) {
        return true;
    }
    if (IsFolder(record)) {
        if (gDebugLvl >= 0) {
            if (metaData) {
                PROTO_IMGERR("Restore DIR meta ==> push into meta db: [%s], file: [%s]", db.share.getName().c_str(),
                             path.c_str());
            } else {
                PROTO_IMGERR("Restore DIR time meta ==> push into meta db: [%s], file: [%s]",
                             db.share.getName().c_str(), path.c_str());
            }
        }
        // Flag 1 means full metadata and 0 means times only; CloudRestoreDirMeta reads it back the
        // same way.
        if (!meta.append_to_file(path, dest, db.share.getName(), metaData ? 1 : 0)) {
            PROTO_IMGERR("failed to restore data [%s, %s]", path.c_str(), db.share.getName().c_str());
            return false;
        }
        return true;
    }
    const FileType kind = FileTypeOf(record);
    if (kind == FILE_TYPE_REG || kind == FILE_TYPE_SYMLINK) {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("Restore FILE meta ==> share: [%s], file: [%s]", db.share.getName().c_str(), path.c_str());
        }
        if (metaData && !RestoreMeta(db, dest, record)) {
            PROTO_IMGERR("failed to restore meta [%s])", dest.c_str());
            return false;
        }
        if (!metaData && !RestoreTime(dest, record)) {
            PROTO_IMGERR("failed to restore time [%s])", dest.c_str());
            return false;
        }
        return true;
    }
    if (metaData) {
        PROTO_IMGERR("BUG: bad file type [%s], mode: [%d]", path.c_str(), static_cast<int>(record.mode));
        return false;
    }
    return true;
}

// Replays the folders recorded during execution, in append order, and stops at the first failure.
// The db is rebuilt as TYPE_SHARE from the stored share name. meta is always closed, even on
// failure.
bool RestoreController::CloudRestoreDirMeta(FileDB& meta)
{
    if (!meta.open("r")) {
        PROTO_IMGERR("failed to open meta");
        return false;
    }
    bool ok = true;
    std::string path;
    std::string dest;
    std::string share;
    int flag = 0;
    int read = 0;
    while ((read = meta.read(path, dest, share, flag)) == 1) {
        IMG_LOCAL_DB_INFO db;
        db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        db.share = OVRE::Backup::ShareInfo(share);
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("Restore dir meta ==> [%s], file: [%s], destination: [%s]", share.c_str(), path.c_str(),
                         dest.c_str());
        }
        FILE_INFO record;
        if (!GetDetailFileInfo(db, path, record)) {
            PROTO_IMGERR("failed to get detail file info of [%s], [%s], [%s]", share.c_str(), path.c_str(),
                         dest.c_str());
            ok = false;
            break;
        }
        // Flag 1 gets full metadata; any other value gets only times.
        if (flag == 1 && !RestoreMeta(db, dest, record)) {
            PROTO_IMGERR("failed to restore meta [%s:%s])", share.c_str(), path.c_str());
            ok = false;
            break;
        }
        if (flag != 1 && !RestoreTime(dest, record)) {
            PROTO_IMGERR("failed to restore time [%s:%s])", share.c_str(), path.c_str());
            ok = false;
            break;
        }
    }
    // A read error is reported only if the loop did not already stop on a restore failure.
    if (ok && read < 0) {
        PROTO_IMGERR("failed to read parent dir");
        ok = false;
    }
    if (!meta.close()) {
        PROTO_IMGERR("failed to close meta db");
        ok = false;
    }
    return ok;
}

}  // namespace Protocol
