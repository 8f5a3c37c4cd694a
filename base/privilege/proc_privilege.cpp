/*
 * Changes of the process's effective identity go through one primitive, _proc_set_effective_ids,
 * which runs switchIds while noting each change in a Rollback record and hands that record to undo
 * when a step fails. switchIds takes root first when it can, then sets the group, then the
 * supplementary list, and sets the wanted user last, since the earlier changes need root.
 * ScopedPrivilege saves the present ids, and the groups when it will change them, before a switch
 * and marks itself in force; back() or the destructor replays the saved state through the same
 * primitive, and keep() leaves the switch in place. A guard holds one change at a time and refuses
 * a different second request while in force.
 */
#include "base/privilege/proc_privilege.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/logging.h"
#include "base/privilege/user_info.h"

// Log lines keep errno: callers read the errno of the failed system call.
#define PRIV_LOG_ERR(fmt, ...)                     \
    do {                                           \
        int savedErrno_ = errno;                   \
        OVRE_LOG_ERR(fmt, ##__VA_ARGS__);          \
        errno = savedErrno_;                       \
    } while (0)

namespace OVRE {
namespace Backup {

namespace {

// A caller's own group list is copied only up to this size.
constexpr int kMaxCallerGroups = 16;

// What the primitive changed, to be undone when a later step fails.
struct Rollback {
    // The euid held before switchIds took root; kNoUid when root was not taken.
    uid_t uid = kNoUid;
    // The egid before the group change; kNoGid when no change was made.
    gid_t gid = kNoGid;
    // Size of the supplementary list to restore; -1 when the list was not changed.
    int ngroups = -1;
    // Points at switchIds' saved copy, which the primitive frees only after undo has used it.
    const gid_t* groups = nullptr;
};

void undo(const Rollback& rb)
{
    // Going on as root with a half-restored identity is worse than stopping.
    auto failed = [] {
        if (geteuid() == 0) {
            abort();
        }
    };
    // Group and list are restored while still root and the user last, because once a non-root euid
    // is back the process may no longer change its groups.
    if (rb.gid != kNoGid && setegid(rb.gid) != 0) {
        PRIV_LOG_ERR("user(%u) setegid(%u) failed, %m", static_cast<unsigned>(geteuid()),
                     static_cast<unsigned>(rb.gid));
        failed();
    }
    if (rb.ngroups >= 0) {
        // switchIds sets the count and the pointer together, so a positive count with no list
        // means the record is inconsistent and no restore from it is tried.
        if (rb.ngroups > 0 && !rb.groups) {
            PRIV_LOG_ERR("rollback_ngroup [%d] > 0 and rollback_pgroup is NULL", rb.ngroups);
            abort();
        }
        if (setgroups(static_cast<size_t>(rb.ngroups), rb.groups) != 0) {
            PRIV_LOG_ERR("user(%u) setgroups(%d) failed, %m", static_cast<unsigned>(geteuid()), rb.ngroups);
            failed();
        }
    }
    if (rb.uid != kNoUid && seteuid(rb.uid) != 0) {
        PRIV_LOG_ERR("user(%u) seteuid(%u) failed, %m", static_cast<unsigned>(geteuid()),
                     static_cast<unsigned>(rb.uid));
        failed();
    }
}

// The steps of the primitive; what they change is noted in rb and savedGroups.
bool switchIds(uid_t uid, gid_t gid, int ngroups, const gid_t* groups, const char* name, uid_t curUid,
               gid_t curGid, int curNgroups, const gid_t* curGroups, Rollback& rb, gid_t*& savedGroups)
{
    if (curUid == kNoUid) {
        curUid = geteuid();
    }
    // "Unchanged" means the identity the caller came with, not the root taken below.
    const uid_t wantedUid = uid == kNoUid ? curUid : uid;

    // A non-root caller first tries to become root; EPERM is tolerated so an unprivileged process
    // can still make the changes the system allows it, and later steps report their own failures.
    if (curUid != 0) {
        if (seteuid(0) == 0) {
            // rb.uid is set only when root was really taken, so undo returns to the caller's user
            // exactly in that case.
            rb.uid = curUid;
            curUid = 0;
        } else if (errno != EPERM) {
            PRIV_LOG_ERR("user(%u) seteuid(0) failed, %m", static_cast<unsigned>(curUid));
            return false;
        }
    }

    if (curGid == kNoGid) {
        curGid = getegid();
    }
    // The group changes only when it differs from the present one, so rb.gid stays kNoGid and undo
    // leaves the group alone when nothing was changed.
    if (gid != kNoGid && gid != curGid) {
        if (setegid(gid) != 0) {
            PRIV_LOG_ERR("user(%u) setegid(%u) failed, %m", static_cast<unsigned>(curUid),
                         static_cast<unsigned>(gid));
            return false;
        }
        rb.gid = curGid;
    }

    if (ngroups >= 0 || name) {
        int savedCount = 0;
        // The list in force before the change is kept for rollback: read now when the caller gave
        // no count, else copied from the caller's array (at most kMaxCallerGroups entries) so the
        // record owns it. A count of 0 leaves savedGroups null and restores an empty list.
        if (curNgroups < 0) {
            if (!get_current_supplementary_groups(savedCount, savedGroups)) {
                PRIV_LOG_ERR("get current supplementray groups failed");
                return false;
            }
        } else {
            if (curNgroups > kMaxCallerGroups) {
                errno = EINVAL;
                PRIV_LOG_ERR("not valid curr_pgroup [%d]", curNgroups);
                return false;
            }
            if (curNgroups > 0 && !curGroups) {
                errno = EINVAL;
                PRIV_LOG_ERR("curr_pgroup is NULL");
                return false;
            }
            if (curNgroups > 0) {
                size_t size = sizeof(gid_t) * static_cast<size_t>(curNgroups);
                savedGroups = static_cast<gid_t*>(malloc(size));
                if (!savedGroups) {
                    PRIV_LOG_ERR("malloc size[%zu] failed %m", size);
                    return false;
                }
                memcpy(savedGroups, curGroups, size);
            }
            savedCount = curNgroups;
        }

        // With a name, initgroups loads that user's groups plus the group being switched to, or
        // the present one when gid is -1, and ngroups and groups are not used.
        if (name) {
            gid_t baseGid = gid != kNoGid ? gid : curGid;
            if (initgroups(name, baseGid) != 0) {
                PRIV_LOG_ERR("initgroups(%s, %u) failed, %m", name, static_cast<unsigned>(baseGid));
                return false;
            }
        } else {
            if (ngroups > 0 && !groups) {
                errno = EINVAL;
                PRIV_LOG_ERR("0 < ngroup[%d] but pgroup is NULL ", ngroups);
                return false;
            }
            if (setgroups(static_cast<size_t>(ngroups), groups) != 0) {
                PRIV_LOG_ERR("user(%u) setgroups(%d) failed, %m", static_cast<unsigned>(curUid), ngroups);
                return false;
            }
        }
        // Recorded only after the list has actually changed.
        rb.ngroups = savedCount;
        rb.groups = savedGroups;
    }

    // The wanted user comes last and no call is made when it equals the present one. Example: a
    // caller at euid 1000 passing uid -1 takes root, changes its groups, then seteuid(1000)
    // returns it to itself.
    if (wantedUid != curUid && seteuid(wantedUid) != 0) {
        PRIV_LOG_ERR("user(%u) seteuid(%u) failed, %m", static_cast<unsigned>(curUid),
                     static_cast<unsigned>(wantedUid));
        return false;
    }
    return true;
}

// Returns true, meaning refuse, only for kNoUid, with errno set to EINVAL.
bool refuseInvalidUid(uid_t uid)
{
    if (uid != kNoUid) {
        return false;
    }
    errno = EINVAL;
    PRIV_LOG_ERR("Error: invalid uid %u", static_cast<unsigned>(uid));
    return true;
}

}  // namespace

bool _proc_set_effective_ids(uid_t uid, gid_t gid, int ngroups, const gid_t* groups, const char* name,
                             bool isLocal, uid_t curUid, gid_t curGid, int curNgroups, const gid_t* curGroups)
{
    (void)isLocal;  // carried for callers; it changes nothing here
    filelogOpenNow();  // the new user may not reach the log's folder
    Rollback rb;
    gid_t* savedGroups = nullptr;
    bool ok = switchIds(uid, gid, ngroups, groups, name, curUid, curGid, curNgroups, curGroups, rb, savedGroups);
    // The failing step's errno is kept across the rollback, which makes calls of its own.
    if (!ok) {
        int savedErrno = errno;
        undo(rb);
        errno = savedErrno;
    }
    // The saved list is freed on both paths, after undo has used it.
    free(savedGroups);
    return ok;
}

bool get_current_supplementary_groups(int& count, gid_t*& groups)
{
    // The list may grow between the size query and the read; ask again then.
    for (;;) {
        int n = getgroups(0, nullptr);
        if (n < 0) {
            PRIV_LOG_ERR("getgroups failed, %m");
            return false;
        }
        // An empty list frees any old block and hands back null with a count of 0.
        if (n == 0) {
            free(groups);
            groups = nullptr;
            count = 0;
            return true;
        }
        size_t size = sizeof(gid_t) * static_cast<size_t>(n);
        // groups must be null or a malloc'd block; it is resized in place, and when realloc fails
        // the old block stays with the caller.
        gid_t* grown = static_cast<gid_t*>(realloc(groups, size));
        if (!grown) {
            PRIV_LOG_ERR("realloc pgroup wit size[%zu] %m", size);
            return false;
        }
        groups = grown;
        int got = getgroups(n, groups);
        if (got >= 0) {
            count = got;
            if (got == 0) {
                free(groups);
                groups = nullptr;
            }
            return true;
        }
        // EINVAL means the list grew past n since the size query, so the loop asks again; any
        // other error ends it.
        if (errno != EINVAL) {
            PRIV_LOG_ERR("getgroups failed, %m");
            return false;
        }
    }
}

bool processBecomeUser(uid_t uid)
{
    if (refuseInvalidUid(uid)) {
        return false;
    }
    // When uid is already effective the groups are left as they are.
    if (geteuid() == uid) {
        return true;
    }
    UserInfo info;
    if (!info.loadByUid(uid)) {
        return false;
    }
    const std::string name = info.getName();
    // Passing the name makes the primitive load the user's groups with initgroups on top of the
    // primary group.
    if (!_proc_set_effective_ids(uid, info.getGid(), -1, nullptr, name.c_str(), info.isLocalUser(), kNoUid,
                                 kNoGid, -1, nullptr)) {
        PRIV_LOG_ERR("Error: be user group failed");
        return false;
    }
    return true;
}

bool processBecomeUserForever(uid_t uid)
{
    if (refuseInvalidUid(uid)) {
        return false;
    }
    UserInfo info;
    if (!info.loadByUid(uid)) {
        return false;
    }
    const std::string name = info.getName();
    const gid_t gid = info.getGid();
    filelogOpenNow();
    uid_t current = geteuid();
    // Root is taken first because each call below needs it; group, then list, then user, since
    // after setreuid to a non-root user the group calls would be refused. A failing step leaves
    // the earlier ones in place.
    if (current != 0 && seteuid(0) != 0) {
        PRIV_LOG_ERR("user(%u) seteuid(%u) failed, %m", static_cast<unsigned>(current), 0u);
        return false;
    }
    if (setregid(gid, gid) != 0) {
        PRIV_LOG_ERR("setregid(%u) failed, %m", static_cast<unsigned>(gid));
        return false;
    }
    if (initgroups(name.c_str(), gid) != 0) {
        PRIV_LOG_ERR("initgroups(%s, %u) failed, %m", name.c_str(), static_cast<unsigned>(gid));
        return false;
    }
    // Real and effective user both change, so for a non-root uid seteuid(0) can no longer bring
    // root back.
    if (setreuid(uid, uid) != 0) {
        PRIV_LOG_ERR("setreuid(%u) failed, %m", static_cast<unsigned>(uid));
        return false;
    }
    return true;
}

// -1 for either id passes through as unchanged; the groups are left alone.
bool processSetEffectiveUidGid(uid_t uid, gid_t gid)
{
    return _proc_set_effective_ids(uid, gid, -1, nullptr, nullptr, false, kNoUid, kNoGid, -1, nullptr);
}

bool privilegeUidGetByPath(const std::string& path, uid_t& uid)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        PRIV_LOG_ERR("stat(%s) failed, %m", path.c_str());
        return false;
    }
    // uid is written only on success.
    uid = st.st_uid;
    return true;
}

// ---------------------------------------------------------------------------

ScopedPrivilege::ScopedPrivilege() = default;

ScopedPrivilege::~ScopedPrivilege()
{
    // A kept or already restored guard skips back() and only frees its saved list.
    if (inForce_) {
        back();
    }
    freeSavedGroups();
}

// savedNgroups_ of -1 tells back() that groups were not saved and must be left as they are.
void ScopedPrivilege::freeSavedGroups()
{
    free(savedGroups_);
    savedGroups_ = nullptr;
    savedNgroups_ = -1;
}

bool ScopedPrivilege::saveCurrent(bool withGroups)
{
    savedUid_ = geteuid();
    savedGid_ = getegid();
    freeSavedGroups();
    // Groups are read only when the change will touch them; otherwise savedNgroups_ stays -1 from
    // freeSavedGroups.
    if (withGroups) {
        int count = 0;
        if (!get_current_supplementary_groups(count, savedGroups_)) {
            PRIV_LOG_ERR("get current privlege failed");
            return false;
        }
        savedNgroups_ = count;
    }
    return true;
}

// Always false; errno is set to EINVAL only when setErrno is true, so beUser's refusal leaves
// errno as it was.
bool ScopedPrivilege::refuseNested(bool setErrno)
{
    if (setErrno) {
        errno = EINVAL;
    }
    PRIV_LOG_ERR("bad call. could not support nested change");
    return false;
}

bool ScopedPrivilege::beRoot()
{
    return setEffectiveUigGid(0, 0);
}

bool ScopedPrivilege::setEffectiveUigGid(uid_t uid, gid_t gid)
{
    if (uid == kNoUid) {
        errno = EINVAL;
        PRIV_LOG_ERR("bad params, uid=-1");
        return false;
    }
    // A gid of -1 keeps the present egid, and that egid is what a repeated request is compared
    // against, so setEffectiveUigGid(1026, -1) twice in a row succeeds both times.
    const gid_t wantedGid = gid == kNoGid ? getegid() : gid;
    if (inForce_) {
        // Asking again for what this guard already put in force changes nothing.
        return (uid == appliedUid_ && wantedGid == appliedGid_) || refuseNested(true);
    }
    // Only uid and gid are saved, so back() leaves the groups alone; the saved ids are passed as
    // the present state so the primitive does not read them again.
    saveCurrent(false);
    if (!_proc_set_effective_ids(uid, gid, -1, nullptr, nullptr, false, savedUid_, savedGid_, -1, nullptr)) {
        return false;
    }
    inForce_ = true;
    appliedUid_ = uid;
    appliedGid_ = wantedGid;
    return true;
}

bool ScopedPrivilege::beUser(uid_t uid)
{
    return beUser(uid, kNoGid);
}

bool ScopedPrivilege::beUser(uid_t uid, gid_t gid)
{
    if (uid == kNoUid) {
        errno = EINVAL;
        PRIV_LOG_ERR("bad params");
        return false;
    }
    // A repeat while in force succeeds when the uid matches, whatever gid is asked for.
    if (inForce_) {
        return uid == appliedUid_ || refuseNested(false);
    }
    // Already the effective user: nothing changes and the guard stays idle, so its end restores
    // nothing and gid is not applied.
    if (uid == geteuid()) {
        OVRE_LOG_DEBUG("same credential %u, no change", static_cast<unsigned>(uid));
        return true;
    }
    UserInfo info;
    // A successful lookup refreshes the cache; when the lookup fails, the cache from an earlier
    // call for the same uid is used if it holds a group and a name.
    if (info.loadByUid(uid)) {
        cache_.uid = uid;
        cache_.gid = info.getGid();
        cache_.name = info.getName();
        cache_.isLocal = info.isLocalUser();
    } else if (cache_.uid != uid || cache_.gid == kNoGid || cache_.name.empty()) {
        return false;
    }
    const gid_t wantedGid = gid == kNoGid ? cache_.gid : gid;
    // Groups are saved because initgroups replaces them, and back() has to put them back.
    if (!saveCurrent(true)) {
        return false;
    }
    if (!_proc_set_effective_ids(uid, wantedGid, -1, nullptr, cache_.name.c_str(), cache_.isLocal, savedUid_,
                                 savedGid_, -1, nullptr)) {
        PRIV_LOG_ERR("Error: be user group failed");
        freeSavedGroups();
        return false;
    }
    inForce_ = true;
    appliedUid_ = uid;
    appliedGid_ = wantedGid;
    return true;
}

bool ScopedPrivilege::setRollbackPoint()
{
    if (inForce_) {
        // While in force, a repeat succeeds only if the present effective ids still equal the
        // saved ones, as after an earlier setRollbackPoint; a guard that switched identity
        // refuses.
        return (geteuid() == savedUid_ && getegid() == savedGid_) || refuseNested(true);
    }
    if (!saveCurrent(true)) {
        return false;
    }
    inForce_ = true;
    appliedUid_ = savedUid_;
    appliedGid_ = savedGid_;
    return true;
}

bool ScopedPrivilege::keep()
{
    // Only the in-force flag drops; the saved list stays until the destructor or the next save.
    inForce_ = false;
    return true;
}

bool ScopedPrivilege::back()
{
    if (!inForce_) {
        return true;
    }
    // One attempt only: a failed restore is not retried by the destructor.
    inForce_ = false;
    // The saved ids, and the saved list when one was taken, go back through the primitive with the
    // present state read afresh, so it takes root first if it can.
    return _proc_set_effective_ids(savedUid_, savedGid_, savedNgroups_, savedGroups_, nullptr, false, kNoUid,
                                   kNoGid, -1, nullptr);
}

}  // namespace Backup
}  // namespace OVRE
