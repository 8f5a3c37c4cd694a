// Opening a file-list database, its schema probes and per-entry lookups.

#include "ovrededup/filelist/img_version_list_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "base/db_util.h"
#include "base/path/path_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/filelist/entry_mode.h"

using OVRE::Backup::sqliteFinalize;
using OVRE::Backup::sqlitePrepare;
using OVRE::Backup::SqliteReadTransaction;
using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;

namespace {

// SQLite waits up to 360000 ms, six minutes, on a locked file before a statement fails with
// SQLITE_BUSY.
const int kBusyTimeoutMs = 360000;
// The number of attempts querySingleRow makes while a step answers SQLITE_PROTOCOL.
const int kProtocolRetries = 10;

// The stat and listing queries select mtime_sec, mtime_nsec, size, mode,
// ctime_sec, ctime_nsec side by side; the stat query starts them at column 2.
const int kStatTimesColumn = 2;
// Mode sits three columns after mtime_sec (mtime_sec, mtime_nsec, size, mode): column 2 + 3 = 5 in
// the stat query and 1 + 3 = 4 in a listing.
const int kModeAfterTimes = 3;
// A stored mode is a 32-bit mode_t.
const sqlite3_int64 kMaxMode = 0xFFFFFFFFLL;
// The condition FILTER_INFO gives when nothing is filtered.
const char* const kNoCondition = "1";
// Where a paged listing selects each row's name id, after the listed columns.
const int kListedIdColumn = 7;
// The entries statMany asks for in one query.
const int kStatBatch = 64;

// Those columns but the mode, which FILE_INFO and BROWSE_INFO keep each their
// own way. True for an inconsistent row, whose mtime_nsec then reads 0.
template <typename Info>
bool readTimesAndSize(sqlite3_stmt* stmt, int first, Info& out)
{
    // Reads columns first, +1, +2, +4 and +5; column first + 3, the mode, is left to the caller.
    out.mtime_sec = sqlite3_column_int64(stmt, first);
    out.mtime_nsec = sqlite3_column_int(stmt, first + 1);
    out.size = sqlite3_column_int64(stmt, first + 2);
    out.chtime_sec = sqlite3_column_int64(stmt, first + 4);
    out.chtime_nsec = sqlite3_column_int(stmt, first + 5);
    // Only the marker value INCONSISTENT_MTIME_NSEC flags the row; any other nanoseconds are kept
    // as read.
    if (out.mtime_nsec != ImgVersionListDb::INCONSISTENT_MTIME_NSEC) {
        return false;
    }
    out.mtime_nsec = 0;
    return true;
}

// Whether the stored mode in `column` is one no entry has: no 32-bit
// integer, or a file type no file system gives.
bool noEntryMode(sqlite3_stmt* stmt, int column)
{
    const sqlite3_int64 mode = sqlite3_column_int64(stmt, column);
    // The type check comes first because sqlite3_column_int64 converts text or NULL to a number.
    // E.g. a NULL mode reads 0, and a mode of 0x100008000 exceeds kMaxMode; both are flagged.
    return sqlite3_column_type(stmt, column) != SQLITE_INTEGER || mode < 0 || mode > kMaxMode ||
           !EntryMode::hasEntryType(mode);
}

void fillBrowseInfo(sqlite3_stmt* stmt, int first, BROWSE_INFO& out)
{
    // The type is still derived from a flagged mode; noEntryMode is what tells the listing to show
    // the entry as damaged.
    out.type = BROWSE_INFO::typeFromMode(sqlite3_column_int64(stmt, first + kModeAfterTimes));
    out.noEntryMode = noEntryMode(stmt, first + kModeAfterTimes);
    if (readTimesAndSize(stmt, first, out)) {
        out.inconsistent = true;
    }
}

// A restore looks rows up all over the list: the disk may fetch it in the
// background from the start (a page cache hint; SQLite keeps its own descriptor).
void adviseReadAhead(const char* file)
{
    // 32 << 20 is 32 MiB, counted from the start of the file.
    static const off_t kListReadAhead = 32 << 20;
    // sqlite3_db_filename gives an empty name for a temporary or in-memory database, so there is
    // no file to advise.
    if (file == nullptr || *file == '\0') {
        return;
    }
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    // A failed open only skips the advice. The descriptor is closed at once because the read-ahead
    // it starts does not need it kept open.
    if (fd >= 0) {
        posix_fadvise(fd, 0, kListReadAhead, POSIX_FADV_WILLNEED);
        close(fd);
    }
}

}  // namespace

ImgVersionListDb::ImgVersionListDb() = default;

ImgVersionListDb::~ImgVersionListDb()
{
    // Releases the statements and the connection; the result of close is dropped.
    close();
}

int ImgVersionListDb::openRead(const std::string& repoPath, const std::string& targetId,
                               const ImgGuard::VersionList& key, SeqIdQueryFunc mapping, VersionErrorCodes::VersionError& err)
{
    // err is set to VERSION_ERR_NOT_FOUND or VERSION_ERR_GENERAL only when the database cannot be
    // opened; later probe failures leave it unset.
    return open(repoPath, targetId, key, std::move(mapping), &err);
}

int ImgVersionListDb::openRead(const std::string& repoPath, const std::string& targetId,
                               const ImgGuard::VersionList& key, SeqIdQueryFunc mapping)
{
    // The same open, without an error code for the caller.
    return open(repoPath, targetId, key, std::move(mapping), nullptr);
}

int ImgVersionListDb::openWrite(const std::string& repoPath, const std::string& targetId,
                                const ImgGuard::VersionList& key)
{
    // A backup target is only ever read: no write open, no write statements.
    IMGERR(0, "Bug: this function is not unavailable for read-only mode");
    IMGERR(0, "Error: version_list db %s open failed", key.getAbsPath(repoPath, targetId).c_str());
    // Always -1; db_ and the other state stay as they were.
    return -1;
}

int ImgVersionListDb::open(const std::string& repoPath, const std::string& targetId,
                           const ImgGuard::VersionList& key, SeqIdQueryFunc mapping, VersionErrorCodes::VersionError* err)
{
    const std::string path = key.getAbsPath(repoPath, targetId);
    // Closing first finalizes any earlier statements so that a reopen starts from a clean state;
    // if closing fails, nothing new is opened.
    if (close() != 0) {
        return -1;
    }
    // An empty path skips the open call and goes straight to the failure branch.
    db_ = path.empty() ? nullptr : ImgOpenManager::openDb(std::move(mapping), path, SQLITE_OPEN_READONLY);
    if (db_ == nullptr) {
        // A missing file is reported as not found; any other failure also marks the file damaged.
        if (ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_NOT_EXIST) {
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path);
        }
        IMGERR(0, "Error: version_list db %s open failed", path.c_str());
        if (err != nullptr) {
            *err = ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_NOT_EXIST ? VersionErrorCodes::VERSION_ERR_NOT_FOUND
                                                                              : VersionErrorCodes::VERSION_ERR_GENERAL;
        }
        return -1;
    }
    path_ = path;
    // readOnly_ makes close skip the sync step.
    readOnly_ = true;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    adviseReadAhead(sqlite3_db_filename(db_, "main"));
    // probeColumns must run first, because the prepared SQL depends on the name-id generation and
    // column flags it sets. On failure db_ stays set until the next close or the destructor.
    if (probeColumns() != 0 || prepareReadStmt() != 0) {
        ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path);
        return -1;
    }
    // Cleared again after close, so the file-system cache starts empty for this database.
    fsCache_.clear();
    return 0;
}

int ImgVersionListDb::probeColumns()
{
    bool v2 = false;
    bool v1 = false;
    int sqlResult = SQLITE_OK;
    // The generation-2 name-id column wins, and the generation-1 column is looked for only when it
    // is absent, so a list holding both reads as generation 2.
    if (hasDbColumn(db_, "version_list", STR_NAME_ID_DB_COLUMN_V2, v2, sqlResult) != 0 ||
        (!v2 && hasDbColumn(db_, "version_list", STR_NAME_ID_DB_COLUMN_V1, v1, sqlResult) != 0)) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        IMGERR(0, "Error: query version-list DB column failed");
        return -1;
    }
    if (!v2 && !v1) {
        IMGERR(0, "Error: unknown name-id version");
        return -1;
    }
    nameIdVer_ = v2 ? NAME_ID_V2 : NAME_ID_V1;

    // The indexes below follow this array: 0 to 2 are the inode group, 3 to 5 the disk-entry group
    // and 6 the middle path.
    const char* names[] = {"inode", "tag", "cr_time", "disk_entry_tag", "nlink", "fs_id", "middle_file_path"};
    bool has[7] = {};
    for (int i = 0; i < 7; ++i) {
        if (hasDbColumn(db_, "version_list", names[i], has[i], sqlResult) != 0) {
            ImgErrorCode::setSqlError(sqlResult, "", "");
            IMGERR(0, "Error: query version-list DB column failed");
            return -1;
        }
    }
    // The inode group is all or nothing: e.g. inode and tag without cr_time fail the open.
    const bool group1 = has[0] && has[1] && has[2];
    if (!group1 && (has[0] || has[1] || has[2])) {
        IMGERR(0, "Bug: impossilbe colume case [inode:%d, tag:%d, cr-time=%d]", has[0], has[1], has[2]);
        IMGERR(0, "IF YOU SEE THIS LOG IN THE DEVELOPMENT PHASE OF NAVOS6.1, PLEASE REMOVE THE BACKUP TASK AND "
                  "TARGET CREATED BEFORE THE CURRENT PACKAGE VERSION");
        return -1;
    }
    const bool group2 = has[3] && has[4] && has[5];
    // The disk-entry group must also be whole, and it may only come on top of the inode group;
    // readStatRow's column indexes 10 to 12 rely on that.
    if ((has[3] || has[4] || has[5]) && !(group2 && group1)) {
        IMGERR(0, "Bug: impossilbe colume case [diskEntryTag:%d, nlink:%d, fsid[%d], HasInodeTag[%d]]", has[3],
               has[4], has[5], group1);
        return -1;
    }
    _blHasInodeTag = group1;
    _blHasDiskEntryTagNlink = group2;
    // middle_file_path stands alone and only widens the middle-file query.
    hasMiddlePath_ = has[6];
    return 0;
}

const char* ImgVersionListDb::nameColumn() const
{
    // Column names for the probed generation; after close nameIdVer_ is 0, which picks the
    // generation-1 names.
    return nameIdVer_ == NAME_ID_V2 ? STR_NAME_ID_DB_COLUMN_V2.c_str() : STR_NAME_ID_DB_COLUMN_V1.c_str();
}

const char* ImgVersionListDb::folderColumn() const
{
    return nameIdVer_ == NAME_ID_V2 ? STR_P_NAME_ID_DB_COLUMN_V2.c_str() : STR_P_NAME_ID_DB_COLUMN_V1.c_str();
}

int ImgVersionListDb::prepareStmt(Stmt which, char* text)
{
    // sql holds the sqlite3_mprintf text; a null text means sqlite3_mprintf could not allocate it.
    SqliteText sql(text);
    if (sql.get() == nullptr) {
        IMGERR(0, "Error: sqlite3_mprintf failed");
        return -1;
    }
    const int rc = sqlitePrepare(db_, sql.get(), stmts_[which]);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB failed (%s) (%s)", sqlite3_errmsg(db_), sql.get());
        ImgErrorCode::setSqlError(rc, path_, "");
        return -1;
    }
    return 0;
}

int ImgVersionListDb::prepareReadStmt()
{
    // Guards against a call before probeColumns has set a generation.
    if (nameIdVer_ != NAME_ID_V1 && nameIdVer_ != NAME_ID_V2) {
        IMGERR(0, "Bug: invalid name-id version[%d]", nameIdVer_);
        return -1;
    }
    const char* name = nameColumn();
    const char* folder = folderColumn();
    // Stat query columns: 0 off_virtual_file, 1 file_name, 2 to 7 mtime_sec through ctime_nsec,
    // then 8 and 9 inode and tag, and 10 to 12 disk_entry_tag, nlink and fs_id when those groups
    // exist; readStatRow reads them by these numbers. The child list sorts by file_name so that
    // listDir finds repeated names side by side.
    if (prepareStmt(STMT_STAT_QUERY,
                    sqlite3_mprintf("SELECT off_virtual_file, file_name, mtime_sec, mtime_nsec, size, mode, "
                                    "ctime_sec, ctime_nsec %s %s FROM version_list WHERE %s=?1;",
                                    _blHasInodeTag ? ",inode,tag" : "",
                                    _blHasDiskEntryTagNlink ? ",disk_entry_tag,nlink,fs_id" : "", name)) != 0 ||
        prepareStmt(STMT_CHILD_LIST,
                    sqlite3_mprintf("SELECT file_name, mtime_sec, mtime_nsec, size, mode, ctime_sec, ctime_nsec "
                                    "FROM version_list WHERE %s=?1 ORDER BY file_name ASC;",
                                    folder)) != 0 ||
        prepareStmt(STMT_TRAVERSE_LIST,
                    sqlite3_mprintf("SELECT file_name, %s, off_virtual_file, mode FROM version_list WHERE %s=?1;",
                                    name, folder)) != 0 ||
        prepareStmt(STMT_VF_OFFSET_QUERY, sqlite3_mprintf("SELECT off_virtual_file %s FROM version_list WHERE %s=?1;",
                                                          _blHasDiskEntryTagNlink ? ",fs_id" : "", name)) != 0 ||
        prepareStmt(STMT_PATH_STEP_QUERY,
                    sqlite3_mprintf("SELECT file_name, %s FROM version_list WHERE %s=?1;", folder, name)) != 0 ||
        prepareStmt(STMT_MIDDLE_QUERY,
                    sqlite3_mprintf("SELECT %s, mtime_sec, mtime_nsec, size, ctime_sec, ctime_nsec, "
                                    "off_virtual_file, mode, status %s%s FROM version_list WHERE version_id=%d;",
                                    name, _blHasInodeTag ? ",inode,tag,cr_time" : "",
                                    hasMiddlePath_ ? ",middle_file_path" : "", MIDDLE_FILE_VERSION_ID)) != 0 ||
        // Answered by the name-id index alone: a row only when the id has two.
        prepareStmt(STMT_SECOND_ROW_QUERY,
                    sqlite3_mprintf("SELECT 1 FROM version_list WHERE %s=?1 LIMIT 1 OFFSET 1;", name)) != 0) {
        // A failure leaves the statements prepared so far in stmts_, and close finalizes them.
        return -1;
    }
    // The file_system_list queries exist only with the disk-entry group; otherwise their slots
    // stay null and preparedStmt reports them.
    if (_blHasDiskEntryTagNlink &&
        (prepareStmt(STMT_FS_ID_QUERY, sqlite3_mprintf("SELECT %s FROM file_system_list WHERE %s=?1 AND %s=?2;",
                                                       "fs_id", "device", "fs_uuid")) != 0 ||
         prepareStmt(STMT_FS_DEV_QUERY, sqlite3_mprintf("SELECT %s, %s FROM file_system_list WHERE %s=?1;",
                                                        "device", "fs_uuid", "fs_id")) != 0)) {
        return -1;
    }
    return 0;
}

int ImgVersionListDb::close()
{
    int result = 0;
    // Finalizes every statement even after one fails, so the result is -1 but no statement stays
    // open.
    for (SqliteStmt& stmt : stmts_) {
        if (stmt != nullptr && sqliteFinalize(stmt) != SQLITE_OK) {
            IMGERR(0, "Error: sqlite3_finalize failed (%s)", sqlite3_errmsg(db_));
            result = -1;
        }
    }
    // The lazily prepared statMany statement lives outside stmts_ and needs its own finalize.
    if (statManyStmt_ != nullptr && sqliteFinalize(statManyStmt_) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_finalize failed (%s)", sqlite3_errmsg(db_));
        result = -1;
    }
    if (db_ != nullptr) {
        // Opens here are read-only, so the full sync runs only for a connection opened some other
        // way.
        if (!readOnly_ && doDbSync(db_, IMG_DB_SYNC_FULL) != 0) {
            IMGERR(0, "Error: do db sync %s", path_.c_str());
            result = -1;
        }
        if (closeDb(db_) != 0) {
            IMGERR(0, "Error: close db %s", path_.c_str());
            result = -1;
        }
    }
    // All state returns to that of a new object, even when a step above failed, so the object can
    // be opened again.
    db_ = nullptr;
    path_.clear();
    nameIdVer_ = 0;
    readOnly_ = false;
    _blHasInodeTag = false;
    _blHasDiskEntryTagNlink = false;
    hasMiddlePath_ = false;
    fsCache_.clear();
    return result;
}

// Returns 0 on any failure; otherwise it returns NAME_ID_V1 or NAME_ID_V2 by the same rule as
// probeColumns, where the generation-2 column wins.
int ImgVersionListDb::getNameIdVer(const std::string& dbPath)
{
    // Read-only like every other open: the file must exist and stays untouched.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        ImgErrorCode::setSqlError(rc, dbPath, "");
        IMGERR(0, "Error: version_list db open failed");
        // sqlite3_open_v2 can hand back a handle even when it fails, and that handle must still be
        // closed; closing a null handle does nothing.
        sqlite3_close(db);
        return 0;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int version = 0;
    bool v2 = false;
    bool v1 = false;
    int sqlResult = SQLITE_OK;
    if (hasDbColumn(db, "version_list", STR_NAME_ID_DB_COLUMN_V2, v2, sqlResult) != 0 ||
        (!v2 && hasDbColumn(db, "version_list", STR_NAME_ID_DB_COLUMN_V1, v1, sqlResult) != 0)) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        IMGERR(0, "Error: query version-list DB column failed");
    } else if (v2 || v1) {
        version = v2 ? NAME_ID_V2 : NAME_ID_V1;
    } else {
        IMGERR(0, "Error: unknown name-id version");
    }
    if (closeDb(db) != 0) {
        IMGERR(0, "Error: close db %s", dbPath.c_str());
    }
    return version;
}

// Binds the id in the generation idVersion names, as a blob of that generation's length.
int ImgVersionListDb::bindId(sqlite3_stmt* stmt, int index, const ImgNameId& id)
{
    // The caller's id outlives the step: bound without a copy.
    return sqlite3_bind_blob(stmt, index, id.c_str(idVersion()), id.length(idVersion()), SQLITE_STATIC);
}

// Leaves the statement on its first row for the caller to read and reset. Returns 0 for a row, -2
// for none and -1 for a bind or step error.
int ImgVersionListDb::doStatStmt(const ImgNameId& id)
{
    sqlite3_stmt* stmt = stmts_[STMT_STAT_QUERY].get();
    if (bindId(stmt, 1, id) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID for version-list DB query failed %s", sqlite3_errmsg(db_));
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        return 0;
    }
    if (rc == SQLITE_DONE) {
        return -2;
    }
    ImgErrorCode::setSqlError(rc, path_, "");
    IMGERR(0, "Error: version-list DB file-info query failed %s", sqlite3_errmsg(db_));
    return -1;
}

// Null for a statement never prepared: before open, after close, or a file_system_list query on a
// list without the disk-entry group.
sqlite3_stmt* ImgVersionListDb::preparedStmt(Stmt which)
{
    sqlite3_stmt* stmt = stmts_[which].get();
    if (stmt == nullptr) {
        IMGERR(0, "Error: statement is not prepared");
    }
    return stmt;
}

sqlite3_stmt* ImgVersionListDb::lookupStmt(Stmt which, const ImgNameId& id)
{
    // An id missing either form can match no row, so it is refused before binding.
    if (!id.isValid()) {
        IMGERR(0, "Error: invalid name");
        return nullptr;
    }
    return preparedStmt(which);
}

int ImgVersionListDb::resetStmt(sqlite3_stmt* stmt)
{
    if (sqlite3_reset(stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_reset failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return 0;
}

// 0 with info filled, -2 when no row has the id, -1 on error or damage; info may be partly filled
// before a failure.
int ImgVersionListDb::stat(const ImgNameId& id, FILE_INFO& info)
{
    sqlite3_stmt* stmt = lookupStmt(STMT_STAT_QUERY, id);
    if (stmt == nullptr) {
        return -1;
    }
    int result = doStatStmt(id);
    if (result == 0) {
        result = readStatRow(stmt, id, info);
    }
    // A second step that finds another row for the same id turns a good read into damage.
    if (result == 0 && sqlite3_step(stmt) == SQLITE_ROW) {
        // A path has one name id, and so one row.
        nameDamage("an entry listed more than once");
        result = -1;
    }
    // Reset on every path, so the shared statement is ready for the next lookup.
    sqlite3_reset(stmt);
    return result;
}

int ImgVersionListDb::readStatRow(sqlite3_stmt* stmt, const ImgNameId& id, FILE_INFO& info)
{
    const int modeColumn = kStatTimesColumn + kModeAfterTimes;
    // Checked before any field is written, so a damaged row leaves info as it was.
    if (noEntryMode(stmt, modeColumn)) {
        IMGERR(0, "Error: the row of [%s] holds a mode no entry has", getColumnString(stmt, 1).c_str());
        nameDamage("a mode no entry has");
        return -1;
    }
    int result = 0;
    // Only the low 16 bits are kept. The check above has already bounded the value to 32 bits with
    // a known type, so e.g. 0100644 stays 0100644.
    info.mode = static_cast<int32_t>(sqlite3_column_int64(stmt, modeColumn) & 0xFFFF);
    if (readTimesAndSize(stmt, kStatTimesColumn, info)) {
        // is_bad carries the inconsistent mark, and mtime_nsec already reads 0.
        info.is_bad = true;
    }
    info.virtual_idx_offset = sqlite3_column_int64(stmt, 0);
    // The row holds no path, so path is left empty.
    info.path.clear();
    info.name_id = id;
    if (_blHasInodeTag) {
        info.inode = sqlite3_column_int64(stmt, 8);
        // An empty or NULL tag leaves info.tag as it was.
        if (sqlite3_column_bytes(stmt, 9) > 0) {
            info.tag = getColumnBlob(stmt, 9);
        }
    }
    // Columns 10 to 12 follow inode and tag at 8 and 9, which probeColumns guarantees are present
    // whenever this group is.
    if (_blHasDiskEntryTagNlink) {
        if (sqlite3_column_type(stmt, 10) != SQLITE_NULL) {
            info.disk_entry_tag = getColumnBlob(stmt, 10);
        }
        if (sqlite3_column_type(stmt, 11) != SQLITE_NULL) {
            info.nlink = sqlite3_column_int64(stmt, 11);
        }
        if (sqlite3_column_type(stmt, 12) != SQLITE_NULL) {
            info.fs_id = sqlite3_column_int64(stmt, 12);
        }
        // Only a positive fs_id is resolved: a NULL column leaves the default -1, and 0 is never
        // looked up.
        if (info.fs_id > 0) {
            uint64_t device = 0;
            result = queryFileFs(info.fs_id, device, info.fsUuid);
            info.device = static_cast<int64_t>(device);
            // -2 means no file_system_list row; any other failure stays -1 without marking the
            // file.
            if (result == -2) {
                // The entry names a file system the list does not hold.
                nameDamage("a file system id without its file_system_list row");
                result = -1;
            }
        }
    }
    return result;
}

sqlite3_stmt* ImgVersionListDb::statManyStmt()
{
    // Prepared on first use and kept until close, which finalizes it.
    if (statManyStmt_ != nullptr) {
        return statManyStmt_.get();
    }
    if (db_ == nullptr || (nameIdVer_ != NAME_ID_V1 && nameIdVer_ != NAME_ID_V2)) {
        IMGERR(0, "Error: the version-list DB is not open");
        return nullptr;
    }
    // The stat query's columns, then the name id that tells whose row it is.
    std::string places = "?1";
    // Builds "?1,?2,...,?64", one placeholder for each id of a batch.
    for (int i = 2; i <= kStatBatch; ++i) {
        places += ",?" + std::to_string(i);
    }
    SqliteText sql(sqlite3_mprintf("SELECT off_virtual_file, file_name, mtime_sec, mtime_nsec, size, mode, "
                                   "ctime_sec, ctime_nsec %s %s, %s FROM version_list WHERE %s IN (%s);",
                                   _blHasInodeTag ? ",inode,tag" : "",
                                   _blHasDiskEntryTagNlink ? ",disk_entry_tag,nlink,fs_id" : "", nameColumn(),
                                   nameColumn(), places.c_str()));
    if (!sql || sqlitePrepare(db_, sql.get(), statManyStmt_) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB failed (%s)", sqlite3_errmsg(db_));
        return nullptr;
    }
    return statManyStmt_.get();
}

int ImgVersionListDb::statMany(const std::vector<ImgNameId>& ids, std::vector<FILE_INFO>& infos,
                               std::vector<bool>& found)
{
    infos.assign(ids.size(), FILE_INFO());
    found.assign(ids.size(), false);
    std::vector<bool> twice(ids.size(), false);
    // The name id follows the stat columns: 8, plus 2 for inode and tag, plus 3 for the disk-entry
    // group, e.g. 13 when every group is present.
    const int idColumn = 8 + (_blHasInodeTag ? 2 : 0) + (_blHasDiskEntryTagNlink ? 3 : 0);
    // Batches of 64: e.g. 130 ids run as 64, 64 and 2.
    for (size_t first = 0; first < ids.size(); first += kStatBatch) {
        const size_t count = std::min(ids.size() - first, static_cast<size_t>(kStatBatch));
        sqlite3_stmt* stmt = statManyStmt();
        if (stmt == nullptr) {
            return -1;
        }
        for (int i = 0; i < kStatBatch; ++i) {
            // A short batch repeats its last id: the query's rows stay the same.
            const ImgNameId& id = ids[first + std::min(static_cast<size_t>(i), count - 1)];
            // An invalid id fails the whole call; outputs already filled for earlier batches stay
            // as they are.
            if (!id.isValid() || bindId(stmt, i + 1, id) != SQLITE_OK) {
                IMGERR(0, "Error: binding name ID for version-list DB query failed %s", sqlite3_errmsg(db_));
                sqlite3_reset(stmt);
                return -1;
            }
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const void* blob = sqlite3_column_blob(stmt, idColumn);
            const int length = sqlite3_column_bytes(stmt, idColumn);
            // Every position holding the row's id is filled, so an id given twice has both of its
            // copies filled.
            for (size_t i = first; i < first + count; ++i) {
                const ImgNameId& id = ids[i];
                if (length != id.length(idVersion()) ||
                    memcmp(blob, id.c_str(idVersion()), static_cast<size_t>(length)) != 0) {
                    continue;
                }
                // A second row for an id already found.
                if (found[i]) {
                    // Left to the entry's own lookup, which reports the second row.
                    twice[i] = true;
                    continue;
                }
                // A damaged row fails the whole call.
                if (readStatRow(stmt, id, infos[i]) != 0) {
                    sqlite3_reset(stmt);
                    return -1;
                }
                found[i] = true;
            }
        }
        // Reset before rc is checked, so the statement is ready for the next batch or call either
        // way.
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            ImgErrorCode::setSqlError(rc, path_, "");
            IMGERR(0, "Error: version-list DB file-info query failed %s", sqlite3_errmsg(db_));
            return -1;
        }
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        // An id with two rows reads as not found, although its info was filled from the first row.
        found[i] = found[i] && !twice[i];
    }
    return 0;
}

// Fills out only when a row exists; -2 leaves it untouched.
int ImgVersionListDb::stat(const ImgNameId& id, BROWSE_INFO& out)
{
    sqlite3_stmt* stmt = lookupStmt(STMT_STAT_QUERY, id);
    if (stmt == nullptr) {
        return -1;
    }
    const int result = doStatStmt(id);
    if (result == 0) {
        out.name = getColumnString(stmt, 1);
        fillBrowseInfo(stmt, kStatTimesColumn, out);
        // A second row for the id marks the entry instead of failing, so a listing can still show
        // it.
        out.listedTwice = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_reset(stmt);
    return result;
}

// Expects file_name at column 0, the times, size and mode from column 1, and, when ids is given,
// the name id at column 7. On a step error it returns -1 without resetting, leaving the reset to
// the caller.
int step_borwse_stmt(sqlite3_stmt* stmt, std::list<BROWSE_INFO>& out, std::vector<std::string>* ids)
{
    out.clear();
    if (ids != nullptr) {
        ids->clear();
    }
    int rc;
    // Rows read before a failure stay in out.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        out.emplace_back();
        BROWSE_INFO& info = out.back();
        info.name = getColumnString(stmt, 0);
        fillBrowseInfo(stmt, 1, info);
        if (ids != nullptr) {
            ids->push_back(getColumnBlob(stmt, kListedIdColumn));
        }
    }
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, "", "");
        IMGERR(0, "Error: version-list DB file-info query failed %d", rc);
        return -1;
    }
    return 0;
}

sqlite3_stmt* ImgVersionListDb::bindFolderQuery(Stmt which, const ImgNameId& folder)
{
    sqlite3_stmt* stmt = lookupStmt(which, folder);
    if (stmt == nullptr) {
        return nullptr;
    }
    if (bindId(stmt, 1, folder) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
        return nullptr;
    }
    return stmt;
}

int ImgVersionListDb::listDir(const ImgNameId& folder, std::list<BROWSE_INFO>& out)
{
    sqlite3_stmt* stmt = bindFolderQuery(STMT_CHILD_LIST, folder);
    if (stmt == nullptr) {
        return -1;
    }
    if (step_borwse_stmt(stmt, out) != 0) {
        ImgErrorCode::addOpt(path_);
        IMGERR(0, "Error: step failed %s", path_.c_str());
        sqlite3_reset(stmt);
        return -1;
    }
    // In file_name order, one entry's rows lie side by side: a path has one
    // name id, and so one row. Each row of a name listed more than once is
    // marked; the rest of the folder stays readable.
    for (auto it = out.begin(); it != out.end(); ++it) {
        const auto next = std::next(it);
        // E.g. names a, b, b, c mark both b rows; three equal names mark all three, pair by pair.
        if (next != out.end() && next->name == it->name) {
            it->listedTwice = true;
            next->listedTwice = true;
        }
    }
    // Returns the reset's result, so the call can return -1 even though the listing is already in
    // out.
    return resetStmt(stmt);
}

int ImgVersionListDb::listsName(const ImgNameId& folder, const std::string& name, bool& found)
{
    found = false;
    // A one-off statement, finalized when stmt goes out of scope.
    SqliteStmt stmt;
    if (!prepareFolderStmt(folder,
                           sqlite3_mprintf("SELECT 1 FROM version_list WHERE %s = ?1 AND file_name = ?2 LIMIT 1;",
                                           folderColumn()),
                           stmt)) {
        return -1;
    }
    // The name is bound as text, byte for byte, and compared with file_name for equality.
    if (sqlite3_bind_text(stmt.get(), 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC) != SQLITE_OK) {
        IMGERR(0, "Error: binding file name failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB name query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    // LIMIT 1: any one matching row is enough.
    found = rc == SQLITE_ROW;
    return 0;
}

int ImgVersionListDb::entryNotFound(const std::string& path, ParentIdCache& cache)
{
    ImgNameId folderId;
    bool listed = false;
    // E.g. for "a/b", the id of "a" is computed and its rows are searched for the name "b". A
    // failed id or query also falls through to a plain not-found.
    if (getNameId(OVRE::Backup::Path::dirname(path).c_str(), folderId, cache) == 0 &&
        listsName(folderId, OVRE::Backup::Path::basename(path), listed) == 0 && listed) {
        IMGERR(0, "Error: file (%s) is listed in its folder, but no row has its name id", path.c_str());
        nameDamage("a row whose name id is not its name's");
        return -1;
    }
    IMGERR(0, "Error: file (%s) not exist", path.c_str());
    // -2: not found, with no damage recorded.
    return -2;
}

// The checks, the preparing and the binding that a query of one call over a
// folder's rows starts with.
bool ImgVersionListDb::prepareFolderStmt(const ImgNameId& folder, char* text, SqliteStmt& stmt)
{
    // sql holds the text before any check, so the text is released on every early return.
    SqliteText sql(text);
    if (!folder.isValid()) {
        IMGERR(0, "Error: invalid name-id");
        return false;
    }
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return false;
    }
    if (sql.get() == nullptr) {
        IMGERR(0, "Error: sqlite3_mprintf failed");
        return false;
    }
    if (sqlitePrepare(db_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB query failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    if (bindId(stmt.get(), 1, folder) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

int ImgVersionListDb::listDir(const ImgNameId& folder, const std::string& condition, const std::string& order,
                              int64_t offset, int64_t limit, std::list<BROWSE_INFO>& out)
{
    // A listing of a whole folder holds every row of each name it shows and
    // counts them itself; a page, or a filter, may hide one: their names are
    // looked up by their ids.
    const bool whole = limit < 0 && condition == kNoCondition;
    // One read of the file for the page and the look-ups of its names.
    const SqliteReadTransaction read(db_);
    // The condition is SQL that FILTER_INFO built with every user value quoted;
    // the ordering clause is quoted once more on its way in.
    // Every row from the first needs no LIMIT, which would sort them one by
    // one into a bounded tree instead of in runs.
    SqliteText range(limit < 0 && offset <= 0
                         ? sqlite3_mprintf("")
                         : sqlite3_mprintf(" LIMIT %lld OFFSET %lld", static_cast<long long>(limit),
                                           static_cast<long long>(offset)));
    // range is empty when every row from the first is wanted. Otherwise e.g. limit 50 and offset
    // 100 give " LIMIT 50 OFFSET 100", and a negative limit with an offset gives " LIMIT -1 OFFSET
    // n", which SQLite reads as no limit.
    SqliteStmt stmt;
    // When the listing is not whole, the name id is selected as column 7 for the checks after the
    // step; condition and order follow the folder test as they came in.
    if (range.get() == nullptr ||
        !prepareFolderStmt(folder,
                           sqlite3_mprintf("SELECT file_name, mtime_sec, mtime_nsec, size, mode, ctime_sec, "
                                           "ctime_nsec %s%s FROM version_list WHERE %s = ?1 AND %s  %q%s;",
                                           whole ? "" : ", ", whole ? "" : nameColumn(), folderColumn(),
                                           condition.c_str(), order.c_str(), range.get()),
                           stmt)) {
        return -1;
    }
    std::vector<std::string> ids;
    // Ids are collected only when the listing is not whole.
    if (step_borwse_stmt(stmt.get(), out, whole ? nullptr : &ids) != 0) {
        ImgErrorCode::addOpt(path_);
        IMGERR(0, "Error: step failed %s", path_.c_str());
        return -1;
    }
    if (whole) {
        // A whole listing holds every row of the folder, so counting names within it is enough.
        markNamesListedTwice(out);
        return 0;
    }
    // A page or a filtered listing may leave out a name's other row, so each id is checked against
    // the whole table.
    return markListedTwice(out, ids);
}

void ImgVersionListDb::markNamesListedTwice(std::list<BROWSE_INFO>& rows)
{
    // The names stay in place in the list while they are counted.
    std::unordered_set<std::string_view> seen;
    std::unordered_set<std::string_view> twice;
    // The string_view keys point into the rows' names; list nodes do not move, so the keys stay
    // valid while counting.
    seen.reserve(rows.size());
    for (const BROWSE_INFO& row : rows) {
        // A failed insert means the name was seen before.
        if (!seen.insert(row.name).second) {
            twice.insert(row.name);
        }
    }
    // With no repeats, every row keeps the false listedTwice it was built with.
    if (twice.empty()) {
        return;
    }
    for (BROWSE_INFO& row : rows) {
        row.listedTwice = twice.count(row.name) != 0;
    }
}

int ImgVersionListDb::markListedTwice(std::list<BROWSE_INFO>& rows, const std::vector<std::string>& ids)
{
    // ids and rows come from the same step, one id per row in the same order, so they pair by
    // position.
    std::vector<std::pair<const std::string*, BROWSE_INFO*>> byId;
    byId.reserve(rows.size());
    auto id = ids.begin();
    for (BROWSE_INFO& row : rows) {
        byId.emplace_back(&*id++, &row);
    }
    // In id order the look-ups read each page of the index once, not once each.
    std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (const auto& entry : byId) {
        // An empty id names no path.
        if (!entry.first->empty() && holdsTwice(*entry.first, entry.second->listedTwice) != 0) {
            return -1;
        }
    }
    return 0;
}

int ImgVersionListDb::holdsTwice(const std::string& id, bool& twice)
{
    // STMT_SECOND_ROW_QUERY skips one row and returns the next, so it yields a row only when two
    // or more rows share the id.
    sqlite3_stmt* stmt = preparedStmt(STMT_SECOND_ROW_QUERY);
    if (stmt == nullptr) {
        return -1;
    }
    if (sqlite3_bind_blob(stmt, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB name-id query failed (%s)", sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
        return -1;
    }
    // ROW means at least two rows share the id; DONE means one or none.
    twice = rc == SQLITE_ROW;
    return resetStmt(stmt);
}

// Appends to out without clearing it; each entry gets its name, name id, virtual-file offset and
// mode.
int ImgVersionListDb::listDir(const ImgNameId& folder, std::list<TraverseInfo>& out)
{
    sqlite3_stmt* stmt = bindFolderQuery(STMT_TRAVERSE_LIST, folder);
    if (stmt == nullptr) {
        return -1;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        out.emplace_back();
        TraverseInfo& info = out.back();
        info.name = getColumnString(stmt, 0);
        const std::string id = getColumnBlob(stmt, 1);
        // saveId accepts only a 20-byte generation-2 id. A size other than 20 fails the listing,
        // unless the list is generation 2, where the row keeps an empty id instead.
        if (info.nameId.saveId(id.data(), static_cast<int>(id.size())) != 0) {
            if (nameIdVer_ != NAME_ID_V2) {
                IMGERR(0, "Error: save name-id failed [%s]", info.name.c_str());
                sqlite3_reset(stmt);
                return -1;
            }
            // One damaged row, not a damaged folder: left without an id for
            // the caller to pass by.
            IMGERR(0, "Warning: row [%s] has a name id of %d bytes", info.name.c_str(), static_cast<int>(id.size()));
            info.nameId.clear();
        }
        info.virtualFileOffset = sqlite3_column_int64(stmt, 2);
        // sqlite3_column_int reads the mode as a 32-bit int, without the checks that stat applies.
        info.mode = sqlite3_column_int(stmt, 3);
    }
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB list traverse failed [%s]", sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
        return -1;
    }
    return resetStmt(stmt);
}

// Counts the folder's rows that meet condition, the same SQL text listDir takes. Returns -1 on
// failure, a value no count can have.
int64_t ImgVersionListDb::getCount(const ImgNameId& folder, const std::string& condition)
{
    SqliteStmt stmt;
    if (!prepareFolderStmt(folder,
                           sqlite3_mprintf("SELECT COUNT(*) FROM version_list WHERE %s = ?1 AND %s;", folderColumn(),
                                           condition.c_str()),
                           stmt)) {
        return -1;
    }
    return stepCount(stmt.get());
}

// Reads the single COUNT row; the statement belongs to the caller's SqliteStmt, which finalizes
// it.
int64_t ImgVersionListDb::stepCount(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB file-info query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return sqlite3_column_int64(stmt, 0);
}

int64_t ImgVersionListDb::getCountAll()
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    SqliteStmt stmt;
    if (sqlitePrepare(db_, "SELECT COUNT(*) FROM version_list;", stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB query failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return stepCount(stmt.get());
}

// Up to ten attempts while SQLite answers SQLITE_PROTOCOL, one second apart;
// every attempt resets and binds afresh. 0 after reading the row, -2 for
// none, -1 on failure: a failed bind is logged as bindFailure, a failed step
// as stepFailure, each followed by SQLite's own words.
int ImgVersionListDb::querySingleRow(sqlite3_stmt* stmt, const char* bindFailure,
                                     const std::function<int(sqlite3_stmt*)>& bind, const char* stepFailure,
                                     const std::function<void(sqlite3_stmt*)>& read)
{
    // Starting at SQLITE_PROTOCOL enters the loop. E.g. three PROTOCOL answers and then a row
    // sleep 1 s three times, while ten PROTOCOL answers give up after nine sleeps.
    int rc = SQLITE_PROTOCOL;
    for (int attempt = 0; attempt < kProtocolRetries && rc == SQLITE_PROTOCOL; ++attempt) {
        if (attempt > 0) {
            sleep(1);
            IMGERR(0, "Warning: do sqlite retry (%d times)", attempt);
        }
        // Reset before every attempt so that each step starts fresh; bindings survive a reset, but
        // they are bound again anyway.
        sqlite3_reset(stmt);
        if (bind(stmt) != SQLITE_OK) {
            IMGERR(0, "%s %d %s", bindFailure, sqlite3_errcode(db_), sqlite3_errmsg(db_));
            return -1;
        }
        rc = sqlite3_step(stmt);
    }
    if (rc == SQLITE_PROTOCOL) {
        IMGERR(0, "Error: sqlite retry too many times");
        return -1;
    }
    if (rc == SQLITE_ROW) {
        read(stmt);
        // Returns 0 only if the reset also succeeds; the row is read before resetting because a
        // reset discards it.
        return resetStmt(stmt);
    }
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE) {
        // No row: the statement has already been reset.
        return -2;
    }
    ImgErrorCode::setSqlError(rc, path_, "");
    IMGERR(0, "%s %s", stepFailure, sqlite3_errmsg(db_));
    return -1;
}

int ImgVersionListDb::queryVfOffsetFsId(const ImgNameId& id, int64_t& offset, int64_t& fsId)
{
    sqlite3_stmt* stmt = lookupStmt(STMT_VF_OFFSET_QUERY, id);
    if (stmt == nullptr) {
        return -1;
    }
    // Copied so the read lambda does not need to capture this.
    const bool hasFsId = _blHasDiskEntryTagNlink;
    return querySingleRow(
        stmt, "Error: binding name ID for version-list query failed",
        [this, &id](sqlite3_stmt* s) { return bindId(s, 1, id); }, "Error: version-list DB query vf-offset failed",
        [&offset, &fsId, hasFsId](sqlite3_stmt* s) {
            offset = sqlite3_column_int64(s, 0);
            // fsId changes only when the column exists and is not NULL; otherwise the caller's
            // value stays.
            if (hasFsId && sqlite3_column_type(s, 1) != SQLITE_NULL) {
                fsId = sqlite3_column_int64(s, 1);
            }
        });
}

// Negative ids are refused, while 0 is looked up. A hit in fsCache_ answers without SQL; a miss
// queries file_system_list and caches the answer. A missing row (-2) is not cached, so it is
// queried again the next time.
int ImgVersionListDb::queryFileFs(int64_t fsId, uint64_t& device, std::string& fsUuid)
{
    if (fsId < 0) {
        IMGERR(0, "Error: 0 > fsId[%lld]", static_cast<long long>(fsId));
        return -1;
    }
    if (fsCache_.queryDevFsUuid(fsId, device, fsUuid)) {
        return 0;
    }
    const int result = queryFsDevFsUuid(fsId, device, fsUuid);
    if (result != 0) {
        IMGERR(0, "queryFsDevFsUuid failed fsId[%lld]", static_cast<long long>(fsId));
        return result;
    }
    fsCache_.insert(fsId, device, fsUuid);
    return 0;
}

int ImgVersionListDb::queryFsDevFsUuid(int64_t fsId, uint64_t& device, std::string& fsUuid)
{
    sqlite3_stmt* stmt = preparedStmt(STMT_FS_DEV_QUERY);
    if (stmt == nullptr) {
        return -1;
    }
    return querySingleRow(
        stmt, "Error: binding fsid for file_system_list query failed",
        [fsId](sqlite3_stmt* s) { return sqlite3_bind_int64(s, 1, fsId); }, "Error: version-list DB query fs_id failed",
        [&device, &fsUuid](sqlite3_stmt* s) {
            // device is stored as a signed 64-bit integer and cast back to unsigned.
            device = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
            fsUuid = getColumnString(s, 1);
        });
}

int ImgVersionListDb::queryFsId(uint64_t device, const std::string& fsUuid, int64_t& fsId)
{
    sqlite3_stmt* stmt = preparedStmt(STMT_FS_ID_QUERY);
    if (stmt == nullptr) {
        return -1;
    }
    return querySingleRow(
        stmt, "Error: binding device & strFsUuid for file_system_list query failed",
        [device, &fsUuid](sqlite3_stmt* s) {
            // The device's bits go in as a signed 64-bit value, the cast queryFsDevFsUuid
            // reverses; the uuid is bound only after the device binds.
            const int rc = sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(device));
            return rc != SQLITE_OK ? rc
                                   : sqlite3_bind_text(s, 2, fsUuid.data(), static_cast<int>(fsUuid.size()),
                                                       SQLITE_STATIC);
        },
        "Error: version-list DB query fs_id failed", [&fsId](sqlite3_stmt* s) { fsId = sqlite3_column_int64(s, 0); });
}

// Reads no rows: returns -1 when hasXattrTable_ is set and -2 otherwise; both arguments are
// unused.
int ImgVersionListDb::queryFileXattr(const ImgNameId&, FILE_INFO&)
{
    // Nothing in this system reads extended attributes from the list.
    return hasXattrTable_ ? -1 : -2;
}

// Marks the open file as damaged in the error state and logs what was found, with the path.
void ImgVersionListDb::nameDamage(const char* what) const
{
    ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path_);
    IMGERR(0, "Error: %s in %s", what, path_.c_str());
}

// -1 when no database is open or when the magic string cannot be read; otherwise DBMagicStringGet
// fills out.
int ImgVersionListDb::getMagicString(std::string& out)
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    if (DBMagicStringGet(db_, out) != 0) {
        IMGERR(0, "failed to get db magic, path[%s]", path_.c_str());
        return -1;
    }
    return 0;
}
