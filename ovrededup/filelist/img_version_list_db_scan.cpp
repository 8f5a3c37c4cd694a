// Whole-table scans of a file-list database under a version condition, the
// middle-file list, path reconstruction and the setting table.

#include <cstring>

#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/img_version_list_db.h"

#include "base/db_util.h"
#include "base/sqlite_stmt.h"

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;
using OVRE::Backup::sqlitePrepare;

namespace {

// The rows of a version, with or without middle files and inconsistent rows.
char* versionCondition(int versionId, bool includeMiddle, bool includeInconsistent)
{
    // Four conditions from the two flags. For versionId 5 with only includeMiddle, the text is
    // "(version_id=5 OR version_id=-71298) and mtime_nsec!=-777", which keeps middle files and
    // drops inconsistent rows. With neither flag it is "version_id=5 and mtime_nsec!=-777". The
    // result is null when sqlite3_mprintf cannot allocate, and callers check for that.
    const int middle = ImgVersionListDb::MIDDLE_FILE_VERSION_ID;
    const int bad = ImgVersionListDb::INCONSISTENT_MTIME_NSEC;
    // With both flags no mtime_nsec test is added, so inconsistent rows of the version and of the
    // middle-file id both pass.
    if (includeMiddle && includeInconsistent) {
        return sqlite3_mprintf("version_id=%d OR version_id=%d ", versionId, middle);
    }
    if (includeMiddle) {
        return sqlite3_mprintf("(version_id=%d OR version_id=%d) and mtime_nsec!=%d ", versionId, middle, bad);
    }
    if (includeInconsistent) {
        return sqlite3_mprintf("version_id=%d", versionId);
    }
    return sqlite3_mprintf("version_id=%d and mtime_nsec!=%d", versionId, bad);
}

// Fills id from the whole blob of one column, as stored by a generation-2 list. A generation-1 id
// needs its folder's bytes too, which decodeScanIds handles. Returns -1 (logged) when saveId
// rejects the bytes.
int saveNameId(sqlite3_stmt* stmt, int column, ImgNameId& id)
{
    const std::string bytes = getColumnBlob(stmt, column);
    if (id.saveId(bytes.data(), static_cast<int>(bytes.size())) != 0) {
        IMGERR(0, "Error: save name-id failed");
        return -1;
    }
    return 0;
}

// Where a query puts the columns that RowData, DoneFileInfo and
// MiddleFileInfo share; each query lists them in its own order.
struct RecordColumns {
    // Each field is a column index into the current result row, not a value.
    int size;
    int mtimeSec;
    int mtimeNsec;
    int ctimeSec;
    int ctimeNsec;
    int mode;
    int inode;  // then tag and cr_time, when the database has that group
};

// {size, mtime_sec, mtime_nsec, ctime_sec, ctime_nsec, mode, inode}
const RecordColumns kWholeRowColumns = {1, 5, 6, 7, 8, 9, 13};
// Follows the SELECT_ALL_DONE_FILE text of selectAllSql: size 0, name id 1, mtime_sec 2 to mode 6,
// status 7, then inode at 8 when the inode group exists. The whole-row layout above follows
// SELECT_ALL_ROW in the same way: offset 0, size 1, folder 2, name id 3, file_name 4, times 5 to
// 8, mode 9, then dedup_id, version_id, status at 10 to 12 and inode at 13.
const RecordColumns kDoneFileColumns = {0, 2, 3, 4, 5, 6, 8};
// Follows the middle-file query as queryMiddleFileInfo reads it: name id at 0, offset at 6 and
// status at 8, with these columns between them.
const RecordColumns kMiddleFileColumns = {3, 1, 2, 4, 5, 7, 9};

// Works for any record with these field names (RowData, DoneFileInfo, MiddleFileInfo). The
// nanosecond and mode columns are read as 32-bit ints, and the others as 64-bit.
template <typename Record>
void readTimesAndMode(sqlite3_stmt* stmt, const RecordColumns& at, Record& out)
{
    out.size = sqlite3_column_int64(stmt, at.size);
    out.mtimeSec = sqlite3_column_int64(stmt, at.mtimeSec);
    out.mtimeNsec = sqlite3_column_int(stmt, at.mtimeNsec);
    out.ctimeSec = sqlite3_column_int64(stmt, at.ctimeSec);
    out.ctimeNsec = sqlite3_column_int(stmt, at.ctimeNsec);
    out.mode = sqlite3_column_int(stmt, at.mode);
}

// Without the group the fields are emptied, so that a record read into again
// carries nothing over from the row before.
template <typename Record>
void readInodeGroup(sqlite3_stmt* stmt, const RecordColumns& at, bool present, Record& out)
{
    // tag and cr_time are expected at the two columns right after inode, so a query must select
    // the three together and in that order.
    if (present) {
        out.inode = sqlite3_column_int64(stmt, at.inode);
        out.tag = getColumnBlob(stmt, at.inode + 1);
        out.crTime = sqlite3_column_int64(stmt, at.inode + 2);
    } else {
        out.inode = 0;
        out.tag.clear();
        out.crTime = 0;
    }
}

}  // namespace

// Counts with a one-off statement rather than one of the prepared statements in stmts_. Because it
// uses the same versionCondition, the count matches the rows a scan prepared with the same flags
// would return.
long long ImgVersionListDb::countAll(int versionId, bool includeMiddle, bool includeInconsistent)
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    // A null here means sqlite3_mprintf could not allocate.
    SqliteText condition(versionCondition(versionId, includeMiddle, includeInconsistent));
    if (condition.get() == nullptr) {
        IMGERR(0, "failed to prepare where statement");
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("SELECT COUNT(*) FROM version_list WHERE %s;", condition.get()));
    if (sql.get() == nullptr) {
        IMGERR(0, "failed to count files in version list[%s]", condition.get());
        return -1;
    }
    SqliteStmt stmt;
    // The SQL error is recorded against this list's path so that a caller can tell which database
    // failed.
    int rc = sqlitePrepare(db_, sql.get(), stmt);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB failed (%s) (%s)", sqlite3_errmsg(db_), sql.get());
        ImgErrorCode::setSqlError(rc, path_, "");
        return -1;
    }
    // COUNT(*) always yields one row, so any other result code is an error.
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        IMGERR(0, "failed to prepare where statement: [%d]", rc);
        return -1;
    }
    return sqlite3_column_int64(stmt.get(), 0);
}

// The optional column groups go at the end and only when the probe found them. For example,
// SELECT_ALL_ROW has 13 columns (0 to 12) without groups, 16 with the inode group and 19 with
// both, and the doSelectAll readers index into that layout. nullptr is returned for a shape
// outside the enum.
char* ImgVersionListDb::selectAllSql(SelectAllType shape, const char* condition) const
{
    const char* name = nameColumn();
    const char* folder = folderColumn();
    switch (shape) {
    case SELECT_ALL_OFFSET:
        return sqlite3_mprintf("SELECT off_virtual_file FROM version_list where %s;", condition);
    case SELECT_ALL_ID_OFFSET_SIZE:
        return sqlite3_mprintf("SELECT off_virtual_file, size, %s, %s FROM version_list where %s;", folder, name,
                               condition);
    case SELECT_ALL_ROW:
        return sqlite3_mprintf(
            "SELECT off_virtual_file, size, %s, %s, file_name, mtime_sec, mtime_nsec, "
            "ctime_sec, ctime_nsec, mode, dedup_id, version_id, status %s %s FROM version_list "
            "where %s;",
            folder, name, _blHasInodeTag ? ",inode,tag,cr_time" : "",
            _blHasDiskEntryTagNlink ? ",disk_entry_tag, nlink, fs_id" : "", condition);
    case SELECT_ALL_DONE_FILE:
        return sqlite3_mprintf(
            "SELECT size, %s, mtime_sec, mtime_nsec, ctime_sec, ctime_nsec, mode, status %s "
            "FROM version_list where %s;",
            name, _blHasInodeTag ? ",inode,tag,cr_time" : "", condition);
    case SELECT_ALL_DELETE_FILE:
        return sqlite3_mprintf("SELECT size, %s, %s, file_name, mtime_sec, mode FROM version_list where %s;", folder,
                               name, condition);
    }
    return nullptr;
}

// A scan is prepared once and then stepped by the doSelectAll overload that matches its shape.
// Preparing again replaces the earlier scan, so only one scan can be in progress per object.
int ImgVersionListDb::prepareSelectAll(SelectAllType shape, int versionId, bool includeMiddle,
                                       bool includeInconsistent)
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    // Clears both statements before anything can fail, so a failed prepare never leaves an older
    // scan that doSelectAll could keep stepping.
    stmts_[STMT_SCAN_QUERY].reset();
    stmts_[STMT_FOLDER_ID_QUERY].reset();

    SqliteText condition;
    // The delete-file shape selects rows of every other version and ignores both flags. A shape
    // outside the enum leaves the condition null and returns -1.
    if (shape == SELECT_ALL_DELETE_FILE) {
        condition.reset(sqlite3_mprintf("version_id!=%d", versionId));
    } else if (shape >= SELECT_ALL_OFFSET && shape < SELECT_ALL_DELETE_FILE) {
        condition.reset(versionCondition(versionId, includeMiddle, includeInconsistent));
    }
    if (condition.get() == nullptr) {
        IMGERR(0, "failed to prepare where statement");
        return -1;
    }
    // The done-file shape cannot include middle files, and asking for them is refused as a caller
    // error.
    if (shape == SELECT_ALL_DONE_FILE && includeMiddle) {
        IMGERR(0, "Bug: invalid argument");
        return -1;
    }
    SqliteText sql(selectAllSql(shape, condition.get()));
    int rc = sqlitePrepare(db_, sql.get(), stmts_[STMT_SCAN_QUERY]);
    // Only the shapes whose readers want the folder's full id need the folder-id query. In
    // generation 1 that id must be rebuilt through query_parent_name_id from the folder's own row,
    // which this statement looks up by name id.
    if (rc == SQLITE_OK && (shape == SELECT_ALL_ROW || shape == SELECT_ALL_DELETE_FILE)) {
        SqliteText folderSql(
            sqlite3_mprintf("SELECT %s FROM version_list where %s=?1;", folderColumn(), nameColumn()));
        rc = sqlitePrepare(db_, folderSql.get(), stmts_[STMT_FOLDER_ID_QUERY]);
    }
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB list failed (%s)", sqlite3_errmsg(db_));
        ImgErrorCode::setSqlError(rc, path_, "");
        return -1;
    }
    // The shape is recorded only on success. If the scan prepared but the folder-id query failed,
    // scanShape_ keeps its old value while the scan statement exists, and doSelectAll(RowData)
    // checks for this.
    scanShape_ = shape;
    return 0;
}

namespace {

// The common start of every doSelectAll: the right scan prepared, one step.
// 1 with a row, 0 at the end, -1 on error.
int stepScan(sqlite3* db, sqlite3_stmt* scan, int current, int wanted, const std::string& path,
             bool withPath = false)
{
    // A null scan means prepareSelectAll was never called or failed.
    if (scan == nullptr) {
        IMGERR(0, "Error: calling prepareSelectAll() at first");
        return -1;
    }
    // A scan must be read with the overload that matches its shape, because each overload reads a
    // different column layout.
    if (current != wanted) {
        IMGERR(0, "Error: calling prepareSelectAll() with wrong type: %d", current);
        return -1;
    }
    const int rc = sqlite3_step(scan);
    if (rc == SQLITE_DONE) {
        return 0;
    }
    if (rc == SQLITE_ROW) {
        return 1;
    }
    // withPath only adds the database path to the log line. The SQL error is recorded with the
    // path either way.
    if (withPath) {
        IMGERR(0, "Error: select failed (%s)[%s]", sqlite3_errmsg(db), path.c_str());
    } else {
        IMGERR(0, "Error: select failed (%s)", sqlite3_errmsg(db));
    }
    ImgErrorCode::setSqlError(rc, path, "");
    return -1;
}

}  // namespace

// offset is written only when a row is returned (result 1).
int ImgVersionListDb::doSelectAll(int64_t& offset)
{
    sqlite3_stmt* scan = stmts_[STMT_SCAN_QUERY].get();
    const int rc = stepScan(db_, scan, scanShape_, SELECT_ALL_OFFSET, path_);
    if (rc == 1) {
        offset = sqlite3_column_int64(scan, 0);
    }
    return rc;
}

// Generation 1: the row's id from its folder's and its own 16 bytes, the
// folder's full id through the folder-id query (null: not wanted);
// generation 2: both straight from their 20 bytes.
int ImgVersionListDb::decodeScanIds(int folderCol, int idCol, ImgNameId* parent, ImgNameId& id)
{
    // Generation 1 stores 16-byte ids, so a row's full id is built from two parts: the folder
    // column's bytes and its own. The folder's full id then needs one more lookup of the folder's
    // own row. Generation 2 ids are complete in their 20-byte columns.
    sqlite3_stmt* scan = stmts_[STMT_SCAN_QUERY].get();
    if (nameIdVer_ == NAME_ID_V1) {
        const std::string folder = getColumnBlob(scan, folderCol);
        const std::string own = getColumnBlob(scan, idCol);
        if (id.saveId(folder.data(), static_cast<int>(folder.size()), own.data(), static_cast<int>(own.size())) !=
            0) {
            IMGERR(0, "Error: save name-id failed");
            return -1;
        }
        // Called with a null parent when the caller does not want the folder's id. That saves the
        // extra query per row.
        if (parent != nullptr &&
            query_parent_name_id(stmts_[STMT_FOLDER_ID_QUERY].get(), folder.data(), static_cast<int>(folder.size()),
                                 *parent) != 0) {
            return -1;
        }
        return 0;
    }
    if (nameIdVer_ == NAME_ID_V2) {
        if (saveNameId(scan, idCol, id) != 0 || (parent != nullptr && saveNameId(scan, folderCol, *parent) != 0)) {
            return -1;
        }
        return 0;
    }
    IMGERR(0, "Bug: invalid name-id version[%d]", nameIdVer_);
    return -1;
}

// Reads columns 0 to 3 of SELECT_ALL_ID_OFFSET_SIZE: offset, size, folder id and name id.
int ImgVersionListDb::doSelectAll(ImgNameId& id, int64_t& offset, int64_t& size)
{
    sqlite3_stmt* scan = stmts_[STMT_SCAN_QUERY].get();
    const int rc = stepScan(db_, scan, scanShape_, SELECT_ALL_ID_OFFSET_SIZE, path_, true);
    if (rc != 1) {
        return rc;
    }
    // Zeroed before decoding so that a failed decode does not leave the previous row's offset and
    // size in the outputs.
    offset = 0;
    size = 0;
    if (decodeScanIds(2, 3, nullptr, id) != 0) {
        return -1;
    }
    offset = sqlite3_column_int64(scan, 0);
    size = sqlite3_column_int64(scan, 1);
    return 1;
}

int ImgVersionListDb::doSelectAll(RowData& out)
{
    sqlite3_stmt* scan = stmts_[STMT_SCAN_QUERY].get();
    // Catches the state where the scan prepared but the folder-id query failed. In that state
    // scanShape_ may still say SELECT_ALL_ROW from an earlier scan, and the generation-1 parent
    // lookup would have no statement to use.
    if (scan != nullptr && scanShape_ == SELECT_ALL_ROW && stmts_[STMT_FOLDER_ID_QUERY].get() == nullptr) {
        IMGERR(0, "Error: calling prepareSelectAll() at first");
        return -1;
    }
    const int rc = stepScan(db_, scan, scanShape_, SELECT_ALL_ROW, path_);
    if (rc != 1) {
        return rc;
    }
    if (decodeScanIds(2, 3, &out.parentNameId, out.nameId) != 0) {
        return -1;
    }
    out.virtualFileOffset = sqlite3_column_int64(scan, 0);
    out.fileName = getColumnString(scan, 4);
    readTimesAndMode(scan, kWholeRowColumns, out);
    out.dedupId = sqlite3_column_int64(scan, 10);
    out.versionId = sqlite3_column_int(scan, 11);
    out.status = getColumnString(scan, 12);
    readInodeGroup(scan, kWholeRowColumns, _blHasInodeTag, out);
    // Columns 16 to 18 exist only with group 2, after the inode group at 13 to 15.
    if (_blHasDiskEntryTagNlink) {
        if (sqlite3_column_bytes(scan, 16) > 0) {
            out.diskEntryTag = getColumnBlob(scan, 16);
        }
        out.nlink = sqlite3_column_int64(scan, 17);
        out.fsId = sqlite3_column_int64(scan, 18);
    } else {
        out.diskEntryTag.clear();
        out.nlink = 0;
        out.fsId = -1;
    }
    return 1;
}

// Done-file rows decode only generation-2 ids, read whole from column 1.
int ImgVersionListDb::doSelectAll(DoneFileInfo& out)
{
    sqlite3_stmt* scan = stmts_[STMT_SCAN_QUERY].get();
    const int rc = stepScan(db_, scan, scanShape_, SELECT_ALL_DONE_FILE, path_);
    if (rc != 1) {
        return rc;
    }
    if (nameIdVer_ != NAME_ID_V2) {
        IMGERR(0, "Bug: invalid name-id version[%d]", nameIdVer_);
        return -1;
    }
    if (saveNameId(scan, 1, out.nameId) != 0) {
        return -1;
    }
    readTimesAndMode(scan, kDoneFileColumns, out);
    // The change status is derived from the status letter together with the mode.
    out.changeStatus = VersionListChangeStatus(getColumnString(scan, 7), out.mode);
    // An inconsistent row reaches here only when the scan was prepared with includeInconsistent.
    // For example, with (SELECT_ALL_DONE_FILE, 5, false, true) the condition is just
    // "version_id=5", and the first row with mtime_nsec -777 ends the read with -1 after its
    // earlier fields were written.
    if (out.mtimeNsec == INCONSISTENT_MTIME_NSEC) {
        IMGERR(0, "Error: detect bad version must be discarded");
        return -1;
    }
    readInodeGroup(scan, kDoneFileColumns, _blHasInodeTag, out);
    return 1;
}

// Reads the SELECT_ALL_DELETE_FILE layout: size 0, folder 1, name id 2, file_name 3, mtime_sec 4
// and mode 5.
int ImgVersionListDb::doSelectAll(DeleteFileInfo& out)
{
    sqlite3_stmt* scan = stmts_[STMT_SCAN_QUERY].get();
    const int rc = stepScan(db_, scan, scanShape_, SELECT_ALL_DELETE_FILE, path_);
    if (rc != 1) {
        return rc;
    }
    if (decodeScanIds(1, 2, &out.parentNameId, out.nameId) != 0) {
        return -1;
    }
    out.size = sqlite3_column_int64(scan, 0);
    out.fileName = getColumnString(scan, 3);
    out.mtimeSec = sqlite3_column_int64(scan, 4);
    // Only the file-type bits of the mode matter to the BROWSE_INFO type.
    out.type = BROWSE_INFO::typeFromMode(sqlite3_column_int64(scan, 5));
    return 1;
}

// Rebuilds a folder's full generation-1 id from its 16 bytes. The other part is the folder column
// of that folder's own row, its grandparent, and saveId combines it the way decodeScanIds does.
// The root has no row to look up, so it is matched by its bytes first.
int query_parent_name_id(sqlite3_stmt* folderIdQuery, const char* idBytes, int idLength, ImgNameId& out)
{
    out.clear();
    bool ok = false;
    const ImgNameId& root = rootNameId(ok);
    if (!ok) {
        IMGERR(0, "Error: get root name-id failed");
        return -1;
    }
    // Only bytes of exactly the root's generation-1 length can match. Anything else goes to the
    // lookup.
    if (idLength == root.length(NAME_ID_V1) && memcmp(root.c_str(NAME_ID_V1), idBytes, static_cast<size_t>(idLength)) == 0) {
        out = root;
        return 0;
    }
    if (folderIdQuery == nullptr ||
        sqlite3_bind_blob(folderIdQuery, 1, idBytes, idLength, SQLITE_STATIC) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID for query failed");
        return -1;
    }
    // A folder id with no row (SQLITE_DONE) also fails with -1, so one lost folder row ends the
    // scan read.
    const int rc = sqlite3_step(folderIdQuery);
    if (rc != SQLITE_ROW) {
        IMGERR(0, "Error: query failed %d", rc);
        sqlite3_reset(folderIdQuery);
        return -1;
    }
    const std::string grandparent = getColumnBlob(folderIdQuery, 0);
    const int result = out.saveId(grandparent.data(), static_cast<int>(grandparent.size()), idBytes, idLength);
    // The reset follows the blob read because the column's value is only valid until the statement
    // is reset.
    sqlite3_reset(folderIdQuery);
    if (result != 0) {
        IMGERR(0, "Error: parsing parent name-id failed");
        return -1;
    }
    return 0;
}

// Appends to out without clearing it, so earlier entries stay. It needs the middle_file_path
// column and generation-2 ids. The prepared middle-file statement is stepped to its end and reset,
// so each call lists from the start again.
int ImgVersionListDb::queryMiddleFileInfo(std::list<MiddleFileInfo>& out)
{
    if (!hasMiddlePath_) {
        IMGERR(0, "Error: version-list DB has no middle_file_path");
        return -1;
    }
    if (nameIdVer_ != NAME_ID_V2) {
        IMGERR(0, "Bug: queryMiddleFileInfo() only support name-id v2");
        return -1;
    }
    sqlite3_stmt* stmt = stmts_[STMT_MIDDLE_QUERY].get();
    if (stmt == nullptr) {
        IMGERR(0, "Bug: _pQueryMiddleStmt is not prepared");
        return -1;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        out.emplace_back();
        MiddleFileInfo& info = out.back();
        // On a failed id the statement is reset so the next call starts fresh. The entry just
        // appended stays in out.
        if (saveNameId(stmt, 0, info.nameId) != 0) {
            sqlite3_reset(stmt);
            return -1;
        }
        readTimesAndMode(stmt, kMiddleFileColumns, info);
        info.virtualFileOffset = sqlite3_column_int64(stmt, 6);
        info.changeStatus = VersionListChangeStatus(getColumnString(stmt, 8), info.mode);
        readInodeGroup(stmt, kMiddleFileColumns, _blHasInodeTag, info);
        // The middle path follows the inode group when it exists. That puts it at column 12 (inode
        // 9, tag 10, cr_time 11), and otherwise at column 9.
        const int next = _blHasInodeTag ? kMiddleFileColumns.inode + 3 : kMiddleFileColumns.inode;
        // A NULL or empty path leaves middleFilePath as the MiddleFileInfo was built.
        if (sqlite3_column_bytes(stmt, next) > 0) {
            info.middleFilePath = getColumnString(stmt, next);
        }
    }
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB middle-info query failed %d", rc);
        sqlite3_reset(stmt);
        return -1;
    }
    // Reset after SQLITE_DONE so the prepared statement can run again on the next call.
    return resetStmt(stmt);
}

int ImgVersionListDb::queryFilePath(const ImgNameId& id, std::string& path)
{
    // The one-entry cache is never used: queryFilePathAt looks up and fills a cache only with a
    // capacity of 2 or more. Whether the stop name was seen is thrown away here.
    lru_cache<std::string, FileCacheData> cache(1);
    bool stopSeen = false;
    return queryFilePath(id, "@eadir", cache, path, stopSeen);
}

int ImgVersionListDb::queryFilePath(const ImgNameId& id, const std::string& stopName,
                                    lru_cache<std::string, FileCacheData>& cache, std::string& path,
                                    bool& stopSeen)
{
    return queryFilePathAt(id, stopName, cache, path, stopSeen, 0);
}

int ImgVersionListDb::queryPathStep(sqlite3_stmt* stmt, const ImgNameId& id, std::string& name, ImgNameId& folder)
{
    // Expects the path-step statement to select the entry's file_name and then its folder id, with
    // the entry's id bound as ?1.
    if (bindId(stmt, 1, id) != SQLITE_OK) {
        IMGERR(0, "Error: binding name ID for version-list query failed %d %s", sqlite3_errcode(db_),
               sqlite3_errmsg(db_));
        return -1;
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW) {
        // No row is recorded as SQLITE_NOTFOUND, so a missing entry is told apart from a failing
        // query.
        ImgErrorCode::setSqlError(rc == SQLITE_DONE ? SQLITE_NOTFOUND : rc, path_, "");
        IMGERR(0, "Error: version-list DB query path failed %s", sqlite3_errmsg(db_));
        sqlite3_reset(stmt);
        return -1;
    }
    name = getColumnString(stmt, 0);
    const std::string folderBytes = getColumnBlob(stmt, 1);
    // Reset before the checks so that every return below leaves the statement ready for the next
    // step.
    sqlite3_reset(stmt);
    if (name.empty()) {
        IMGERR(0, "Bug: empty file name");
        return -1;
    }
    if (folderBytes.empty()) {
        IMGERR(0, "Bug: empty name-id");
        return -1;
    }
    // The folder id is read whole from one blob, which fits the generation-2 ids this path walk is
    // for.
    if (folder.saveId(folderBytes.data(), static_cast<int>(folderBytes.size())) != 0) {
        IMGERR(0, "Error: save name-id failed");
        return -1;
    }
    return 0;
}

// A damaged list can chain folders into a loop: the walk up stops at a depth
// no real path reaches.
int ImgVersionListDb::queryFilePathAt(const ImgNameId& id, const std::string& stopName,
                                      lru_cache<std::string, FileCacheData>& cache, std::string& path,
                                      bool& stopSeen, int depth)
{
    // depth counts the steps up from the first entry. Once it passes 4096 the chain is taken as a
    // loop, recorded as a damaged file, and -1 comes back instead of recursing without end.
    if (depth > MAX_PATH_DEPTH) {
        IMGERR(0, "Error: version-list DB path of %s is deeper than %d folders", path_.c_str(), MAX_PATH_DEPTH);
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_, "");
        return -1;
    }
    // Fetched before the root test so that a damaged id fails here even when it would otherwise
    // count as the root.
    sqlite3_stmt* stmt = lookupStmt(STMT_PATH_STEP_QUERY, id);
    if (stmt == nullptr) {
        return -1;
    }
    bool ok = false;
    const ImgNameId& root = rootNameId(ok);
    if (!ok) {
        IMGERR(0, "Error: get root name-id failed");
        return -1;
    }
    path.clear();
    if (nameIdVer_ == 0 || !root.isValid()) {
        IMGERR(0, "Error: invalid root nameID");
        return -1;
    }
    const std::string& own = id.getString(idVersion());
    const std::string& rootId = root.getString(idVersion());
    // An id that begins with the root's id string is the root. Its path is empty and no stop name
    // has been seen, which gives the recursion its base.
    if (own.compare(0, rootId.size(), rootId) == 0) {
        stopSeen = false;
        return 0;
    }
    // A cache hit returns both the path and whether the stop name lies on it, so a cached folder
    // needs no step up at all.
    if (cache.capacity() >= 2) {
        if (auto hit = cache.get(own)) {
            path = hit->path;
            stopSeen = hit->stopSeen;
            return 0;
        }
    }
    std::string name;
    ImgNameId folder;
    if (queryPathStep(stmt, id, name, folder) != 0) {
        return -1;
    }
    std::string folderPath;
    // The folder's path is resolved first, and its stopSeen is carried down. For "a/@eadir/b" with
    // stop name "@eadir", the step for @eadir sets stopSeen, and b inherits it through this call.
    if (queryFilePathAt(folder, stopName, cache, folderPath, stopSeen, depth + 1) != 0) {
        return -1;
    }
    // stopSeen, once true from an ancestor, stays true for every entry below it.
    if (!stopSeen && name == stopName) {
        stopSeen = true;
    }
    path = OVRE::Backup::Path::join(folderPath, name);
    // The cache key is the entry's own id string, and the same key is looked up above.
    if (cache.capacity() >= 2) {
        cache.insert(own, FileCacheData{path, stopSeen});
    }
    return 0;
}

namespace {

// A setting statement of one call; false (logged) when it cannot be prepared.
bool prepareSetting(sqlite3* db, const SqliteText& sql, SqliteStmt& stmt)
{
    // sql may be null when sqlite3_mprintf failed, and the log then shows an empty statement.
    if (sqlitePrepare(db, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB failed (%s) (%s)", sqlite3_errmsg(db),
               sql.get() ? sql.get() : "");
        return false;
    }
    return true;
}

// SQLITE_STATIC means SQLite does not copy the text. The strings here are caller references that
// outlive the step.
int bindText(sqlite3_stmt* stmt, int index, const std::string& text)
{
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Inserting and updating differ only in their word, their statement and which
// of key and value it takes as ?1 and which as ?2.
int writeSetting(sqlite3* db, const char* verb, char* text, const std::string& key, const std::string& value,
                 const std::string& first, const std::string& second)
{
    // The text is held by SqliteText before the empty check, so it is owned on the early return
    // too.
    SqliteText sql(text);
    // An empty key or an empty value is refused with -1, before any statement is prepared.
    if (key.empty() || value.empty()) {
        IMGERR(0, "%s key[%s] or value[%s] is empty", verb, key.c_str(), value.c_str());
        return -1;
    }
    SqliteStmt stmt;
    if (!prepareSetting(db, sql, stmt)) {
        return -1;
    }
    // first becomes ?1 and second ?2. insert_setting passes (key, value), while update_setting
    // passes (value, key) to match its "SET value=?1 WHERE key=?2".
    if (bindText(stmt.get(), 1, first) != SQLITE_OK || bindText(stmt.get(), 2, second) != SQLITE_OK) {
        IMGERR(0, "Error: binding info for version-list DB setting insertion failed %s", sqlite3_errmsg(db));
        return -1;
    }
    // An UPDATE that matches no key still finishes with SQLITE_DONE, so updating an absent key
    // returns 0 and changes nothing.
    if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
        IMGERR(0, "Error: version-list DB insert setting failed %s", sqlite3_errmsg(db));
        return -1;
    }
    return 0;
}

}  // namespace

// No conflict clause is given, so the result for an existing key depends on the setting table's
// schema.
int insert_setting(sqlite3* db, const std::string& key, const std::string& value)
{
    return writeSetting(db, "insert",
                        sqlite3_mprintf("INSERT INTO setting (%s, %s) VALUES (?1, ?2);", "key", "value"), key,
                        value, key, value);
}

int update_setting(sqlite3* db, const std::string& key, const std::string& value)
{
    return writeSetting(db, "update", sqlite3_mprintf("UPDATE setting SET %s=?1 WHERE %s=?2", "value", "key"), key,
                        value, value, key);
}

// Returns -2 with value untouched when the key has no row. A stored empty value is treated as an
// error (-1), also leaving value untouched. value is assigned only on success.
int query_setting(sqlite3* db, const std::string& key, std::string& value)
{
    if (key.empty()) {
        IMGERR(0, "query key[%s] is empty", key.c_str());
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("SELECT %s FROM setting WHERE %s=?1;", "value", "key"));
    SqliteStmt stmt;
    if (!prepareSetting(db, sql, stmt)) {
        return -1;
    }
    if (bindText(stmt.get(), 1, key) != SQLITE_OK) {
        IMGERR(0, "Error: binding key for setting query failed %s", sqlite3_errmsg(db));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    // SQLITE_DONE on the first step means the key has no row.
    if (rc == SQLITE_DONE) {
        return -2;
    }
    if (rc != SQLITE_ROW) {
        IMGERR(0, "Error: version-list DB query setting failed %s", sqlite3_errmsg(db));
        return -1;
    }
    const std::string found = getColumnString(stmt.get(), 0);
    if (found.empty()) {
        IMGERR(0, "Bug: empty value");
        return -1;
    }
    value = found;
    return 0;
}
