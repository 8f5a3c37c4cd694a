// The mirror log itself and the merging of logs (mirror_collector.h).

#include <dirent.h>
#include <unistd.h>

#include <list>
#include <memory>

#include "base/db_util.h"
#include "base/path/path_util.h"
#include "ovrededup/cloud/exclusive_transaction.h"
#include "ovrededup/cloud/mirror_collector.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/guard/file_key.h"

namespace {

// IF NOT EXISTS lets a write-mode open of an existing log keep its rows. The key on (path, action)
// lets a path carry several actions, each pair stored once.
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS collector (path TEXT,action TEXT,PRIMARY KEY (path, action));";
// OR IGNORE makes a duplicate pair finish with SQLITE_DONE, so insert reports it as success.
// Because of this, merging the same source twice adds nothing the second time.
const char* const kInsert = "INSERT OR IGNORE INTO collector (path, action) VALUES (?1, ?2);";
const char* const kRemove = "DELETE FROM collector WHERE rowid = ?1;";
// A negative LIMIT means no limit, so only the bound offset matters. With no ORDER BY, rows come
// in the order SQLite returns them.
const char* const kRead = "SELECT path, action, rowid FROM collector LIMIT -1 OFFSET ?1;";
// Counts the rows of a path over all its actions; isExist reduces the count to 0 or 1.
const char* const kExists = "SELECT COUNT(*) FROM collector WHERE path=?1;";
const char* const kCount = "SELECT COUNT(*) FROM collector;";

// Deleter for unique_ptr, so that every return of mergeMirrorFolder closes the directory.
struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Copies every row of source into destination. In distinct mode it skips paths the destination
// already holds. The destination is opened RDWR in that mode because isExist goes through
// checkRead, which refuses OPEN_WRONLY. Both collectors are locals, so the early returns close
// them through their destructors.
int cat_mirror_log(const std::string& destination, const std::string& source, bool distinct)
{
    if (destination.empty() || source.empty()) {
        IMGERR(0, "Error: invalid input path");
        return -1;
    }
    ImgMirrorCollector to, from;
    if (to.open(destination, distinct ? ImgMirrorCollector::OPEN_RDWR : ImgMirrorCollector::OPEN_WRONLY) < 0) {
        IMGERR(0, "Error: opening log %s failed", destination.c_str());
        return -1;
    }
    if (from.open(source, ImgMirrorCollector::OPEN_RDONLY) < 0) {
        IMGERR(0, "Error: opening log %s failed", source.c_str());
        return -1;
    }
    int result = 0;
    std::string path;
    MIRROR_ACTION action = 0;
    long long rowid = -1;
    int read;
    // The loop ends at the end of the source, at a read error, or at the first failed insert. read
    // is always assigned before the body runs.
    while (result == 0 && (read = from.read(path, action, rowid)) == 1) {
        if (distinct) {
            const int exists = to.isExist(path);
            if (exists < 0) {
                IMGERR(0, "failed to check existance (%s)", path.c_str());
                result = -1;
                break;
            }
            if (exists == 1) {
                continue;
            }
        }
        if (to.insert(path, action) < 0) {
            IMGERR(0, "Error: inserting log failed (%s,%d)", path.c_str(), action);
            result = -1;
        }
    }
    // A read error is only reported when no insert or existence check has already failed.
    if (result == 0 && read < 0) {
        IMGERR(0, "Error: log reading failed");
        result = -1;
    }
    // Closing the destination commits what was inserted, also after a failure.
    if (from.close() < 0 || to.close() < 0) {
        // With the short-circuit, a failing from.close skips to.close here, but the destructor of
        // to still closes it.
        result = -1;
    }
    return result;
}

}  // namespace

// close also commits a transaction opened by insert.
ImgMirrorCollector::~ImgMirrorCollector()
{
    close();
}

// Write modes create the table and prepare insert and remove. Read modes prepare read and exists
// and bind the read to offset 0, so the first read starts at the first row.
int ImgMirrorCollector::prepareStatements()
{
    if (mode_ == OPEN_RDWR || mode_ == OPEN_WRONLY) {
        if (sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
            ImgErrorCode::setSqlError(sqlite3_errcode(db_), path_, "");
            IMGERR(0, "Error: creating table failed (%s)", sqlite3_errmsg(db_));
            return -1;
        }
        if (OVRE::Backup::sqlitePrepare(db_, kInsert, insert_) != SQLITE_OK) {
            IMGERR(0, "Error: sqlite3_prepare_v2 for insert statement failed %s", sqlite3_errmsg(db_));
            return -1;
        }
        if (OVRE::Backup::sqlitePrepare(db_, kRemove, remove_) != SQLITE_OK) {
            IMGERR(0, "Error: sqlite3_prepare_v2 for remove statement failed %s", sqlite3_errmsg(db_));
            return -1;
        }
    }
    // Given the enum values 0, 1 and 2, only OPEN_WRONLY exceeds OPEN_RDONLY, so a write-only log
    // gets no read statements.
    if (mode_ > OPEN_RDONLY) {
        return 0;
    }
    if (OVRE::Backup::sqlitePrepare(db_, kRead, read_) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for read statement failed %s", sqlite3_errmsg(db_));
        return -1;
    }
    opened_ = true;  // seekRead checks it
    if (seekRead(0) < 0) {
        IMGERR(0, "Error: initial seek failed");
        return -1;
    }
    if (OVRE::Backup::sqlitePrepare(db_, kExists, exists_) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for remove statement failed %s", sqlite3_errmsg(db_));
        return -1;
    }
    return 0;
}

// Returns 0 with the collector open, or -1 with no handle kept. A second open while open is
// refused, even for the same path.
int ImgMirrorCollector::open(const std::string& path, OPEN_MODE mode)
{
    if (path.empty()) {
        IMGERR(0, "Error: invalid DB path");
        return -1;
    }
    if (opened_) {
        IMGERR(0, "Error: collector has been opened for %s", path_.c_str());
        return -1;
    }
    // Read-only opening does not pass SQLITE_OPEN_CREATE, so a missing file is caught here with
    // its own error.
    if (mode == OPEN_RDONLY) {
        bool exists = false, folder = false;
        if (PathExistCheck(path, exists, folder) < 0) {
            IMGERR(0, "Error: checking %s failed", path.c_str());
            return -1;
        }
        if (!exists) {
            IMGERR(0, "Error: DB %s does not exist for RDONLY mode", path.c_str());
            return -1;
        }
    }
    const int flags = mode == OPEN_RDONLY ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        ImgErrorCode::setSqlError(rc, path, "");
        IMGERR(0, "Error: db open failed, err = %s", sqlite3_errstr(rc));
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed
        // before it is dropped.
        closeDb(db_);
        db_ = nullptr;
        return -1;
    }
    // Set before prepareStatements, which branches on mode_ and uses path_ in its error reporting.
    mode_ = mode;
    path_ = path;
    if (prepareStatements() < 0) {
        close();
        return -1;
    }
    opened_ = true;
    return 0;
}

int ImgMirrorCollector::checkWrite() const
{
    if (!opened_) {
        IMGERR(0, "Error: collector is not opened");
        return -1;
    }
    if (!writable()) {
        IMGERR(0, "Error: open permission is invalid for write");
        return -1;
    }
    return 0;
}

int ImgMirrorCollector::checkRead() const
{
    if (!opened_) {
        IMGERR(0, "Error: collector is not opened");
        return -1;
    }
    if (!readable()) {
        IMGERR(0, "Error: open permission is invalid for read");
        return -1;
    }
    return 0;
}

// inTransaction_ is set only when the exclusive transaction actually began.
int ImgMirrorCollector::beginTransaction()
{
    if (!OVRE::Dedup::Cloud::BeginExclusiveTransaction(db_)) {
        return -1;
    }
    inTransaction_ = true;
    return 0;
}

int ImgMirrorCollector::endTransaction()
{
    if (!inTransaction_) {
        return 0;
    }
    // A nonzero autocommit means no transaction is active any more, for example after SQLite
    // rolled one back. In that case END is skipped and only the flag is cleared.
    if (!sqlite3_get_autocommit(db_)) {
        char* error = nullptr;
        if (sqlite3_exec(db_, "END TRANSACTION;", nullptr, nullptr, &error) != SQLITE_OK) {
            log_db_error(db_);
            IMGERR(0, "Error: End transaction failed (%s)\n", error ? error : "");
            sqlite3_free(error);
            return -1;
        }
    }
    inTransaction_ = false;
    return 0;
}

// The first insert opens an exclusive transaction, and later inserts join it until flush or close
// commits. The integer action is bound into a TEXT column, and read gets it back with
// sqlite3_column_int.
int ImgMirrorCollector::insert(const std::string& path, MIRROR_ACTION action)
{
    if (checkWrite() < 0) {
        return -1;
    }
    if (action == 0 || path.empty()) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    if (!inTransaction_ && beginTransaction() < 0) {
        return -1;
    }
    sqlite3_stmt* stmt = insert_.get();
    if (sqlite3_bind_text(stmt, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_bind_int(stmt, 2, action) != SQLITE_OK) {
        sqlite3_reset(stmt);
        IMGERR(0, "Error: binding info failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    // Reset before the result is checked, so the statement can be used again after a failure too.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: insert failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return 0;
}

int ImgMirrorCollector::insert(const ImgGuard::FileKey& key, MIRROR_ACTION action)
{
    return insert(key.toString(), action);
}

// A statement that has been stepped has to be reset before it can be bound again. readBound_ skips
// the reset on the first bind, made by prepareStatements. Rows skipped by the offset are not
// returned.
int ImgMirrorCollector::seekRead(long long offset)
{
    if (checkRead() < 0) {
        return -1;
    }
    if (readBound_) {
        sqlite3_reset(read_.get());
    }
    if (sqlite3_bind_int64(read_.get(), 1, offset) != SQLITE_OK) {
        IMGERR(0, "Error: binding info failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    readBound_ = true;
    return 0;
}

// The outputs are cleared first, so on the end or an error they hold an empty path, 0 and -1.
// Starting another pass needs seekRead.
int ImgMirrorCollector::read(std::string& path, MIRROR_ACTION& action, long long& rowid)
{
    path.clear();
    action = 0;
    rowid = -1;
    if (checkRead() < 0) {
        return -1;
    }
    const int rc = sqlite3_step(read_.get());
    if (rc == SQLITE_DONE) {
        return 0;
    }
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: read failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    path = getColumnString(read_.get(), 0);
    action = sqlite3_column_int(read_.get(), 1);
    rowid = sqlite3_column_int64(read_.get(), 2);
    return 1;
}

int ImgMirrorCollector::isExist(const std::string& path)
{
    if (checkRead() < 0) {
        return -1;
    }
    sqlite3_stmt* stmt = exists_.get();
    // Reset on entry as well, because a failed step leaves the statement unreset.
    sqlite3_reset(stmt);
    if (sqlite3_bind_text(stmt, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        IMGERR(0, "Error: binding info failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: check exsistance (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const int found = sqlite3_column_int(stmt, 0) > 0 ? 1 : 0;
    sqlite3_reset(stmt);
    return found;
}

// Takes a rowid from read. It runs inside a transaction that insert has opened, otherwise in
// autocommit.
int ImgMirrorCollector::remove(long long rowid)
{
    if (checkWrite() < 0) {
        return -1;
    }
    if (rowid < 0) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    sqlite3_stmt* stmt = remove_.get();
    if (sqlite3_bind_int64(stmt, 1, rowid) != SQLITE_OK) {
        IMGERR(0, "Error: binding info failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: remove failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return 0;
}

// After the commit, the next insert opens a new transaction.
int ImgMirrorCollector::flush()
{
    if (checkWrite() < 0) {
        return -1;
    }
    return endTransaction();
}

// The statements are released before the connection is closed. Without an open handle only the
// fields are reset, so a repeated call, or the destructor after an explicit close, does nothing
// more.
int ImgMirrorCollector::close()
{
    insert_.reset();
    read_.reset();
    remove_.reset();
    exists_.reset();
    if (db_) {
        if (endTransaction() < 0) {
            return -1;
        }
        if (closeDb(db_) != 0) {
            IMGERR(0, "Error: close db %s", path_.c_str());
        }
        db_ = nullptr;
    }
    path_.clear();
    readBound_ = false;
    opened_ = false;
    inTransaction_ = false;
    return 0;
}

// Works on a read-only connection of its own, independent of any open collector. It returns the
// row count, or -1 if the open, prepare or step fails.
int ImgMirrorCollector::counts(const std::string& path)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        ImgErrorCode::setSqlError(rc, path, "");
        IMGERR(0, "Error: db open failed, err = %s", sqlite3_errstr(rc));
        closeDb(db);
        return -1;
    }
    int result = -1;
    {
        // Scoped so that the statement is released before closeDb below.
        OVRE::Backup::SqliteStmt stmt;
        if (OVRE::Backup::sqlitePrepare(db, kCount, stmt) != SQLITE_OK) {
            IMGERR(0, "Error: sqlite3_prepare_v2 for read statement failed %s", sqlite3_errmsg(db));
        } else {
            const int step = sqlite3_step(stmt.get());
            if (step == SQLITE_ROW) {
                result = sqlite3_column_int(stmt.get(), 0);
            } else {
                ImgErrorCode::setSqlError(step, path, "");
                IMGERR(0, "Error: insert failed (%s)", sqlite3_errmsg(db));
            }
        }
    }
    if (closeDb(db) != 0) {
        IMGERR(0, "Error: close db %s", path.c_str());
    }
    return result;
}

int catMirrorLog(const std::string& destination, const std::string& source)
{
    return cat_mirror_log(destination, source, false);
}

int distinctCatMirrorLog(const std::string& destination, const std::string& source)
{
    return cat_mirror_log(destination, source, true);
}

// Every entry other than . and .. is treated as a log and merged in non-distinct mode. The first
// merge failure returns before anything is removed, so the sources stay, and the rows already
// merged stay in the destination.
int mergeMirrorFolder(const std::string& folder, const std::string& destination)
{
    if (folder.empty() || destination.empty()) {
        IMGERR(0, "Error: empty input path");
        return -1;
    }
    std::unique_ptr<DIR, DirClose> dir(opendir(folder.c_str()));
    if (!dir) {
        ImgErrorCode::setError(folder, "");
        IMGERR(1, "Error: opening dir %s failed", folder.c_str());
        return -1;
    }
    std::list<std::string> merged;
    while (dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string log = OVRE::Backup::Path::join(folder, name);
        if (cat_mirror_log(destination, log, false) < 0) {
            IMGERR(0, "Error: join logs %s and %s failed", destination.c_str(), log.c_str());
            return -1;
        }
        merged.push_back(log);
    }
    // Sources are removed only after all of them have merged. The first unlink failure stops the
    // removal and returns -1.
    for (const std::string& log : merged) {
        if (unlink(log.c_str()) != 0) {
            IMGERR(1, "Error: failed to remove [%s]", log.c_str());
            return -1;
        }
    }
    return 0;
}
