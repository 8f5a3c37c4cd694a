/*
 * A tool button that switches among four stored icons on mouse press, release, enter and leave,
 * and on show or a change of enabled state. setAllIcon fills all four icons and fixes iconSize_,
 * while each single-state setter replaces one icon. showIcon applies iconSize_ every time it shows
 * an icon. Each mouse handler changes the icon only while the button is enabled, then passes the
 * event on to QToolButton.
 */
#include "desktop/widgets/kit/ovre_icon_button.h"

#include <QEvent>
#include <QSizePolicy>

#include "desktop/widgets/kit/dpi_info.h"

namespace {

QIcon iconOf(int imageId)
{
    return QIcon(DPIinfo::getInstance()->getScaledPixmap(imageId));
}

}  // namespace

OvreIconButton::OvreIconButton(int imageId)
{
    setAllIcon(imageId);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setSizePolicy(QSizePolicy());
    setFocusPolicy(Qt::NoFocus);
    DPIinfo* info = DPIinfo::getInstance();
    setStyleSheet(info->getScaledStyleSheet(info->getOrigStyleSheet(5, 0)));
    // A menu attached later drops down on the first press.
    setPopupMode(QToolButton::InstantPopup);
}

void OvreIconButton::setAllIcon(int imageId)
{
    // One pixmap serves every state until a single-state setter replaces one of them.
    const QPixmap pixmap = DPIinfo::getInstance()->getScaledPixmap(imageId);
    normalIcon_ = QIcon(pixmap);
    pressIcon_ = normalIcon_;
    hoverIcon_ = normalIcon_;
    disableIcon_ = normalIcon_;
    iconSize_ = logicalSizeOf(pixmap);
    setIcon(normalIcon_);
}

void OvreIconButton::setPressIcon(int imageId)
{
    pressIcon_ = iconOf(imageId);
}

void OvreIconButton::setHoverIcon(int imageId)
{
    hoverIcon_ = iconOf(imageId);
}

void OvreIconButton::setDisableIcon(int imageId)
{
    disableIcon_ = iconOf(imageId);
}

void OvreIconButton::showIcon(const QIcon& icon)
{
    setIcon(icon);
    // The size is set along with every icon, so an icon from a single-state setter still shows at
    // the size fixed by setAllIcon.
    setIconSize(iconSize_);
}

void OvreIconButton::showRestingIcon()
{
    showIcon(isEnabled() ? normalIcon_ : disableIcon_);
}

void OvreIconButton::mousePressEvent(QMouseEvent* event)
{
    if (isEnabled()) {
        showIcon(pressIcon_);
    }
    QToolButton::mousePressEvent(event);
}

void OvreIconButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Back to normal even with the pointer still over the button: hover shows
    // again only when the pointer leaves and comes back.
    if (isEnabled()) {
        showIcon(normalIcon_);
    }
    QToolButton::mouseReleaseEvent(event);
}

void OvreIconButton::enterEvent(QEvent* event)
{
    if (isEnabled()) {
        showIcon(hoverIcon_);
    }
    QToolButton::enterEvent(event);
}

void OvreIconButton::leaveEvent(QEvent* event)
{
    if (isEnabled()) {
        showIcon(normalIcon_);
    }
    QToolButton::leaveEvent(event);
}

void OvreIconButton::showEvent(QShowEvent* event)
{
    // A button that was disabled while hidden shows its disabled icon as soon as it appears.
    showRestingIcon();
    QToolButton::showEvent(event);
}

void OvreIconButton::changeEvent(QEvent* event)
{
    // A change of enabled state replaces any press or hover icon with the resting one for the new
    // state.
    if (event->type() == QEvent::EnabledChange) {
        showRestingIcon();
    }
    QToolButton::changeEvent(event);
}
