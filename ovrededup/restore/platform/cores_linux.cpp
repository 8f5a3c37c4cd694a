/*
 * Counts the CPUs in the process's affinity mask, falling back to hardware_concurrency when that
 * fails, and never returns below 1.
 */
#include "ovrededup/restore/platform/cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace RestorePlatform {

unsigned usableCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace RestorePlatform
