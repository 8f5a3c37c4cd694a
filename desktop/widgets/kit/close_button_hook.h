#pragma once
// The window's close button while a sheet runs. Only the desktop of the first
// platform could switch it off; elsewhere the sheets' own close filter does the
// work and this stays a stand-in with the same entry.

class QWidget;

// Looks up the handle of the widget's window and changes nothing here;
// `reserved` is never read. A null widget or one without a window is ignored.
void SHAPISetCloseButtonOfWindowEnable(QWidget* widget, bool enable, void** reserved);
