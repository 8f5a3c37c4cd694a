/*
 * Target manager over a folder whose sub-folders are backup targets. Every per-target lookup
 * builds the target folder as RepoTargetPath(localPath, targetId), where localPath comes from the
 * virtual getLocalPath, which is empty in this class. Reads of a target's stored info first check
 * the folder with the effective ids. When running as root, they act as the folder owner through a
 * ScopedPrivilege held by the calling method, so the switch covers the read that follows. Status
 * and resume queries load the image through a version manager or an ImgTarget. Key and password
 * checks read the target's config folder. Single-version repositories are refused or
 * short-circuited by several methods.
 */
#include "managers/local_tm.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "backup/storage_statistics.h"
#include "backup/target_path.h"
#include "base/client_key.h"
#include "base/enc_info.h"
#include "base/error_code.h"
#include "base/privilege/proc_privilege.h"
#include "managers/image_vm_browse_local.h"
#include "managers/tm_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/image/img_target.h"
#include "ovrededup/protocol/capabilities.h"
#include "ovrededup/session/error_conversion.h"

namespace OVRE {
namespace Backup {

namespace {

// checkRelinkable compares BkpInfo.formatType with this, so only image-format targets can be
// relinked.
const char kFormatImage[] = "image";

// The target folder must exist for the effective ids; as root, the process
// then acts as the folder's owner until `privilege` ends.
bool eaccess_and_root_be_owner(const std::string& localPath, const std::string& targetId,
                               ScopedPrivilege& privilege)
{
    const std::string folder = RepoTargetPath(localPath, targetId);
    // AT_EACCESS checks with the effective user and group, the same ids a later root switch
    // changes.
    if (faccessat(AT_FDCWD, folder.c_str(), F_OK, AT_EACCESS) != 0) {
        // errno is saved at once, before any other call can overwrite it.
        const int err = errno;
        // ENOENT gives ERR_TARGET_NOT_EXIST and EACCES gives ERR_TARGET_PERMISSION. Any other
        // errno, such as ENOTDIR when a path part is a file, gives ERR_TARGET_BROKEN.
        setError(err == ENOENT ? ERR_TARGET_NOT_EXIST : (err == EACCES ? ERR_TARGET_PERMISSION : ERR_TARGET_BROKEN));
        return false;
    }
    // Non-root callers proceed with their own ids, and `privilege` is left untouched.
    if (geteuid() != 0) {
        return true;
    }
    unsigned int uid = 0;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
    if (ImgTarget::OwnerGet(localPath, targetId, uid, err) < 0) {
        IMGERR(0, "Error: get Target owner repo[%s], target[%s] failed", localPath.c_str(), targetId.c_str());
        setError(static_cast<ErrorCode>(getErrorCodeByTarget(err)));
        return false;
    }
    // The switch happens on the caller's ScopedPrivilege, so it stays in force after this function
    // returns and lasts until the caller's scope ends.
    if (privilege.beUser(uid)) {
        return true;
    }
    // A user the password database does not know: its uid and the folder's group.
    unsigned int gid = 0;
    // If either the group read or the raw uid/gid switch fails, the result is
    // ERR_TARGET_INVALID_OWNER, whatever the underlying reason.
    if (ImgTarget::OwnerGroupGet(localPath, targetId, gid) < 0 || !privilege.setEffectiveUigGid(uid, gid)) {
        setError(ERR_TARGET_INVALID_OWNER);
        return false;
    }
    return true;
}

// The config folder of the target whose keys are checked; an empty id is refused.
bool keyConfigPath(const TargetManagerLocal& manager, const std::string& targetId, std::string& confPath)
{
    if (targetId.empty()) {
        IMGERR(0, "Error: target id is empty");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    std::string localPath;
    if (!manager.getLocalPath(localPath)) {
        IMGERR(0, "Error: get local path failed");
        return false;
    }
    // Only the path is built here; whether the config folder exists is left to the verify
    // functions.
    confPath = RepoConfPath(localPath, targetId);
    return true;
}

}  // namespace

TargetManagerLocal::TargetManagerLocal(const Repository& repo) : TargetManager(repo)
{
    // For single-version repositories the capability bits keep whatever the base constructor gave
    // them.
    if (repo.isMultiVersion()) {
        capabilities = static_cast<uint64_t>(GetCapabilities());
    }
}

TargetManagerLocal::~TargetManagerLocal() = default;

bool TargetManagerLocal::setTransferOption(const Task& newTask)
{
    task = newTask;
    return true;
}

bool TargetManagerLocal::getLocalPath(std::string& path) const
{
    // Succeeds with an empty path, so the general form builds every target path from "" unless a
    // subclass overrides this.
    path.clear();
    return true;
}

bool TargetManagerLocal::isValid()
{
    return !getShareName().empty() && repository.isLocalRepo();
}

std::string TargetManagerLocal::getShareName() const
{
    return repository.getOptions().optString(Repository::SZK_REMOTE_SHARE);
}

int TargetManagerLocal::getRepoStatus(const std::string& targetId, std::string& detail)
{
    detail.clear();
    if (targetId.empty()) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "Error: target id is empty");
        return -1;
    }
    BkpInfo info;
    // getTarget also performs the folder access check and, for root, the owner switch, so a
    // missing or unreadable folder fails here with its own error.
    if (!getTarget(targetId, info, false)) {
        return -1;
    }
    if (!repository.isMultiVersion()) {
        // A single-version repository counts as usable as soon as its info loads; no versions are
        // read.
        return 1;
    }
    // Always the browse version manager, even in this general class, so the repository must carry
    // "remote_abs_path" or isValid refuses.
    VersionManagerImageBrowseLocal versions(repository, targetId);
    if (!versions.isValid()) {
        setError(ERR_INVALID_PARAM);
        return -1;
    }
    // The newest version alone tells whether the versions can be read.
    ListOption newest;
    newest.offset = 0;
    newest.limit = 1;
    newest.sortBy = 2;
    newest.sortDirection = 2;
    newest.timeTo = -1;
    newest.timeFrom = 0;
    newest.statusFilter = 0;
    newest.skipSource = false;
    std::list<VersionInfo> list;
    int total = 0;
    // The returned row is discarded; only whether the listing succeeds matters.
    if (versions.listVersion(newest, &list, total)) {
        return 1;
    }
    // The error left by the failed listing is turned into the status number; for example,
    // ERR_TARGET_BROKEN from a damaged target status.
    return getStatusByError(getError());
}

bool TargetManagerLocal::getTargetStatus(const std::string& targetId, TargetStatus& status,
                                         TargetIndexVer& indexVer)
{
    if (!repository.isMultiVersion()) {
        setError(ERR_NOT_SUPPORT);
        IMGERR(0, "Error: single version get target status failed");
        return false;
    }
    std::string localPath;
    if (!getLocalPath(localPath)) {
        IMGERR(0, "Error: get local path failed");
        return false;
    }
    return getTMTargetStatus(localPath, targetId, status, indexVer);
}

bool TargetManagerLocal::getTargetResumable(const std::string& targetId, bool& canResume, bool& resumable,
                                            int& versionId)
{
    std::string scratch;
    // The error detail is computed and thrown away; callers of this form get only the last error.
    return getTargetResumable(targetId, canResume, resumable, versionId, scratch);
}

bool TargetManagerLocal::getTargetResumable(const std::string& targetId, bool& canResume, bool& resumable,
                                            int& versionId, std::string& errorDetail)
{
    errorDetail.clear();
    if (!repository.isMultiVersion()) {
        setError(ERR_NOT_SUPPORT);
        IMGERR(0, "Error: single version get target status failed");
        return false;
    }
    // `task` is set only by setTransferOption, so that call must come first.
    if (!task.isValid() || targetId.empty()) {
        setError(ERR_INVALID_PARAM);
        IMGERR(0, "Error: no task or invalid target id [%s]", targetId.c_str());
        return false;
    }
    std::string localPath;
    if (!getLocalPath(localPath)) {
        // The share name is put into the detail so the caller can say which share had no path.
        errorDetail = getShareName();
        IMGERR(0, "Error: get local path failed");
        return false;
    }
    ImgTarget target;
    if (!loadImgTarget(localPath, targetId, target, true)) {
        IMGERR(0, "Error: load target failed");
        return false;
    }
    bool flag = false;
    int lastVersionId = -1;
    // The engine gives two answers: whether the last backup can be resumed, and the version it
    // stopped at.
    if (target.isResumable(flag, lastVersionId) < 0) {
        setError(ERR_GENERAL);
        IMGERR(0, "failed to check isResumable");
        return false;
    }
    if (!flag) {
        canResume = false;
        resumable = false;
        versionId = -1;
        return true;
    }
    // An unencrypted task can always resume from the last version once the engine agrees.
    if (!task.isDataEnc()) {
        canResume = true;
        resumable = true;
        versionId = lastVersionId;
        return true;
    }
    bool exists = false;
    if (!existVKeyAndIVForClient(task.getUniKey(), exists)) {
        setError(ERR_GENERAL);
        IMGERR(0, "failed to check enc vkey exist unikey[%s]", task.getUniKey().c_str());
        return false;
    }
    // With encryption the backup remains resumable, but it can only actually resume if the
    // client's key material exists. For example, an engine answer of version 7 with no key gives
    // canResume false, resumable true and versionId 7.
    canResume = exists;
    resumable = true;
    versionId = lastVersionId;
    return true;
}

bool TargetManagerLocal::listTarget(unsigned int uid, TM_ACT action, std::list<TargetProperty>& targets)
{
    std::string localPath;
    if (!getLocalPath(localPath)) {
        IMGERR(0, "Error: get local path failed");
        return false;
    }
    // This returns true without touching `targets`, so a caller's list stays as it was.
    if (action == TM_ACT_RELINK && !repository.isMultiVersion()) {
        return true;
    }
    std::list<std::string> names;
    // Write actions ask listDirectory for folders the uid may write; the other actions ask only
    // for read access.
    if (!listDirectory(localPath, true, uid, isWriteAction(action), names)) {
        IMGERR(0, "Error: list target in [%s] failed", localPath.c_str());
        return false;
    }
    // The list is cleared only after the directory read succeeds, so a failure leaves the caller's
    // list intact. Only targetId is filled in each entry.
    targets.clear();
    for (const std::string& name : names) {
        TargetProperty property;
        property.targetId = name;
        targets.push_back(property);
    }
    targets.sort(compareStrTargetId);
    return true;
}

bool TargetManagerLocal::getTargetSpace(const std::string& /*targetId*/, long long& /*size*/)
{
    if (!repository.isMultiVersion()) {
        IMGERR(0, "Error: only support create image target");
        setError(ERR_NOT_SUPPORT);
        return false;
    }
    std::string localPath;
    // When getLocalPath fails, no error is set here; the one getLocalPath left stands.
    if (getLocalPath(localPath)) {
        IMGERR(0, "not support");
        setError(ERR_NOT_SUPPORT);
    } else {
        IMGERR(0, "Error: get local path failed");
    }
    return false;
}

bool TargetManagerLocal::checkTargetPermission(unsigned int /*uid*/, const std::string& /*targetId*/,
                                               TM_ACT /*action*/)
{
    return false;
}

bool TargetManagerLocal::checkKeys(const std::string& targetId, const std::string& uniKey,
                                   const std::string& linkKey)
{
    BkpInfo info;
    if (!getTarget(targetId, info, false)) {
        return false;
    }
    return checkKeys(targetId, info, uniKey, linkKey);
}

bool TargetManagerLocal::checkKeys(const std::string& targetId, const BkpInfo& info, const std::string& uniKey,
                                   const std::string& linkKey)
{
    // The link key is always required, while the unique key is compared only for multi-version
    // repositories. When both differ, ERR_TARGET_UNIKEY_MISMATCH is reported because it is checked
    // first.
    if (targetId.empty() || linkKey.empty()) {
        IMGERR(0, "Error: target id [%s] or link key [%s] is empty", targetId.c_str(), linkKey.c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (repository.isMultiVersion() && uniKey != info.uniKey) {
        ImgDbg(0, "%s:%d Error: unikey[%s] is mismatch to target [%s]", ovreSourceName(__FILE__), __LINE__,
               uniKey.c_str(), targetId.c_str());
        setError(ERR_TARGET_UNIKEY_MISMATCH);
        return false;
    }
    if (linkKey != info.linkKey) {
        ImgDbg(0, "%s:%d Error: linkey [%s] is mismatch to target [%s]", ovreSourceName(__FILE__), __LINE__,
               linkKey.c_str(), targetId.c_str());
        setError(ERR_TARGET_KEY_MISMATCH);
        return false;
    }
    return true;
}

bool TargetManagerLocal::checkRelinkable(unsigned int uid, const std::string& targetId, const std::string& uniKey)
{
    if (!repository.isMultiVersion()) {
        setError(ERR_NOT_SUPPORT);
        return false;
    }
    if (targetId.empty()) {
        IMGERR(0, "Error: target id is empty");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    BkpInfo info;
    // checkTargetPermission in this class returns false with no error, so this form returns false
    // once the target info loads.
    if (!getTarget(targetId, info, false) || !checkTargetPermission(uid, targetId, TM_ACT_RELINK)) {
        return false;
    }
    return checkRelinkable(info, uniKey);
}

bool TargetManagerLocal::checkRelinkable(const BkpInfo& info, const std::string& uniKey)
{
    if (!repository.isMultiVersion()) {
        setError(ERR_NOT_SUPPORT);
        return false;
    }
    if (info.formatType != kFormatImage) {
        setError(ERR_TARGET_NOT_SUPPORT);
        return false;
    }
    // An empty key passes without comparison. "abc" against a stored "abc" passes, while "abc"
    // against "xyz" fails with ERR_TARGET_UNIKEY_MISMATCH.
    if (uniKey.empty() || uniKey == info.uniKey) {
        return true;
    }
    setError(ERR_TARGET_UNIKEY_MISMATCH);
    return false;
}

bool TargetManagerLocal::getTarget(const std::string& targetId, TargetProperty& property, bool /*unused*/)
{
    if (targetId.empty()) {
        IMGERR(0, "Error: targetId [%s] is empty", targetId.c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    std::string localPath;
    if (!getLocalPath(localPath)) {
        IMGERR(0, "Error: get local path failed");
        return false;
    }
    // Declared here so that any owner switch covers getTargetPropertyFromPath below and ends when
    // this method returns.
    ScopedPrivilege privilege;
    if (!eaccess_and_root_be_owner(localPath, targetId, privilege)) {
        return false;
    }
    return getTargetPropertyFromPath(RepoTargetPath(localPath, targetId), property);
}

bool TargetManagerLocal::getTarget(const std::string& targetId, BkpInfo& info, bool /*unused*/)
{
    std::string localPath;
    if (!getLocalPath(localPath)) {
        return false;
    }
    // This form validates the repository and target path instead of only rejecting an empty id.
    if (!isTargetPathValid(localPath, targetId)) {
        IMGERR(0, "Error: failed to check repo and target path.");
        return false;
    }
    ScopedPrivilege privilege;
    if (!eaccess_and_root_be_owner(localPath, targetId, privilege)) {
        return false;
    }
    return getBkpInfoFromPath(RepoTargetPath(localPath, targetId), info);
}

bool TargetManagerLocal::checkCapabilities(CAPABILITIES_TYPE type, bool& supported)
{
    // Same bitwise test as the version manager; true is returned even when the type is
    // unsupported.
    supported = (type & capabilities) != 0;
    return true;
}

int TargetManagerLocal::verifyPassword(const std::string& targetId, const std::string& uniKey,
                                       const std::string& password, EncInfo& info)
{
    std::string confPath;
    if (!keyConfigPath(*this, targetId, confPath)) {
        return -1;
    }
    // The verifier's 1, 0 or -1 is passed through unchanged.
    return verifyPasswordByTarget(uniKey, confPath, password, info);
}

int TargetManagerLocal::verifyPrivateKey(const std::string& targetId, const std::string& privateKey,
                                         EncInfo& info)
{
    std::string confPath;
    if (!keyConfigPath(*this, targetId, confPath)) {
        return -1;
    }
    return verifyPrivateKeyByTarget(confPath, privateKey, info);
}

bool TargetManagerLocal::getStatisticsData(const std::string& targetId, const StatisticTimeRange& range,
                                           std::list<StatisticInfo>& targetData,
                                           std::list<StatisticInfo>& sourceData)
{
    if (targetId.empty()) {
        IMGERR(0, "Error: target id is empty");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    std::string localPath;
    if (!getLocalPath(localPath)) {
        return false;
    }
    // A target id that is no folder name gives no folder, hence no store.
    StorageStatistics statistics(RepoTargetPath(localPath, targetId));
    // An invalid or missing store is not an error; both lists keep what the caller passed.
    if (!statistics.isValid() || !statistics.isDBExist()) {
        return true;
    }
    if (!statistics.getDBTargetData(range, targetData)) {
        IMGERR(0, "Error: statistic get target data failed!!  start time: [%lld], end time: [%lld], filter: [%d]",
               range.start, range.end, range.type);
        setError(ERR_GENERAL);
        return false;
    }
    // The target points are read first, so when this second query fails, targetData may already be
    // filled while the method returns false.
    if (!statistics.getDBSourceData(range, sourceData)) {
        IMGERR(0, "Error: statistic get source data failed!!  start time: [%lld], end time: [%lld], filter: [%d]",
               range.start, range.end, range.type);
        setError(ERR_GENERAL);
        return false;
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
