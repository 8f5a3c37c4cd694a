/*
 * Builds the two text lines of one target row from a TargetInfo: a title of host and shortened
 * target name, and a detail line that reports a broken target, a target never backed up, or the
 * last backup's end time and how long it ran. Fixed phrases and unit names come from the string
 * table.
 */
#include "desktop/shell/target_lines.h"

#include <QDateTime>

#include "desktop/widgets/kit/strtable.h"

namespace {

const int kNameSuffixLength = 4;
const qint32 kSecondsPerMinute = 60;
const qint32 kSecondsPerHour = 3600;

}  // namespace

QString targetTitleLine(const TargetInfo& target)
{
    QString name = target.targetName;
    // Names shorter than four characters stay whole; "abcd" becomes empty.
    if (name.size() >= kNameSuffixLength) {
        name.chop(kNameSuffixLength);
    }
    return target.hostName + QStringLiteral(" : ") + name;
}

QString durationText(qint32 seconds)
{
    // Whole units rounded down, with strict bounds: 7260 gives 2 hours, 3600 gives 60 minutes and
    // 60 gives 60 seconds.
    if (seconds > kSecondsPerHour) {
        return QStringLiteral("%1 %2").arg(seconds / kSecondsPerHour).arg(StrTable::LoadStr(kStrHours));
    }
    if (seconds > kSecondsPerMinute) {
        return QStringLiteral("%1 %2").arg(seconds / kSecondsPerMinute).arg(StrTable::LoadStr(kStrMinutes));
    }
    return QStringLiteral("%1 %2").arg(seconds).arg(StrTable::LoadStr(kStrSeconds));
}

QString targetDetailLine(const TargetInfo& target)
{
    if (target.state == QLatin1String("broken")) {
        return StrTable::LoadStr(kStrDestinationCorrupted);
    }
    if (target.endTime == 0) {
        return StrTable::LoadStr(kStrNeverBackedUp);
    }
    const QString when =
        QDateTime::fromSecsSinceEpoch(target.endTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The portal's times are unsigned; their difference is read as signed seconds.
    const auto seconds = static_cast<qint32>(target.endTime - target.startTime);
    return QStringLiteral("%1: %2  %3: %4")
        .arg(StrTable::LoadStr(kStrLastBackup), when, StrTable::LoadStr(kStrDuration), durationText(seconds));
}
