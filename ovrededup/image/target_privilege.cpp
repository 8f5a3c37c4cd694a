// Whether a user may act on a target: first the implied right on the
// repository folder, then the right on the target folder, tested under the
// user's own identity; the owner-level action also needs the user to own it.

#include <unistd.h>

#include <cerrno>

#include "base/privilege/proc_privilege.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/core/img_privilege.h"
#include "ovrededup/image/img_repository.h"
#include "ovrededup/image/img_target.h"

// Each set copies every entry of its array, including the {0, 0} entry of the full list; entries
// equal under the type's ordering would collapse into one.
const IMG_AUTH_USER_INFO rgDefFullList[2] = {{1, 101}, {0, 0}};
const IMG_AUTH_USER_INFO rgDefOwnerList[1] = {{3, 4294967295u}};
const std::set<IMG_AUTH_USER_INFO> TARGET_PRIVILEGE_FULL_SET(std::begin(rgDefFullList), std::end(rgDefFullList));
const std::set<IMG_AUTH_USER_INFO> TARGET_PRIVILEGE_OWNER_SET(std::begin(rgDefOwnerList), std::end(rgDefOwnerList));

namespace {

// The two rights an action needs: the access bits for the file-system test on the target folder,
// and the repository action checked first.
struct TargetNeed {
    int access;                       // on the target folder
    ImgRepository::REPO_ACT repoAct;  // on the repository folder
};

// What an action needs; false for no action (0 and negative values).
bool targetNeed(ImgTarget::TARGET_ACT action, TargetNeed& need)
{
    // Each case pairs folder bits with a repository action; e.g. TARGET_ACT_5 needs read and
    // search on the target folder and REPO_ACT_7, which the repository check also maps to read and
    // search.
    const int rwx = R_OK | W_OK | X_OK;
    const int rx = R_OK | X_OK;
    switch (action) {
    case ImgTarget::TARGET_ACT_OWNER:
        need = {rwx, ImgRepository::REPO_ACT_OWNER};
        return true;
    case ImgTarget::TARGET_ACT_READ:
        need = {rx, ImgRepository::REPO_ACT_READ};
        return true;
    case ImgTarget::TARGET_ACT_3:
    case ImgTarget::TARGET_ACT_4:
        need = {rwx, ImgRepository::REPO_ACT_6};
        return true;
    case ImgTarget::TARGET_ACT_5:
        need = {rx, ImgRepository::REPO_ACT_7};
        return true;
    case ImgTarget::TARGET_ACT_6:
        need = {rx, ImgRepository::REPO_ACT_8};
        return true;
    case ImgTarget::TARGET_ACT_7:
        need = {rwx, ImgRepository::REPO_ACT_9};
        return true;
    case ImgTarget::TARGET_ACT_8:
        need = {rwx, ImgRepository::REPO_ACT_10};
        return true;
    case ImgTarget::TARGET_ACT_9:
        need = {rwx, ImgRepository::REPO_ACT_11};
        return true;
    default:
        // Beyond 9 only the folder's existence counts, and the repository check refuses.
        need = {F_OK, ImgRepository::REPO_ACT_INVALID};
        // A positive action beyond the table still yields true, so the caller goes on to a
        // repository check that refuses it; zero or negative yields false and the caller logs an
        // invalid action.
        return action > 0;
    }
}

}  // namespace

// The checks run in a fixed order: the action's needs, the owner check for owner-level actions,
// the repository right, then the target folder tested under the user's identity. On an invalid
// action err is left as the caller passed it.
bool ImgTarget::PrivilegeActCheck(const std::string& repoPath, const std::string& targetId, unsigned int uid,
                                  TARGET_ACT action, TARGET_ERR& err)
{
    const std::string folder = RepoTargetPath(repoPath, targetId);
    TargetNeed need{};
    if (!targetNeed(action, need)) {
        IMGERR(0, "Error: inavlid action %d", static_cast<int>(action));
        return false;
    }
    if (action == TARGET_ACT_OWNER) {
        unsigned int owner = 0;
        if (OwnerGet(repoPath, targetId, owner, err) < 0) {
            IMGERR(0, "Error: get owner of [%s][%s] failed", repoPath.c_str(), targetId.c_str());
            return false;
        }
        // A non-owner passes only when the repository's file system lets an owner admin act.
        if (owner != uid && !isFsSetOwnerAdmin(repoPath)) {
            err = TARGET_ERR_NOT_OWNER;
            return false;
        }
    }
    // Preset so that any later refusal that does not set a narrower error reports a general one.
    err = TARGET_ERR_GENERAL;
    if (!ImgRepository::PrivilegeActCheck(repoPath, uid, need.repoAct)) {
        err = TARGET_ERR_REPO_PERMISSION;
        return false;
    }
    // The identity switch lasts until the guard leaves scope, so the folder test below counts the
    // user's owner, groups and access lists.
    OVRE::Backup::ScopedPrivilege privilege;
    if (!privilege.beUser(uid)) {
        err = TARGET_ERR_PERMISSION;
        IMGERR(0, "Error: be user %u failed", uid);
        return false;
    }
    if (ImgPrivilegeAccessTest(folder, need.access)) {
        err = TARGET_ERR_NONE;
        return true;
    }
    // errno is read in the same statement as the failed test, before the guard restores the
    // identity; a missing folder gives NOT_FOUND and any other failure gives PERMISSION.
    err = errno == ENOENT ? TARGET_ERR_NOT_FOUND : TARGET_ERR_PERMISSION;
    return false;
}

bool ImgTarget::PrivilegeActCheck(const std::string& repoPath, const std::string& targetId, unsigned int uid,
                                  bool ownerLevel, TARGET_ERR& err)
{
    // true asks for owner-level rights, false for read rights.
    return PrivilegeActCheck(repoPath, targetId, uid, ownerLevel ? TARGET_ACT_OWNER : TARGET_ACT_READ, err);
}

bool ImgTarget::PrivilegeActCheck(unsigned int uid, TARGET_ACT action, TARGET_ERR& err)
{
    // Uses this target's own repository path and id.
    return PrivilegeActCheck(repoPath_, targetId_, uid, action, err);
}
