#pragma once
// Names of backed-up entries are shown as they are: a tool tip or a button text
// would otherwise read "<b>" as markup and "&" as a shortcut mark.

#include <QString>

// The tool tip that shows `text` literally: unchanged unless Qt would take it
// for rich text, then escaped into a paragraph that keeps its blanks.
QString plainToolTip(const QString& text);

// The button or menu text that shows `text` literally ("&" doubled).
QString plainButtonText(QString text);
