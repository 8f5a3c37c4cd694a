/*
 * Wraps the BackupRepoImpl it owns and deletes. It adds a log line when a call fails, and passes
 * results and failures through unchanged.
 */
#include "desktop/api/backup_repo.h"

#include <utility>

#include "desktop/api/api_log.h"
#include "desktop/api/backup_repo_impl.h"

namespace {
constexpr const char* kUnit = "backuprepo";
}  // namespace

BackupRepo::BackupRepo() : d(new BackupRepoImpl) {}

// The impl gets no QObject parent, so this handle alone deletes it.
BackupRepo::BackupRepo(AuthInfo authInfo) : d(new BackupRepoImpl(std::move(authInfo), nullptr)) {}

BackupRepo::~BackupRepo()
{
    delete d;
}

bool BackupRepo::listTarget(QList<TargetInfo>& targets)
{
    if (!d->listTarget(targets)) {
        API_LOG(kUnit, "list target info failed");
        return false;
    }
    return true;
}

bool BackupRepo::getAccountInfo(OVRE::Backup::AccountInfo& info)
{
    if (!d->getAccountInfo(info)) {
        API_LOG(kUnit, "get account info failed");
        return false;
    }
    return true;
}
