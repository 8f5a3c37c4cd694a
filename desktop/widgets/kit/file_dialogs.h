#pragma once
// Qt's own file dialogs at the program's scale. Their columns are as wide as
// the scaled font needs; at Qt's size for 96 dpi a larger scale cut all but
// the names off. Each returns the empty text when the user cancels.

#include <QSize>
#include <QString>

class QFileDialog;
class QWidget;

// The size of a file dialog at scale 1.
constexpr int kFileDialogWidth = 640;
constexpr int kFileDialogHeight = 420;

// A file of one of the name filters ("*.bkpi *.tsr").
QString chooseExistingFile(QWidget* parent, const QString& title, const QString& filter);

// A folder, starting from `start` as Qt's folder dialog takes it.
QString chooseExistingFolder(QWidget* parent, const QString& title, const QString& start);

// The file dialog's size at the scale, shrunk as the main window is where it
// would not fit the primary screen's free area.
QSize scaledFileDialogSize();
