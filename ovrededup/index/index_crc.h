#pragma once
// The CRC-32 of index headers and records: the standard one, continued from a
// previous value (0 starts a fresh sum).

#include <zlib.h>

#include <cstddef>
#include <cstdint>

inline uint32_t indexCrc32(uint32_t crc, const void* data, size_t length)
{
    return static_cast<uint32_t>(::crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
}
