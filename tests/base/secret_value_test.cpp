/*
 * Checks sdk_encode and sdk_decode, which turn a text into a Base64 string of scrambled bytes (one
 * scrambled byte per text byte) and back again. sdk_decode returns an empty string and logs an
 * error when it cannot read a stored form. The later tests go down to the KLIBCCrypt porting layer
 * below these helpers. KLIBCCryptSzEncrypt and KLIBCCryptSzDecrypt check output sizes and null
 * arguments, and report through KLIBCErrGet and the log. The KLIBCCryptBuf* byte scrambler gives
 * the same bytes whether it encrypts, decrypts or works in place. Each check of the log builds a
 * LogTail just before the calls it watches.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/ovre_sdk_porting/base64/klibc_base64.h"
#include "base/ovre_sdk_porting/crypt/klibc_crypt.h"
#include "base/ovre_sdk_porting/klibc_error.h"
#include "base/secret_value.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;

namespace {

// The scrambled bytes under a stored form.
std::string scrambledBytes(const std::string& stored)
{
    // Decoded Base64 is never longer than its input, so the stored length plus one is room enough.
    // size carries the capacity in and the decoded length out, and the resize trims to that
    // length. The decoder reports success as 1.
    std::string out(stored.size() + 1, '\0');
    unsigned long size = out.size();
    EXPECT_EQ(KLIBCBase64Decode(stored.data(), stored.size(), &out[0], &size), 1) << stored;
    out.resize(size);
    return out;
}

}  // namespace

TEST(SecretValue, RoundTripsAndStoredLength)
{
    std::vector<std::string> texts = {"a", "ab", "abc", "abcd", "p@ss w0rd=\"quoted\"", std::string(5000, 's')};
    std::string everyByte;
    // Covers byte values 1 to 255 but not zero, because encoding stops at the first zero byte (see
    // EmptyAndNulTexts).
    for (int c = 1; c < 256; ++c) {
        everyByte += static_cast<char>(c);
    }
    texts.push_back(everyByte);
    for (const std::string& text : texts) {
        const std::string stored = sdk_encode(text);
        // The stored form is plain padded Base64 of as many bytes as the text has. For 5000 bytes
        // that is 4 * ((5000 + 2) / 3) = 4 * 1667 = 6668 characters; for 4 bytes it is 8.
        EXPECT_EQ(stored.size(), 4 * ((text.size() + 2) / 3)) << text.size();
        // Only the standard alphabet and '=' padding may appear, with no line breaks.
        EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(sdk_decode(stored), text) << text.size();
    }
    EXPECT_EQ(sdk_encode("a").size(), 4u);
    EXPECT_EQ(sdk_encode("abc").size(), 4u);
    EXPECT_EQ(sdk_encode("abcd").size(), 8u);
}

// The worker reads what the desktop program stored, and configuration files
// keep stored forms across versions: the form of a text never changes. The
// value was worked out apart from this code, by a script that builds the
// scrambler's tables from the seed and Base64-encodes the result.
TEST(SecretValue, StoredFormIsFixed)
{
    EXPECT_EQ(sdk_encode("remote-secret"), "dQiEur2YJQwB4NMnwx==");
    EXPECT_EQ(sdk_decode("dQiEur2YJQwB4NMnwx=="), "remote-secret");
}

TEST(SecretValue, StoredFormHidesTheText)
{
    const std::string text(64, 'x');
    const std::string stored = sdk_encode(text);
    EXPECT_EQ(stored.find("eHh4"), std::string::npos);  // the plain Base64 of "xxx"
    // Undoing the Base64 step must give exactly one scrambled byte per text byte.
    const std::string bytes = scrambledBytes(stored);
    ASSERT_EQ(bytes.size(), text.size());
    // Equal bytes at different places scramble differently.
    int distinct = 0;
    for (size_t i = 1; i < bytes.size(); ++i) {
        distinct += bytes[i] != bytes[0];
    }
    // There are 63 comparisons, so at most 12 later bytes may happen to equal the first one.
    EXPECT_GT(distinct, 50);
}

TEST(SecretValue, EmptyAndNulTexts)
{
    EXPECT_EQ(sdk_encode(""), "");
    EXPECT_EQ(sdk_decode(""), "");
    const std::string withNul("abc\0def", 7);
    // The encoder reads the text only up to its first zero byte, so "abc\0def" is stored like
    // "abc".
    EXPECT_EQ(sdk_encode(withNul), sdk_encode("abc"));
}

TEST(SecretValue, DamagedStoredFormsReadAsEmpty)
{
    // Each damaged form must read as empty and must log an error that names secret_value.cpp and
    // the KLIBCCryptSzDecrypt code prefix in the code column. The third row shows that a line
    // break inside Base64 is not skipped.
    struct Row { std::string stored; const char* code; };
    const Row rows[] = {
        {"abcde", "[0x4000 "},       // length not a multiple of 4
        {"ab_d", "[0x4000 "},        // not the standard alphabet
        {"ab\ncd==", "[0x4000 "},
    };
    for (const Row& r : rows) {
        // A fresh LogTail for each row, so each row's check looks for that row's own error lines.
        TestSupport::LogTail log;
        EXPECT_EQ(sdk_decode(r.stored), "") << r.stored;
        EXPECT_TRUE(log.has("[err] base/secret_value.cpp:")) << log.mine();
        EXPECT_TRUE(log.has(std::string("KLIBCCryptSzDecrypt: ") + r.code)) << log.mine();
    }
    // Valid Base64 that nobody stored decodes to other bytes without a word.
    TestSupport::LogTail log;
    EXPECT_NE(sdk_decode("c2VjcmV0"), "");
    EXPECT_EQ(log.mine(), "");
}

TEST(SecretValue, PlainTextNeverReachesTheLog)
{
    const std::string secret = "TopSecretToken-4711";
    TestSupport::LogTail log;
    const std::string stored = sdk_encode(secret);
    EXPECT_EQ(sdk_decode(stored), secret);
    EXPECT_EQ(sdk_decode(stored + "x"), "");
    EXPECT_EQ(sdk_decode(stored.substr(0, 4) + "!!!!"), "");
    EXPECT_EQ(log.all().find("TopSecret"), std::string::npos);
    EXPECT_NE(log.mine(), "");
}

TEST(SecretPorting, OutputSizesAreChecked)
{
    char out[32];
    // Clears the porting layer's error state, so the KLIBCErrGet and KLIBCErrorGetFile that follow
    // report only the next call.
    KLIBCErrSetEx(0, "", 0);
    EXPECT_EQ(KLIBCCryptSzEncrypt("abcd", out, 8), nullptr);  // 8 characters and the zero byte
    EXPECT_EQ(KLIBCErrGet(), 0x100);
    // The error state also records the source file that raised it, here the crypt_sz_crypt porting
    // file.
    EXPECT_NE(strstr(KLIBCErrorGetFile(), "ovre_sdk_porting/crypt/crypt_sz_crypt"), nullptr);
    ASSERT_EQ(KLIBCCryptSzEncrypt("abcd", out, 9), out);
    EXPECT_EQ(strlen(out), 8u);

    const std::string stored = out;
    KLIBCErrSetEx(0, "", 0);
    // The decrypt size check goes by the longest result 8 Base64 characters can give, 8 / 4 * 3 =
    // 6 bytes, plus the zero byte. So a size of 6 fails even though "abcd" needs only 5.
    EXPECT_EQ(KLIBCCryptSzDecrypt(stored.c_str(), out, 6), nullptr);  // 6 bytes and the zero byte
    EXPECT_EQ(KLIBCErrGet(), 0x100);
    // Filling with 'z' makes EXPECT_STREQ prove that the decrypt wrote its own terminating zero.
    memset(out, 'z', sizeof(out));
    ASSERT_EQ(KLIBCCryptSzDecrypt(stored.c_str(), out, 7), out);
    EXPECT_STREQ(out, "abcd");

    TestSupport::LogTail log;
    // Null input or null output fails, and each failure logs the text of the argument check that
    // failed.
    EXPECT_EQ(KLIBCCryptSzEncrypt(nullptr, out, 9), nullptr);
    EXPECT_EQ(KLIBCCryptSzDecrypt("abcd", nullptr, 9), nullptr);
    EXPECT_NE(log.all().find("Invaild Argument (NULL != plain)=[0]"), std::string::npos) << log.all();
    EXPECT_NE(log.all().find("Invaild Argument (NULL != output)=[0]"), std::string::npos) << log.all();
}

TEST(SecretPorting, ByteScramblerIsItsOwnInverse)
{
    std::string source(70000, '\0');
    for (size_t i = 0; i < source.size(); ++i) {
        // 70000 bytes of a repeating 0..250 pattern.
        source[i] = static_cast<char>(i % 251);
    }
    std::string once(source.size() + 10, 'z'), twice(source.size(), '\0');
    size_t onceSize = once.size(), twiceSize = twice.size();
    ASSERT_EQ(KLIBCCryptBufEncrypt(source.data(), source.size(), &once[0], &onceSize), 0);
    EXPECT_EQ(onceSize, source.size());
    EXPECT_EQ(once.substr(source.size()), std::string(10, '\0'));  // the rest is zeroed
    EXPECT_NE(once.substr(0, source.size()), source);
    ASSERT_EQ(KLIBCCryptBufDecrypt(once.data(), onceSize, &twice[0], &twiceSize), 0);
    EXPECT_EQ(twice, source);

    // In place gives the same bytes.
    std::string inPlace = source;
    size_t inPlaceSize = inPlace.size();
    // The same buffer is passed as both source and destination.
    ASSERT_EQ(KLIBCCryptBufCrypt(inPlace.data(), inPlace.size(), &inPlace[0], &inPlaceSize), 0);
    EXPECT_EQ(inPlace, once.substr(0, source.size()));

    TestSupport::LogTail log;
    size_t small = 3;
    char dst[3];
    // A destination of 3 bytes for 4 source bytes fails with -1 and leaves the size untouched. A
    // null source then fails with a different log text.
    EXPECT_EQ(KLIBCCryptBufCrypt("abcd", 4, dst, &small), -1);
    EXPECT_EQ(small, 3u);
    EXPECT_EQ(KLIBCCryptBufCrypt(nullptr, 4, dst, &small), -1);
    EXPECT_NE(log.all().find("KLIBCCryptBufCrypt(") , std::string::npos) << log.all();
    EXPECT_NE(log.all().find("): iLen is not enough!!"), std::string::npos) << log.all();
    EXPECT_NE(log.all().find("): wrong parameters"), std::string::npos) << log.all();
}

TEST(SecretPorting, ConcurrentCallsDoNotDisturbEachOther)
{
    std::vector<std::thread> threads;
    // These are ints, not bools, because std::vector<bool> packs elements into shared words.
    // Threads each writing their own slot would then race.
    std::vector<int> ok(8, 0);
    for (size_t t = 0; t < ok.size(); ++t) {
        threads.emplace_back([&, t] {
            bool good = true;
            for (int i = 0; i < 500 && good; ++i) {
                const std::string text = "token-" + std::to_string(t) + "-" + std::to_string(i);
                // Each thread uses its own texts, so a mix-up between threads shows as a mismatch.
                // The inner loop stops at the first one.
                good = sdk_decode(sdk_encode(text)) == text;
            }
            ok[t] = good;
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (int v : ok) {
        EXPECT_TRUE(v);
    }
}
