#pragma once
// The one mapping from the process-wide last error to the text a message sheet
// shows, translated into the interface language at the moment of the call.

#include <QString>

#include "base/error_code.h"

// Callable from any thread once the string table is filled. A code without a
// text of its own is logged and gives "Operation failed.".
QString getErrorString(OVRE::Backup::ErrorCode error_code);

// "<br>" and the file or folder the last error names, when that error is
// `error_code` and names one; else empty. The path is escaped for rich text.
QString errorPathLine(OVRE::Backup::ErrorCode error_code);

// Hands the copy, which sits below the interface, its texts: this mapping for
// a failure, and the texts of a partial copy and of a log file that cannot be
// written. Each is looked up when a copy ends, so it follows the catalogue
// installed then.
void installCopyTexts();
