/*
 * Helpers for the engine's SQLite connections. They set the synchronous level, sync a database in
 * the way its journal mode needs, and summarise table version_list as one text. They also measure
 * a file's free pages and record a connection's error. Each one logs and returns -1 or an empty
 * result on failure, and prepared statements live in SqliteStmt objects that are released before
 * the connection is used further or closed.
 */
#include "ovrededup/core/img_db_util.h"

#include <cstring>

#include "base/db_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/convert.h"

using OVRE::Backup::sqlitePrepare;
using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;

namespace {

// Busy timeout for queryDbFreeSize: 360000 ms, six minutes of retrying a locked file.
const int kBusyTimeoutMs = 360000;

}  // namespace

int setDbSync(sqlite3* db, ImgDbSync level)
{
    if (!db) {
        IMGERR(0, "Error: null input DB");
        return -1;
    }
    // Levels 0 to 2 go to SQLite as their own numbers; any other value is sent as -1.
    int value = (level >= IMG_DB_SYNC_OFF && level <= IMG_DB_SYNC_FULL) ? static_cast<int>(level) : -1;
    const SqliteText sql(sqlite3_mprintf("PRAGMA main.synchronous = %d;", value));
    // sqlite3_mprintf returns null when it cannot allocate, which is reported as SQLITE_NOMEM
    // without running anything.
    int rc = sql ? sqlite3_exec(db, sql.get(), nullptr, nullptr, nullptr) : SQLITE_NOMEM;
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: set DB sync %d failed (%s)", value, sqlite3_errmsg(db));
        return -1;
    }
    return 0;
}

int doDbSync(sqlite3* db, ImgDbSync level)
{
    if (!db) {
        IMGERR(0, "Error: null input DB");
        return -1;
    }
    bool wal = false;
    int rc = SQLITE_OK;
    SqliteStmt stmt;
    // A failed prepare or step only logs: wal stays false and the database takes the syncDb path
    // below.
    rc = sqlitePrepare(db, "PRAGMA journal_mode;", stmt);
    if (rc != SQLITE_OK) {
        PROTO_LOG("failed to prepare [%s]", sqlite3_errmsg(db));
    } else if (sqlite3_step(stmt.get()) != SQLITE_ROW) {
        PROTO_LOG("failed to step [%s]", sqlite3_errmsg(db));
    } else {
        const unsigned char* mode = sqlite3_column_text(stmt.get(), 0);
        // SQLite reports the journal mode in lower case, so "wal" is matched exactly.
        wal = mode && strcmp(reinterpret_cast<const char*>(mode), "wal") == 0;
    }
    // The statement is released before the sync, so no statement of this function is still open on
    // the connection while the level is set or the file flushed.
    stmt.reset();
    if (wal) {
        if (setDbSync(db, level) < 0) {
            IMGERR(0, "Error: set db full sync");
            return -1;
        }
        return 0;
    }
    if (syncDb(db) < 0) {
        IMGERR(0, "Error: sync db");
        return -1;
    }
    return 0;
}

int DBMagicStringGet(sqlite3* db, std::string& out)
{
    out.clear();
    if (!db) {
        IMGERR(0, "Error: pDB is NULL\n");
        return -1;
    }
    static const char* const kSql =
        "SELECT COUNT(*), SUM(size), SUM(mtime_sec), SUM(mtime_nsec), SUM(ctime_sec), SUM(ctime_nsec) "
        "FROM version_list;";
    int rc = SQLITE_OK;
    SqliteStmt stmt;
    rc = sqlitePrepare(db, kSql, stmt);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for client's last version-list DB Magic query failed %d %s %s\n", rc,
               kSql, sqlite3_errmsg(db));
        return -1;
    }
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        IMGERR(0, "Error: magic string query for lastDB failed [%s]", sqlite3_errmsg(db));
        ImgErrorCode::setSqlError(rc, "", "");
        return -1;
    }
    // With no rows the SUMs are NULL and read as 0, so the count check returns an empty string
    // instead of "0|0|0|0|0|0".
    if (sqlite3_column_int64(stmt.get(), 0) == 0) {
        return 0;
    }
    // The six columns of the SELECT are joined with "|": two rows of size 10 and 20 start the text
    // with "2|30|".
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            out += "|";
        }
        out += IntToStr(static_cast<long long>(sqlite3_column_int64(stmt.get(), i)));
    }
    return 0;
}

long long queryDbFreeSize(const std::string& path)
{
    sqlite3* db = nullptr;
    // Only a question: the file is never changed nor created.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        IMGERR(0, "Error: failed open DB");
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    long long result = -1;
    {
        SqliteStmt pageSize;
        int rc = sqlitePrepare(db, "PRAGMA main.page_size;", pageSize);
        if (rc != SQLITE_OK) {
            IMGERR(0, "Error: sqlite3_prepare_v2 for DB failed (%s) (%s)", sqlite3_errmsg(db),
                   "PRAGMA main.page_size;");
        }
        SqliteStmt freeCount;
        if (rc == SQLITE_OK) {
            rc = sqlitePrepare(db, "PRAGMA main.freelist_count;", freeCount);
            if (rc != SQLITE_OK) {
                IMGERR(0, "Error: sqlite3_prepare_v2 for DB failed (%s) (%s)", sqlite3_errmsg(db),
                       "PRAGMA main.freelist_count;");
            }
        }
        if (rc == SQLITE_OK) {
            // Either step failing leaves result at -1.
            if (sqlite3_step(pageSize.get()) != SQLITE_ROW || sqlite3_step(freeCount.get()) != SQLITE_ROW) {
                IMGERR(0, "Error: query DB failed (%s) (%s)", sqlite3_errmsg(db), path.c_str());
            } else {
                // Example: a page size of 4096 and 10 free pages give 40960 bytes.
                result = static_cast<long long>(sqlite3_column_int64(pageSize.get(), 0)) *
                         static_cast<long long>(sqlite3_column_int64(freeCount.get(), 0));
            }
        }
    }
    // A failed close is only logged; the computed size is still returned.
    if (closeDb(db) < 0) {
        IMGERR(0, "Error: close db %s", path.c_str());
    }
    return result;
}

void log_db_error(sqlite3* db)
{
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    // A null connection is recorded as SQLITE_MISUSE with an empty name; otherwise the name is the
    // file of the main database.
    ImgErrorCode::setSqlError(db ? sqlite3_errcode(db) : SQLITE_MISUSE, name ? name : "", "");
}
