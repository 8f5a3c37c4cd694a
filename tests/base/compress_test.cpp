/*
 * Tests compress and decompress, which replace a string's contents in place, return a bool and
 * pick the codec by method number. The samples run from a single byte through random noise to
 * about 1 MiB of repetitive text. The tests check round trips, and that the output is the bare
 * zlib and LZ4 block format the libraries decode directly. They also check that methods of one
 * family read each other. Empty data, unknown methods, wrong raw lengths and damaged chunks are
 * covered too, with the data left unchanged and log lines captured by LogTail.
 */
#include <gtest/gtest.h>

#include <lz4.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "base/compress.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;

namespace {

// Later tests assume the LZ4 methods are numbered at or below COMPRESS_LZ4_HC and that the
// literals 1/2 and 3/4 name one family each.
const int kMethods[] = {COMPRESS_LZ4, COMPRESS_LZ4_HC, COMPRESS_ZLIB_1, COMPRESS_ZLIB_6};

std::vector<std::string> samples()
{
    // The fixed seed makes the noise the same on every run, so a failure reproduces.
    std::mt19937 rng(7);
    std::string noise(70000, '\0');
    for (char& c : noise) {
        // 70000 random bytes give the compressors data that does not compress.
        c = static_cast<char>(rng());
    }
    std::string text;
    // Grows until at least 1<<20 = 1048576 bytes. The line number is size % 97, so lines repeat
    // often and both compressors have much to find.
    while (text.size() < (1u << 20)) {
        text += "the chunk of a backed-up file, line " + std::to_string(text.size() % 97) + "\n";
    }
    // The order matters: tests take [2] as the short repeating string and back() as the large
    // text.
    return {"x", std::string(1, '\0'), "abcabcabcabcabcabcabcabc", noise, text};
}

// Takes data by value because compress works in place. A failed compress records a non-fatal
// failure and still returns data as it stands.
std::string packed(int method, std::string data)
{
    EXPECT_TRUE(compress(method, data)) << method;
    return data;
}

}  // namespace

TEST(Compress, EveryMethodRoundTrips)
{
    for (int method : kMethods) {
        for (const std::string& input : samples()) {
            std::string data = packed(method, input);
            // Decompress needs the original size, which this test passes as the raw length.
            ASSERT_TRUE(decompress(method, static_cast<int>(input.size()), data))
                << method << " size " << input.size();
            EXPECT_EQ(data, input) << method;
        }
    }
}

TEST(Compress, OutputIsTheBareLibraryFormat)
{
    const std::string input = samples().back();
    for (int method : {COMPRESS_ZLIB_1, COMPRESS_ZLIB_6}) {
        std::string data = packed(method, input);
        std::string plain(input.size(), '\0');
        // len goes in as the capacity of plain and comes back as the number of bytes written.
        uLongf len = plain.size();
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(&plain[0]), &len,
                             reinterpret_cast<const Bytef*>(data.data()), data.size()),
                  Z_OK);
        EXPECT_EQ(plain, input);
    }
    for (int method : {COMPRESS_LZ4, COMPRESS_LZ4_HC}) {
        std::string data = packed(method, input);
        std::string plain(input.size(), '\0');
        // LZ4_decompress_safe returns the decoded size or a negative error, so getting exactly
        // input.size() shows the output is a bare LZ4 block with no added header.
        ASSERT_EQ(LZ4_decompress_safe(data.data(), &plain[0], static_cast<int>(data.size()),
                                      static_cast<int>(plain.size())),
                  static_cast<int>(input.size()));
        EXPECT_EQ(plain, input);
    }
    // High compression does its job on text.
    EXPECT_LT(packed(COMPRESS_LZ4_HC, input).size(), packed(COMPRESS_LZ4, input).size());
    EXPECT_LT(packed(COMPRESS_ZLIB_6, input).size(), packed(COMPRESS_ZLIB_1, input).size());
}

TEST(Compress, MethodsOfOneFamilyReadEachOther)
{
    const std::string input = samples()[2];
    // Each method is paired with its sibling in both directions.
    const int pairs[][2] = {{1, 2}, {2, 1}, {3, 4}, {4, 3}};
    for (const auto& p : pairs) {
        std::string data = packed(p[0], input);
        ASSERT_TRUE(decompress(p[1], static_cast<int>(input.size()), data)) << p[0] << "->" << p[1];
        EXPECT_EQ(data, input);
    }
}

TEST(Compress, EmptyDataAndUnknownMethods)
{
    for (int method : kMethods) {
        std::string data;
        // Empty input stays empty for every method, and raw length 0 with empty data is accepted.
        EXPECT_TRUE(compress(method, data));
        EXPECT_TRUE(data.empty());
        EXPECT_TRUE(decompress(method, 0, data));
        EXPECT_TRUE(data.empty());
    }
    // LogTail captures log lines from here on, so an empty mine() shows unknown methods fail
    // without logging.
    TestSupport::LogTail log;
    std::string data = "abc";
    EXPECT_FALSE(compress(COMPRESS_NONE, data));
    // 5 lies just past the four methods listed in kMethods.
    EXPECT_FALSE(compress(5, data));
    EXPECT_FALSE(decompress(COMPRESS_NONE, 3, data));
    EXPECT_FALSE(decompress(5, 3, data));
    EXPECT_EQ(data, "abc");
    EXPECT_EQ(log.mine(), "");
}

TEST(Compress, BadRawLengthIsRefused)
{
    struct Row { int method; int rawLength; std::string data; };
    // Raw length 0 is refused here because the data "x" is not empty; with empty data, 0 is
    // accepted (see EmptyDataAndUnknownMethods).
    const Row rows[] = {{COMPRESS_ZLIB_1, 0, "x"}, {COMPRESS_LZ4, -1, ""}, {COMPRESS_LZ4, -5, "x"}};
    for (const Row& r : rows) {
        TestSupport::LogTail log;
        std::string data = r.data;
        EXPECT_FALSE(decompress(r.method, r.rawLength, data));
        EXPECT_EQ(data, r.data);
        EXPECT_TRUE(log.has("[err] base/compress.cpp:")) << log.mine();
        // The message carries the number, for example "Invalid raw length[-5]".
        EXPECT_TRUE(log.has("Invalid raw length[" + std::to_string(r.rawLength) + "]")) << log.mine();
    }
}

// The raw length comes from the chunk's index record: a chunk that unpacks to
// any other length is damaged, whichever way it is off.
TEST(Compress, OutputOfAnotherLengthIsRefused)
{
    const std::string input = samples()[2];
    const int len = static_cast<int>(input.size());
    for (int method : kMethods) {
        // The expected log message depends on the family, picked by comparing against
        // COMPRESS_LZ4_HC.
        const std::string message = method <= COMPRESS_LZ4_HC ? "failed to decompress chunk with lz4"
                                                              : "failed to decompress chunk with zlib";
        const std::string stored = packed(method, input);
        // Off by one short, off by one long, double, and far too small.
        for (int rawLength : {len - 1, len + 1, len * 2, 1}) {
            TestSupport::LogTail log;
            std::string data = stored;
            EXPECT_FALSE(decompress(method, rawLength, data)) << method << " raw " << rawLength;
            EXPECT_EQ(data, stored);
            EXPECT_TRUE(log.has(message)) << log.mine();
        }
        std::string empty;
        // Empty packed data with a non-zero raw length must also fail.
        EXPECT_FALSE(decompress(method, len, empty)) << method;
    }
}

TEST(Compress, DamagedChunksAreRefused)
{
    const std::string input = samples().back();
    for (int method : kMethods) {
        std::string truncated = packed(method, input);
        // Halving cuts the stream mid-way, so neither codec can finish.
        truncated.resize(truncated.size() / 2);
        EXPECT_FALSE(decompress(method, static_cast<int>(input.size()), truncated)) << method;
    }
    // zlib's Adler-32 trailer catches any flipped byte.
    for (int method : {COMPRESS_ZLIB_1, COMPRESS_ZLIB_6}) {
        std::string stored = packed(method, input);
        // Covers the header byte, a middle byte and the last byte, which lies in the checksum
        // trailer.
        for (size_t at : {size_t{0}, stored.size() / 2, stored.size() - 1}) {
            std::string data = stored;
            // XOR with 0xFF flips every bit of that byte.
            data[at] = static_cast<char>(data[at] ^ 0xFF);
            EXPECT_FALSE(decompress(method, static_cast<int>(input.size()), data)) << method << " at " << at;
        }
    }
}
