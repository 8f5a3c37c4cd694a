/*
 * Keeps a SQLite table that maps relative paths to sequence ids for one repository target, and
 * builds and splits "path.seqid" names. init only records the path, journal mode and debug level.
 * open, or the lazy openIfClosed inside search and enumAll, opens the file and prepares seven
 * statements. close finalizes them, syncs in no-sync mode and closes the handle. add and search
 * bind, step and reset through StmtReset. enumAll and both read overloads instead step one row per
 * call and leave the statement positioned, so a caller loops until hasRow is false; the read
 * cursors are then rewound with closeDeleteMe or closeSeqID.
 */
#include "ovrededup/cloud/sequence_id_mapping.h"

#include <unistd.h>

#include <cerrno>

#include "base/db_util.h"
#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/utils.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_layout.h"

using OVRE::Backup::SqliteStmt;

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// The primary key on relative_path makes the INSERT OR REPLACE in add overwrite a path's earlier
// id, so each path holds one seq id.
const char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS sequence_id_mapping (relative_path TEXT,seq_id TEXT,PRIMARY KEY (relative_path));";

// This is the sqlite3_trace_v2 callback for SQLITE_TRACE_STMT, where the last argument carries the
// statement's SQL text. openDB installs it only when debugLevel_ > 0.
int traceStatement(unsigned, void*, void*, void* text)
{
    CLOUD_ERR("sqlite3_trace:  statement[%s]", static_cast<const char*>(text));
    return 0;
}

// Binds a text parameter; SQLite copies it.
int bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    return sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Resets the statement on every road out of a bind-and-step.
struct StmtReset {
    sqlite3_stmt* stmt;
    ~StmtReset()
    {
        // Bindings are cleared as well as the cursor, so values bound for one call never carry
        // into the next.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

}  // namespace

Result SeqIDMapping::appendSeqID(const std::string& path, const std::string& seqId, std::string& name)
{
    Result ret;
    if (path.empty() || seqId.empty()) {
        CLOUD_ERR("BUG: bad parameter");
        ret.set(Result::RESULT_INVALID);
        return ret;
    }
    // For example, path "a/b.txt" and id "12" give "a/b.txt.12".
    name = path + "." + seqId;
    ret.set(Result::RESULT_OK);
    return ret;
}

Result SeqIDMapping::parseSeqID(const std::string& name, std::string& path, std::string& seqId)
{
    Result ret;
    if (name.empty()) {
        CLOUD_ERR("BUG: bad parameter");
        ret.set(Result::RESULT_INVALID);
        return ret;
    }
    // The split is at the last dot, so "a/b.txt.12" gives "a/b.txt" and "12". A name with no dot,
    // or whose tail fails Utils::isNumber, returns RESULT_NO_SEQ_ID and leaves path and seqId
    // untouched.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || !Utils::isNumber(name.substr(dot + 1))) {
        ret.set(Result::RESULT_NO_SEQ_ID);
        return ret;
    }
    path = name.substr(0, dot);
    seqId = name.substr(dot + 1);
    ret.set(Result::RESULT_OK);
    return ret;
}

std::string SeqIDMapping::seqIDMappingDbPath(const std::string& repoPath, const std::string& targetId)
{
    // An empty repo, target or target path yields an empty string, and seqIDMappingDbTmpPath
    // passes that empty value through without a suffix.
    if (repoPath.empty() || targetId.empty()) {
        return std::string();
    }
    const std::string target = RepoTargetPath(repoPath, targetId);
    if (target.empty()) {
        return std::string();
    }
    return OVRE::Backup::Path::join(target, STR_CONTROL_FOLDER_NAME, Control::ControlID::CONTROL_WRITER,
                                    Control::seqMappingFileName_);
}

std::string SeqIDMapping::seqIDMappingDbTmpPath(const std::string& repoPath, const std::string& targetId)
{
    const std::string path = seqIDMappingDbPath(repoPath, targetId);
    return path.empty() ? path : path + Control::strTempSuffix_;
}

bool SeqIDMapping::SeqIDMappingDB::isValid() const
{
    // This holds only after a successful openDB has set the handle and all seven statements, with
    // a path recorded by init.
    if (!db || !insert || !selectAll || !search || !countBySeqId || !pathsBySeqId || !deleteMarked || !remove ||
        path.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    return true;
}

SeqIDMapping::~SeqIDMapping()
{
    // close can return before reaching the handle when a finalize fails, so a handle still set is
    // closed here directly, skipping the sync step.
    if (!close()) {
        CLOUD_ERR("failed to close db");
    }
    if (db_.db) {
        if (closeDb(db_.db) != 0) {
            CLOUD_ERR("Error: close db %s", db_.path.c_str());
        }
        db_.db = nullptr;
    }
}

bool SeqIDMapping::init(const std::string& path, DBJournalMode mode, int debugLevel)
{
    if (path.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    db_.path = path;
    mode_ = mode;
    debugLevel_ = debugLevel;
    return true;
}

bool SeqIDMapping::exist() const
{
    // This tests only that the file is present, not that it opens.
    return access(db_.path.c_str(), F_OK) == 0;
}

bool SeqIDMapping::open(bool create)
{
    // Any earlier statements and handle are released first, so open can be called again. With
    // create false the file must already exist.
    if (!close()) {
        CLOUD_ERR("Error: close()");
        return false;
    }
    if (!openDB(db_, create)) {
        CLOUD_ERR("Error: openDB");
        return false;
    }
    return true;
}

bool SeqIDMapping::close()
{
    for (SqliteStmt* stmt : {&db_.insert, &db_.selectAll, &db_.search, &db_.countBySeqId, &db_.pathsBySeqId,
                             &db_.deleteMarked, &db_.remove}) {
        if (!*stmt) {
            continue;
        }
        sqlite3_reset(stmt->get());  // the last step's failure is not the finalize's
        const int rc = OVRE::Backup::sqliteFinalize(*stmt);
        // An early return here leaves the later statements and the handle open.
        if (rc != SQLITE_OK) {
            CLOUD_ERR("Error: sqlite3_finalize error [%d]", rc);
            return false;
        }
    }
    if (!db_.db) {
        return true;
    }
    // In JOURNAL_NO_SYNC mode writes were not synced while open, so a full sync is forced before
    // closing.
    if (mode_ == JOURNAL_NO_SYNC && doDbSync(db_.db, IMG_DB_SYNC_FULL) != 0) {
        CLOUD_ERR("Error: do db sync %s", db_.path.c_str());
        return false;
    }
    // The member is cleared before closeDb, so the destructor never closes the same handle a
    // second time.
    sqlite3* db = db_.db;
    db_.db = nullptr;
    if (closeDb(db) != 0) {
        CLOUD_ERR("Error: close db %s", db_.path.c_str());
        return false;
    }
    return true;
}

bool SeqIDMapping::remove()
{
    if (db_.path.empty()) {
        return true;
    }
    if (!close()) {
        CLOUD_ERR("failed to close");
        return false;
    }
    if (unlink(db_.path.c_str()) != 0) {
        CLOUD_ERR("failed to unlink [%s], err=[%m]", db_.path.c_str());
        return false;
    }
    // Clearing the path makes later remove calls return true at once and makes isValid fail.
    db_.path.clear();
    return true;
}

bool SeqIDMapping::openDB(SeqIDMappingDB& d, bool create)
{
    if (debugLevel_ >= 0) {
        CLOUD_ERR("Open DB [%s]", d.path.c_str());
    }
    // Without create a missing file stays missing.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // SQLite can hand back a handle even when the open fails, so that handle is closed and nulled.
    const int rc = sqlite3_open_v2(d.path.c_str(), &d.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        CLOUD_ERR("Error: db open [%s] failed, err = %s", d.path.c_str(), sqlite3_errstr(rc));
        if (d.db) {
            closeDb(d.db);
            d.db = nullptr;
        }
        return false;
    }
    if (debugLevel_ > 0) {
        sqlite3_trace_v2(d.db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    }
    // JOURNAL_FULL_SYNC asks for full sync and JOURNAL_NO_SYNC turns sync off. Any other mode
    // keeps the setting the connection opened with.
    if (mode_ == JOURNAL_FULL_SYNC && setDbSync(d.db, IMG_DB_SYNC_FULL) != 0) {
        CLOUD_ERR("Error: set db full sync");
        // After a failure here or below, d.db stays set, and close or the destructor releases it.
        return false;
    }
    if (mode_ == JOURNAL_NO_SYNC && setDbSync(d.db, IMG_DB_SYNC_OFF) != 0) {
        CLOUD_ERR("Error: set db no sync");
        return false;
    }
    // The table is created only with `create`. Opening without it expects the table to exist
    // already, or preparing fails.
    if (create) {
        char* message = nullptr;
        if (sqlite3_exec(d.db, kCreateTable, nullptr, nullptr, &message) != SQLITE_OK) {
            CLOUD_ERR("Error: creating table failed (%s)", message ? message : "");
            sqlite3_free(message);
            return false;
        }
    }
    return prepareStatements(d);
}

bool SeqIDMapping::prepareStatements(SeqIDMappingDB& d)
{
    if (OVRE::Backup::sqlitePrepare(
            d.db, "INSERT OR REPLACE INTO sequence_id_mapping (relative_path, seq_id) VALUES (?1, ?2);", d.insert) !=
        SQLITE_OK) {
        CLOUD_ERR("Error: sqlite3_prepare_v2 for insert statement failed %s", sqlite3_errmsg(d.db));
        return false;
    }
    // This cursor returns rows whose relative_path ends with Control::strDeleteSuffix_.
    const std::string deleteMarked =
        "SELECT relative_path,seq_id FROM sequence_id_mapping WHERE relative_path LIKE '%" +
        Control::strDeleteSuffix_ + "'";
    // The deleteMarked SQL pointer stays valid because the local string outlives the prepare loop.
    const struct {
        const char* sql;
        SqliteStmt* stmt;
    } statements[] = {
        {"SELECT * FROM sequence_id_mapping", &d.selectAll},
        {"SELECT seq_id FROM sequence_id_mapping WHERE relative_path=?1;", &d.search},
        {"SELECT COUNT(*) FROM sequence_id_mapping WHERE seq_id=?1;", &d.countBySeqId},
        {"SELECT relative_path FROM sequence_id_mapping WHERE seq_id=?1;", &d.pathsBySeqId},
        {deleteMarked.c_str(), &d.deleteMarked},
        {"DELETE FROM sequence_id_mapping WHERE relative_path = ?1;", &d.remove},
    };
    for (const auto& s : statements) {
        if (OVRE::Backup::sqlitePrepare(d.db, s.sql, *s.stmt) != SQLITE_OK) {
            CLOUD_ERR("Error: sqlite3_prepare_v2 error %s", sqlite3_errmsg(d.db));
            return false;
        }
    }
    return true;
}

bool SeqIDMapping::openIfClosed()
{
    // The lazy open never creates the file, so a missing database makes this fail.
    if (!db_.db && !openDB(db_, false)) {
        CLOUD_ERR("Error: openDB");
        return false;
    }
    if (!db_.isValid()) {
        CLOUD_ERR("BUG: bad param");
        return false;
    }
    return true;
}

bool SeqIDMapping::add(const std::string& relativePath, const std::string& seqId)
{
    if (!db_.isValid()) {
        CLOUD_ERR("BUG: bad param");
        return false;
    }
    if (relativePath.empty() || seqId.empty()) {
        CLOUD_ERR("bad parameter");
        return false;
    }
    if (debugLevel_ >= 0) {
        CLOUD_ERR("INSERT OR REPLACE INTO sequence_id_mapping (relative_path, seq_id) VALUES (%s, %s);",
                  relativePath.c_str(), seqId.c_str());
    }
    sqlite3_stmt* stmt = db_.insert.get();
    const StmtReset reset{stmt};
    if (bindText(stmt, 1, relativePath) != SQLITE_OK || bindText(stmt, 2, seqId) != SQLITE_OK) {
        CLOUD_ERR("Error: binding key: [%s] id: [%s] info failed (%s)", relativePath.c_str(), seqId.c_str(),
                  sqlite3_errmsg(db_.db));
        return false;
    }
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        CLOUD_ERR("Error: binding key: [%s] id: [%s] insert failed (%s)", relativePath.c_str(), seqId.c_str(),
                  sqlite3_errmsg(db_.db));
        return false;
    }
    return true;
}

// The write is skipped when the stored id already equals seqId. `existing` returns the earlier id,
// or stays empty when the path had none.
bool SeqIDMapping::add(const std::string& relativePath, const std::string& seqId, std::string& existing)
{
    if (!db_.isValid()) {
        CLOUD_ERR("BUG: bad param");
        return false;
    }
    bool found = false;
    existing.clear();
    if (!search(relativePath, existing, found)) {
        CLOUD_ERR("Error: search key: [%s]", relativePath.c_str());
        return false;
    }
    if (found && existing == seqId) {
        return true;
    }
    if (!add(relativePath, seqId)) {
        CLOUD_ERR("Error: failed to add [%s], seq-id: [%s]", relativePath.c_str(), seqId.c_str());
        return false;
    }
    return true;
}

bool SeqIDMapping::search(const std::string& relativePath, std::string& seqId, bool& found)
{
    if (!openIfClosed()) {
        return false;
    }
    sqlite3_stmt* stmt = db_.search.get();
    const StmtReset reset{stmt};
    if (bindText(stmt, 1, relativePath) != SQLITE_OK) {
        CLOUD_ERR("Error: binding key: [%s] info failed (%s)", relativePath.c_str(), sqlite3_errmsg(db_.db));
        return false;
    }
    const int rc = sqlite3_step(stmt);
    // No row means found is false and seqId is left as it was.
    if (rc == SQLITE_DONE) {
        found = false;
        return true;
    }
    if (rc == SQLITE_ROW) {
        seqId = getColumnString(stmt, 0);
        found = true;
        return true;
    }
    CLOUD_ERR("Error: check exists key: [%s] (%s)", relativePath.c_str(), sqlite3_errmsg(db_.db));
    return false;
}

// Each call returns the next row of the whole table. Statement preparation is shown only with the
// path as column 0 and the id as column 1.
bool SeqIDMapping::enumAll(std::string& relativePath, std::string& seqId, bool& hasRow)
{
    if (!openIfClosed()) {
        return false;
    }
    sqlite3_stmt* stmt = db_.selectAll.get();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        relativePath = getColumnString(stmt, 0);
        seqId = getColumnString(stmt, 1);
        hasRow = true;
        return true;
    }
    // The statement is reset on both the end and an error, so the next call starts the scan again.
    // A caller that stops early leaves it mid-scan.
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE) {
        hasRow = false;
        return true;
    }
    CLOUD_ERR("Error: enum all seq-id mapping: (%s)", sqlite3_errmsg(db_.db));
    return false;
}

// This needs an already open database, since it does not open lazily. It does not reset at the
// end, so the caller rewinds with closeDeleteMe.
bool SeqIDMapping::read(std::string& relativePath, std::string& seqId, bool& hasRow)
{
    if (!db_.isValid()) {
        return false;
    }
    sqlite3_stmt* stmt = db_.deleteMarked.get();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) {
        hasRow = false;
        return true;
    }
    if (rc == SQLITE_ROW) {
        relativePath = getColumnString(stmt, 0);
        seqId = getColumnString(stmt, 1);
        hasRow = true;
        return true;
    }
    CLOUD_ERR("Error: read from seq_mapping db: [%s] (%s)", relativePath.c_str(), sqlite3_errmsg(db_.db));
    return false;
}

// This steps pathsBySeqId one row per call without binding or resetting, and closeSeqID rewinds
// it.
bool SeqIDMapping::read(std::string& relativePath, bool& hasRow)
{
    if (!db_.isValid()) {
        return false;
    }
    sqlite3_stmt* stmt = db_.pathsBySeqId.get();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) {
        hasRow = false;
        return true;
    }
    if (rc == SQLITE_ROW) {
        relativePath = getColumnString(stmt, 0);
        hasRow = true;
        return true;
    }
    CLOUD_ERR("Error: check exists key: [%s] (%s)", relativePath.c_str(), sqlite3_errmsg(db_.db));
    return false;
}

bool SeqIDMapping::resetCursor(SqliteStmt& stmt)
{
    // An unprepared statement counts as already rewound, so closeDeleteMe and closeSeqID succeed
    // before open.
    if (!stmt) {
        return true;
    }
    if (sqlite3_reset(stmt.get()) != SQLITE_OK) {
        CLOUD_ERR("Error: reset statement (%s)", sqlite3_errmsg(db_.db));
        return false;
    }
    return true;
}

bool SeqIDMapping::closeDeleteMe()
{
    return resetCursor(db_.deleteMarked);
}

bool SeqIDMapping::closeSeqID()
{
    return resetCursor(db_.pathsBySeqId);
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
