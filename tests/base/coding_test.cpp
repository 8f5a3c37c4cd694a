#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/coding.h"

using namespace OVRE::Backup;

namespace {

constexpr unsigned char kOrdered[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
// Fields are decoded at compile time too.
static_assert(decodeBE16(kOrdered) == 0x0102, "big-endian 16");
static_assert(decodeBE32(kOrdered) == 0x01020304u, "big-endian 32");
static_assert(decodeBE64(kOrdered) == 0x0102030405060708ull, "big-endian 64");
static_assert(decodeLE16(kOrdered) == 0x0201, "little-endian 16");
static_assert(decodeLE32(kOrdered) == 0x04030201u, "little-endian 32");
static_assert(decodeLE64(kOrdered) == 0x0807060504030201ull, "little-endian 64");

struct Row {
    std::string bytes;  // 8 bytes; char is signed here, so high bits show sign-extension bugs
    uint16_t be16;
    uint32_t be32;
    uint64_t be64;
    uint16_t le16;
    uint32_t le32;
    uint64_t le64;
};

const Row kRows[] = {
    {std::string(8, '\0'), 0, 0, 0, 0, 0, 0},
    {std::string(8, '\xFF'), 0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull},
    {std::string("\x80\x00\x00\x00\x00\x00\x00\x01", 8), 0x8000, 0x80000000u, 0x8000000000000001ull, 0x0080,
     0x00000080u, 0x0100000000000080ull},
    {std::string("\x7F\xFE\x80\x81\xC3\x00\x01\xE2", 8), 0x7FFE, 0x7FFE8081u, 0x7FFE8081C30001E2ull, 0xFE7F,
     0x8180FE7Fu, 0xE20100C38180FE7Full},
    {std::string("\x00\x80\x00\x80\x00\x80\x00\x80", 8), 0x0080, 0x00800080u, 0x0080008000800080ull, 0x8000,
     0x80008000u, 0x8000800080008000ull},
};

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

}  // namespace

TEST(Coding, DecodesEveryWidthAndOrderFromAnyByteTypeAndAlignment)
{
    for (const Row& r : kRows) {
        const std::string at = hexOf(r.bytes);
        const unsigned char* u = reinterpret_cast<const unsigned char*>(r.bytes.data());
        EXPECT_EQ(decodeBE16(r.bytes.data()), r.be16) << at;
        EXPECT_EQ(decodeBE32(r.bytes.data()), r.be32) << at;
        EXPECT_EQ(decodeBE64(r.bytes.data()), r.be64) << at;
        EXPECT_EQ(decodeLE16(r.bytes.data()), r.le16) << at;
        EXPECT_EQ(decodeLE32(r.bytes.data()), r.le32) << at;
        EXPECT_EQ(decodeLE64(r.bytes.data()), r.le64) << at;
        EXPECT_EQ(decodeBE64(u), r.be64) << at;
        EXPECT_EQ(decodeLE32(u), r.le32) << at;

        // The same field read at every misalignment of a larger buffer.
        for (size_t shift = 1; shift < 8; ++shift) {
            const std::string padded = std::string(shift, '\x5A') + r.bytes;
            EXPECT_EQ(decodeBE64(padded.data() + shift), r.be64) << at << " shift " << shift;
            EXPECT_EQ(decodeLE32(padded.data() + shift), r.le32) << at << " shift " << shift;
        }
    }
}

TEST(Coding, EncodesTheBytesThatDecodeBack)
{
    for (const Row& r : kRows) {
        const std::string at = hexOf(r.bytes);
        char buf[10];
        std::string(10, '#').copy(buf, 10);
        encodeBE64(buf + 1, r.be64);
        EXPECT_EQ(std::string(buf, 10), "#" + r.bytes + "#") << at;
        encodeLE64(buf + 1, r.le64);
        EXPECT_EQ(std::string(buf, 10), "#" + r.bytes + "#") << at;
        encodeBE32(buf + 1, r.be32);
        EXPECT_EQ(std::string(buf + 1, 4), r.bytes.substr(0, 4)) << at;
        encodeLE32(buf + 1, r.le32);
        EXPECT_EQ(std::string(buf + 1, 4), r.bytes.substr(0, 4)) << at;
        encodeBE16(buf + 1, r.be16);
        EXPECT_EQ(std::string(buf + 1, 2), r.bytes.substr(0, 2)) << at;
        encodeLE16(buf + 1, r.le16);
        EXPECT_EQ(std::string(buf + 1, 2), r.bytes.substr(0, 2)) << at;
        EXPECT_EQ(buf[9], '#') << "nothing written past the field";
    }
}

TEST(Coding, RuntimeWidthsTakeTheirLowBytes)
{
    const std::string bytes("\x81\x02\xF3\x04\x05\x06\x07\x88", 8);
    struct WidthRow {
        size_t width;
        uint64_t value;
    };
    const WidthRow rows[] = {
        {0, 0},
        {1, 0x81},
        {2, 0x8102},
        {4, 0x8102F304u},
        {8, 0x8102F30405060788ull},
    };
    for (const WidthRow& r : rows) {
        EXPECT_EQ(decodeBE(bytes.data(), r.width), r.value) << r.width;
        char buf[10];
        std::string(10, '#').copy(buf, 10);
        // High bits beyond the width are dropped, as a field of that width holds no more.
        encodeBE(buf + 1, r.width, r.value | (r.width < 8 ? 0xAB00000000000000ull : 0));
        EXPECT_EQ(std::string(buf + 1, r.width), bytes.substr(0, r.width)) << r.width;
        EXPECT_EQ(buf[1 + r.width], '#') << r.width;
    }
}
