#pragma once
// The one mapping from the process-wide last error to the text a message sheet
// shows, translated into the interface language at the moment of the call.

#include <QString>

#include "base/error_code.h"

// Callable from any thread once the string table is filled. A code without a
// text of its own is logged and gives "Operation failed.".
QString getErrorString(OVRE::Backup::ErrorCode error_code);
