// A library that keeps an allocation only in its own static data, as Mesa's
// GL driver keeps its CPU details: unloaded before the process ends, the
// allocation reads as a leak that names no module.
#include <cstdlib>

extern "C" {
void* ovre_held_allocation = nullptr;
}

namespace {

__attribute__((constructor)) void holdAllocation()
{
    ovre_held_allocation = std::malloc(128);
}

}  // namespace
