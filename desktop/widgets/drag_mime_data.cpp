/*
 * Passes every data request unchanged to QMimeData's own lookup.
 */
#include "desktop/widgets/drag_mime_data.h"

QVariant DragMimeData::retrieveData(const QString& mimeType, QVariant::Type type) const
{
    return QMimeData::retrieveData(mimeType, type);
}
