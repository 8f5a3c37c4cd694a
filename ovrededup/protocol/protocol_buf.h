#pragma once
// A byte buffer handed over raw, without a message around it.

#include <cstddef>

namespace Protocol {

struct ProtocolBuf {
    const char* data = nullptr;
    size_t length = 0;
};

}  // namespace Protocol
