#pragma once
// The one home of fixed-width integer coding: big- and little-endian fields of
// 16, 32 and 64 bits read from and written to a byte pointer, and big-endian
// fields of 1 to 8 bytes for the formats whose width is a runtime value. The
// pointer is of any byte type (char, unsigned char, signed char), needs no
// alignment, and every shift is done on unsigned values.

#include <cstddef>
#include <cstdint>

namespace OVRE {
namespace Backup {

namespace CodingDetail {

template <typename Byte>
constexpr void checkByte()
{
    static_assert(sizeof(Byte) == 1, "fields are coded from and to bytes");
}

template <typename Byte>
constexpr uint64_t decodeBigEndian(const Byte* p, size_t width)
{
    checkByte<Byte>();
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    }
    return value;
}

template <typename Byte>
constexpr uint64_t decodeLittleEndian(const Byte* p, size_t width)
{
    checkByte<Byte>();
    uint64_t value = 0;
    for (size_t i = width; i > 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(p[i - 1]);
    }
    return value;
}

template <typename Byte>
constexpr void encodeBigEndian(Byte* p, size_t width, uint64_t value)
{
    checkByte<Byte>();
    for (size_t i = width; i > 0; --i) {
        p[i - 1] = static_cast<Byte>(static_cast<unsigned char>(value & 0xFF));
        value >>= 8;
    }
}

template <typename Byte>
constexpr void encodeLittleEndian(Byte* p, size_t width, uint64_t value)
{
    checkByte<Byte>();
    for (size_t i = 0; i < width; ++i) {
        p[i] = static_cast<Byte>(static_cast<unsigned char>(value & 0xFF));
        value >>= 8;
    }
}

}  // namespace CodingDetail

// Big-endian (network order) fields.
template <typename Byte>
constexpr uint16_t decodeBE16(const Byte* p)
{
    return static_cast<uint16_t>(CodingDetail::decodeBigEndian(p, 2));
}
template <typename Byte>
constexpr uint32_t decodeBE32(const Byte* p)
{
    return static_cast<uint32_t>(CodingDetail::decodeBigEndian(p, 4));
}
template <typename Byte>
constexpr uint64_t decodeBE64(const Byte* p)
{
    return CodingDetail::decodeBigEndian(p, 8);
}
template <typename Byte>
constexpr void encodeBE16(Byte* p, uint16_t value)
{
    CodingDetail::encodeBigEndian(p, 2, value);
}
template <typename Byte>
constexpr void encodeBE32(Byte* p, uint32_t value)
{
    CodingDetail::encodeBigEndian(p, 4, value);
}
template <typename Byte>
constexpr void encodeBE64(Byte* p, uint64_t value)
{
    CodingDetail::encodeBigEndian(p, 8, value);
}

// Little-endian fields.
template <typename Byte>
constexpr uint16_t decodeLE16(const Byte* p)
{
    return static_cast<uint16_t>(CodingDetail::decodeLittleEndian(p, 2));
}
template <typename Byte>
constexpr uint32_t decodeLE32(const Byte* p)
{
    return static_cast<uint32_t>(CodingDetail::decodeLittleEndian(p, 4));
}
template <typename Byte>
constexpr uint64_t decodeLE64(const Byte* p)
{
    return CodingDetail::decodeLittleEndian(p, 8);
}
template <typename Byte>
constexpr void encodeLE16(Byte* p, uint16_t value)
{
    CodingDetail::encodeLittleEndian(p, 2, value);
}
template <typename Byte>
constexpr void encodeLE32(Byte* p, uint32_t value)
{
    CodingDetail::encodeLittleEndian(p, 4, value);
}
template <typename Byte>
constexpr void encodeLE64(Byte* p, uint64_t value)
{
    CodingDetail::encodeLittleEndian(p, 8, value);
}

// A big-endian field of `width` bytes, 1 to 8 (0 reads as 0 and writes nothing).
template <typename Byte>
constexpr uint64_t decodeBE(const Byte* p, size_t width)
{
    return CodingDetail::decodeBigEndian(p, width < 8 ? width : 8);
}
template <typename Byte>
constexpr void encodeBE(Byte* p, size_t width, uint64_t value)
{
    CodingDetail::encodeBigEndian(p, width < 8 ? width : 8, value);
}

}  // namespace Backup
}  // namespace OVRE
