// What a loaded target tells about itself (target_info) and about single
// versions (version_info), and the setters that a read-only target refuses.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/db_util.h"
#include "base/privilege/proc_privilege.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/image/img_target.h"

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;
using OVRE::Backup::sqlitePrepare;

namespace {

const char kComplete[] = "Complete";

// A field name goes into the statement as an identifier: only letters,
// digits and "_" may, so no caller's text can change what the statement does.
bool isPlainIdentifier(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool isTextField(const std::string& field)
{
    static const char* const kTextFields[] = {"name", "apps", "option", "status", "pcmd", "save_pcmd",
                                              "file_chunk_index_size"};
    for (const char* f : kTextFields) {
        if (field == f) {
            return true;
        }
    }
    return false;
}

// Stores column 0 of the row by the field's type; false for a field we do not read.
bool storeField(const std::string& field, sqlite3_stmt* stmt, void* out)
{
    if (isTextField(field)) {
        *static_cast<std::string*>(out) = getColumnString(stmt, 0);
    } else if (field == "ovreeabkp") {
        *static_cast<bool*>(out) = sqlite3_column_int(stmt, 0) != 0;
    } else if (field == "auth_user") {
        *static_cast<long long*>(out) = sqlite3_column_int64(stmt, 0);
    } else if (field == "pid" || field == "save_pid") {
        *static_cast<int*>(out) = sqlite3_column_int(stmt, 0);
    } else if (field == "privilege") {
        *static_cast<std::string*>(out) = getColumnBlob(stmt, 0);
    } else {
        return false;
    }
    return true;
}

// SQLite's answers that say the catalogue is not what a target keeps there:
// no database, damaged pages, or a table or column its schema must have.
bool isCatalogueDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared checks

bool ImgTarget::loadedCheck() const
{
    if (!targetDb_) {
        IMGERR(0, "Error: the target is un-loaded\n");
        return false;
    }
    if (!versionDb_) {
        IMGERR(0, "Error: the version is un-loaded\n");
        return false;
    }
    return true;
}

int ImgTarget::refuseRestoreOnly() const
{
    if (restoreOnly_) {
        IMGERR(0, "Error: target is loaded for RESTORE_ONLY");
    }
    return -1;
}

int ImgTarget::probeColumn(const char* column, bool& found, const char* failText)
{
    found = false;
    int sqlResult = SQLITE_OK;
    if (hasDbColumn(versionDb_, "version_info", column, found, sqlResult) < 0) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        nameVersionDbDamage(sqlResult);
        IMGERR(0, "%s", failText);
        return -1;
    }
    return 0;
}

void ImgTarget::nameVersionDbDamage(int rc) const
{
    if (isCatalogueDamage(rc)) {
        const std::string path = VersionInfoDbPath(repoPath_, targetId_);
        ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path);
        IMGERR(0, "Error: damaged version catalogue %s (%d)", path.c_str(), rc);
    }
}

void ImgTarget::nameVersionDb(const char* what) const
{
    const std::string path = VersionInfoDbPath(repoPath_, targetId_);
    ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path);
    IMGERR(0, "Error: %s in %s", what, path.c_str());
}

int ImgTarget::versionRowSelect(VersionDetailType detail, const char* head, const char* suspendHistoryFailText,
                                VersionRowColumns& selected, std::string& columns)
{
    if (detail != VERSION_DETAIL_BASIC && detail != VERSION_DETAIL_SOURCE && detail != VERSION_DETAIL_FULL) {
        IMGERR(0, "Error: invalid version detail type %d", static_cast<int>(detail));
        return -1;
    }
    bool hasEncCksum = false;
    bool hasDeposeTime = false;
    selected = VersionRowColumns();
    if (probeColumn("locked", selected.locked, "failed to check column [locked] for version_info table") < 0 ||
        probeColumn("has_suspend_dup", selected.hasSuspendDup,
                    "failed to check column [suspend_dup] for version_info table") < 0 ||
        probeColumn("enc_cksum", hasEncCksum, "failed to check column [enc_cksum] for version_info table") < 0 ||
        probeColumn("depose_time", hasDeposeTime, "failed to check column [depose_time] for version_info table") <
            0) {
        return -1;
    }
    columns = head;
    if (detail == VERSION_DETAIL_BASIC) {
        columns += selected.locked ? ", locked" : "";
        columns += selected.hasSuspendDup ? ", has_suspend_dup" : "";
        return 0;
    }
    if (probeColumn("missing_src", selected.missingSrc, "failed to check column for version_info table") < 0 ||
        probeColumn("suspend_history", selected.suspendHistory, suspendHistoryFailText) < 0) {
        return -1;
    }
    selected.source = true;
    selected.encCksum = hasEncCksum;
    selected.deposeTime = hasDeposeTime;
    columns += selected.locked ? ", locked" : "";
    columns += selected.missingSrc ? ", missing_src" : "";
    columns += selected.hasSuspendDup ? ", has_suspend_dup" : "";
    columns += ", source";
    columns += selected.suspendHistory ? ", suspend_history" : "";
    columns += selected.encCksum ? ", enc_cksum" : "";
    columns += selected.deposeTime ? ", depose_time" : "";
    return 0;
}

// ---------------------------------------------------------------------------
// Target information

int ImgTarget::TargetInfoGet(const std::string& field, void* out, TARGET_ERR& err)
{
    err = TARGET_ERR_GENERAL;
    if (!loadedCheck()) {
        return -1;
    }
    if (!out) {
        IMGERR(0, "Error: the value of TargetInfoGet is NULL\n");
        return -1;
    }
    if (field == "owner_id") {
        *static_cast<unsigned int*>(out) = static_cast<unsigned int>(-1);
        return OwnerGet(*static_cast<unsigned int*>(out), err);
    }
    if (!isPlainIdentifier(field)) {
        IMGERR(0, "Error: invalid query field %s\n", field.c_str());
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("SELECT %q FROM target_info;", field.c_str()));
    SqliteStmt stmt;
    if (sqlitePrepare(targetDb_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error (%s)\n", sqlite3_errmsg(targetDb_));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        if (!storeField(field, stmt.get(), out)) {
            IMGERR(0, "Error: invalid query field %s\n", field.c_str());
            return -1;
        }
        err = TARGET_ERR_NONE;
        return 0;
    }
    if (rc == SQLITE_DONE) {
        IMGERR(0, "Error: target %s has been removed from target_info db", targetId_.c_str());
        err = TARGET_ERR_NOT_FOUND;
        return -1;
    }
    ImgErrorCode::setSqlError(rc, TargetInfoDbPath(repoPath_, targetId_), "");
    IMGERR(0, "Error: target info query (%s) error (%d)\n", field.c_str(), rc);
    return -1;
}

int ImgTarget::NameGet(std::string& name)
{
    TARGET_ERR err;
    name.clear();
    return TargetInfoGet("name", &name, err);
}

int ImgTarget::AppGet(std::string& apps)
{
    TARGET_ERR err;
    apps.clear();
    return TargetInfoGet("apps", &apps, err);
}

int ImgTarget::OptionGet(std::string& option, TARGET_ERR& err)
{
    return TargetInfoGet("option", &option, err);
}

int ImgTarget::StatusGet(ImgTargetStatus& status, TARGET_ERR& err)
{
    status = TARGET_STATUS_UNKNOWN;
    std::string text;
    if (TargetInfoGet("status", &text, err) < 0) {
        return -1;
    }
    status = transTargetStatus(text);
    return 0;
}

int ImgTarget::EabkpGet(bool& eabkp)
{
    TARGET_ERR err;
    return TargetInfoGet("ovreeabkp", &eabkp, err);
}

int ImgTarget::PidGet(int& pid)
{
    TARGET_ERR err;
    return TargetInfoGet("pid", &pid, err);
}

int ImgTarget::PcmdGet(std::string& pcmd)
{
    TARGET_ERR err;
    return TargetInfoGet("pcmd", &pcmd, err);
}

int ImgTarget::SavePointProcessInfoGet(int& pid, std::string& pcmd)
{
    TARGET_ERR err;
    if (TargetInfoGet("save_pid", &pid, err) < 0) {
        return -1;
    }
    return TargetInfoGet("save_pcmd", &pcmd, err) < 0 ? -1 : 0;
}

int ImgTarget::FileChunkIndexSizeGet(std::string& size)
{
    TARGET_ERR err;
    return TargetInfoGet("file_chunk_index_size", &size, err);
}

std::string ImgTarget::TargetIDGet()
{
    if (!loadedCheck()) {
        return std::string();
    }
    return targetId_;
}

int ImgTarget::PathGet(std::string& repoPath)
{
    if (!loadedCheck()) {
        return -1;
    }
    repoPath = repoPath_;
    return 0;
}

std::string ImgTarget::TargetAbsPathGet()
{
    return RepoTargetPath(repoPath_, targetId_);
}

int ImgTarget::OwnerGet(const std::string& repoPath, const std::string& targetId, unsigned int& uid,
                        TARGET_ERR& err)
{
    uid = static_cast<unsigned int>(-1);
    err = TARGET_ERR_GENERAL;
    const std::string folder = RepoTargetPath(repoPath, targetId);
    uid_t owner = OVRE::Backup::kNoUid;
    if (!folder.empty() && OVRE::Backup::privilegeUidGetByPath(folder, owner)) {
        uid = owner;
        err = TARGET_ERR_NONE;
        return 0;
    }
    switch (folder.empty() ? ENOENT : errno) {
    case EPERM:
        err = TARGET_ERR_PERMISSION;
        break;
    case EINVAL:
        err = TARGET_ERR_INVALID;
        break;
    case ENOENT:
        err = TARGET_ERR_NOT_FOUND;
        break;
    default:
        err = TARGET_ERR_GENERAL;
        break;
    }
    IMGERR(0, "Error: get target %s owner id failed", folder.c_str());
    return -1;
}

int ImgTarget::OwnerGet(unsigned int& uid, TARGET_ERR& err)
{
    return OwnerGet(repoPath_, targetId_, uid, err);
}

int ImgTarget::OwnerGroupGet(const std::string& repoPath, const std::string& targetId, unsigned int& gid)
{
    const std::string folder = RepoTargetPath(repoPath, targetId);
    struct stat st;
    if (folder.empty() || lstat(folder.c_str(), &st) != 0) {
        return -1;
    }
    gid = st.st_gid;
    return 0;
}

int ImgTarget::enumTargetLoadLackFile(const std::string& repoPath, const std::string& targetId,
                                      std::set<std::string>& missing)
{
    if (repoPath.empty() || targetId.empty()) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    missing.clear();
    return MissingPathsAdd({TargetInfoDbPath(repoPath, targetId), VersionInfoDbPath(repoPath, targetId),
                            TargetDbVerPath(repoPath, targetId)},
                           missing);
}

int ImgTarget::getCloudBackupRollBackType(int versionId, bool& complete)
{
    complete = false;
    ImgTargetStatus status = TARGET_STATUS_UNKNOWN;
    TARGET_ERR err;
    if (StatusGet(status, err) < 0) {
        IMGERR(0, "Error: failed to get target status");
        return 0;
    }
    switch (status) {
    case TARGET_STATUS_READY:
        return 3;
    case TARGET_STATUS_BACKING_UP:
    case TARGET_STATUS_OCCUPY:
    case TARGET_STATUS_BACKUP_ROLLING_BACK:
    case TARGET_STATUS_BACKUP_SAVE_POINT:
    case TARGET_STATUS_UPGRADING_VIRTUAL_FILE_V010:
    case TARGET_STATUS_UPGRADING_CHUNK_INDEX_V010:
    case TARGET_STATUS_UPGRADE_V010_DONE:
    case TARGET_STATUS_INDEX_UPGRADING:
    case TARGET_STATUS_RECOVER_VF_COUNT:
        if (versionId >= 0) {
            VERSION_INFO info;
            if (VersionInfoGet(versionId, VERSION_DETAIL_BASIC, info, err) == 0) {
                complete = info.status == kComplete;
            } else if (err != TARGET_ERR_NOT_FOUND) {
                IMGERR(0, "Error: failed to get version-info [%d]", versionId);
                return 0;
            }
        }
        return 1;
    case TARGET_STATUS_MARK_UNLINK:
    case TARGET_STATUS_NEED_UNLINK:
    case TARGET_STATUS_UNLINKING:
    case TARGET_STATUS_COMPACTING:
    case TARGET_STATUS_UNLINK_ROLLING_BACK:
    case TARGET_STATUS_UNLINK_SAVE_POINT:
        return 2;
    case TARGET_STATUS_RESUME_SAVE_POINT:
    case TARGET_STATUS_DISCARD_OCCUPY:
        IMGERR(0, "Bug: current status(%d) is impossible", static_cast<int>(status));
        return 0;
    default:
        if (status >= TARGET_STATUS_UNKNOWN && status <= TARGET_STATUS_END) {
            IMGERR(0, "Bug: current status(%d) is invalid", static_cast<int>(status));
        }
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Version queries

int ImgTarget::VersionInfoGet(int id, VersionDetailType detail, VERSION_INFO& info, TARGET_ERR& err)
{
    err = TARGET_ERR_GENERAL;
    if (!loadedCheck()) {
        return -1;
    }
    VersionRowColumns selected;
    std::string columns;
    if (versionRowSelect(detail, "id, name, status, statistics, timestamp, diff_size",
                         "failed to check column [suspend_history] for version_info table", selected, columns) < 0) {
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("SELECT %s FROM version_info WHERE id=%d;", columns.c_str(), id));

    SqliteStmt stmt;
    const int prepared = sqlitePrepare(versionDb_, sql.get(), stmt);
    if (prepared != SQLITE_OK) {
        nameVersionDbDamage(prepared);
        IMGERR(0, "Error: sqlite3_prepare_v2 error");
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        const int maxId = MaxVersionIdGet(versionDb_);
        if (maxId < 0) {
            return -1;
        }
        if (VersionInfoRowRead(stmt.get(), info, maxId, false, selected, detail) < 0) {
            return -1;
        }
        err = TARGET_ERR_NONE;
        return 0;
    }
    if (rc == SQLITE_DONE) {
        err = TARGET_ERR_NOT_FOUND;
        return -1;
    }
    ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
    IMGERR(0, "Error: query version %d failed %d", id, rc);
    return -1;
}

int ImgTarget::VersionInfoGet(int id, VERSION_INFO& info, TARGET_ERR& err)
{
    return VersionInfoGet(id, VERSION_DETAIL_BASIC, info, err);
}

int ImgTarget::VersionCompleteGet(int id, bool& complete, TARGET_ERR& err)
{
    complete = false;
    VERSION_INFO info;
    if (VersionInfoGet(id, VERSION_DETAIL_BASIC, info, err) < 0) {
        // The version's row may be the one whose id was damaged.
        if (err == TARGET_ERR_NOT_FOUND && hasImpossibleVersionId() > 0) {
            nameVersionDb("a version row with an id no version has");
            err = TARGET_ERR_GENERAL;
        }
        return -1;
    }
    if (!IsVersionStatusWord(info.status)) {
        IMGERR(0, "Error: version %d has the status [%s]", id, info.status.c_str());
        nameVersionDb("a version row with a status no backup writes");
        return -1;
    }
    complete = info.status == kComplete;
    return 0;
}

int ImgTarget::hasImpossibleVersionId()
{
    SqliteStmt stmt;
    const int prepared = sqlitePrepare(versionDb_,
                                       "SELECT COUNT(*) FROM version_info WHERE typeof(id) != 'integer' OR id < 1 "
                                       "OR id > 2147483647;",
                                       stmt);
    if (prepared != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error (%s)", sqlite3_errmsg(versionDb_));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        IMGERR(0, "Error: querying version ids failed [%s]", sqlite3_errmsg(versionDb_));
        return -1;
    }
    return sqlite3_column_int64(stmt.get(), 0) > 0 ? 1 : 0;
}

int ImgTarget::SourceGet(int id, std::string& source, TARGET_ERR& err)
{
    err = TARGET_ERR_GENERAL;
    if (!loadedCheck()) {
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("SELECT source FROM version_info WHERE id=%d;", id));
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_, sql.get(), stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error (%s)", sqlite3_errmsg(versionDb_));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
        IMGERR(0, "Error: source query for version %d failed %d", id, rc);
        return -1;
    }
    if (sqlite3_column_bytes(stmt.get(), 0) > 0) {
        source = getColumnString(stmt.get(), 0);
    }
    err = TARGET_ERR_NONE;
    return 0;
}

int ImgTarget::VersionSummaryGet(VERSION_SUMMARY& summary, TARGET_ERR& err)
{
    err = TARGET_ERR_GENERAL;
    if (!loadedCheck()) {
        return -1;
    }
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_, "SELECT COUNT(*),MAX(timestamp),MIN(timestamp) FROM version_info;", stmt) !=
        SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error\n");
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
        IMGERR(0, "Error: querying version info. failed %s\n", sqlite3_errmsg(versionDb_));
        return -1;
    }
    summary.count = sqlite3_column_int(stmt.get(), 0);
    // Times are read whole: a 32-bit read would wrap after January 2038.
    summary.newest = sqlite3_column_int64(stmt.get(), 1);
    summary.oldest = sqlite3_column_int64(stmt.get(), 2);
    err = TARGET_ERR_NONE;
    return 0;
}

int ImgTarget::VersionSeqGet(TARGET_ERR& err)
{
    err = TARGET_ERR_GENERAL;
    if (!loadedCheck()) {
        return -1;
    }
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_, "SELECT seq FROM sqlite_sequence ;", stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error\n");
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        err = TARGET_ERR_NONE;
        return sqlite3_column_int(stmt.get(), 0);
    }
    if (rc == SQLITE_DONE) {
        err = TARGET_ERR_NONE;
        return 0;
    }
    ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
    IMGERR(0, "Error: querying version info. failed\n");
    return -1;
}

int ImgTarget::getLastTagDbInfo(std::string& magic, long long& threshold)
{
    if (!loadedCheck()) {
        return -1;
    }
    magic.clear();
    threshold = 0;
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_,
                "SELECT tag_db_magic, tag_db_file_size_thr FROM version_info WHERE status='Complete' ORDER BY id "
                "DESC;",
                stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error [%s]", sqlite3_errmsg(versionDb_));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        magic = getColumnBlob(stmt.get(), 0);
        threshold = sqlite3_column_int64(stmt.get(), 1);
        return 0;
    }
    if (rc == SQLITE_DONE) {
        return 0;
    }
    ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
    IMGERR(0, "Error: querying version info. failed [%s]", sqlite3_errmsg(versionDb_));
    return -1;
}

int ImgTarget::PrevCompleteVersionIDGetFromVersionInfo(int& id)
{
    if (!loadedCheck()) {
        return -1;
    }
    SqliteStmt stmt;
    if (sqlitePrepare(versionDb_,
                "SELECT id FROM version_info WHERE status='Complete' ORDER BY timestamp DESC LIMIT 1 OFFSET 1;",
                stmt) != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 error (%s)", sqlite3_errmsg(versionDb_));
        return -1;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        id = sqlite3_column_int(stmt.get(), 0);
        return 0;
    }
    if (rc == SQLITE_DONE) {
        id = -1;
        return 0;
    }
    IMGERR(0, "Error: query version failed [%d]", rc);
    return -1;
}

int ImgTarget::IsBackingUp(bool&)
{
    return 0;
}

int ImgTarget::IsVersionDeleting(bool&)
{
    return -1;
}

void ImgTarget::checkVersionDelStatus(std::list<VERSION_INFO>&) {}

void ImgTarget::checkVersionDelStatus(VERSION_INFO&) {}

// ---------------------------------------------------------------------------
// Refused changes

int ImgTarget::NameSet(const std::string&)
{
    return refuseRestoreOnly();
}

int ImgTarget::AppSet(const std::string&)
{
    return refuseRestoreOnly();
}

int ImgTarget::OptionSet(const std::string&)
{
    return refuseRestoreOnly();
}

int ImgTarget::EabkpSet(bool)
{
    return refuseRestoreOnly();
}

int ImgTarget::VersionLock(int id, bool locked, TARGET_ERR& err)
{
    if (restoreOnly_) {
        return refuseRestoreOnly();
    }
    if (!loadedCheck()) {
        return -1;
    }
    // A writing loader's path; the read-only handle refuses the statement.
    SqliteText sql(sqlite3_mprintf("UPDATE version_info SET locked='%d' WHERE id=%d;", locked ? 1 : 0, id));
    SqliteStmt stmt;
    int rc = sqlitePrepare(versionDb_, sql.get(), stmt);
    if (rc != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2() cmd=[%s] error[%d/%s]\n", sql.get(), rc, sqlite3_errstr(rc));
        return -1;
    }
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_DONE) {
        ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
        IMGERR(0, "Error: Execute [%s] with error=[%d/%s]\n", sql.get(), rc, sqlite3_errstr(rc));
        return -1;
    }
    err = TARGET_ERR_NONE;
    return 0;
}

int ImgTarget::resetDeposeTimeOnLastVersion()
{
    if (!loadedCheck()) {
        return -1;
    }
    if (restoreOnly_) {
        return refuseRestoreOnly();
    }
    bool hasDeposeTime = false;
    if (probeColumn("depose_time", hasDeposeTime, "failed to check column [depose_time] for version_info table") <
        0) {
        return -1;
    }
    if (!hasDeposeTime) {
        return 0;
    }
    char* errMsg = nullptr;
    if (sqlite3_exec(versionDb_,
                     "UPDATE version_info SET depose_time=0 WHERE id=(SELECT id FROM version_info WHERE "
                     "status='Complete' ORDER BY timestamp DESC LIMIT 1);",
                     nullptr, nullptr, &errMsg) != SQLITE_OK) {
        ImgErrorCode::setSqlError(sqlite3_errcode(versionDb_), VersionInfoDbPath(repoPath_, targetId_), "");
        IMGERR(0, "Error: failed to reset depose_time to 0: (%s)", errMsg ? errMsg : "");
        sqlite3_free(errMsg);
        return -1;
    }
    return 0;
}

int ImgTarget::setSuspendDupOnLastVersion()
{
    if (!loadedCheck()) {
        return -1;
    }
    SqliteText sql(sqlite3_mprintf("UPDATE version_info SET %s=1 WHERE id=(SELECT MAX(id) FROM version_info);",
                                   "has_suspend_dup"));
    char* errMsg = nullptr;
    if (sqlite3_exec(versionDb_, sql.get(), nullptr, nullptr, &errMsg) != SQLITE_OK) {
        ImgErrorCode::setSqlError(sqlite3_errcode(versionDb_), "version_info", "");
        IMGERR(0, "Error: failed to set suspend-dup-flag(%s)", errMsg ? errMsg : "");
        sqlite3_free(errMsg);
        return -1;
    }
    return 0;
}

int ImgTarget::TargetInfoSet(const std::string&, const void*)
{
    return -1;
}

int ImgTarget::StatusSet(ImgTargetStatus status)
{
    (void)transTargetStatus(status);
    return -1;
}

int ImgTarget::PidSet(int)
{
    return -1;
}

int ImgTarget::PcmdSet(const std::string&)
{
    return -1;
}

int ImgTarget::FileChunkIndexSizeSet(const std::string&)
{
    return -1;
}

int ImgTarget::SavePointProcessInfoSet()
{
    return -1;
}

int ImgTarget::SavePointProcessInfoClear()
{
    return -1;
}

int ImgTarget::IsSavePointProcessRunning()
{
    return -1;
}

int ImgTarget::getTargetDetectTime(const std::string&, const std::string&, long long&)
{
    return -1;
}

int ImgTarget::waitSavePointProcess()
{
    if (!loadedCheck()) {
        return -1;
    }
    OVRE::Backup::ScopedPrivilege privilege;
    if (!privilege.beRoot()) {
        IMGERR(0, "Error: be root failed");
    }
    if (targetDb_ && !sqlite3_get_autocommit(targetDb_)) {
        char* errMsg = nullptr;
        if (sqlite3_exec(targetDb_, "END TRANSACTION;", nullptr, nullptr, &errMsg) != SQLITE_OK) {
            log_db_error(targetDb_);
            IMGERR(0, "Error: End transaction failed (%s)\n", errMsg ? errMsg : "");
        }
        sqlite3_free(errMsg);
    }
    return -1;
}
