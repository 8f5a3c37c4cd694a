// The cloud road of a restore session: the download worker, the restore
// schedule and its execution. This program does not yet carry the cloud
// image cache these need, so a session against a cloud repository refuses
// at its preparation, before any worker could start.

#include "ovrededup/protocol/img_log.h"
#include "ovrededup/protocol/restore_controller.h"

namespace Protocol {

bool RestoreController::PreCloud()
{
    PROTO_IMGERR("Error: restore from a cloud repository is not available");
    return false;
}

bool RestoreController::StartCloudRestore(const RestoreParameter&)
{
    PROTO_IMGERR("Error: restore from a cloud repository is not available");
    return false;
}

bool RestoreController::StopCloudDownloader()
{
    // No worker is ever launched without the cloud road.
    return true;
}

void RestoreController::TerminateCloudDownloader()
{
}

}  // namespace Protocol
