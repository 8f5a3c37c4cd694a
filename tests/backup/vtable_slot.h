#pragma once
// The vtable slot of a virtual member function, read from its pointer-to-member
// under the Itanium C++ ABI, so a test can hold an interface to its fixed order.
// Slot 0 is the first entry after the address point (the complete destructor
// when the destructor is declared first). -1 for a non-virtual function.

#include <cstddef>
#include <cstring>

namespace TestSlots {

template <typename MemberFunction>
long slotOf(MemberFunction function)
{
    static_assert(sizeof(MemberFunction) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointers only");
    std::ptrdiff_t parts[2];
    std::memcpy(parts, &function, sizeof(parts));
#if defined(__arm__) || defined(__aarch64__)
    // ARM keeps the virtual flag in the adjustment word.
    return (parts[1] & 1) ? static_cast<long>(parts[0] / static_cast<std::ptrdiff_t>(sizeof(void*))) : -1;
#else
    return (parts[0] & 1) ? static_cast<long>((parts[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*))) : -1;
#endif
}

}  // namespace TestSlots
