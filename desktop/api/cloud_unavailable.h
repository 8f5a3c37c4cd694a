#pragma once
// Cloud targets are browsed through the portal, which this build does not
// reach yet. Every cloud branch of the handles refuses the same way: last
// error ERR_NOT_SUPPORT with a message that says so, one log line, false.

namespace DesktopApi {

bool refuseCloud(const char* unit, int line, const char* operation);

}  // namespace DesktopApi

#define API_REFUSE_CLOUD(unit, operation) DesktopApi::refuseCloud(unit, __LINE__, operation)
