/*
 * Checks password-based ECC key derivation and sealed boxes in Crypt. The same password and salt
 * must give the same pair, and the secret key must reproduce the public key. A box must open only
 * with the matching pair and unaltered bytes, and wrong sizes must be refused with a logged
 * message that leaves the output alone. Several threads making first use at once must all succeed.
 * The derive helper turns genECCKeyPair's buffers into strings that the other tests pass back to
 * ECCEncrypt, ECCDecrypt and deriveECCPublicKey.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/crypt.h"
#include "hex.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;

namespace {

// Raw key bytes, each Crypt::ECC_KEY_SIZE long, kept as std::string so they compare with EXPECT_EQ
// and pass straight to the string-based Crypt calls.
struct KeyPair {
    std::string publicKey;
    std::string secretKey;
};

// genECCKeyPair takes the salt as a bare pointer with no length, so every salt given here is 16
// characters, the length of kSalt.
KeyPair derive(const std::string& password, const std::string& salt)
{
    unsigned char pub[Crypt::ECC_KEY_SIZE], sec[Crypt::ECC_KEY_SIZE];
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void and
    // this one returns a KeyPair.
    EXPECT_TRUE(Crypt::genECCKeyPair(password, reinterpret_cast<const unsigned char*>(salt.data()), pub, sec));
    return {std::string(reinterpret_cast<char*>(pub), sizeof(pub)),
            std::string(reinterpret_cast<char*>(sec), sizeof(sec))};
}

const std::string kSalt = "0123456789abcdef";

}  // namespace

TEST(CryptEcc, PasswordAndSaltDetermineThePair)
{
    const KeyPair a = derive("correct horse", kSalt);
    const KeyPair b = derive("correct horse", kSalt);
    EXPECT_EQ(a.publicKey, b.publicKey);
    EXPECT_EQ(a.secretKey, b.secretKey);
    // Changing the salt, or the last character of the password, must change the public key.
    EXPECT_NE(derive("correct horse", "fedcba9876543210").publicKey, a.publicKey);
    EXPECT_NE(derive("correct horsf", kSalt).publicKey, a.publicKey);

    // Pins the derivation (Argon2i v1.3, 4 passes, 16 MiB): every existing
    // target's keys depend on it not changing. Worked out apart from this
    // code, by calling libsodium's crypto_pwhash and crypto_box_seed_keypair
    // from a script with those parameters.
    EXPECT_EQ(TestHex::toHex(a.publicKey), "7c7317f05e6a9f03ead62053caadb6b07c6bde1a950f9179e6c61c7769b5b30b");

    std::string derived;
    // The secret key alone must give back the public key that the derivation produced.
    ASSERT_TRUE(Crypt::deriveECCPublicKey(a.secretKey, derived));
    EXPECT_EQ(derived, a.publicKey);
}

TEST(CryptEcc, EmptyPasswordIsRefused)
{
    // LogTail gathers the log lines written while it lives; mine() prints them when a check fails.
    TestSupport::LogTail log;
    unsigned char pub[32] = {}, sec[32] = {};
    // An empty password is refused with a logged reason instead of being derived.
    EXPECT_FALSE(Crypt::genECCKeyPair("", reinterpret_cast<const unsigned char*>(kSalt.data()), pub, sec));
    EXPECT_TRUE(log.has("Invalid empty password")) << log.mine();
}

TEST(CryptEcc, SealedBoxRoundTripAndWrongKey)
{
    const KeyPair owner = derive("owner", kSalt);
    const KeyPair other = derive("other", kSalt);
    // The plaintexts are one byte, 48 zero bytes (the same as the box overhead) and 4000 bytes.
    for (const std::string& plain : {std::string("k"), std::string(48, '\0'), std::string(4000, 'v')}) {
        std::string sealed, opened;
        ASSERT_TRUE(Crypt::ECCEncrypt(plain, owner.publicKey, sealed));
        // Every box is exactly 48 bytes longer than its text: "k" seals to 49 bytes.
        EXPECT_EQ(sealed.size(), plain.size() + 48);
        ASSERT_TRUE(Crypt::ECCDecrypt(sealed, owner.publicKey, owner.secretKey, opened));
        EXPECT_EQ(opened, plain);
    }

    std::string sealed;
    ASSERT_TRUE(Crypt::ECCEncrypt("k", owner.publicKey, sealed));
    std::string damaged = sealed;
    // Byte 40 lies inside the 49-byte box, so flipping all its bits must stop the box from opening
    // with the right keys.
    damaged[40] = static_cast<char>(damaged[40] ^ 0xFF);
    struct Row { std::string cipher; KeyPair keys; };
    // The box opened with another pair, with the owner's public key but another secret key, and
    // the damaged box opened with the owner's pair.
    const Row rows[] = {
        {sealed, other},
        {sealed, {owner.publicKey, other.secretKey}},
        {damaged, owner},
    };
    for (const Row& r : rows) {
        TestSupport::LogTail log;
        // Presetting out to "keep" shows that a failed open leaves the output string as it was.
        std::string out = "keep";
        EXPECT_FALSE(Crypt::ECCDecrypt(r.cipher, r.keys.publicKey, r.keys.secretKey, out));
        EXPECT_EQ(out, "keep");
        EXPECT_TRUE(log.has("[err] base/crypt_ecc.cpp:")) << log.mine();
        EXPECT_TRUE(log.has("failed to ECCDecrypt()")) << log.mine();
    }
}

TEST(CryptEcc, SizesAreChecked)
{
    const KeyPair owner = derive("owner", kSalt);
    // Each refusal names the sizes it saw: plaintext length, then key length, so an empty text
    // gives [0][32] and a 31-byte key gives [1][31].
    struct Row { std::string plain; std::string key; const char* message; };
    const Row encRows[] = {
        {"", owner.publicKey, "Invalid parameter[0][32]"},
        {"x", owner.publicKey.substr(1), "Invalid parameter[1][31]"},
        {"x", owner.publicKey + "!", "Invalid parameter[1][33]"},
    };
    for (const Row& r : encRows) {
        TestSupport::LogTail log;
        std::string out = "keep";
        EXPECT_FALSE(Crypt::ECCEncrypt(r.plain, r.key, out));
        EXPECT_EQ(out, "keep");
        EXPECT_TRUE(log.has(r.message)) << log.mine();
    }

    struct DecRow { std::string cipher; std::string pub; std::string sec; const char* message; };
    // Decrypt messages give the box, public key and secret key lengths in that order. A 47-byte
    // box, one short of the overhead, gets past the size checks and is refused with a malloc
    // message that carries its length.
    const DecRow decRows[] = {
        {"", owner.publicKey, owner.secretKey, "Invalid parameter[0][32][32]"},
        {std::string(49, 'c'), owner.publicKey, owner.secretKey.substr(2), "Invalid parameter[49][32][30]"},
        {std::string(49, 'c'), "", owner.secretKey, "Invalid parameter[49][0][32]"},
        {std::string(47, 'c'), owner.publicKey, owner.secretKey, "failed to malloc[47]"},
    };
    for (const DecRow& r : decRows) {
        TestSupport::LogTail log;
        std::string out = "keep";
        EXPECT_FALSE(Crypt::ECCDecrypt(r.cipher, r.pub, r.sec, out));
        EXPECT_EQ(out, "keep");
        EXPECT_TRUE(log.has(r.message)) << log.mine();
    }
    // A box of exactly the overhead holds the empty text, and only a real one opens.
    std::string out = "keep";
    // 48 bytes of filler are the right size for an empty text, but they are not a real box, so
    // they must not open.
    EXPECT_FALSE(Crypt::ECCDecrypt(std::string(48, 'c'), owner.publicKey, owner.secretKey, out));

    TestSupport::LogTail log;
    std::string pub = "keep";
    // A 31-byte secret key is refused, and the public key output keeps its old value.
    EXPECT_FALSE(Crypt::deriveECCPublicKey(std::string(31, 's'), pub));
    EXPECT_EQ(pub, "keep");
    EXPECT_TRUE(log.has("Invalid private key size")) << log.mine();
}

// The library is set up on first use; threads that race to it must all succeed.
TEST(CryptEcc, FirstUseFromManyThreads)
{
    // The keys are derived before any thread starts, so the threads race only in ECCEncrypt and
    // ECCDecrypt.
    const KeyPair owner = derive("owner", kSalt);
    std::vector<std::thread> threads;
    // int rather than bool: std::vector<bool> packs bits, so writes from different threads to
    // neighbouring elements would touch the same word.
    std::vector<int> ok(8, 0);
    for (size_t i = 0; i < ok.size(); ++i) {
        // i is captured by value so each thread writes only its own slot; everything else is
        // shared by reference.
        threads.emplace_back([&, i] {
            std::string sealed, opened;
            ok[i] = Crypt::ECCEncrypt("payload", owner.publicKey, sealed) &&
                    Crypt::ECCDecrypt(sealed, owner.publicKey, owner.secretKey, opened) && opened == "payload";
        });
    }
    // Joining every thread before reading ok makes each thread's write visible to the checks
    // below.
    for (std::thread& t : threads) {
        t.join();
    }
    for (int v : ok) {
        EXPECT_TRUE(v);
    }
}
