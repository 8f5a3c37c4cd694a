#pragma once
// How many cores the restore may keep busy: the ones the process may run on
// (its CPU affinity, which `taskset` or a container narrows), not the ones
// the machine has.

namespace RestorePlatform {

// At least 1.
unsigned usableCores();

}  // namespace RestorePlatform
