/*
 * Registers every type that is queued between the controller and GUI threads, each under the name
 * its signal signature spells, which must happen before the first such delivery.
 */
#include "desktop/shell/core/data_entry.h"

#include <QDate>

#include "desktop/api/auth_info.h"
#include "desktop/api/backup_file.h"
#include "desktop/api/target_info.h"

void registerBrowseMetaTypes()
{
    qRegisterMetaType<BackupFile>("BackupFile");
    qRegisterMetaType<QList<QDate>>("QList<QDate>");
    qRegisterMetaType<DataEntry>("DataEntry");
    qRegisterMetaType<QList<DataEntry>>("QList<DataEntry>");
    qRegisterMetaType<AuthInfo>("AuthInfo");
    qRegisterMetaType<TargetInfo>("TargetInfo");
}
