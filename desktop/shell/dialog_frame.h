#pragma once
// What the shell's small dialogs share: the program's name as title, its icon,
// and a title bar with a close button only.

class QDialog;

void setUpShellDialog(QDialog* dialog);
