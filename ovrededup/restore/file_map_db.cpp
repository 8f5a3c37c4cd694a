/*
 * Gives read-only access to the SQLite table mapping pool file ids to content checksums and
 * reference counts. `open` prepares the three lookups and fails as a whole if any of them fails;
 * the count statement is prepared on first use. Each lookup resets, binds, steps once and resets
 * again. `selectAll` is a cursor that keeps its position between calls. Every write call only logs
 * and returns -1.
 */
#include "ovrededup/restore/file_map_db.h"

#include "base/db_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_error_code.h"

namespace {

// 360000 ms is six minutes of waiting on a locked database before a step fails with SQLITE_BUSY.
const int kBusyTimeoutMs = 360000;

// Indexed by Stmt, so the order must match STMT_BY_CHECKSUM, STMT_BY_ID, STMT_ALL_ROWS,
// STMT_TOTAL.
const char* const kSql[] = {
    "SELECT id, count FROM file_pool_map WHERE checksum=?1;",
    "SELECT checksum, count FROM file_pool_map WHERE id=?1;",
    "SELECT id, checksum, count FROM file_pool_map;",
    "SELECT COUNT(*) FROM file_pool_map;",
};

}  // namespace

const char* const FileMapDb::CREATE_SQL =
    "CREATE TABLE IF NOT EXISTS file_pool_map(id INTEGER UNIQUE, checksum BLOB PRIMARY KEY NOT NULL, count INTEGER);";

FileMapDb::~FileMapDb()
{
    free();
}

int FileMapDb::open(const SeqIdQueryFunc& func, const std::string& path)
{
    // Opening again would overwrite the handle and the statements of the database already open.
    if (db_ != nullptr) {
        IMGERR(0, "Error: DB has been opened");
        return -1;
    }
    if (path.empty()) {
        IMGERR(0, "Error: input path is empty");
        return -1;
    }
    db_ = ImgOpenManager::openDb(func, path, SQLITE_OPEN_READONLY);
    if (db_ == nullptr) {
        IMGERR(0, "Error: opening db %s failed", path.c_str());
        return -1;
    }
    // Set before preparing, so the error record of a failed prepare names this database.
    path_ = path;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // STMT_TOTAL is left out here. Because a failed prepare closes everything, an open object has
    // all three lookups ready, and the query functions use them without a null check.
    for (Stmt which : {STMT_BY_CHECKSUM, STMT_BY_ID, STMT_ALL_ROWS}) {
        if (statement(which) == nullptr) {
            free();
            return -1;
        }
    }
    return 0;
}

sqlite3_stmt* FileMapDb::statement(Stmt which)
{
    // Cached after the first prepare. A failed prepare leaves the slot empty, so the next call
    // tries again.
    if (stmts_[which] != nullptr) {
        return stmts_[which].get();
    }
    const int rc = OVRE::Backup::sqlitePrepare(db_, kSql[which], stmts_[which]);
    if (rc != SQLITE_OK) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: sqlite3_prepare_v2 for (%s) failed (%s)", kSql[which], sqlite3_errmsg(db_));
    }
    return stmts_[which].get();
}

int FileMapDb::free()
{
    // The statements belong to the connection and are released before it is closed.
    for (OVRE::Backup::SqliteStmt& stmt : stmts_) {
        stmt.reset();
    }
    int result = 0;
    // A second call finds db_ null and just returns 0, so the destructor after an explicit free
    // closes nothing twice.
    if (db_ != nullptr && closeDb(db_) != 0) {
        IMGERR(0, "Error: close db %s", path_.c_str());
        result = -1;
    }
    db_ = nullptr;
    path_.clear();
    return result;
}

bool FileMapDb::openedOrLog() const
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: no init()");
        return false;
    }
    return true;
}

int FileMapDb::stepOne(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        return 1;
    }
    if (rc == SQLITE_DONE) {
        return 0;
    }
    // Any code besides ROW and DONE, such as SQLITE_BUSY after the timeout, is an error.
    ImgErrorCode::setSqlError(rc, path_, "");
    IMGERR(0, "Error: query on %s failed (%s)", path_.c_str(), sqlite3_errmsg(db_));
    return -1;
}

int FileMapDb::query(const std::string& checksum, long long& id, long long& count)
{
    if (!openedOrLog()) {
        return -1;
    }
    sqlite3_stmt* stmt = stmts_[STMT_BY_CHECKSUM].get();
    sqlite3_reset(stmt);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the checksum need not outlive the call.
    sqlite3_bind_blob(stmt, 1, checksum.data(), static_cast<int>(checksum.size()), SQLITE_TRANSIENT);
    const int found = stepOne(stmt);
    if (found == 1) {
        id = sqlite3_column_int64(stmt, 0);
        count = sqlite3_column_int64(stmt, 1);
    }
    // Resetting after reading keeps the statement from holding the database open between lookups.
    sqlite3_reset(stmt);
    return found;
}

int FileMapDb::query(long long id, std::string& checksum, long long& count)
{
    if (!openedOrLog()) {
        return -1;
    }
    sqlite3_stmt* stmt = stmts_[STMT_BY_ID].get();
    sqlite3_reset(stmt);
    sqlite3_bind_int64(stmt, 1, id);
    const int found = stepOne(stmt);
    if (found == 1) {
        checksum = getColumnBlob(stmt, 0);
        count = sqlite3_column_int64(stmt, 1);
    }
    sqlite3_reset(stmt);
    return found;
}

int FileMapDb::selectAll(long long& id, std::string& checksum, long long& count)
{
    if (!openedOrLog()) {
        return -1;
    }
    sqlite3_stmt* stmt = stmts_[STMT_ALL_ROWS].get();
    // No reset while rows remain, so the position carries over to the next call. Example: two rows
    // give 1, 1, 0, and then 1 again from the top.
    const int found = stepOne(stmt);
    if (found == 1) {
        id = sqlite3_column_int64(stmt, 0);
        checksum = getColumnBlob(stmt, 1);
        count = sqlite3_column_int64(stmt, 2);
        return 1;
    }
    // The next call starts over.
    sqlite3_reset(stmt);
    return found;
}

int FileMapDb::countTotal(long long& total)
{
    if (!openedOrLog()) {
        return -1;
    }
    sqlite3_stmt* stmt = statement(STMT_TOTAL);
    if (stmt == nullptr) {
        return -1;
    }
    const int found = stepOne(stmt);
    if (found == 1) {
        total = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_reset(stmt);
    // COUNT(*) yields one row, so 0 here means success with total set.
    return found < 0 ? -1 : 0;
}

// A closed database logs "no init" instead of naming a path.
int FileMapDb::refuseWrite() const
{
    if (!openedOrLog()) {
        return -1;
    }
    IMGERR(0, "Error: file pool map DB %s is opened for restore only", path_.c_str());
    return -1;
}

int FileMapDb::insert(long long, const std::string&, long long)
{
    return refuseWrite();
}

int FileMapDb::addRefCount(long long, long long)
{
    return refuseWrite();
}

int FileMapDb::remove(long long)
{
    return refuseWrite();
}

// Static and needs no open connection: creating the table is refused outright.
int FileMapDb::createTable(const std::string& path)
{
    IMGERR(0, "Error: creating file pool map DB %s refused: targets are never written", path.c_str());
    return -1;
}
