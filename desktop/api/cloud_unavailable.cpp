/*
 * Logs one line at level 3 naming the unit, line and operation, sets ERR_NOT_SUPPORT with a
 * message, and returns false.
 */
#include "desktop/api/cloud_unavailable.h"

#include "base/error_code.h"
#include "base/filelog.h"

namespace DesktopApi {

bool refuseCloud(const char* unit, int line, const char* operation)
{
    filelog(3, "%s:%d %s: cloud targets are not available", unit, line, operation);
    OVRE::Backup::setError(OVRE::Backup::ERR_NOT_SUPPORT, "cloud targets are not available");
    return false;
}

}  // namespace DesktopApi
