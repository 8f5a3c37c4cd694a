#pragma once
// Shared by the reading and the writing half of StorageStatistics; not for
// other callers.

#include <sqlite3.h>

#include <ctime>
#include <string>

#include "backup/storage_statistics.h"
#include "base/sqlite_stmt.h"

namespace OVRE {
namespace Backup {

class StorageStatisticsPrivate {
public:
    std::string folderPath;
    STATISTICS_ACTION_TYPE actionType = STATISTICS_ACTION_NONE;
    long long startTime = 0;
    long long targetSize = 0;
    long long lastTargetSize = 0;
    StatisticSourceFile sourceFile;
    std::string fileSizeDistribution;
};

namespace StatisticsDb {

// One connection, closed with closeDb when the scope ends. No busy timeout:
// the store never waits for a lock another process holds.
class Connection {
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Read-only never creates the file; read-write creates it when missing.
    // A failure logs the open-failure line.
    bool open(const std::string& path, bool readOnly);
    // Takes over a connection opened elsewhere.
    void adopt(sqlite3* db);
    sqlite3* get() const { return db_; }
    void close();

private:
    sqlite3* db_ = nullptr;
};

// Prepares a query; a failure logs the statistics query text.
bool prepareQuery(sqlite3* db, const char* sql, SqliteStmt& stmt);

// Runs a statement text; a failure logs the sqlite3_exec line.
bool execLogged(sqlite3* db, const char* sql);

// Rows with end_time below this are more than about a year old: the local date
// of `now` a year back, moved forward to the next 1st or 16th, at 00:00.
time_t cleanupCutoff(time_t now);

}  // namespace StatisticsDb

}  // namespace Backup
}  // namespace OVRE
