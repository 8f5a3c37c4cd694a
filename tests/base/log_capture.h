#pragma once
// The earlier name of the shared log reader.
#include "support/log_tail.h"

namespace TestLog {
using Capture = TestSupport::LogTail;
}  // namespace TestLog
