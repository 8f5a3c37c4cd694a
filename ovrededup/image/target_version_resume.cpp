// Whether the newest version of a target is one a later backup can continue.

#include <list>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_filter_opt.h"
#include "ovrededup/image/img_target.h"

namespace {

bool isSuspendStatus(const std::string& status)
{
    return status == "Suspend" || status == "Nodup-Suspend";
}

// Stopped versions that keep their duplicated data can always be resumed.
bool isStoppedStatus(const std::string& status)
{
    return isSuspendStatus(status) || status == "Incomplete" || status == "Cancel" || status == "Failure";
}

// Target statuses in which a suspended version without duplicate data may still be resumed.
bool allowsSuspendResume(ImgTargetStatus status)
{
    switch (status) {
    case TARGET_STATUS_READY:
    case TARGET_STATUS_MARK_UNLINK:
    case TARGET_STATUS_OCCUPY:
    case TARGET_STATUS_BACKUP_ROLLING_BACK:
    case TARGET_STATUS_BACKUP_SAVE_POINT:
        return true;
    default:
        return false;
    }
}

}  // namespace

int ImgTarget::isResumable(bool& resumable, int& versionId)
{
    IMG_FILTER_OPT filter;
    filter.order = IMG_FILTER_OPT::ORDER_ID_DESC;
    filter.offset = 0;
    filter.limit = 1;
    filter.startTime = 0;
    filter.endTime = -1;
    filter.statusClass = IMG_FILTER_OPT::STATUS_ALL;
    std::list<VERSION_INFO> versions;
    TARGET_ERR err = TARGET_ERR_GENERAL;
    if (VersionInfoGet(filter, VERSION_DETAIL_BASIC, versions, err) < 0) {
        IMGERR(0, "Error: get last version failed");
        return -1;
    }
    if (versions.empty()) {
        resumable = false;
        versionId = -1;
        return 0;
    }
    if (versions.size() > 1) {
        IMGERR(0, "Error: get size[%zu] of version list failed", versions.size());
        return -1;
    }
    const VERSION_INFO& last = versions.front();
    if (last.has_suspend_dup && isStoppedStatus(last.status)) {
        resumable = true;
        versionId = last.id;
        return 0;
    }
    // Read even when the flag has already decided: a target whose status
    // cannot be read fails the query.
    ImgTargetStatus status = TARGET_STATUS_UNKNOWN;
    if (StatusGet(status, err) < 0) {
        IMGERR(0, "Error: failed to get status \n");
        return -1;
    }
    bool canResume = false;
    if (!last.has_suspend_dup && isSuspendStatus(last.status)) {
        if (status == TARGET_STATUS_RESUME_SAVE_POINT || status == TARGET_STATUS_DISCARD_OCCUPY) {
            IMGERR(0, "Error: impossible status(%d)", static_cast<int>(status));
            return -1;
        }
        canResume = allowsSuspendResume(status);
    }
    resumable = canResume;
    versionId = canResume ? last.id : -1;
    return 0;
}
