#pragma once
// The handle of one opened backup target, a local image folder or a cloud
// target, and the version-listing request. Single owner: never copied.

#include <QDateTime>
#include <QList>
#include <QString>

#include "desktop/api/auth_info.h"
#include "desktop/api/backup_version.h"
#include "desktop/api/target_info.h"

// One version listing.
struct ListVersionFilter {
    QDateTime timeFrom;   // invalid: no lower bound
    QDateTime timeTo;     // invalid: no upper bound
    int count = -1;       // at most this many; -1 all
    int offset = 0;
    int order = 0;        // 1 oldest first; anything else newest first
};

class BackupTargetImpl;

class BackupTarget {
public:
    BackupTarget();
    ~BackupTarget();
    BackupTarget(const BackupTarget&) = delete;
    BackupTarget& operator=(const BackupTarget&) = delete;

    // A local target from its folder; the password form for an encrypted one.
    bool open(const QString& path);
    bool open(const QString& path, const QString& password);
    bool open(const AuthInfo& authInfo, const TargetInfo& targetInfo);
    bool open(const AuthInfo& authInfo, const TargetInfo& targetInfo, const QString& password);
    void close();
    bool listVersionList(const ListVersionFilter& filter, QList<BackupVersion>& versions);

    static bool IsEncryptionTarget(const QString& path);
    static bool IsEncryptionTarget(const AuthInfo& authInfo, const TargetInfo& targetInfo);

private:
    BackupTargetImpl* d;
};
