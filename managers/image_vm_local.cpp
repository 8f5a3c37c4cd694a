/*
 * The general version manager for an image target kept on disk. Each reading call (listVersion,
 * getVersion, getSummary, listShare) builds its own ImgTarget on the stack and loads it through
 * the virtual loadImgTarget with bindSeqId and restoreOnly both true. It then queries the engine
 * and converts the engine's rows into the program's VersionInfo, VersionSummary or ShareInfo.
 * Engine failures go through setTargetError, which maps them to the program's error codes. In this
 * class loadImgTarget returns false and getRepoPath returns empty, so every reader stops at the
 * load; VersionManagerImageBrowseLocal overrides both. Capabilities are fixed at construction.
 */
#include "managers/image_vm_local.h"

#include <algorithm>

#include "base/error_code.h"
#include "managers/vm_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_target.h"
#include "ovrededup/protocol/capabilities.h"
#include "ovrededup/session/error_conversion.h"

namespace OVRE {
namespace Backup {

namespace {

// Every failed engine call ends here, so the last error reflects the engine's own reason and not a
// generic failure.
void setTargetError(ImgTarget::TARGET_ERR err)
{
    setError(static_cast<ErrorCode>(getErrorCodeByTarget(err)));
}

// Whether a version listing may go on in the target's state.
bool listingAllowed(ImgTargetStatus state)
{
    // There are three outcomes. Sentinel and unexpected states refuse with ERR_GENERAL. The three
    // "bad" states refuse with ERR_TARGET_BROKEN. Roll-back and checking states only log a warning
    // and return true, so a busy target can still be listed.
    switch (state) {
    case TARGET_STATUS_UNKNOWN:
    case TARGET_STATUS_END:
        IMGERR(0, "Error: invalid target status %d", static_cast<int>(state));
        setError(ERR_GENERAL);
        return false;
    case TARGET_STATUS_RESUME_SAVE_POINT:
    case TARGET_STATUS_DISCARD_OCCUPY:
        IMGERR(0, "Error: impossible target status %d", static_cast<int>(state));
        setError(ERR_GENERAL);
        return false;
    case TARGET_STATUS_BAD_FILE_CHUNK_SIZE:
    case TARGET_STATUS_BAD_IN_PETA_SHARE:
    case TARGET_STATUS_BAD_VF_COUNT:
        setError(ERR_TARGET_BROKEN);
        return false;
    case TARGET_STATUS_UNLINK_ROLLING_BACK:
    case TARGET_STATUS_BACKUP_ROLLING_BACK:
        IMGERR(0, "Warning: target is busy for roll-back");
        return true;
    case TARGET_STATUS_SCAN_FILE_CHUNK_SIZE:
    case TARGET_STATUS_NEED_SCAN_FILE_CHUNK_SIZE:
    case TARGET_STATUS_SCAN_EMPTY_VERSION:
    case TARGET_STATUS_NEED_SCAN_EMPTY_VERSION:
    case TARGET_STATUS_RECOVER_VF_COUNT:
    case TARGET_STATUS_MARK_BAD:
    case TARGET_STATUS_RECOVER:
        IMGERR(0, "Warning: target is busy for checking error");
        return true;
    default:
        // A stored status outside the table is never produced by the reader,
        // which reads unknown texts as 0.
        if (state < TARGET_STATUS_UNKNOWN || state > TARGET_STATUS_END) {
            IMGERR(0, "Error: invalid target status %d", static_cast<int>(state));
            setError(ERR_GENERAL);
            return false;
        }
        // Any in-range state not named in a case, such as an ordinary idle status, lets the
        // listing go on without a log line.
        return true;
    }
}

// The fields both listVersion and getVersion fill from a row.
void fillCommon(const VERSION_INFO& row, VersionInfo& info)
{
    // The id is kept as text; getVersion and listShare turn it back with StrToInt. For example,
    // row.id 12 becomes "12".
    info.id = VersionId(IntToStr(row.id));
    info.status = transVersionStatus(row.status, row.missing_src);
    info.time = row.timestamp;
    info.diffSize = row.diff_size;
    info.statistics = row.statistics;
    // Cleared so that a reused VersionInfo carries no history from an earlier call; nothing here
    // refills it.
    info.history.clear();
    info.dedupSize = GetDedupSize(row.statistics);
}

}  // namespace

VersionManagerImageLocal::VersionManagerImageLocal(const Repository& repo, const std::string& target)
    : VersionManager(repo, target)
{
    // A snapshot taken once; checkCapabilities tests bits against it and never asks the engine
    // again.
    capabilities = static_cast<uint64_t>(GetCapabilities());
}

VersionManagerImageLocal::~VersionManagerImageLocal() = default;

bool VersionManagerImageLocal::isValid() const
{
    // All three must hold: a non-empty "remote_share" option, a multi-version repository and a
    // local repository.
    return !repository.getOptions().optString(Repository::SZK_REMOTE_SHARE).empty() &&
           repository.isMultiVersion() && repository.isLocalRepo();
}

bool VersionManagerImageLocal::setTransferOption(const Task& newTask)
{
    task = newTask;
    return true;
}

bool VersionManagerImageLocal::listVersion(const ListOption& option, std::list<VersionInfo>* versions, int& total)
{
    // A null `versions` is allowed. The rows are still read and `total` is still set, so a caller
    // can ask for the count alone.
    if (versions) {
        versions->clear();
    }
    ImgTarget target;
    if (!loadImgTarget(repository, targetId, target, true, true)) {
        IMGERR(0, "Error: loading target %s failed", targetId.c_str());
        return false;
    }
    ImgTargetStatus state = TARGET_STATUS_UNKNOWN;
    // Starts at the general error, so a failing call that leaves `err` untouched still reports
    // ERR_GENERAL.
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
    if (target.StatusGet(state, err) < 0) {
        IMGERR(0, "Error: get target %s's status failed", targetId.c_str());
        setTargetError(err);
        return false;
    }
    // listingAllowed sets the error itself when it refuses, so nothing is set here.
    if (!listingAllowed(state)) {
        return false;
    }

    IMG_FILTER_OPT filter;
    FilterOptionTrans(option, filter);
    std::list<VERSION_INFO> rows;
    if (target.VersionInfoGet(filter, VERSION_DETAIL_SOURCE, rows, err) < 0) {
        setTargetError(err);
        IMGERR(0, "Error: list versions failed");
        return false;
    }
    for (const VERSION_INFO& row : rows) {
        VersionInfo info;
        fillCommon(row, info);
        info.locked = row.locked;
        // The source is copied only when the option asks for it; otherwise `info.source` keeps its
        // default.
        if (!option.skipSource) {
            info.source = row.source;
        }
        if (versions) {
            versions->push_back(info);
        }
    }
    // The count is a second engine query with the same filter. On failure `total` keeps the
    // negative value and the rows already pushed stay in `versions`.
    total = target.VersionTotalGet(filter, err);
    if (total < 0) {
        setTargetError(err);
        IMGERR(0, "Error: requesting the total number of versions failed");
        return false;
    }
    return true;
}

bool VersionManagerImageLocal::getVersion(const VersionId& id, VersionInfo& info)
{
    ImgTarget target;
    if (!loadImgTarget(repository, targetId, target, true, true)) {
        return false;
    }
    VERSION_INFO row;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
    if (target.VersionInfoGet(StrToInt(id.id), VERSION_DETAIL_FULL, row, err) < 0) {
        setTargetError(err);
        // The error is already set from `err`; these branches only choose the log text.
        if (err == ImgTarget::TARGET_ERR_PERMISSION || err == ImgTarget::TARGET_ERR_REPO_PERMISSION) {
            IMGERR(0, "failed to get versions %s (no permission)", id.id.c_str());
        } else if (err == ImgTarget::TARGET_ERR_NOT_FOUND) {
            IMGERR(0, "failed to get versions, %s does not exist", id.id.c_str());
        } else {
            IMGERR(0, "Error: get version info failed %s", id.id.c_str());
        }
        return false;
    }
    // getVersion asks for VERSION_DETAIL_FULL, so it can also copy missingSource, which
    // listVersion never fills.
    fillCommon(row, info);
    info.missingSource = row.missing_src;
    info.source = row.source;
    return true;
}

bool VersionManagerImageLocal::getSummary(VersionSummary& summary)
{
    ImgTarget target;
    if (!loadImgTarget(repository, targetId, target, true, true)) {
        return false;
    }
    VERSION_SUMMARY row;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
    if (target.VersionSummaryGet(row, err) < 0) {
        setTargetError(err);
        IMGERR(0, "Error: get version summary failed");
        return false;
    }
    summary.count = row.count;
    summary.oldestTime = row.oldest;
    summary.newestTime = row.newest;
    return true;
}

bool VersionManagerImageLocal::lockVersion(const VersionId& /*id*/, bool /*lock*/)
{
    // Unlike the browse form, these refusals set no error, so a caller sees whatever last error
    // was left before.
    return false;
}

bool VersionManagerImageLocal::removeVersion(const std::list<VersionId>& /*ids*/, unsigned int /*flags*/)
{
    return false;
}

bool VersionManagerImageLocal::rotateVersion()
{
    return false;
}

bool VersionManagerImageLocal::checkCapabilities(CAPABILITIES_TYPE type, bool& supported)
{
    // A bitwise test, so a `type` sharing any bit with the snapshot counts as supported. The call
    // itself always returns true.
    supported = (type & capabilities) != 0;
    return true;
}

bool VersionManagerImageLocal::listShare(const VersionId& id, std::list<ShareInfo>& shares, bool& hasMeta)
{
    ImgTarget target;
    if (!loadImgTarget(repository, targetId, target, true, true)) {
        IMGERR(0, "Error: load image target failed");
        return false;
    }
    // The engine appends; a caller's earlier entries would mix into the answer.
    shares.clear();
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
    if (target.ShareListGet(StrToInt(id.id), shares, hasMeta, err, false) < 0) {
        setTargetError(err);
        IMGERR(0, "Error: get share list failed %s", id.id.c_str());
        return false;
    }
    // Sorted after the engine fills the list, so the order does not depend on how the engine
    // returns entries.
    shares.sort(compareShareName);
    return true;
}

bool VersionManagerImageLocal::getAppShare(const VersionId& /*id*/, ShareInfo& /*share*/)
{
    return false;
}

bool VersionManagerImageLocal::checkVersionFileLog(const VersionId& id, long long& size)
{
    // Goes through the virtual getRepoPath, so in this class the log is looked for under an empty
    // repository path.
    return statVersionFileLog(getRepoPath(), targetId, StrToInt(id.id), size);
}

bool VersionManagerImageLocal::getVersionFileLog(const VersionId& /*id*/, bool /*flag*/, const std::string& /*a*/,
                                                 const std::string& /*b*/, std::shared_ptr<FileOutputer> /*out*/,
                                                 long long /*offset*/)
{
    return true;
}

std::string VersionManagerImageLocal::getRepoPath() const
{
    return std::string();
}

bool VersionManagerImageLocal::loadImgTarget(Repository& /*repository*/, const std::string& /*targetId*/,
                                             ImgTarget& /*target*/, bool /*bindSeqId*/, bool /*restoreOnly*/)
{
    return false;
}

}  // namespace Backup
}  // namespace OVRE

OVRE::Backup::VersionManagerImageLocal* get_version_manager(const OVRE::Backup::Repository& repository,
                                                            const std::string& targetId)
{
    return new OVRE::Backup::VersionManagerImageLocal(repository, targetId);
}
