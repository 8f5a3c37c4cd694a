// Reading the wrapped version keys of a target; the table is in img_vkey_db.h.

#include "ovrededup/core/img_vkey_db.h"

#include "base/db_util.h"
#include "base/enc_key.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::sqliteFinalize;
using OVRE::Backup::sqlitePrepare;

namespace {

// A locked key database is waited on for up to six minutes before a call fails as busy.
constexpr int kBusyTimeoutMs = 360000;
constexpr size_t kChecksumSize = 16;
const char kVKeyTable[] = "vkey";
const char kIvColumn[] = "rsa_vkey_iv";

// Resets the key statement for its next use, whatever the outcome of this one.
class StmtReset {
public:
    // Only a reference is kept, and it is tested at destruction. A statement prepared after this
    // object was built is therefore still reset. The statement must outlive this object.
    explicit StmtReset(const SqliteStmt& stmt) : stmt_(stmt) {}
    ~StmtReset()
    {
        if (stmt_) {
            sqlite3_reset(stmt_.get());
            sqlite3_clear_bindings(stmt_.get());
        }
    }
    StmtReset(const StmtReset&) = delete;
    StmtReset& operator=(const StmtReset&) = delete;

private:
    const SqliteStmt& stmt_;
};

}  // namespace

ImgVKeyDb::~ImgVKeyDb()
{
    close();
}

// Changes only which file path() names. A database or statement already open stays in use until
// close().
void ImgVKeyDb::bind(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc func)
{
    repoPath_ = repoPath;
    targetId_ = targetId;
    func_ = std::move(func);
}

std::string ImgVKeyDb::path() const
{
    return VkeyDbPath(repoPath_, targetId_);
}

// The handle and the column probe are cached. Later calls return the stored hasIv_ without
// touching the file. After a failure db_ stays null, so the next call tries again.
bool ImgVKeyDb::loadVKeyDb(bool& hasIv)
{
    if (!db_) {
        const std::string dbPath = path();
        if (dbPath.empty()) {
            IMGERR(0, "Error: invalid vkey db path for %s:%s", repoPath_.c_str(), targetId_.c_str());
            return false;
        }
        sqlite3* db = ImgOpenManager::openDb(func_, dbPath);
        if (!db) {
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, dbPath);
            IMGERR(0, "Error: vkey db open failed");
            return false;
        }
        // Set before the schema probe, so that probe already waits on locks.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        bool found = false;
        int sqlResult = SQLITE_OK;
        if (hasDbColumn(db, kVKeyTable, kIvColumn, found, sqlResult) < 0) {
            ImgErrorCode::setSqlError(sqlResult, "", "");
            // Closed again, so that the next call asks afresh instead of
            // reading rows with a guessed schema.
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, dbPath);
            IMGERR(0, "failed to check column for vkey table");
            closeDb(db);
            return false;
        }
        db_ = db;
        hasIv_ = found;
    }
    hasIv = hasIv_;
    return true;
}

// Independent of db_: the database is opened, queried and closed within this call. Example: the
// column exists and one of three rows has a non-NULL IV, so COUNT gives 1 and hasIv is true. If
// the column is absent, hasIv stays false and 0 is returned.
int ImgVKeyDb::checkVKeyDB(bool& hasIv) const
{
    hasIv = false;
    const std::string dbPath = path();
    sqlite3* db = dbPath.empty() ? nullptr : ImgOpenManager::openDb(func_, dbPath);
    if (!db) {
        if (!dbPath.empty()) {
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, dbPath);
        }
        IMGERR(0, "Error: vkey db open failed");
        return -1;
    }
    int ret = 0;
    bool found = false;
    SqliteStmt stmt;
    int sqlResult = SQLITE_OK;
    if (hasDbColumn(db, kVKeyTable, kIvColumn, found, sqlResult) < 0) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, dbPath);
        IMGERR(0, "failed to check column for vkey table");
        ret = -1;
    } else if (found) {
        if (sqlitePrepare(db, "SELECT COUNT(*) FROM vkey WHERE rsa_vkey_iv is NOT NULL;", stmt) != SQLITE_OK) {
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, dbPath);
            IMGERR(0, "Error: %s", sqlite3_errmsg(db));
            ret = -1;
        } else {
            const int rc = sqlite3_step(stmt.get());
            if (rc == SQLITE_ROW) {
                hasIv = sqlite3_column_int64(stmt.get(), 0) > 0;
            } else {
                ImgErrorCode::setSqlError(rc, dbPath, "");
                IMGERR(0, "Error: vkey query failed [%s]\n", sqlite3_errmsg(db));
                ret = -1;
            }
        }
    }
    // The statement is released before the handle is closed, so the close finds no statement still
    // open on it.
    stmt.reset();
    if (closeDb(db) != 0) {
        IMGERR(0, "Error: close db %s", dbPath.c_str());
    }
    return ret;
}

bool ImgVKeyDb::getDistinctVKey(int versionId, VKeyPair& pair)
{
    pair.clear();
    // The lastVersion_ test spares a set lookup when one version is asked for repeatedly. Either
    // way the caller gets true and the empty pair from clear().
    if (versionId == lastVersion_ || handedOut_.count(versionId)) {
        return true;
    }
    // Built before loading and preparing, so every return after the step leaves the statement
    // reset with no bindings.
    StmtReset reset(keyStmt_);
    bool hasIv = false;
    if (!loadVKeyDb(hasIv)) {
        IMGERR(0, "Error: failed to open vkey db");
        return false;
    }
    if (!keyStmt_) {
        // The query is fixed by the column probe at first prepare. The statement is cached until
        // close(), so later calls keep its column layout.
        const char* sql = hasIv ? "SELECT version_id, rsa_vkey, rsa_vkey_iv, checksum FROM vkey WHERE version_id = ?1;"
                                : "SELECT version_id, rsa_vkey FROM vkey WHERE version_id = ?1;";
        if (sqlitePrepare(db_, sql, keyStmt_) != SQLITE_OK) {
            // Opened as a database, yet without the key table it must hold.
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path());
            IMGERR(0, "Error: %s of %s", sqlite3_errmsg(db_), path().c_str());
            return false;
        }
    }
    if (sqlite3_bind_int(keyStmt_.get(), 1, versionId) != SQLITE_OK) {
        IMGERR(0, "Error: binding _getVkeyStmt failed %s", sqlite3_errmsg(db_));
        return false;
    }
    const int rc = sqlite3_step(keyStmt_.get());
    // No row means the key for this version is not in the table.
    if (rc == SQLITE_DONE) {
        // Stored data of the version names this key: the database lost it.
        ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path());
        IMGERR(0, "Error: vkey of version (%d) does not exist\n", versionId);
        return false;
    }
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, path(), "");
        IMGERR(0, "Error: vkey query for version %d failed %d\n", versionId, rc);
        return false;
    }
    // Only the first matching row is read; any further rows for the same version are ignored.
    pair.key = getColumnBlob(keyStmt_.get(), 1);
    if (hasIv) {
        pair.iv = getColumnBlob(keyStmt_.get(), 2);
        const std::string checksum = getColumnBlob(keyStmt_.get(), 3);
        // A row with an empty checksum is accepted without verification.
        if (!checksum.empty()) {
            std::string expected;
            // A stored checksum that is no checksum, or guards other bytes,
            // is damage of this database, not a wrong key or password.
            if (checksum.size() != kChecksumSize) {
                ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path());
                IMGERR(0, "Error: wrong checksum format, versionID[%d] of %s\n", versionId, path().c_str());
                return false;
            }
            if (!OVRE::Backup::getVkeyChecksum(pair.key, pair.iv, expected) || expected.size() != kChecksumSize) {
                IMGERR(0, "failed to get vkey checksum, versionID[%d]\n", versionId);
                return false;
            }
            if (expected != checksum) {
                ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path());
                IMGERR(0, "checksum does NOT matche, versionID[%d] of %s\n", versionId, path().c_str());
                return false;
            }
        }
    }
    // Recorded only after every check passed, so a version that failed may be requested again.
    handedOut_.insert(versionId);
    lastVersion_ = versionId;
    return true;
}

// Finalizing comes before closing the handle. handedOut_, lastVersion_ and hasIv_ are kept. The
// next loadVKeyDb opens the file afresh because db_ is reset to null.
int ImgVKeyDb::close()
{
    int ret = 0;
    if (keyStmt_) {
        if (sqliteFinalize(keyStmt_) != SQLITE_OK) {
            IMGERR(0, "failed to finalize[%s]", db_ ? sqlite3_errmsg(db_) : "");
            ret = -1;
        }
    }
    if (db_) {
        if (closeDb(db_) != 0) {
            IMGERR(0, "Error: close db %s", path().c_str());
            ret = -1;
        }
        db_ = nullptr;
    }
    return ret;
}
