/*
 * Opens a backup target either from a local folder or through the cloud, keeps its repository
 * options, target id and properties, and for encrypted targets a restore key or cloud session,
 * then lists the target's versions. Each operation builds a short-lived target or version manager
 * from a Repository and drops it afterwards. The local opens work on a Repository copy and commit
 * members only after every check passes. The cloud opens go through openCloud, which writes repo_,
 * authInfo_, targetId_ and bkpInfo_ as it goes. listVersionList reads whatever the last open left
 * and puts copies of it into every BackupVersion it returns.
 */
#include "desktop/api/backup_target_impl.h"

#include <sys/stat.h>

#include <cerrno>
#include <list>
#include <memory>

#include "backup/backup_info_db.h"
#include "backup/target_path.h"
#include "backup/version_info.h"
#include "base/enc_info.h"
#include "base/error_code.h"
#include "desktop/api/api_log.h"
#include "desktop/api/browse_ovre_cloud_tm.h"
#include "desktop/api/cloud_cache.h"
#include "desktop/api/image_vm_browse_ovre_cloud.h"
#include "managers/browse_local_tm.h"
#include "managers/image_vm_browse_local.h"
#include "ovrededup/core/img_layout.h"

using namespace OVRE::Backup;

namespace {

// Tag passed to API_LOG for every message of this file.
constexpr const char* kUnit = "backuptargetimpl";

// Keeps the low 32 bits of the epoch seconds as an unsigned number, so the result always lies in
// 0..4294967295.
int64_t secondsOf(const QDateTime& time)
{
    return static_cast<int64_t>(static_cast<uint32_t>(time.toSecsSinceEpoch()));
}

// Translates the public filter into the version manager's ListOption. Worked example: a default
// filter (count -1, offset 0, order 0, both times invalid) gives limit -1, offset 0, sortDirection
// 2, timeFrom 0 and timeTo -1.
ListOption listOptionOf(const ListVersionFilter& filter)
{
    ListOption option;
    option.offset = filter.offset;
    option.limit = filter.count;
    option.sortBy = 2;
    // Only order 1 maps to direction 1; 0, 2 or any other value maps to 2.
    option.sortDirection = filter.order == 1 ? 1 : 2;
    // An invalid upper bound becomes -1 and an invalid lower bound becomes 0.
    option.timeTo = filter.timeTo.isValid() ? secondsOf(filter.timeTo) : -1;
    option.timeFrom = filter.timeFrom.isValid() ? secondsOf(filter.timeFrom) : 0;
    option.statusFilter = 1;
    option.skipSource = false;
    return option;
}

// The target manager takes a folder without its target store for damaged or
// missing, and names neither. What the user chose is named as what it is:
// not there, not open to the user, or there but holding no target. A store
// that is there keeps the manager's verdict.
void nameWhatWasChosen(const Repository& repo, const std::string& targetId)
{
    // Any other error was set by the manager for a different reason and is left as it is.
    const ErrorCode code = getError();
    if (code != ERR_TARGET_BROKEN && code != ERR_TARGET_NOT_EXIST && code != ERR_TARGET_PERMISSION) {
        return;
    }
    const std::string folder = RepoTargetPath(repo.getOptions().optString(Repository::SZK_REMOTE_ABS_PATH), targetId);
    const std::string store = BackupInfoDb::getBkpInfoDbPath(folder);
    struct stat st;
    // lstat rather than stat, so a symbolic link at the store path counts as present even when its
    // destination is missing.
    if (lstat(store.c_str(), &st) == 0) {
        // The store is there: a permission error is set again naming the store path, and a broken
        // or not-exist verdict stays as the manager gave it.
        if (code == ERR_TARGET_PERMISSION) {
            setError(code, "target store not readable", store);
        }
        return;
    }
    // errno is saved at once because the following lstat of the folder overwrites it.
    const int storeErr = errno;
    // Cases: store lstat fails with EACCES gives a permission error naming the folder. It fails
    // with ENOENT while the folder is missing gives ERR_TARGET_NOT_EXIST. It fails with ENOENT
    // while the folder exists gives ERR_NOT_A_TARGET. Any other errno with the folder present
    // keeps the manager's error.
    if (storeErr == EACCES) {
        setError(ERR_TARGET_PERMISSION, "target folder not readable", folder);
    } else if (lstat(folder.c_str(), &st) != 0) {
        const int folderErr = errno;
        setError(folderErr == EACCES ? ERR_TARGET_PERMISSION : ERR_TARGET_NOT_EXIST, "no target folder", folder);
    } else if (storeErr == ENOENT || storeErr == ENOTDIR) {
        API_LOG(kUnit, "no target in [%s]", printable(folder).c_str());
        setError(ERR_NOT_A_TARGET, "no target store", folder);
    }
}

}  // namespace

// Returns the target's dataEnc flag, read through a throwaway local repository. False covers both
// an unencrypted target and a failure to parse the path or read the target.
bool BackupTargetImpl::IsEncryptionTarget(const QString& path)
{
    std::string repoPath;
    std::string targetId;
    if (!parseRepoTarget(path.toStdString(), repoPath, targetId)) {
        API_LOG(kUnit, "parseRepoTarget failed. targetPath [%s]", printable(path.toStdString()).c_str());
        return false;
    }
    Repository repo;
    repo.setOption(Repository::SZK_REMOTE_ABS_PATH, repoPath);
    TargetManagerBrowseLocal tm(repo);
    BkpInfo info;
    if (!tm.getTarget(targetId, info, false)) {
        API_LOG(kUnit, "tm getTarget [%s] failed", printable(targetId).c_str());
        return false;
    }
    return info.dataEnc;
}

// The names are checked before any manager is built, so an unsafe name fails with
// ERR_INVALID_PARAM and makes no request. The repository here carries only the type settings; the
// credentials reach the manager through authInfo.
bool BackupTargetImpl::IsEncryptionTarget(const AuthInfo& authInfo, const TargetInfo& targetInfo)
{
    const std::string targetId = targetInfo.targetName.toStdString();
    if (!isCloudNameSafe(authInfo, targetInfo)) {
        return false;
    }
    Repository repo;
    repo.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
    repo.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    TargetManagerBrowseVevaDuvor tm(repo, authInfo);
    BkpInfo info;
    if (!tm.getTarget(targetId, info, false)) {
        API_LOG(kUnit, "tm getTarget [%s] failed", printable(targetId).c_str());
        return false;
    }
    return info.dataEnc;
}

// Both the project id and the target name must pass. On refusal the error is ERR_INVALID_PARAM,
// and the log shows only the target name.
bool BackupTargetImpl::isCloudNameSafe(const AuthInfo& authInfo, const TargetInfo& targetInfo)
{
    // Both names become a folder of the cloud cache.
    if (CloudCache::isSafeComponent(authInfo.projectId.toStdString()) &&
        CloudCache::isSafeComponent(targetInfo.targetName.toStdString())) {
        return true;
    }
    API_LOG(kUnit, "project id or target name [%s] is not a plain name",
            printable(targetInfo.targetName.toStdString()).c_str());
    setError(ERR_INVALID_PARAM, "target name is not a plain name");
    return false;
}

// The cache folder is prepared first, so on failure authInfo_ and repo_ keep their previous
// values. On success repo_ gets the cloud type, every credential and endpoint option, and the
// cache folder path. The cloud opens call this again after the manager exchange so that later
// managers see the tokens it returned.
bool BackupTargetImpl::setAuthInfoAndRepo(const AuthInfo& authInfo, const TargetInfo& targetInfo)
{
    std::string cacheFolder;
    if (!CloudCache::prepare(authInfo.projectId.toStdString(), targetInfo.targetName.toStdString(), cacheFolder)) {
        API_LOG(kUnit, "no cache folder for target [%s]", printable(targetInfo.targetName.toStdString()).c_str());
        setError(ERR_INVALID_PARAM, "no cache folder for the target");
        return false;
    }
    authInfo_ = authInfo;
    repo_.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
    repo_.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    repo_.setOption(Repository::SZK_REMOTE_KEY, authInfo.remoteKey.toStdString(), false);
    repo_.setOption(Repository::SZK_REMOTE_SECRET, authInfo.remoteSecret.toStdString(), true);
    repo_.setOption(Repository::SZK_REMOTE_TENANT_ID, authInfo.projectId.toStdString(), false);
    repo_.setOption(Repository::SZK_REMOTE_REGION, authInfo.region.toStdString(), false);
    repo_.setOption(Repository::SZK_REMOTE_URL, authInfo.getUrl().toStdString(), false);
    repo_.setOption(Repository::SZK_REMOTE_ACCESS_TOKEN, authInfo.scopedToken.toStdString(), true);
    repo_.setOption(Repository::SZK_REMOTE_ADDR, authInfo.endpointUrl.toStdString(), false);
    repo_.setOption(Repository::SZK_CLOUD_CACHE, cacheFolder, false);
    return true;
}

// Replaces repo_ with an empty local repository, dropping any cloud options from an earlier open.
void BackupTargetImpl::setBrowseLocalRepo()
{
    Repository repo;
    repo.setTargetType(Repository::SZV_TARGET_IMAGE);
    repo.setTransferType(Repository::SZV_TRANS_BROWSE_LOCAL);
    repo_ = repo;
}

bool BackupTargetImpl::parseLocal(const QString& path, Repository& repo, std::string& targetId)
{
    // repo_ is reset before parsing, so even a failed parse leaves repo_ as a fresh local
    // repository. Only the caller's copy gets the folder option.
    setBrowseLocalRepo();
    repo = repo_;
    std::string repoPath;
    if (!parseRepoTarget(path.toStdString(), repoPath, targetId)) {
        API_LOG(kUnit, "parseRepoTarget failed. targetPath [%s]", printable(path.toStdString()).c_str());
        return false;
    }
    repo.setOption(Repository::SZK_REMOTE_ABS_PATH, repoPath);
    return true;
}

// Unlike the password form, this checks tm.isValid() before reading the target. targetId_ and
// bkpInfo_ change only on full success, so a failed open keeps the earlier target's id and
// properties.
bool BackupTargetImpl::open(const QString& path)
{
    Repository repo;
    std::string targetId;
    if (!parseLocal(path, repo, targetId)) {
        return false;
    }
    TargetManagerBrowseLocal tm(repo);
    if (!tm.isValid()) {
        API_LOG(kUnit, "tm is invalid");
        return false;
    }
    BkpInfo info;
    if (!tm.getTarget(targetId, info, false)) {
        API_LOG(kUnit, "get target failed");
        // After a failed read, the error is narrowed to say whether the chosen folder or its store
        // is missing or unreadable.
        nameWhatWasChosen(repo, targetId);
        return false;
    }
    repo_ = repo;
    targetId_ = targetId;
    bkpInfo_ = info;
    return true;
}

bool BackupTargetImpl::open(const QString& path, const QString& password)
{
    Repository repo;
    std::string targetId;
    if (!parseLocal(path, repo, targetId)) {
        return false;
    }
    TargetManagerBrowseLocal tm(repo);
    BkpInfo info;
    if (!tm.getTarget(targetId, info, false)) {
        API_LOG(kUnit, "get target failed");
        nameWhatWasChosen(repo, targetId);
        return false;
    }
    if (!info.dataEnc) {
        API_LOG(kUnit, "target is not enc");
        // The caller reports the last error: leave it naming this refusal.
        setError(ERR_INVALID_PARAM, "target is not encrypted");
        return false;
    }
    const std::string secret = password.toStdString();
    EncInfo encInfo;
    // verifyPassword reports success with a value of 1 or more; zero or a negative value ends the
    // open. It also fills encInfo, which the next two steps need.
    if (tm.verifyPassword(targetId, info.uniKey, secret, encInfo) < 1) {
        API_LOG(kUnit, "verify password failed");
        return false;
    }
    std::string privateKey;
    // The private key is unwrapped with the same password. Together with the key wrap type it then
    // builds the RestoreKey, which applyEncryption later hands to file managers as the browse key.
    if (!encInfo.decryptPrivateKey(info.uniKey, secret, privateKey)) {
        API_LOG(kUnit, "decrypt private key failed");
        return false;
    }
    RestoreKey key;
    if (!key.init(info.uniKey, encInfo.getKeyWrapType(), privateKey)) {
        API_LOG(kUnit, "restore key init fail");
        return false;
    }
    // The four members are committed together, and only here.
    repo_ = repo;
    targetId_ = targetId;
    bkpInfo_ = info;
    restoreKey_ = key;
    return true;
}

// Shared by both cloud opens. It writes authInfo_ and repo_ through setAuthInfoAndRepo, then
// targetId_, then bkpInfo_ directly, so a failure partway leaves these members partly updated. The
// manager is handed back through tm so the caller can read the auth info it holds after the
// exchange.
bool BackupTargetImpl::openCloud(const AuthInfo& authInfo, const TargetInfo& targetInfo,
                                 std::unique_ptr<TargetManagerBrowseVevaDuvor>& tm)
{
    if (!isCloudNameSafe(authInfo, targetInfo) || !setAuthInfoAndRepo(authInfo, targetInfo)) {
        return false;
    }
    tm = std::make_unique<TargetManagerBrowseVevaDuvor>(repo_, authInfo);
    targetId_ = targetInfo.targetName.toStdString();
    if (!tm->isValid()) {
        API_LOG(kUnit, "tm is invalid");
        return false;
    }
    if (!tm->getTarget(targetId_, bkpInfo_, false)) {
        API_LOG(kUnit, "tm getTarget [%s] failed", printable(targetId_).c_str());
        return false;
    }
    return true;
}

bool BackupTargetImpl::open(const AuthInfo& authInfo, const TargetInfo& targetInfo)
{
    // Clears session state left by an earlier password open, because this form verifies no key.
    sessionInfo_ = SessionInfo();
    std::unique_ptr<TargetManagerBrowseVevaDuvor> tm;
    if (!openCloud(authInfo, targetInfo, tm)) {
        return false;
    }
    // The exchange may have renewed the tokens: the managers built later use these.
    return setAuthInfoAndRepo(tm->getAuthInfo(), targetInfo);
}

bool BackupTargetImpl::open(const AuthInfo& authInfo, const TargetInfo& targetInfo, const QString& password)
{
    std::unique_ptr<TargetManagerBrowseVevaDuvor> tm;
    if (!openCloud(authInfo, targetInfo, tm)) {
        return false;
    }
    if (!bkpInfo_.dataEnc) {
        API_LOG(kUnit, "target is not enc");
        setError(ERR_INVALID_PARAM, "target is not encrypted");
        return false;
    }
    // An empty password is refused with ERR_PASSWORD_INVALID before any request reaches the cloud.
    if (password.isEmpty()) {
        API_LOG(kUnit, "password is empty");
        setError(ERR_PASSWORD_INVALID);
        return false;
    }
    // On success verifyEncryptKey fills sessionInfo_, and every version and file handle later gets
    // a copy of it.
    if (!tm->verifyEncryptKey(targetId_, password.toStdString(), sessionInfo_)) {
        API_LOG(kUnit, "verify password failed");
        return false;
    }
    return setAuthInfoAndRepo(tm->getAuthInfo(), targetInfo);
}

void BackupTargetImpl::close() {}

// Builds the version manager that matches the repository type of the last open. versions is
// cleared only after the listing succeeds, so on failure the caller's list is kept. The total the
// manager returns is not passed on.
bool BackupTargetImpl::listVersionList(const ListVersionFilter& filter, QList<BackupVersion>& versions)
{
    const ListOption option = listOptionOf(filter);
    std::unique_ptr<VersionManager> vm;
    if (repo_.isVevaDuvorRepo()) {
        vm = std::make_unique<VersionManagerImageBrowseVevaDuvor>(repo_, targetId_);
    } else {
        vm = std::make_unique<VersionManagerImageBrowseLocal>(repo_, targetId_);
    }
    if (!vm->isValid()) {
        API_LOG(kUnit, "VM is not valid");
        return false;
    }
    std::list<VersionInfo> found;
    int total = 0;
    if (!vm->listVersion(option, &found, total)) {
        API_LOG(kUnit, "VM list version failed");
        return false;
    }
    versions.clear();
    // Each BackupVersion gets its own copies of the repository, target id, properties, session and
    // restore key.
    for (const VersionInfo& info : found) {
        BackupVersion version;
        version.setRepo(repo_);
        version.setTargetId(targetId_);
        version.setVersionInfo(info);
        version.setBkpInfo(bkpInfo_);
        version.setSessionInfo(sessionInfo_);
        version.setRestoreKey(restoreKey_);
        versions.append(version);
    }
    return true;
}
