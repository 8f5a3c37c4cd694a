#include "ovrededup/image/img_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backup/target_path.h"
#include "base/db_util.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

namespace {

const int kBusyTimeoutMs = 360000;

std::string dbFileName(sqlite3* db)
{
    const char* name = sqlite3_db_filename(db, "main");
    return name ? name : "";
}

// Closes and empties the handle; false when the close failed.
bool closeHandle(sqlite3*& db)
{
    if (!db) {
        return true;
    }
    const std::string path = dbFileName(db);
    const bool ok = closeDb(db) == 0;
    db = nullptr;
    if (!ok) {
        IMGERR(0, "Error: close db %s", path.c_str());
    }
    return ok;
}

}  // namespace

ImgTarget::ImgTarget() = default;

ImgTarget::~ImgTarget()
{
    FreeAll();
    seqIdFunc_ = nullptr;
}

bool ImgTarget::IsImageTarget(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId,
                              std::string& path)
{
    path.clear();
    const std::string dbPath = TargetInfoDbPath(repoPath, targetId);
    struct stat st;
    if (ImgOpenManager::doStat(std::move(func), dbPath, st) != 0) {
        path = dbPath;
        return false;
    }
    return st.st_size > 0;
}

bool ImgTarget::IsImageTarget(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId)
{
    std::string path;
    return IsImageTarget(std::move(func), repoPath, targetId, path);
}

void ImgTarget::setSeqIdQueryFunc(const std::string& repoPath, const std::string& targetId)
{
    seqIdFunc_ = OVRE::Dedup::Cloud::makeLocalSeqIdQuery(repoPath, targetId);
    vkeyDb_.bind(repoPath_, targetId_, seqIdFunc_);
}

void ImgTarget::closeCatalogue()
{
    closeHandle(targetDb_);
    closeHandle(versionDb_);
}

int ImgTarget::Load(const std::string& repoPath, const std::string& targetId, bool restoreOnly)
{
    repoPath_ = repoPath;
    PathStrip(repoPath_);
    const int result = loadCatalogue(targetId, restoreOnly);
    if (result != 0) {
        // A target that did not load keeps neither its names nor a handle.
        repoPath_.clear();
        targetId_.clear();
        closeCatalogue();
    }
    return result;
}

int ImgTarget::loadCatalogue(const std::string& targetId, bool restoreOnly)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath_, targetId)) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    targetId_ = targetId;
    restoreOnly_ = restoreOnly;
    if (restoreOnly_ && !requiredFilesPresent()) {
        return -2;
    }
    if (!checkFormatVersion() || !openCatalogue()) {
        return -1;
    }
    return (restoreOnly_ || checkWritingSchema()) ? 0 : -1;
}

bool ImgTarget::requiredFilesPresent()
{
    const std::string versionDbPath = VersionInfoDbPath(repoPath_, targetId_);
    const std::string targetVerPath = TargetDbVerPath(repoPath_, targetId_);
    std::string statPath;
    std::string unreadable;
    if (ImgOpenManager::accessFile(seqIdFunc_, versionDbPath, F_OK) != 0) {
        unreadable = versionDbPath;
        ImgErrorCode::setError(unreadable, "");
    } else if (!IsImageTarget(seqIdFunc_, repoPath_, targetId_, statPath)) {
        if (statPath.empty()) {
            // There but empty: a damaged catalogue, not a stale errno.
            unreadable = TargetInfoDbPath(repoPath_, targetId_);
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, unreadable, "");
        } else {
            unreadable = statPath;
            ImgErrorCode::setError(unreadable, "");
        }
    } else if (ImgOpenManager::accessFile(seqIdFunc_, targetVerPath, F_OK) != 0) {
        unreadable = targetVerPath;
        ImgErrorCode::setError(unreadable, "");
    } else {
        return true;
    }
    IMGERR(0, "Error: repository %s is unloadable, has _pFuncSeqId[%d]: cannot read %s",
           RepoTargetPath(repoPath_, targetId_).c_str(), seqIdFunc_ ? 1 : 0, unreadable.c_str());
    return false;
}

bool ImgTarget::checkFormatVersion()
{
    oldFormat_ = false;
    DATA_VER ver;
    bool versionOk = false;
    if (!TargetDbVerCheck(seqIdFunc_, repoPath_, targetId_, ver)) {
        IMGERR(0, "Error: %s:%s target DB version check failed", repoPath_.c_str(), targetId_.c_str());
    } else if (ver.type > DATA_VER_OLDER_SUB || ver.type < DATA_VER_NONE) {
        IMGERR(0, "Error: impossilbe case");
    } else if (ver.type == DATA_VER_NONE || ver.type == DATA_VER_NEWER_UNSUPPORTED ||
               ver.type == DATA_VER_OLDER_MAJOR) {
        IMGERR(0, "Error: %s:%s target version not support (%d)", repoPath_.c_str(), targetId_.c_str(), ver.type);
    } else {
        versionOk = true;
        oldFormat_ = ver.type == DATA_VER_OLDER || ver.type == DATA_VER_OLDER_SUB;
    }
    if (!versionOk) {
        IMGERR(0, "Error: invalid target version in Target.Load");
    }
    return versionOk;
}

bool ImgTarget::openCatalogue()
{
    closeCatalogue();
    targetDb_ = ImgOpenManager::openDb(seqIdFunc_, TargetInfoDbPath(repoPath_, targetId_));
    if (!targetDb_) {
        IMGERR(0, "Error: target_info db open failed");
        return false;
    }
    sqlite3_busy_timeout(targetDb_, kBusyTimeoutMs);

    const std::string versionDbPath = VersionInfoDbPath(repoPath_, targetId_);
    versionDb_ = ImgOpenManager::openDb(seqIdFunc_, versionDbPath);
    if (!versionDb_) {
        ImgErrorCode::setSqlError(-1, versionDbPath, "");
        IMGERR(0, "Error: version_info db open failed\n");
        return false;
    }
    sqlite3_busy_timeout(versionDb_, kBusyTimeoutMs);
    // Names only: the key database itself opens on first use.
    vkeyDb_.bind(repoPath_, targetId_, seqIdFunc_);
    return true;
}

bool ImgTarget::checkWritingSchema()
{
    // The schema upgrade of a writing loader. The handles are read-only, so on
    // a schema that lacks any of it this refuses instead of writing.
    int sqlResult = SQLITE_OK;
    if (AddDbColumn(versionDb_, "version_info", "locked", "INTEGER", "NOT NULL default 0", sqlResult) < 0) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        ImgErrorCode::addOpt(VersionInfoDbPath(repoPath_, targetId_));
        IMGERR(0, "Error: failed to add/check column \"locked\" of \"version_info\"\n");
        return false;
    }
    char* errMsg = nullptr;
    if (sqlite3_exec(versionDb_, "CREATE INDEX IF NOT EXISTS time_index ON version_info (timestamp);", nullptr,
                     nullptr, &errMsg) != SQLITE_OK) {
        IMGERR(0, "Error: creating time index (%s) failed", errMsg ? errMsg : "");
        sqlite3_free(errMsg);
        return false;
    }
    return true;
}

int ImgTarget::FreeAll()
{
    bool ok = closeHandle(targetDb_);
    ok = closeHandle(versionDb_) && ok;
    ok = vkeyDb_.close() == 0 && ok;
    return ok ? 0 : -1;
}

bool ImgTarget::loadVKeyDb(bool& hasIv)
{
    return vkeyDb_.loadVKeyDb(hasIv);
}

int ImgTarget::checkVKeyDB(bool& hasIv) const
{
    return vkeyDb_.checkVKeyDB(hasIv);
}

bool ImgTarget::getDistinctVKey(int versionId, VKeyPair& pair)
{
    return vkeyDb_.getDistinctVKey(versionId, pair);
}
