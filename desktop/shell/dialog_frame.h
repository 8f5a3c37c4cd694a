#pragma once
// What the shell's small dialogs share: the program's name as title, its icon,
// a title bar with a close button only, and their place over the main window.

class QDialog;
class QWidget;

void setUpShellDialog(QDialog* dialog);

// Places a dialog, keeping its size, centred on a window.
void centreOn(QWidget* dialog, const QWidget* window);
