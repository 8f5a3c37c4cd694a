// The cloud guard's databases and upload log; the files are in cloud_guard.h.

#include "ovrededup/guard/cloud_guard.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/path/path_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/guard/guard_state.h"

namespace Path = OVRE::Backup::Path;

namespace ImgGuard {

// Callers see these through the header; getBucketDbPostfix and the series listings compare names
// against them.
const std::string FILE_DB_POSTFIX = "_file.db";
const std::string BUCKET_DB_POSTFIX = "_bucket.db";

namespace {

// The upload log's name ends in neither suffix below, so list_cloud_db never returns it among the
// series databases; getTargetSize adds it on its own.
const std::string kLogName = "temp.log";
const char kCurrentSuffix[] = ".db";
const char kLastVersionSuffix[] = ".db_last_version";
// Records per database in each series: idx 5000 of a file key lands in database 4 (5000 / 1024),
// while idx 5000 of a bucket key stays in database 0 (5000 / 16384).
constexpr long long kFileDbSpan = 1024;
constexpr long long kBucketDbSpan = 16384;
// Seconds, one day; getMtimeTolerance hands this out until mtimeTolerance_ holds a value of 0 or
// more.
constexpr int kDefaultMtimeTolerance = 86400;

// Builds a series file name: id 3 with FILE_DB_POSTFIX gives "3_file.db", and the detect flag
// appends DETECT_SURFFIX after that.
std::string seriesName(int id, const std::string& postfix, bool detect)
{
    return IntToStr(id) + postfix + (detect ? DETECT_SURFFIX : std::string());
}

// An empty guard folder is returned as is instead of being joined, so callers can test the result
// for an invalid repo and target pair.
std::string inCloudGuard(const std::string& repoPath, const std::string& targetId, const std::string& name)
{
    const std::string folder = CloudGuardPath(repoPath, targetId);
    return folder.empty() ? folder : Path::join(folder, name);
}

// Null for DB_TEMP and any other value, which the static listers turn into a logged failure.
const std::string* seriesPostfix(DbType type)
{
    if (type == DB_FILE) {
        return &FILE_DB_POSTFIX;
    }
    if (type == DB_BUCKET) {
        return &BUCKET_DB_POSTFIX;
    }
    return nullptr;
}

}  // namespace

DbType getDbType(FileType type)
{
    // Only the two bucket types map to DB_BUCKET; every other value, including unknown ones, goes
    // to the file series.
    return type == FILE_TYPE_BUCKET_INDEX || type == FILE_TYPE_BUCKET_FILE ? DB_BUCKET : DB_FILE;
}

std::string CloudBucketDbPath(int id, bool detect)
{
    // CloudGuardPath() with no arguments supplies the guard folder relative to a target; the
    // overload below prefixes the target folder.
    return Path::join(CloudGuardPath(), seriesName(id, BUCKET_DB_POSTFIX, detect));
}

std::string CloudBucketDbPath(const std::string& repoPath, const std::string& targetId, int id, bool detect)
{
    const std::string root = RepoTargetPath(repoPath, targetId);
    // An empty target folder is returned unchanged, so an invalid pair gives an empty path.
    return root.empty() ? root : Path::join(root, CloudBucketDbPath(id, detect));
}

std::string CloudFileDbPath(const std::string& repoPath, const std::string& targetId, int id, bool detect)
{
    return inCloudGuard(repoPath, targetId, seriesName(id, FILE_DB_POSTFIX, detect));
}

std::string CloudLogDbPath(const std::string& repoPath, const std::string& targetId)
{
    return inCloudGuard(repoPath, targetId, kLogName);
}

DbHandle* new_db_handle(SeqIdQueryFunc mapping, const std::string& path, bool tableOnly, bool beginTransaction,
                        bool flag)
{
    // The handle is owned here until success, so every failed step destroys it; on success
    // ownership passes to the caller through release.
    std::unique_ptr<DbHandle> handle(new DbHandle());
    // createTable is always true here, so a missing database becomes an empty one in memory
    // instead of a failure.
    if (!handle->init(std::move(mapping), path, true, tableOnly, flag)) {
        return nullptr;
    }
    // A transaction is begun only when asked; CloudGuard asks when transactionMode_ is set, and
    // its flush ends it later.
    if (beginTransaction && !handle->beginTransaction()) {
        IMGERR(0, "failed to begin transaction, [%s]", path.c_str());
        return nullptr;
    }
    return handle.release();
}

bool list_cloud_db(const std::string& folder, const char* suffix, std::list<std::string>& names)
{
    names.clear();
    if (!suffix) {
        IMGERR(0, "bad param");
        return false;
    }
    // A folder that does not exist yet counts as empty and succeeds; any other access failure,
    // such as a permission error, returns false with names empty.
    if (access(folder.c_str(), R_OK) != 0) {
        return errno == ENOENT;
    }
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        IMGERR(0, "failed to opendir(%s)", folder.c_str());
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        // Matches on the end of the name only, so "3_file.db" passes for ".db" but
        // "3_file.db_last_version" does not.
        if (StrTailCmp(entry->d_name, suffix) == 0) {
            names.push_back(entry->d_name);
        }
    }
    closedir(dir);
    return true;
}

bool get_cloud_size(const std::string& dbPath, long long& sum)
{
    DbHandle handle;
    bool ok = true;
    // createTable is false, so a missing file fails here instead of being replaced by an empty
    // in-memory database; a listed path must really open.
    if (!handle.init(SeqIdQueryFunc(), dbPath, false, false, true)) {
        IMGERR(0, "failed to init db [%s]", dbPath.c_str());
        ok = false;
    } else if (!handle.getAllTypeSize(sum)) {
        IMGERR(0, "failed to get cloud [%s] size", dbPath.c_str());
        ok = false;
    }
    // Closes the database whatever happened above; sum is meaningful only when true is returned.
    handle.flush();
    return ok;
}

// ---- CloudGuard -------------------------------------------------------------

CloudGuard::CloudGuard(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping, bool flag,
                       bool detect)
    : repoPath_(repoPath), targetId_(targetId), mapping_(std::move(mapping)), flag_(flag), detect_(detect)
{
}

CloudGuard::~CloudGuard()
{
    // Ends open transactions and closes every series database and the upload log.
    flush();
}

bool CloudGuard::load(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping, bool flag)
{
    // detect_ and the handles already open are left as they were, so handles opened for an earlier
    // path stay in the series maps.
    repoPath_ = repoPath;
    targetId_ = targetId;
    mapping_ = std::move(mapping);
    flag_ = flag;
    return true;
}

bool CloudGuard::flush()
{
    bool ok = true;
    // Both series are drained the same way; clearing a map destroys its handles, whose destructors
    // close the databases.
    for (Series* series : {&fileDbs_, &bucketDbs_}) {
        for (auto& entry : *series) {
            // Transactions are ended only in transaction mode, since only then did new_db_handle
            // begin one.
            if (entry.second && transactionMode_ && !entry.second->endTransaction()) {
                IMGERR(0, "failed to end transaction");
                ok = false;
            }
        }
        series->clear();
    }
    // An open upload log makes the result false even when it closes without error.
    if (logDb_) {
        logDb_.reset();
        ok = false;
    }
    return ok;
}

long long CloudGuard::getDbId(DbType type, long long idx)
{
    long long span = 0;
    if (type == DB_FILE) {
        span = kFileDbSpan;
    } else if (type == DB_BUCKET) {
        span = kBucketDbSpan;
    } else {
        return -1;
    }
    // Example: idx 20000 in the bucket series gives 20000 / 16384 = 1; any negative idx maps to
    // database 0.
    return idx < 0 ? 0 : idx / span;
}

DbHandle* CloudGuard::seriesHandle(Series& series, DbType type, long long idx)
{
    const long long id = getDbId(type, idx);
    // The series maps use int keys, so an id beyond INT_MAX, which only a huge idx produces, is
    // refused instead of truncated.
    if (id > INT_MAX) {
        IMGERR(0, "Error: invalid idx [%lld] for guard db type [%d]", idx, static_cast<int>(type));
        return nullptr;
    }
    const int dbId = static_cast<int>(id);
    // operator[] inserts an empty slot the first time an id is seen; that empty slot is what marks
    // the database as not yet opened.
    std::unique_ptr<DbHandle>& slot = series[dbId];
    if (!slot) {
        const std::string path = type == DB_FILE ? CloudFileDbPath(repoPath_, targetId_, dbId, detect_)
                                                 : CloudBucketDbPath(repoPath_, targetId_, dbId, detect_);
        // Opened with the guard's mapping and flag; a transaction is begun when transaction mode
        // is on.
        slot.reset(new_db_handle(mapping_, path, false, transactionMode_, flag_));
        // Erasing the failed slot keeps its id out of getMirrorList, which lists every key in the
        // maps.
        if (!slot) {
            // Tried again on the next call.
            series.erase(dbId);
            return nullptr;
        }
    }
    return slot.get();
}

DbHandle* CloudGuard::uploadLog()
{
    if (!logDb_) {
        // With tableOnly true, a log created in memory gets the table without indexes; a failed
        // open leaves logDb_ null, so the next call tries again.
        logDb_.reset(new_db_handle(mapping_, CloudLogDbPath(repoPath_, targetId_), true, false, flag_));
    }
    return logDb_.get();
}

DbHandle* CloudGuard::getDbHandle(DbType type, long long idx)
{
    // DB_TEMP ignores idx; the other two types pick their database within the series by idx.
    switch (type) {
    case DB_TEMP:
        return uploadLog();
    case DB_FILE:
        return seriesHandle(fileDbs_, type, idx);
    case DB_BUCKET:
        return seriesHandle(bucketDbs_, type, idx);
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

bool CloudGuard::appendLogEntry(const FileKey& key, timespec mtime, long long size, const std::string& crc,
                                FileStatus status, long long check)
{
    // The idx -1 plays no part for DB_TEMP.
    DbHandle* log = getDbHandle(DB_TEMP, -1);
    if (!log) {
        IMGERR(0, "failed to get temp DB Handle");
        return false;
    }
    CheckStatus checkStatus;
    // check travels in CheckStatus's value field: 0 from logUpload and logDelete, -1 from
    // logRebuild.
    checkStatus.value = check;
    return log->insert(key, mtime, size, crc, status, checkStatus);
}

bool CloudGuard::logUpload(const FileKey& key, const OVRE::Backup::FileInfo& info)
{
    // A checksum that is present but empty is refused before any entry is written; an absent one
    // is logged as an empty string.
    if (info.hasChecksum() && info.getChecksum().empty()) {
        IMGERR(0, "Invalid checksum for uploaded file[%s]", key.toString().c_str());
        return false;
    }
    // Only whole seconds come from the file info, so tv_nsec is 0; an absent mtime or size becomes
    // 0.
    const timespec mtime{info.hasMtime() ? static_cast<time_t>(info.getMtime()) : 0, 0};
    return appendLogEntry(key, mtime, info.hasSize() ? info.getSize() : 0,
                          info.hasChecksum() ? info.getChecksum() : std::string(), FILE_STATUS_UPLOADED, 0);
}

bool CloudGuard::logDelete(const FileKey& key)
{
    return appendLogEntry(key, timespec{0, 0}, 0, std::string(), FILE_STATUS_DELETED, 0);
}

bool CloudGuard::logRebuild(const FileKey& key, long long size, FileStatus status)
{
    return appendLogEntry(key, timespec{0, 0}, size, std::string(), status, -1);
}

long long CloudGuard::getEstimateSize()
{
    DbHandle* log = getDbHandle(DB_TEMP, -1);
    if (!log) {
        IMGERR(0, "failed to get temp DB Handle");
        return 0;
    }
    long long size = 0;
    // A failed read and an empty log both give 0, so callers cannot tell them apart.
    return log->getAllTypeSize(size) ? size : 0;
}

bool CloudGuard::getFileSize(const FileKey& key, bool& exists, long long& size)
{
    exists = false;
    // The key's type picks the series, and its idx picks the database within it.
    DbHandle* db = getDbHandle(getDbType(key.type), key.idx);
    if (!db) {
        IMGERR(0, "failed to get db Handle");
        return false;
    }
    timespec mtime{0, 0};
    long long recorded = 0;
    std::string crc;
    FileStatus status = FILE_STATUS_UNKNOWN;
    // Only a found record sets exists and its size; apart from the no-record case below, every
    // other path leaves size untouched.
    if (db->get(key, mtime, recorded, crc, status)) {
        exists = true;
        size = recorded;
        return true;
    }
    // get reports a missing row by returning false with FILE_STATUS_NONE; here that counts as
    // success with exists false.
    if (status == FILE_STATUS_NONE) {
        size = 0;
        return true;
    }
    IMGERR(0, "failed to get record[%s]", key.toString().c_str());
    return false;
}

std::list<std::string> CloudGuard::getMirrorList() const
{
    std::list<std::string> paths;
    for (const auto& entry : fileDbs_) {
        // Paths are built with detect false whatever detect_ is, and the map order gives ascending
        // ids within each series.
        paths.push_back(CloudFileDbPath(repoPath_, targetId_, entry.first, false));
    }
    for (const auto& entry : bucketDbs_) {
        paths.push_back(CloudBucketDbPath(repoPath_, targetId_, entry.first, false));
    }
    return paths;
}

int CloudGuard::getMtimeTolerance()
{
    // Any negative value means unset; the default is stored, so later calls return it directly.
    if (mtimeTolerance_ < 0) {
        mtimeTolerance_ = kDefaultMtimeTolerance;
    }
    return mtimeTolerance_;
}

std::string CloudGuard::getBucketDbPostfix()
{
    return BUCKET_DB_POSTFIX;
}

std::string CloudGuard::getBucketDbPath(int id)
{
    return CloudBucketDbPath(id, false);
}

std::string CloudGuard::getBucketDbPath(const std::string& repoPath, const std::string& targetId, int id)
{
    return CloudBucketDbPath(repoPath, targetId, id, false);
}

bool CloudGuard::getDBList(const std::string& repoPath, const std::string& targetId, std::list<std::string>& paths)
{
    paths.clear();
    const std::string folder = CloudGuardPath(repoPath, targetId);
    std::list<std::string> names;
    // Both series come back together, since the only filter is the ".db" ending; an empty folder
    // from an invalid pair counts as a listing failure.
    if (folder.empty() || !list_cloud_db(folder, kCurrentSuffix, names)) {
        IMGERR(0, "failed to listdir(%s)", folder.c_str());
        return false;
    }
    for (const std::string& name : names) {
        paths.push_back(Path::join(folder, name));
    }
    return true;
}

bool CloudGuard::getDBListByVersionType(const std::string& repoPath, const std::string& targetId,
                                        CLOUD_GUARD_VERSION_TYPE versionType, DbType type,
                                        std::list<std::string>& paths)
{
    paths.clear();
    const std::string* postfix = seriesPostfix(type);
    if (!postfix) {
        IMGERR(0, "Error: invalid db type DB_TEMP");
        return false;
    }
    const std::string folder = CloudGuardPath(repoPath, targetId);
    std::list<std::string> names;
    // LAST_VERSION picks names ending in ".db_last_version"; each name must then also end with the
    // type's postfix to be kept.
    const char* suffix = versionType == CURRENT ? kCurrentSuffix : kLastVersionSuffix;
    if (folder.empty() || !list_cloud_db(folder, suffix, names)) {
        IMGERR(0, "failed to listdir(%s)", folder.c_str());
        return false;
    }
    for (const std::string& name : names) {
        if (StrTailCmp(name.c_str(), postfix->c_str()) == 0) {
            paths.push_back(Path::join(folder, name));
        }
    }
    return true;
}

bool CloudGuard::getDBListByType(const std::string& repoPath, const std::string& targetId, DbType type,
                                 std::list<std::string>& paths)
{
    return getDBListByVersionType(repoPath, targetId, CURRENT, type, paths);
}

bool CloudGuard::getMaxDbId(const std::string& repoPath, const std::string& targetId, DbType type, long long& max)
{
    max = -1;
    const std::string* postfix = seriesPostfix(type);
    if (!postfix) {
        IMGERR(0, "Error: invalid db type DB_TEMP");
        return false;
    }
    const std::string folder = CloudGuardPath(repoPath, targetId);
    std::list<std::string> names;
    if (folder.empty() || !list_cloud_db(folder, kCurrentSuffix, names)) {
        IMGERR(0, "failed to listdir(%s)", folder.c_str());
        return false;
    }
    for (const std::string& name : names) {
        // The id is the text before the postfix: "12_bucket.db" gives 12. find is used, not a tail
        // compare, so the postfix is looked for anywhere in the name.
        const std::string::size_type at = name.find(*postfix);
        if (at == std::string::npos) {
            continue;
        }
        const long long id = StrToInt64(name.substr(0, at));
        // Negative parse results are skipped; max stays -1 when no name carries the postfix.
        if (id >= 0 && id > max) {
            max = id;
        }
    }
    return true;
}

bool CloudGuard::getTargetSize(const std::string& repoPath, const std::string& targetId, long long& size)
{
    std::list<std::string> paths;
    if (!getDBList(repoPath, targetId, paths)) {
        IMGERR(0, "failed to get db lsit");
        return false;
    }
    size = 0;
    long long logSum = 0;
    const std::string logPath = CloudLogDbPath(repoPath, targetId);
    // The log counts only when it exists and can be read; a missing or unreadable log is left out
    // without failing.
    if (access(logPath.c_str(), F_OK) == 0 && get_cloud_size(logPath, logSum)) {
        size = logSum;
    }
    for (const std::string& path : paths) {
        long long sum = 0;
        long long fileSize = 0;
        if (!get_cloud_size(path, sum)) {
            IMGERR(0, "failed to get cloud [%s] size", path.c_str());
            return false;
        }
        // Each database counts twice: the recorded sizes of its records plus the size of the
        // database file itself.
        if (!getFilesize(path, fileSize)) {
            IMGERR(0, "failed to get guard [%s] size", path.c_str());
            return false;
        }
        // addGuardSize refuses a total that would overflow long long and leaves size at its last
        // good value.
        if (!addGuardSize(size, sum) || !addGuardSize(size, fileSize)) {
            return false;
        }
    }
    return true;
}

}  // namespace ImgGuard
