/*
 * Tests the fixed-width and run-time-width big- and little-endian integer readers and writers.
 * Static asserts fix the byte order at compile time. A table of 8-byte patterns is then decoded
 * through both char and unsigned char pointers and at every misalignment. The same table values
 * are encoded into a buffer framed by sentinel bytes and compared byte for byte. A last test
 * covers decodeBigEndian and encodeBigEndian with widths chosen at run time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/coding.h"
#include "hex.h"

using namespace OVRE::Backup;

namespace {

// Ascending bytes show where each byte lands: big-endian 16 reads 0x01,0x02 as 0x0102, and
// little-endian reverses them to 0x0201.
constexpr unsigned char kOrdered[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
// Fields are decoded at compile time too.
static_assert(decodeBE<uint16_t>(kOrdered) == 0x0102, "big-endian 16");
static_assert(decodeBE<uint32_t>(kOrdered) == 0x01020304u, "big-endian 32");
static_assert(decodeBE<uint64_t>(kOrdered) == 0x0102030405060708ull, "big-endian 64");
static_assert(decodeLE<uint16_t>(kOrdered) == 0x0201, "little-endian 16");
static_assert(decodeLE<uint32_t>(kOrdered) == 0x04030201u, "little-endian 32");
static_assert(decodeLE<uint64_t>(kOrdered) == 0x0807060504030201ull, "little-endian 64");

// One hex pattern and the six values it must decode to; the encode test feeds the same values back
// and expects the same bytes.
struct Row {
    const char* hex;  // 8 bytes, read through (signed) char: high bits show sign-extension bugs
    uint16_t be16;
    uint32_t be32;
    uint64_t be64;
    uint16_t le16;
    uint32_t le32;
    uint64_t le64;
};

// The patterns are all zeros, all ones, the high bit at both ends, mixed bytes above 0x7F, and
// 0x80 alternating. For example, "8000000000000001" read little-endian 16 takes 0x80,0x00 and
// gives 0x0080.
const Row kRows[] = {
    {"0000000000000000", 0, 0, 0, 0, 0, 0},
    {"ffffffffffffffff", 0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull, 0xFFFF,
     0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull},
    {"8000000000000001", 0x8000, 0x80000000u, 0x8000000000000001ull, 0x0080,
     0x00000080u, 0x0100000000000080ull},
    {"7ffe8081c30001e2", 0x7FFE, 0x7FFE8081u, 0x7FFE8081C30001E2ull, 0xFE7F,
     0x8180FE7Fu, 0xE20100C38180FE7Full},
    {"0080008000800080", 0x0080, 0x00800080u, 0x0080008000800080ull, 0x8000,
     0x80008000u, 0x8000800080008000ull},
};

}  // namespace

TEST(Coding, DecodesEveryWidthAndOrderFromAnyByteTypeAndAlignment)
{
    for (const Row& r : kRows) {
        const std::string bytes = TestHex::fromHex(r.hex);
        const char* at = r.hex;
        // The same bytes behind an unsigned char pointer, so both byte types are decoded.
        const unsigned char* u = reinterpret_cast<const unsigned char*>(bytes.data());
        EXPECT_EQ(decodeBE<uint16_t>(bytes.data()), r.be16) << at;
        EXPECT_EQ(decodeBE<uint32_t>(bytes.data()), r.be32) << at;
        EXPECT_EQ(decodeBE<uint64_t>(bytes.data()), r.be64) << at;
        EXPECT_EQ(decodeLE<uint16_t>(bytes.data()), r.le16) << at;
        EXPECT_EQ(decodeLE<uint32_t>(bytes.data()), r.le32) << at;
        EXPECT_EQ(decodeLE<uint64_t>(bytes.data()), r.le64) << at;
        EXPECT_EQ(decodeBE<uint64_t>(u), r.be64) << at;
        EXPECT_EQ(decodeLE<uint32_t>(u), r.le32) << at;

        // The same field read at every misalignment of a larger buffer.
        for (size_t shift = 1; shift < 8; ++shift) {
            // Filler byte 0x5A pushes the field to offsets 1 through 7, none of them 8-byte
            // aligned.
            const std::string padded = std::string(shift, '\x5A') + bytes;
            EXPECT_EQ(decodeBE<uint64_t>(padded.data() + shift), r.be64) << at << " shift " << shift;
            EXPECT_EQ(decodeLE<uint32_t>(padded.data() + shift), r.le32) << at << " shift " << shift;
        }
    }
}

TEST(Coding, EncodesTheBytesThatDecodeBack)
{
    for (const Row& r : kRows) {
        const std::string bytes = TestHex::fromHex(r.hex);
        const char* at = r.hex;
        char buf[10];
        // Fills buf with '#' and writes the field at buf+1, so a stray byte written just before or
        // after the field shows up as a changed '#'.
        std::string(10, '#').copy(buf, 10);
        encodeBE<uint64_t>(buf + 1, r.be64);
        EXPECT_EQ(std::string(buf, 10), "#" + bytes + "#") << at;
        // Both row values come from the same hex, so writing le64 little-endian must give the same
        // bytes as writing be64 big-endian.
        encodeLE<uint64_t>(buf + 1, r.le64);
        EXPECT_EQ(std::string(buf, 10), "#" + bytes + "#") << at;
        encodeBE<uint32_t>(buf + 1, r.be32);
        EXPECT_EQ(std::string(buf + 1, 4), bytes.substr(0, 4)) << at;
        encodeLE<uint32_t>(buf + 1, r.le32);
        EXPECT_EQ(std::string(buf + 1, 4), bytes.substr(0, 4)) << at;
        encodeBE<uint16_t>(buf + 1, r.be16);
        EXPECT_EQ(std::string(buf + 1, 2), bytes.substr(0, 2)) << at;
        encodeLE<uint16_t>(buf + 1, r.le16);
        EXPECT_EQ(std::string(buf + 1, 2), bytes.substr(0, 2)) << at;
        EXPECT_EQ(buf[9], '#') << "nothing written past the field";
    }
}

TEST(Coding, RuntimeWidthsTakeTheirLowBytes)
{
    // The first byte 0x81 has its high bit set, so a sign-extension slip would show.
    const std::string bytes = TestHex::fromHex("8102f30405060788");
    struct WidthRow {
        size_t width;
        uint64_t value;
    };
    // Width 0 must decode to 0 and write nothing.
    const WidthRow rows[] = {
        {0, 0},
        {1, 0x81},
        {2, 0x8102},
        {4, 0x8102F304u},
        {8, 0x8102F30405060788ull},
    };
    for (const WidthRow& r : rows) {
        EXPECT_EQ(decodeBigEndian(bytes.data(), r.width), r.value) << r.width;
        char buf[10];
        std::string(10, '#').copy(buf, 10);
        // High bits beyond the width are dropped, as a field of that width holds no more.
        encodeBigEndian(buf + 1, r.width, r.value | (r.width < 8 ? 0xAB00000000000000ull : 0));
        EXPECT_EQ(std::string(buf + 1, r.width), bytes.substr(0, r.width)) << r.width;
        // The sentinel right after the field catches any overrun; for width 0 that is buf[1].
        EXPECT_EQ(buf[1 + r.width], '#') << r.width;
    }
}
