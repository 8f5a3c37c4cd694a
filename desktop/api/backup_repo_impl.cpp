#include "desktop/api/backup_repo_impl.h"

#include <utility>

#include "desktop/api/cloud_unavailable.h"

namespace {
constexpr const char* kUnit = "backuprepoimpl";
}  // namespace

BackupRepoImpl::BackupRepoImpl(QObject* parent) : QObject(parent) {}

BackupRepoImpl::BackupRepoImpl(AuthInfo authInfo, QObject* parent) : QObject(parent), authInfo_(std::move(authInfo))
{
}

BackupRepoImpl::~BackupRepoImpl() = default;

bool BackupRepoImpl::listTarget(QList<TargetInfo>& targets)
{
    targets.clear();
    return API_REFUSE_CLOUD(kUnit, "listTarget");
}

bool BackupRepoImpl::getAccountInfo(OVRE::Backup::AccountInfo& /*info*/)
{
    return API_REFUSE_CLOUD(kUnit, "getAccountInfo");
}
