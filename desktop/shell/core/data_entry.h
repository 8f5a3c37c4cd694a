#pragma once
// The controller's answer record: the version an answer belongs to, one page
// of a folder listing, and whether the version window holds a newer or an
// older version. A plain value, copied into every queued delivery.

#include <QDateTime>
#include <QList>
#include <QMetaType>

#include "desktop/api/backup_version.h"

struct DataEntry {
    QDateTime versionTime;  // null in answers that name no version
    ListFileResult fileResult;
    bool hasNextVersion = false;
    bool hasPreviousVersion = false;

    // A fresh record lists nothing, not even an existing folder.
    DataEntry() { fileResult.exists = false; }
};

Q_DECLARE_METATYPE(DataEntry)
Q_DECLARE_METATYPE(QList<DataEntry>)

// The types that cross between the controller thread and the GUI thread,
// under the names the queued connections look them up by.
void registerBrowseMetaTypes();
