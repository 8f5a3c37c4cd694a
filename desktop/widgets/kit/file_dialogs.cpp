/*
 * Runs Qt's file dialog modally, returning the first selected path. The dialog's size comes from
 * the program's DPI scale and is fitted to the primary screen. Each chooser sets up a dialog on
 * the stack and hands it to runDialog, which sizes it and runs it.
 */
#include "desktop/widgets/kit/file_dialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/screen_fit.h"

namespace {

QString runDialog(QFileDialog& dialog)
{
    // The dialog is sized before exec so it opens at the scaled size. value(0) gives an empty
    // string when nothing was selected.
    dialog.resize(scaledFileDialogSize());
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.selectedFiles().value(0);
}

}  // namespace

QSize scaledFileDialogSize()
{
    const double scale = DPIinfo::getInstance()->getDPI();
    // The product is truncated. At scale 1.5 this gives 960 by 630 before fitting.
    const QSize size(int(kFileDialogWidth * scale), int(kFileDialogHeight * scale));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the unfitted size is returned as it is.
    return screen != nullptr ? fittedWindowSize(size, screen->availableGeometry().size()) : size;
}

QString chooseExistingFile(QWidget* parent, const QString& title, const QString& filter)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runDialog(dialog);
}

QString chooseExistingFolder(QWidget* parent, const QString& title, const QString& start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    return runDialog(dialog);
}
