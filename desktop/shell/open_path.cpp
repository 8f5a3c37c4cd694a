/*
 * Maps a chosen path to an open-request path, replacing a ".bkpi" file with its folder.
 */
#include "desktop/shell/open_path.h"

#include "base/path/path_util.h"

QString openRequestPath(const QString& chosen)
{
    if (chosen.endsWith(QLatin1String(".bkpi"), Qt::CaseSensitive)) {
        return QString::fromUtf8(OVRE::Backup::Path::dirname(chosen.toUtf8().toStdString()).c_str());
    }
    return chosen;
}
