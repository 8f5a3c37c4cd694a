#pragma once
// The file manager that lists (browses) the folders of a version of a cloud
// target, and never restores: one page of a folder is asked of the portal,
// with the listing options as query items and, for an encrypted target, the
// portal session of its password check. The stat of an entry lists its parent folder. Restores of
// a cloud target go through FileManagerVevaDuvor (file_manager_vevaduvor.h)
// instead, whose name differs by one word.

#include <list>
#include <memory>
#include <string>

#include <QString>

#include "backup/manager_types.h"
#include "desktop/api/auth_info.h"
#include "managers/image_fm.h"

class BackupApi;
class QUrlQuery;

namespace OVRE {
namespace Backup {

class FileManagerImageBrowseVevaDuvor : public FileManagerImage {
public:
    FileManagerImageBrowseVevaDuvor(const Repository& repo, const std::string& target, const std::string& version,
                                    const SessionInfo& session);
    ~FileManagerImageBrowseVevaDuvor() override;

    // Only the portal client's record counts.
    bool isValid() const override;
    bool listDirEx(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                   long long& total) override;
    bool listFolder(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                    long long& total) override;
    bool statFile(const std::string& path, FileInfo& info) override;

    AuthInfo getAuthInfo() const;

private:
    QUrlQuery listQuery(const std::string& path, const ListOptions& options) const;

    std::unique_ptr<BackupApi> api_;
    QString targetId_;
    QString versionId_;
    std::string sessionKey_;
    std::string sessionId_;
    std::string password_;
};

}  // namespace Backup
}  // namespace OVRE
