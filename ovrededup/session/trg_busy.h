#pragma once
// The words that name an operation keeping a target busy ("restore",
// "backup", ...) and what they map to.

#include <string>

#include "header.pb.h"

#include "backup/task.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/core/img_target_status.h"

namespace Protocol {

// The logger id of a busy word (exact, case-sensitive match); an unknown word
// gives 29 for task state 8 and 21 otherwise.
int mapToErrTrgBusyLoggerID(const std::string& busyWord, OVRE::Backup::TaskState state);

// Sets `info`'s message to the busy word of a busy target status; any other
// status leaves `info` as it is.
void mapToErrTrgBusyInfo(ImgTargetStatus& status, ImgErrInfo& info);

}  // namespace Protocol

// The busy word of a cloud writer's action, empty for the actions that keep
// nobody busy; a number outside the enumeration is logged and gives "".
void cloudStatusToTrgBusyStr(OVRE::Dedup::Cloud::Control::CLOUD_STATUS& status, std::string& word);
