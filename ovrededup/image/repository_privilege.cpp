// Whether a user may act on a repository folder: the process takes on the
// user's identity and asks the file system, so that owner, groups and access
// lists count exactly as they would for that user.

#include <fcntl.h>
#include <unistd.h>

#include "base/privilege/proc_privilege.h"
#include "base/privilege/user_info.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_privilege.h"
#include "ovrededup/image/img_repository.h"

namespace {

const int kAccessInvalid = -1;

// The access bits an action needs on the repository folder.
int repositoryAccess(ImgRepository::REPO_ACT action)
{
    switch (action) {
    case ImgRepository::REPO_ACT_OWNER:
    case ImgRepository::REPO_ACT_2:
    case ImgRepository::REPO_ACT_6:
    case ImgRepository::REPO_ACT_9:
    case ImgRepository::REPO_ACT_10:
    case ImgRepository::REPO_ACT_11:
        return R_OK | W_OK | X_OK;
    case ImgRepository::REPO_ACT_READ:
    case ImgRepository::REPO_ACT_4:
    case ImgRepository::REPO_ACT_7:
    case ImgRepository::REPO_ACT_8:
        return R_OK | X_OK;
    default:
        // 0 and negative values are no action; 5 and everything above 11 need the folder only.
        return action > 0 ? F_OK : kAccessInvalid;
    }
}

}  // namespace

bool ImgPrivilegeAccessTest(const std::string& path, int mode)
{
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

bool ImgRepository::PrivilegeActCheck(const std::string& repoPath, unsigned int uid, REPO_ACT action)
{
    const int mode = repositoryAccess(action);
    if (mode == kAccessInvalid) {
        IMGERR(0, "Error: inavlid action %d", static_cast<int>(action));
        return false;
    }
    OVRE::Backup::UserInfo user;
    if (!user.loadByUid(uid)) {
        return false;
    }
    if (uid == 0) {
        return true;
    }
    if (uid == geteuid()) {
        return ImgPrivilegeAccessTest(repoPath, mode);
    }
    OVRE::Backup::ScopedPrivilege privilege;
    if (!privilege.beUser(uid)) {
        IMGERR(0, "could not beUser(%u)", uid);
        return false;
    }
    const bool allowed = ImgPrivilegeAccessTest(repoPath, mode);
    return allowed;  // the identity comes back when the guard ends
}

bool ImgRepository::PrivilegeActCheck(unsigned int uid, REPO_ACT action)
{
    return PrivilegeActCheck(path_, uid, action);
}
