#pragma once
// What a version handle holds, and its operations: the version's time and id,
// one folder of the version (or its shares at the root) under a filter, one
// entry by folder and name, the damaged shares. Each operation builds the
// manager it needs, uses it once and drops it.

#include <list>
#include <memory>
#include <set>
#include <string>

#include <QDateTime>
#include <QString>

#include "backup/bkp_info.h"
#include "backup/file_manager.h"
#include "backup/manager_types.h"
#include "backup/repository.h"
#include "backup/version_info.h"
#include "desktop/api/backup_version.h"
#include "ovrededup/core/restore_key.h"

namespace OVRE {
namespace Backup {
class FileManagerImage;
class ShareInfo;
class VersionManager;
}  // namespace Backup
}  // namespace OVRE

class BackupVersionImpl {
public:
    BackupVersionImpl() = default;
    BackupVersionImpl(const BackupVersionImpl&) = default;
    BackupVersionImpl& operator=(const BackupVersionImpl&) = default;
    ~BackupVersionImpl() = default;

    QDateTime getDateTime() const;
    QString getID() const;
    bool listFile(const ListFileFilter& filter, const std::set<std::string>& damagedShares, ListFileResult& out);
    bool getFile(const QString& folderPath, const QString& name, BackupFile& out);
    bool getBadShare(std::set<std::string>& out);

    OVRE::Backup::VersionInfo versionInfo;
    OVRE::Backup::Repository repo;
    std::string targetId;
    OVRE::Backup::BkpInfo bkpInfo;
    OVRE::Backup::SessionInfo sessionInfo;
    RestoreKey restoreKey;

private:
    // The cloud managers for a cloud repository, the local ones otherwise.
    std::unique_ptr<OVRE::Backup::VersionManager> versionManager() const;
    std::unique_ptr<OVRE::Backup::FileManagerImage> fileManager() const;
    bool listRoot(ListFileResult& out);
    bool listFolder(const ListFileFilter& filter, ListFileResult& out);
    // The shares the version's catalogue lists; false with the last error set.
    bool listShares(std::list<OVRE::Backup::ShareInfo>& shares) const;
    QString hostName() const;
    // A file handle with this version's context.
    BackupFile fileWithContext() const;
    void applyEncryption(OVRE::Backup::FileManagerImage& fm);
};

// The listing options of a folder filter: names left out, paging, and the
// date, keyword, type and size filters. The date range runs from the start of
// dateFrom to the last second of dateTo, local time.
void listOptionsOf(const ListFileFilter& filter, OVRE::Backup::FileManager::ListOptions& options);
