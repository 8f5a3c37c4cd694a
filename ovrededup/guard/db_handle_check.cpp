// Comparing the records of another guard database with a guard database:
// every key of the other one whose size is above 0 must be recorded with the
// same size (and, when asked, the same whole seconds of mtime).

#include <unistd.h>

#include "base/db_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/guard/db_handle.h"

using OVRE::Backup::sqlitePrepare;
using OVRE::Backup::SqliteStmt;

namespace ImgGuard {

namespace {

// The other database, read-only, closed on every path.
class OtherDb {
public:
    explicit OtherDb(const std::string& path) : path_(path) {}
    // The statement is reset before the connection is closed, since a connection that still has a
    // statement open cannot be closed cleanly; a failing close can only be logged here.
    ~OtherDb()
    {
        stmt.reset();
        if (db && closeDb(db) != 0) {
            IMGERR(0, "Error: close db %s", path_.c_str());
        }
    }
    OtherDb(const OtherDb&) = delete;
    OtherDb& operator=(const OtherDb&) = delete;

    sqlite3* db = nullptr;
    SqliteStmt stmt;

private:
    std::string path_;
};

// One row of the other database against the guard: false when the row is
// damaged or the guard's query failed.
bool compareRow(DbHandle& guard, const std::string& otherDb, sqlite3_stmt* row, bool compareMtime,
                std::list<BadRecord>& out)
{
    // The columns follow the SELECT in checkByDb: 0 type, 1 name, 2 idx, 3 mtime, 4 size.
    const long long type = sqlite3_column_int64(row, 0);
    FileKey key;
    // A NULL or empty name becomes the empty string without reading the column text.
    key.name = sqlite3_column_bytes(row, 1) > 0 ? getColumnString(row, 1) : std::string();
    key.idx = sqlite3_column_int64(row, 2);
    const long long mtime = sqlite3_column_int64(row, 3);
    const long long size = sqlite3_column_int64(row, 4);
    // The same read checks as the guard database's own records: a type of 11 or a size of -5 stops
    // the whole comparison with IMG_ERR_BAD_FILE on the other database's path.
    if (!isKnownFileType(type) || size < 0) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, otherDb, "");
        IMGERR(0, "Error: damaged guard database [%s]: bad record of type %lld idx %lld", otherDb.c_str(), type,
               key.idx);
        return false;
    }
    key.type = static_cast<FileType>(type);
    // A record of size 0 is checked for damage only and is never looked up in the guard.
    if (size == 0) {
        return true;
    }
    timespec guardMtime{0, 0};
    long long guardSize = 0;
    std::string crc;
    // get sets this to FILE_STATUS_NONE when the key is absent and to FILE_STATUS_UNKNOWN when its
    // query failed, which the branches below tell apart.
    FileStatus status = FILE_STATUS_UNKNOWN;
    if (guard.get(key, guardMtime, guardSize, crc, status)) {
        // Only whole seconds are compared: a guard mtime of 100.5 s matches 100. One key can add
        // both an mtime and a size finding.
        if (compareMtime && guardMtime.tv_sec != mtime) {
            out.push_back(BadRecord{BadRecord::MTIME_DIFFERS, key});
        }
        if (guardSize != size) {
            out.push_back(BadRecord{BadRecord::SIZE_DIFFERS, key});
        }
        return true;
    }
    // An absent key is a finding, not an error, so the scan goes on.
    if (status == FILE_STATUS_NONE) {
        out.push_back(BadRecord{BadRecord::MISSING, key});
        return true;
    }
    IMGERR(0, "failed to get key[%s]", key.toString().c_str());
    return false;
}

}  // namespace

bool DbHandle::checkByDb(const std::string& guardDb, const std::string& otherDb, bool compareMtime,
                         std::list<BadRecord>& out)
{
    // Both files must already exist; a missing one returns false with a log line but no error code
    // set.
    if (access(guardDb.c_str(), F_OK) != 0 || access(otherDb.c_str(), F_OK) != 0) {
        IMGERR(1, "failed to access db[%s][%s]", guardDb.c_str(), otherDb.c_str());
        return false;
    }
    OtherDb other(otherDb);
    const int openRc = sqlite3_open_v2(otherDb.c_str(), &other.db, SQLITE_OPEN_READONLY, nullptr);
    if (openRc != SQLITE_OK) {
        ImgErrorCode::setSqlError(openRc, otherDb, "");
        IMGERR(0, "Error: %s db open failed", otherDb.c_str());
        return false;
    }
    DbHandle guard;
    // With createTable false, a missing or empty guard database is not replaced by an empty one in
    // memory. guard is declared after other, so it is destroyed first.
    if (!guard.init(SeqIdQueryFunc(), guardDb, false, false, true)) {
        IMGERR(0, "failed to init db handle[%s]", guardDb.c_str());
        return false;
    }
    // A failed prepare, for instance when the table or one of these columns is missing, counts as
    // a damaged file.
    const int prepareRc = sqlitePrepare(other.db, "SELECT type, name, idx, mtime, size FROM file_info;", other.stmt);
    if (prepareRc != SQLITE_OK) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, otherDb, "");
        IMGERR(0, "failed to prepare select statement [%s]", sqlite3_errmsg(other.db));
        return false;
    }
    int rc = SQLITE_ROW;
    // The first row that fails ends the check; findings already appended stay in out.
    while ((rc = sqlite3_step(other.stmt.get())) == SQLITE_ROW) {
        if (!compareRow(guard, otherDb, other.stmt.get(), compareMtime, out)) {
            return false;
        }
    }
    // Any step result other than SQLITE_DONE after the last row is a read error of the other
    // database.
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, otherDb, "");
        IMGERR(0, "failed to sqlite3_step [%s]", sqlite3_errmsg(other.db));
        return false;
    }
    return true;
}

}  // namespace ImgGuard
