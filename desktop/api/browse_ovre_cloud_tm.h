#pragma once
// The target manager of a target in the cloud: through the portal it reads a
// target's properties and checks an encrypted target's password, which opens
// the portal session that later listings carry. Everything else of the
// target-manager interface is refused with ERR_NOT_SUPPORT.

#include <list>
#include <memory>
#include <string>

#include "backup/target_manager.h"
#include "desktop/api/auth_info.h"

class BackupApi;

namespace OVRE {
namespace Backup {

class TargetManagerBrowseVevaDuvor : public TargetManager {
public:
    // Without a sign-in record: no portal client; every portal call fails
    // with ERR_INVALID_PARAM without a request.
    explicit TargetManagerBrowseVevaDuvor(const Repository& repo);
    TargetManagerBrowseVevaDuvor(const Repository& repo, const AuthInfo& auth);
    ~TargetManagerBrowseVevaDuvor() override;

    bool setTransferOption(const Task& task) override;
    bool isValid() override;
    int getRepoStatus(const std::string& id, std::string& detail) override;
    bool getTargetStatus(const std::string& id, TargetStatus& status, TargetIndexVer& indexVersion) override;
    bool getTargetResumable(const std::string& id, bool& resumable, bool& flag, int& value) override;
    bool getTargetResumable(const std::string& id, bool& resumable, bool& flag, int& value,
                            std::string& text) override;
    bool listTarget(unsigned int uid, TM_ACT action, std::list<TargetProperty>& targets) override;
    bool getTargetSpace(const std::string& id, long long& bytes) override;
    bool checkTargetPermission(unsigned int uid, const std::string& id, TM_ACT action) override;
    bool checkKeys(const std::string& id, const std::string& linkKey, const std::string& uniKey) override;
    bool checkKeys(const std::string& id, const BkpInfo& info, const std::string& linkKey,
                   const std::string& uniKey) override;
    bool checkRelinkable(unsigned int uid, const std::string& id, const std::string& text) override;
    bool checkRelinkable(const BkpInfo& info, const std::string& text) override;
    bool getTarget(const std::string& id, TargetProperty& property, bool flag) override;
    // The portal's properties of the target; fields it does not name are kept.
    bool getTarget(const std::string& targetId, BkpInfo& info, bool flag) override;
    bool checkCapabilities(CAPABILITIES_TYPE type, bool& supported) override;
    int verifyPassword(const std::string& id, const std::string& uniKey, const std::string& password,
                       EncInfo& keys) override;
    int verifyPrivateKey(const std::string& id, const std::string& privateKey, EncInfo& keys) override;
    bool getStatisticsData(const std::string& id, const StatisticTimeRange& range, std::list<StatisticInfo>& source,
                           std::list<StatisticInfo>& target) override;

    // The password check of an encrypted target; fills the portal session.
    bool verifyEncryptKey(const std::string& targetId, const std::string& password, SessionInfo& session);
    // The client's record, with the tokens of its exchange once one ran.
    AuthInfo getAuthInfo() const;

private:
    bool hasClient();

    std::unique_ptr<BackupApi> api_;
};

}  // namespace Backup
}  // namespace OVRE
