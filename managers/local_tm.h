#pragma once
// The target managers over a repository folder on a disk, whose sub-folders
// are backup targets. Read-only: the space query, the permission check for
// actions and (in the browse form) the relink check refuse.
//
// TargetManagerLocal is the general form, whose local path is empty.
// TargetManagerBrowseLocal (browse_local_tm.h) is what the browsing layer
// builds for a target opened from disk; its local path is the repository
// option "remote_abs_path".
//
// When the program runs as root, both getTarget forms switch the effective
// user, group and supplementary groups of the whole process to the owner of
// the target folder for the rest of the call.

#include <list>
#include <string>

#include "backup/target_manager.h"

namespace OVRE {
namespace Backup {

class TargetManagerLocal : public TargetManager {
public:
    explicit TargetManagerLocal(const Repository& repo);
    ~TargetManagerLocal() override;

    bool setTransferOption(const Task& task) override;
    // The folder that holds the target folders.
    bool getLocalPath(std::string& path) const override;
    bool isValid() override;
    // 1 usable, 2 busy checking its data, 6 damaged, -1 any other failure.
    // `detail` is cleared.
    int getRepoStatus(const std::string& targetId, std::string& detail) override;
    bool getTargetStatus(const std::string& targetId, TargetStatus& status, TargetIndexVer& indexVer) override;
    bool getTargetResumable(const std::string& targetId, bool& canResume, bool& resumable, int& versionId) override;
    bool getTargetResumable(const std::string& targetId, bool& canResume, bool& resumable, int& versionId,
                            std::string& errorDetail) override;
    // The target folders the uid may act on with `action`, in byte order.
    bool listTarget(unsigned int uid, TM_ACT action, std::list<TargetProperty>& targets) override;
    // Never offered: false with ERR_NOT_SUPPORT.
    bool getTargetSpace(const std::string& targetId, long long& size) override;
    // Always false, no error: no action on a target is permitted here.
    bool checkTargetPermission(unsigned int uid, const std::string& targetId, TM_ACT action) override;
    bool checkKeys(const std::string& targetId, const std::string& uniKey, const std::string& linkKey) override;
    bool checkKeys(const std::string& targetId, const BkpInfo& info, const std::string& uniKey,
                   const std::string& linkKey) override;
    bool checkRelinkable(unsigned int uid, const std::string& targetId, const std::string& uniKey) override;
    bool checkRelinkable(const BkpInfo& info, const std::string& uniKey) override;
    // Missing folder ERR_TARGET_NOT_EXIST, not searchable ERR_TARGET_PERMISSION.
    bool getTarget(const std::string& targetId, TargetProperty& property, bool unused) override;
    bool getTarget(const std::string& targetId, BkpInfo& info, bool unused) override;
    bool checkCapabilities(CAPABILITIES_TYPE type, bool& supported) override;
    // 1 right, 0 wrong (last error 1400), -1 error.
    int verifyPassword(const std::string& targetId, const std::string& uniKey, const std::string& password,
                       EncInfo& info) override;
    int verifyPrivateKey(const std::string& targetId, const std::string& privateKey, EncInfo& info) override;
    // The target's "storage_statistics.db": target-side points, then
    // source-side points of the range; a target without the store gives two
    // untouched lists and true.
    bool getStatisticsData(const std::string& targetId, const StatisticTimeRange& range,
                           std::list<StatisticInfo>& targetData, std::list<StatisticInfo>& sourceData) override;

    // The repository option "remote_share".
    std::string getShareName() const;
};

}  // namespace Backup
}  // namespace OVRE
