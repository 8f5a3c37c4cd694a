// Opening a guard database and reading it; the table is in db_handle.h.

#include "ovrededup/guard/db_handle.h"

#include <unistd.h>

#include <set>

#include "base/db_util.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::sqliteFinalize;
using OVRE::Backup::sqlitePrepare;
using OVRE::Backup::SqliteStmt;

namespace ImgGuard {

namespace {

// Milliseconds: a locked database is waited on for up to six minutes before SQLite gives up as
// busy.
constexpr int kBusyTimeoutMs = 360000;
// How many times get() steps while SQLite answers SQLITE_PROTOCOL, one second apart.
constexpr int kMaxAttempts = 10;
// The largest valid tv_nsec; a stored mtime_nsec outside 0 to this bound marks the record damaged.
constexpr long long kMaxNsec = 999999999;
const char kTable[] = "file_info";
const char kNsecColumn[] = "mtime_nsec";
// checkSchema refuses a table that lacks any of these; mtime_nsec is optional and only switches
// statement variants.
const char* const kRequiredColumns[] = {"type", "name", "idx", "mtime", "size", "crc", "status", "check_status"};

// Used only for databases created in memory; the table has every column checkSchema wants, with
// mtime_nsec included.
const char kCreateTableSql[] =
    "CREATE TABLE IF NOT EXISTS file_info (type INTEGER NOT NULL, name TEXT, idx INTEGER, mtime INTEGER, "
    "size INTEGER, crc BLOB, status INTEGER, check_status INTEGER, mtime_nsec INTEGER);";
// Skipped for the upload log (tableOnly), so its in-memory table has no unique key and a key may
// repeat.
const char kCreateIndexSql[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS file_key_index ON file_info (type, name, idx); "
    "CREATE INDEX IF NOT EXISTS status_index ON file_info (status);";

// Resets a cached statement for its next use, whatever the outcome of this one.
class StmtReset {
public:
    explicit StmtReset(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~StmtReset()
    {
        // Clearing the bindings matters because text is bound SQLITE_STATIC: the statement must
        // not keep a pointer into a caller's string once the call returns.
        if (stmt_) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    StmtReset(const StmtReset&) = delete;
    StmtReset& operator=(const StmtReset&) = delete;

private:
    sqlite3_stmt* stmt_;
};

// SQLite's answer for a file that is not a database, or one whose pages do
// not hang together.
bool isDamage(int rc)
{
    // Masks an extended result code down to its primary code, so extended variants of the two
    // codes count as damage as well.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    // The text lives until the statement is stepped and reset within the call.
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds the three key columns at the given positions, stops at the first failing bind and returns
// its code.
int bindKey(sqlite3_stmt* stmt, const FileKey& key, int typeAt, int nameAt, int idxAt)
{
    int rc = sqlite3_bind_int(stmt, typeAt, static_cast<int>(key.type));
    if (rc == SQLITE_OK) {
        rc = bindText(stmt, nameAt, key.name);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_int64(stmt, idxAt, key.idx);
    }
    return rc;
}

std::string columnText(sqlite3_stmt* stmt, int column)
{
    // Empty and NULL columns both give an empty string without calling getColumnString.
    return sqlite3_column_bytes(stmt, column) > 0 ? getColumnString(stmt, column) : std::string();
}

}  // namespace

bool isKnownFileType(long long type)
{
    // Accepts every integer from FILE_TYPE_TARGET_FILE through FILE_TYPE_VERSION_LOG inclusive;
    // listRecords checks this before casting a stored type.
    return type >= FILE_TYPE_TARGET_FILE && type <= FILE_TYPE_VERSION_LOG;
}

bool addGuardSize(long long& total, long long part)
{
    long long sum = 0;
    // The sum goes to a scratch variable first, so on overflow total keeps its old value and the
    // caller gets false.
    if (__builtin_add_overflow(total, part, &sum)) {
        IMGERR(0, "Error: guard size total overflows [%lld + %lld]", total, part);
        return false;
    }
    total = sum;
    return true;
}

DbHandle::~DbHandle()
{
    flush();
}

bool DbHandle::checkInit() const
{
    if (!db_) {
        IMGERR(0, "DbHandle is not initialized");
        return false;
    }
    return true;
}

// Marks the error as a bad file for this database's path and logs what was wrong; used for schema
// gaps and out-of-range values alike.
void DbHandle::recordDamage(const std::string& what) const
{
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_, "");
    IMGERR(0, "Error: damaged guard database [%s]: %s", path_.c_str(), what.c_str());
}

void DbHandle::recordSqlError(int rc) const
{
    if (isDamage(rc)) {
        // The connection's message is more specific when there is one; without a connection,
        // SQLite's generic text for the code is used.
        recordDamage(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        return;
    }
    // Every other code is passed on as an SQL error for this path.
    ImgErrorCode::setSqlError(rc, path_, "");
}

bool DbHandle::init(SeqIdQueryFunc mapping, const std::string& path, bool createTable, bool tableOnly, bool flag)
{
    // Re-initialising closes whatever this handle had open, its cached statements included.
    flush();
    // A mapping being present turns flag_ on even when flag is false.
    flag_ = flag || static_cast<bool>(mapping);
    // The path names the database in every report from here on.
    path_ = path;
    if (createTable) {
        bool exists = false;
        bool isFolder = false;
        // Only a definite "does not exist" leads to memory; a failed existence check falls through
        // and tries to open the path.
        if (ImgOpenManager::checkExist(mapping, path, exists, isFolder) == 0 && !exists) {
            // The writer would create it empty; an empty one in memory answers the same.
            return openInMemory(tableOnly);
        }
    }
    db_ = ImgOpenManager::openDb(mapping, path);
    if (!db_) {
        IMGERR(0, "failed to open Db[%s]", path.c_str());
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    path_ = path;
    // A database that opens but lacks the table or columns fails here; the connection stays in db_
    // until flush.
    return checkSchema();
}

bool DbHandle::openInMemory(bool tableOnly)
{
    // The three steps stop at the first failure; the error text comes from the connection when
    // sqlite3_open_v2 produced one.
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, kCreateTableSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
        (!tableOnly && sqlite3_exec(db_, kCreateIndexSql, nullptr, nullptr, nullptr) != SQLITE_OK)) {
        IMGERR(0, "failed to create Table Db[%s], %s", path_.c_str(), db_ ? sqlite3_errmsg(db_) : "");
        return false;
    }
    // The created table includes mtime_nsec, so the nsec variants of the statements apply.
    hasNsec_ = true;
    return true;
}

// The table and every column a reader needs; the probe of mtime_nsec.
bool DbHandle::checkSchema()
{
    SqliteStmt stmt;
    int rc = sqlitePrepare(db_, "PRAGMA table_info(file_info);", stmt);
    std::set<std::string> columns;
    // Starts from the prepare result: a failed prepare skips the loop and reaches the error
    // branch; otherwise it steps until DONE or an error.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) {
            columns.insert(getColumnString(stmt.get(), 1));
        }
    }
    if (rc != SQLITE_DONE) {
        recordSqlError(rc);
        IMGERR(0, "failed to open Db[%s], %s", path_.c_str(), sqlite3_errmsg(db_));
        return false;
    }
    if (columns.empty()) {
        recordDamage(std::string("no table ") + kTable);
        return false;
    }
    for (const char* column : kRequiredColumns) {
        if (!columns.count(column)) {
            recordDamage(std::string("no column ") + column + " in table " + kTable);
            return false;
        }
    }
    // Databases without mtime_nsec are read with nanoseconds 0.
    hasNsec_ = columns.count(kNsecColumn) > 0;
    return true;
}

bool DbHandle::flush()
{
    bool ok = true;
    // Statements are finalized before the connection is closed, so closing does not meet open
    // statements of this handle.
    for (SqliteStmt& stmt : stmts_) {
        if (stmt && sqliteFinalize(stmt) != SQLITE_OK) {
            IMGERR(0, "failed to finalize[%s]", db_ ? sqlite3_errmsg(db_) : "");
            ok = false;
        }
    }
    if (db_) {
        if (closeDb(db_) != 0) {
            IMGERR(0, "Error: close db %s", path_.c_str());
            ok = false;
        }
        // db_ is cleared even when closing failed, so a second flush does nothing more.
        db_ = nullptr;
    }
    return ok;
}

std::string DbHandle::statementText(Slot slot) const
{
    // The nsec variants add mtime_nsec as the last column, which get reads as column 5 and
    // listRecords as column 7.
    const bool n = hasNsec_;
    switch (slot) {
    case SLOT_GET:
        return n ? "SELECT mtime, size, crc, status, check_status, mtime_nsec FROM file_info WHERE type=?1 and "
                   "name=?2 and idx=?3;"
                 : "SELECT mtime, size, crc, status, check_status FROM file_info WHERE type=?1 and name=?2 and "
                   "idx=?3;";
    case SLOT_LIST_STATUS:
        // LIMIT ?2,?3 is SQLite's offset-then-count form, matching the offset and count the list
        // methods bind.
        return n ? "SELECT type, name, idx, mtime, size, crc, status, mtime_nsec FROM file_info WHERE status = ?1 "
                   "limit ?2,?3;"
                 : "SELECT type, name, idx, mtime, size, crc, status FROM file_info WHERE status = ?1 limit ?2,?3;";
    case SLOT_LIST_TYPE:
    case SLOT_LIST_TYPE_DESC: {
        // Ascending lists follow the unique key's order; the descending variant orders by idx
        // alone.
        const std::string order = slot == SLOT_LIST_TYPE_DESC ? "idx DESC" : "type, name, idx";
        return std::string(n ? "SELECT type, name, idx, mtime, size, crc, status, mtime_nsec FROM file_info "
                             : "SELECT type, name, idx, mtime, size, crc, status FROM file_info ") +
               "WHERE type = ?1 ORDER BY " + order + " limit ?2,?3;";
    }
    case SLOT_COUNT_TYPE:
        return "SELECT COUNT(*) FROM file_info WHERE type=?1;";
    case SLOT_COUNT_STATUS:
        return "SELECT COUNT(*) FROM file_info WHERE status=?1;";
    case SLOT_COUNT_KEY:
        // The key statements treat idx as a lower bound: every row with the same type and name
        // whose idx is ?3 or more.
        return "SELECT COUNT(*) FROM file_info WHERE type=?1 and name=?2 and idx>=?3;";
    case SLOT_SIZE_TYPE:
        return "SELECT SUM(size) FROM file_info WHERE type=?1;";
    case SLOT_SIZE_TYPE_IDX:
        return "SELECT SUM(size) FROM file_info WHERE type=?1 and idx=?2;";
    case SLOT_SIZE_RANGE:
        return "SELECT SUM(size) FROM file_info WHERE type=?1 and name=?2 and idx>=?3;";
    case SLOT_FIND_IDX:
        return "SELECT idx FROM file_info WHERE type=?1 and name=?2 and idx>=?3 ORDER BY type, name, idx LIMIT 1 "
               "OFFSET ?4;";
    // SLOT_COUNT is the number of slots, not a statement, and gets the empty text.
    case SLOT_COUNT:
        break;
    }
    return std::string();
}

// Prepared on first use; the variant chosen then stays until flush().
sqlite3_stmt* DbHandle::statement(Slot slot)
{
    // Each slot is prepared at most once per open; since the text depends on hasNsec_, init
    // settles that before any statement is prepared.
    SqliteStmt& stmt = stmts_[slot];
    if (!stmt) {
        const int rc = sqlitePrepare(db_, statementText(slot).c_str(), stmt);
        if (rc != SQLITE_OK) {
            recordSqlError(rc);
            IMGERR(0, "failed to prepare select statement [%s]", sqlite3_errmsg(db_));
            IMGERR(0, "failed prepare SQL statement");
            return nullptr;
        }
    }
    return stmt.get();
}

bool DbHandle::get(const FileKey& key, timespec& mtime, long long& size, std::string& crc, FileStatus& status,
                   bool& checkNewer)
{
    status = FILE_STATUS_UNKNOWN;
    if (!checkInit()) {
        return false;
    }
    sqlite3_stmt* stmt = statement(SLOT_GET);
    if (!stmt) {
        return false;
    }
    StmtReset reset(stmt);
    // Starting at SQLITE_PROTOCOL makes the loop run at least once.
    int rc = SQLITE_PROTOCOL;
    for (int attempt = 0; attempt < kMaxAttempts && rc == SQLITE_PROTOCOL; ++attempt) {
        if (attempt > 0) {
            sleep(1);
            IMGERR(0, "Warning: do sqlite retry (%d times)", attempt);
        }
        // Reset before each attempt, so a statement left mid-step by the last attempt can be
        // stepped afresh.
        sqlite3_reset(stmt);
        // Bindings are redone on every attempt; positions 1 to 3 are type, name and idx.
        if (bindKey(stmt, key, 1, 2, 3) != SQLITE_OK) {
            recordSqlError(sqlite3_errcode(db_));
            IMGERR(0, "filed to bind for get()");
            return false;
        }
        rc = sqlite3_step(stmt);
    }
    if (rc == SQLITE_PROTOCOL) {
        IMGERR(0, "Error: sqlite retry too many times");
        return false;
    }
    // No row is not an error: false with FILE_STATUS_NONE lets callers tell a missing key from a
    // failure, whose status stays UNKNOWN.
    if (rc == SQLITE_DONE) {
        status = FILE_STATUS_NONE;
        return false;
    }
    if (rc != SQLITE_ROW) {
        recordSqlError(rc);
        IMGERR(0, "failed to select [%s]", sqlite3_errmsg(db_));
        return false;
    }
    const long long readSize = sqlite3_column_int64(stmt, 1);
    const long long nsec = hasNsec_ ? sqlite3_column_int64(stmt, 5) : 0;
    // Range checks run before any output is written, so a damaged row leaves the caller's values
    // as they were.
    if (readSize < 0 || nsec < 0 || nsec > kMaxNsec) {
        recordDamage("bad record " + key.toString());
        return false;
    }
    mtime.tv_sec = static_cast<time_t>(sqlite3_column_int64(stmt, 0));
    mtime.tv_nsec = static_cast<long>(nsec);
    size = readSize;
    // An empty or NULL crc leaves the caller's crc string unchanged instead of clearing it.
    if (sqlite3_column_bytes(stmt, 2) > 0) {
        crc = getColumnBlob(stmt, 2);
    }
    status = static_cast<FileStatus>(sqlite3_column_int(stmt, 3));
    // checkNewer compares check_status with mtime as plain integers: check_status 200 against
    // mtime 100 gives true.
    checkNewer = sqlite3_column_int64(stmt, 4) > sqlite3_column_int64(stmt, 0);
    return true;
}

bool DbHandle::get(const FileKey& key, timespec& mtime, long long& size, std::string& crc, FileStatus& status)
{
    bool checkNewer = false;
    return get(key, mtime, size, crc, status, checkNewer);
}

bool DbHandle::get(const FileKey& key, FileStatus& status)
{
    timespec mtime{0, 0};
    long long size = 0;
    std::string crc;
    // Only status reaches the caller; together with the return value it separates found, missing
    // and failed as in the full form.
    return get(key, mtime, size, crc, status);
}

// Every row of a list statement whose ?1 to ?3 are bound.
bool DbHandle::listRecords(sqlite3_stmt* stmt, std::list<DbRecord>& out)
{
    int rc = SQLITE_ROW;
    // Appends to out without clearing it; rows read before a damaged one stay in out when false is
    // returned.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const long long type = sqlite3_column_int64(stmt, 0);
        const long long size = sqlite3_column_int64(stmt, 4);
        const long long nsec = hasNsec_ ? sqlite3_column_int64(stmt, 7) : 0;
        DbRecord record;
        record.key.name = columnText(stmt, 1);
        record.key.idx = sqlite3_column_int64(stmt, 2);
        // Type, size and nsec are checked before the cast to FileType, so an unknown stored type
        // never becomes an enum value.
        if (!isKnownFileType(type) || size < 0 || nsec < 0 || nsec > kMaxNsec) {
            recordDamage("bad record of type " + std::to_string(type) + " idx " + std::to_string(record.key.idx));
            return false;
        }
        record.key.type = static_cast<FileType>(type);
        record.mtime.tv_sec = static_cast<time_t>(sqlite3_column_int64(stmt, 3));
        record.mtime.tv_nsec = static_cast<long>(nsec);
        record.size = size;
        // crc is read as a blob; empty or NULL gives an empty string.
        record.crc = sqlite3_column_bytes(stmt, 5) > 0 ? getColumnBlob(stmt, 5) : std::string();
        record.status = static_cast<FileStatus>(sqlite3_column_int(stmt, 6));
        out.push_back(std::move(record));
    }
    if (rc != SQLITE_DONE) {
        recordSqlError(rc);
        IMGERR(0, "failed to list record[%s]", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool DbHandle::listByStatus(FileStatus status, long long offset, int count, std::list<DbRecord>& out)
{
    if (!checkInit()) {
        return false;
    }
    sqlite3_stmt* stmt = statement(SLOT_LIST_STATUS);
    if (!stmt) {
        return false;
    }
    StmtReset reset(stmt);
    // Status goes to ?1, and offset and count go to ?2 and ?3 of LIMIT; a negative count makes
    // SQLite return every remaining row.
    if (sqlite3_bind_int(stmt, 1, static_cast<int>(status)) != SQLITE_OK ||
        sqlite3_bind_int64(stmt, 2, offset) != SQLITE_OK || sqlite3_bind_int(stmt, 3, count) != SQLITE_OK) {
        recordSqlError(sqlite3_errcode(db_));
        IMGERR(0, "filed to bind [%s]", sqlite3_errmsg(db_));
        return false;
    }
    return listRecords(stmt, out);
}

bool DbHandle::listByType(FileType type, long long offset, int count, bool descendingIdx, std::list<DbRecord>& out)
{
    if (!checkInit()) {
        return false;
    }
    // descendingIdx picks the slot, and so the ordering; each ordering is its own cached
    // statement.
    sqlite3_stmt* stmt = statement(descendingIdx ? SLOT_LIST_TYPE_DESC : SLOT_LIST_TYPE);
    if (!stmt) {
        return false;
    }
    StmtReset reset(stmt);
    if (sqlite3_bind_int(stmt, 1, static_cast<int>(type)) != SQLITE_OK ||
        sqlite3_bind_int64(stmt, 2, offset) != SQLITE_OK || sqlite3_bind_int(stmt, 3, count) != SQLITE_OK) {
        recordSqlError(sqlite3_errcode(db_));
        IMGERR(0, "filed to bind [%s]", sqlite3_errmsg(db_));
        return false;
    }
    return listRecords(stmt, out);
}

// Steps a bound count or sum once. A count or a sum of sizes below 0 can only
// come from a damaged database.
long long DbHandle::countStep(sqlite3_stmt* stmt, bool isSum)
{
    // An aggregate yields exactly one row, so anything but SQLITE_ROW is an error.
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        recordSqlError(rc);
        IMGERR(0, "failed to sqlite3_step [%s]", sqlite3_errmsg(db_));
        return -1;
    }
    // SUM over no matching rows is NULL, which sqlite3_column_int64 reads as 0, so an empty table
    // gives 0 and not an error.
    const long long value = sqlite3_column_int64(stmt, 0);
    if (value < 0) {
        recordDamage(std::string(isSum ? "negative size total " : "negative count ") + std::to_string(value));
        return -1;
    }
    return value;
}

// One prepared count or sum: `bind` sets its parameters and gives SQLite's code.
template <typename Bind>
long long DbHandle::boundValue(Slot slot, bool isSum, Bind bind)
{
    if (!checkInit()) {
        return -1;
    }
    sqlite3_stmt* stmt = statement(slot);
    if (!stmt) {
        return -1;
    }
    // The reset runs on every return below, so the cached statement is clean for its next caller.
    StmtReset reset(stmt);
    if (bind(stmt) != SQLITE_OK) {
        IMGERR(0, "failed to bind [%s]", sqlite3_errmsg(db_));
        // A bind failure only attaches the path to the error code; no SQL error is recorded.
        ImgErrorCode::addOpt(path_);
        return -1;
    }
    return countStep(stmt, isSum);
}

// The count of rows with the type, or -1 on any failure; the other count and size methods below
// return values the same way.
long long DbHandle::countByType(FileType type)
{
    return boundValue(SLOT_COUNT_TYPE, false,
                      [type](sqlite3_stmt* stmt) { return sqlite3_bind_int(stmt, 1, static_cast<int>(type)); });
}

long long DbHandle::countByStatus(FileStatus status)
{
    return boundValue(SLOT_COUNT_STATUS, false,
                      [status](sqlite3_stmt* stmt) { return sqlite3_bind_int(stmt, 1, static_cast<int>(status)); });
}

long long DbHandle::countByFileKey(const FileKey& key)
{
    return boundValue(SLOT_COUNT_KEY, false, [&key](sqlite3_stmt* stmt) { return bindKey(stmt, key, 1, 2, 3); });
}

long long DbHandle::getSizeByType(FileType type)
{
    return boundValue(SLOT_SIZE_TYPE, true,
                      [type](sqlite3_stmt* stmt) { return sqlite3_bind_int(stmt, 1, static_cast<int>(type)); });
}

long long DbHandle::getSizeByTypeIdx(FileType type, long long idx)
{
    return boundValue(SLOT_SIZE_TYPE_IDX, true, [type, idx](sqlite3_stmt* stmt) {
        // Binds ?2 before ?1; SQLite cares only about positions, not the order of binding.
        const int rc = sqlite3_bind_int64(stmt, 2, idx);
        return rc != SQLITE_OK ? rc : sqlite3_bind_int(stmt, 1, static_cast<int>(type));
    });
}

long long DbHandle::getRangeSizeByType(FileType type, const std::string& name, long long idx)
{
    // The name is captured by reference and bound SQLITE_STATIC; it outlives the step because
    // boundValue finishes before this call returns.
    return boundValue(SLOT_SIZE_RANGE, true, [type, &name, idx](sqlite3_stmt* stmt) {
        int rc = bindText(stmt, 2, name);
        if (rc == SQLITE_OK) {
            rc = sqlite3_bind_int64(stmt, 3, idx);
        }
        return rc != SQLITE_OK ? rc : sqlite3_bind_int(stmt, 1, static_cast<int>(type));
    });
}

// A whole-table total, prepared for this one call; out untouched on failure.
bool DbHandle::wholeTableValue(const char* sql, long long& out)
{
    if (!checkInit()) {
        return false;
    }
    // Prepared and finalized within this call instead of being cached in stmts_.
    SqliteStmt stmt;
    int rc = sqlitePrepare(db_, sql, stmt);
    if (rc != SQLITE_OK) {
        recordSqlError(rc);
        IMGERR(0, "failed to prepare select statement [%s]", sqlite3_errmsg(db_));
        return false;
    }
    // COUNT goes through countStep with isSum true as well, so a negative count is reported as a
    // negative size total.
    const long long value = countStep(stmt.get(), true);
    if (value < 0) {
        return false;
    }
    out = value;
    return true;
}

bool DbHandle::countAllType(long long& out)
{
    return wholeTableValue("SELECT COUNT(*) FROM file_info;", out);
}

bool DbHandle::getAllTypeSize(long long& out)
{
    return wholeTableValue("SELECT SUM(size) FROM file_info;", out);
}

// Returns 1 with idx set, 0 when no row matches, and -1 on error; once past the prepare, idx is -1
// in the last two cases.
int DbHandle::findIdx(FileType type, const std::string& name, long long fromIdx, long long offset, long long& idx)
{
    if (!checkInit()) {
        return -1;
    }
    sqlite3_stmt* stmt = statement(SLOT_FIND_IDX);
    if (!stmt) {
        return -1;
    }
    StmtReset reset(stmt);
    idx = -1;
    // The name is bound in place: it must outlive the step.
    if (sqlite3_bind_int(stmt, 1, static_cast<int>(type)) != SQLITE_OK || bindText(stmt, 2, name) != SQLITE_OK ||
        sqlite3_bind_int64(stmt, 3, fromIdx) != SQLITE_OK || sqlite3_bind_int64(stmt, 4, offset) != SQLITE_OK) {
        IMGERR(0, "sqlErr[%s]", sqlite3_errmsg(db_));
        return -1;
    }
    // Example: with rows at idx 2, 5 and 9 for the type and name, fromIdx 3 and offset 1 give idx
    // 9, since the rows at or above 3 are 5 and 9 and OFFSET 1 skips 5.
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        idx = sqlite3_column_int64(stmt, 0);
        return 1;
    }
    if (rc == SQLITE_DONE) {
        return 0;
    }
    IMGERR(0, "sqlErr[%s]", sqlite3_errmsg(db_));
    return -1;
}

}  // namespace ImgGuard
