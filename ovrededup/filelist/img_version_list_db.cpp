#include "ovrededup/filelist/img_version_list_db.h"

#include "base/db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/util.h"

namespace {

const int kBusyTimeoutMs = 360000;

struct SqlText {
    explicit SqlText(char* t) : text(t) {}
    ~SqlText() { sqlite3_free(text); }
    SqlText(const SqlText&) = delete;
    SqlText& operator=(const SqlText&) = delete;
    char* text;
};

struct Stmt {
    ~Stmt() { sqlite3_finalize(stmt); }
    sqlite3_stmt* stmt = nullptr;
};

// The rows of a version, with or without middle files and inconsistent rows.
char* versionCondition(int versionId, bool includeMiddle, bool includeInconsistent)
{
    const int middle = ImgVersionListDb::MIDDLE_FILE_VERSION_ID;
    const int bad = ImgVersionListDb::INCONSISTENT_MTIME_NSEC;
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

std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column));
}

std::string columnBlob(sqlite3_stmt* stmt, int column)
{
    const void* blob = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return blob == nullptr || size <= 0 ? std::string() : std::string(static_cast<const char*>(blob), size);
}

int saveNameId(sqlite3_stmt* stmt, int column, ImgNameId& id)
{
    const std::string bytes = columnBlob(stmt, column);
    if (id.saveId(bytes.data(), static_cast<int>(bytes.size())) != 0) {
        IMGERR(0, "Error: save name-id failed");
        return -1;
    }
    return 0;
}

}  // namespace

ImgVersionListDb::~ImgVersionListDb()
{
    close();
}

int ImgVersionListDb::openRead(const std::string& repoPath, const std::string& targetId,
                               const ImgGuard::VersionList& key, SeqIdQueryFunc mapping, Version::VersionError& err)
{
    return open(repoPath, targetId, key, std::move(mapping), &err);
}

int ImgVersionListDb::openRead(const std::string& repoPath, const std::string& targetId,
                               const ImgGuard::VersionList& key, SeqIdQueryFunc mapping)
{
    return open(repoPath, targetId, key, std::move(mapping), nullptr);
}

int ImgVersionListDb::open(const std::string& repoPath, const std::string& targetId,
                           const ImgGuard::VersionList& key, SeqIdQueryFunc mapping, Version::VersionError* err)
{
    const std::string path = key.getAbsPath(repoPath, targetId);
    if (close() != 0) {
        return -1;
    }
    db_ = path.empty() ? nullptr : ImgOpenManager::openDb(mapping, path, SQLITE_OPEN_READONLY);
    if (db_ == nullptr) {
        IMGERR(0, "Error: version_list db %s open failed", path.c_str());
        if (err != nullptr) {
            *err = ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_NOT_EXIST ? Version::VERSION_ERR_NOT_FOUND
                                                                              : Version::VERSION_ERR_GENERAL;
        }
        return -1;
    }
    path_ = path;
    readOnly_ = true;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (probeColumns() != 0 || !prepareReadStmt()) {
        return -1;
    }
    return 0;
}

int ImgVersionListDb::probeColumns()
{
    bool v2 = false;
    bool v1 = false;
    if (hasDbColumn(db_, "version_list", STR_NAME_ID_DB_COLUMN_V2, v2) != 0 ||
        (!v2 && hasDbColumn(db_, "version_list", STR_NAME_ID_DB_COLUMN_V1, v1) != 0)) {
        IMGERR(0, "Error: query version-list DB column failed");
        return -1;
    }
    if (!v2 && !v1) {
        IMGERR(0, "Error: unknown name-id version");
        return -1;
    }
    nameIdVer_ = v2 ? 2 : 1;

    const char* names[] = {"inode", "tag", "cr_time", "disk_entry_tag", "nlink", "fs_id", "middle_file_path"};
    bool has[7] = {};
    for (int i = 0; i < 7; ++i) {
        if (hasDbColumn(db_, "version_list", names[i], has[i]) != 0) {
            IMGERR(0, "Error: query version-list DB column failed");
            return -1;
        }
    }
    const bool group1 = has[0] && has[1] && has[2];
    if (!group1 && (has[0] || has[1] || has[2])) {
        IMGERR(0, "Bug: impossilbe colume case [inode:%d, tag:%d, cr-time=%d]", has[0], has[1], has[2]);
        IMGERR(0, "IF YOU SEE THIS LOG IN THE DEVELOPMENT PHASE OF NAVOS6.1, PLEASE REMOVE THE BACKUP TASK AND "
                  "TARGET CREATED BEFORE THE CURRENT PACKAGE VERSION");
        return -1;
    }
    const bool group2 = has[3] && has[4] && has[5];
    if ((has[3] || has[4] || has[5]) && !(group2 && group1)) {
        IMGERR(0, "Bug: impossilbe colume case [diskEntryTag:%d, nlink:%d, fsid[%d], HasInodeTag[%d]]", has[3],
               has[4], has[5], group1);
        return -1;
    }
    hasInodeTag_ = group1;
    hasDiskEntryTagNlink_ = group2;
    hasMiddlePath_ = has[6];
    return 0;
}

bool ImgVersionListDb::prepareReadStmt()
{
    if (nameIdVer_ != 1 && nameIdVer_ != 2) {
        IMGERR(0, "Bug: invalid name-id version[%d]", nameIdVer_);
        return false;
    }
    const std::string& nameColumn = nameIdVer_ == 2 ? STR_NAME_ID_DB_COLUMN_V2 : STR_NAME_ID_DB_COLUMN_V1;
    SqlText sql(sqlite3_mprintf("SELECT %s, mtime_sec, mtime_nsec, size, ctime_sec, ctime_nsec, off_virtual_file, "
                                "mode, status %s%s FROM version_list WHERE version_id=%d;",
                                nameColumn.c_str(), hasInodeTag_ ? ",inode,tag,cr_time" : "",
                                hasMiddlePath_ ? ",middle_file_path" : "", MIDDLE_FILE_VERSION_ID));
    if (sql.text == nullptr) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB failed (%s) (%s)", "out of memory", "");
        return false;
    }
    const int rc = sqlite3_prepare_v2(db_, sql.text, -1, &middleStmt_, nullptr);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB failed (%s) (%s)", sqlite3_errmsg(db_), sql.text);
        ImgErrorCode::setSqlError(rc, path_, "");
        return false;
    }
    return true;
}

int ImgVersionListDb::close()
{
    int result = 0;
    sqlite3_finalize(scanStmt_);
    scanStmt_ = nullptr;
    sqlite3_finalize(middleStmt_);
    middleStmt_ = nullptr;
    if (db_ != nullptr) {
        if (!readOnly_ && doDbSync(db_, IMG_DB_SYNC_FULL) != 0) {
            IMGERR(0, "Error: do db sync %s", path_.c_str());
            result = -1;
        }
        if (closeDb(db_) != 0) {
            IMGERR(0, "Error: close db %s", path_.c_str());
            result = -1;
        }
    }
    db_ = nullptr;
    path_.clear();
    nameIdVer_ = 0;
    readOnly_ = false;
    hasInodeTag_ = false;
    hasDiskEntryTagNlink_ = false;
    hasMiddlePath_ = false;
    scanShape_ = SELECT_ALL_ROW;
    return result;
}

void ImgVersionListDb::sqlFailed(int result, const char* what)
{
    IMGERR(0, "Error: %s (%s)", what, sqlite3_errmsg(db_));
    ImgErrorCode::setSqlError(result, path_, "");
}

long long ImgVersionListDb::countAll(int versionId, bool includeMiddle, bool includeInconsistent)
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    SqlText condition(versionCondition(versionId, includeMiddle, includeInconsistent));
    if (condition.text == nullptr) {
        IMGERR(0, "failed to prepare where statement");
        return -1;
    }
    SqlText sql(sqlite3_mprintf("SELECT COUNT(*) FROM version_list WHERE %s;", condition.text));
    if (sql.text == nullptr) {
        IMGERR(0, "failed to count files in version list[%s]", condition.text);
        return -1;
    }
    Stmt stmt;
    int rc = sqlite3_prepare_v2(db_, sql.text, -1, &stmt.stmt, nullptr);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB failed (%s) (%s)", sqlite3_errmsg(db_), sql.text);
        ImgErrorCode::setSqlError(rc, path_, "");
        return -1;
    }
    rc = sqlite3_step(stmt.stmt);
    if (rc != SQLITE_ROW) {
        IMGERR(0, "failed to prepare where statement: [%d]", rc);
        return -1;
    }
    return sqlite3_column_int64(stmt.stmt, 0);
}

int ImgVersionListDb::prepareSelectAll(SelectAllType shape, int versionId, bool includeMiddle,
                                       bool includeInconsistent)
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    sqlite3_finalize(scanStmt_);
    scanStmt_ = nullptr;
    if (shape != SELECT_ALL_DONE_FILE) {
        IMGERR(0, "failed to prepare where statement");
        return -1;
    }
    if (includeMiddle) {
        IMGERR(0, "Bug: invalid argument");
        return -1;
    }
    SqlText condition(versionCondition(versionId, includeMiddle, includeInconsistent));
    const std::string& nameColumn = nameIdVer_ == 2 ? STR_NAME_ID_DB_COLUMN_V2 : STR_NAME_ID_DB_COLUMN_V1;
    SqlText sql(condition.text == nullptr
                    ? nullptr
                    : sqlite3_mprintf("SELECT size, %s, mtime_sec, mtime_nsec, ctime_sec, ctime_nsec, mode, status %s "
                                      "FROM version_list where %s;",
                                      nameColumn.c_str(), hasInodeTag_ ? ",inode,tag,cr_time" : "", condition.text));
    if (sql.text == nullptr) {
        IMGERR(0, "failed to prepare where statement");
        return -1;
    }
    const int rc = sqlite3_prepare_v2(db_, sql.text, -1, &scanStmt_, nullptr);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for version-list DB list failed (%s)", sqlite3_errmsg(db_));
        ImgErrorCode::setSqlError(rc, path_, "");
        return -1;
    }
    scanShape_ = shape;
    return 0;
}

int ImgVersionListDb::doSelectAll(DoneFileInfo& out)
{
    if (scanStmt_ == nullptr) {
        IMGERR(0, "Error: calling prepareSelectAll() at first");
        return -1;
    }
    if (scanShape_ != SELECT_ALL_DONE_FILE) {
        IMGERR(0, "Error: calling prepareSelectAll() with wrong type: %d", static_cast<int>(scanShape_));
        return -1;
    }
    const int rc = sqlite3_step(scanStmt_);
    if (rc == SQLITE_DONE) {
        return 0;
    }
    if (rc != SQLITE_ROW) {
        sqlFailed(rc, "select failed");
        return -1;
    }
    if (nameIdVer_ != 2) {
        IMGERR(0, "Bug: invalid name-id version[%d]", nameIdVer_);
        return -1;
    }
    if (saveNameId(scanStmt_, 1, out.nameId) != 0) {
        return -1;
    }
    out.size = sqlite3_column_int64(scanStmt_, 0);
    out.mtimeSec = sqlite3_column_int64(scanStmt_, 2);
    out.mtimeNsec = sqlite3_column_int(scanStmt_, 3);
    out.ctimeSec = sqlite3_column_int64(scanStmt_, 4);
    out.ctimeNsec = sqlite3_column_int(scanStmt_, 5);
    out.mode = sqlite3_column_int(scanStmt_, 6);
    out.changeStatus = VersionListChangeStatus(columnText(scanStmt_, 7), out.mode);
    if (out.mtimeNsec == INCONSISTENT_MTIME_NSEC) {
        IMGERR(0, "Error: detect bad version must be discarded");
        return -1;
    }
    if (hasInodeTag_) {
        out.inode = sqlite3_column_int64(scanStmt_, 8);
        out.tag = columnBlob(scanStmt_, 9);
        out.crTime = sqlite3_column_int64(scanStmt_, 10);
    } else {
        out.inode = 0;
        out.tag.clear();
        out.crTime = 0;
    }
    return 1;
}

int ImgVersionListDb::queryMiddleFileInfo(std::list<MiddleFileInfo>& out)
{
    if (!hasMiddlePath_) {
        IMGERR(0, "Error: version-list DB has no middle_file_path");
        return -1;
    }
    if (nameIdVer_ != 2) {
        IMGERR(0, "Bug: queryMiddleFileInfo() only support name-id v2");
        return -1;
    }
    if (middleStmt_ == nullptr) {
        IMGERR(0, "Bug: _pQueryMiddleStmt is not prepared");
        return -1;
    }
    int rc;
    while ((rc = sqlite3_step(middleStmt_)) == SQLITE_ROW) {
        out.emplace_back();
        MiddleFileInfo& info = out.back();
        if (saveNameId(middleStmt_, 0, info.nameId) != 0) {
            sqlite3_reset(middleStmt_);
            return -1;
        }
        info.mtimeSec = sqlite3_column_int64(middleStmt_, 1);
        info.mtimeNsec = sqlite3_column_int(middleStmt_, 2);
        info.size = sqlite3_column_int64(middleStmt_, 3);
        info.ctimeSec = sqlite3_column_int64(middleStmt_, 4);
        info.ctimeNsec = sqlite3_column_int(middleStmt_, 5);
        info.virtualFileOffset = sqlite3_column_int64(middleStmt_, 6);
        info.mode = sqlite3_column_int(middleStmt_, 7);
        info.changeStatus = VersionListChangeStatus(columnText(middleStmt_, 8), info.mode);
        int next = 9;
        if (hasInodeTag_) {
            info.inode = sqlite3_column_int64(middleStmt_, 9);
            const std::string tag = columnBlob(middleStmt_, 10);
            if (!tag.empty()) {
                info.tag = tag;
            }
            info.crTime = sqlite3_column_int64(middleStmt_, 11);
            next = 12;
        }
        const std::string middlePath = columnText(middleStmt_, next);
        if (!middlePath.empty()) {
            info.middleFilePath = middlePath;
        }
    }
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, path_, "");
        IMGERR(0, "Error: version-list DB middle-info query failed %d", rc);
        sqlite3_reset(middleStmt_);
        return -1;
    }
    if (sqlite3_reset(middleStmt_) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_reset failed (%s)", sqlite3_errmsg(db_));
        return -1;
    }
    return 0;
}
