#pragma once
// Choosing a local backup target to open: the open-file dialog of the browse
// and welcome pages, and the rule that turns the chosen file into the path the
// controller opens.

#include <QString>

class QWidget;

// A chosen "<folder>/<name>.bkpi" stands for its target folder; any other
// file (a ".tsr", or ".BKPI" in capitals) is opened as chosen.
QString localTargetPathOf(const QString& chosen);

// Shows the open-file dialog for "*.bkpi *.tsr" and gives the path to open,
// or an empty text when the user cancelled.
QString askLocalTargetPath(QWidget* parent);
