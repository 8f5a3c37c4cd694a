#include "desktop/api/backup_target_impl.h"

#include <list>

#include "backup/target_path.h"
#include "backup/version_info.h"
#include "base/enc_info.h"
#include "desktop/api/api_log.h"
#include "desktop/api/cloud_unavailable.h"
#include "managers/browse_local_tm.h"
#include "managers/image_vm_browse_local.h"

using namespace OVRE::Backup;

namespace {

constexpr const char* kUnit = "backuptargetimpl";

int64_t secondsOf(const QDateTime& time)
{
    return static_cast<int64_t>(static_cast<uint32_t>(time.toSecsSinceEpoch()));
}

ListOption listOptionOf(const ListVersionFilter& filter)
{
    ListOption option;
    option.offset = filter.offset;
    option.limit = filter.count;
    option.sortBy = 2;
    option.sortDirection = filter.order == 1 ? 1 : 2;
    option.timeTo = filter.timeTo.isValid() ? secondsOf(filter.timeTo) : -1;
    option.timeFrom = filter.timeFrom.isValid() ? secondsOf(filter.timeFrom) : 0;
    option.statusFilter = 1;
    option.skipSource = false;
    return option;
}

}  // namespace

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

bool BackupTargetImpl::IsEncryptionTarget(const AuthInfo& /*authInfo*/, const TargetInfo& /*targetInfo*/)
{
    return API_REFUSE_CLOUD(kUnit, "IsEncryptionTarget");
}

void BackupTargetImpl::setBrowseLocalRepo()
{
    Repository repo;
    repo.setTargetType(Repository::SZV_TARGET_IMAGE);
    repo.setTransferType(Repository::SZV_TRANS_BROWSE_LOCAL);
    repo_ = repo;
}

bool BackupTargetImpl::parseLocal(const QString& path, Repository& repo, std::string& targetId)
{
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
        return false;
    }
    if (!info.dataEnc) {
        API_LOG(kUnit, "target is not enc");
        return false;
    }
    const std::string secret = password.toStdString();
    EncInfo encInfo;
    if (tm.verifyPassword(targetId, info.uniKey, secret, encInfo) < 1) {
        API_LOG(kUnit, "verify password failed");
        return false;
    }
    std::string privateKey;
    if (!encInfo.decryptPrivateKey(info.uniKey, secret, privateKey)) {
        API_LOG(kUnit, "decrypt private key failed");
        return false;
    }
    RestoreKey key;
    if (!key.init(info.uniKey, encInfo.getKeyWrapType(), privateKey)) {
        API_LOG(kUnit, "restore key init fail");
        return false;
    }
    repo_ = repo;
    targetId_ = targetId;
    bkpInfo_ = info;
    restoreKey_ = key;
    return true;
}

bool BackupTargetImpl::open(const AuthInfo& /*authInfo*/, const TargetInfo& /*targetInfo*/)
{
    return API_REFUSE_CLOUD(kUnit, "open");
}

bool BackupTargetImpl::open(const AuthInfo& /*authInfo*/, const TargetInfo& /*targetInfo*/,
                            const QString& /*password*/)
{
    return API_REFUSE_CLOUD(kUnit, "open");
}

void BackupTargetImpl::close() {}

bool BackupTargetImpl::listVersionList(const ListVersionFilter& filter, QList<BackupVersion>& versions)
{
    if (repo_.isVevaDuvorRepo()) {
        return API_REFUSE_CLOUD(kUnit, "listVersionList");
    }
    const ListOption option = listOptionOf(filter);
    VersionManagerImageBrowseLocal vm(repo_, targetId_);
    if (!vm.isValid()) {
        API_LOG(kUnit, "VM is not valid");
        return false;
    }
    std::list<VersionInfo> found;
    int total = 0;
    if (!vm.listVersion(option, &found, total)) {
        API_LOG(kUnit, "VM list version failed");
        return false;
    }
    versions.clear();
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
