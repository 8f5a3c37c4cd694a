#pragma once
// A thin SQLite connection for the small stores of the backup library, and the
// result table of one sqlite3_get_table call.

#include <sqlite3.h>

#include <string>

#include "base/sqlite_stmt.h"

namespace OVRE {
namespace Backup {

class SmallSqliteTable {
public:
    SmallSqliteTable() = default;
    ~SmallSqliteTable();
    SmallSqliteTable(const SmallSqliteTable&) = delete;
    SmallSqliteTable& operator=(const SmallSqliteTable&) = delete;

    void clear();
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Row numbers are 0-based and skip the header row of column names.
    char** getRow(int row) const;
    const char* getValue(int row, const std::string& column) const;
    const char* getValue(int row, const char* column) const;
    const char* getValue(int row, int column) const;

private:
    friend class SmallSqliteDb;
    char** cells_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
};

class SmallSqliteDb {
public:
    SmallSqliteDb() = default;
    ~SmallSqliteDb();
    SmallSqliteDb(const SmallSqliteDb&) = delete;
    SmallSqliteDb& operator=(const SmallSqliteDb&) = delete;

    // Opens read-only by default: the stores live in backup targets, which this
    // system never changes, and a missing file is never created.
    bool open(const std::string& path, int flags = SQLITE_OPEN_READONLY);
    // Opens read-write (creating the file) and runs the schema text.
    bool create(const std::string& path, const std::string& sql);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    // The SQLite code of the last failed call.
    int lastResult() const { return lastResult_; }

    bool sync();
    // Statements are built with sqlite3_vmprintf: quote values with "%q", "%Q", "%w".
    bool getTable(SmallSqliteTable& table, const char* format, ...);
    bool exec(const char* format, ...);

    bool prepare(SqliteStmt& stmt, const char* sql, int length = -1);
    int step(SqliteStmt& stmt);
    bool bind(SqliteStmt& stmt, int index, int value);
    bool bind(SqliteStmt& stmt, int index, long long value);
    // Binds a copy of the whole text.
    bool bind(SqliteStmt& stmt, int index, const std::string& value);
    // Binds without copying: the text must live until the statement is reset or released.
    bool bind(SqliteStmt& stmt, int index, const char* value);
    bool reset(SqliteStmt& stmt);

private:
    bool execText(const char* sql);

    sqlite3* db_ = nullptr;
    int lastResult_ = 0;
};

}  // namespace Backup
}  // namespace OVRE
