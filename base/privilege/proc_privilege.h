#pragma once
// Switching the process's effective user, group and supplementary groups, for a
// step (ScopedPrivilege) or for the process. Identities belong to the whole
// process: a change in force applies to every thread until it is undone.

#include <sys/types.h>

#include <string>

namespace OVRE {
namespace Backup {

constexpr uid_t kNoUid = static_cast<uid_t>(-1);
constexpr gid_t kNoGid = static_cast<gid_t>(-1);

// The switching primitive. uid/gid: wanted effective ids (-1: unchanged);
// ngroups/groups: a wanted supplementary list (-1: unchanged); name: a user
// whose groups initgroups loads (null: none); cur*: what the caller knows of
// the present state (-1 and null: read it now). Root is taken first where the
// process may take it. On failure every step already made is undone; a rollback
// that fails while the process is root ends the process.
bool _proc_set_effective_ids(uid_t uid, gid_t gid, int ngroups, const gid_t* groups, const char* name,
                             bool isLocal, uid_t curUid, gid_t curGid, int curNgroups, const gid_t* curGroups);

// Becomes uid with its primary group and groups; true at once when uid is
// already the effective user. Not undone automatically.
bool processBecomeUser(uid_t uid);
// Becomes uid for good: real and effective user and group.
bool processBecomeUserForever(uid_t uid);
// Changes only the effective user and group.
bool processSetEffectiveUidGid(uid_t uid, gid_t gid);
// The owner of path (links not followed).
bool privilegeUidGetByPath(const std::string& path, uid_t& uid);
// The process's supplementary groups in a malloc'd array (null for none);
// the caller frees it.
bool get_current_supplementary_groups(int& count, gid_t*& groups);

// One change of identity, undone when the scope ends unless kept.
class ScopedPrivilege {
public:
    ScopedPrivilege();
    ~ScopedPrivilege();
    ScopedPrivilege(const ScopedPrivilege&) = delete;
    ScopedPrivilege& operator=(const ScopedPrivilege&) = delete;

    bool beRoot();
    // Switches effective uid and gid; the groups stay.
    bool setEffectiveUigGid(uid_t uid, gid_t gid);
    bool beUser(uid_t uid);
    // Switches to uid, group gid (-1: the user's primary group) and the user's groups.
    bool beUser(uid_t uid, gid_t gid);
    // Puts the guard in force without a change, so that its end restores now.
    bool setRollbackPoint();
    // Leaves the change in place after the guard ends.
    bool keep();
    // Restores the saved identity when a change is in force.
    bool back();

private:
    struct CacheInfo {
        uid_t uid = kNoUid;
        gid_t gid = kNoGid;
        std::string name;
        bool isLocal = false;
    };

    bool saveCurrent(bool withGroups);
    void freeSavedGroups();
    bool refuseNested(bool setErrno);

    uid_t savedUid_ = kNoUid;
    gid_t savedGid_ = kNoGid;
    int savedNgroups_ = -1;
    gid_t* savedGroups_ = nullptr;
    bool inForce_ = false;
    // The identity this guard switched to, for repeated requests of it.
    uid_t appliedUid_ = kNoUid;
    gid_t appliedGid_ = kNoGid;
    CacheInfo cache_;
};

}  // namespace Backup
}  // namespace OVRE
