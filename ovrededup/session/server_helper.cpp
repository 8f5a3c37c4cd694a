/*
 * Loads the repository, then the target, then the version, and records each step as a bit in
 * state_. Each lookup first checks its bit with ready, then hands the call to the browser, the
 * version or the target. The error kind of a failed version or browser becomes a Header_Result
 * through one shared table. getImgErrInfo turns the image engine's recorded error into a result,
 * choosing the table row by the peer's generation.
 */
#include "ovrededup/session/server_helper.h"

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_version_info.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/session/error_conversion.h"
#include "ovrededup/session/restore_util.h"

namespace Protocol {

namespace {

// Together with the next two constants, this marks the peer generations that getImgErrInfo maps
// through the full row: 1, and 5 through 11. Any generation above 11 gives ST_UNKNOWN.
constexpr int kNewestGeneration = 1;
constexpr int kFirstFullRowGeneration = 5;  // peers from 0.5 on
constexpr int kLastGeneration = 11;
// An engine code above this one, or below zero, gives ST_UNKNOWN for any peer.
constexpr int kLastEngineCode = ImgErrorCode::IMG_ERR_DATA_CHECKSUM;

}  // namespace

// Error kinds 1 to 10 map onto five results. For example, 7 gives ST_NOT_FOUND and 10 gives
// ST_SPACE_NOT_ENOUGH. Zero and every other value give ST_UNKNOWN.
Header_Result getHeaderResultByVersionError(int err)
{
    switch (err) {
    case 1: return Header::ST_BAD_PARAM;
    case 2:
    case 3:
        return Header::ST_SERVER_VERSION_NOT_SUPPORT;
    case 4: return Header::ST_ACCESS_DENIED;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        return Header::ST_NOT_FOUND;
    case 10: return Header::ST_SPACE_NOT_ENOUGH;
    default: return Header::ST_UNKNOWN;
    }
}

// The bit is tested with &, so a mask of several bits passes when any one of them is set.
bool ServerHelper::ready(int bit) const
{
    if (state_ & bit) {
        return true;
    }
    PROTO_IMGERR("BUG: status not ready: %X", bit);
    return false;
}

int ServerHelper::Init(DebugHelper* debug, bool seqIdMode)
{
    seqIdMode_ = seqIdMode;
    if (!debug) {
        PROTO_IMGERR("BUG: bad parameter");
        return -1;
    }
    // debug_ stays null when the argument is null, and dbText then falls back to the share's name.
    debug_ = debug;
    return 0;
}

int ServerHelper::LoadRepository(const std::string& repoPath)
{
    if ((state_ & STATE_REPOSITORY) && repoPath_ == repoPath) {
        return 0;
    }
    if (repository_.Load(repoPath) < 0) {
        PROTO_IMGERR("failed to load repo [%s]", repoPath.c_str());
        return -1;
    }
    // repoPath_ takes the path as the repository reports it, and the next call's early return
    // compares against that value.
    if (repository_.PathGet(repoPath_) < 0) {
        PROTO_IMGERR("failed to get repository path of [%s]", repoPath.c_str());
        return -1;
    }
    // A target or version loaded from the repository before is forgotten.
    state_ = STATE_REPOSITORY;
    return 0;
}

int ServerHelper::LoadTarget(const std::string& repoPath, const std::string& targetId, bool restoreOnly)
{
    // Loading goes through LoadRepository, so a different repository path clears the target and
    // version bits before the target loads.
    if (LoadRepository(repoPath) < 0) {
        PROTO_IMGERR("failed to load repo [%s]", repoPath.c_str());
        return -1;
    }
    if (LoadTarget(targetId, restoreOnly) < 0) {
        PROTO_IMGERR("failed to load target [%s]", targetId.c_str());
        return -1;
    }
    return 0;
}

int ServerHelper::LoadTarget(const std::string& targetId, bool restoreOnly)
{
    if (!ready(STATE_REPOSITORY)) {
        return -1;
    }
    // In seq-id mode the target gets its query function before TargetGet reads it.
    if (seqIdMode_) {
        target_.setSeqIdQueryFunc(repoPath_, targetId);
    }
    const int ret = repository_.TargetGet(targetId, target_, restoreOnly);
    if (ret < 0) {
        PROTO_IMGERR("failed to load target of [%s], ret=%d", targetId.c_str(), ret);
        return -1;
    }
    targetId_ = targetId;
    // The target bit is ORed in rather than replacing state_, so a version bit set earlier stays
    // set.
    state_ |= STATE_TARGET;
    return 0;
}

// A target that is not ready and a failed lookup both read as incomplete, so false does not tell
// the caller which case happened.
bool ServerHelper::IsVersionComplete(int versionId)
{
    if (!ready(STATE_TARGET)) {
        return false;
    }
    bool complete = false;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_NONE;
    if (target_.VersionCompleteGet(versionId, complete, err) < 0) {
        PROTO_IMGERR("Error: loading version [id:%d] info failed", versionId);
        return false;
    }
    return complete;
}

// No load bit is checked. version_ and browser_ are opened from the arguments alone, and
// versionId_, targetId_ and repoPath_ change only after both succeed.
int ServerHelper::LoadVersion(const std::string& repoPath, const std::string& targetId, int versionId,
                              const TargetEnc& enc, Header_Result& result, bool restoreOnly)
{
    if (gDebugLvl >= 0) {
        PROTO_IMGERR("load version: [%s, tid: %s / version: %d]", repoPath.c_str(), targetId.c_str(), versionId);
    }
    if (seqIdMode_) {
        version_.setSeqIdQueryFunc(repoPath, targetId);
    }
    // The target's format check stays on.
    if (version_.Load(repoPath, targetId, versionId, mirrorType_, enc, false, restoreOnly) < 0) {
        // Only a failure writes result; on success the caller's value is left as it was.
        result = getHeaderResultByVersionError(version_.getError());
        PROTO_IMGERR("failed to load version: [%s/%s/%d]", repoPath.c_str(), targetId.c_str(), versionId);
        return -1;
    }
    if (seqIdMode_) {
        // The browser gets its own query function, like the version above, before init opens the
        // same version.
        browser_.setSeqIdQueryFunc(repoPath, targetId);
    }
    if (browser_.init(repoPath, targetId, versionId) < 0) {
        result = getHeaderResultByVersionError(browser_.getError());
        PROTO_IMGERR("failed to load version browser: [%s/%s/%d]", repoPath.c_str(), targetId.c_str(), versionId);
        return -1;
    }
    // Only the version bit is added, so GetState can report a version while the repository or
    // target bit is unset.
    state_ |= STATE_VERSION;
    versionId_ = versionId;
    targetId_ = targetId;
    repoPath_ = repoPath;
    return 0;
}

int ServerHelper::LoadVersion(const std::string& repoPath, const std::string& targetId, int versionId,
                              const TargetEnc& enc, bool restoreOnly)
{
    Header_Result ignored = Header::ST_SUCCESS;
    return LoadVersion(repoPath, targetId, versionId, enc, ignored, restoreOnly);
}

// Returns false both when no version is loaded, which is logged as a BUG, and when the version
// lacks the support.
bool ServerHelper::isSupportChunkIndexIntraCite()
{
    return ready(STATE_VERSION) && version_.isSupportChunkIndexIntraCite();
}

// The gate and the bucket folder go straight to version_, and no load bit is checked.
void ServerHelper::setBucketGate(BucketGate gate)
{
    version_.setBucketGate(std::move(gate));
}

void ServerHelper::setIsolateBucketFolderPath(const std::string& folder)
{
    version_.setIsolateBucketFolderPath(folder);
}

// Used only in log lines.
std::string ServerHelper::dbText(const IMG_LOCAL_DB_INFO& db)
{
    return debug_ ? std::string(debug_->StrDBInfo(db)) : db.share.getName();
}

int ServerHelper::GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath,
                              std::list<BROWSE_INFO>& entries, Header_Result& result)
{
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    if (browser_.FileInfoGet(db, dirPath, entries) < 0) {
        result = getHeaderResultByVersionError(browser_.getError());
        // Only this plain listing makes its failure log depend on the debug level.
        if (gDebugLvl >= 0) {
            PROTO_IMGERR("failed to get file info [%s] dir_path: [%s]", dbText(db).c_str(), dirPath.c_str());
        }
        return -1;
    }
    return 0;
}

int ServerHelper::GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath,
                              std::list<BROWSE_INFO>& entries)
{
    Header_Result ignored = Header::ST_SUCCESS;
    return GetFileList(db, dirPath, entries, ignored);
}

int ServerHelper::GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath, const ORDER_INFO& order,
                              const FILTER_INFO& filter, const PAGING_INFO& paging, std::list<BROWSE_INFO>& entries,
                              long long& total, Header_Result& result)
{
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    // The browser's count is copied into total only on success, so a failure leaves total
    // untouched.
    int64_t count = 0;
    if (browser_.FileInfoGet(db, dirPath, order, filter, paging, entries, count) < 0) {
        result = getHeaderResultByVersionError(browser_.getError());
        PROTO_IMGERR("failed to get file info db: [%s] dir_path: [%s] order: [%s] filter: [%s] paging: [%s]",
                     dbText(db).c_str(), dirPath.c_str(), order.toString().c_str(), filter.toString().c_str(),
                     paging.toString().c_str());
        return -1;
    }
    total = count;
    return 0;
}

int ServerHelper::GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath, const ORDER_INFO& order,
                              const FILTER_INFO& filter, const PAGING_INFO& paging, std::list<BROWSE_INFO>& entries,
                              long long& total)
{
    Header_Result ignored = Header::ST_SUCCESS;
    return GetFileList(db, dirPath, order, filter, paging, entries, total, ignored);
}

int ServerHelper::GetFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, BROWSE_INFO& info,
                              Header_Result& result)
{
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    const int found = browser_.FileSelfInfoGet(db, path, info);
    // Any nonzero return takes the failure path, so this method returns only 0 or -1. For example,
    // found -2 with EntryNotFound returning -1 gives ST_DETECT_BAD. found -2 with any other
    // EntryNotFound result uses the browser's error.
    if (found == 0) {
        return 0;
    }
    // Listed in its folder, but no row has its name's id: the list is
    // recorded as damaged, as the copy's own lookup of the entry finds it.
    result = found == -2 && browser_.EntryNotFound(db, path) == -1
                 ? Header::ST_DETECT_BAD
                 : getHeaderResultByVersionError(browser_.getError());
    PROTO_IMGERR("failed to get file info db: [%s] file_path: [%s]", dbText(db).c_str(), path.c_str());
    return -1;
}

int ServerHelper::GetUnreached(const IMG_LOCAL_DB_INFO& db, const std::string& scope, uint64_t listed, size_t limit,
                               size_t longestPath, const ImgVersionListDb::CancelCheck& cancelled, uint64_t& count,
                               std::vector<ImgVersionListDb::UnreachedRow>& first)
{
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    // After the version check, the return value and the outputs are the browser's own.
    return browser_.UnreachedGet(db, scope, listed, limit, longestPath, cancelled, count, first);
}

int ServerHelper::NameListDamage(const IMG_LOCAL_DB_INFO& db, const char* what)
{
    // Returns -1 without a loaded version; otherwise it returns the browser's answer.
    return ready(STATE_VERSION) ? browser_.ListDamageName(db, what) : -1;
}

int ServerHelper::GetEncVkey(const std::string& repoPath, const std::string& targetId, int versionId,
                             VKeyPair& pair)
{
    // The target is loaded with restoreOnly false, through the three-argument LoadTarget. A
    // repository path other than the loaded one therefore drops the loaded version first.
    if (LoadTarget(repoPath, targetId, false) < 0) {
        PROTO_IMGERR("failed to loading target %s:%s", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    // getDistinctVKey answers with a bool, turned here into 0 or -1.
    if (!target_.getDistinctVKey(versionId, pair)) {
        PROTO_IMGERR("failed to get enc_vKey from vkey DB %s:%s", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    return 0;
}

int ServerHelper::checkVKeyDB(const std::string& repoPath, const std::string& targetId, bool& hasIv)
{
    // This load works like the one in GetEncVkey: a different repository path drops the loaded
    // version.
    if (LoadTarget(repoPath, targetId, false) < 0) {
        PROTO_IMGERR("failed to load target %s:%s", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    if (target_.checkVKeyDB(hasIv) < 0) {
        PROTO_IMGERR("failed check vkey DB %s:%s", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    return 0;
}

void ServerHelper::getImgErrInfo(const SoftVersion& peer, Header_Result& result, ImgErrInfo& info)
{
    ImgErrorCode::Error code = ImgErrorCode::IMG_ERR_NONE;
    unsigned int uid = 0;
    std::string option;
    ImgErrorCode::getError(code, uid, option, false);
    const std::string message = ImgErrorCode::getErrMsg(false);

    // Traced through the condition below: generation 0 or 3 takes the old-peer row, generation 1
    // or 7 takes the full row, and generation 12 gives ST_UNKNOWN.
    const int generation = getNavosVersion(peer);
    if (generation > kLastGeneration || code < 0 || code > kLastEngineCode) {
        result = Header::ST_UNKNOWN;
    } else {
        const bool fullRow = generation == kNewestGeneration || generation >= kFirstFullRowGeneration;
        // The table's second argument is true exactly when the peer is outside the full-row
        // generations.
        result = getHeaderResultByImgErrorCode(code, !fullRow);
    }
    // The detail is filled whichever result was chosen, ST_UNKNOWN included.
    info.set_path(option);
    info.set_unknown_message(message);
    info.set_resumable_status(NOT_RESUMABLE);
}

}  // namespace Protocol
