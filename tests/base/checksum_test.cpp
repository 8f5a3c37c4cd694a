/*
 * Checks the project's crc32 against the well-known CRC-32 check value and published results,
 * across unaligned starts and split buffers, and against zlib's crc32 of the same name. It also
 * checks the MD5 helpers against published digests. getMD5 yields 16 raw bytes, and getMD5Hex
 * appends lowercase hex to its output string. getFileMD5 hashes a file's bytes. Refused or failing
 * calls return false and leave the output as it was, and file failures log a line tagged with
 * checksum.cpp.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "hex.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

TEST(Crc32, CheckValueAtEveryAlignmentAndSplit)
{
    const std::string digits = "123456789";
    std::vector<char> storage(digits.size() + 16);
    // Starts the text at offsets 0 through 15 of the buffer, so every alignment a word-at-a-time
    // loop could meet is covered.
    for (size_t align = 0; align < 16; ++align) {
        char* buf = storage.data() + align;
        std::copy(digits.begin(), digits.end(), buf);
        EXPECT_EQ(crc32(0u, static_cast<const void*>(buf), digits.size()), 0xCBF43926u) << align;
        for (size_t cut = 0; cut <= digits.size(); ++cut) {
            uint32_t first = crc32(0u, static_cast<const void*>(buf), cut);
            // Passing the first part's result as the seed continues the CRC, so any split gives
            // the whole-buffer value. Cuts 0 and 9 cover an empty first or second part.
            uint32_t whole = crc32(first, static_cast<const void*>(buf + cut), digits.size() - cut);
            EXPECT_EQ(whole, 0xCBF43926u) << "align " << align << " cut " << cut;
        }
    }
}

TEST(Crc32, EmptyBufferGivesThePreviousValue)
{
    // A zero length returns the seed unchanged, even with a null pointer.
    EXPECT_EQ(crc32(0u, static_cast<const void*>(nullptr), 0), 0u);
    EXPECT_EQ(crc32(0xDEADBEEFu, static_cast<const void*>("x"), 0), 0xDEADBEEFu);
}

TEST(Crc32, PublishedValues)
{
    struct Row { const char* input; uint32_t crc; };
    const Row rows[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(crc32(0u, static_cast<const void*>(r.input), strlen(r.input)), r.crc) << r.input;
    }
}

// zlib's crc32 and ours share the name at global scope; a unit that includes
// both headers reaches each one by its own argument types.
TEST(Crc32, BothOverloadsReachableFromOneUnit)
{
    // The explicit function-pointer types pick each overload, since both are named crc32 at global
    // scope.
    uint32_t (*ours)(uint32_t, const void*, size_t) = &crc32;
    uLong (*theirs)(uLong, const Bytef*, uInt) = &::crc32;
    EXPECT_NE(reinterpret_cast<void*>(ours), reinterpret_cast<void*>(theirs));

    std::vector<unsigned char> data(300);
    for (size_t i = 0; i < data.size(); ++i) {
        // The byte pattern wraps modulo 256 and is not a run of equal bytes.
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    }
    // Lengths 0, 37, 74 and so on up to 296, all with the same non-zero seed, must give equal
    // results.
    for (size_t len = 0; len <= data.size(); len += 37) {
        uLong zlibValue = ::crc32(0x12345678UL, static_cast<const Bytef*>(data.data()), static_cast<uInt>(len));
        uint32_t ourValue = crc32(uint32_t{0x12345678u}, static_cast<const void*>(data.data()), size_t{len});
        EXPECT_EQ(ourValue, static_cast<uint32_t>(zlibValue)) << len;
    }
}

TEST(Md5, PublishedVectors)
{
    struct Row { const char* input; const char* digest; };
    const Row rows[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Row& r : rows) {
        std::string raw, text = "prefix:";
        ASSERT_TRUE(getMD5(r.input, raw)) << r.input;
        EXPECT_EQ(raw.size(), 16u);
        EXPECT_EQ(TestHex::toHex(raw), r.digest) << r.input;
        ASSERT_TRUE(getMD5Hex(r.input, text));
        EXPECT_EQ(text, std::string("prefix:") + r.digest);
    }
}

TEST(Md5, EmptyInputIsRefusedAndOutputKept)
{
    std::string out = "keep";
    EXPECT_FALSE(getMD5("", out));
    EXPECT_EQ(out, "keep");
    EXPECT_FALSE(getMD5Hex("", out));
    EXPECT_EQ(out, "keep");
}

TEST(Md5, FileDigestMatchesTheTextDigest)
{
    TestSupport::TempDir dir;
    std::string out;

    // An empty file is accepted and gives the empty-input digest, even though getMD5 refuses an
    // empty string.
    TestSupport::writeFileBytes(dir.path() + "/empty", "");
    ASSERT_TRUE(getFileMD5(dir.path() + "/empty", out));
    EXPECT_EQ(TestHex::toHex(out), "d41d8cd98f00b204e9800998ecf8427e");

    // Several read blocks and a short last one.
    std::string big;
    // 3 * 4096 + 123 = 12411 bytes.
    for (int i = 0; i < 3 * 4096 + 123; ++i) {
        big += static_cast<char>(i * 17);
    }
    TestSupport::writeFileBytes(dir.path() + "/big", big);
    std::string expected;
    ASSERT_TRUE(getMD5(big, expected));
    ASSERT_TRUE(getFileMD5(dir.path() + "/big", out));
    EXPECT_EQ(out, expected);
}

TEST(Md5, FileFailuresAreLoggedAndKeepOutput)
{
    TestSupport::TempDir dir;
    std::string out = "keep";
    TestSupport::LogTail log;
    EXPECT_FALSE(getFileMD5(dir.path() + "/missing", out));
    EXPECT_TRUE(log.has("[err] base/checksum.cpp:")) << log.mine();
    EXPECT_TRUE(log.has("failed to open file[" + dir.path() + "/missing], No such file or directory"))
        << log.mine();

    // A folder opens read-only but cannot be read.
    EXPECT_FALSE(getFileMD5(dir.path(), out));
    EXPECT_TRUE(log.has("failed to read flie[" + dir.path() + "], Is a directory")) << log.mine();
    EXPECT_EQ(out, "keep");
}
