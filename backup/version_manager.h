#pragma once
// The abstract interface over the versions of one target: listing, one
// version, summary, locking, removal, rotation, capabilities and the shares of
// a version. The order of the virtual operations is fixed; the writing ones
// (lock, remove, rotate) answer false in every implementation of this system.

#include <cstdint>
#include <list>
#include <string>

#include <json/json.h>

#include "backup/manager_types.h"
#include "backup/repository.h"
#include "backup/share_info.h"
#include "backup/task.h"
#include "backup/version_info.h"

namespace OVRE {
namespace Backup {

class VersionManager {
public:
    VersionManager(const Repository& repo, const std::string& target);

    // Slots 0 and 1.
    virtual ~VersionManager();
    // 2 to 4
    virtual bool isValid() const = 0;
    // Abstract, with a body that answers true for implementations to call.
    virtual bool setTransferOption(const Task& task) = 0;
    virtual void setRecvTimeout(int seconds);
    // 5 to 8: `total` counts every version that matches the filter.
    virtual bool listVersion(const ListOption& option, std::list<VersionInfo>* versions, int& total) = 0;
    // The form above; `extra` is left as it was.
    virtual bool listVersion(const ListOption& option, std::list<VersionInfo>* versions, int& total,
                             Json::Value& extra);
    virtual bool getVersion(const VersionId& id, VersionInfo& info) = 0;
    virtual bool getSummary(VersionSummary& summary) = 0;
    // 9 to 14
    virtual bool lockVersion(const VersionId& id, bool lock) = 0;
    virtual bool removeVersion(const std::list<VersionId>& ids, unsigned int flags) = 0;
    virtual bool rotateVersion() = 0;
    virtual bool checkCapabilities(CAPABILITIES_TYPE type, bool& supported) = 0;
    virtual bool listShare(const VersionId& id, std::list<ShareInfo>& shares, bool& flag) = 0;
    virtual bool getAppShare(const VersionId& id, ShareInfo& share) = 0;

protected:
    Repository repository;
    std::string targetId;
    uint64_t capabilities = 0;
};

}  // namespace Backup
}  // namespace OVRE
