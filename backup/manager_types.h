#pragma once
// Small records and enumerations of the manager interfaces, shared by the
// local managers and the cloud browsing managers that implement them.

#include <cstdint>
#include <string>

#include <json/json.h>

namespace OVRE {
namespace Backup {

// The manager-level state of a target.
enum TargetStatus : int {
    TARGET_STATUS_BROKEN = -1,     // the target is damaged
    TARGET_STATUS_NULL = 0,        // no usable state
    TARGET_STATUS_NORMAL = 1,      // ready, nothing to resume
    TARGET_STATUS_BUSY = 2,        // an operation is in progress (coarse form)
    TARGET_STATUS_BACKUP = 3,      // backing up or at a backup save point
    TARGET_STATUS_UNLINK = 4,      // unlinking, compacting or at an unlink save point
    TARGET_STATUS_BUSY_OTHER = 5,  // any other operation in progress
    TARGET_STATUS_RESUMABLE = 6,   // the last version can be resumed
    TARGET_STATUS_DETECTING = 7,   // damage detection is running
};

// The index-format version of a target; 0.0.0 when its file is missing.
struct TargetIndexVer {
    int major = 0;
    int minor = 0;
    int subMinor = 0;
};

// The action a target listing or permission check is for: 0 to 8, or -1.
// Only the numbers bind; 7 is the relink action.
enum TM_ACT : int {
    TM_ACT_NONE = -1,
    TM_ACT_RELINK = 7,
};

// One bit (or several) of the 64-bit capability mask of a manager.
using CAPABILITIES_TYPE = uint64_t;

// The state of a remote target.
using RemoteStatus = int;

// The versions of a target at a glance.
struct VersionSummary {
    int count = 0;
    int64_t oldestTime = 0;
    int64_t newestTime = 0;
};

// The filter, order and page of a version listing.
struct ListOption {
    int offset = 0;              // matching versions skipped
    int limit = -1;              // at most this many; negative: no limit
    int sortBy = 2;              // 1 version number, 2 time
    int sortDirection = 2;       // 1 ascending, 2 descending
    int64_t timeTo = -1;         // latest version time; negative: no upper bound
    int64_t timeFrom = -1;       // earliest version time; negative: no lower bound
    int statusFilter = 0;        // 0 all, 1 complete, 2 complete and unlocked, 3 browsable
    bool skipSource = false;     // leave the versions' source text empty
};

// The properties of one target as a target listing reports them.
struct TargetProperty {
    std::string targetId;
    std::string linkKey;
    std::string uniKey;
    std::string name;            // the task's name
    std::string hostName;
    std::string ip;
    std::string userName;
    std::string backupFolders;   // joined with ", ", leading "/" dropped
    std::string backupApps;      // joined the same way
    std::string bkpType;
    std::string bkpVersion;
    std::string formatType;
    uint32_t uid = UINT32_MAX;   // the owner of the target folder; all bits set when unknown
    bool enableThumb = false;
    bool multiVersion = false;
    bool dataEnc = false;
    bool dataComp = false;
    bool enableXattr = false;
};

// The account record of the cloud service.
struct AccountInfo {
    std::string account;         // the account name (the portal gives the e-mail address)
    std::string fullName;
    uint64_t quota = 0;
    Json::Value meta;            // metadata object; "language" among its members
};

// The portal session of an encrypted cloud target, from its password check.
struct SessionInfo {
    std::string sessionKey;
    std::string sessionId;
    std::string password;
};

}  // namespace Backup
}  // namespace OVRE
