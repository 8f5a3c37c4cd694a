// The restore key holder on keys the writer made: it derives the target's name
// key, unwraps each version's data key (RSA and sealed boxes), decrypts the
// chunks the writer encrypted, falls back to the legacy IV, and refuses what
// it cannot unwrap or does not hold without changing what it holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/client_key.h"
#include "base/crypt.h"
#include "ovrededup/core/key_unwrapper.h"
#include "ovrededup/core/restore_key.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using OVRE::Backup::Crypt;
using OVRE::Backup::KeyWrapType;

namespace {

// Plaintext the writer encrypts as a chunk. decrypts appends the version number, so each version's
// plaintext differs.
const std::string kChunk = "The chunk's bytes, as the pool stores them after compression.";

// Three versions, so version 3 can be compared against version 1 and version 2 can use the legacy
// IV.
TargetLayout encryptedTarget(KeyWrap wrap)
{
    TargetLayout target;
    target.encrypted = true;
    target.encryption.wrap = wrap;
    target.versions.resize(3);
    target.encryption.vkeyDb.legacyIv = {2};  // version 2 has no IV of its own
    return target;
}

KeyWrapType wrapTypeOf(KeyWrap wrap)
{
    // Converts through int, which relies on KeyWrap and KeyWrapType numbering Rsa and Ecc alike.
    // SessionHandsOverThePrivateKey compares the results of this mapping.
    return static_cast<KeyWrapType>(static_cast<int>(wrap));
}

// No files are written here: the keys come straight from ImageWriter::targetKeys, and the wrapped
// forms come from KeyWriter.
class RestoreKeyByWrap : public ::testing::TestWithParam<KeyWrap> {
protected:
    void SetUp() override
    {
        target = encryptedTarget(GetParam());
        keys = ImageWriter::targetKeys(target);
    }

    // The version's key and IV wrapped the way Pool/vkey.db holds them.
    void wrapped(int version, std::string& key, std::string& iv) const
    {
        const TargetKeys::VersionKey& vk = keys.versionKeys.at(version);
        key = KeyWriter::wrap(keys, vk.key);
        // Versions listed in legacyIv get an empty IV, as their database row would, and every
        // other version gets its IV wrapped like the key.
        iv = target.encryption.vkeyDb.legacyIv.count(version) ? std::string() : KeyWriter::wrap(keys, vk.iv);
    }

    bool unwrapVersion(RestoreKey& key, int version) const
    {
        std::string k, iv;
        wrapped(version, k, iv);
        return key.unwrapEmplace(version, k, iv);
    }

    bool decrypts(const RestoreKey& key, int version) const
    {
        std::string data = KeyWriter::encryptChunk(keys, version, kChunk + std::to_string(version));
        // The writer encrypts, and RestoreKey decrypts in place. The && compares bytes only when
        // decryptChunk reports success.
        return key.decryptChunk(version, data) && data == kChunk + std::to_string(version);
    }

    TargetLayout target;
    TargetKeys keys;
};

TEST_P(RestoreKeyByWrap, UnwrapsEveryVersionAndDecryptsItsChunks)
{
    RestoreKey key;
    // init takes the unique key, from which the file-name key is derived, plus the wrap type and
    // the private key used to unwrap.
    ASSERT_TRUE(key.init(target.uniKey, wrapTypeOf(GetParam()), keys.privateKey));
    EXPECT_TRUE(key.getUnwrapper().hasPrivateKey());

    std::string name = "Quarterly report.ods";
    ASSERT_TRUE(key.encryptFileName(name));
    // Checks in-place name encryption byte for byte against the writer's own encryption of the
    // same name.
    EXPECT_EQ(name, KeyWriter::encryptName(keys, "Quarterly report.ods"));

    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        // Nothing is held for a version before its first unwrapEmplace.
        EXPECT_FALSE(key.hasVKey(version));
        ASSERT_TRUE(unwrapVersion(key, version));
        EXPECT_TRUE(key.hasVKey(version));
        EXPECT_TRUE(decrypts(key, version));
    }
    // Each version has its own key: a chunk of version 1 does not decrypt as version 3.
    std::string data = KeyWriter::encryptChunk(keys, 1, kChunk);
    const std::string stored = data;
    // With a wrong key, decryption may either fail and leave data as stored, or pass its padding
    // check by chance and give other bytes; both outcomes are accepted.
    if (key.decryptChunk(3, data)) {
        EXPECT_NE(data, kChunk);
    } else {
        EXPECT_EQ(data, stored);
    }
}

TEST_P(RestoreKeyByWrap, CopiesDecryptAloneAndReplacedEntriesWin)
{
    RestoreKey key;
    ASSERT_TRUE(key.init(target.uniKey, wrapTypeOf(GetParam()), keys.privateKey));
    ASSERT_TRUE(unwrapVersion(key, 1));

    // A copy made before and one made after the first unwrap both work on
    // their own, also once the original is gone.
    auto original = std::make_unique<RestoreKey>(key);
    RestoreKey early(*original);
    ASSERT_TRUE(unwrapVersion(*original, 3));
    RestoreKey late;
    late = *original;
    original.reset();
    EXPECT_TRUE(decrypts(early, 1));
    // early was copied before version 3 was unwrapped into the original and does not gain it. The
    // copies hold independent maps.
    EXPECT_FALSE(early.hasVKey(3));
    ASSERT_TRUE(unwrapVersion(early, 3));
    EXPECT_TRUE(decrypts(early, 3));
    EXPECT_TRUE(decrypts(late, 1));
    EXPECT_TRUE(decrypts(late, 3));

    // Unwrapping a version again replaces its entry.
    std::string k3, iv3;
    wrapped(3, k3, iv3);
    // Stores version 3's key and IV under version 1, so a chunk encrypted as version 3 must now
    // decrypt as version 1.
    ASSERT_TRUE(late.unwrapEmplace(1, k3, iv3));
    std::string data = KeyWriter::encryptChunk(keys, 3, kChunk);
    ASSERT_TRUE(late.decryptChunk(1, data));
    EXPECT_EQ(data, kChunk);
}

TEST_P(RestoreKeyByWrap, RefusedUnwrapsKeepTheMap)
{
    RestoreKey key;
    ASSERT_TRUE(key.init(target.uniKey, wrapTypeOf(GetParam()), keys.privateKey));
    ASSERT_TRUE(unwrapVersion(key, 1));
    std::string k, iv;
    wrapped(1, k, iv);
    std::string damaged = k;
    // Flips the middle byte of the wrapped key and, below, the first byte of the wrapped IV.
    // Version 1 has its own IV, so iv is not empty here.
    damaged[damaged.size() / 2] ^= static_cast<char>(0xFF);
    std::string damagedIv = iv;
    damagedIv[0] ^= static_cast<char>(0xFF);
    // The expected unwrap failure message depends on the wrap type.
    const std::string unwrapLog = GetParam() == KeyWrap::Rsa ? "failed to decrypt with RSA" : "failed to decrypt with ECC";

    struct Case {
        const char* what;
        int version;
        std::string key;
        std::string iv;
    };
    const std::vector<Case> cases = {
        {"damaged key of a new version", 5, damaged, iv},
        {"damaged IV of a new version", 5, k, damagedIv},
        {"damaged key of a held version", 1, damaged, iv},
        {"key cut short", 1, k.substr(0, k.size() - 1), iv},
        {"empty key", 1, std::string(), iv},
    };
    // Each case must log both the wrap-specific failure and the version-specific one. Version 5
    // must not appear, and version 1's existing entry must still decrypt, so a failed replacement
    // keeps the old entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogTail log;
        EXPECT_FALSE(key.unwrapEmplace(c.version, c.key, c.iv));
        EXPECT_TRUE(log.has(unwrapLog)) << log.mine();
        EXPECT_TRUE(log.has("failed to unwrap version key[" + std::to_string(c.version) + "]")) << log.mine();
        EXPECT_FALSE(key.hasVKey(5));
        EXPECT_TRUE(decrypts(key, 1));
    }

    // A version never unwrapped: logged, data untouched.
    LogTail log;
    // Version 2 was never unwrapped in this test, so decryptChunk must fail, log, and leave the
    // data byte for byte as stored.
    std::string data = KeyWriter::encryptChunk(keys, 2, kChunk);
    const std::string stored = data;
    EXPECT_FALSE(key.decryptChunk(2, data));
    EXPECT_EQ(data, stored);
    EXPECT_TRUE(log.has("Version key of version[2] not found")) << log.mine();
}

INSTANTIATE_TEST_SUITE_P(BothWraps, RestoreKeyByWrap, ::testing::Values(KeyWrap::Rsa, KeyWrap::Ecc),
                         [](const ::testing::TestParamInfo<KeyWrap>& paramInfo) {
                             return std::string(paramInfo.param == KeyWrap::Rsa ? "Rsa" : "Ecc");
                         });

TEST(RestoreKey, EmptyIvMeansTheLegacyIv)
{
    TargetLayout target = encryptedTarget(KeyWrap::Rsa);
    const TargetKeys keys = ImageWriter::targetKeys(target);
    // Both assertions check the test's premise: version 2 was written under the legacy IV, and
    // version 1 was not.
    ASSERT_EQ(keys.versionKeys.at(2).iv, keys.legacyVKeyIv);
    ASSERT_NE(keys.versionKeys.at(1).iv, keys.legacyVKeyIv);

    RestoreKey key;
    ASSERT_TRUE(key.init(target.uniKey, OVRE::Backup::KEY_WRAP_RSA, keys.privateKey));
    // An empty wrapped IV makes RestoreKey use the legacy IV for that version.
    ASSERT_TRUE(key.unwrapEmplace(2, KeyWriter::wrap(keys, keys.versionKeys.at(2).key), std::string()));
    std::string data = KeyWriter::encryptChunk(keys, 2, kChunk);
    ASSERT_TRUE(key.decryptChunk(2, data));
    EXPECT_EQ(data, kChunk);

    // The same key with its own IV stored decrypts only what was encrypted under that IV.
    ASSERT_TRUE(key.unwrapEmplace(1, KeyWriter::wrap(keys, keys.versionKeys.at(1).key),
                                  KeyWriter::wrap(keys, keys.versionKeys.at(1).iv)));
    // Version 1's key under the legacy IV. Since version 1 holds its own IV, this must fail or
    // give other bytes; a failure is accepted silently.
    std::string legacy = KeyWriter::aesEncrypt(kChunk, keys.versionKeys.at(1).key, keys.legacyVKeyIv);
    if (key.decryptChunk(1, legacy)) {
        EXPECT_NE(legacy, kChunk);
    }
}

TEST(RestoreKey, WrapTypesAndPrivateKeysThatCannotServe)
{
    TargetLayout target = encryptedTarget(KeyWrap::Rsa);
    const TargetKeys keys = ImageWriter::targetKeys(target);
    const std::string wrappedKey = KeyWriter::wrap(keys, keys.versionKeys.at(1).key);

    {
        // Type 2 fails, but only after the name key was derived and stored.
        LogTail log;
        RestoreKey key;
        // Wrap type 2 is refused, yet encryptFileName still works afterwards, so the name key is
        // set before the wrap type is checked. No version key can be unwrapped.
        EXPECT_FALSE(key.init(target.uniKey, static_cast<KeyWrapType>(2), keys.privateKey));
        EXPECT_TRUE(log.has("Invalid key wrap type[2]")) << log.mine();
        std::string name = "a";
        ASSERT_TRUE(key.encryptFileName(name));
        EXPECT_EQ(name, KeyWriter::encryptName(keys, "a"));
        EXPECT_FALSE(key.unwrapEmplace(1, wrappedKey, std::string()));

        KeyUnwrapper unwrapper;
        EXPECT_FALSE(unwrapper.init(static_cast<KeyWrapType>(2), keys.privateKey));
    }
    struct Case {
        const char* what;
        KeyWrapType type;
        std::string privateKey;
        bool initOk;
        const char* logText;
    };
    // For RSA, init accepts an empty or unparsable key, and the refusal shows up by the unwrap
    // call at the latest. A 31-byte ECC key is refused by init itself. A null logText skips the
    // log check.
    const std::vector<Case> cases = {
        {"RSA without a private key", OVRE::Backup::KEY_WRAP_RSA, "", true, "Invalid empty private key"},
        {"RSA key that is no PEM", OVRE::Backup::KEY_WRAP_RSA, "-----BEGIN nothing-----", true,
         "failed to create RSA key object"},
        {"ECC key of 31 bytes", OVRE::Backup::KEY_WRAP_ECC, std::string(31, 'k'), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogTail log;
        KeyUnwrapper unwrapper;
        EXPECT_EQ(unwrapper.init(c.type, c.privateKey), c.initOk);
        std::string out = "untouched";
        EXPECT_FALSE(unwrapper.unwrap(wrappedKey, out));
        // A failed unwrap must leave the output string exactly as it was.
        EXPECT_EQ(out, "untouched");
        if (c.logText) {
            EXPECT_TRUE(log.has(c.logText)) << log.mine();
        }
    }

    // Another target's RSA key parses but does not unwrap.
    std::string otherPublic, otherPrivate;
    // A freshly generated pair gives a well-formed RSA key that init accepts but that cannot
    // unwrap this target's keys.
    ASSERT_TRUE(Crypt::genRSAKeyPair(otherPublic, otherPrivate));
    RestoreKey other;
    ASSERT_TRUE(other.init(target.uniKey, OVRE::Backup::KEY_WRAP_RSA, otherPrivate));
    EXPECT_FALSE(other.unwrapEmplace(1, wrappedKey, std::string()));
    EXPECT_FALSE(other.hasVKey(1));
}

TEST(RestoreKey, ChunkDecryptionRefusesDamage)
{
    TargetLayout target = encryptedTarget(KeyWrap::Ecc);
    const TargetKeys keys = ImageWriter::targetKeys(target);
    const TargetKeys::VersionKey& vk = keys.versionKeys.at(1);
    const std::string stored = KeyWriter::encryptChunk(keys, 1, kChunk);

    std::string data = stored;
    // The free decryptChunk takes the raw key and IV directly, without any RestoreKey.
    ASSERT_TRUE(decryptChunk(vk.key, vk.iv, data));
    EXPECT_EQ(data, kChunk);

    struct Case {
        const char* what;
        std::string data;
    };
    // Flipping the last byte damages the final block and, with it, the padding.
    std::string lastByte = stored;
    lastByte.back() ^= static_cast<char>(0xFF);
    const std::vector<Case> cases = {
        {"cut inside a block", stored.substr(0, stored.size() - 1)},
        {"last block flipped", lastByte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string d = c.data;
        // Damage must either be refused with the data left as given, or give bytes other than the
        // plaintext.
        if (decryptChunk(vk.key, vk.iv, d)) {
            EXPECT_NE(d, kChunk);  // a padding that happens to check out still gives other bytes
        } else {
            EXPECT_EQ(d, c.data);
        }
    }
    // A key of the wrong size is refused before anything is decrypted.
    data = stored;
    // A key one byte short is refused, and the data stays as stored.
    EXPECT_FALSE(decryptChunk(vk.key.substr(1), vk.iv, data));
    EXPECT_EQ(data, stored);
}

// The session folder is set for the whole process, so it is pointed into the temporary directory
// before each test and reset to empty afterwards, keeping it from reaching other tests.
class RestoreKeySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        sessions = joinPath({temp.path(), "sessions"});
        makeDirs(sessions);
        OVRE::Backup::setSessionFolder(sessions);
    }
    void TearDown() override { OVRE::Backup::setSessionFolder(std::string()); }

    TempDir temp;
    std::string sessions;
};

TEST_F(RestoreKeySession, SessionHandsOverThePrivateKey)
{
    for (KeyWrap wrap : {KeyWrap::Rsa, KeyWrap::Ecc}) {
        SCOPED_TRACE(wrap == KeyWrap::Rsa ? "Rsa" : "Ecc");
        TargetLayout target = encryptedTarget(wrap);
        const TargetKeys keys = ImageWriter::targetKeys(target);
        std::string sessionId, sessionKey;
        // sessionWrite stores the private key under a new session and returns its id and the key
        // that opens it. load reads it back, including the wrap type.
        ASSERT_TRUE(OVRE::Backup::sessionWrite(wrapTypeOf(wrap), keys.privateKey, sessionId, sessionKey));

        RestoreKey key;
        ASSERT_TRUE(key.load(target.uniKey, sessionId, sessionKey));
        EXPECT_EQ(key.getUnwrapper().getKeyWrapType(), wrapTypeOf(wrap));
        ASSERT_TRUE(key.unwrapEmplace(1, KeyWriter::wrap(keys, keys.versionKeys.at(1).key),
                                      KeyWriter::wrap(keys, keys.versionKeys.at(1).iv)));
        std::string data = KeyWriter::encryptChunk(keys, 1, kChunk);
        ASSERT_TRUE(key.decryptChunk(1, data));
        EXPECT_EQ(data, kChunk);
        std::string name = "n";
        ASSERT_TRUE(key.encryptFileName(name));
        EXPECT_EQ(name, KeyWriter::encryptName(keys, "n"));
    }
}

TEST_F(RestoreKeySession, UnusableSessionsAreRefused)
{
    TargetLayout target = encryptedTarget(KeyWrap::Rsa);
    const TargetKeys keys = ImageWriter::targetKeys(target);
    std::string sessionId, sessionKey;
    ASSERT_TRUE(OVRE::Backup::sessionWrite(OVRE::Backup::KEY_WRAP_RSA, keys.privateKey, sessionId, sessionKey));
    std::string otherKey;
    // A well-formed Base64 session key that is not this session's.
    ASSERT_TRUE(Crypt::base64Encode(std::string(32, '\x11'), otherKey));

    struct Case {
        const char* what;
        std::string unikey, id, key;
        const char* logText;
    };
    // Empty arguments are refused before any read. Every other case fails while reading the
    // session, including an id that does not exist and one that climbs out of the folder.
    const std::vector<Case> cases = {
        {"no unique key", "", sessionId, sessionKey, "invalid parameters for load restore key"},
        {"no session id", target.uniKey, "", sessionKey, "invalid parameters for load restore key"},
        {"no session key", target.uniKey, sessionId, "", "invalid parameters for load restore key"},
        {"session key not Base64", target.uniKey, sessionId, "*not*base64*", "failed to read session"},
        {"another session key", target.uniKey, sessionId, otherKey, "failed to read session"},
        {"unknown session", target.uniKey, "abcdefghi.XXXXXX", sessionKey, "failed to read session"},
        {"session id leading out", target.uniKey, "../" + sessionId, sessionKey, "failed to read session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogTail log;
        RestoreKey key;
        EXPECT_FALSE(key.load(c.unikey, c.id, c.key));
        EXPECT_TRUE(log.has(c.logText)) << log.mine();
        // A failed load leaves no private key behind.
        EXPECT_FALSE(key.getUnwrapper().hasPrivateKey());
    }
}

TEST_F(RestoreKeySession, NoWrongSessionKeyEverLoads)
{
    // About one wrong key in 256 decrypts the session with valid padding.
    TargetLayout target = encryptedTarget(KeyWrap::Rsa);
    const TargetKeys keys = ImageWriter::targetKeys(target);
    std::string sessionId, sessionKey;
    ASSERT_TRUE(OVRE::Backup::sessionWrite(OVRE::Backup::KEY_WRAP_RSA, keys.privateKey, sessionId, sessionKey));
    // At the stated rate, 1500 tries would be expected to pass the padding check about six times.
    // Since none may load, load must check more than padding.
    for (int i = 0; i < 1500; ++i) {
        std::string raw(32, '\0'), text;
        for (size_t b = 0; b < raw.size(); ++b) {
            // Byte b of try i is (i*131 + b*17 + i/8) mod 256. For example, i = 8 gives byte 0 =
            // (1048 + 1) mod 256 = 25.
            raw[b] = static_cast<char>((i * 131 + static_cast<int>(b) * 17 + (i >> 3)) & 0xff);
        }
        ASSERT_TRUE(Crypt::base64Encode(raw, text));
        // Skips a generated key that happens to equal the real one.
        if (text == sessionKey) {
            continue;
        }
        RestoreKey key;
        ASSERT_FALSE(key.load(target.uniKey, sessionId, text)) << "wrong key " << i << " loaded";
    }
}

}  // namespace
