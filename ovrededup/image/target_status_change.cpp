// What a target's status allows: whether a restore from one of its versions
// may start, and whether a process may move the target to another status. The
// read-only system itself never writes a status.

#include <list>
#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_target.h"

namespace {

// Sentinel that admissionByStatus returns when the decision rests on the version's own state;
// is_allow_to_restore compares against it and never returns it.
const ImgTarget::TARGET_ERR kByVersion = static_cast<ImgTarget::TARGET_ERR>(-1);

// The admission a status gives without looking at the version, or kByVersion.
ImgTarget::TARGET_ERR admissionByStatus(ImgTargetStatus status)
{
    // E.g. a target being deleted or whose repository is being removed refuses a restore with
    // NOT_FOUND, as though it were gone; statuses of normal work defer to the version.
    switch (status) {
    case TARGET_STATUS_READY:
    case TARGET_STATUS_BACKING_UP:
    case TARGET_STATUS_MARK_UNLINK:
    case TARGET_STATUS_NEED_UNLINK:
    case TARGET_STATUS_UNLINKING:
    case TARGET_STATUS_COMPACTING:
    case TARGET_STATUS_RESTORING:
    case TARGET_STATUS_RESTORE_DONE:
    case TARGET_STATUS_OCCUPY:
    case TARGET_STATUS_UNLINK_ROLLING_BACK:
    case TARGET_STATUS_BACKUP_ROLLING_BACK:
    case TARGET_STATUS_BACKUP_SAVE_POINT:
    case TARGET_STATUS_UNLINK_SAVE_POINT:
    case TARGET_STATUS_DETECT_BAD:
    case TARGET_STATUS_RESUME_SAVE_POINT:
    case TARGET_STATUS_DISCARD_OCCUPY:
        return kByVersion;
    case TARGET_STATUS_DELETING:
    case TARGET_STATUS_REPO_REMOVING:
        return ImgTarget::TARGET_ERR_NOT_FOUND;
    case TARGET_STATUS_BAD_FILE_CHUNK_SIZE:
    case TARGET_STATUS_BAD_IN_PETA_SHARE:
    case TARGET_STATUS_BAD_VF_COUNT:
        return ImgTarget::TARGET_ERR_BROKEN;
    case TARGET_STATUS_SCAN_FILE_CHUNK_SIZE:
    case TARGET_STATUS_NEED_SCAN_FILE_CHUNK_SIZE:
    case TARGET_STATUS_SCAN_EMPTY_VERSION:
    case TARGET_STATUS_NEED_SCAN_EMPTY_VERSION:
    case TARGET_STATUS_MARK_BAD:
    case TARGET_STATUS_RECOVER:
        return ImgTarget::TARGET_ERR_CHECKING;
    case TARGET_STATUS_UPGRADING_VIRTUAL_FILE_V010:
    case TARGET_STATUS_UPGRADING_CHUNK_INDEX_V010:
    case TARGET_STATUS_UPGRADE_V010_DONE:
    case TARGET_STATUS_NEED_UPGRADE:
    case TARGET_STATUS_INDEX_UPGRADING:
    case TARGET_STATUS_RECOVER_VF_COUNT:
        return ImgTarget::TARGET_ERR_BUSY;
    default:
        // 0, 34 and anything outside the table admit nothing.
        return ImgTarget::TARGET_ERR_GENERAL;
    }
}

// New statuses that a target holding a resumable version may not take.
bool blockedBySuspendedVersion(ImgTargetStatus status)
{
    // Consulted only together with the resumable flag in validChangeStatus: a status listed here
    // is refused only while some version can still be resumed.
    switch (status) {
    case TARGET_STATUS_NEED_UNLINK:
    case TARGET_STATUS_UNLINKING:
    case TARGET_STATUS_COMPACTING:
    case TARGET_STATUS_UNLINK_ROLLING_BACK:
    case TARGET_STATUS_BACKUP_SAVE_POINT:
    case TARGET_STATUS_UNLINK_SAVE_POINT:
    case TARGET_STATUS_SCAN_FILE_CHUNK_SIZE:
    case TARGET_STATUS_NEED_SCAN_FILE_CHUNK_SIZE:
    case TARGET_STATUS_SCAN_EMPTY_VERSION:
    case TARGET_STATUS_NEED_SCAN_EMPTY_VERSION:
    case TARGET_STATUS_NEED_UPGRADE:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Returns a TARGET_ERR as int: the status alone decides when it can, otherwise the version's basic
// info does. The error VersionInfoGet fills in is discarded; a failed read gives GENERAL.
int is_allow_to_restore(ImgTarget& target, ImgTargetStatus status, int versionId)
{
    const ImgTarget::TARGET_ERR admission = admissionByStatus(status);
    if (admission != kByVersion) {
        return admission;
    }
    VERSION_INFO info;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
    if (target.VersionInfoGet(versionId, VERSION_DETAIL_BASIC, info, err) < 0) {
        IMGERR(0, "Error: failed to get version info for %d", versionId);
        return ImgTarget::TARGET_ERR_GENERAL;
    }
    // An exact, case-sensitive match; any other version status, such as one still in progress,
    // reports NOT_FOUND.
    return info.status == "Complete" ? ImgTarget::TARGET_ERR_NONE : ImgTarget::TARGET_ERR_NOT_FOUND;
}

// Returns TARGET_ERR_NONE when the move is allowed. The stages run in order: limits set by the
// current status, limits set by a resumable version, the restore cases, then whether the holder is
// dead or is the caller itself.
int ImgTarget::validChangeStatus(ImgTargetStatus current, ImgTargetStatus next, int holderPid, int callerPid,
                                 const std::string& holderCmd, const std::string& callerCmd, bool holderAlive,
                                 const std::list<int>& versionIds)
{
    const char* id = targetId_.c_str();

    // Broken targets move nowhere, except a detected one into a restore or a recovery.
    switch (current) {
    case TARGET_STATUS_BAD_FILE_CHUNK_SIZE:
    case TARGET_STATUS_BAD_IN_PETA_SHARE:
    case TARGET_STATUS_BAD_VF_COUNT:
        IMGERR(0, "Error: target %s is broken (%s)", id, transTargetStatus(current).c_str());
        return TARGET_ERR_BROKEN;
    // A detected-bad target may still restore or recover; for those it goes on to the later
    // checks.
    case TARGET_STATUS_DETECT_BAD:
        if (next != TARGET_STATUS_RESTORING && next != TARGET_STATUS_RESTORE_DONE && next != TARGET_STATUS_RECOVER) {
            IMGERR(0, "Error: target %s is broken (%s)", id, transTargetStatus(current).c_str());
            return TARGET_ERR_BROKEN;
        }
        break;
    // Checks in progress lead only to their own next steps.
    case TARGET_STATUS_SCAN_FILE_CHUNK_SIZE:
        // With the scanner alive, a scan may end only as READY or BAD_FILE_CHUNK_SIZE. With it
        // dead, the only way out is back to NEED_SCAN so the scan runs again.
        if (holderAlive) {
            if (next == TARGET_STATUS_READY || next == TARGET_STATUS_BAD_FILE_CHUNK_SIZE) {
                return TARGET_ERR_NONE;
            }
            IMGERR(0, "Error: target %s is being scanned for file-chunk-size correctness-check", id);
            return TARGET_ERR_CHECKING;
        }
        if (next == TARGET_STATUS_NEED_SCAN_FILE_CHUNK_SIZE) {
            IMGERR(0, "[Version Backup] target %s's last correctness-check failed. We mark it again.", id);
            return TARGET_ERR_NONE;
        }
        IMGERR(0, "Error: target %s needs to re-call file-chunk-size correctness-check", id);
        return TARGET_ERR_CHECKING;
    // A waiting scan may only start; every other move is refused as checking.
    case TARGET_STATUS_NEED_SCAN_FILE_CHUNK_SIZE:
        if (next == TARGET_STATUS_SCAN_FILE_CHUNK_SIZE) {
            return TARGET_ERR_NONE;
        }
        IMGERR(0, "Error: target %s is being waited for file-chunk-size correctness-check", id);
        return TARGET_ERR_CHECKING;
    // Same as the chunk-size scan, but a live scan may only end as READY.
    case TARGET_STATUS_SCAN_EMPTY_VERSION:
        if (holderAlive) {
            if (next == TARGET_STATUS_READY) {
                return TARGET_ERR_NONE;
            }
            IMGERR(0, "Error: target %s is being scanned for version-empty check", id);
            return TARGET_ERR_CHECKING;
        }
        if (next == TARGET_STATUS_NEED_SCAN_EMPTY_VERSION) {
            IMGERR(0, "[Version Backup] target %s's last empty version check failed. We mark it again.", id);
            return TARGET_ERR_NONE;
        }
        IMGERR(0, "Error: target %s needs to re-call empty-version check", id);
        return TARGET_ERR_CHECKING;
    case TARGET_STATUS_NEED_SCAN_EMPTY_VERSION:
        if (next == TARGET_STATUS_SCAN_EMPTY_VERSION) {
            return TARGET_ERR_NONE;
        }
        IMGERR(0, "Error: target %s is being waited for empty version check", id);
        return TARGET_ERR_CHECKING;
    default:
        break;
    }

    // Every refusal in the resumable stage reports BUSY while the holder lives and SUSPENDED
    // otherwise, whatever the cause, even a bad status value or a missing version id.
    auto refuseSuspended = [&]() {
        IMGERR(0, "Error: it is not allow to change as status[%d] in a supsended target [ret=%d]",
               static_cast<int>(next), 1);
        return holderAlive ? TARGET_ERR_BUSY : TARGET_ERR_SUSPENDED;
    };

    bool resumable = false;
    int resumableVersion = -1;
    // When the check cannot run, the move is refused rather than assuming no resumable version
    // exists.
    if (isResumable(resumable, resumableVersion) < 0) {
        IMGERR(0, "Error: Error: check resumable failed");
        return refuseSuspended();
    }
    // Compares enum positions: any value below READY or above RECOVER is refused.
    if (next < TARGET_STATUS_READY || next > TARGET_STATUS_RECOVER) {
        return refuseSuspended();
    }
    // E.g. with a resumable version present, moving to COMPACTING is refused.
    if (blockedBySuspendedVersion(next) && resumable) {
        return refuseSuspended();
    }
    // Marking for unlink needs at least one version id and no resumable version.
    if (next == TARGET_STATUS_MARK_UNLINK) {
        if (versionIds.empty()) {
            IMGERR(0, "Error: new status [%d] must have version-ids", static_cast<int>(next));
            return refuseSuspended();
        }
        if (resumable) {
            return refuseSuspended();
        }
    }
    // Resuming or discarding names exactly the resumable version: with version 7 resumable, {7}
    // passes while {8} or {7, 8} is refused.
    if (next == TARGET_STATUS_RESUME_SAVE_POINT || next == TARGET_STATUS_DISCARD_OCCUPY) {
        if (versionIds.size() != 1) {
            IMGERR(0, "Error: changing resume/discard status must have one version ID (%d)",
                   static_cast<int>(versionIds.size()));
            return refuseSuspended();
        }
        if (!resumable || versionIds.front() != resumableVersion) {
            return refuseSuspended();
        }
    }

    // Ending a restore is allowed whoever holds the target.
    if (next == TARGET_STATUS_RESTORE_DONE) {
        return TARGET_ERR_NONE;
    }
    // Decided by the current status and the version's state, not by the holder; e.g. current
    // DELETING gives NOT_FOUND.
    if (next == TARGET_STATUS_RESTORING) {
        if (versionIds.size() != 1) {
            IMGERR(0, "Error: changing restore status must have one version ID (%d)",
                   static_cast<int>(versionIds.size()));
            return TARGET_ERR_GENERAL;
        }
        return is_allow_to_restore(*this, current, versionIds.front());
    }

    // With the holder dead, only the listed moves go ahead; e.g. BACKING_UP to READY reports
    // NEED_ROLLBACK, while a READY target may move anywhere.
    if (!holderAlive) {
        const bool recoverable = current == TARGET_STATUS_READY ||
                                 (current == TARGET_STATUS_MARK_UNLINK && next == TARGET_STATUS_MARK_UNLINK) ||
                                 (current == TARGET_STATUS_NEED_UNLINK && next == TARGET_STATUS_UNLINK_SAVE_POINT) ||
                                 (current == TARGET_STATUS_COMPACTING && next == TARGET_STATUS_COMPACTING) ||
                                 (next == TARGET_STATUS_RECOVER &&
                                  (current == TARGET_STATUS_DETECT_BAD || current == TARGET_STATUS_RECOVER));
        if (recoverable) {
            return TARGET_ERR_NONE;
        }
        IMGERR(0, "Target %s:%d needs roll-back", id, static_cast<int>(current));
        return TARGET_ERR_NEED_ROLLBACK;
    }
    // Both pid and command must match, so a reused pid running another command does not pass as
    // the holder.
    const bool callerIsHolder = holderPid == callerPid && holderCmd == callerCmd;
    // A live holder that is the caller may repeat its status, return to READY, or move into or out
    // of OCCUPY; any other caller gets BUSY.
    if (callerIsHolder && (current == next || next == TARGET_STATUS_READY || current == TARGET_STATUS_OCCUPY ||
                           next == TARGET_STATUS_OCCUPY)) {
        return TARGET_ERR_NONE;
    }
    IMGERR(0, "Target is busy for %d with process %d", static_cast<int>(current), holderPid);
    return TARGET_ERR_BUSY;
}

int ImgTarget::StatusChange(ImgTargetStatus /*status*/, TARGET_ERR& /*err*/)
{
    // Always fails with -1 and leaves err as given, so no status is written.
    return -1;
}

int ImgTarget::StatusChange(ImgTargetStatus /*status*/, const std::list<int>& /*versionIds*/, TARGET_ERR& /*err*/)
{
    // Same as the overload above: -1, err untouched.
    return -1;
}
