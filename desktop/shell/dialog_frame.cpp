/*
 * Gives the shell's dialogs a shared title, icon and close-only title bar, and centres a dialog on
 * a window from their geometries.
 */
#include "desktop/shell/dialog_frame.h"

#include <QDialog>
#include <QIcon>
#include <QLayout>
#include <QRect>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/strtable.h"

namespace {
const int kProgramIconImage = 63;
}  // namespace

void setUpShellDialog(QDialog* dialog)
{
    dialog->setWindowTitle(StrTable::LoadStr(kStrAppName));
    dialog->setWindowIcon(QIcon(DPIinfo::getInstance()->getScaledPixmap(kProgramIconImage)));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void centreOn(QWidget* dialog, const QWidget* window)
{
    // The size it will show at: a layout that needs more grows it on show.
    if (dialog->layout() != nullptr) {
        // Activating the layout first makes width() and height() the laid-out size rather than the
        // size before showing.
        dialog->layout()->activate();
    }
    const QRect frame = window->geometry();
    // Example: a window spanning x 100 to 899 has its centre at 499, so a dialog 300 wide moves to
    // x 349.
    const int left = (frame.left() + frame.right()) / 2 - static_cast<int>(dialog->width() / 2.0);
    const int top = (frame.top() + frame.bottom()) / 2 - static_cast<int>(dialog->height() / 2.0);
    dialog->move(left, top);
}
