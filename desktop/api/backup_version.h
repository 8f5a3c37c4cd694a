#pragma once
// The handle of one version of an opened target, and the folder-listing
// request and answer. A value with deep-copy semantics: it carries its own
// copy of the context needed to list and copy, independent of the target.

#include <set>
#include <string>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "backup/bkp_info.h"
#include "backup/manager_types.h"
#include "backup/repository.h"
#include "backup/version_info.h"
#include "desktop/api/backup_file.h"
#include "ovrededup/core/restore_key.h"

// One folder listing.
struct ListFileFilter {
    QString path;           // share path; empty for the version's root (its shares)
    QDate dateFrom;         // first day of the date range; applied only when both dates are valid
    QDate dateTo;           // last day of the date range, included whole
    QString keyword;        // name pattern to keep; empty for none
    int entryType = 0;      // 0 any, 1 folders only, 2 files only
    int sizeCompare = 0;    // 0 none, 1 equal, 2 at least, 3 at most
    qint64 sizeBytes = 0;
    int offset = 0;
    int limit = -1;         // -1 all

    // Empty path and keyword, null dates, every number 0.
    void clear();
};

// The answer of a folder listing.
struct ListFileResult {
    bool exists = true;          // false: the folder is not in the version
    bool shareDamaged = false;   // the folder lies in a damaged share; nothing listed
    QString path;
    QString hostName;
    QList<BackupFile> files;
    quint32 total = 0;           // matching entries before paging (at the root: the shares)
};

class BackupVersionImpl;

class BackupVersion {
public:
    BackupVersion();
    BackupVersion(const BackupVersion& other);
    BackupVersion& operator=(const BackupVersion& other);
    ~BackupVersion();

    // The version's time stamp, local time.
    QDateTime getDateTime() const;
    QString getID() const;
    bool listFile(const ListFileFilter& filter, const std::set<std::string>& damagedShares, ListFileResult& out);
    bool getFile(const QString& folderPath, const QString& name, BackupFile& out);
    bool getBadShare(std::set<std::string>& out);

    bool setVersionInfo(OVRE::Backup::VersionInfo info);
    bool setRepo(OVRE::Backup::Repository repo);
    bool setTargetId(std::string targetId);
    bool setBkpInfo(OVRE::Backup::BkpInfo info);
    bool setSessionInfo(OVRE::Backup::SessionInfo session);
    bool setRestoreKey(RestoreKey key);
    OVRE::Backup::VersionInfo getVersionInfo() const;
    OVRE::Backup::Repository getRepo() const;
    std::string getTargetId() const;
    OVRE::Backup::BkpInfo getBkpInfo() const;
    OVRE::Backup::SessionInfo getSessionInfo() const;
    RestoreKey getRestoreKey() const;

private:
    BackupVersionImpl* d;
};
