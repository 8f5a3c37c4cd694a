#include "desktop/widgets/local_target_choice.h"

#include <QFileDialog>

#include "base/path/path_util.h"
#include "desktop/widgets/kit/strtable.h"

namespace {

}  // namespace

QString localTargetPathOf(const QString& chosen)
{
    if (!chosen.endsWith(QLatin1String(".bkpi"), Qt::CaseSensitive)) {
        return chosen;
    }
    return QString::fromStdString(OVRE::Backup::Path::dirname(chosen.toStdString()));
}

QString askLocalTargetPath(QWidget* parent)
{
    const QString chosen = QFileDialog::getOpenFileName(parent, StrTable::LoadStr(kStrBrowseLocalTitle), QString(),
                                                        "*.bkpi *.tsr");
    if (chosen.isEmpty()) {
        return QString();
    }
    return localTargetPathOf(chosen);
}
