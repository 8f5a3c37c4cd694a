#pragma once
// Small stateless helpers of the restore road: which generation a peer's
// software version belongs to and the worker count.

#include "header.pb.h"
#include "soft_version.pb.h"

// The generation (0 to 11) of a peer's version: 1 for 1.x and for 0.12 on,
// 2 for 0.1 and 0.2, 3 to 11 for 0.3 to 0.11; 0, with a log line, for a
// version that cannot be placed (a negative major, or 0.0 and below).
int getNavosVersion(const SoftVersion& version);

namespace Protocol {

int GetMaxWorkers(int cores);

}  // namespace Protocol
