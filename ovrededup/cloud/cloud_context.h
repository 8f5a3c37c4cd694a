#pragma once
// The context of an operation on a remote image: which agent reaches the
// storage, for which repository and task, where the local cache image lives.
// LOCAL_CONTEXT is the smaller form for work on the local cache image only.

#include <memory>
#include <string>

#include "backup/repository.h"
#include "backup/task.h"
#include "backup/transfer_agent.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

struct CLOUD_CONTEXT {
    std::shared_ptr<OVRE::Backup::TransferAgent> agent;
    OVRE::Backup::Repository repository;
    OVRE::Backup::Task task;
    std::string repoPath;
    std::string targetId;
    // The task's name; "restore_from_other" for the version-browsing downloads.
    std::string targetName;
    int32_t taskId = -1;
    // -1 off; 0 and above informational lines; above 0 also every SQL statement.
    int32_t debugLevel = -1;
};

struct LOCAL_CONTEXT {
    std::string repoPath;
    std::string targetId;
    std::string targetName;
    int32_t debugLevel = -1;
};

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
