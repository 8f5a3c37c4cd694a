/*
 * Turns the file picked in the open dialog into the path the controller opens. Only a name ending
 * in ".bkpi", in that exact case, is reduced to its folder through the path utility's dirname.
 */
#include "desktop/widgets/local_target_choice.h"

#include "base/path/path_util.h"
#include "desktop/widgets/kit/file_dialogs.h"
#include "desktop/widgets/kit/strtable.h"

QString localTargetPathOf(const QString& chosen)
{
    if (!chosen.endsWith(QLatin1String(".bkpi"), Qt::CaseSensitive)) {
        return chosen;
    }
    return QString::fromStdString(OVRE::Backup::Path::dirname(chosen.toStdString()));
}

QString askLocalTargetPath(QWidget* parent)
{
    const QString chosen = chooseExistingFile(parent, StrTable::LoadStr(kStrBrowseLocalTitle),
                                              QStringLiteral("*.bkpi *.tsr"));
    if (chosen.isEmpty()) {
        return QString();
    }
    return localTargetPathOf(chosen);
}
