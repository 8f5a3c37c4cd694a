/*
 * Switches the process's effective user and group to the owner of a repository target folder and
 * restores them afterwards. change() sets the mask first, then takes the owner from lstat of the
 * folder and hands it to the privilege guard. back() undoes both and succeeds at once when nothing
 * is in force, so the destructor can always call it.
 */
#include "ovrededup/cloud/process_ctx.h"

#include <sys/stat.h>

#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/core/img_layout.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

ProcessCtx::~ProcessCtx()
{
    if (!back()) {
        CLOUD_ERR("failed to change back process context");
    }
}

Result ProcessCtx::change(const std::string& repoPath, const std::string& targetId)
{
    Result ret;
    if (changed_) {
        CLOUD_ERR("change twice");
        return ret;
    }
    // The earlier mask is kept so that back() and the failure paths below can restore it.
    savedMask_ = umask(umaskDef);
    // The owner and group of the target folder itself, never of a link's target.
    const std::string folder = RepoTargetPath(repoPath, targetId);
    struct stat st;
    if (folder.empty() || lstat(folder.c_str(), &st) != 0) {
        CLOUD_ERR("load trg failed: err:[%d], repo: [%s], trg: [%s]", folder.empty() ? EINVAL : errno,
                  repoPath.c_str(), targetId.c_str());
        umask(savedMask_);  // a failed change leaves nothing behind
        return ret;
    }
    if (!privilege_.setEffectiveUigGid(st.st_uid, st.st_gid)) {
        CLOUD_ERR("set effective uid [%u] gid[%u] failed", st.st_uid, st.st_gid);
        umask(savedMask_);
        return ret;
    }
    changed_ = true;
    ret.set(Result::RESULT_OK);
    return ret;
}

Result ProcessCtx::back()
{
    Result ret;
    if (!changed_) {
        ret.set(Result::RESULT_OK);
        return ret;
    }
    // The mask comes back even when dropping the privilege fails; changed_ then stays true, so a
    // later back() tries again.
    umask(savedMask_);
    if (!privilege_.back()) {
        CLOUD_ERR("Back to user  failed");
        return ret;
    }
    changed_ = false;
    ret.set(Result::RESULT_OK);
    return ret;
}

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
