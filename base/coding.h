#pragma once
// The one home of fixed-width integer coding: unsigned fields of 16, 32 and 64
// bits in big- or little-endian order, read from and written to a byte pointer
// (decodeBE<uint32_t>(p), encodeLE<uint16_t>(p, v)), and big-endian fields of
// 1 to 8 bytes for formats whose width is a runtime value. The pointer is of
// any byte type (char, unsigned char, signed char) and needs no alignment;
// every shift is done on unsigned values.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace OVRE {
namespace Backup {

namespace CodingDetail {

template <typename T, typename Byte>
constexpr void checkField()
{
    static_assert(sizeof(Byte) == 1, "fields are coded from and to bytes");
    static_assert(std::is_same<T, uint16_t>::value || std::is_same<T, uint32_t>::value ||
                      std::is_same<T, uint64_t>::value,
                  "a fixed-width field is uint16_t, uint32_t or uint64_t");
}

// The bit position of byte i of a field of `width` bytes.
constexpr unsigned bitOf(size_t i, size_t width, bool bigEndian)
{
    return static_cast<unsigned>(8 * (bigEndian ? width - 1 - i : i));
}

template <typename Byte>
constexpr uint64_t decode(const Byte* p, size_t width, bool bigEndian)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << bitOf(i, width, bigEndian);
    }
    return value;
}

template <typename Byte>
constexpr void encode(Byte* p, size_t width, uint64_t value, bool bigEndian)
{
    for (size_t i = 0; i < width; ++i) {
        p[i] = static_cast<Byte>(static_cast<unsigned char>((value >> bitOf(i, width, bigEndian)) & 0xFF));
    }
}

constexpr bool kBigEndian = true;
constexpr bool kLittleEndian = false;

// Keeps T out of deduction: the field type is always named at the call.
template <typename T>
struct Named {
    using type = T;
};

}  // namespace CodingDetail

// A big-endian (network order) field of type T.
template <typename T, typename Byte>
constexpr T decodeBE(const Byte* p)
{
    CodingDetail::checkField<T, Byte>();
    return static_cast<T>(CodingDetail::decode(p, sizeof(T), CodingDetail::kBigEndian));
}
template <typename T, typename Byte>
constexpr void encodeBE(Byte* p, typename CodingDetail::Named<T>::type value)
{
    CodingDetail::checkField<T, Byte>();
    CodingDetail::encode(p, sizeof(T), value, CodingDetail::kBigEndian);
}

// A little-endian field of type T.
template <typename T, typename Byte>
constexpr T decodeLE(const Byte* p)
{
    CodingDetail::checkField<T, Byte>();
    return static_cast<T>(CodingDetail::decode(p, sizeof(T), CodingDetail::kLittleEndian));
}
template <typename T, typename Byte>
constexpr void encodeLE(Byte* p, typename CodingDetail::Named<T>::type value)
{
    CodingDetail::checkField<T, Byte>();
    CodingDetail::encode(p, sizeof(T), value, CodingDetail::kLittleEndian);
}

// A big-endian field of `width` bytes, at most 8 (a wider width counts as 8;
// 0 reads as 0 and writes nothing). Writing keeps the low `width` bytes.
template <typename Byte>
constexpr uint64_t decodeBigEndian(const Byte* p, size_t width)
{
    static_assert(sizeof(Byte) == 1, "fields are coded from and to bytes");
    return CodingDetail::decode(p, width < 8 ? width : 8, CodingDetail::kBigEndian);
}
template <typename Byte>
constexpr void encodeBigEndian(Byte* p, size_t width, uint64_t value)
{
    static_assert(sizeof(Byte) == 1, "fields are coded from and to bytes");
    CodingDetail::encode(p, width < 8 ? width : 8, value, CodingDetail::kBigEndian);
}

}  // namespace Backup
}  // namespace OVRE
