// The writing half of StorageStatistics: creation, schema upgrade, the source
// and target rows of a run with the clean-up of old rows, and the worker files
// a run leaves in {ipc temp}/statistics/{run name}/. Nothing on the browse or
// restore road calls it; a target's store is only ever read.

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "backup/storage_statistics.h"
#include "backup/storage_statistics_private.h"
#include "base/db_util.h"
#include "base/logging.h"
#include "base/option_map.h"
#include "base/path/path_util.h"

// The first clean-up statement's failure line carries no process id.
#define STATISTICS_RAW_LOG(fmt, ...) \
    filelog(LOG_PRIO_ERR, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

namespace OVRE {
namespace Backup {

namespace {

// Each statement in parentheses: one element however many literals it is split into.
const char* const kSchemaStatements[] = {
    ("CREATE TABLE source_table (start_time INTEGER, end_time INTEGER, source_size INTEGER, total_count INTEGER, "
     "modify_count INTEGER, new_count INTEGER, unchange_count INTEGER, remove_count INTEGER, "
     "file_size_distribution TEXT, version_id INTEGER, compress_size INTEGER, uncompress_size INTEGER, "
     "PRIMARY KEY (end_time));"),
    ("CREATE TABLE target_table (start_time INTEGER, end_time INTEGER, action_type INTEGER, target_size INTEGER, "
     "version_id INTEGER, PRIMARY KEY (end_time));"),
    "CREATE TABLE versions (version_number INTEGER, PRIMARY KEY (version_number));",
};

// The section each worker file is read from by optSectionLoad in LoadFromFile; keys outside it are
// not summed.
const char kWorkerSection[] = "file_count";
const char kStatisticsFolder[] = "statistics";

// Both LoadFromFile and CleanTempFile build the run folder here, and each checks the name with
// isRunName first, so the last join never climbs out of the statistics folder.
std::string workerFolder(const std::string& name)
{
    return Path::join(Path::join(Path::getIpcTempPath(), kStatisticsFolder), name);
}

// A run name is one plain path component: anything else would lead the reader,
// and the removal of CleanTempFile, out of the run's own folder.
bool isRunName(const std::string& name)
{
    // Checks one component only: a name that is empty, "." or "..", or that holds a slash
    // anywhere, is refused and logged.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        OVRE_LOG_ERR("Error: invalid statistics name [%s]", name.c_str());
        return false;
    }
    return true;
}

// Runs a whole statement text through sqlite3_exec and returns true only on SQLITE_OK; on failure
// it logs the result code and SQLite's message, or an empty string when there is none, and then
// frees that message.
bool execText(sqlite3* db, const char* sql, bool rawLog)
{
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) {
        return true;
    }
    if (rawLog) {
        // The raw form writes its own trailing newline.
        STATISTICS_RAW_LOG("Error: sqlite3_exec failed [sql result: %d], [msg: %s] %m\n", rc, message ? message : "");
    } else {
        OVRE_LOG_ERR("Error: sqlite3_exec failed [sql result: %d], [msg: %s] %m", rc, message ? message : "");
    }
    sqlite3_free(message);
    return false;
}

// The format attribute makes every call's arguments be checked against the printf-style format in
// argument 3, from argument 4 on.
bool execFormatted(sqlite3* db, bool rawLog, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool execFormatted(sqlite3* db, bool rawLog, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // sqlite3_vmprintf takes the same conversions as printf, including %lld. A null result means
    // the text could not be allocated; that is logged in execText's format with SQLITE_NOMEM.
    SqliteText sql(sqlite3_vmprintf(format, args));
    va_end(args);
    if (!sql) {
        OVRE_LOG_ERR("Error: sqlite3_exec failed [sql result: %d], [msg: %s] %m", SQLITE_NOMEM, "out of memory");
        return false;
    }
    return execText(db, sql.get(), rawLog);
}

// Adds one column to one table of the file when it is missing.
bool addColumn(sqlite3* db, const char* table, const char* column, const char* constraint)
{
    // Every column added this way is INTEGER. Only a negative return counts as failure; the status
    // written into `result` is not looked at.
    int result = SQLITE_OK;
    return AddDbColumn(db, table, column, "INTEGER", constraint, result) >= 0;
}

}  // namespace

namespace StatisticsDb {

// The shared form always uses the ordinary log line, never the raw one.
bool execLogged(sqlite3* db, const char* sql)
{
    return execText(db, sql, false);
}

// Worked case: a day 10 a year back becomes day 16 of that month, and a day 20 becomes day 1 of
// the next month. Because the day is always overwritten with 1 or 16, a date that does not exist a
// year back, such as 29 February, never reaches mktime.
time_t cleanupCutoff(time_t now)
{
    struct tm local;
    localtime_r(&now, &local);
    local.tm_year -= 1;
    if (local.tm_mday < 16) {
        local.tm_mday = 16;
    } else {
        local.tm_mday = 1;
        local.tm_mon += 1;  // mktime carries December into January
    }
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;  // midnight of that date, whatever the summer time of today
    return mktime(&local);
}

}  // namespace StatisticsDb

// updateDB walks this table in order. Each entry's fromVersion is the schema its step starts from.
// The version written after a step is the next entry's fromVersion, or STATISTICS_DB_VERSION after
// the last step, so a new step is added at the end with fromVersion 3.
const StatisticsDbUpdate updateList[2] = {
    {1, updateDBToV002, "DB add column version_id."},
    {2, updateDBToV003, "source_table add column compress_size, uncompress_size"},
};

// sqlite3_open creates the file when it is missing. The CREATE TABLE statements carry no IF NOT
// EXISTS, so on a file that already has the tables the first statement fails. A failure after the
// open leaves the connection in *db and a partly built file.
bool create_db(sqlite3** db, const std::string& path)
{
    *db = nullptr;
    const int rc = sqlite3_open(path.c_str(), db);
    if (rc != SQLITE_OK) {
        OVRE_LOG_ERR("Error: sqlite3 open failed! [path: %s], [sql result:%d], %m", path.c_str(), rc);
        if (*db) {
            sqlite3_close(*db);
            *db = nullptr;
        }
        return false;
    }
    for (const char* statement : kSchemaStatements) {
        if (!StatisticsDb::execLogged(*db, statement)) {
            return false;
        }
    }
    // A new file is stamped with the current version at once, so updateDB finds no step to run on
    // it.
    return execFormatted(*db, false, "INSERT INTO versions (version_number) VALUES (%d);",
                         StorageStatistics::STATISTICS_DB_VERSION);
}

// Opens its own read-write connection and closes it on return. It adds to target_table first; the
// first failure stops the step, leaving source_table untouched.
bool updateDBToV002(const std::string& dbPath)
{
    StatisticsDb::Connection db;
    if (!db.open(dbPath, false)) {
        return false;
    }
    if (!addColumn(db.get(), "target_table", "version_id", "DEFAULT 0")) {
        OVRE_LOG_ERR("statistics DB taret_table add column version_id failed.");
        return false;
    }
    if (!addColumn(db.get(), "source_table", "version_id", "DEFAULT 0")) {
        OVRE_LOG_ERR("statistics DB source_table add column version_id failed.");
        return false;
    }
    return true;
}

bool updateDBToV003(const std::string& dbPath)
{
    StatisticsDb::Connection db;
    if (!db.open(dbPath, false)) {
        return false;
    }
    // Neither column gets a DEFAULT, so rows from before the step hold NULL in them, as do rows
    // the source writer inserts without these columns.
    if (!addColumn(db.get(), "source_table", "compress_size", "")) {
        OVRE_LOG_ERR("statistics DB source_table add column compress_size failed.");
        return false;
    }
    if (!addColumn(db.get(), "source_table", "uncompress_size", "")) {
        OVRE_LOG_ERR("statistics DB source_table add column uncompress_size failed.");
        return false;
    }
    return true;
}

bool StorageStatistics::updateDBVersion(int version)
{
    if (!isValid()) {
        OVRE_LOG_ERR("Error: StorageStatistics is invalid!, path:[%s]", d_->folderPath.c_str());
        return false;
    }
    StatisticsDb::Connection db;
    if (!db.open(getDBPath(d_->folderPath), false)) {
        return false;
    }
    // With no WHERE clause, every row of versions is set; create_db inserts a single row there.
    return execFormatted(db.get(), false, "UPDATE versions SET version_number = %d", version);
}

// A step runs when its fromVersion is not below the stored version. From version 1 both steps run
// and 3 is written; from 2 only the second runs; from 3 none run and the method just returns true.
bool StorageStatistics::updateDB()
{
    int version = 0;
    if (!getDBVersion(version)) {
        OVRE_LOG_ERR("Get DB version failed. Stop update statistics DB.");
        return false;
    }
    const size_t steps = sizeof(updateList) / sizeof(updateList[0]);
    for (size_t i = 0; i < steps; ++i) {
        const StatisticsDbUpdate& step = updateList[i];
        if (step.fromVersion < version) {
            continue;
        }
        OVRE_LOG_INFO("[STATISTICS DB UPDATE VERSION:[%d] START] %s", step.fromVersion, step.description);
        if (!step.update(getDBPath(d_->folderPath))) {
            OVRE_LOG_ERR("Error: update version:[%d] failed.", step.fromVersion);
            return false;
        }
        // After step 0 this gives 2 and after step 1 it gives 3. Writing it after each step lets
        // an interrupted walk start again at the step that failed.
        const int reached = i + 1 < steps ? updateList[i + 1].fromVersion : STATISTICS_DB_VERSION;
        updateDBVersion(reached);
        OVRE_LOG_INFO("[STATISTICS DB UPDATE VERSION:[%d] DONE]", step.fromVersion);
    }
    return true;
}

// Refuses an existing file, so the creation row below is written only once, into a file this call
// built.
bool StorageStatistics::createDB()
{
    if (!isValid()) {
        OVRE_LOG_ERR("Error: StorageStatistics is invalid!, path:[%s]", d_->folderPath.c_str());
        return false;
    }
    if (isDBExist()) {
        OVRE_LOG_ERR("Error: task create but db exist.");
        return false;
    }
    StatisticsDb::Connection db;
    sqlite3* raw = nullptr;
    const bool created = create_db(&raw, getDBPath(d_->folderPath));
    // Adopted before `created` is checked, so a handle left by a failed create_db is still closed
    // when `db` goes out of scope.
    db.adopt(raw);
    if (!created) {
        OVRE_LOG_ERR("Error: create db failed. [%m]");
        return false;
    }
    // The creation row has end_time 0, which is below any clean-up cutoff; saveTargetIntoDB's
    // delete exempts action 3 so that it stays.
    return execFormatted(db.get(), false,
                         "INSERT INTO target_table (start_time, end_time, action_type, target_size, version_id) "
                         "VALUES (0, 0, %d, 0, 0);",
                         static_cast<int>(STATISTICS_ACTION_CREATE));
}

namespace {

// The first steps both row writers share: a valid object, and a connection to
// a database of the current schema (created without its creation row when missing).
bool openForWriting(StorageStatistics& stats, StatisticsDb::Connection& db)
{
    if (!stats.isValid()) {
        OVRE_LOG_ERR("Error: StorageStatistics is invalid!, path:[%s]", stats.getDBFolderPath().c_str());
        return false;
    }
    const std::string path = StorageStatistics::getDBPath(stats.getDBFolderPath());
    // A missing file is built at the current schema, so no upgrade is needed on this path.
    if (!stats.isDBExist()) {
        sqlite3* raw = nullptr;
        const bool created = create_db(&raw, path);
        db.adopt(raw);
        if (!created) {
            OVRE_LOG_ERR("Error: create DB failed");
            return false;
        }
        return true;
    }
    // Each upgrade step opens and closes its own connection, so the upgrade is finished before
    // this connection is opened.
    if (!stats.updateDB()) {
        OVRE_LOG_ERR("Error: update statistics DB failed.");
        return false;
    }
    if (!db.open(path, false)) {
        OVRE_LOG_ERR("Error: open DB failed");
        return false;
    }
    return true;
}

}  // namespace

bool StorageStatistics::saveSourceIntoDB(int versionId)
{
    // One timestamp serves as the row's end_time and as the reference for both clean-up deletes.
    const time_t now = time(nullptr);
    StatisticsDb::Connection db;
    if (!openForWriting(*this, db)) {
        return false;
    }
    const StatisticSourceFile& figures = d_->sourceFile;
    // Both sizes must be known. If either one is UNASSIGNED_SIZE, for example compressSize 500
    // with uncompressSize -1, both columns are left out of the INSERT and hold NULL.
    const bool withCompress = figures.compressSize != UNASSIGNED_SIZE && figures.uncompressSize != UNASSIGNED_SIZE;
    // The column list and the parameter numbers grow together, so ?11 and ?12 exist only when the
    // two compress columns are named.
    const std::string sql =
        std::string("INSERT INTO source_table (start_time, end_time, source_size, total_count, modify_count, "
                    "new_count, unchange_count, remove_count, file_size_distribution, version_id ") +
        (withCompress ? ", compress_size, uncompress_size" : "") +
        ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10 " + (withCompress ? ", ?11, ?12" : "") + ");";

    SqliteStmt stmt;
    if (sqlitePrepare(db.get(), sql.c_str(), stmt) != SQLITE_OK) {
        OVRE_LOG_ERR("Error: sqlite3_prepare_v2 for storage statistics DB failed (%s) (%s)", sqlite3_errmsg(db.get()),
                     sql.c_str());
        return false;
    }
    sqlite3_stmt* s = stmt.get();
    // The counts are bound as 32-bit ints and the times and sizes as 64-bit. SQLITE_TRANSIENT
    // makes SQLite copy the distribution text, and passing its size means the text is not scanned
    // for a terminator.
    if (sqlite3_bind_int64(s, 1, d_->startTime) != SQLITE_OK || sqlite3_bind_int64(s, 2, now) != SQLITE_OK ||
        sqlite3_bind_int64(s, 3, figures.sourceSize) != SQLITE_OK || sqlite3_bind_int(s, 4, figures.total) != SQLITE_OK ||
        sqlite3_bind_int(s, 5, figures.modify) != SQLITE_OK || sqlite3_bind_int(s, 6, figures.newCount) != SQLITE_OK ||
        sqlite3_bind_int(s, 7, figures.unchange) != SQLITE_OK || sqlite3_bind_int(s, 8, figures.remove) != SQLITE_OK ||
        sqlite3_bind_text(s, 9, d_->fileSizeDistribution.c_str(), static_cast<int>(d_->fileSizeDistribution.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_bind_int(s, 10, versionId) != SQLITE_OK) {
        OVRE_LOG_ERR("Error: binding info for storage statistics DBfalied (%s)", sqlite3_errmsg(db.get()));
        return false;
    }
    if (withCompress && (sqlite3_bind_int64(s, 11, figures.compressSize) != SQLITE_OK ||
                         sqlite3_bind_int64(s, 12, figures.uncompressSize) != SQLITE_OK)) {
        OVRE_LOG_ERR("Error: binding compressSize & unCompressSize for storage statistics DBfalied (%s)",
                     sqlite3_errmsg(db.get()));
        return false;
    }
    // end_time is the primary key, so a second source row written in the same second as an earlier
    // one makes this step fail with a constraint error.
    if (sqlite3_step(s) != SQLITE_DONE) {
        OVRE_LOG_ERR("Error: update storage statistics DBfalied (%s)", sqlite3_errmsg(db.get()));
        return false;
    }
    stmt.reset();

    // Each statement commits on its own, so a failed clean-up still leaves the new row and only
    // makes the method return false. The second DELETE, which drops rows stamped later than this
    // row, runs only if the first succeeds.
    const long long cutoff = StatisticsDb::cleanupCutoff(now);
    return execFormatted(db.get(), true, "DELETE FROM source_table WHERE %lld > end_time;", cutoff) &&
           execFormatted(db.get(), false, "DELETE FROM source_table WHERE %lld < end_time;",
                         static_cast<long long>(now));
}

bool StorageStatistics::saveTargetIntoDB(int versionId)
{
    const time_t now = time(nullptr);
    // Checked before anything is opened, so a refused row leaves no file behind either.
    if (isValid() && d_->actionType == STATISTICS_ACTION_NONE) {
        OVRE_LOG_ERR("Error: target action is null!");
        return false;
    }
    StatisticsDb::Connection db;
    if (!openForWriting(*this, db)) {
        return false;
    }
    const long long cutoff = StatisticsDb::cleanupCutoff(now);
    // The same rule applies here: the clean-up runs only after the INSERT succeeds, and each
    // statement stands on its own. The age delete skips action 3, so the creation row at end_time
    // 0 survives; the last delete cannot reach it either.
    return execFormatted(db.get(), false,
                         "INSERT INTO target_table (start_time, end_time, action_type, target_size, version_id) "
                         "VALUES (%lld, %lld, %d, %lld, %d);",
                         d_->startTime, static_cast<long long>(now), static_cast<int>(d_->actionType), d_->targetSize,
                         versionId) &&
           execFormatted(db.get(), false, "DELETE FROM target_table WHERE %lld > end_time AND action_type !=  %d;",
                         cutoff, static_cast<int>(STATISTICS_ACTION_CREATE)) &&
           execFormatted(db.get(), false, "DELETE FROM target_table WHERE %lld < end_time;",
                         static_cast<long long>(now));
}

void StorageStatistics::setStartTime(long startTime)
{
    d_->startTime = startTime;
}

long StorageStatistics::getStartTime() const
{
    return static_cast<long>(d_->startTime);
}

void StorageStatistics::setSourceFile(const StatisticSourceFile& sourceFile)
{
    d_->sourceFile = sourceFile;
}

bool StorageStatistics::getSourceFile(StatisticSourceFile& sourceFile) const
{
    sourceFile = d_->sourceFile;
    return true;
}

void StorageStatistics::setFileSizeDistribution(const std::string& distribution)
{
    d_->fileSizeDistribution = distribution;
}

std::string StorageStatistics::getFileSizeDistribution() const
{
    return d_->fileSizeDistribution;
}

// The action is set together with the size. saveTargetIntoDB refuses STATISTICS_ACTION_NONE, so
// this must be called with a real action before it.
void StorageStatistics::setTargetSize(long long targetSize, STATISTICS_ACTION_TYPE action)
{
    d_->targetSize = targetSize;
    d_->actionType = action;
}

long long StorageStatistics::getTargetSize() const
{
    return d_->targetSize;
}

// This writes into the stored source figures, so a later setSourceFile overwrites it. To keep this
// value, call setRemoveCount after setSourceFile.
void StorageStatistics::setRemoveCount(int removeCount)
{
    d_->sourceFile.remove = removeCount;
}

int StorageStatistics::getRemoveCount() const
{
    return d_->sourceFile.remove;
}

void StorageStatistics::setLastTargetSize(long long size)
{
    d_->lastTargetSize = size;
}

long long StorageStatistics::getLastTargetSize() const
{
    return d_->lastTargetSize;
}

// This is static, so every instance shares it; LoadFromFile compares its count of worker files
// against this value.
void StorageStatistics::setMaxWorkerCount(int count)
{
    maxWorkerCount = count;
}

// Example: previousTotal 100, modify 10 and unchange 80 give remove 10. The result is not clamped,
// so a value below zero is stored as it is.
void StorageStatistics::ComputeRemoveCount(int previousTotal, StatisticSourceFile& figures)
{
    figures.remove = previousTotal - figures.modify - figures.unchange;
}

// Example: 1000 uncompressed and 250 compressed give 4.0. A compressed size of zero or less, such
// as UNASSIGNED_SIZE, or one that is not smaller, gives 1.0. The ratio is therefore never below 1,
// and there is no division by zero.
double StorageStatistics::CalculateCompressRatio(long long uncompressed, long long compressed)
{
    if (compressed > 0 && compressed < uncompressed) {
        return static_cast<double>(uncompressed) / static_cast<double>(compressed);
    }
    return 1.0;
}

namespace {

// The deleter closes the directory on every return path of LoadFromFile, including the early
// failures.
struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Adds the figures of one worker file's section, all or nothing; a value that
// is no number makes the file unreadable rather than throwing out of the reader.
bool addWorkerFigures(const OptionMap& map, StatisticSourceFile& total)
{
    // The file's values are summed into a copy, which replaces `total` only when every value has
    // been read.
    StatisticSourceFile figures = total;
    try {
        figures.total += map.optInt("total", 0);
        figures.modify += map.optInt("modify", 0);
        figures.newCount += map.optInt("new", 0);
        figures.unchange += map.optInt("unchange", 0);
        figures.rename += map.optInt("rename", 0);
        figures.copy += map.optInt("copy", 0);
        figures.copyMiss += map.optInt("copy_miss", 0);
        // Sizes are read as long long so that large sums are not cut to int. A key the file lacks
        // adds nothing.
        const std::pair<const char*, long long*> sizes[] = {
            {"source_size", &figures.sourceSize},       {"rename_size", &figures.renameSize},
            {"copy_size", &figures.copySize},           {"copy_miss_size", &figures.copyMissSize},
            {"compress_size", &figures.compressSize},   {"uncompress_size", &figures.uncompressSize},
        };
        for (const auto& size : sizes) {
            long long value = 0;
            if (map.optGet(size.first, value)) {
                *size.second += value;
            }
        }
    } catch (const std::exception& e) {
        OVRE_LOG_ERR("Error: bad value in statistics file [%s]", e.what());
        return false;
    }
    total = figures;
    return true;
}

}  // namespace

// Adds to the figures passed in without clearing them, so a caller wanting one run's sum passes
// zeroed figures. A failure partway through returns false, with the figures of the files read so
// far already added.
bool StorageStatistics::LoadFromFile(const std::string& name, StatisticSourceFile& figures)
{
    if (!isRunName(name)) {
        return false;
    }
    const std::string folder = workerFolder(name);
    std::unique_ptr<DIR, DirClose> dir(opendir(folder.c_str()));
    if (!dir) {
        // The errno is the one set by opendir. A run that left no folder is only logged as info,
        // but the result is still false.
        if (errno == ENOENT) {
            OVRE_LOG_INFO("INFO: statistics folder [%s] not create.", folder.c_str());
        } else {
            OVRE_LOG_ERR("Error: opening dir %s failed [%m]", folder.c_str());
        }
        return false;
    }
    int counted = 0;
    struct dirent* entry;
    // readdir gives no set order, but the sums do not depend on it.
    while ((entry = readdir(dir.get())) != nullptr) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") {
            continue;
        }
        const std::string file = Path::join(folder, entryName);
        OptionMap map;
        if (!map.optSectionLoad(file, kWorkerSection, -1)) {
            OVRE_LOG_ERR("Error: option map load failed [file: %s] [%m]", file.c_str());
            return false;
        }
        if (!addWorkerFigures(map, figures)) {
            OVRE_LOG_ERR("Error: option map load failed [file: %s] [%m]", file.c_str());
            return false;
        }
        // A file named after the run itself is summed but does not count as a worker file.
        if (entryName != name) {
            ++counted;
        }
    }
    // Applied once, after all files are summed, as integer division: a total of 5000 becomes 4.
    figures.sourceSize /= 1024;
    // A wrong count is only logged; the summed figures are still returned with true.
    if (counted != maxWorkerCount) {
        OVRE_LOG_ERR("Number of statistics file loaded is NOT correct. Correct: [%d], loaded: [%d].", maxWorkerCount,
                     counted);
    }
    return true;
}

bool StorageStatistics::CleanTempFile(const std::string& name)
{
    if (!isRunName(name)) {
        return false;
    }
    const std::string folder = workerFolder(name);
    // Only a folder that does not exist short-circuits to success. Any other access error still
    // goes on to removeAll.
    if (access(folder.c_str(), F_OK) != 0 && errno == ENOENT) {
        return true;
    }
    if (!removeAll(folder)) {
        OVRE_LOG_ERR("Error: removeAll failed [path: %s] %m", folder.c_str());
        return false;
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
