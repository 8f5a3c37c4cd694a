/*
 * Keeps a scratch SQLite set of folders and the file names wanted in each, so a caller can add
 * pairs, walk every folder, then list one folder's names. init only fixes the file path. The first
 * open of the object's life deletes any file left there, builds the two tables and an index,
 * prepares five statements and starts one exclusive transaction that every later insert runs in.
 * close and the destructor commit that transaction, finalize the statements, sync the file once
 * and close it. The walk statements stay mid-step between calls, so each call returns the next
 * row.
 */
#include "ovrededup/cloud/virtual_dir.h"

#include <unistd.h>

#include <cerrno>

#include "base/db_util.h"
#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/exclusive_transaction.h"
#include "ovrededup/core/img_db_util.h"

using OVRE::Backup::SqliteStmt;

// Logs through the engine's ImgErr line, used where a failed transaction end is reported.
#define VDIR_TXN_ERR(fmt, ...) OVRE_ENGINE_LINE(ImgErr, 0, fmt, ##__VA_ARGS__)

namespace OVRE {
namespace Dedup {
namespace Cloud {

const std::string VirtualDir::virtualDirDBName_ = "virtual_dir";

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string need not outlive the step.
// The explicit length binds the whole string.
int bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    return sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Resets and unbinds a statement when the guard leaves scope, so every return path leaves the
// statement ready for its next use.
struct StmtReset {
    sqlite3_stmt* stmt;
    ~StmtReset()
    {
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

// One step of a one-column text statement.
bool read_path(sqlite3_stmt* stmt, std::string& text, bool& hasRow)
{
    // Any result other than a row or done counts as a failure. The caller decides whether to reset
    // the statement.
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        text = getColumnString(stmt, 0);
        hasRow = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        hasRow = false;
        return true;
    }
    CLOUD_ERR("Error: update failed");
    return false;
}

bool execSql(sqlite3* db, const char* sql, std::string& message)
{
    char* raw = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &raw);
    // The message is copied before sqlite3_free releases SQLite's buffer; a null buffer yields an
    // empty message.
    message = raw ? raw : "";
    sqlite3_free(raw);
    return rc == SQLITE_OK;
}

}  // namespace

VirtualDir::~VirtualDir()
{
    // If closeDB fails partway, db_.db can still be set. The block below then finalizes the
    // statements and closes the handle without a commit.
    if (db_.opened && !closeDB(db_)) {
        CLOUD_ERR("Error: closeDB");
    }
    if (db_.db) {
        closeStatement(db_);
        if (closeDb(db_.db) != 0) {
            CLOUD_ERR("Error: close db %s", db_.path.c_str());
        }
        db_.db = nullptr;
    }
}

bool VirtualDir::init(const std::string& folder, int debugLevel)
{
    // No file is touched here. open creates or reuses the file at this path.
    db_.path = OVRE::Backup::Path::join(folder, virtualDirDBName_);
    debugLevel_ = debugLevel;
    return true;
}

bool VirtualDir::open()
{
    if (db_.opened) {
        return true;
    }
    // openDB leaves the exclusive transaction open on success, so every later addPath joins it
    // until close.
    if (!openDB(db_)) {
        CLOUD_ERR("failed to open db [%s] failed", db_.path.c_str());
        return false;
    }
    db_.opened = true;
    return true;
}

bool VirtualDir::close()
{
    if (!db_.opened) {
        return true;
    }
    if (!closeDB(db_)) {
        CLOUD_ERR("Error: closeDB");
        return false;
    }
    db_.opened = false;
    return true;
}

bool VirtualDir::remove(bool mustExist)
{
    // With no path from init there is nothing to delete.
    if (db_.path.empty()) {
        return true;
    }
    if (db_.opened) {
        // Closing first commits and releases the handle, so the file is not unlinked while in use.
        if (!closeDB(db_)) {
            CLOUD_ERR("Error: closeDB");
            return false;
        }
        db_.opened = false;
    }
    // A missing file counts as success only when mustExist is false. openDB relies on this to
    // clear a leftover file that may not exist.
    if (unlink(db_.path.c_str()) != 0 && (mustExist || errno != ENOENT)) {
        CLOUD_ERR("failed to unlink [%s], err=[%m]", db_.path.c_str());
        return false;
    }
    // Clearing created makes the next open start a fresh, empty set.
    db_.created = false;
    return true;
}

bool VirtualDir::searchDirID(VirtualDirDB& d, const std::string& folder, bool& found, long long& id)
{
    sqlite3_stmt* stmt = d.searchDirId.get();
    const StmtReset reset{stmt};
    if (bindText(stmt, 1, folder) != SQLITE_OK) {
        CLOUD_ERR("Error: binding relative path: [%s] info failed (%s)", folder.c_str(), sqlite3_errmsg(d.db));
        return false;
    }
    // found is set only when a row comes back. The guard resets the statement afterwards, so it
    // can be run again at once.
    found = false;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        found = true;
        id = sqlite3_column_int64(stmt, 0);
    }
    return true;
}

bool VirtualDir::addPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    if (!db_.opened) {
        CLOUD_ERR("Error: not open");
        return false;
    }
    bool found = false;
    long long id = -1;
    if (!searchDirID(db_, folder, found, id)) {
        CLOUD_ERR("Error: pSearchDirID (%s)", sqlite3_errmsg(db_.db));
        return false;
    }
    // Both insert statements are reset on every return below, including the error returns.
    const StmtReset resetDir{db_.insertDir.get()};
    const StmtReset resetFile{db_.insertFile.get()};
    if (!found) {
        if (debugLevel_ >= 0) {
            CLOUD_ERR("INSERT INTO virtual_dir (id, relative_path) VALUES (NULL, %s)", folder.c_str());
        }
        if (bindText(db_.insertDir.get(), 1, folder) != SQLITE_OK) {
            CLOUD_ERR("Error: binding relative path: [%s] info failed (%s)", folder.c_str(), sqlite3_errmsg(db_.db));
            return false;
        }
        // The row's id comes from AUTOINCREMENT, so it is read back by a second search rather than
        // taken from the insert.
        if (sqlite3_step(db_.insertDir.get()) != SQLITE_DONE) {
            CLOUD_ERR("Error: binding relative path: [%s], insert failed (%s)", folder.c_str(),
                      sqlite3_errmsg(db_.db));
            return false;
        }
        if (!searchDirID(db_, folder, found, id)) {
            CLOUD_ERR("Error: pSearchDirID (%s)", sqlite3_errmsg(db_.db));
            return false;
        }
        if (!found || id == -1) {
            CLOUD_ERR("Error: not found dir [%s], dirID: [%d]", folder.c_str(), static_cast<int>(id));
            return false;
        }
    }
    // INSERT OR IGNORE makes a repeated pair a success. For example, addPath("a/b","x") twice
    // first creates folder row 1 and file row (1,"x"); the second call finds id 1, and its insert
    // is ignored.
    sqlite3_stmt* insert = db_.insertFile.get();
    if (sqlite3_bind_int64(insert, 1, id) != SQLITE_OK) {
        CLOUD_ERR("Error: binding id: [%lld] info failed (%s)", id, sqlite3_errmsg(db_.db));
        return false;
    }
    if (bindText(insert, 2, name) != SQLITE_OK) {
        CLOUD_ERR("Error: binding dir path: [%s] info failed (%s)", name.c_str(), sqlite3_errmsg(db_.db));
        return false;
    }
    if (sqlite3_step(insert) != SQLITE_DONE) {
        CLOUD_ERR("Error: Insert id: [%lld], file path: [%s] info failed (%s)", id, name.c_str(),
                  sqlite3_errmsg(db_.db));
        return false;
    }
    return true;
}

bool VirtualDir::enumDir(std::string& folder, bool& hasRow)
{
    if (!db_.opened) {
        CLOUD_ERR("Error: not open");
        return false;
    }
    // allDirs is not reset between rows, so successive calls return successive folders.
    sqlite3_stmt* stmt = db_.allDirs.get();
    if (!read_path(stmt, folder, hasRow)) {
        CLOUD_ERR("Error: read path");
        sqlite3_reset(stmt);
        return false;
    }
    // At the end of the walk, the reset makes the next call start again from the first folder.
    if (!hasRow) {
        sqlite3_reset(stmt);
    }
    return true;
}

bool VirtualDir::openDir(const std::string& folder)
{
    if (folder.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    // Unlike addPath and enumDir, this method opens the set itself if it is not open yet.
    if (!open()) {
        return false;
    }
    bool found = false;
    long long id = -1;
    if (!searchDirID(db_, folder, found, id)) {
        CLOUD_ERR("Error: pSearchDirID (%s)", sqlite3_errmsg(db_.db));
        return false;
    }
    // An unknown folder is bound as id -1. No row carries that id, because addPath takes every
    // vdir_id from virtual_dir, so readDir returns no names.
    if (!found) {
        id = -1;
    }
    // The reset ends any listing still in progress before the new id is bound.
    sqlite3_reset(db_.dirContents.get());
    if (sqlite3_bind_int64(db_.dirContents.get(), 1, id) != SQLITE_OK) {
        CLOUD_ERR("Error: binding dir path: [%lld] info failed (%s)", id, sqlite3_errmsg(db_.db));
        return false;
    }
    return true;
}

bool VirtualDir::readDir(std::string& name, bool& hasRow)
{
    // This checks only that the statement was prepared, not the opened flag. It reads rows of the
    // folder bound by the last openDir.
    if (!db_.dirContents) {
        CLOUD_ERR("Error: not open");
        return false;
    }
    return read_path(db_.dirContents.get(), name, hasRow);
}

bool VirtualDir::closeDir()
{
    if (!db_.dirContents) {
        return true;
    }
    // The binding is kept after the reset. Reading again without openDir would restart the same
    // folder.
    if (sqlite3_reset(db_.dirContents.get()) != SQLITE_OK) {
        CLOUD_ERR("Error: failed to reset for closeDir. err(%s)", sqlite3_errmsg(db_.db));
        return false;
    }
    return true;
}

bool VirtualDir::openDB(VirtualDirDB& d)
{
    // The first open of the object's life deletes any file left at the path, so the set starts
    // empty. Later opens keep their rows.
    if (!d.created) {
        if (!remove(false)) {
            CLOUD_ERR("Error: remove");
            return false;
        }
    }
    int rc = sqlite3_open(d.path.c_str(), &d.db);
    if (rc != SQLITE_OK) {
        CLOUD_ERR("Error: db open [%s] failed, err = %s", d.path.c_str(), sqlite3_errstr(rc));
        return false;
    }
    if (!d.created) {
        if (!createDB(d)) {
            CLOUD_ERR("Error: createDB");
            return false;
        }
        d.created = true;
    }
    // Synchronous writes are turned off while open; closeDB makes up for this with one full sync.
    if (setDbSync(d.db, IMG_DB_SYNC_OFF) != 0) {
        CLOUD_ERR("Error: set db no sync");
        return false;
    }
    if (!prepareStatement(d)) {
        CLOUD_ERR("Error: prepareStatement");
        return false;
    }
    // The open succeeds only if the exclusive transaction starts. Without it, inserts would each
    // commit on their own.
    return beginExclusive(d);
}

bool VirtualDir::beginExclusive(VirtualDirDB& d)
{
    return BeginExclusiveTransaction(d.db);
}

bool VirtualDir::createDB(VirtualDirDB& d)
{
    std::string message;
    if (!execSql(d.db,
                 "CREATE TABLE IF NOT EXISTS virtual_dir (id INTEGER PRIMARY KEY AUTOINCREMENT,relative_path "
                 "TEXT,UNIQUE(relative_path) );",
                 message)) {
        CLOUD_ERR("Error: creating table failed (%s) (%s)", d.path.c_str(), message.c_str());
        return false;
    }
    if (!execSql(d.db,
                 "CREATE TABLE IF NOT EXISTS virtual_file (vdir_id INTEGER,relative_path TEXT,PRIMARY KEY "
                 "(vdir_id, relative_path));",
                 message)) {
        CLOUD_ERR("Error: creating table failed (%s)", message.c_str());
        return false;
    }
    // The index serves the dirContents lookup by vdir_id.
    if (!execSql(d.db, "CREATE INDEX IF NOT EXISTS virtual_file_index ON virtual_file (vdir_id);", message)) {
        CLOUD_ERR("Error: creating index of 'virtual_dir' failed (%s)", message.c_str());
        return false;
    }
    return true;
}

bool VirtualDir::prepareStatement(VirtualDirDB& d)
{
    using OVRE::Backup::sqlitePrepare;
    if (sqlitePrepare(d.db, "SELECT id FROM virtual_dir WHERE relative_path=?1;", d.searchDirId) != SQLITE_OK) {
        CLOUD_ERR("Error: sqlite3_prepare_v2 error %s", sqlite3_errmsg(d.db));
        return false;
    }
    if (sqlitePrepare(d.db, "INSERT INTO virtual_dir (id, relative_path) VALUES (NULL, ?1);", d.insertDir) !=
        SQLITE_OK) {
        CLOUD_ERR("Error: sqlite3_prepare_v2 for insert_dir statement failed %s", sqlite3_errmsg(d.db));
        return false;
    }
    if (sqlitePrepare(d.db, "INSERT OR IGNORE INTO virtual_file (vdir_id, relative_path) VALUES (?1, ?2);",
                      d.insertFile) != SQLITE_OK) {
        CLOUD_ERR("Error: sqlite3_prepare_v2 for insert_file statement failed %s", sqlite3_errmsg(d.db));
        return false;
    }
    if (sqlitePrepare(d.db, "SELECT relative_path FROM virtual_file WHERE vdir_id=?1", d.dirContents) != SQLITE_OK ||
        sqlitePrepare(d.db, "SELECT relative_path FROM virtual_dir;", d.allDirs) != SQLITE_OK) {
        CLOUD_ERR("Error: sqlite3_prepare_v2 error %s", sqlite3_errmsg(d.db));
        return false;
    }
    return true;
}

bool VirtualDir::closeStatement(VirtualDirDB& d)
{
    // Stops at the first finalize failure, leaving the later statements as they are.
    for (SqliteStmt* stmt : {&d.searchDirId, &d.insertDir, &d.insertFile, &d.dirContents, &d.allDirs}) {
        if (!*stmt) {
            continue;
        }
        sqlite3_reset(stmt->get());  // a failed step is not the finalize's failure
        const int rc = OVRE::Backup::sqliteFinalize(*stmt);
        if (rc != SQLITE_OK) {
            CLOUD_ERR("Error: sqlite3_finalize error [%d]", rc);
            return false;
        }
    }
    return true;
}

bool VirtualDir::closeDB(VirtualDirDB& d)
{
    if (!d.db) {
        return true;
    }
    // Autocommit off means the exclusive transaction from openDB is still open. Ending it commits
    // every insert made since the open.
    if (sqlite3_get_autocommit(d.db) == 0) {
        std::string message;
        if (!execSql(d.db, "END TRANSACTION;", message)) {
            log_db_error(d.db);
            VDIR_TXN_ERR("Error: End transaction failed (%s)\n", message.c_str());
            return false;
        }
    }
    // Statements are finalized before the handle is closed.
    if (!closeStatement(d)) {
        CLOUD_ERR("failed to close statement");
        return false;
    }
    if (doDbSync(d.db, IMG_DB_SYNC_FULL) != 0) {
        CLOUD_ERR("Error: do db sync %s", d.path.c_str());
        return false;
    }
    // The handle is cleared before closing, so a failed close is not retried by the destructor.
    sqlite3* db = d.db;
    d.db = nullptr;
    if (closeDb(db) != 0) {
        CLOUD_ERR("failed to close db %s", d.path.c_str());
        return false;
    }
    return true;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
