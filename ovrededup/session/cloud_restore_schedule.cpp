// The restore schedule of a cloud restore (cloud_restore_schedule.h): written
// by the count walk, then executed in batches beside the worker's downloads.

#include "ovrededup/session/cloud_restore_schedule.h"

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/path/path_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/session/cloud_restore_session.h"
#include "ovrededup/session/error_conversion.h"
#include "ovrededup/session/local_version_entries.h"
#include "ovrededup/session/restore_controller.h"

namespace Protocol {

using OVRE::Backup::Path::join;
using OVRE::Dedup::Cloud::Result;
using OVRE::Dedup::Cloud::RestoreScheduler::StrAction;
namespace Sched = OVRE::Dedup::Cloud::RestoreScheduler;

namespace {

const char* const kDirMetaDb = "dir_meta_db";
// A batch closes after this many downloads or actions.
const size_t kBatchDownloads = 16;
const size_t kBatchActions = 512;
// Released buckets kept in the restore cache for a later file that needs them
// again: one batch's worth, so the cache stays near the buckets in flight
// instead of growing to hundreds of buckets per core.
const size_t kReleasedBucketsKept = 16;
// Entry records are looked up in runs of this many, as the local walk does.
const size_t kPrefetchBatch = 64;
// A file streamed from the cache holds at most two batches of its buckets
// there: the one it reads and the one downloading.
const size_t kStreamBuckets = 2 * kBatchDownloads;

bool restoresEntry(int action)
{
    return action == Sched::ACTION_RESTORE_PARENT_DIR || action == Sched::ACTION_RESTORE_DIR ||
           action == Sched::ACTION_RESTORE_FILE || action == Sched::ACTION_RESTORE_FILE_NO_REMOVE;
}

}  // namespace

// One restore action of the schedule, run once its batch's downloads are in.
struct CloudRestoreSchedule::Action {
    int action = 0;
    std::string file;
    std::string dest;
};

// The records of the schedule up to and with the next restore action: the
// downloads that action needs first (and any it shares with earlier ones).
struct CloudRestoreSchedule::Group {
    struct Record {
        int action = 0;
        std::string file;
        std::string dest;
    };
    std::vector<Record> records;
};

// A file whose buckets do not fit in one batch: it restores while they come,
// a batch at a time, and the ones it has read leave the cache to make room.
struct CloudRestoreSchedule::Stream {
    // Its buckets not requested yet, in schedule order.
    std::deque<int> pending;
    // The batch requested and not answered yet.
    std::vector<int> inflight;
    // Its buckets in the cache.
    std::set<int> cached;
    // Of those, the ones whose data it has read, in the order it left them:
    // the first to make room.
    std::list<int> read;
    // The bucket whose data it reads now.
    int reading = -1;
    // Delivered by an answered batch and not removed since (also one the
    // worker excused as missing on the cloud).
    std::set<int> answered;
    // No later file needs them: they may leave the cache.
    std::set<int> removable;
    unsigned long long jobSize = 0;
};

// The execution of the schedule, as its steps pass it on.
struct CloudRestoreSchedule::Execution {
    Execution(const RestoreParameter& p, Reader& r, FileDB& m) : param(p), reader(r), meta(m) {}

    const RestoreParameter& param;
    Reader& reader;
    FileDB& meta;
    // The share of the total one download stands for.
    unsigned long long jobSize = 0;
    std::list<CloudDownloadFileInfo> downloads;
    // The actions whose downloads were requested with the batch before.
    std::list<Action> previous;
    std::list<Action> current;
    // The whole schedule has been read.
    bool ended = false;
};

CloudRestoreSchedule::CloudRestoreSchedule(RestoreController& session, CloudRestoreSession& worker,
                                           cloud_restore_util& state)
    : session_(session), worker_(worker), cloud_(state)
{
    bucketCache_.setCacheSize(kReleasedBucketsKept);
}

CloudRestoreSchedule::~CloudRestoreSchedule() = default;

bool CloudRestoreSchedule::fetchIndexes(const RestoreParameter& param, RestoreParameter& fetched)
{
    fetched.paths.clear();
    for (const RestorePathInfo& entry : param.paths) {
        const IMG_LOCAL_DB_INFO& db = entry.path.db;
        const std::string& path = entry.path.relative_path;
        if (worker_.DownloadFileIndex({{true, db, path}})) {
            fetched.paths.push_back(entry);
            continue;
        }
        const Header_Result result = session_.GetErr();
        if (result == Header::ST_DETECT_BAD && !session_.GetErrPath().empty()) {
            // The worker named the damaged file; the entry is ours to name.
            ImgErrInfo info;
            info.set_path(NameDamageAt(session_.GetErrPath(), EntryName(db, path)));
            info.set_resumable_status(NOT_RESUMABLE);
            session_.SetErrDetail(result, info, true, session_.IsErrFromServer());
        }
        // As on the local road, an entry whose own lookup fails is what is
        // left out; a share whose list is missing fails its whole copy.
        const bool entryOfTheImage = path != "." &&
                                     (result == Header::ST_DETECT_BAD || result == Header::ST_FILE_NOT_EXIST);
        if (!entryOfTheImage || !session_.TolerateFailure(session_.SelectedDestination(entry, param.parentCreate))) {
            return false;
        }
    }
    return true;
}

bool CloudRestoreSchedule::Run(const RestoreParameter& selected)
{
    const RestoreContext& context = session_.Context();
    RestoreParameter param = selected;
    if (cloud_.restoreFromOther && !fetchIndexes(selected, param)) {
        PROTO_IMGERR("failed to download file index");
        session_.SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (param.paths.empty()) {
        // Every selected entry was left out: nothing to schedule.
        return true;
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
    cloud_.scheduler.setVersionLackQuery(OVRE::Dedup::Cloud::Relink::makeVersionLackQuery());
    const Result init = cloud_.scheduler.init(ctx, true);
    if (!init) {
        PROTO_IMGERR("failed to init local cache path: [%s/%s], ret[%d]", ctx.repoPath.c_str(), ctx.targetId.c_str(),
                     static_cast<int>(init.get()));
        PROTO_IMGERR("failed to init cloud restore scheduler");
        session_.SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl]: Start Count Total Size && scheduling !!");
    }
    if (!session_.StartCountTotal(param)) {
        PROTO_IMGERR("failed to count total size");
        session_.SetErr(Header::ST_UNKNOWN);
        return false;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl] Start Restore from cloud !");
    }
    return Execute(param);
}

bool CloudRestoreSchedule::StartWriting()
{
    parentIndexes_.clear();
    session_.ResetCountedTotal();
    if (!cloud_.scheduler.startSchedule()) {
        PROTO_IMGERR("failed to start restore scheduling");
        return false;
    }
    const RestoreContext& context = session_.Context();
    if (cloud_.restoreFromOther && !cloud_.relink.startPrepareBucket(context.task.isDataEnc(), context.restoreKey)) {
        PROTO_IMGERR("failed to start prepare relink");
        return false;
    }
    return true;
}

bool CloudRestoreSchedule::EndWriting()
{
    if (cloud_.restoreFromOther) {
        const Result ended = cloud_.relink.endPrepareBucket();
        bool fromServer = true;
        const Result::RESULT code = ended.get(fromServer);
        if (ended.remoteNotFound()) {
            // The image names buckets the cloud no longer holds: damaged
            // data. The files that need them fail when they are read, as on
            // a disk, and with the partial option the rest restores.
            ImgErrorCode::ErrorInfo damage;
            ImgErrorCode::getError(damage);
            PROTO_IMGERR("Error: buckets of the restore are missing on the cloud [%s]", damage.opt1.c_str());
            ImgErrorCode::clearError();
        } else if (!ended) {
            if (code == Result::RESULT_CANCEL) {
                session_.SetErr(Header::ST_CANCEL);
            } else if (!fromServer) {
                // A local failure (a cache folder gone) names its path; it is never damage.
                session_.SetErrPath(toHeaderResult(ended, fromServer), ended.getErrorPath());
            } else {
                session_.SetErr(Header::ST_UNKNOWN);
            }
            PROTO_IMGERR("failed to start prepare relink");
            return false;
        }
        // The worker serves file indexes only to a task it cannot find locally.
        if (!parentIndexes_.empty() && !worker_.DownloadFileIndex(parentIndexes_)) {
            session_.SetErr(Header::ST_UNKNOWN);
            PROTO_IMGERR("failed to download file index");
            return false;
        }
    }
    if (!cloud_.scheduler.endSchedule()) {
        session_.SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to end restore scheduling");
        return false;
    }
    return true;
}

bool CloudRestoreSchedule::AddSelected(const RestorePathInfo& entry, const RestoreParameter& param,
                                       const std::string& dest, bool folder)
{
    const IMG_LOCAL_DB_INFO& db = entry.path.db;
    const std::string& relative = entry.path.relative_path;
    if (param.parentCreate && !AddParents(entry, entry.destination, parentIndexes_)) {
        PROTO_IMGERR("failed to restore cloud schedule of [%s/%s]", db.share.getName().c_str(), relative.c_str());
        return false;
    }
    if (!folder && gDebugLvl >= 0) {
        PROTO_IMGERR("[RestoreCtrl] append final file into file db [%s], [%s]", db.share.getName().c_str(),
                     relative.c_str());
    }
    bool leftOut = false;
    return AddEntry(db, relative, dest, folder, leftOut);
}

bool CloudRestoreSchedule::AddEntry(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                                    bool folder, bool& leftOut)
{
    leftOut = false;
    if (!folder && !prepareBuckets(db, path, dest, leftOut)) {
        return false;
    }
    if (leftOut) {
        return true;
    }
    if (!Add(db, path, dest, folder ? Sched::SCHEDULE_DIR : Sched::SCHEDULE_FILE)) {
        PROTO_IMGERR("failed to add [%s:%s] into cloud schedule", db.share.getName().c_str(), path.c_str());
        return false;
    }
    return true;
}

bool CloudRestoreSchedule::prepareBuckets(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                          const std::string& dest, bool& leftOut)
{
    leftOut = false;
    if (!cloud_.restoreFromOther) {
        return true;
    }
    ImgErrorCode::clearError();
    if (!cloud_.relink.prepareBucket(db, path)) {
        // The image fails on this file alone (its row, its records): it is
        // left out where the disk's walk leaves it out, as the disk names it.
        if (ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE) {
            session_.RecordImageError(db, path);
            leftOut = session_.TolerateFailure(dest);
        }
        if (!leftOut) {
            PROTO_IMGERR("failed to prepare relink for bucket");
            return false;
        }
        ImgErrorCode::clearError();
    }
    return true;
}

bool CloudRestoreSchedule::Add(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& dest,
                               EntryKind type)
{
    if (cloud_.scheduler.add(db, path, dest, type)) {
        return true;
    }
    const ImgErrorCode::Error code = ImgErrorCode::getErrno();
    // Only an entry the image itself fails on may be left out; a local
    // failure (a full disk under the schedule) ends the restore.
    if (session_.PartialAllowed() && code == ImgErrorCode::IMG_ERR_BAD_FILE) {
        session_.ClearErr();
        session_.LeaveOut(join(db.share.getName(), path), Header::ST_DETECT_BAD);
        ImgErrorCode::clearError();
        return true;
    }
    if (code == ImgErrorCode::IMG_ERR_BAD_FILE) {
        session_.SetErrPath(Header::ST_DETECT_BAD, join(db.share.getName(), path));
    }
    return false;
}

bool CloudRestoreSchedule::AddParents(const RestorePathInfo& entry, const std::string& destRoot,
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
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent.empty() ? parts[i] : join(parent, parts[i]);
        dest = join(dest, parts[i]);
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("[RestoreCtrl] append parent dir into file db [%s], [%s] to [%s]",
                         db.share.getName().c_str(), parent.c_str(), dest.c_str());
        }
        if (!Add(db, parent, dest, Sched::SCHEDULE_PARENT_DIR)) {
            PROTO_IMGERR("failed to add [%s:%s] into cloud schedule", db.share.getName().c_str(), parent.c_str());
            return false;
        }
        list.push_back({false, db, parent});
    }
    return true;
}

bool CloudRestoreSchedule::Execute(const RestoreParameter& param)
{
    // Nothing may land outside the destination folder the selection shares.
    const std::string& root = param.paths.front().destination;
    bool oneRoot = true;
    for (const RestorePathInfo& entry : param.paths) {
        oneRoot = oneRoot && entry.destination == root;
    }
    Header_Result rootResult = Header::ST_UNKNOWN;
    if (oneRoot && session_.GetClientHelper().SetDestRoot(root, rootResult) < 0) {
        session_.SetErrPath(rootResult, root);
        PROTO_IMGERR("failed to use destination folder [%s]", root.c_str());
        return false;
    }
    FileDB meta;
    const std::string metaPath = join(cloud_.localStatusPath, kDirMetaDb);
    if (!meta.init(metaPath, OVRE::Dedup::Cloud::Utils::GROUP_SIZE_5, false, false, gDebugLvl)) {
        PROTO_IMGERR("failed to init meta db: [%s]", metaPath.c_str());
        return false;
    }
    if (!ExecSchedule(param, cloud_.scheduler.bucketCount(), meta)) {
        session_.SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to restore file of cloud");
        return false;
    }
    if (!RestoreDirMeta(meta)) {
        session_.SetErr(Header::ST_UNKNOWN);
        PROTO_IMGERR("failed to restore folder meta");
        return false;
    }
    return true;
}

bool CloudRestoreSchedule::ExecSchedule(const RestoreParameter& param, long long bucketCount, FileDB& meta)
{
    Reader reader;
    if (!reader.init(cloud_.localStatusPath, gDebugLvl)) {
        PROTO_IMGERR("failed to init schedule");
        return false;
    }
    if (!reader.startRestore()) {
        PROTO_IMGERR("failed to start reading schedule");
        return false;
    }
    Execution run(param, reader, meta);
    bool ok = true;
    if (!meta.open("w+")) {
        PROTO_IMGERR("failed to open meta");
        ok = false;
    } else {
        startProgress(run, bucketCount);
        ok = readAll(run);
    }
    endShare(ok);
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

void CloudRestoreSchedule::startProgress(Execution& run, long long bucketCount)
{
    const std::shared_ptr<ProgressHelper>& progress = session_.Context().progress;
    if (progress && session_.CountedTotal() == 0) {
        session_.addCountedTotal(1, true);
    }
    const unsigned long long total = session_.CountedTotal();
    // A schedule without downloads divides nothing.
    if (progress) {
        run.jobSize = bucketCount > 0 ? total / static_cast<unsigned long long>(bucketCount) : 1;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("total_size: [%llu], bucket count: [%lld], job_size: [%llu]", total, bucketCount, run.jobSize);
    }
    if (progress) {
        progress->SetCurData(cloud_.firstPath, total);
    }
    cloud_.lastSkipped = false;
}

bool CloudRestoreSchedule::readAll(Execution& run)
{
    Group group;
    int read = 0;
    while ((read = readGroup(run, group)) == 1) {
        if (streamed(group)) {
            if (!runStreamed(run, group)) {
                return false;
            }
            continue;
        }
        for (const Group::Record& record : group.records) {
            if (!takeRecord(run, record.action, record.file, record.dest)) {
                return false;
            }
        }
    }
    if (read < 0) {
        PROTO_IMGERR("failed to read file path [%d]", read);
        return false;
    }
    run.ended = true;
    if (!runBatch(true, run)) {
        PROTO_IMGERR("CloudScheduleOne failed");
        return false;
    }
    // Every file is written before the folders get their times and the
    // outcome is known.
    // A partial restore that restored nothing ends partial, as on the local
    // road: the entries left out name why and where.
    return session_.TakeQueuedEntries(true);
}

int CloudRestoreSchedule::readGroup(Execution& run, Group& group)
{
    group.records.clear();
    Group::Record record;
    int read = 0;
    while ((read = run.reader.readSchedule(record.action, record.file, record.dest)) == 1) {
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("read schedule: action=[%s], act: [%d], file: [%s], dest: [%s]",
                         StrAction(record.action).c_str(), record.action, record.file.c_str(), record.dest.c_str());
        }
        group.records.push_back(record);
        const int action = record.action;
        if (action != Sched::ACTION_DOWNLOAD_BUCKET && action != Sched::ACTION_DOWNLOAD_FILE &&
            action != Sched::ACTION_REPEAT_DOWNLOAD) {
            return 1;
        }
    }
    return read < 0 ? read : (group.records.empty() ? 0 : 1);
}

bool CloudRestoreSchedule::streamed(const Group& group) const
{
    // Only a file whose buckets may leave once it has read them.
    if (group.records.back().action != Sched::ACTION_RESTORE_FILE) {
        return false;
    }
    size_t downloads = 0;
    for (const Group::Record& record : group.records) {
        if (record.action == Sched::ACTION_DOWNLOAD_FILE) {
            return false;
        }
        downloads += record.action == Sched::ACTION_DOWNLOAD_BUCKET ? 1 : 0;
    }
    return downloads > kBatchDownloads;
}

bool CloudRestoreSchedule::takeRecord(Execution& run, int action, const std::string& file, const std::string& dest)
{
    const std::shared_ptr<ProgressHelper>& progress = session_.Context().progress;
    if (action == Sched::ACTION_NONE) {
        PROTO_IMGERR("bad action [%d]", action);
        return false;
    }
    if (action == Sched::ACTION_DOWNLOAD_BUCKET) {
        const int id = StrToInt(file);
        if (bucketCache_.exist(id)) {
            // Still in the restore cache from an earlier file.
            bucketCache_.erase(id);
            return true;
        }
        run.downloads.push_back({true, file});
        if (progress) {
            progress->AddTransfer(run.jobSize, true);
        }
    } else if (action == Sched::ACTION_DOWNLOAD_FILE) {
        run.downloads.push_back({false, file});
        if (progress) {
            progress->AddTransfer(run.jobSize, true);
        }
    } else if (action != Sched::ACTION_REPEAT_DOWNLOAD && action <= Sched::ACTION_RESTORE_EA_DIR) {
        run.current.push_back({action, file, dest});
    }
    if (!runBatch(false, run)) {
        PROTO_IMGERR("CloudScheduleOne failed");
        return false;
    }
    return true;
}

bool CloudRestoreSchedule::runBatch(bool final, Execution& run)
{
    if (!final && run.downloads.size() < kBatchDownloads && run.current.size() < kBatchActions) {
        return true;
    }
    if (!run.downloads.empty()) {
        if (!worker_.DownloadFile(run.downloads, session_.PartialAllowed())) {
            PROTO_IMGERR("CloudDownloadFile failed");
            return false;
        }
        run.downloads.clear();
    }
    // Their downloads were requested one step earlier and have been answered.
    if (!runActions(run.previous, run)) {
        return false;
    }
    run.previous.clear();
    if (!worker_.AwaitDownload()) {
        return false;
    }
    if (final) {
        if (session_.Context().progress && run.ended) {
            session_.Context().progress->SetBucketDownloaded(true);
        }
        if (!runActions(run.current, run)) {
            return false;
        }
        run.current.clear();
    }
    run.previous = run.current;
    run.current.clear();
    return true;
}

bool CloudRestoreSchedule::runStreamed(Execution& run, const Group& group)
{
    // Everything before the file is restored first, and its buckets may leave.
    if (!runBatch(true, run)) {
        return false;
    }
    const Group::Record& file = group.records.back();
    IMG_LOCAL_DB_INFO db;
    std::string path;
    if (!Sched::toSharePath(file.file, db, path)) {
        PROTO_IMGERR("[%s] to share path failed", file.file.c_str());
        return false;
    }
    stream_.reset(new Stream);
    Stream& stream = *stream_;
    stream.jobSize = run.jobSize;
    for (const Group::Record& record : group.records) {
        if (record.action != Sched::ACTION_DOWNLOAD_BUCKET) {
            continue;
        }
        const int id = StrToInt(record.file);
        // Released by an earlier file but still here: the file keeps it now.
        bucketCache_.erase(id);
        stream.pending.push_back(id);
    }
    if (!readReleased(db, path, run.reader, stream.removable)) {
        stream_.reset();
        return false;
    }
    bool ok = requestStreamBatch(-1) &&
              ExecCommand(file.action, file.file, file.dest, run.param, run.reader, run.meta);
    // A batch the file did not need in the end is still awaited.
    ok = (stream.inflight.empty() || awaitStreamBatch()) && ok;
    stream_.reset();
    return ok;
}

bool CloudRestoreSchedule::AwaitBucket(int id, BucketUse use)
{
    if (!stream_) {
        // A file's buckets are in the cache before it restores.
        return true;
    }
    Stream& stream = *stream_;
    if (use == BucketUse::Read) {
        if (id != stream.reading) {
            if (stream.reading >= 0 && stream.cached.count(stream.reading) != 0) {
                stream.read.push_back(stream.reading);
            }
            stream.read.remove(id);
            stream.reading = id;
        }
        return true;
    }
    while (!bucketInCache(id)) {
        if (!stream.inflight.empty()) {
            if (!awaitStreamBatch()) {
                return false;
            }
            continue;
        }
        if (stream.answered.count(id) != 0) {
            // Delivered as missing (the partial option excuses it): its
            // opening fails as it would have without streaming.
            return true;
        }
        if (!requestStreamBatch(id)) {
            return false;
        }
    }
    stream.cached.insert(id);
    // The next batch downloads while the file reads this one.
    return !stream.inflight.empty() || stream.pending.empty() || requestStreamBatch(-1);
}

bool CloudRestoreSchedule::requestStreamBatch(int wanted)
{
    Stream& stream = *stream_;
    std::vector<int> ids;
    if (wanted >= 0) {
        // Not requested yet, or removed to make room and needed again.
        stream.pending.erase(std::remove(stream.pending.begin(), stream.pending.end(), wanted), stream.pending.end());
        ids.push_back(wanted);
    }
    makeRoom(wanted);
    const size_t room = kStreamBuckets > stream.cached.size() ? kStreamBuckets - stream.cached.size() : 0;
    while (ids.size() < std::min(kBatchDownloads, room) && !stream.pending.empty()) {
        const int id = stream.pending.front();
        stream.pending.pop_front();
        if (bucketInCache(id)) {
            stream.cached.insert(id);
            stream.answered.insert(id);
        } else {
            ids.push_back(id);
        }
    }
    if (ids.empty()) {
        return true;
    }
    std::list<CloudDownloadFileInfo> downloads;
    for (const int id : ids) {
        downloads.push_back({true, std::to_string(id)});
        if (session_.Context().progress) {
            session_.Context().progress->AddTransfer(stream.jobSize, true);
        }
    }
    if (!worker_.DownloadFile(downloads, session_.PartialAllowed())) {
        PROTO_IMGERR("CloudDownloadFile failed");
        return false;
    }
    stream.inflight = ids;
    return true;
}

bool CloudRestoreSchedule::awaitStreamBatch()
{
    Stream& stream = *stream_;
    const std::vector<int> answered = std::move(stream.inflight);
    stream.inflight.clear();
    if (!worker_.AwaitDownload()) {
        return false;
    }
    for (const int id : answered) {
        stream.answered.insert(id);
        if (bucketInCache(id)) {
            stream.cached.insert(id);
        }
    }
    return true;
}

void CloudRestoreSchedule::makeRoom(int wanted)
{
    Stream& stream = *stream_;
    for (auto it = stream.read.begin();
         it != stream.read.end() && stream.cached.size() + kBatchDownloads > kStreamBuckets;) {
        const int id = *it;
        if (id == wanted || stream.removable.count(id) == 0) {
            ++it;
            continue;
        }
        // A removal that fails leaves the bucket for the end of the file.
        if (removeBucket(id)) {
            stream.cached.erase(id);
            stream.answered.erase(id);
        }
        it = stream.read.erase(it);
    }
}

bool CloudRestoreSchedule::bucketInCache(int id) const
{
    const std::string& cache = cloud_.restoreCache.absPath;
    for (const char* suffix : {".bucket", ".index"}) {
        std::string path;
        if (!OVRE::Dedup::Cloud::Utils::toLocalBucketPath(session_.Context().repoInfo.getPath(),
                                                          session_.Context().task.getTargetId(), id, suffix, cache,
                                                          path) ||
            access(path.c_str(), F_OK) != 0) {
            return false;
        }
    }
    return true;
}

bool CloudRestoreSchedule::runActions(const std::list<Action>& actions, Execution& run)
{
    size_t prefetched = 0;
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        const Action& info = *it;
        if (restoresEntry(info.action) && prefetched-- == 0) {
            prefetched = prefetchRecords(it, actions.end()) - 1;
        }
        if (!ExecCommand(info.action, info.file, info.dest, run.param, run.reader, run.meta)) {
            PROTO_IMGERR("Error: exec action=[%s], act: [%d], file: [%s], dest: [%s]", StrAction(info.action).c_str(),
                         info.action, info.file.c_str(), info.dest.c_str());
            return false;
        }
    }
    return true;
}

size_t CloudRestoreSchedule::prefetchRecords(std::list<Action>::const_iterator from,
                                             std::list<Action>::const_iterator end)
{
    IMG_LOCAL_DB_INFO db;
    std::vector<std::string> paths;
    size_t counted = 0;
    for (; from != end && counted < kPrefetchBatch; ++from) {
        IMG_LOCAL_DB_INFO entryDb;
        std::string path;
        if (!restoresEntry(from->action)) {
            continue;
        }
        ++counted;
        // Only the first share's records are fetched; the others are looked up alone.
        if (Sched::toSharePath(from->file, entryDb, path) && (paths.empty() || !(entryDb != db))) {
            db = entryDb;
            paths.push_back(path);
        }
    }
    if (!paths.empty()) {
        session_.PrefetchRecords(db, paths);
    }
    return counted;
}

bool CloudRestoreSchedule::ExecCommand(int action, const std::string& file, const std::string& dest,
                                       const RestoreParameter& param, Reader& reader, FileDB& meta)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("restore file or dir: action=[%s], act: [%d], file: [%s], dest: [%s]", StrAction(action).c_str(),
                     action, file.c_str(), dest.c_str());
    }
    switch (action) {
    case Sched::ACTION_RESTORE_PARENT_DIR:
    case Sched::ACTION_RESTORE_DIR:
    case Sched::ACTION_RESTORE_FILE:
    case Sched::ACTION_RESTORE_FILE_NO_REMOVE:
        return restoreAction(action, file, dest, param, reader, meta);
    case Sched::ACTION_DELETE_CACHE:
        if (!OVRE::Dedup::Cloud::Utils::removeSingleFile(file)) {
            PROTO_IMGERR("failed to unlink [%s]", file.c_str());
            return false;
        }
        return true;
    case Sched::ACTION_RESTORE_EA_FILE:
    case Sched::ACTION_RESTORE_EA_DIR:
        // Extended-attribute folders are never restored.
        return !cancelled();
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

bool CloudRestoreSchedule::restoreAction(int action, const std::string& file, const std::string& dest,
                                         const RestoreParameter& param, Reader& reader, FileDB& meta)
{
    // A parent folder is only created where it is missing, with its own
    // metadata option.
    const bool parent = action == Sched::ACTION_RESTORE_PARENT_DIR;
    const IMG_OVERWRITE_OPT option = parent ? IMG_OVERWRITE_SKIP : param.overwrite;
    const bool metaData = parent ? param.parentMeta : param.metaData;
    IMG_LOCAL_DB_INFO db;
    std::string path;
    if (!Sched::toSharePath(file, db, path)) {
        PROTO_IMGERR("[%s] to share path failed", file.c_str());
        return false;
    }
    if (!enterShare(db)) {
        return false;
    }
    // A small file is gathered here and written, committed and timed by the
    // writer pool, as on the local road; what the pool has finished is taken first.
    const bool regular = action == Sched::ACTION_RESTORE_FILE || action == Sched::ACTION_RESTORE_FILE_NO_REMOVE;
    if (regular && !session_.TakeQueuedEntries(false)) {
        return false;
    }
    // A file whose buckets come while it restores is read here, in order:
    // the writer pool's road would look all its buckets up at once.
    session_.SetQueueAllowed(regular && !stream_);
    const bool restored = RestoreFileDir(file, dest, path, option, db, metaData, cloud_.lastSkipped, meta);
    session_.SetQueueAllowed(false);
    if (!restored) {
        PROTO_IMGERR("failed to restore cloud file dir: dest [%s] relative path: [%s]", dest.c_str(), path.c_str());
        return false;
    }
    if (action == Sched::ACTION_RESTORE_FILE) {
        // A streamed file read its released buckets when it started; those
        // it made room with have left already.
        std::set<int> released;
        if (stream_) {
            std::set_intersection(stream_->cached.begin(), stream_->cached.end(), stream_->removable.begin(),
                                  stream_->removable.end(), std::inserter(released, released.end()));
        } else if (!readReleased(db, path, reader, released)) {
            return false;
        }
        if (!releaseBuckets(released)) {
            PROTO_IMGERR("failed to remove unused bucket of share [%s] file [%s]", db.share.getName().c_str(),
                         path.c_str());
            return false;
        }
    }
    if (session_.GetEventHelper().LoopOnce() < 0) {
        PROTO_IMGERR("failed to do libevent-looping");
        PROTO_IMGERR("cloud_restore_end of [%s] failed", file.c_str());
        return false;
    }
    return !cancelled();
}

bool CloudRestoreSchedule::enterShare(const IMG_LOCAL_DB_INFO& db)
{
    const std::shared_ptr<ProgressHelper>& progress = session_.Context().progress;
    const bool otherShare = db.type == IMG_LOCAL_DB_INFO::TYPE_SHARE && db != cloud_.curDb;
    if (!progress || !otherShare) {
        return true;
    }
    if (cloud_.curDb.type == IMG_LOCAL_DB_INFO::TYPE_SHARE) {
        // The share's result includes the files the writer pool still holds.
        if (!session_.TakeQueuedEntries(true)) {
            return false;
        }
        using namespace OVRE::Backup;
        progress->SetShareResult(session_.IsPartial() ? PROGRESS_RESULT_PARTIAL : PROGRESS_RESULT_SUCCESS);
    }
    const std::string& name = db.share.getName();
    progress->SetCurShare(!name.empty() && name[0] == '/' ? name : "/" + name);
    cloud_.curDb = db;
    return true;
}

void CloudRestoreSchedule::endShare(bool ok)
{
    if (cloud_.curDb.type == IMG_LOCAL_DB_INFO::TYPE_SHARE) {
        session_.setShareResult(cloud_.curDb, ok);
    }
}

bool CloudRestoreSchedule::cancelled()
{
    if (session_.GetErr() != Header::ST_CANCEL) {
        return false;
    }
    PROTO_IMGERR("action is canceled");
    return true;
}

bool CloudRestoreSchedule::readReleased(const IMG_LOCAL_DB_INFO& db, const std::string& path, Reader& reader,
                                        std::set<int>& released)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("remove buckets of file: [%s]", path.c_str());
    }
    bool more = true;
    while (more) {
        std::set<int> ids;
        if (!reader.readBucketRemove(db, path, ids, more)) {
            PROTO_IMGERR("failed to read bucket remove. share: [%s], file:[%s]", db.share.getName().c_str(),
                         path.c_str());
            return false;
        }
        released.insert(ids.begin(), ids.end());
    }
    return true;
}

bool CloudRestoreSchedule::releaseBuckets(const std::set<int>& released)
{
    for (int id : bucketCache_.insert(released)) {
        if (!removeBucket(id)) {
            return false;
        }
    }
    return true;
}

bool CloudRestoreSchedule::removeBucket(int id)
{
    const std::string& cache = cloud_.restoreCache.absPath;
    Pool::BucketPathInfo info;
    if (Pool::BucketRelativePathGet(id, cache, info) < 0) {
        PROTO_IMGERR("failed to get bucket path ==> bucket_id: [%d], cache_path:[%s]", id, cache.c_str());
        return false;
    }
    OVRE::Dedup::Cloud::Utils::ParamRemoveBucket remove;
    remove.bucketId = id;
    remove.debugLevel = cloud_.cloudCtx.debugLevel;
    remove.restorePath = cache;
    remove.repoPath = session_.Context().repoInfo.getPath();
    remove.targetId = session_.Context().task.getTargetId();
    if (!OVRE::Dedup::Cloud::Utils::removeBucketPair(remove)) {
        PROTO_IMGERR("Failed to remove bucket");
        return false;
    }
    return true;
}

bool CloudRestoreSchedule::RestoreFileDir(const std::string& file, const std::string& dest, const std::string& path,
                                          IMG_OVERWRITE_OPT option, const IMG_LOCAL_DB_INFO& db, bool metaData,
                                          bool& skipped, FileDB& meta)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("Restore [%s], file: [%s], destination: [%s], src_path:[%s]", db.share.getName().c_str(),
                     path.c_str(), dest.c_str(), file.c_str());
    }
    FILE_INFO record;
    bool noTraverse = false;
    skipped = false;
    if (!session_.RestoreData(db, path, dest, record, option, skipped, noTraverse)) {
        PROTO_IMGERR("failed to restore data [%s] to [%s]", path.c_str(), dest.c_str());
        return false;
    }
    if (session_.Context().progress && db.type == IMG_LOCAL_DB_INFO::TYPE_SHARE) {
        session_.Context().progress->SetCurData(file, session_.CountedTotal());
    }
    if (skipped || (db.type != IMG_LOCAL_DB_INFO::TYPE_SHARE && db.type != IMG_LOCAL_DB_INFO::TYPE_APP_SHARE)) {
        return true;
    }
    if (RestoreController::IsFolder(record)) {
        return deferFolderMeta(path, dest, db, metaData, meta);
    }
    return applyFileMeta(path, dest, db, record, metaData);
}

bool CloudRestoreSchedule::deferFolderMeta(const std::string& path, const std::string& dest,
                                           const IMG_LOCAL_DB_INFO& db, bool metaData, FileDB& meta)
{
    if (gDebugLvl >= 0) {
        if (metaData) {
            PROTO_IMGERR("Restore DIR meta ==> push into meta db: [%s], file: [%s]", db.share.getName().c_str(),
                         path.c_str());
        } else {
            PROTO_IMGERR("Restore DIR time meta ==> push into meta db: [%s], file: [%s]", db.share.getName().c_str(),
                         path.c_str());
        }
    }
    if (!meta.append_to_file(path, dest, db.share.getName(), metaData ? 1 : 0)) {
        PROTO_IMGERR("failed to restore data [%s, %s]", path.c_str(), db.share.getName().c_str());
        return false;
    }
    return true;
}

bool CloudRestoreSchedule::applyFileMeta(const std::string& path, const std::string& dest,
                                         const IMG_LOCAL_DB_INFO& db, const FILE_INFO& record, bool metaData)
{
    const ::FileType kind = RestoreController::FileTypeOf(record);
    if (kind != FILE_TYPE_REG && kind != FILE_TYPE_SYMLINK) {
        if (metaData) {
            PROTO_IMGERR("BUG: bad file type [%s], mode: [%d]", path.c_str(), static_cast<int>(record.mode));
            return false;
        }
        return true;
    }
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("Restore FILE meta ==> share: [%s], file: [%s]", db.share.getName().c_str(), path.c_str());
    }
    if (!session_.RestoreAttributes(dest, record, metaData)) {
        PROTO_IMGERR("failed to restore meta [%s])", dest.c_str());
        return false;
    }
    return true;
}

// One folder of the folder-metadata file.
struct CloudRestoreSchedule::DeferredFolder {
    std::string path;
    std::string dest;
    std::string share;
    bool metaData = false;
};

// The file lists the folders as they were restored, each before what it
// holds; they are given their attributes as the local walk gives them, each
// once everything inside it has had its own. A folder waits while the
// following ones lie below it, so only the folders on one path wait at once.
bool CloudRestoreSchedule::RestoreDirMeta(FileDB& meta)
{
    if (!meta.open("r")) {
        PROTO_IMGERR("failed to open meta");
        return false;
    }
    bool ok = true;
    std::vector<DeferredFolder> waiting;
    DeferredFolder next;
    int flag = 0;
    int read = 0;
    while (ok && (read = meta.read(next.path, next.dest, next.share, flag)) == 1) {
        next.metaData = flag == 1;
        while (ok && !waiting.empty() && next.dest.rfind(waiting.back().dest + "/", 0) != 0) {
            ok = applyFolderAttributes(waiting.back());
            waiting.pop_back();
        }
        waiting.push_back(next);
    }
    while (ok && !waiting.empty()) {
        ok = applyFolderAttributes(waiting.back());
        waiting.pop_back();
    }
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

bool CloudRestoreSchedule::applyFolderAttributes(const DeferredFolder& folder)
{
    IMG_LOCAL_DB_INFO db;
    db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    db.share = OVRE::Backup::ShareInfo(folder.share);
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("Restore dir meta ==> [%s], file: [%s], destination: [%s]", folder.share.c_str(),
                     folder.path.c_str(), folder.dest.c_str());
    }
    FILE_INFO record;
    if (!session_.GetDetailFileInfo(db, folder.path, record)) {
        PROTO_IMGERR("failed to get detail file info of [%s], [%s], [%s]", folder.share.c_str(), folder.path.c_str(),
                     folder.dest.c_str());
        return false;
    }
    if (!session_.RestoreAttributes(folder.dest, record, folder.metaData)) {
        PROTO_IMGERR("failed to restore meta [%s:%s])", folder.share.c_str(), folder.path.c_str());
        return false;
    }
    return true;
}

}  // namespace Protocol
