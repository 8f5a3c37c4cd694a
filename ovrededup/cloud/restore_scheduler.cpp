/*
 * Builds and reads the restore schedule of a cloud restore in a cache folder.
 * RestoreSchedulerWriter::add() appends, for each file, a record for every bucket or whole file to
 * download and then a record for the file itself, counting bucket references in a
 * ReferenceCountDB. endSchedule() reads the schedule back, takes each bucket's reference away and,
 * at each restored file, writes the buckets that no later file needs into the remove schedule.
 * readBucketRemove() expects the next remove record to belong to the file it is given, so remove
 * records are consumed in the order the restore-file records were written. The writer runs init,
 * startSchedule, add and endSchedule in that order; the reader runs init, startRestore, its reads
 * and endRestore.
 */
#include "ovrededup/cloud/restore_scheduler.h"

#include <cstdio>
#include <sstream>

#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/utils.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_layout.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

// Names of the three files kept in the cache folder: the restore schedule, the remove schedule and
// the reference-count database.
const char* const RESTORE_SCHEDULE_FILE_NAME = "restore";
const char* const REMOVE_SCHEDULE_FILE_NAME = "remove";
const char* const REFER_COUNT_FILE_NAME = "refer_count";

namespace {

// Size of a full remove record, as in ReferenceCountDB; a record with this many ids tells
// readBucketRemove() that another record for the same file follows.
constexpr size_t kIdsPerRecord = 1024;

std::string cacheFile(const std::string& folder, const char* name)
{
    return OVRE::Backup::Path::join(folder, name);
}

// Logs the path on failure, so each caller only has to return false.
bool initRecordFile(Utils::FileDB& file, const std::string& path, Utils::GroupSize shape, int debugLevel)
{
    if (file.init(path, shape, false, false, debugLevel)) {
        return true;
    }
    CLOUD_ERR("failed to init path: [%s]", path.c_str());
    return false;
}

// Maps the schedule type to the action stored in the file record; SCHEDULE_WHOLE_FILE gets the
// action that writes no remove record during replay, and an unlisted value gives ACTION_NONE.
RestoreScheduler::MIRROR_ACTION restoreAction(RestoreScheduler::SCHEDULE_FILE_TYPE type)
{
    using namespace RestoreScheduler;
    switch (type) {
    case SCHEDULE_FILE:
        return ACTION_RESTORE_FILE;
    case SCHEDULE_WHOLE_FILE:
        return ACTION_RESTORE_FILE_NO_REMOVE;
    case SCHEDULE_DIR:
        return ACTION_RESTORE_DIR;
    case SCHEDULE_PARENT_DIR:
        return ACTION_RESTORE_PARENT_DIR;
    case SCHEDULE_EA_FILE:
        return ACTION_RESTORE_EA_FILE;
    case SCHEDULE_EA_DIR:
        return ACTION_RESTORE_EA_DIR;
    }
    return ACTION_NONE;
}

}  // namespace

void to_internal_share_path(const IMG_LOCAL_DB_INFO& db, const std::string& path, std::string& out)
{
    // Forms the path kept in schedule records: share "photos" and path "a/b.jpg" give
    // "/photos/a/b.jpg"; toSharePath() splits it back.
    out = "/" + OVRE::Backup::Path::join(db.share.getName(), path);
}

namespace RestoreScheduler {

std::string StrAction(int action)
{
    static const char* const names[] = {
        "",
        "Download Bucket",
        "Download File",
        "Restore Parent Dir",
        "Restore Dir",
        "Restore File",
        "Restore File w/o Remove Schedule",
        "Repeat Download",
        "Delete Cache",
        "Restore EA File",
        "Restore EA Dir",
    };
    // Names are looked up by action value, so entry k must name the action of value k; 0 and
    // values above ACTION_RESTORE_EA_DIR give an empty string.
    return action >= 1 && action <= ACTION_RESTORE_EA_DIR ? names[action] : "";
}

bool toSharePath(const std::string& internalPath, IMG_LOCAL_DB_INFO& db, std::string& path)
{
    // Needs a leading '/' and a second '/': "/share/a/b" gives share "share" and path "a/b", while
    // "/share" and "share/a" are refused.
    const size_t second = internalPath.empty() || internalPath[0] != '/' ? std::string::npos
                                                                         : internalPath.find('/', 1);
    if (second == std::string::npos) {
        CLOUD_ERR("BUG: illegal file path [%s]", internalPath.c_str());
        return false;
    }
    const std::string share = internalPath.substr(1, second - 1);
    db.share = OVRE::Backup::ShareInfo(share);
    db.type = getBackupTypeByShareName(share);
    path = internalPath.substr(second + 1);
    return true;
}

// ---- writer -----------------------------------------------------------------

Result RestoreSchedulerWriter::init(const SCHEDULE_CONTEXT& ctx, bool loadVersion)
{
    Result result;
    result.set(Result::RESULT_ERROR);
    if (loadVersion) {
        // A version is loaded only when asked for; versionId must then be positive and version_
        // must already exist.
        if (ctx.versionId <= 0) {
            CLOUD_ERR("BUG: bad param: [%d]", ctx.versionId);
            return result;
        }
        if (!version_ || version_->load(ctx.repoPath, ctx.targetId, ctx.versionId, ctx.encrypted) < 0) {
            CLOUD_ERR("Error: failed to load version db");
            if (version_ && version_->versionNotSupported()) {
                result.set(Result::RESULT_VERSION_NOT_SUPPORT);
            }
            return result;
        }
    }
    const std::string restorePath = cacheFile(ctx.cacheFolder, RESTORE_SCHEDULE_FILE_NAME);
    const std::string removePath = cacheFile(ctx.cacheFolder, REMOVE_SCHEDULE_FILE_NAME);
    // Restore records are read back as a first field, a second field and an action; remove records
    // as a file path and an id list.
    if (!initRecordFile(restoreSchedule_, restorePath, Utils::GROUP_SIZE_4, ctx.debugLevel) ||
        !initRecordFile(removeSchedule_, removePath, Utils::GROUP_SIZE_2, ctx.debugLevel)) {
        return result;
    }
    // referCount_ only learns its file here; the database itself is created in startSchedule().
    referCount_.init(cacheFile(ctx.cacheFolder, REFER_COUNT_FILE_NAME), ctx.debugLevel);
    if (ctx.debugLevel >= 0) {
        CLOUD_ERR("cache folder[%s/%s], restore_schedule: [%s], remove_schedule:[%s], refer_count:[%s]",
                  ctx.repoPath.c_str(), ctx.targetId.c_str(), RESTORE_SCHEDULE_FILE_NAME, REMOVE_SCHEDULE_FILE_NAME,
                  REFER_COUNT_FILE_NAME);
    }
    // ctx_ is stored only after both files were set up, so inited_ stays false on any failure
    // above.
    ctx_ = ctx;
    inited_ = true;
    result.set(Result::RESULT_OK);
    return result;
}

bool RestoreSchedulerWriter::startSchedule()
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    // Both files open with "w+", which empties any earlier schedule; the count database is
    // likewise recreated and put in one transaction.
    if (!restoreSchedule_.open("w+") || !removeSchedule_.open("w+")) {
        CLOUD_ERR("failed to fopen");
        return false;
    }
    if (!referCount_.open()) {
        CLOUD_ERR("failed to open refer count db");
        return false;
    }
    return true;
}

bool RestoreSchedulerWriter::addOtherFiles(const std::list<std::string>& paths, const char* failure)
{
    // Only with ctx_.restoreFromOther set; scheduledFiles_ spans the whole schedule, so a path
    // named for several files is downloaded once.
    if (!ctx_.restoreFromOther) {
        return true;
    }
    for (const std::string& path : paths) {
        if (!scheduledFiles_.insert(path).second) {
            continue;
        }
        if (!restoreSchedule_.append_to_file(version_->getTargetRelativePath(path), "", ACTION_DOWNLOAD_FILE)) {
            CLOUD_ERR("%s [%s]", failure, path.c_str());
            return false;
        }
    }
    return true;
}

long long RestoreSchedulerWriter::addPoolFile(std::string& lackFile)
{
    std::list<std::string> files, others;
    // The version reports at most one missing pool file; the result is that count, 0 or 1, or -1
    // on error.
    if (version_->getDataRestoreLackFile(files, others) < 0) {
        CLOUD_ERR("failed to get data restore lack files");
        return -1;
    }
    if (files.size() >= 2) {
        CLOUD_ERR("BUG: to manay lack files");
        return -1;
    }
    if (files.size() == 1) {
        lackFile = files.front();
        if (!restoreSchedule_.append_to_file(version_->getTargetRelativePath(lackFile), "", ACTION_DOWNLOAD_FILE)) {
            CLOUD_ERR("failed to add bucket path [%s]", lackFile.c_str());
            return -1;
        }
    }
    if (!addOtherFiles(others, "failed to add guard file")) {
        return -1;
    }
    return static_cast<long long>(files.size());
}

long long RestoreSchedulerWriter::addBuckets(const IMG_LOCAL_DB_INFO& db, const std::string& path, int& cursor)
{
    const std::string share = db.share.getName();
    long long count = 0;
    // Reads the missing buckets in batches, with cursor carrying the position, until a batch comes
    // back empty.
    for (;;) {
        std::set<int> ids;
        std::list<std::string> others;
        if (version_->getDataRestoreLackBucket(ids, cursor, others) < 0) {
            CLOUD_ERR("failed to read bucket [%s]([%s])", path.c_str(), share.c_str());
            return -1;
        }
        if (ids.empty()) {
            return count;
        }
        for (int id : ids) {
            bool exists = false;
            if (!referCount_.insert_or_update_to_db(id, exists)) {
                CLOUD_ERR("failed to add bucket [%d] of [%s]([%s]) into [%s]", id, path.c_str(), share.c_str(),
                          restoreSchedule_.get_path().c_str());
                return -1;
            }
            if (ctx_.debugLevel >= 0) {
                CLOUD_ERR("Add bucket ==> share name:[%s], relative path:[%s], bucket_id:[%d], blExist: [%d]",
                          share.c_str(), path.c_str(), id, exists ? 1 : 0);
            }
            // A bucket seen earlier in this schedule gets ACTION_REPEAT_DOWNLOAD; its count is
            // still raised, so replay can take it back once for each record.
            const int action = exists ? ACTION_REPEAT_DOWNLOAD : ACTION_DOWNLOAD_BUCKET;
            if (!restoreSchedule_.append_to_file(std::to_string(id), "", action)) {
                CLOUD_ERR("failed to add bucket [%d] action: [%d]", id, action);
                return -1;
            }
            // Only first references count, so the result is the number of new distinct buckets:
            // ids {4,7} and then {7,9} give 2 and then 1.
            count += exists ? 0 : 1;
        }
        if (!addOtherFiles(others, "failed to add path")) {
            return -1;
        }
    }
}

long long RestoreSchedulerWriter::addDownloads(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                               SCHEDULE_FILE_TYPE& type, std::string& lackFile)
{
    std::string queryPath = path;
    // For an encrypted target the version database is queried by the encrypted name.
    if (ctx_.encrypted && !ctx_.browseKey.encryptPath(queryPath)) {
        CLOUD_ERR("failed to encrypt file name [%s]", path.c_str());
        return -1;
    }
    if (!version_) {
        CLOUD_ERR("BUG: no version to query for [%s]", path.c_str());
        return -1;
    }
    int cursor = -1;
    int kind = -1;
    // The query reports in kind whether the file lacks a whole pool file or buckets; buckets are
    // then read in batches of kLackBatch.
    if (version_->prepareDataRestoreLackQuery(db, queryPath, kLackBatch, cursor, kind) < 0) {
        CLOUD_ERR("failed to open  version db for bucket fetching [%s]([%s])", path.c_str(),
                  db.share.getName().c_str());
        return -1;
    }
    // Stays -1 for any other kind, which add() treats as failure.
    long long count = -1;
    if (kind == VersionLackQuery::LACK_POOL_FILE) {
        count = addPoolFile(lackFile);
        // The new type makes add() choose the no-remove action and schedule the pool file's
        // deletion.
        type = SCHEDULE_WHOLE_FILE;
        if (count < 0) {
            CLOUD_ERR("failed to read download files [%s]", queryPath.c_str());
        }
    } else if (kind == VersionLackQuery::LACK_BUCKET) {
        count = addBuckets(db, path, cursor);
        if (count < 0) {
            CLOUD_ERR("failed to read download buckets [%s]", queryPath.c_str());
        }
    }
    return count;
}

bool RestoreSchedulerWriter::add(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& destination,
                                 SCHEDULE_FILE_TYPE type)
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    // SCHEDULE_WHOLE_FILE is set only by addDownloads(), never passed in.
    if (type == SCHEDULE_WHOLE_FILE) {
        CLOUD_ERR("BUG: imposibble case");
        return false;
    }
    std::string lackFile;
    // Only files and attribute files download data; folders go straight to their own record.
    if (type == SCHEDULE_FILE || type == SCHEDULE_EA_FILE) {
        const long long count = addDownloads(db, path, type, lackFile);
        if (count < 0) {
            CLOUD_ERR("failed to add buckets of [%s]([%s]) into [%s], err:[%m]", path.c_str(),
                      db.share.getName().c_str(), restoreSchedule_.get_path().c_str());
            return false;
        }
        // bucketCount_ grows by the new distinct buckets, or by 1 for a pool file.
        bucketCount_ += count;
    }
    std::string internalPath;
    to_internal_share_path(db, path, internalPath);
    const MIRROR_ACTION action = restoreAction(type);
    if (ctx_.debugLevel >= 0) {
        CLOUD_ERR("Add file ==> file path:[%s], act:[%d]", internalPath.c_str(), action);
    }
    // The file record follows all of its download records, so replay has taken back this file's
    // references by the time it reaches it.
    if (!restoreSchedule_.append_to_file(internalPath, destination, action)) {
        CLOUD_ERR("failed to add file [%s]([%d])", internalPath.c_str(), action);
        CLOUD_ERR("failed to add file dir of [%s]([%s]) into [%s], err:[%m]", path.c_str(),
                  db.share.getName().c_str(), restoreSchedule_.get_path().c_str());
        return false;
    }
    // After a whole-file restore the downloaded pool file is scheduled for deletion; replay passes
    // this record by.
    if (type == SCHEDULE_WHOLE_FILE && !lackFile.empty() &&
        !restoreSchedule_.append_to_file(lackFile, "", ACTION_DELETE_CACHE)) {
        CLOUD_ERR("failed to add schedule [%s]", lackFile.c_str());
        return false;
    }
    return true;
}

// Applies one record during replay. If file A needs buckets {1,2} and file B needs {2,3}, the
// counts start at 1:1, 2:2, 3:1. A's records bring 1 to 0 and 2 to 1, so A's record lists "1"; B's
// records bring 2 and 3 to 0, so B lists "2,3".
bool RestoreSchedulerWriter::replayRecord(const std::string& first, int action)
{
    const bool debug = ctx_.debugLevel >= 0;
    switch (action) {
    case ACTION_NONE:
        CLOUD_ERR("BUG: bad action [%d]", action);
        return false;
    case ACTION_DOWNLOAD_BUCKET:
    case ACTION_REPEAT_DOWNLOAD:
        if (debug) {
            CLOUD_ERR("End schedule: Download Bucket id:[%s]", first.c_str());
        }
        if (!referCount_.minus_buckets_refercount(first)) {
            CLOUD_ERR("failed to find reference count of bucket to minus");
            return false;
        }
        return true;
    case ACTION_DOWNLOAD_FILE:
        if (debug) {
            CLOUD_ERR("End schedule: Download File path:[%s]", first.c_str());
        }
        return true;
    case ACTION_RESTORE_FILE:
    case ACTION_RESTORE_EA_FILE:
        if (debug) {
            CLOUD_ERR("End schedule: Restore File path:[%s]", first.c_str());
        }
        if (!referCount_.find_buckets_to_remove(first, removeSchedule_)) {
            CLOUD_ERR("failed to find bucket to remove");
            return false;
        }
        return true;
    case ACTION_RESTORE_FILE_NO_REMOVE:
        if (debug) {
            CLOUD_ERR("End schedule: Restore File w/o Remove Schedule path:[%s]", first.c_str());
        }
        return true;
    // Delete-cache, folder and attribute-folder records change no counts.
    default:
        return true;
    }
}

bool RestoreSchedulerWriter::endSchedule()
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    // The schedule written so far is closed and reopened for reading; read() gives 1 for each
    // record, 0 at the end and a negative value on error.
    if (!restoreSchedule_.close() || !restoreSchedule_.open("r")) {
        CLOUD_ERR("failed to fopen");
        return false;
    }
    std::string first, second;
    int action = 0;
    int read;
    while ((read = restoreSchedule_.read(first, second, action)) == 1) {
        if (!replayRecord(first, action)) {
            return false;
        }
    }
    if (read < 0) {
        CLOUD_ERR("failed to read from restore schedule");
        return false;
    }
    if (!restoreSchedule_.close()) {
        CLOUD_ERR("failed to close restore schedule");
        return false;
    }
    if (!removeSchedule_.close()) {
        CLOUD_ERR("failed to close remove schedule");
        return false;
    }
    // Strict, so at debug level -1 a count file that cannot be found is a failure too.
    if (!referCount_.remove(true)) {
        CLOUD_ERR("failed to remove");
        return false;
    }
    return true;
}

// ---- reader -----------------------------------------------------------------

bool RestoreSchedulerReader::init(const std::string& cacheFolder, int debugLevel)
{
    // Opened with the same record shapes the writer used.
    if (!initRecordFile(restoreSchedule_, cacheFile(cacheFolder, RESTORE_SCHEDULE_FILE_NAME), Utils::GROUP_SIZE_4,
                        debugLevel) ||
        !initRecordFile(removeSchedule_, cacheFile(cacheFolder, REMOVE_SCHEDULE_FILE_NAME), Utils::GROUP_SIZE_2,
                        debugLevel)) {
        return false;
    }
    inited_ = true;
    debugLevel_ = debugLevel;
    return true;
}

bool RestoreSchedulerReader::startRestore()
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    if (!restoreSchedule_.open("r")) {
        CLOUD_ERR("failed to fopen restore schedule");
        return false;
    }
    if (!removeSchedule_.open("r")) {
        CLOUD_ERR("failed to fopen remove schedule");
        return false;
    }
    return true;
}

int RestoreSchedulerReader::readSchedule(int& action, std::string& first, std::string& second)
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return -1;
    }
    int value = 0;
    const int read = restoreSchedule_.read(first, second, value);
    if (read < 0) {
        CLOUD_ERR("failed to read restore schedule");
        return -1;
    }
    if (read == 0) {
        return 0;
    }
    // action is set only when a record was read; at the end of the schedule the caller's value is
    // left as it was.
    action = value;
    return 1;
}

bool RestoreSchedulerReader::readBucketRemove(const IMG_LOCAL_DB_INFO& db, const std::string& path,
                                              std::set<int>& ids, bool& more)
{
    if (!inited_ || path.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    ids.clear();
    more = false;
    std::string file, idText;
    const int read = removeSchedule_.read(file, idText);
    if (read < 0) {
        CLOUD_ERR("failed to read restore schedule");
        return false;
    }
    if (read == 0) {
        return true;
    }
    std::string expected;
    to_internal_share_path(db, path, expected);
    // The next remove record must belong to the file being restored; a different path means the
    // two schedules are out of step.
    if (file != expected) {
        CLOUD_ERR("BUG: file path should be the same as top of scheduling stack [%s] != [%s]", expected.c_str(),
                  file.c_str());
        return false;
    }
    if (debugLevel_ >= 0) {
        CLOUD_ERR("remove bucket [%s] of file [%s]", idText.c_str(), expected.c_str());
    }
    // Ids are separated by commas; an empty record yields no ids.
    std::stringstream in(idText);
    for (std::string token; std::getline(in, token, ',');) {
        if (!Utils::isNumber(token)) {
            CLOUD_ERR("token is not number: [%s]", token.c_str());
            return false;
        }
        ids.insert(StrToInt(token));
    }
    // With 1024 ids followed by the empty closing record, the first read gives more true and the
    // second gives no ids and more false.
    more = ids.size() >= kIdsPerRecord;
    return true;
}

bool RestoreSchedulerReader::endRestore()
{
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    if (!restoreSchedule_.close()) {
        CLOUD_ERR("failed to close restore schedule");
        return false;
    }
    if (!removeSchedule_.close()) {
        CLOUD_ERR("failed to close remove schedule");
        return false;
    }
    return true;
}

Result RestoreSchedulerReader::openSchedule()
{
    Result result;
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        result.set(Result::RESULT_ERROR);
        return result;
    }
    result = restoreSchedule_.open("r");
    // A missing schedule is returned without a log line, so the caller can tell it apart from
    // other failures.
    if (!result && result.get() != Result::RESULT_NOT_FOUND) {
        CLOUD_ERR("failed to fopen restore schedule: ret[%d]", static_cast<int>(result.get()));
    }
    return result;
}

Result RestoreSchedulerReader::closeSchedule()
{
    Result result;
    if (!inited_) {
        CLOUD_ERR("bad parameter");
        result.set(Result::RESULT_ERROR);
        return result;
    }
    result = restoreSchedule_.close();
    if (!result) {
        CLOUD_ERR("failed to close restore schedule");
    }
    return result;
}

}  // namespace RestoreScheduler
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
