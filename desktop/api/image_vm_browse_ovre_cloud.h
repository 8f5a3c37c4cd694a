#pragma once
// The version manager of a target in the cloud: the versions of the target
// and the shares of a version, both asked of the portal. Every other
// operation is refused with ERR_NOT_SUPPORT: a cloud target is only browsed.
// Listing the versions empties the target's cloud cache folder first.

#include <list>
#include <memory>
#include <string>

#include <QString>

#include "backup/version_manager.h"
#include "desktop/api/auth_info.h"

class BackupApi;

namespace OVRE {
namespace Backup {

class VersionManagerImageBrowseVevaDuvor : public VersionManager {
public:
    VersionManagerImageBrowseVevaDuvor(const Repository& repo, const std::string& target);
    ~VersionManagerImageBrowseVevaDuvor() override;

    bool isValid() const override;
    bool setTransferOption(const Task& task) override;
    using VersionManager::listVersion;
    // `total` is the number of versions in this reply.
    bool listVersion(const ListOption& option, std::list<VersionInfo>* versions, int& total) override;
    bool getVersion(const VersionId& id, VersionInfo& info) override;
    bool getSummary(VersionSummary& summary) override;
    bool lockVersion(const VersionId& id, bool lock) override;
    bool removeVersion(const std::list<VersionId>& ids, unsigned int flags) override;
    bool rotateVersion() override;
    bool checkCapabilities(CAPABILITIES_TYPE type, bool& supported) override;
    // The shares in the portal's order; `flag` is left alone.
    bool listShare(const VersionId& id, std::list<ShareInfo>& shares, bool& flag) override;
    bool getAppShare(const VersionId& id, ShareInfo& share) override;

    AuthInfo getAuthInfo() const;

private:
    std::unique_ptr<BackupApi> api_;
    QString targetId_;
    std::string cacheFolder_;
};

}  // namespace Backup
}  // namespace OVRE
