/*
 * Opens one version of a target for reading: Load checks the target's formats, opens its
 * version_info catalogue and loads the file store, and FreeAll undoes all of it. setting_
 * (sequence-id lookup, bucket folder, bucket gate) must be set before Load, because Load reads it
 * and hands it to the store; each setter also pushes it to the store again. VersionInfoGet reads
 * one column of the version's row and fills in defaults for columns that older catalogues lack.
 * The share file-list queries open their own list databases. The done-file listing keeps its
 * cursor in doneFileDb_ from one call to the next.
 */
#include "ovrededup/image/version.h"

#include <unistd.h>

#include "backup/target_path.h"
#include "base/db_util.h"
#include "base/sqlite_stmt.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/filelist/img_version_list_db.h"
#include "ovrededup/guard/file_hook.h"
#include "ovrededup/image/img_target.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/restore/file_pool.h"
#include "ovrededup/restore/pool.h"

using OVRE::Backup::SqliteStmt;
using OVRE::Backup::SqliteText;
using OVRE::Backup::sqlitePrepare;

namespace {

// In milliseconds, so six minutes: how long SQLite retries a locked version_info before a
// statement fails with SQLITE_BUSY.
const int kBusyTimeoutMs = 360000;
// Rows a done-file listing hands out per call.
const size_t kDoneFileBatch = 1000;

// The type that VersionInfoGet's out must point at is chosen by these two lists. A field in
// neither list is still queried, then refused with VERSION_ERR_INVALID_INPUT.
bool isTextField(const std::string& field)
{
    return field == "name" || field == "status" || field == "statistics" || field == "source" ||
           field == "suspend_history";
}

bool isNumberField(const std::string& field)
{
    return field == "diff_size" || field == "timestamp" || field == "locked" || field == "has_suspend_dup";
}

}  // namespace

// There are two separate list handles, so that a done-file listing left half read in doneFileDb_
// stays where it was while versionListDb_ is closed or reopened.
Version::Version()
    : versionListDb_(new ImgVersionListDb()),
      fileHook_(std::make_shared<ImgGuard::FileHook>()),
      doneFileDb_(new ImgVersionListDb())
{
}

Version::~Version()
{
    FreeAll();
}

// Leaves the object looking unloaded: versionInfoDb_ is null after FreeAll, so any later
// VersionInfoGet refuses. Only error_ keeps the reason.
int Version::loadFail(VersionError error)
{
    error_ = error;
    repoPath_.clear();
    targetId_.clear();
    versionId_ = -1;
    FreeAll();
    return -1;
}

int Version::Load(const std::string& repoPath, const std::string& targetId, int versionId,
                  IMG_REPO_MIRROR_TYPE mirrorType, const TargetEnc& enc, bool skipTargetVersionCheck, bool readOnly)
{
    // A Version that fails to release its old load returns -1 without changing error_.
    if (FreeAll() != 0) {
        return -1;
    }
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId) || versionId < 0) {
        return loadFail(VERSION_ERR_INVALID_INPUT);
    }
    repoPath_ = repoPath;
    PathStrip(repoPath_);
    // Must come before checkTargetSupported, which uses readOnly_ to decide whether a newer index
    // format is allowed.
    readOnly_ = readOnly;

    const ImgGuard::HookMode mode = readOnly ? ImgGuard::MODE_NO_GUARD : ImgGuard::MODE_GUARD;
    if (!fileHook_ || !fileHook_->load(repoPath_, targetId, setting_.seqIdQuery, mode)) {
        IMGERR(0, "failed to load FileHook");
        const VersionError keep = error_;
        return loadFail(keep);
    }

    // Hands the store the settings that existed before Load, so the sequence-id lookup must
    // already be set.
    fileStore_.saveSetting(setting_);
    targetId_ = targetId;
    dataEnc_ = enc.dataEnc;
    versionId_ = versionId;

    const std::string infoPath = VersionInfoDbPath(repoPath_, targetId_);
    VersionError failure = VERSION_ERR_GENERAL;
    if (!checkTargetSupported(infoPath, skipTargetVersionCheck, failure) || !openVersionInfoDb(infoPath, failure)) {
        return loadFail(failure);
    }

    std::string status;
    // The value itself is not used. This read proves the version has a row, and a removed version
    // fails here with VERSION_ERR_VERSION_INVALID kept from queryVersionInfoField.
    if (VersionInfoGet("status", &status) != 0) {
        const VersionError keep = error_;
        return loadFail(keep);
    }

    if (fileStore_.Load(repoPath_, targetId_, versionId_, mirrorType, enc, fileHook_, readOnly) == -1) {
        IMGERR(0, "Error: loading file store failed");
        // A store the user may not read is there all the same: not "not found".
        return loadFail(ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_PERMISSION ? VERSION_ERR_ACCESS_DENIED
                                                                                     : VERSION_ERR_VERSION_INVALID);
    }
    return 0;
}

bool Version::checkTargetSupported(const std::string& infoPath, bool skipTargetVersionCheck, VersionError& failure)
{
    // Checked through the sequence-id lookup, so with a cloud cache it is the cached copy that
    // must exist.
    if (ImgOpenManager::accessFile(setting_.seqIdQuery, infoPath, F_OK) != 0) {
        IMGERR(0, "Error: repository %s's target %s's version %ddoes not exist or has broken database\n",
               repoPath_.c_str(), targetId_.c_str(), versionId_);
        failure = VERSION_ERR_BROKEN_DB;
        return false;
    }
    if (!skipTargetVersionCheck) {
        DATA_VER kind;
        if (!TargetDbVerCheck(setting_.seqIdQuery, repoPath_, targetId_, kind)) {
            IMGERR(0, "Error: checking %s:%s target version failed", repoPath_.c_str(), targetId_.c_str());
            failure = VERSION_ERR_NOT_SUPPORTED;
            return false;
        }
        // The database format accepts three kinds and refuses plain DATA_VER_OLDER, which the
        // index check below still accepts.
        if (kind.type != DATA_VER_NEWER_SUPPORTED && kind.type != DATA_VER_SAME && kind.type != DATA_VER_OLDER_SUB) {
            IMGERR(0, "Error: %s:%s target version not support (%d)", repoPath_.c_str(), targetId_.c_str(),
                   static_cast<int>(kind.type));
            failure = VERSION_ERR_NOT_SUPPORTED;
            return false;
        }
    }
    VersionError indexError = error_;
    // allowNewer is readOnly_: a restore-only load may read an index newer than this reader, and a
    // writable load may not.
    if (!isValidIndexVer(setting_.seqIdQuery, repoPath_, targetId_, readOnly_, indexError)) {
        IMGERR(0, "Error: the index version is not supported");
        failure = indexError;
        return false;
    }
    return true;
}

bool Version::openVersionInfoDb(const std::string& infoPath, VersionError& failure)
{
    failure = VERSION_ERR_GENERAL;
    versionInfoDb_ = ImgOpenManager::openDb(setting_.seqIdQuery, infoPath);
    if (versionInfoDb_ == nullptr) {
        IMGERR(0, "Error: version_info db %s open failed", infoPath.c_str());
        return false;
    }
    // Set before the column check below, so that the ALTER also waits out other writers.
    sqlite3_busy_timeout(versionInfoDb_, kBusyTimeoutMs);

    int sqlResult = SQLITE_OK;
    // Only writable loads add the column. A read-only load leaves an older catalogue as it is,
    // which is why fillAbsentColumn answers for a missing "locked".
    if (!readOnly_ &&
        AddDbColumn(versionInfoDb_, "version_info", "locked", "INTEGER", "NOT NULL default 0", sqlResult) < 0) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        ImgErrorCode::addOpt(infoPath);
        IMGERR(0, "Error: failed to add/check column \"locked\" of \"version_info\"");
        return false;
    }
    return true;
}

// Goes on after each failure so that everything is released. The two list databases and the file
// store set the result to -1; a failed close of version_info is only logged. The store, which was
// given fileHook_ at load, is freed before the hook is cleared.
int Version::FreeAll()
{
    int result = 0;
    if (versionListDb_ && versionListDb_->isOpen() && versionListDb_->close() != 0) {
        IMGERR(0, "Error: closing version-list DB failed");
        result = -1;
    }
    readOnly_ = false;
    if (versionInfoDb_ != nullptr) {
        if (closeDb(versionInfoDb_) != 0) {
            IMGERR(0, "Error: close db %s", VersionInfoDbPath(repoPath_, targetId_).c_str());
        }
        versionInfoDb_ = nullptr;
    }
    openShare_.clear();
    prefetchedRows_.clear();
    targetId_.clear();
    targetRoot_.clear();
    if (doneFileDb_ && doneFileDb_->isOpen() && doneFileDb_->close() != 0) {
        IMGERR(0, "Error: closing query donefile version-list DB failed");
        result = -1;
    }
    if (fileStore_.FreeAll() != 0) {
        result = -1;
    }
    if (fileHook_ && fileHook_->isLoaded()) {
        fileHook_->clear();
    }
    return result;
}

int Version::probeVersionColumn(const char* column, bool& found)
{
    // found stays false when the probe itself fails, so callers check the return first.
    found = false;
    int sqlResult = SQLITE_OK;
    if (hasDbColumn(versionInfoDb_, "version_info", column, found, sqlResult) < 0) {
        ImgErrorCode::setSqlError(sqlResult, "", "");
        return -1;
    }
    return 0;
}

int Version::VersionInfoGet(const std::string& field, void* out)
{
    if (versionInfoDb_ == nullptr) {
        IMGERR(0, "Error: the version is un-loaded\n");
        return -1;
    }
    if (out == nullptr) {
        IMGERR(0, "Error: the value of VersionInfoGet is NULL\n");
        error_ = VERSION_ERR_INVALID_INPUT;
        return -1;
    }
    // For a column the catalogue lacks, out is filled with its empty value and no query runs. For
    // a present column, or any other field, the row is read.
    bool absent = false;
    if (fillAbsentColumn(field, out, absent) != 0) {
        return -1;
    }
    if (absent) {
        return 0;
    }
    return queryVersionInfoField(field, out);
}

// Columns of later formats: a catalogue without them reads 0 or empty.
int Version::fillAbsentColumn(const std::string& field, void* out, bool& absent)
{
    // Starts true, so any field other than the three optional ones counts as present and goes on
    // to the query.
    bool found = true;
    if (field == "locked" || field == "has_suspend_dup") {
        if (probeVersionColumn(field.c_str(), found) != 0) {
            if (field == "locked") {
                IMGERR(0, "failed to check column [locked] for version_info table");
            } else {
                IMGERR(0, "failed to check column [suspend_dup] for version_info table");
            }
            return -1;
        }
        // Example: an old catalogue without has_suspend_dup gives *out = 0 and absent true, and
        // VersionInfoGet returns 0.
        if (!found) {
            *static_cast<long long*>(out) = 0;
        }
    } else if (field == "suspend_history") {
        if (probeVersionColumn("suspend_history", found) != 0) {
            IMGERR(0, "Error: failed to check column [suspend_history] for version_info table");
            return -1;
        }
        if (!found) {
            static_cast<std::string*>(out)->clear();
        }
    }
    absent = !found;
    return 0;
}

int Version::queryVersionInfoField(const std::string& field, void* out)
{
    // Only the version's own row, selected by versionId_.
    SqliteText sql(sqlite3_mprintf("SELECT %q FROM version_info WHERE id = %d;", field.c_str(), versionId_));
    SqliteStmt stmt;
    const int prepared = sqlitePrepare(versionInfoDb_, sql.get(), stmt);
    if (prepared != SQLITE_OK) {
        IMGERR(0, "Error: sqlite3_prepare_v2 for VersionInfoGeterror (%d)\n", prepared);
        error_ = VERSION_ERR_GENERAL;
        return -1;
    }
    // Only one step: the id selects at most one row that is read, and SQLITE_DONE means no row has
    // this id.
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        // Example: "status" goes into a std::string; "diff_size" is read as int64 into a long
        // long.
        if (isTextField(field)) {
            *static_cast<std::string*>(out) = getColumnString(stmt.get(), 0);
            return 0;
        }
        if (isNumberField(field)) {
            *static_cast<long long*>(out) = sqlite3_column_int64(stmt.get(), 0);
            return 0;
        }
        IMGERR(0, "Error: invalid query field %s\n", field.c_str());
        error_ = VERSION_ERR_INVALID_INPUT;
        return -1;
    }
    if (rc == SQLITE_DONE) {
        IMGERR(0, "Error: version %d has been removed from version_info db", versionId_);
        error_ = VERSION_ERR_VERSION_INVALID;
        return -1;
    }
    ImgErrorCode::setSqlError(rc, VersionInfoDbPath(repoPath_, targetId_), "");
    IMGERR(0, "Error: version info query (%s) error (%d)\n", field.c_str(), rc);
    error_ = VERSION_ERR_GENERAL;
    return -1;
}

int Version::StatusGet(std::string& status)
{
    // Cleared first, so a failed read leaves an empty string and not a stale value.
    status.clear();
    return VersionInfoGet("status", &status);
}

int Version::SuspendHistoryGet(std::string& history)
{
    history.clear();
    // A catalogue without the column yields 0 and an empty history.
    return VersionInfoGet("suspend_history", &history);
}

long long Version::countAll(const std::string& share, bool includeMarked, bool includeInconsistent)
{
    if (versionInfoDb_ == nullptr) {
        IMGERR(0, "Error: the version is un-loaded\n");
        return -1;
    }
    // A separate handle opened only for this count, so the shared list handles keep their state.
    ImgVersionListDb list;
    if (list.openRead(repoPath_, targetId_, ImgGuard::VersionList(share, versionId_), setting_.seqIdQuery) != 0) {
        IMGERR(0, "Error: opening DB for share(%s) verId[%d] failed [repo:%s, trg:%s]", share.c_str(), versionId_,
               repoPath_.c_str(), targetId_.c_str());
        return -1;
    }
    long long count = list.countAll(versionId_, includeMarked, includeInconsistent);
    if (count < 0) {
        IMGERR(0, "Error: preparing select for share(%s) failed: version_id[%d]", share.c_str(), versionId_);
    }
    // A count that cannot close its database is reported as -1 even when the count itself
    // succeeded.
    if (list.close() != 0) {
        IMGERR(0, "failed to close version list db");
        count = -1;
    }
    return count;
}

int Version::openShareList(const IMG_LOCAL_DB_INFO& db, ImgVersionListDb& list)
{
    std::string share;
    if (!getLocalDBShareName(db, share)) {
        IMGERR(0, "Error: get local db share name failed");
        return -1;
    }
    if (list.openRead(repoPath_, targetId_, ImgGuard::VersionList(share, versionId_), setting_.seqIdQuery) != 0) {
        IMGERR(0, "Error: open version-lsit DB failed");
        return -1;
    }
    return 0;
}

int Version::queryDoneFileInfo(const IMG_LOCAL_DB_INFO* db, std::list<DoneFileInfo>& out, bool& more)
{
    // Every load in this program is read-only, so this listing always refuses there.
    if (readOnly_) {
        IMGERR(0, "Error: Version is opened for ResotreOnly");
        return -1;
    }
    out.clear();
    more = false;
    // A non-null db starts a new listing and drops any listing still open. A null db only
    // continues the cursor left by the last call.
    if (db != nullptr) {
        if (doneFileDb_->isOpen() && doneFileDb_->close() != 0) {
            IMGERR(0, "Error: closing version-list DB failed");
            return -1;
        }
        std::string share;
        if (!getLocalDBShareName(*db, share)) {
            IMGERR(0, "Error: get local db share name failed");
            return -1;
        }
        if (doneFileDb_->openRead(repoPath_, targetId_, ImgGuard::VersionList(share, versionId_),
                                  setting_.seqIdQuery) != 0) {
            IMGERR(0, "Error: opening version-list DB for share %s failed", share.c_str());
            return -1;
        }
        if (doneFileDb_->prepareSelectAll(ImgVersionListDb::SELECT_ALL_DONE_FILE, versionId_, false, true) != 0) {
            IMGERR(0, "Error: preparing select for share(%s) versionid(%d) failed", share.c_str(), versionId_);
            return -1;
        }
    } else if (!doneFileDb_->isOpen()) {
        IMGERR(0, "Error: version-list DB don't open and continue failed");
        return -1;
    }
    while (true) {
        DoneFileInfo info;
        const int rc = doneFileDb_->doSelectAll(info);
        if (rc < 0) {
            IMGERR(0, "Error: listing files in version_list db failed");
            return -1;
        }
        // The end of the rows closes the cursor, so a later call with a null db fails as not open.
        if (rc == 0) {
            doneFileDb_->close();
            return 0;
        }
        out.push_back(info);
        // Example: 2500 rows come back as 1000 and 1000 with more true, then 500 with more false.
        if (out.size() >= kDoneFileBatch) {
            more = true;
            return 0;
        }
    }
}

int Version::readMiddleRows(const IMG_LOCAL_DB_INFO& db, std::list<MiddleFileInfo>& out)
{
    if (readOnly_) {
        IMGERR(0, "Error: Version is opened for ResotreOnly");
        return -1;
    }
    // A local handle that lives only for this query.
    ImgVersionListDb list;
    if (openShareList(db, list) != 0) {
        return -1;
    }
    if (list.queryMiddleFileInfo(out) != 0) {
        IMGERR(0, "Error: stat failed");
        return -1;
    }
    return 0;
}

int Version::queryMiddleFileInfo(const IMG_LOCAL_DB_INFO& db, std::list<MiddleFileInfo>& out)
{
    if (readMiddleRows(db, out) != 0) {
        return -1;
    }
    // Each row's stored length and chunk count come from the file store by its virtual-file
    // offset. The first failure fails the call, with out partly filled.
    for (MiddleFileInfo& info : out) {
        if (fileStore_.queryMiddleFileInfo(info.virtualFileOffset, info.fileChunkIndexId, info.storedLength,
                                           info.storedChunks) != 0) {
            IMGERR(0, "Error: query vf middle-info failed");
            return -1;
        }
    }
    return 0;
}

int Version::existMiddleFileInfo(const IMG_LOCAL_DB_INFO& db, bool& exists)
{
    // Reads the same rows but asks the store nothing, so a single row makes exists true.
    std::list<MiddleFileInfo> scratch;
    if (readMiddleRows(db, scratch) != 0) {
        return -1;
    }
    exists = !scratch.empty();
    return 0;
}

bool Version::isSupportChunkIndexIntraCite()
{
    bool magic = false;
    bool threshold = false;
    // An unloaded version, or a failed probe, answers false. Both columns must exist and the store
    // must agree.
    if (versionInfoDb_ == nullptr || probeVersionColumn("tag_db_magic", magic) != 0 ||
        probeVersionColumn("tag_db_file_size_thr", threshold) != 0) {
        IMGERR(0, "Error: failed to check version-info DB");
        return false;
    }
    return magic && threshold && fileStore_.isSupportChunkIndexIntraCite();
}

int Version::enumVersionLoadLackFile(const std::string& repoPath, const std::string& targetId,
                                     std::set<std::string>& out)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    out.clear();
    // The target-level list comes first, then the version-level index headers and file-pool files
    // are checked into the same set.
    if (ImgTarget::enumTargetLoadLackFile(repoPath, targetId, out) != 0) {
        IMGERR(0, "Error: requesting target-load (%s:%s) lack files failed", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    return MissingPathsAdd(
        {
            FileIndex<std::string>::getHeaderPath(VirtualFileIndexPath(repoPath, targetId), true),
            FileIndex<std::string>::getHeaderPath(ChunkIndexPath(repoPath, targetId), true),
            FilePoolMapDbPath(repoPath, targetId, false),
            FilePoolCounterPath(repoPath, targetId, false),
        },
        out);
}

std::string Version::getTargetRelativePath(const std::string& absPath)
{
    // Worked out once and cached. FreeAll clears it, so a reload of another target works it out
    // again.
    if (targetRoot_.empty()) {
        targetRoot_ = RepoTargetPath(repoPath_, targetId_);
    }
    // A prefix test: a sibling target whose name starts with this one's is outside.
    if (targetRoot_.empty() || absPath.size() < targetRoot_.size() + 2 ||
        absPath.compare(0, targetRoot_.size() + 1, targetRoot_ + "/") != 0) {
        return std::string();
    }
    // Example: root "/r/t" and "/r/t/a/b" give "a/b". "/r/t2/x" fails the "/r/t/" prefix, and
    // "/r/t/" is shorter than 6 characters, so both give an empty string.
    return absPath.substr(targetRoot_.size() + 1);
}

void Version::setSeqIdQueryFunc(const std::string& repoPath, const std::string& targetId)
{
    // The lookup routes every later open of an image file through the local cloud cache, the
    // store's included.
    setting_.seqIdQuery = OVRE::Dedup::Cloud::makeLocalSeqIdQuery(repoPath, targetId);
    fileStore_.saveSetting(setting_);
}

void Version::setIsolateBucketFolderPath(const std::string& folder)
{
    setting_.isolateBucketFolder = folder;
    fileStore_.saveSetting(setting_);
}

void Version::setBucketGate(BucketGate gate)
{
    setting_.bucketGate = std::move(gate);
    fileStore_.saveSetting(setting_);
}

bool isValidIndexVer(SeqIdQueryFunc func, const std::string& repoPath, const std::string& targetId, bool allowNewer,
                     Version::VersionError& error)
{
    DATA_VER kind;
    if (!TargetIndexVerCheck(std::move(func), repoPath, targetId, allowNewer, kind)) {
        IMGERR(0, "Error: checking %s:%s index version failed", repoPath.c_str(), targetId.c_str());
        error = Version::VERSION_ERR_NOT_SUPPORTED;
        return false;
    }
    // Plain DATA_VER_OLDER is accepted for the index, unlike the database check in Load. Every
    // other kind sets VERSION_ERR_NOT_SUPPORTED.
    switch (kind.type) {
    case DATA_VER_NEWER_SUPPORTED:
    case DATA_VER_SAME:
    case DATA_VER_OLDER:
    case DATA_VER_OLDER_SUB:
        return true;
    default:
        IMGERR(0, "Error: %s:%s target version not support (%d)", repoPath.c_str(), targetId.c_str(),
               static_cast<int>(kind.type));
        error = Version::VERSION_ERR_NOT_SUPPORTED;
        return false;
    }
}
