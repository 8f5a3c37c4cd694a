/*
 * Checks the ported base64 routines. When the output buffer is too small for the text and its
 * terminating zero, the encoders fail and record an error code and a source name, read back
 * through KLIBCErrGet and KLIBCErrorGetFile. The full encoder stops at the buffer size and, when
 * asked, at a zero byte. The decoder accepts only the standard alphabet and reports how many bytes
 * it wrote. The table maps an index through its low six bits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/ovre_sdk_porting/base64/klibc_base64.h"
#include "base/ovre_sdk_porting/klibc_error.h"

namespace {

// The source name the error state must record after a failed encode.
const char kEncoderSource[] = "ovre_sdk_porting/base64/base64_encode_one_line";

}  // namespace

TEST(KlibcBase64, EncodeChecksTheOutputSize)
{
    const unsigned char three[3] = {0xFF, 0xFF, 0xFF};
    char out[16];
    // The error state is cleared first, so the code read back can only come from the call under
    // test.
    KLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(KLIBCBase64SzEncode(three, 3, out, 4), 0);
    EXPECT_EQ(KLIBCErrGet(), 0xFB00);
    EXPECT_STREQ(KLIBCErrorGetFile(), kEncoderSource);
    EXPECT_EQ(KLIBCBase64SzEncode(three, 3, out, 0), 0);
    EXPECT_EQ(KLIBCErrGet(), 0xFB00);

    memset(out, 'z', sizeof(out));
    // Three bytes encode to four characters, so five bytes (text plus terminating zero) is the
    // smallest capacity that succeeds. The buffer is filled with z beforehand to show that the
    // zero is actually written.
    ASSERT_EQ(KLIBCBase64SzEncode(three, 3, out, 5), 1);
    EXPECT_EQ(std::string(out, 5), std::string("////\0", 5));  // standard alphabet: "/" is 63

    const unsigned char four[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(KLIBCBase64SzEncode(four, 4, out, 8), 0);
    // Four bytes need two padded groups, which is eight characters plus the zero: capacity 8 fails
    // and 9 succeeds.
    ASSERT_EQ(KLIBCBase64SzEncode(four, 4, out, 9), 1);
    EXPECT_STREQ(out, "YWJjZA==");

    KLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(KLIBCBase64SzEncode(nullptr, 3, out, 16), 0);
    EXPECT_EQ(KLIBCErrGet(), 0x0D00);
    EXPECT_EQ(KLIBCBase64SzEncode(three, 3, nullptr, 16), 0);
    EXPECT_EQ(KLIBCErrGet(), 0x0D00);
    EXPECT_STREQ(KLIBCErrorGetFile(), kEncoderSource);
}

TEST(KlibcBase64, FullEncoderCutsAtTheBufferAndAtZeroBytes)
{
    const unsigned char data[9] = {'a', 'b', 'c', 0, 'e', 'f', 'g', 'h', 'i'};
    char out[32];
    // A ten-byte buffer holds two groups and the zero, so only abc and the zero byte with ef are
    // encoded. With the last argument 0, the zero byte is encoded like any other byte.
    ASSERT_EQ(KLIBCBase64SzEncodeFull(data, 9, out, 10, 0), 1);
    EXPECT_STREQ(out, "YWJjAGVm");  // two groups and the zero byte
    ASSERT_EQ(KLIBCBase64SzEncodeFull(data, 9, out, sizeof(out), 0), 1);
    EXPECT_STREQ(out, "YWJjAGVmZ2hp");
    // With the last argument 1, input that starts at the zero byte gives empty text.
    ASSERT_EQ(KLIBCBase64SzEncodeFull(data + 3, 6, out, sizeof(out), 1), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(KLIBCBase64SzEncodeFull(nullptr, 9, out, sizeof(out), 0), 0);

    // The one-line encoder stops before the zero byte at index 3; the buffer encoder does not.
    EXPECT_STREQ(KLIBCBase64SzEncodeOneLine(data, 9), "YWJj");
    EXPECT_STREQ(KLIBCBase64SzEncodeBuffer(data, 9), "YWJjAGVmZ2hp");
    EXPECT_EQ(KLIBCBase64SzEncodeBuf(nullptr, 9, 0), nullptr);

    std::string big(3000, 'x');
    // The expected length is 2301 / 3 = 767 groups of four, or 3068 characters, well short of the
    // 4000 that all 3000 bytes would take.
    EXPECT_EQ(strlen(KLIBCBase64SzEncodeBuffer(big.data(), static_cast<int>(big.size()))), 2301u / 3 * 4);
}

TEST(KlibcBase64, DecodeUsesTheStandardAlphabet)
{
    struct Row { std::string text; unsigned long capacity; int ok; std::string bytes; };
    // capacity is the room passed in size. After the call, size holds the number of bytes written,
    // even on failure: the URL-safe __8= writes nothing, capacity 3 keeps abc, and a cut-short
    // last group still yields abcd.
    const Row rows[] = {
        {"//8=", 8, 1, "\xff\xff"},
        {"__8=", 8, 0, ""},
        {"YWJjZA==", 8, 1, "abcd"},
        {"YWJjZA==", 3, 0, "abc"},
        {"YWJjZA=", 8, 0, "abcd"},     // the last group is cut short
        {"", 8, 1, ""},
    };
    for (const Row& r : rows) {
        unsigned char out[16] = {};
        unsigned long size = r.capacity;
        EXPECT_EQ(KLIBCBase64Decode(r.text.data(), r.text.size(), out, &size), r.ok) << r.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), r.bytes) << r.text;
    }
    unsigned long size = 8;
    EXPECT_EQ(KLIBCBase64Decode(nullptr, 4, nullptr, &size), 0);
}

TEST(KlibcBase64, TableTakesTheLowSixBits)
{
    EXPECT_EQ(KLIBCBase64Table(0), 'A');
    EXPECT_EQ(KLIBCBase64Table(62), '+');
    EXPECT_EQ(KLIBCBase64Table(63), '/');
    // 64 has low six bits of 0, so it maps to the same character as 0.
    EXPECT_EQ(KLIBCBase64Table(64), 'A');
}
