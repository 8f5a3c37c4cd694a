/*
 * Reads backup statistics from an SQLite database kept in a folder: source figures (sizes and file
 * counts) and target sizes, either as chart points over a time range or as raw records. A
 * StorageStatistics object holds only the folder path; each call opens its own read-only
 * Connection, prepares a query through prepareQuery and steps it. Range reads either fold the rows
 * into one point per day or fetch the single point just before and just after the range. Record
 * reads first read the schema version from the versions table: version 2 adds version ids and
 * version 3 adds compression sizes.
 */
#include "backup/storage_statistics.h"

#include <unistd.h>

#include <algorithm>

#include "backup/storage_statistics_private.h"
#include "base/db_util.h"
#include "base/logging.h"
#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {

namespace {

// Day numbers are counted in these fixed steps from the range start, not by calendar date, so a
// day can straddle local midnight.
const long long kSecondsPerDay = 86400;

// Range bounds are bound as 64-bit parameters: times after 2038 must not wrap.
const char kSourceByDaySql[] =
    "SELECT end_time, source_size, modify_count, new_count, remove_count FROM source_table "
    "WHERE end_time >= ?1 AND end_time < ?2 ORDER BY end_time ASC;";
// Groups the rows before ?1 by local calendar date, summing new, modify and remove counts per
// date, then keeps the group with the latest end_time; its time and size are the bare columns
// SQLite returns for that group.
const char kSourceBeforeSql[] =
    "SELECT end_time, source_size, modify_sum, new_sum, remove_sum FROM (SELECT date(end_time, 'unixepoch', "
    "'localtime') as mday, sum(new_count) as new_sum, sum(modify_count) as modify_sum, sum(remove_count) as "
    "remove_sum, * FROM source_table WHERE end_time < ?1 GROUP BY mday) WHERE end_time < ?1 "
    "ORDER BY end_time DESC LIMIT 1";
const char kSourceAfterSql[] =
    "SELECT end_time, source_size, modify_sum, new_sum, remove_sum FROM (SELECT date(end_time, 'unixepoch', "
    "'localtime') as mday, sum(new_count) as new_sum, sum(modify_count) as modify_sum, sum(remove_count) as "
    "remove_sum, * FROM source_table WHERE end_time >= ?1 GROUP BY mday) WHERE end_time >= ?1 "
    "ORDER BY end_time ASC LIMIT 1";
const char kTargetByDaySql[] =
    "SELECT end_time, target_size FROM target_table WHERE end_time >= ?1 AND end_time < ?2 "
    "AND action_type != ?3 ORDER BY end_time ASC;";
// With max(end_time) in the select, SQLite takes each day's bare columns from that day's newest
// row, so the point carries that row's size; rows of action ?2 are left out.
const char kTargetBeforeSql[] =
    "SELECT end_time, target_size FROM (SELECT date(end_time, 'unixepoch', 'localtime') as mday, "
    "max(end_time),* FROM target_table WHERE end_time < ?1 AND action_type != ?2 GROUP BY mday) "
    "WHERE end_time < ?1 AND action_type != ?2 ORDER BY end_time DESC LIMIT 1";
const char kTargetAfterSql[] =
    "SELECT end_time, target_size FROM (SELECT date(end_time, 'unixepoch', 'localtime') as mday, "
    "max(end_time),* FROM target_table WHERE end_time >= ?1 AND action_type != ?2 GROUP BY mday) "
    "WHERE end_time >= ?1 AND action_type != ?2 ORDER BY end_time ASC LIMIT 1";
// Reads one row only; the schema version is taken from whichever row comes first.
const char kVersionSql[] = "SELECT version_number FROM versions LIMIT 1";

// The nine columns every schema version has, in the order readSourceRecord reads indexes 0 to 8;
// newer columns are appended after them.
const char kSourceColumnsV1[] =
    "start_time, end_time, source_size, total_count, modify_count, new_count, unchange_count, remove_count, "
    "file_size_distribution";

void logInvalid(const std::string& folder)
{
    OVRE_LOG_ERR("Error: StorageStatistics is invalid!, path:[%s]", folder.c_str());
}

bool bindInt64(sqlite3_stmt* stmt, int index, long long value)
{
    return sqlite3_bind_int64(stmt, index, value) == SQLITE_OK;
}

// Walks rows of (end_time, size[, modify, new, remove]) in end_time order and
// appends one point per day number, days counted in whole 86400-second steps
// from `start`. A group's point carries its last row's time and size; source
// groups also sum the counts, leaving a negative remove count out.
bool appendDayPoints(sqlite3_stmt* stmt, long long start, bool source, std::list<StatisticInfo>& points)
{
    bool inGroup = false;
    long long groupDay = 0;
    StatisticInfo group;
    long long modifySum = 0;
    long long newSum = 0;
    long long removeSum = 0;
    // Emits the open group; the counts are held in 64 bits while summing and narrowed to int only
    // here, and the group and sums are reset so nothing carries into the next day.
    auto flush = [&]() {
        if (source) {
            group.modifyCount = static_cast<int>(modifySum);
            group.newCount = static_cast<int>(newSum);
            group.removeCount = static_cast<int>(removeSum);
        }
        points.push_back(group);
        group = StatisticInfo();
        modifySum = newSum = removeSum = 0;
    };

    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const long long endTime = sqlite3_column_int64(stmt, 0);
        // Day 1 covers the first 86400 seconds from start. Example: start 1000 puts end_time 1000
        // and 87399 in day 1 and 87400 in day 2. Rows arrive sorted by end_time, so equal day
        // numbers are adjacent.
        const long long day = (endTime - start) / kSecondsPerDay + 1;
        // A change of day closes the previous group before this row opens the next; the first row
        // has no group to close.
        if (inGroup && day != groupDay) {
            flush();
        }
        inGroup = true;
        groupDay = day;
        // Overwritten on each row, so the point ends with the group's last, latest, time and size.
        group.time = endTime;
        if (source) {
            group.sourceSize = sqlite3_column_int64(stmt, 1);
            modifySum += sqlite3_column_int64(stmt, 2);
            newSum += sqlite3_column_int64(stmt, 3);
            const long long removed = sqlite3_column_int64(stmt, 4);
            // A negative remove count is skipped; modify and new counts are summed as stored.
            if (removed >= 0) {
                removeSum += removed;
            }
        } else {
            group.targetSize = sqlite3_column_int64(stmt, 1);
        }
    }
    // Any result other than DONE after the rows fails the call, though points already flushed stay
    // in the list.
    if (rc != SQLITE_DONE) {
        OVRE_LOG_ERR("Error: statistics DB data query failed [%d]", rc);
        return false;
    }
    // The last group is flushed only here; with no rows, nothing is appended.
    if (inGroup) {
        flush();
    }
    return true;
}

// Runs one bound query of the two around a range and appends its one point:
// the row's figures, or all zero when there is no row.
bool appendEdgePoint(sqlite3* db, const char* sql, long long bound, bool source, std::list<StatisticInfo>& points)
{
    SqliteStmt stmt;
    if (!StatisticsDb::prepareQuery(db, sql, stmt)) {
        return false;
    }
    // Target queries also bind the create action as ?2 so those rows are excluded; the source
    // queries have no second parameter.
    if (!bindInt64(stmt.get(), 1, bound) ||
        (!source && sqlite3_bind_int(stmt.get(), 2, STATISTICS_ACTION_CREATE) != SQLITE_OK)) {
        OVRE_LOG_ERR("Error: statistics DB data query failed [%d]", sqlite3_errcode(db));
        return false;
    }
    // Pushed even when there is no row, as an all-zero point, so each successful edge query adds
    // exactly one point.
    StatisticInfo point;
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        point.time = sqlite3_column_int64(stmt.get(), 0);
        if (source) {
            point.sourceSize = sqlite3_column_int64(stmt.get(), 1);
            // These counts are the SQL sums of the chosen day, so a negative remove count is
            // included in them here.
            point.modifyCount = static_cast<int>(sqlite3_column_int64(stmt.get(), 2));
            point.newCount = static_cast<int>(sqlite3_column_int64(stmt.get(), 3));
            point.removeCount = static_cast<int>(sqlite3_column_int64(stmt.get(), 4));
        } else {
            point.targetSize = sqlite3_column_int64(stmt.get(), 1);
        }
    } else if (rc != SQLITE_DONE) {
        OVRE_LOG_ERR("Error: statistics DB data query failed [%d]", rc);
        return false;
    }
    points.push_back(point);
    return true;
}

// The points of a range from the database at `path`: one a day, or with
// `edges` the two around the range. A database that cannot be opened (logged
// by the connection) gives no points.
bool appendRangePoints(const std::string& path, const StatisticTimeRange& range, bool source, bool edges,
                       std::list<StatisticInfo>& points)
{
    StatisticsDb::Connection db;
    // A database that cannot be opened returns true with nothing appended, so callers cannot tell
    // it apart from an empty range.
    if (!db.open(path, true)) {
        return true;
    }
    if (edges) {
        // The before point comes first, bounded by range.start, then the after point, bounded by
        // range.end; if the first query fails, the second never runs.
        return appendEdgePoint(db.get(), source ? kSourceBeforeSql : kTargetBeforeSql, range.start, source, points) &&
               appendEdgePoint(db.get(), source ? kSourceAfterSql : kTargetAfterSql, range.end, source, points);
    }
    SqliteStmt stmt;
    if (!StatisticsDb::prepareQuery(db.get(), source ? kSourceByDaySql : kTargetByDaySql, stmt)) {
        return false;
    }
    // Target by-day queries exclude the create action through ?3.
    if (!bindInt64(stmt.get(), 1, range.start) || !bindInt64(stmt.get(), 2, range.end) ||
        (!source && sqlite3_bind_int(stmt.get(), 3, STATISTICS_ACTION_CREATE) != SQLITE_OK)) {
        OVRE_LOG_ERR("Error: statistics DB data query failed [%d]", sqlite3_errcode(db.get()));
        return false;
    }
    return appendDayPoints(stmt.get(), range.start, source, points);
}

// The record readers' texts for a failed step.
bool stepFailed(int rc)
{
    OVRE_LOG_ERR("Error: statistics DB record query failed [%d]", rc);
    return false;
}

StatisticSourceDBRecord readSourceRecord(sqlite3_stmt* stmt, bool hasVersionId, bool hasCompress)
{
    StatisticSourceDBRecord record;
    record.startTime = sqlite3_column_int64(stmt, 0);
    record.endTime = sqlite3_column_int64(stmt, 1);
    record.sourceFile.sourceSize = sqlite3_column_int64(stmt, 2);
    record.sourceFile.total = sqlite3_column_int(stmt, 3);
    record.sourceFile.modify = sqlite3_column_int(stmt, 4);
    record.sourceFile.newCount = sqlite3_column_int(stmt, 5);
    record.sourceFile.unchange = sqlite3_column_int(stmt, 6);
    record.sourceFile.remove = sqlite3_column_int(stmt, 7);
    record.fileSizeDistribution = getColumnString(stmt, 8);
    if (hasVersionId) {
        record.versionId = sqlite3_column_int(stmt, 9);
    }
    if (hasCompress) {
        record.sourceFile.compressSize = sqlite3_column_int64(stmt, 10);
        record.sourceFile.uncompressSize = sqlite3_column_int64(stmt, 11);
    }
    return record;
}

StatisticTargetDBRecord readTargetRecord(sqlite3_stmt* stmt, bool hasVersionId)
{
    StatisticTargetDBRecord record;
    record.startTime = sqlite3_column_int64(stmt, 0);
    record.endTime = sqlite3_column_int64(stmt, 1);
    record.actionType = static_cast<STATISTICS_ACTION_TYPE>(sqlite3_column_int(stmt, 2));
    record.targetSize = sqlite3_column_int64(stmt, 3);
    if (hasVersionId) {
        record.versionId = sqlite3_column_int(stmt, 4);
    }
    return record;
}

// Appends every row of the query through `read`; with `reverse`, the rows
// appended (newest first) are turned into ascending order.
template <typename Record, typename Read>
bool collectRecords(sqlite3* db, const char* sql, bool reverse, std::vector<Record>& records, Read read)
{
    SqliteStmt stmt;
    if (!StatisticsDb::prepareQuery(db, sql, stmt)) {
        return false;
    }
    const size_t first = records.size();
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        records.push_back(read(stmt.get()));
    }
    if (rc != SQLITE_DONE) {
        return stepFailed(rc);
    }
    if (reverse) {
        std::reverse(records.begin() + static_cast<std::ptrdiff_t>(first), records.end());
    }
    return true;
}

std::string limitText(int count)
{
    return count != 0 ? "LIMIT " + std::to_string(count) : std::string();
}

}  // namespace

namespace StatisticsDb {

bool Connection::open(const std::string& path, bool readOnly)
{
    // Any earlier handle is closed first, so reopening releases it. Read-only mode never creates
    // the file; write mode creates it when missing.
    close();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        OVRE_LOG_ERR("Error: sqlite3 open failed! [path: %s], [sql result:%d], %m", path.c_str(), rc);
        // sqlite3_open_v2 can hand back a handle even when it fails; it is closed here and db_
        // stays null.
        if (db) {
            sqlite3_close(db);
        }
        return false;
    }
    db_ = db;
    return true;
}

void Connection::adopt(sqlite3* db)
{
    // Takes over `db`; a later close, open or adopt releases it through closeDb.
    close();
    db_ = db;
}

void Connection::close()
{
    if (db_) {
        closeDb(db_);
        db_ = nullptr;
    }
}

bool prepareQuery(sqlite3* db, const char* sql, SqliteStmt& stmt)
{
    if (sqlitePrepare(db, sql, stmt) != SQLITE_OK) {
        OVRE_LOG_ERR("Error: sqlite3_prepare_v2 for statistics DB query failed (%s) %m", sqlite3_errmsg(db));
        return false;
    }
    return true;
}

}  // namespace StatisticsDb

int StorageStatistics::maxWorkerCount = 0;

StorageStatistics::StorageStatistics() : d_(new StorageStatisticsPrivate) {}

// An empty folder is logged at once; the object still builds, but isValid is false until
// setDBFolderPath gives a non-empty folder.
StorageStatistics::StorageStatistics(const std::string& folder) : d_(new StorageStatisticsPrivate)
{
    d_->folderPath = folder;
    if (folder.empty()) {
        logInvalid(folder);
    }
}

StorageStatistics::~StorageStatistics() = default;

bool StorageStatistics::isValid() const
{
    // Validity means only a non-empty folder path; the folder and database file are not checked
    // here.
    return !d_->folderPath.empty();
}

bool StorageStatistics::isDBExist() const
{
    // Checks only that the file exists, not that it can be read or is a database.
    return isValid() && access(getDBPath(d_->folderPath).c_str(), F_OK) == 0;
}

void StorageStatistics::setDBFolderPath(const std::string& folder)
{
    d_->folderPath = folder;
}

std::string StorageStatistics::getDBFolderPath() const
{
    return d_->folderPath;
}

std::string StorageStatistics::getDBPath(const std::string& folder)
{
    return Path::join(folder, SZF_STATISTICS_DB_NAME);
}

bool StorageStatistics::getDBSourceData(const StatisticTimeRange& range, std::list<StatisticInfo>& points)
{
    return getDBData(range, true, points);
}

bool StorageStatistics::getSourceInfoByDate(const StatisticTimeRange& range, std::list<StatisticInfo>& points)
{
    if (!isValid()) {
        logInvalid(d_->folderPath);
        return false;
    }
    // Unlike getDBData, this skips the existence and range-type checks and always groups by day; a
    // missing file fails the read-only open and so gives true with no points.
    return appendRangePoints(getDBPath(d_->folderPath), range, true, false, points);
}

bool StorageStatistics::insertSourceFirstLastNode(const StatisticTimeRange& range, std::list<StatisticInfo>& points)
{
    if (!isValid()) {
        logInvalid(d_->folderPath);
        return false;
    }
    // The same path with edges on: the points just before range.start and at or after range.end.
    return appendRangePoints(getDBPath(d_->folderPath), range, true, true, points);
}

bool StorageStatistics::getDBTargetData(const StatisticTimeRange& range, std::list<StatisticInfo>& points)
{
    return getDBData(range, false, points);
}

bool StorageStatistics::getDBData(const StatisticTimeRange& range, bool source, std::list<StatisticInfo>& points)
{
    if (!isValid()) {
        logInvalid(d_->folderPath);
        return false;
    }
    // A missing database empties `points` and succeeds, whereas the other paths append to whatever
    // `points` already holds.
    if (!isDBExist()) {
        points.clear();
        return true;
    }
    // Other range types are refused without a log line.
    if (range.type != STATISTIC_RANGE_BY_DAY && range.type != STATISTIC_RANGE_FIRST_LAST) {
        return false;
    }
    return appendRangePoints(getDBPath(d_->folderPath), range, source, range.type == STATISTIC_RANGE_FIRST_LAST,
                             points);
}

bool StorageStatistics::getDBVersion(sqlite3* db, int& version)
{
    // Zeroed first, so any failure leaves the version at 0.
    version = 0;
    SqliteStmt stmt;
    if (!StatisticsDb::prepareQuery(db, kVersionSql, stmt)) {
        return false;
    }
    const int rc = sqlite3_step(stmt.get());
    // No row, as with an empty versions table, counts as failure just like a step error;
    // stepFailed logs the code.
    if (rc != SQLITE_ROW) {
        return stepFailed(rc);
    }
    version = sqlite3_column_int(stmt.get(), 0);
    return true;
}

bool StorageStatistics::getDBVersion(int& version)
{
    if (!isValid()) {
        logInvalid(d_->folderPath);
        return false;
    }
    StatisticsDb::Connection db;
    if (!db.open(getDBPath(d_->folderPath), true)) {
        OVRE_LOG_ERR("Error: open DB failed [%m]");
        return false;
    }
    if (!getDBVersion(db.get(), version)) {
        OVRE_LOG_ERR("Error: get DB version failed [%m]");
        return false;
    }
    return true;
}

namespace {

// What every record reader does first: a valid object, an existing database,
// a read-only connection and its schema version.
bool openForRecords(StorageStatistics& stats, const std::string& folder, StatisticsDb::Connection& db,
                    int& version)
{
    if (!stats.isValid()) {
        logInvalid(folder);
        return false;
    }
    // A missing database fails without a log line.
    if (!stats.isDBExist()) {
        return false;
    }
    if (!db.open(StorageStatistics::getDBPath(folder), true)) {
        return false;
    }
    if (!StorageStatistics::getDBVersion(db.get(), version)) {
        OVRE_LOG_ERR("Error: get DB version failed. [%m]");
        return false;
    }
    return true;
}

// openForRecords for the newest-first readers: they refuse a schema version below 1.
bool openForNewest(StorageStatistics& stats, const std::string& folder, StatisticsDb::Connection& db, int& version)
{
    if (!openForRecords(stats, folder, db, version)) {
        return false;
    }
    // Newest-first readers need a schema version of at least 1, so 0 or a negative version is
    // refused.
    if (version < 1) {
        OVRE_LOG_ERR("Error: invalid dbversion[%d]", version);
        return false;
    }
    return true;
}

// The rows of one backup version, oldest first, through `read`; `select`
// names the columns (version_id among them) and the table. A version 1
// database has no version ids: no rows, and true.
template <typename Record, typename Read>
bool recordsOfVersion(StorageStatistics& stats, const std::string& folder, const std::string& select,
                      int versionId, std::vector<Record>& records, Read read)
{
    StatisticsDb::Connection db;
    int version = 0;
    if (!openForRecords(stats, folder, db, version)) {
        return false;
    }
    // Version 1 databases have no version_id column, so the call succeeds with nothing appended;
    // any other version runs the query.
    if (version == 1) {
        return true;
    }
    // versionId goes through std::to_string, so only digits and an optional minus sign enter the
    // SQL text.
    const std::string sql =
        select + " WHERE version_id = " + std::to_string(versionId) + " ORDER BY end_time ASC";
    return collectRecords(db.get(), sql.c_str(), false, records, read);
}

// The one record a reader of the newest row gives; `record` stays as it was
// when there is none.
template <typename Record, typename Read>
bool newestOne(Record& record, Read readNewest)
{
    std::vector<Record> records;
    if (!readNewest(records)) {
        return false;
    }
    if (!records.empty()) {
        record = records.front();
    }
    return true;
}

}  // namespace

bool StorageStatistics::getDBLastSourceRecords(int count, std::vector<StatisticSourceDBRecord>& records)
{
    StatisticsDb::Connection db;
    int version = 0;
    if (!openForNewest(*this, d_->folderPath, db, version)) {
        return false;
    }
    // Example: schema 3 selects 12 columns (the nine base ones, version_id, compress_size and
    // uncompress_size), which readSourceRecord reads at indexes 0 to 11; schema 2 selects 10,
    // schema 1 the nine.
    const bool hasVersionId = version >= 2;
    const bool hasCompress = version >= 3;
    std::string columns = kSourceColumnsV1;
    if (hasVersionId) {
        columns += ", version_id";
    }
    if (hasCompress) {
        columns += ", compress_size, uncompress_size";
    }
    // Newest rows come first so LIMIT keeps the latest `count`; collectRecords then reverses them
    // into ascending order. A count of 0 adds no LIMIT and reads every row.
    const std::string sql =
        "SELECT " + columns + " FROM source_table ORDER BY end_time DESC " + limitText(count);
    // Records are appended after any already in `records`; only the newly appended ones are
    // reversed.
    return collectRecords(db.get(), sql.c_str(), true, records, [&](sqlite3_stmt* stmt) {
        return readSourceRecord(stmt, hasVersionId, hasCompress);
    });
}

bool StorageStatistics::getDBLastoneSourceRecord(StatisticSourceDBRecord& record)
{
    return newestOne(record, [this](std::vector<StatisticSourceDBRecord>& records) {
        // A limit of 1 returns just the newest row, which newestOne copies out when there is one.
        return getDBLastSourceRecords(1, records);
    });
}

bool StorageStatistics::getDBLastTargetRecords(int count, const std::vector<STATISTICS_ACTION_TYPE>& actions,
                                               std::vector<StatisticTargetDBRecord>& records)
{
    StatisticsDb::Connection db;
    int version = 0;
    if (!openForNewest(*this, d_->folderPath, db, version)) {
        return false;
    }
    std::string filter;
    // Each action adds an OR term; an empty list gives no WHERE, so every action type matches.
    // Example: actions 1 and 4 give "WHERE action_type = 1 OR action_type = 4".
    for (STATISTICS_ACTION_TYPE action : actions) {
        filter += filter.empty() ? "WHERE " : " OR ";
        filter += "action_type = " + std::to_string(static_cast<int>(action));
    }
    const bool hasVersionId = version >= 2;
    // From schema 2 the version_id column is selected as index 4, matching readTargetRecord's read
    // of it.
    const std::string sql = hasVersionId
                                ? "SELECT start_time, end_time, action_type, target_size, version_id FROM target_table " +
                                      filter + " ORDER BY end_time DESC " + limitText(count)
                                : "SELECT start_time, end_time, action_type, target_size FROM target_table  " + filter +
                                      " ORDER BY end_time DESC " + limitText(count);
    return collectRecords(db.get(), sql.c_str(), true, records,
                          [&](sqlite3_stmt* stmt) { return readTargetRecord(stmt, hasVersionId); });
}

bool StorageStatistics::getDBLastoneTargetRecord(const std::vector<STATISTICS_ACTION_TYPE>& actions,
                                                 StatisticTargetDBRecord& record)
{
    return newestOne(record, [this, &actions](std::vector<StatisticTargetDBRecord>& records) {
        // The same filter with a limit of 1, so only the newest matching row is returned.
        return getDBLastTargetRecords(1, actions, records);
    });
}

bool StorageStatistics::getDBSourceRecordByVID(int versionId, std::vector<StatisticSourceDBRecord>& records)
{
    // Always selects version_id and never the compression columns, so compressSize and
    // uncompressSize are not read, even from a version 3 database.
    const std::string select = std::string("SELECT ") + kSourceColumnsV1 + ", version_id FROM source_table";
    return recordsOfVersion(*this, d_->folderPath, select, versionId, records,
                            [](sqlite3_stmt* stmt) { return readSourceRecord(stmt, true, false); });
}

bool StorageStatistics::getDBTargetRecordByVID(int versionId, std::vector<StatisticTargetDBRecord>& records)
{
    // Five columns, version_id last at index 4, as readTargetRecord reads them with hasVersionId
    // set.
    const std::string select = "SELECT start_time, end_time, action_type, target_size, version_id FROM target_table";
    return recordsOfVersion(*this, d_->folderPath, select, versionId, records,
                            [](sqlite3_stmt* stmt) { return readTargetRecord(stmt, true); });
}

}  // namespace Backup
}  // namespace OVRE
