/*
 * Builds a flat button that never takes focus. Its type selects a style sheet from DPIinfo, scaled
 * to the program's scale, and its icon is set at the pixmap's logical size.
 */
#include "desktop/widgets/kit/ovre_button.h"

#include <QSizePolicy>

#include "desktop/widgets/kit/dpi_info.h"

namespace {

// Style id of each button type; -1 for none.
int styleOfType(int type)
{
    static const int kStyles[] = {2, 3, 1, 5, 6, 7, 4};
    // Types outside the table, negative ones included, get -1, and the constructor then sets no
    // style sheet.
    if (type < 0 || type >= int(sizeof(kStyles) / sizeof(kStyles[0]))) {
        return -1;
    }
    return kStyles[type];
}

}  // namespace

OvreButton::OvreButton(const QString& text, int type)
{
    setText(text);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy());
    const int style = styleOfType(type);
    if (style >= 0) {
        DPIinfo* info = DPIinfo::getInstance();
        setStyleSheet(info->getScaledStyleSheet(info->getOrigStyleSheet(style, 0)));
    }
}

void OvreButton::setScaledIcon(int imageId)
{
    const QPixmap pixmap = DPIinfo::getInstance()->getScaledPixmap(imageId);
    setIcon(QIcon(pixmap));
    // The icon size comes from logicalSizeOf, not from the pixmap's pixel size.
    setIconSize(logicalSizeOf(pixmap));
}
