#pragma once
// The abstract interface over the targets of one repository, and the readers
// of a backup target folder on disk: its information store "ovrebkpinfo.db"
// and its task configuration "_Ovre_TaskConfig" (section "task_config").
//
// The order of the virtual operations is fixed. Operations that not every
// implementation supports set the last error ERR_NOT_SUPPORT and answer false.

#include <cstdint>
#include <list>
#include <string>

#include "backup/bkp_info.h"
#include "backup/manager_types.h"
#include "backup/repository.h"
#include "backup/task.h"
#include "base/option_map.h"

namespace OVRE {
namespace Backup {

class EncInfo;
struct StatisticTimeRange;
struct StatisticInfo;

class TargetManager {
public:
    explicit TargetManager(const Repository& repo);

    // Slots 0 and 1.
    virtual ~TargetManager();
    // 2 to 9
    virtual bool setTransferOption(const Task& task) = 0;
    virtual bool getLocalPath(std::string& path) const;
    virtual bool isValid() = 0;
    // The status number of the target's repository, -1 on error.
    virtual int getRepoStatus(const std::string& id, std::string& status) = 0;
    virtual bool getTargetStatus(const std::string& id, TargetStatus& status, TargetIndexVer& indexVersion) = 0;
    virtual bool getTargetResumable(const std::string& id, bool& resumable, bool& flag, int& value) = 0;
    virtual bool getTargetResumable(const std::string& id, bool& resumable, bool& flag, int& value,
                                    std::string& text) = 0;
    virtual bool listTarget(unsigned int uid, TM_ACT action, std::list<TargetProperty>& targets) = 0;
    // 10 to 13
    virtual bool getSourceSpace(const std::string& id, long long& bytes);
    virtual bool getTargetSpace(const std::string& id, long long& bytes) = 0;
    virtual bool checkRepositoryAccessAuthority();
    virtual bool checkTargetPermission(unsigned int uid, const std::string& id, TM_ACT action) = 0;
    // 14 to 19
    virtual bool checkKeys(const std::string& id, const std::string& linkKey, const std::string& uniKey) = 0;
    virtual bool checkKeys(const std::string& id, const BkpInfo& info, const std::string& linkKey,
                           const std::string& uniKey) = 0;
    virtual bool checkRelinkable(unsigned int uid, const std::string& id, const std::string& text) = 0;
    virtual bool checkRelinkable(const BkpInfo& info, const std::string& text) = 0;
    virtual bool getTarget(const std::string& id, TargetProperty& property, bool flag) = 0;
    virtual bool getTarget(const std::string& id, BkpInfo& info, bool flag) = 0;
    // 20 to 25
    virtual bool getTaskConfig(const std::string& id, OptionMap& config);
    virtual bool checkUploadInitTarget(const std::string& id);
    virtual bool checkCapabilities(CAPABILITIES_TYPE type, bool& supported) = 0;
    // 1 right, 0 wrong, -1 not verifiable.
    virtual int verifyPassword(const std::string& id, const std::string& uniKey, const std::string& password,
                               EncInfo& keys) = 0;
    virtual int verifyPrivateKey(const std::string& id, const std::string& privateKey, EncInfo& keys) = 0;
    virtual bool getStatisticsData(const std::string& id, const StatisticTimeRange& range,
                                   std::list<StatisticInfo>& source, std::list<StatisticInfo>& target) = 0;

    // The target folder's information store. Failures set the last error:
    // ERR_TARGET_NOT_EXIST (no folder), ERR_TARGET_PERMISSION (not readable
    // by the effective user), ERR_TARGET_BROKEN (anything else); `info` is
    // then unchanged. `targetId` and `hostName` are not read from the folder.
    static bool getBkpInfoFromPath(const std::string& folder, BkpInfo& info);
    // The store and the task configuration. A missing or incomplete task
    // configuration is only logged; a value there that is not what its key
    // holds (an object where text belongs) is a broken target.
    static bool getTargetPropertyFromPath(const std::string& folder, TargetProperty& property);
    // The section "task_config" of the folder's "_Ovre_TaskConfig".
    static bool getTargetConfigFromPath(const std::string& folder, OptionMap& config);
    // getBkpInfoFromPath with an "image" backup type told apart into
    // "netbkp" (the task configuration names an ip) and "localbkp".
    static bool getTargetTypeFromPath(const std::string& folder, BkpInfo& info);

protected:
    Repository repository;
    Task task;
    uint64_t capabilities = 0;
};

// The items joined with ", "; a leading "/" of an item is dropped.
std::string merge_string_list(const std::list<std::string>& items);

}  // namespace Backup
}  // namespace OVRE
