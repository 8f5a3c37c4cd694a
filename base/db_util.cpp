#include "base/db_util.h"

#include <cstring>

#include "base/logging.h"
#include "base/sqlite_stmt.h"

namespace {

// Used by the path overload: 360000 ms, six minutes of retrying while another connection holds a
// lock.
const int kBusyTimeoutMs = 360000;

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;

}  // namespace

std::string getColumnString(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    if (!text) {
        return std::string();
    }
    // The length is read after the text call, as SQLite requires, so embedded NUL bytes are kept.
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

std::string getColumnBlob(sqlite3_stmt* stmt, int column)
{
    const void* blob = sqlite3_column_blob(stmt, column);
    if (!blob) {
        return std::string();
    }
    // A zero-length blob also gives a null pointer, so it and SQL NULL both come back empty.
    return std::string(static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
}

int hasDbColumn(sqlite3* db, const std::string& table, const std::string& column, bool& has,
                int& result)
{
    has = false;
    if (!db) {
        OVRE_LOG_ERR("Error: null input DB");
        return -1;
    }
    // %w doubles any double quote in the table name, keeping it one quoted identifier.
    SqliteText sql(sqlite3_mprintf("PRAGMA table_info(\"%w\");", table.c_str()));
    if (!sql) {
        result = SQLITE_NOMEM;
        OVRE_LOG_ERR("sqlite3_mprintf failed, %m");
        return -1;
    }
    SqliteStmt stmt;
    result = OVRE::Backup::sqlitePrepare(db, sql.get(), stmt);
    if (result != SQLITE_OK) {
        OVRE_LOG_ERR("Error: sqlite3_prepare_v2 column check failed %d %s\n", result, sql.get());
        return -1;
    }
    // Column 1 of each table_info row is the column name. The match is exact and case-sensitive,
    // and a break leaves result at SQLITE_ROW.
    while ((result = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string name = getColumnString(stmt.get(), 1);
        if (!name.empty() && name == column) {
            has = true;
            break;
        }
    }
    // A table that does not exist yields no rows: has stays false and 0 is returned.
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        OVRE_LOG_ERR("Error: column check query failed %s", sqlite3_errmsg(db));
        return -1;
    }
    return 0;
}

int AddDbColumn(sqlite3* db, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint, int& result)
{
    result = SQLITE_ERROR;
    bool has = false;
    if (hasDbColumn(db, table, column, has, result) < 0) {
        OVRE_LOG_ERR("Error: hasDbColumn failed");
        return -1;
    }
    if (has) {
        return 0;
    }
    // Only the names are quoted with %w; type and constraint go in through %s as raw SQL.
    SqliteText sql(sqlite3_mprintf("ALTER TABLE \"%w\" ADD COLUMN \"%w\" %s %s;", table.c_str(),
                                   column.c_str(), type.c_str(), constraint.c_str()));
    if (!sql) {
        result = SQLITE_NOMEM;
        OVRE_LOG_ERR("sqlite3_mprintf failed, %m");
        return -1;
    }
    if (sqlite3_exec(db, sql.get(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        result = sqlite3_errcode(db);
        OVRE_LOG_ERR("Error: adding column failed %s", sqlite3_errmsg(db));
        return -1;
    }
    return 1;
}

int AddDbColumn(const std::string& path, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint, int& result)
{
    sqlite3* db = nullptr;
    // Adding a column to a database that is not there makes no sense: never create one.
    result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (result != SQLITE_OK) {
        OVRE_LOG_ERR("Error: db open failed [%s]", path.c_str());
        // sqlite3_open_v2 can hand back a connection even when it fails, so it is closed here.
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int ret = AddDbColumn(db, table, column, type, constraint, result);
    closeDb(db);
    return ret;
}

int syncDb(sqlite3* db)
{
    if (!db) {
        OVRE_LOG_ERR("Error: null input DB");
        return -1;
    }
    const char* path = sqlite3_db_filename(db, "main");
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        OVRE_LOG_ERR("Error: failed to get fd (%s), path %s", sqlite3_errmsg(db), path ? path : "");
        return -1;
    }
    // Calls the VFS file's sync directly, flushing only the main database file, outside any
    // transaction.
    if (file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) != SQLITE_OK) {
        OVRE_LOG_ERR("Error: failed to sync DB (%s), path %s, %m", sqlite3_errmsg(db), path ? path : "");
        return -1;
    }
    return 0;
}

int closeDb(sqlite3* db)
{
    if (!db) {
        OVRE_LOG_ERR("Error: null input DB");
        return -1;
    }
    if (sqlite3_close(db) == SQLITE_OK) {
        return 0;
    }
    // The file name is copied while the handle is still open, for both log lines.
    std::string path = sqlite3_db_filename(db, "main") ? sqlite3_db_filename(db, "main") : "";
    OVRE_LOG_ERR("Error: failed to sqlite3_close (%s), path %s", sqlite3_errmsg(db), path.c_str());
    if (sqlite3_close_v2(db) != SQLITE_OK) {
        OVRE_LOG_ERR("Error: failed to sqlite3_close_v2 (%s), path %s", sqlite3_errmsg(db), path.c_str());
    }
    return -1;
}
