/*
 * Keeps the repository and target of a restore loaded, recording what is loaded in the state_
 * bits. A repository load resets them to the repository bit alone; a target load needs that bit
 * and adds its own. The path-taking calls reload the repository only for a different path, but
 * fetch the target again on every call, so the key queries read it afresh. getImgErrInfo turns the
 * image engine's recorded error into a header result chosen by the peer's generation, plus a
 * detail.
 */
#include "ovrededup/protocol/server_helper.h"

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_version_info.h"
#include "ovrededup/protocol/error_conversion.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/protocol/restore_util.h"

namespace Protocol {

namespace {

const char* const kVersionComplete = "Complete";
// Generations 1 and 5 to 11 get the full error row. Generations above 11, and codes outside 0 to
// IMG_ERR_DATA_CHECKSUM, get ST_UNKNOWN.
constexpr int kNewestGeneration = 1;
constexpr int kFirstFullRowGeneration = 5;  // peers from 0.5 on
constexpr int kLastGeneration = 11;
constexpr int kLastEngineCode = ImgErrorCode::IMG_ERR_DATA_CHECKSUM;

}  // namespace

bool ServerHelper::ready(int bit) const
{
    if (state_ & bit) {
        return true;
    }
    // The missing bit is shown in hex, for example 2 when no target is loaded.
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
    debug_ = debug;
    return 0;
}

int ServerHelper::LoadRepository(const std::string& repoPath)
{
    // The comparison is against the path the repository reported after its last load, not the
    // argument given then.
    if ((state_ & STATE_REPOSITORY) && repoPath_ == repoPath) {
        return 0;
    }
    if (repository_.Load(repoPath) < 0) {
        PROTO_IMGERR("failed to load repo [%s]", repoPath.c_str());
        return -1;
    }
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
    // In sequence-id mode the target is given the repository path and target id before it is read.
    if (seqIdMode_) {
        target_.setSeqIdQueryFunc(repoPath_, targetId);
    }
    const int ret = repository_.TargetGet(targetId, target_, restoreOnly);
    if (ret < 0) {
        PROTO_IMGERR("failed to load target of [%s], ret=%d", targetId.c_str(), ret);
        return -1;
    }
    // On failure, targetId_ and the state bits keep their earlier values.
    targetId_ = targetId;
    state_ |= STATE_TARGET;
    return 0;
}

bool ServerHelper::IsVersionComplete(int versionId)
{
    if (!ready(STATE_TARGET)) {
        return false;
    }
    VERSION_INFO info;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_NONE;
    // A load failure and an incomplete version both give false; only the log tells them apart.
    if (target_.VersionInfoGet(versionId, info, err) < 0) {
        PROTO_IMGERR("Error: loading version [id:%d] info failed", versionId);
        return false;
    }
    return info.status == kVersionComplete;
}

int ServerHelper::GetEncVkey(const std::string& repoPath, const std::string& targetId, int versionId,
                             VKeyPair& pair)
{
    if (LoadTarget(repoPath, targetId, false) < 0) {
        PROTO_IMGERR("failed to loading target %s:%s", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    if (!target_.getDistinctVKey(versionId, pair)) {
        PROTO_IMGERR("failed to get enc_vKey from vkey DB %s:%s", repoPath.c_str(), targetId.c_str());
        return -1;
    }
    return 0;
}

int ServerHelper::checkVKeyDB(const std::string& repoPath, const std::string& targetId, bool& hasIv)
{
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

    const int generation = getNavosVersion(peer);
    // For example, a peer of generation 12 gets ST_UNKNOWN, generation 3 gets the old-peer row,
    // and generation 1 or 7 gets the full row.
    if (generation > kLastGeneration || code < 0 || code > kLastEngineCode) {
        result = Header::ST_UNKNOWN;
    } else {
        const bool fullRow = generation == kNewestGeneration || generation >= kFirstFullRowGeneration;
        result = getHeaderResultByImgErrorCode(code, !fullRow);
    }
    info.set_path(option);
    info.set_unknown_message(message);
    info.set_resumable_status(NOT_RESUMABLE);
}

}  // namespace Protocol
