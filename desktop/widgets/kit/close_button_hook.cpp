#include "desktop/widgets/kit/close_button_hook.h"

#include <QWidget>
#include <QWindow>

void SHAPISetCloseButtonOfWindowEnable(QWidget* widget, bool enable, void** reserved)
{
    Q_UNUSED(enable);
    Q_UNUSED(reserved);
    if (widget == nullptr) {
        return;
    }
    QWidget* window = widget->window();
    if (window == nullptr || window->windowHandle() == nullptr) {
        return;
    }
    // This platform's window decorations offer no switch for the close button.
}
