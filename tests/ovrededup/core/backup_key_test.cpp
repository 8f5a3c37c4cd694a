// The backup-side key holder against the client copy of writer-made key
// files: its version key comes out wrapped so that the restore key holder
// unwraps it, and its hand-over forms (checksum, parameter-key text, the
// client's suspended copy) give back the same key.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/checksum.h"
#include "base/client_key.h"
#include "base/crypt.h"
#include "ovrededup/core/backup_key.h"
#include "ovrededup/core/restore_key.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using OVRE::Backup::Crypt;

namespace {

// The parameter key and IV are 32 and 16 bytes, and so are the known version key and IV, so that
// checksums and decryption can be compared with fixed values.
const std::string kParamKey(32, 'P');
const std::string kParamIv(16, 'Q');
const std::string kVersionKey = "0123456789abcdef0123456789ABCDEF";
const std::string kVersionIv = "fedcba9876543210";

// A checksum in these tests is the MD5 of the version key followed by the MD5 of its IV.
std::string md5(const std::string& in)
{
    std::string out;
    EXPECT_TRUE(OVRE::Backup::getMD5(in, out));
    return out;
}

class BackupKeyTest : public ::testing::Test {
protected:
    // Points the client key root at a fresh folder. TearDown clears it again, so later tests do
    // not read keys written here.
    void SetUp() override
    {
        root = joinPath({temp.path(), "enc_keys"});
        makeDirs(root);
        OVRE::Backup::setClientKeyRoot(root);
    }
    void TearDown() override { OVRE::Backup::setClientKeyRoot(std::string()); }

    // Builds an encrypted target with one version and the chosen wrap, and writes its client key
    // files under root/uniKey, where load(uniKey) looks.
    TargetLayout targetFor(KeyWrap wrap)
    {
        TargetLayout target;
        target.encrypted = true;
        target.encryption.wrap = wrap;
        target.versions.resize(1);
        ImageWriter::writeClientKeyFiles(target, joinPath({root, target.uniKey}));
        return target;
    }

    // The version key and IV through the parameter-key hand-over.
    void assignKnownKey(BackupKey& key)
    {
        // Encrypts the known key and IV with the parameter key, Base64-encodes them and hands them
        // in. This replaces the version key that load drew.
        std::string keyText, ivText;
        ASSERT_TRUE(Crypt::base64Encode(KeyWriter::aesEncrypt(kVersionKey, kParamKey, kParamIv), keyText));
        ASSERT_TRUE(Crypt::base64Encode(KeyWriter::aesEncrypt(kVersionIv, kParamKey, kParamIv), ivText));
        ASSERT_TRUE(key.assignVKeyAndIV(kParamKey, kParamIv, keyText, ivText));
    }

    TempDir temp;
    std::string root;
};

TEST_F(BackupKeyTest, WrappedVersionKeyUnwrapsOnTheRestoreSide)
{
    for (KeyWrap wrap : {KeyWrap::Rsa, KeyWrap::Ecc}) {
        SCOPED_TRACE(wrap == KeyWrap::Rsa ? "Rsa" : "Ecc");
        const TargetLayout target = targetFor(wrap);
        const TargetKeys keys = ImageWriter::targetKeys(target);

        BackupKey key;
        ASSERT_TRUE(key.load(target.uniKey));
        std::string name = "report.ods";
        // The name is encrypted with the loaded target keys and must match what the writer helper
        // makes from the same keys.
        ASSERT_TRUE(key.encryptFileName(name));
        EXPECT_EQ(name, KeyWriter::encryptName(keys, "report.ods"));

        // load drew a fresh version key; the known one replaces it.
        std::string fresh;
        ASSERT_TRUE(key.exportVKeyAndIVChecksum(fresh));
        assignKnownKey(key);
        std::string checksum;
        ASSERT_TRUE(key.exportVKeyAndIVChecksum(checksum));
        EXPECT_EQ(checksum, md5(kVersionKey) + md5(kVersionIv));
        EXPECT_NE(fresh, checksum);

        std::string wrappedKey, wrappedIv;
        ASSERT_TRUE(key.exportWrappedVKeyAndIV(wrappedKey, wrappedIv));
        // An RSA-wrapped key is 256 bytes; the ECC form is 32 + 48 = 80 bytes.
        EXPECT_EQ(wrappedKey.size(), wrap == KeyWrap::Rsa ? 256u : 32u + 48u);
        RestoreKey restore;
        // The restore side takes the target's private key. unwrapEmplace stores the unwrapped key
        // under version 9, and decryptChunk with 9 must open a chunk made with the known key and
        // IV.
        ASSERT_TRUE(restore.init(target.uniKey, static_cast<OVRE::Backup::KeyWrapType>(wrap), keys.privateKey));
        ASSERT_TRUE(restore.unwrapEmplace(9, wrappedKey, wrappedIv));
        std::string chunk = KeyWriter::aesEncrypt("chunk", kVersionKey, kVersionIv);
        ASSERT_TRUE(restore.decryptChunk(9, chunk));
        EXPECT_EQ(chunk, "chunk");

        // A legacy IV goes out wrapped the same way.
        ASSERT_TRUE(key.setLegacyVKeyIV(target.uniKey));
        // After setLegacyVKeyIV, the key stays kVersionKey but the IV becomes the target's legacy
        // IV, so the chunk is encrypted with that IV.
        ASSERT_TRUE(key.exportWrappedVKeyAndIV(wrappedKey, wrappedIv));
        ASSERT_TRUE(restore.unwrapEmplace(9, wrappedKey, wrappedIv));
        chunk = KeyWriter::aesEncrypt("chunk", kVersionKey, keys.legacyVKeyIv);
        ASSERT_TRUE(restore.decryptChunk(9, chunk));
        EXPECT_EQ(chunk, "chunk");
    }
}

TEST_F(BackupKeyTest, HandOversGiveBackTheSameKey)
{
    const TargetLayout target = targetFor(KeyWrap::Rsa);
    BackupKey key;
    ASSERT_TRUE(key.load(target.uniKey));
    assignKnownKey(key);
    const std::string expected = md5(kVersionKey) + md5(kVersionIv);

    // Parameter-key text: encrypted, Base64 of the system's alphabet, and back.
    std::string keyText, ivText;
    // The text holds no '/', so its Base64 alphabet differs from the standard one at least there.
    // Another holder with the same parameter key still decodes it to the same checksum.
    ASSERT_TRUE(key.encryptEncode(kParamKey, kParamIv, keyText, ivText));
    EXPECT_EQ(keyText.find('/'), std::string::npos);
    BackupKey other;
    ASSERT_TRUE(other.assignVKeyAndIV(kParamKey, kParamIv, keyText, ivText));
    std::string checksum;
    ASSERT_TRUE(other.exportVKeyAndIVChecksum(checksum));
    EXPECT_EQ(checksum, expected);

    // The client's suspended copy needs the version it was written for.
    ASSERT_TRUE(key.suspendWriteVKeyAndIV(target.uniKey, 4));
    BackupKey resumed;
    ASSERT_TRUE(resumed.load(target.uniKey));
    {
        LogTail log;
        EXPECT_FALSE(resumed.resumeVKeyAndIV(target.uniKey, 5));
        EXPECT_TRUE(log.has("failed to resume vKey and iv")) << log.mine();
        ASSERT_TRUE(resumed.exportVKeyAndIVChecksum(checksum));
        EXPECT_NE(checksum, expected);
    }
    ASSERT_TRUE(resumed.resumeVKeyAndIV(target.uniKey, 4));
    ASSERT_TRUE(resumed.exportVKeyAndIVChecksum(checksum));
    EXPECT_EQ(checksum, expected);
}

TEST_F(BackupKeyTest, FailuresLogTheirLine)
{
    const TargetLayout target = targetFor(KeyWrap::Ecc);
    BackupKey loaded;
    ASSERT_TRUE(loaded.load(target.uniKey));
    std::string goodKeyText, goodIvText;
    ASSERT_TRUE(loaded.encryptEncode(kParamKey, kParamIv, goodKeyText, goodIvText));
    std::string a, b;

    struct Case {
        const char* what;
        std::function<bool()> call;
        const char* logText;
    };
    // Each case must fail and log its line. The folder name, an empty unique key and "../enc_keys"
    // are refused by load, the checksum needs a key, a 31-byte parameter key cannot encrypt, "*"
    // is not Base64, and a different parameter key cannot decrypt.
    const std::vector<Case> cases = {
        {"no client key folder", [] { return BackupKey().load("uni-unknown"); }, "failed to load backup keys"},
        {"no unique key", [] { return BackupKey().load(""); }, "failed to load backup keys"},
        {"unique key leading out", [] { return BackupKey().load("../enc_keys"); }, "failed to load backup keys"},
        {"checksum without a key", [&] { return BackupKey().exportVKeyAndIVChecksum(a); }, "Error: invalid input"},
        {"parameter key of 31 bytes", [&] { return loaded.encryptEncode(kParamKey.substr(1), kParamIv, a, b); },
         "failed to encyrpt vkey and iv"},
        {"text not Base64", [&] { return BackupKey().assignVKeyAndIV(kParamKey, kParamIv, "*", goodIvText); },
         "failed to base64 decode"},
        {"another parameter key",
         [&] { return BackupKey().assignVKeyAndIV(std::string(32, 'X'), kParamIv, goodKeyText, goodIvText); },
         "failed to decrypt vkey and iv by param key"},
        {"suspend for version 0", [&] { return loaded.suspendWriteVKeyAndIV(target.uniKey, 0); },
         "failed to write vKey and iv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogTail log;
        EXPECT_FALSE(c.call());
        EXPECT_TRUE(log.has(c.logText)) << log.mine();
    }
}

TEST(RsaEncrypt, EncryptsForThePublicKeyAndRefusesWhatItCannot)
{
    TargetLayout target;
    target.encrypted = true;
    const TargetKeys keys = ImageWriter::targetKeys(target);
    std::string out;
    // rsaEncrypt here takes the public key alone, and the output is one 256-byte block.
    ASSERT_TRUE(rsaEncrypt("secret", keys.publicKey, out));
    EXPECT_EQ(out.size(), 256u);
    // The private key is loaded into an RSA object, used to decrypt, and then freed by hand.
    rsa_st* rsa = Crypt::createRSA(keys.privateKey, false);
    ASSERT_NE(rsa, nullptr);
    std::string plain;
    EXPECT_TRUE(Crypt::RSA_decrypt(out, rsa, plain));
    Crypt::freeRSA(rsa);
    EXPECT_EQ(plain, "secret");

    {
        LogTail log;
        EXPECT_FALSE(rsaEncrypt("secret", "not a key", out));
        EXPECT_TRUE(log.has("failed to create RSA key object")) << log.mine();
    }
    {
        LogTail log;
        // 246 bytes exceed what one 256-byte RSA block can carry with padding, so encryption
        // fails.
        EXPECT_FALSE(rsaEncrypt(std::string(246, 'x'), keys.publicKey, out));
        EXPECT_TRUE(log.has("failed to perform RSA encryption")) << log.mine();
    }
}

}  // namespace
