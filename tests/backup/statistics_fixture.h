/*
 * Lets tests build and read storage statistics databases without going through the code under
 * test. createSchema must run first. It creates source_table, target_table and versions for schema
 * version 1, 2 or 3. addSource and addTarget then insert rows whose column lists grow with the
 * version, so they must get the same version the schema was made with. Each helper opens and
 * closes its own connection. ScopedTimeZone and localTime let tests place rows on local calendar
 * days.
 */
#pragma once
// Storage statistics databases for tests, written with plain SQLite calls from
// the file's own schema texts (versions 1 to 3), and read back the same way.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace StatsFixture {

// One source_table row; versionId is written only for schema 2 and up, and the two compress fields
// only for schema 3.
struct SourceRow {
    long long start;
    long long end;
    long long sourceSize;
    int total;
    int modify;
    int added;
    int unchange;
    int removed;
    std::string distribution;
    int versionId;
    long long compressSize;
    long long uncompressSize;
};

// One target_table row; versionId is written only for schema 2 and up.
struct TargetRow {
    long long start;
    long long end;
    int action;
    long long targetSize;
    int versionId;
};

// Runs statements on a database file, creating it when missing.
inline void exec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    // An ASSERT in a void helper returns only from this helper, so the calling test goes on unless
    // it checks for a fatal failure.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is copied before sqlite3_free so it can still be reported after the connection
    // is closed.
    const std::string text = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    // The result is checked only after the connection is closed, so a failing statement leaves no
    // open handle behind.
    ASSERT_EQ(rc, SQLITE_OK) << text << " in " << sql;
}

// The schema of one stored version, with its version row.
inline void createSchema(const std::string& path, int version)
{
    std::string source =
        "CREATE TABLE source_table (start_time INTEGER, end_time INTEGER, source_size INTEGER, total_count INTEGER, "
        "modify_count INTEGER, new_count INTEGER, unchange_count INTEGER, remove_count INTEGER, "
        "file_size_distribution TEXT";
    std::string target =
        "CREATE TABLE target_table (start_time INTEGER, end_time INTEGER, action_type INTEGER, target_size INTEGER";
    // Columns are added per version, and end_time is the primary key, so two rows with the same
    // end time in one table make the second insert fail.
    if (version >= 2) {
        source += ", version_id INTEGER";
        target += ", version_id INTEGER";
    }
    if (version >= 3) {
        source += ", compress_size INTEGER, uncompress_size INTEGER";
    }
    source += ", PRIMARY KEY (end_time));";
    target += ", PRIMARY KEY (end_time));";
    // All statements run in one exec call, so both tables and the versions row come from one
    // connection; the versions row stores the given number.
    exec(path, source + target +
                   "CREATE TABLE versions (version_number INTEGER, PRIMARY KEY (version_number));"
                   "INSERT INTO versions (version_number) VALUES (" +
                   std::to_string(version) + ");");
}

inline void addSource(const std::string& path, int version, const SourceRow& r)
{
    std::string columns =
        "start_time, end_time, source_size, total_count, modify_count, new_count, unchange_count, remove_count, "
        "file_size_distribution";
    // The distribution text goes between single quotes as it is, so callers pass text without
    // quote characters.
    std::string values = std::to_string(r.start) + ", " + std::to_string(r.end) + ", " + std::to_string(r.sourceSize) +
                         ", " + std::to_string(r.total) + ", " + std::to_string(r.modify) + ", " +
                         std::to_string(r.added) + ", " + std::to_string(r.unchange) + ", " +
                         std::to_string(r.removed) + ", '" + r.distribution + "'";
    if (version >= 2) {
        columns += ", version_id";
        values += ", " + std::to_string(r.versionId);
    }
    if (version >= 3) {
        columns += ", compress_size, uncompress_size";
        values += ", " + std::to_string(r.compressSize) + ", " + std::to_string(r.uncompressSize);
    }
    exec(path, "INSERT INTO source_table (" + columns + ") VALUES (" + values + ");");
}

inline void addTarget(const std::string& path, int version, const TargetRow& r)
{
    std::string columns = "start_time, end_time, action_type, target_size";
    std::string values = std::to_string(r.start) + ", " + std::to_string(r.end) + ", " + std::to_string(r.action) +
                         ", " + std::to_string(r.targetSize);
    if (version >= 2) {
        columns += ", version_id";
        values += ", " + std::to_string(r.versionId);
    }
    exec(path, "INSERT INTO target_table (" + columns + ") VALUES (" + values + ");");
}

// Every row of a query, each column as text ("NULL" for NULL), read-only.
inline std::vector<std::vector<std::string>> query(const std::string& path, const std::string& sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // Opened read-only so a query can neither create nor change the file; sqlite3_close still
    // runs, because open may return a handle even when it fails.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path;
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot prepare " << sql << ": " << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* t = sqlite3_column_text(stmt, i);
                // A NULL column reads as a null pointer and becomes the text NULL, so a stored
                // text NULL and a real NULL look the same.
                row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            rows.push_back(row);
        }
    }
    // sqlite3_finalize accepts a null statement, so it also runs after a failed prepare.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// A fixed local time zone for one test; the previous one comes back at the end.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        // Records whether TZ was set at all, so the destructor can unset it instead of leaving it
        // empty; tzset makes the C library read TZ again.
        const char* old = getenv("TZ");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Copying is disabled so that only one object restores the variable.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool hadOld_ = false;
    std::string old_;
};

// Seconds of a local date and time in the current zone.
inline long long localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // Converts from calendar form; for example, localTime(2100, 1, 10) sets tm_year 200 and tm_mon
    // 0. A tm_isdst of -1 lets mktime decide daylight saving itself.
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<long long>(mktime(&t));
}

}  // namespace StatsFixture
