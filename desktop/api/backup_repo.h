#pragma once
// The handle of a signed-in cloud account: its backup targets and its
// account information. Single owner: never copied.

#include <QList>

#include "backup/manager_types.h"
#include "desktop/api/auth_info.h"
#include "desktop/api/target_info.h"

class BackupRepoImpl;

class BackupRepo {
public:
    // No sign-in record: every operation fails without a network request.
    BackupRepo();
    explicit BackupRepo(AuthInfo authInfo);
    ~BackupRepo();
    BackupRepo(const BackupRepo&) = delete;
    BackupRepo& operator=(const BackupRepo&) = delete;

    bool listTarget(QList<TargetInfo>& targets);
    bool getAccountInfo(OVRE::Backup::AccountInfo& info);

private:
    BackupRepoImpl* d;
};
