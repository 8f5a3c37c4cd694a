/*
 * Tests the Crypt helpers. AES-256-CBC is checked against openssl command output, and the raw
 * pointer forms for their lengths and argument checks. SHA-256 is checked against known vectors,
 * and base64 with '_' in place of '/'. File-name and file-path encryption is AES followed by that
 * base64. Random bytes and strings are checked too. String forms return a bool and leave the
 * output untouched on failure; raw forms return a byte count or -1. LogTail captures the log so
 * error messages can be matched.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/crypt.h"
#include "hex.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;
using TestHex::fromHex;
using TestHex::toHex;

namespace {

// Vectors made with: printf %s TEXT | openssl enc -aes-256-cbc -K KEY -iv IV
const std::string kKey = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
// A 16-byte IV next to the 32-byte key; StringFormsCheckKeyAndIvSizes shows other sizes are
// refused.
const std::string kIv = fromHex("f0e0d0c0b0a090807060504030201000");

struct AesVector {
    std::string plain;
    std::string cipherHex;
};

// Lengths 1, 15, 16 and 43. Padding fills up to the next block, and a full 16-byte input gains a
// whole padding block: 32 bytes, or 64 hex digits.
const AesVector kAesVectors[] = {
    {"a", "b4ee325eecf4eeee26c9991d9c0ea97d"},
    {"0123456789abcde", "ced50395f5cba184572923679bbf49e9"},
    {"0123456789abcdef", "7e87929fae07012c810d8c1dc5559c84e1b3ee7727d90b1e04582fac30eabc95"},
    {"The quick brown fox jumps over the lazy dog",
     "4ff940b891a431d59bcc45144396b13c6e2bb22cd375f1de8cbc950a062504301afe71c7b7391f29b8b287c4e58d9345"},
};

// EXPECT_TRUE is non-fatal, so a failed hash still returns the hex of whatever digest holds.
std::string sha256Hex(const std::string& data)
{
    std::string digest;
    EXPECT_TRUE(Crypt::SHA256(data, digest));
    return toHex(digest);
}

}  // namespace

TEST(CryptAes, MatchesTheOpensslCommand)
{
    for (const AesVector& v : kAesVectors) {
        std::string cipher, plain;
        // ASSERT stops the row, since comparing a cipher that was never produced says nothing.
        ASSERT_TRUE(Crypt::AES_encrypt(v.plain, kKey, kIv, cipher)) << v.plain;
        EXPECT_EQ(toHex(cipher), v.cipherHex) << v.plain;
        ASSERT_TRUE(Crypt::AES_decrypt(fromHex(v.cipherHex), kKey, kIv, plain));
        EXPECT_EQ(plain, v.plain);
    }
}

// 10000 bytes cross the 4096-byte pieces that the cipher is fed in.
TEST(CryptAes, LongInputMatchesTheOpensslCommand)
{
    const std::string input(10000, 'x');
    std::string cipher, plain;
    ASSERT_TRUE(Crypt::AES_encrypt(input, kKey, kIv, cipher));
    // 10000 is exactly 625 blocks of 16, so padding adds a full block: 10016.
    EXPECT_EQ(cipher.size(), 10016u);
    // head -c 10000 /dev/zero | tr '\0' x | openssl enc ... | sha256sum
    EXPECT_EQ(sha256Hex(cipher), "444b608191781453a22839e86737c79dff1ea6a903cc83515b0f874b9524ac83");
    ASSERT_TRUE(Crypt::AES_decrypt(cipher, kKey, kIv, plain));
    EXPECT_EQ(plain, input);
}

TEST(CryptAes, RawFormsReturnTheWrittenLength)
{
    struct Row { int in; int out; };
    // AESLength is always in+16, a worst case. The written length is 16*(in/16+1) for non-empty
    // input: 4096 and 4097 both give 4112. Empty input writes nothing.
    const Row rows[] = {{0, 0}, {1, 16}, {15, 16}, {16, 32}, {4096, 4112}, {4097, 4112}};
    for (const Row& r : rows) {
        std::string input(static_cast<size_t>(r.in), 'p');
        // The buffer is sized by AESLength, which covers any padding.
        std::vector<char> cipher(static_cast<size_t>(Crypt::AESLength(r.in)));
        EXPECT_EQ(Crypt::AESLength(r.in), r.in + 16);
        int written = Crypt::AES_encrypt(input.data(), r.in, kKey.data(), kIv.data(), cipher.data());
        ASSERT_EQ(written, r.out) << r.in;
        std::vector<char> plain(cipher.size());
        // Decrypt returns the plaintext length, which must equal the original input size.
        ASSERT_EQ(Crypt::AES_decrypt(cipher.data(), written, kKey.data(), kIv.data(), plain.data()), r.in);
        EXPECT_EQ(std::string(plain.data(), static_cast<size_t>(r.in)), input);
    }
}

TEST(CryptAes, RawFormsRefuseBadArguments)
{
    char out[64];
    const char in[32] = {};
    // Each null pointer and the negative length make the call return -1.
    EXPECT_EQ(Crypt::AES_encrypt(nullptr, 1, kKey.data(), kIv.data(), out), -1);
    EXPECT_EQ(Crypt::AES_encrypt(in, -1, kKey.data(), kIv.data(), out), -1);
    EXPECT_EQ(Crypt::AES_encrypt(in, 1, nullptr, kIv.data(), out), -1);
    EXPECT_EQ(Crypt::AES_encrypt(in, 1, kKey.data(), nullptr, out), -1);
    EXPECT_EQ(Crypt::AES_encrypt(in, 1, kKey.data(), kIv.data(), nullptr), -1);
    // Cipher lengths 15 and 17 are not multiples of 16, and -16 is negative; all three are
    // refused.
    EXPECT_EQ(Crypt::AES_decrypt(in, 15, kKey.data(), kIv.data(), out), -1);
    EXPECT_EQ(Crypt::AES_decrypt(in, 17, kKey.data(), kIv.data(), out), -1);
    EXPECT_EQ(Crypt::AES_decrypt(in, -16, kKey.data(), kIv.data(), out), -1);
}

TEST(CryptAes, WrongKeyOrDamagedCipherFailsOnThePadding)
{
    const std::string cipher = fromHex(kAesVectors[3].cipherHex);
    std::string wrongKey = kKey;
    wrongKey[0] = static_cast<char>(wrongKey[0] ^ 0xFF);
    std::string damaged = cipher;
    // Changing the last cipher byte scrambles the whole final plaintext block in CBC, so its
    // padding fails the check in EVP_DecryptFinal_ex.
    damaged[damaged.size() - 1] = static_cast<char>(damaged.back() ^ 0xFF);

    for (const auto& attempt : {std::make_pair(wrongKey, cipher), std::make_pair(kKey, damaged)}) {
        TestSupport::LogTail log;
        std::string out = "keep";
        EXPECT_FALSE(Crypt::AES_decrypt(attempt.second, attempt.first, kIv, out));
        // The output string keeps its old contents when decryption fails.
        EXPECT_EQ(out, "keep");
        EXPECT_TRUE(log.has("[err] base/crypt_aes.cpp:")) << log.mine();
        EXPECT_TRUE(log.has("Error: EVP_DecryptFinal_ex [")) << log.mine();
    }
}

TEST(CryptAes, StringFormsCheckKeyAndIvSizes)
{
    struct Row { size_t key; size_t iv; };
    // Key and IV are each one byte short and one byte long, plus both empty; only 32 and 16 pass.
    for (const Row& r : {Row{31, 16}, Row{33, 16}, Row{32, 15}, Row{32, 17}, Row{0, 0}}) {
        TestSupport::LogTail log;
        std::string out = "keep";
        EXPECT_FALSE(Crypt::AES_encrypt("data", std::string(r.key, 'k'), std::string(r.iv, 'i'), out));
        EXPECT_FALSE(Crypt::AES_decrypt(std::string(16, 'c'), std::string(r.key, 'k'), std::string(r.iv, 'i'), out));
        EXPECT_EQ(out, "keep");
        EXPECT_TRUE(log.has("Invalid arguments")) << log.mine();
    }
    std::string out = "old";
    // Empty plaintext gives empty cipher text, matching the raw {0, 0} row, and empty cipher text
    // decrypts to empty.
    EXPECT_TRUE(Crypt::AES_encrypt("", kKey, kIv, out));
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_TRUE(Crypt::AES_decrypt("", kKey, kIv, out));
    EXPECT_EQ(out, "");
}

TEST(CryptSha256, PublishedVectors)
{
    // Covers empty input, a single block, a 56-byte message that needs a second padding block, and
    // a million bytes.
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(CryptBase64, LengthRule)
{
    // The rule is 4*ceil(n/3)+2, two more than the text. For example, 1039 needs 347 groups:
    // 1388+2 = 1390, the text area size used in GivenBuffersAreCheckedBeforeUse.
    const std::pair<int, int> rows[] = {{0, 2}, {1, 6}, {2, 6}, {3, 6}, {4, 10}, {1039, 1390}};
    for (const auto& r : rows) {
        EXPECT_EQ(Crypt::base64Length(r.first), r.second) << r.first;
    }
}

// The system's alphabet is the standard one with "_" for 63.
TEST(CryptBase64, EncodesLikeStandardBase64WithUnderscore)
{
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    // Lengths 0 to 8 one by one, then steps of 37 up to 230. Each input is a tail of the 256 byte
    // values, so it ends in high bytes that reach index 63.
    for (size_t len = 0; len <= all.size(); len += (len < 8 ? 1 : 37)) {
        const std::string input = all.substr(all.size() - len);
        // EVP_EncodeBlock writes 4 characters per 3-byte group plus a zero byte and returns the
        // length without it.
        std::string standard(4 * ((len + 2) / 3) + 1, '\0');
        int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&standard[0]),
                                reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(len));
        standard.resize(static_cast<size_t>(n));
        std::replace(standard.begin(), standard.end(), '/', '_');

        std::string ours, back;
        ASSERT_TRUE(Crypt::base64Encode(input, ours));
        EXPECT_EQ(ours, standard) << len;
        ASSERT_TRUE(Crypt::base64Decode(ours, back));
        EXPECT_EQ(back, input);
    }
}

TEST(CryptBase64, EncodeBufferMustHoldTheWholeText)
{
    const unsigned char in[4] = {1, 2, 3, 4};
    char out[16];
    EXPECT_FALSE(Crypt::base64EncodeBuf(in, 4, out, 8));  // 8 characters and the zero byte
    EXPECT_TRUE(Crypt::base64EncodeBuf(in, 4, out, 9));
    EXPECT_STREQ(out, "AQIDBA==");
    EXPECT_FALSE(Crypt::base64EncodeBuf(nullptr, 4, out, 9));
    EXPECT_FALSE(Crypt::base64EncodeBuf(in, 4, nullptr, 9));
    // Zero-length input writes only the terminating zero byte.
    EXPECT_TRUE(Crypt::base64EncodeBuf(in, 0, out, 9));
    EXPECT_STREQ(out, "");
}

TEST(CryptBase64, DecodeRules)
{
    // capacity goes in through size, and size comes back as the number of bytes written. On
    // failure, bytes decoded before the fault stay in out, so "QUJDR" still leaves "ABC".
    struct Row { std::string text; unsigned long capacity; bool ok; std::string bytes; };
    const Row rows[] = {
        {"", 8, true, ""},
        {"__8=", 8, true, "\xff\xff"},
        {"//8=", 8, false, ""},            // "/" is not in the system's alphabet
        {"QUJD", 8, true, "ABC"},
        {"QUI=", 8, true, "AB"},
        {"QQ==", 8, true, "A"},
        {"QUJDR", 8, false, "ABC"},        // a group cut short
        {"QQ==QUJD", 8, false, "A"},       // padding before the end
        {"QUI=QUJD", 8, false, "AB"},
        {"QQ=A", 8, false, "A"},           // "=" must be followed by "="
        {"QQ", 8, false, "A"},
        {"QUJD\n", 8, false, "ABC"},       // line ends are no characters
        {" QUJD", 8, false, ""},
        {"QUJDRA==", 3, false, "ABC"},     // one byte over the capacity
        {"QUJDRA==", 4, true, "ABCD"},
    };
    for (const Row& r : rows) {
        char out[16] = {};
        unsigned long size = r.capacity;
        EXPECT_EQ(Crypt::base64DecodeBuf(r.text.data(), r.text.size(), out, &size), r.ok) << r.text;
        EXPECT_EQ(std::string(out, size), r.bytes) << r.text;
    }
}

TEST(CryptBase64, DecodeFailureIsLogged)
{
    TestSupport::LogTail log;
    std::string out = "keep";
    // "ab/c" holds '/', which is outside the system's alphabet.
    EXPECT_FALSE(Crypt::base64Decode("ab/c", out));
    EXPECT_EQ(out, "keep");
    EXPECT_TRUE(log.has("failed to do Base64 Decoding.")) << log.mine();
}

TEST(CryptFileName, MatchesTheOpensslCommandAndNeverHoldsSlash)
{
    // printf %s NAME | openssl enc -aes-256-cbc -K KEY -iv IV | base64 | tr / _
    const std::pair<std::string, std::string> rows[] = {
        {"report.txt", "dtg2VxUtdxtIvbtItk0PYQ=="},
        {"file4.txt", "4EJhh54G_b3NWoYbs3V7Dw=="},
        {"Ünïcödé name with spaces.doc",
         "TowU9gEOowhIm7UTjVdGsYqP01DoYkZGvRaWkskN8geuoc4CqOt6aFlKJmSAtLyT"},
    };
    for (const auto& r : rows) {
        std::string name = r.first;
        ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, name));
        EXPECT_EQ(name, r.second);
        ASSERT_TRUE(Crypt::decryptFileName(kKey, kIv, name));
        EXPECT_EQ(name, r.first);
    }
    // Checks that no encrypted name contains '/', so it can stand as one path component.
    for (int i = 0; i < 500; ++i) {
        std::string name = "n" + std::to_string(i * 7919);
        ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, name));
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
    }
}

TEST(CryptFileName, EncodedLengthFollowsTheCipherLength)
{
    std::string empty;
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, empty));
    EXPECT_EQ(empty, "");
    for (size_t n = 1; n <= 100; ++n) {
        std::string name(n, 'q');
        ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, name));
        // For n=10 the cipher is 16 bytes. That is 5 full groups and 1 byte left over, so 6
        // groups: 24 characters, the last two '='.
        const size_t cipher = 16 * (n / 16 + 1);
        EXPECT_EQ(name.size(), 4 * ((cipher + 2) / 3)) << n;
    }
    std::string ten = "0123456789";
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, ten));
    EXPECT_EQ(ten.size(), 24u);
    EXPECT_EQ(ten.substr(22), "==");
}

// The key holder hands in work areas of 1040 and 1390 bytes: enough to
// encrypt names of up to 1023 bytes and to decrypt every name a file system
// holds (255 bytes).
TEST(CryptFileName, GivenBuffersAreCheckedBeforeUse)
{
    // One array split into a 1040-byte cipher area and a 1390-byte text area.
    char work[1040 + 1390];
    std::string longest(1023, 'L');
    std::string name = longest;
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, name, work, 1040, work + 1040, 1390));
    // 1023 bytes pad to a 1024-byte cipher, which needs 342 groups: 4*342 = 1368 characters.
    EXPECT_EQ(name.size(), 1368u);
    name = std::string(255, 'N');
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, name, work, 1040, work + 1040, 1390));
    ASSERT_TRUE(Crypt::decryptFileName(kKey, kIv, name, work, 1040, work + 1040, 1390));
    EXPECT_EQ(name, std::string(255, 'N'));

    struct Row { unsigned long cipher, text; const char* message; };
    // The cipher check asks for AESLength(1023) = 1039 bytes, so 1038 fails. The text check asks
    // for base64Length(1039) = 1390, so 1389 fails.
    const Row encRows[] = {
        {1038, 1390, "Given buffer is not enough for encryption. 1039 > 1038"},
        {1040, 1389, "Given buffer is not enough for base64 encoding."},
    };
    for (const Row& r : encRows) {
        TestSupport::LogTail log;
        std::string n = longest;
        EXPECT_FALSE(Crypt::encryptFileName(kKey, kIv, n, work, r.cipher, work + 1040, r.text));
        EXPECT_EQ(n, longest);
        EXPECT_TRUE(log.has(r.message)) << log.mine();
    }

    std::string stored = "report.txt";
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, stored));
    const std::string encoded = stored;
    // The encoded "report.txt" is 24 characters, and the decoding check wants 24 bytes, so a
    // 23-byte cipher area is refused.
    const Row decRows[] = {
        {23, 100, "Given buffer is not enough for base64 decoding. 24 > 23"},
        {100, 23, "Given buffer is not enough for decryption."},
    };
    for (const Row& r : decRows) {
        TestSupport::LogTail log;
        std::string n = encoded;
        EXPECT_FALSE(Crypt::decryptFileName(kKey, kIv, n, work, r.cipher, work + 1040, r.text));
        EXPECT_EQ(n, encoded);
        EXPECT_TRUE(log.has(r.message)) << log.mine();
    }
}

TEST(CryptFileName, BadKeysAndTextsAreRefused)
{
    std::string name = "x";
    TestSupport::LogTail log;
    EXPECT_FALSE(Crypt::encryptFileName(std::string(31, 'k'), kIv, name));
    // The message carries the key and IV sizes it was given.
    EXPECT_TRUE(log.has("Invalid arguments [31] [16]")) << log.mine();
    EXPECT_FALSE(Crypt::decryptFileName(kKey, std::string(15, 'i'), name));
    EXPECT_EQ(name, "x");

    // The valid encoded name with one 'P' changed to '/'; base64 decoding refuses it.
    std::string slash = "dtg2VxUtdxtIvbtItk0/YQ==";
    EXPECT_FALSE(Crypt::decryptFileName(kKey, kIv, slash));
    EXPECT_TRUE(log.has("failed to do Base64 Decoding.")) << log.mine();

    std::string wrongKey = kKey;
    wrongKey[5] = static_cast<char>(wrongKey[5] ^ 0xFF);
    std::string stored = "dtg2VxUtdxtIvbtItk0PYQ==";
    // With the wrong key the padding check fails, and the stored name is left as it was.
    EXPECT_FALSE(Crypt::decryptFileName(wrongKey, kIv, stored));
    EXPECT_TRUE(log.has("failed to do AES Decryption.")) << log.mine();
    EXPECT_EQ(stored, "dtg2VxUtdxtIvbtItk0PYQ==");
}

TEST(CryptFilePath, EveryComponentOnItsOwn)
{
    std::string path = "share/folder/report.txt";
    // Each component is encrypted separately with the same key and IV, so the slashes stay as
    // separators.
    ASSERT_TRUE(Crypt::encryptFilePath(kKey, kIv, path));
    std::string a = "share", b = "folder", c = "report.txt";
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, a));
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, b));
    ASSERT_TRUE(Crypt::encryptFileName(kKey, kIv, c));
    EXPECT_EQ(path, a + "/" + b + "/" + c);
    ASSERT_TRUE(Crypt::decryptFilePath(kKey, kIv, path));
    EXPECT_EQ(path, "share/folder/report.txt");

    std::string empty;
    EXPECT_TRUE(Crypt::encryptFilePath(kKey, kIv, empty));
    EXPECT_EQ(empty, "");

    // The first component that fails leaves the whole path as it was.
    std::string broken = a + "/not*base64/" + c;
    // '*' is not in the alphabet, so decoding the middle component fails.
    EXPECT_FALSE(Crypt::decryptFilePath(kKey, kIv, broken));
    EXPECT_EQ(broken, a + "/not*base64/" + c);
}

TEST(CryptRandom, BytesAndStrings)
{
    std::string first, second;
    ASSERT_TRUE(Crypt::getRandByte(5000, first));
    ASSERT_TRUE(Crypt::getRandByte(5000, second));
    EXPECT_EQ(first.size(), 5000u);
    // Two 5000-byte draws matching would need all 5000 bytes to repeat.
    EXPECT_NE(first, second);
    std::string none = "old";
    // A count of zero empties the output.
    ASSERT_TRUE(Crypt::getRandByte(0, none));
    EXPECT_EQ(none, "");

    // char_set must hold 62 distinct digits and letters.
    const std::string charSet(Crypt::char_set);
    EXPECT_EQ(charSet.size(), 62u);
    EXPECT_EQ(std::set<char>(charSet.begin(), charSet.end()).size(), 62u);
    for (char c : charSet) {
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(c)) || islower(static_cast<unsigned char>(c)) ||
                    isupper(static_cast<unsigned char>(c)));
    }

    std::string text = "old";
    ASSERT_TRUE(Crypt::getRandString(0, text));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(Crypt::getRandString(30, text));
    EXPECT_EQ(text.size(), 30u);
    EXPECT_EQ(text.find_first_not_of(charSet), std::string::npos);
}

// 12400 characters, 200 expected of each: a skewed draw (a modulo bias, a
// character never drawn) lands far outside these bounds.
TEST(CryptRandom, StringCharactersAreEvenlyDrawn)
{
    std::string text;
    ASSERT_TRUE(Crypt::getRandString(62 * 200, text));
    std::map<char, int> counts;
    for (char c : text) {
        ++counts[c];
    }
    // Every one of the 62 characters must be drawn at least once.
    EXPECT_EQ(counts.size(), 62u);
    for (const auto& kv : counts) {
        EXPECT_GT(kv.second, 120) << kv.first;
        EXPECT_LT(kv.second, 290) << kv.first;
    }
}

TEST(CryptHardware, SetUpAlwaysSucceeds)
{
    // A second call must also succeed.
    EXPECT_TRUE(Crypt::enableEncryptionHW());
    EXPECT_TRUE(Crypt::enableEncryptionHW());
}
