// What a target's status allows: whether a restore from one of its versions
// may start, and whether a process may move the target to another status. The
// read-only system itself never writes a status.

#include <list>
#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_target.h"

namespace {

const ImgTarget::TARGET_ERR kByVersion = static_cast<ImgTarget::TARGET_ERR>(-1);

// The admission a status gives without looking at the version, or kByVersion.
ImgTarget::TARGET_ERR admissionByStatus(ImgTargetStatus status)
{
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

}  // namespace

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
    return info.status == "Complete" ? ImgTarget::TARGET_ERR_NONE : ImgTarget::TARGET_ERR_NOT_FOUND;
}

int ImgTarget::StatusChange(ImgTargetStatus /*status*/, TARGET_ERR& /*err*/)
{
    return -1;
}

int ImgTarget::StatusChange(ImgTargetStatus /*status*/, const std::list<int>& /*versionIds*/, TARGET_ERR& /*err*/)
{
    return -1;
}
