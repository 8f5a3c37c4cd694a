#pragma once
// The CRC-32 of index headers and records: the standard one, continued from a
// previous value (0 starts a fresh sum).

#include <cstddef>
#include <cstdint>

#include "base/checksum.h"

inline uint32_t indexCrc32(uint32_t crc, const void* data, size_t length)
{
    return ::crc32(crc, data, length);
}
