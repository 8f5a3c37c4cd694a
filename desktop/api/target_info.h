#pragma once
// One backup target of a cloud account as the portal lists it.

#include <QMetaType>
#include <QString>
#include <QtGlobal>

struct TargetInfo {
    QString targetName;
    QString hostName;
    QString state;          // "broken" marks a damaged target
    quint32 startTime = 0;  // UNIX seconds
    quint32 endTime = 0;    // 0: never backed up
};

Q_DECLARE_METATYPE(TargetInfo)
