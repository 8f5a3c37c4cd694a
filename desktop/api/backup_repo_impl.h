#pragma once
// The account side of the portal. Until the portal client is part of this
// build, both operations refuse with the cloud's "not available" error.

#include <QList>
#include <QObject>

#include "backup/manager_types.h"
#include "desktop/api/auth_info.h"
#include "desktop/api/target_info.h"

class BackupRepoImpl : public QObject {
public:
    explicit BackupRepoImpl(QObject* parent = nullptr);
    BackupRepoImpl(AuthInfo authInfo, QObject* parent);
    ~BackupRepoImpl() override;

    virtual bool listTarget(QList<TargetInfo>& targets);
    virtual bool getAccountInfo(OVRE::Backup::AccountInfo& info);

private:
    AuthInfo authInfo_;
};
