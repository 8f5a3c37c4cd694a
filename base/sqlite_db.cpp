/*
 * Wraps one SQLite connection and the result arrays of sqlite3_get_table. SmallSqliteDb owns the
 * sqlite3 handle and records the code of each failed call in lastResult_. Formatted statements are
 * built by formatSql and run by exec or getTable; prepared statements go through prepare, bind,
 * step and reset on a SqliteStmt. getTable, as a friend, writes straight into a SmallSqliteTable,
 * which then owns the array until clear or its destructor frees it.
 */
#include "base/sqlite_db.h"

#include <cstdarg>
#include <cstring>

#include "base/db_util.h"
#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

// The statement text of a format and its arguments; null (logged, lastResult
// set for a failed format) when there is no connection or no memory.
SqliteText formatSql(sqlite3* db, int& lastResult, const char* format, va_list args)
{
    // A missing connection is logged without touching lastResult, which keeps its earlier code.
    if (!db) {
        OVRE_LOG_ERR("db was not opened");
        return nullptr;
    }
    SqliteText sql(sqlite3_vmprintf(format, args));
    if (!sql) {
        lastResult = SQLITE_NOMEM;
        OVRE_LOG_ERR("sqlite3_vmprintf failed, %m");
    }
    return sql;
}

}  // namespace

SmallSqliteTable::~SmallSqliteTable()
{
    clear();
}

void SmallSqliteTable::clear()
{
    if (cells_) {
        sqlite3_free_table(cells_);
        cells_ = nullptr;
    }
    // The counts go back to zero with the array, so every getter returns null on an empty table.
    rows_ = 0;
    columns_ = 0;
}

char** SmallSqliteTable::getRow(int row) const
{
    if (!cells_ || row < 0 || row >= rows_) {
        return nullptr;
    }
    // The first columns_ cells are the column names, so row r starts at (r + 1) * columns_: with 3
    // columns, row 0 starts at cell 3. The long product keeps the multiplication out of int
    // overflow.
    return cells_ + static_cast<long>(row + 1) * columns_;
}

const char* SmallSqliteTable::getValue(int row, const std::string& column) const
{
    return getValue(row, column.c_str());
}

const char* SmallSqliteTable::getValue(int row, const char* column) const
{
    if (!cells_ || !column) {
        return nullptr;
    }
    for (int c = 0; c < columns_; ++c) {
        // The first column with exactly this name wins; header cells are checked for null.
        if (cells_[c] && strcmp(cells_[c], column) == 0) {
            return getValue(row, c);
        }
    }
    return nullptr;
}

const char* SmallSqliteTable::getValue(int row, int column) const
{
    char** cells = getRow(row);
    if (!cells || column < 0 || column >= columns_) {
        return nullptr;
    }
    return cells[column];
}

SmallSqliteDb::~SmallSqliteDb()
{
    close();
}

bool SmallSqliteDb::open(const std::string& path, int flags)
{
    // Closing first keeps a second open from leaking the earlier connection.
    close();
    lastResult_ = 0;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        // SQLite can hand back a handle even when the open fails, so it is closed here; closing a
        // null handle does nothing.
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    return true;
}

bool SmallSqliteDb::create(const std::string& path, const std::string& sql)
{
    if (!open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        return false;
    }
    // sqlite3_exec runs every statement in the text; on failure the connection stays open.
    return execText(sql.c_str());
}

bool SmallSqliteDb::execText(const char* sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_ERR("sqlite3_exec(%s) failed, %s", sql, err ? err : "");
        // The message is allocated by SQLite and must go back through sqlite3_free, which ignores
        // null.
        sqlite3_free(err);
        return false;
    }
    return true;
}

void SmallSqliteDb::close()
{
    if (db_) {
        closeDb(db_);
        db_ = nullptr;
    }
}

bool SmallSqliteDb::sync()
{
    if (!db_) {
        return false;
    }
    if (syncDb(db_) < 0) {
        OVRE_LOG_ERR("Error: sync db");
        return false;
    }
    return true;
}

bool SmallSqliteDb::getTable(SmallSqliteTable& table, const char* format, ...)
{
    // Emptied first, so a failed call leaves no old rows behind.
    table.clear();
    va_list args;
    va_start(args, format);
    SqliteText sql = formatSql(db_, lastResult_, format, args);
    va_end(args);
    if (!sql) {
        return false;
    }
    char* err = nullptr;
    // Fills the table's fields directly; the cells belong to the table from here on.
    int rc = sqlite3_get_table(db_, sql.get(), &table.cells_, &table.rows_, &table.columns_, &err);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_ERR("sqlite3_get_table(%s) failed, %s", sql.get(), err ? err : "");
        sqlite3_free(err);
        table.clear();
        return false;
    }
    return true;
}

bool SmallSqliteDb::exec(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SqliteText sql = formatSql(db_, lastResult_, format, args);
    va_end(args);
    return sql && execText(sql.get());
}

bool SmallSqliteDb::prepare(SqliteStmt& stmt, const char* sql, int length)
{
    // The old statement is released first, so stmt is empty on every failure.
    stmt.reset();
    if (!db_) {
        OVRE_LOG_ERR("db was not opened");
        return false;
    }
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, length, &raw, nullptr);
    // Taken into stmt before rc is checked, so any statement returned along with an error is still
    // released.
    stmt.reset(raw);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_DEBUG("prepare(%s) failed, %s", sql ? sql : "", sqlite3_errmsg(db_));
        stmt.reset();
        return false;
    }
    // An empty text prepares no statement, and that is no error.
    return stmt != nullptr;
}

int SmallSqliteDb::step(SqliteStmt& stmt)
{
    int rc = sqlite3_step(stmt.get());
    // SQLITE_ROW and SQLITE_DONE are normal outcomes; only other codes are recorded, and the
    // caller gets every code.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        lastResult_ = rc;
    }
    return rc;
}

bool SmallSqliteDb::bind(SqliteStmt& stmt, int index, int value)
{
    int rc = sqlite3_bind_int(stmt.get(), index, value);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_ERR("bind_int(%d, %d) failed, %s", index, value, sqlite3_errstr(rc));
        return false;
    }
    return true;
}

bool SmallSqliteDb::bind(SqliteStmt& stmt, int index, long long value)
{
    int rc = sqlite3_bind_int64(stmt.get(), index, value);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_ERR("bind_int64(%d, %lld) failed, %s", index, value, sqlite3_errstr(rc));
        return false;
    }
    return true;
}

bool SmallSqliteDb::bind(SqliteStmt& stmt, int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, and the explicit size keeps embedded NULs.
    int rc = sqlite3_bind_text64(stmt.get(), index, value.data(), value.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_ERR("bind_text(%d, %s) failed, %s", index, value.c_str(), sqlite3_errstr(rc));
        return false;
    }
    return true;
}

bool SmallSqliteDb::bind(SqliteStmt& stmt, int index, const char* value)
{
    int rc = sqlite3_bind_text(stmt.get(), index, value, -1, SQLITE_STATIC);
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_ERR("bind_text(%d, %s) failed, %s", index, value ? value : "", sqlite3_errstr(rc));
        return false;
    }
    return true;
}

bool SmallSqliteDb::reset(SqliteStmt& stmt)
{
    // sqlite3_reset returns the error of the statement's last failed step, so such a failure is
    // reported again here.
    int rc = sqlite3_reset(stmt.get());
    if (rc != SQLITE_OK) {
        lastResult_ = rc;
        OVRE_LOG_ERR("reset failed, %s", sqlite3_errstr(rc));
        return false;
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
