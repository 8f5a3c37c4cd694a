/*
 * Forwards each call to the BackupTargetImpl it owns and deletes. Only the version listing adds a
 * log line on failure; the open overloads pass the impl's result back unchanged.
 */
#include "desktop/api/backup_target.h"

#include "desktop/api/api_log.h"
#include "desktop/api/backup_target_impl.h"

BackupTarget::BackupTarget() : d(new BackupTargetImpl) {}

BackupTarget::~BackupTarget()
{
    delete d;
}

bool BackupTarget::open(const QString& path)
{
    return d->open(path);
}

bool BackupTarget::open(const QString& path, const QString& password)
{
    return d->open(path, password);
}

bool BackupTarget::open(const AuthInfo& authInfo, const TargetInfo& targetInfo)
{
    return d->open(authInfo, targetInfo);
}

bool BackupTarget::open(const AuthInfo& authInfo, const TargetInfo& targetInfo, const QString& password)
{
    return d->open(authInfo, targetInfo, password);
}

void BackupTarget::close()
{
    d->close();
}

bool BackupTarget::listVersionList(const ListVersionFilter& filter, QList<BackupVersion>& versions)
{
    if (!d->listVersionList(filter, versions)) {
        API_LOG("backuptarget", "list version failed");
        return false;
    }
    return true;
}

// Static: it asks the impl about a path without this handle having opened any target.
bool BackupTarget::IsEncryptionTarget(const QString& path)
{
    return BackupTargetImpl::IsEncryptionTarget(path);
}

// Static as well, for a cloud target named by the sign-in record and the target information.
bool BackupTarget::IsEncryptionTarget(const AuthInfo& authInfo, const TargetInfo& targetInfo)
{
    return BackupTargetImpl::IsEncryptionTarget(authInfo, targetInfo);
}
