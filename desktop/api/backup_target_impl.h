#pragma once
// What a target handle holds (repository options, target id, properties,
// cloud session, restore keys) and its operations: tell whether a target is
// encrypted, open it, list its versions as version handles carrying copies of
// that context. Every operation builds the manager it needs and drops it.

#include <memory>
#include <string>

#include <QList>
#include <QString>

#include "backup/bkp_info.h"
#include "backup/manager_types.h"
#include "backup/repository.h"
#include "desktop/api/auth_info.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/target_info.h"
#include "ovrededup/core/restore_key.h"

namespace OVRE {
namespace Backup {
class TargetManagerBrowseVevaDuvor;
}  // namespace Backup
}  // namespace OVRE

class BackupTargetImpl {
public:
    BackupTargetImpl() = default;
    BackupTargetImpl(const BackupTargetImpl&) = delete;
    BackupTargetImpl& operator=(const BackupTargetImpl&) = delete;

    static bool IsEncryptionTarget(const QString& path);
    static bool IsEncryptionTarget(const AuthInfo& authInfo, const TargetInfo& targetInfo);

    // A fresh repository for a target opened from a folder.
    void setBrowseLocalRepo();
    bool open(const QString& path);
    bool open(const QString& path, const QString& password);
    bool open(const AuthInfo& authInfo, const TargetInfo& targetInfo);
    bool open(const AuthInfo& authInfo, const TargetInfo& targetInfo, const QString& password);
    // The sign-in record and the cloud repository options, with the target's
    // cache folder; false when the names cannot make a cache folder.
    bool setAuthInfoAndRepo(const AuthInfo& authInfo, const TargetInfo& targetInfo);
    // Keeps everything until the object goes.
    void close();
    bool listVersionList(const ListVersionFilter& filter, QList<BackupVersion>& versions);

private:
    // Names that cannot be one folder of the cache are refused before any request.
    static bool isCloudNameSafe(const AuthInfo& authInfo, const TargetInfo& targetInfo);
    // The common steps of both cloud opens: repository, manager, properties.
    bool openCloud(const AuthInfo& authInfo, const TargetInfo& targetInfo,
                   std::unique_ptr<OVRE::Backup::TargetManagerBrowseVevaDuvor>& tm);
    // The parsed target id and the repository copy with the folder of `path`.
    bool parseLocal(const QString& path, OVRE::Backup::Repository& repo, std::string& targetId);

    AuthInfo authInfo_;
    OVRE::Backup::Repository repo_;
    std::string targetId_;
    OVRE::Backup::BkpInfo bkpInfo_;
    OVRE::Backup::SessionInfo sessionInfo_;
    RestoreKey restoreKey_;
};
