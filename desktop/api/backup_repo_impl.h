#pragma once
// The signed-in cloud account seen through the portal: its targets and its
// account information.

#include <QList>

#include "backup/manager_types.h"
#include "desktop/api/auth_info.h"
#include "desktop/api/backup_api.h"
#include "desktop/api/target_info.h"

class BackupRepoImpl : public BackupApi {
    Q_OBJECT

public:
    explicit BackupRepoImpl(QObject* parent = nullptr);
    BackupRepoImpl(AuthInfo authInfo, QObject* parent);
    ~BackupRepoImpl() override;

    virtual bool listTarget(QList<TargetInfo>& targets);
    virtual bool getAccountInfo(OVRE::Backup::AccountInfo& info);
};
