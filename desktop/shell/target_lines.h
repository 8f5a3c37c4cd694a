#pragma once
// The two text lines of one row of the cloud target wizard.

#include <QString>
#include <QtGlobal>

#include "desktop/api/target_info.h"

// Host name, " : " and the target name without its last four characters.
QString targetTitleLine(const TargetInfo& target);

// "Destination corrupted", "Never", or the last backup's time and duration.
QString targetDetailLine(const TargetInfo& target);

// A signed duration in seconds as "<number> <unit>" in whole hours, minutes or seconds.
QString durationText(qint32 seconds);
