#pragma once
// The engine tests' name for the shared log reader.
#include "support/log_tail.h"

namespace TestSupport {
using EngineLog = LogTail;
}  // namespace TestSupport
