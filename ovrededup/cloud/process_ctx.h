#pragma once
// A scoped switch of the process's effective user and group to the owner of a
// target folder, with the file-creation mask 022; undone by back() or at the
// end of the scope.

#include <sys/types.h>

#include <string>

#include "base/privilege/proc_privilege.h"
#include "ovrededup/cloud/result.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

class ProcessCtx {
public:
    // The mask that change() sets.
    static const mode_t umaskDef = 022;
    // The mode of every file the cloud image cache downloads.
    static const int perm = 0755;

    ProcessCtx() = default;
    ~ProcessCtx();
    ProcessCtx(const ProcessCtx&) = delete;
    ProcessCtx& operator=(const ProcessCtx&) = delete;

    // Fails when a change is already in force.
    Result change(const std::string& repoPath, const std::string& targetId);
    // Success at once without a change in force.
    Result back();

private:
    mode_t savedMask_ = 0;
    bool changed_ = false;
    OVRE::Backup::ScopedPrivilege privilege_;
};

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
