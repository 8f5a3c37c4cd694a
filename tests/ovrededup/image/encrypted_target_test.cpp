// Whole runs over writer-made encrypted targets, RSA- and Curve25519-wrapped:
// the target loads, its key files take the right password (or the private
// key) and refuse a wrong one, the names encrypt to what the target stores
// and back, each version's data key comes out of Pool/vkey.db and decrypts
// that version's chunks, a row with a bad checksum is refused, and no
// password or key reaches the log, the last error or a file in any form.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/client_key.h"
#include "base/crypt.h"
#include "base/enc_info.h"
#include "base/error_code.h"
#include "base/path/path_util.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/image/img_target.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using OVRE::Backup::Crypt;
using OVRE::Backup::EncInfo;

namespace {

const char kPlainName[] = "Quarterly report 2023.ods";
const char kPlainPath[] = "Finance/2023/Q4/Quarterly report 2023.ods";
const std::string kChunk = "chunk bytes of version ";

// Passwords and unique keys of their own, so that what this run's keys look
// like cannot come from another test writing to the same log.
std::string uniqueText(const char* prefix)
{
    static std::atomic<int> counter{0};
    std::string noise;
    EXPECT_TRUE(Crypt::getRandString(12, noise));
    return std::string(prefix) + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + noise;
}

class EncryptedTarget : public ::testing::TestWithParam<KeyWrap> {
protected:
    void SetUp() override
    {
        repo = joinPath({temp.path(), "repo"});
        target.id = "enc";
        target.encrypted = true;
        target.encryption.wrap = GetParam();
        target.password = uniqueText("Copper-Kettle-");
        target.uniKey = uniqueText("uni-");
        target.versions.resize(4);
        target.encryption.vkeyDb.legacyIv = {2};  // version 2 uses the legacy IV
        // Version 4's checksum guards other bytes than those stored.
        std::string badChecksum = KeyWriter::vkeyChecksum("other key", "other iv");
        target.encryption.vkeyDb.checksum = {{4, badChecksum}};
        root = ImageWriter(repo).writeTarget(target);
        keys = ImageWriter::targetKeys(target);
    }

    OVRE::Backup::KeyWrapType wrapType() const { return static_cast<OVRE::Backup::KeyWrapType>(GetParam()); }

    // The restore road once the private key is known: names both ways, every
    // version's key out of the target and its chunks decrypted.
    void restoreWith(ImgTarget& img, RestoreKey& key)
    {
        std::string stored = KeyWriter::encryptName(keys, kPlainName);
        std::string name = kPlainName;
        ASSERT_TRUE(key.encryptFileName(name));
        EXPECT_EQ(name, stored);
        ASSERT_TRUE(key.decryptFileName(stored));
        EXPECT_EQ(stored, kPlainName);
        std::string path = kPlainPath;
        ASSERT_TRUE(key.encryptPath(path));
        EXPECT_EQ(path, KeyWriter::encryptPath(keys, kPlainPath));
        ASSERT_TRUE(key.decryptPath(path));
        EXPECT_EQ(path, kPlainPath);

        for (int version = 1; version <= 3; ++version) {
            SCOPED_TRACE(version);
            VKeyPair pair;
            ASSERT_TRUE(img.getDistinctVKey(version, pair));
            EXPECT_EQ(pair.iv.empty(), version == 2);
            ASSERT_TRUE(key.unwrapEmplace(version, pair.key, pair.iv));
            std::string data = KeyWriter::encryptChunk(keys, version, kChunk + std::to_string(version));
            ASSERT_TRUE(key.decryptChunk(version, data));
            EXPECT_EQ(data, kChunk + std::to_string(version));
        }
        LogTail log;
        VKeyPair pair;
        EXPECT_FALSE(img.getDistinctVKey(4, pair));
        EXPECT_TRUE(log.has("checksum does NOT matche, versionID[4]")) << log.mine();
        EXPECT_FALSE(key.hasVKey(4));
    }

    TempDir temp;
    std::string repo;
    std::string root;
    TargetLayout target;
    TargetKeys keys;
};

TEST_P(EncryptedTarget, PasswordUnlocksNamesAndChunks)
{
    ImgTarget img;
    ASSERT_EQ(img.Load(repo, target.id, true), 0);
    EncInfo info;
    ASSERT_TRUE(info.loadFromTarget(OVRE::Backup::Path::join(img.TargetAbsPathGet(), "Config")));
    EXPECT_EQ(info.getKeyWrapType(), wrapType());

    OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password + "x"), 0);
    EXPECT_EQ(OVRE::Backup::getError(), OVRE::Backup::ERR_PASSWORD_INVALID);
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), 1);

    std::string privateKey;
    ASSERT_TRUE(info.decryptPrivateKey(target.uniKey, target.password, privateKey));
    EXPECT_EQ(info.verifyPrivate(privateKey), 1);
    RestoreKey key;
    ASSERT_TRUE(key.init(target.uniKey, info.getKeyWrapType(), privateKey));
    OVRE::Backup::wipeSecret(privateKey);
    restoreWith(img, key);
}

TEST_P(EncryptedTarget, PrivateKeyUnlocksToo)
{
    ImgTarget img;
    ASSERT_EQ(img.Load(repo, target.id, true), 0);
    EncInfo info;
    ASSERT_TRUE(info.loadFromTarget(joinPath({root, "Config"})));

    // Another key pair's private key is refused like a wrong password.
    std::string foreign;
    if (GetParam() == KeyWrap::Rsa) {
        std::string pub;
        ASSERT_TRUE(Crypt::genRSAKeyPair(pub, foreign));
    } else {
        foreign = std::string(32, '\x5a');
    }
    OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
    EXPECT_EQ(info.verifyPrivate(foreign), 0);
    EXPECT_EQ(OVRE::Backup::getError(), OVRE::Backup::ERR_PASSWORD_INVALID);

    ASSERT_EQ(info.verifyPrivate(keys.privateKey), 1);
    RestoreKey key;
    ASSERT_TRUE(key.init(target.uniKey, info.getKeyWrapType(), keys.privateKey));
    restoreWith(img, key);
}

INSTANTIATE_TEST_SUITE_P(BothWraps, EncryptedTarget, ::testing::Values(KeyWrap::Rsa, KeyWrap::Ecc),
                         [](const ::testing::TestParamInfo<KeyWrap>& paramInfo) {
                             return std::string(paramInfo.param == KeyWrap::Rsa ? "Rsa" : "Ecc");
                         });

// ---------------------------------------------------------------------------
// Secrets stay out of the log, the last error and the files

std::string hex(const std::string& bytes, bool upper)
{
    static const char lower[] = "0123456789abcdef";
    static const char capital[] = "0123456789ABCDEF";
    const char* digits = upper ? capital : lower;
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every form a secret could take in a text: raw, hex, standard Base64 and
// the system's Base64; for a PEM text also each of its lines.
std::vector<std::string> formsOf(const std::string& secret)
{
    std::vector<std::string> forms = {secret, hex(secret, false), hex(secret, true)};
    std::string b64;
    EXPECT_TRUE(Crypt::base64Encode(secret, b64));
    forms.push_back(b64);
    for (char& c : b64) {
        if (c == '_') {
            c = '/';
        }
    }
    forms.push_back(b64);
    std::istringstream lines(secret);
    std::string line;
    while (secret.find("-----BEGIN") != std::string::npos && std::getline(lines, line)) {
        if (line.size() >= 24 && line.find("-----") == std::string::npos) {
            forms.push_back(line);
        }
    }
    return forms;
}

struct Secret {
    std::string what;
    std::string value;
};

void expectNoSecret(const std::string& where, const std::string& text, const std::vector<Secret>& secrets)
{
    for (const Secret& s : secrets) {
        for (const std::string& form : formsOf(s.value)) {
            EXPECT_EQ(text.find(form), std::string::npos) << s.what << " appears in " << where;
        }
    }
}

// Each path below the folder with its bytes, folders as their name alone.
std::vector<std::string> treeContent(const std::string& folder)
{
    std::vector<std::string> out;
    for (const std::string& entry : listTree(folder)) {
        out.push_back(entry.back() == '/' ? entry : entry + "\n" + readFileBytes(joinPath({folder, entry})));
    }
    return out;
}

TEST_P(EncryptedTarget, NoPasswordOrKeyReachesLogErrorOrFile)
{
    const std::string sessions = joinPath({temp.path(), "sessions"});
    makeDirs(sessions);
    OVRE::Backup::setSessionFolder(sessions);
    const LogTail logTail;  // every process's lines: no secret may appear in any of them
    const std::vector<std::string> before = treeContent(root);

    // The whole road, with every refusal it can meet on the way.
    ImgTarget img;
    ASSERT_EQ(img.Load(repo, target.id, true), 0);
    EncInfo info;
    ASSERT_TRUE(info.loadFromTarget(joinPath({root, "Config"})));
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password + "!"), 0);
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), 1);
    std::string wrongKey;
    if (info.decryptPrivateKey(target.uniKey, target.password + "!", wrongKey)) {
        EXPECT_EQ(info.verifyPrivate(wrongKey), 0);
    }
    std::string privateKey;
    ASSERT_TRUE(info.decryptPrivateKey(target.uniKey, target.password, privateKey));

    RestoreKey refused;
    EXPECT_FALSE(refused.init(target.uniKey, static_cast<OVRE::Backup::KeyWrapType>(2), privateKey));
    std::string sessionId, sessionKeyText;
    ASSERT_TRUE(OVRE::Backup::sessionWrite(info.getKeyWrapType(), privateKey, sessionId, sessionKeyText));
    std::string otherSessionKey;
    ASSERT_TRUE(Crypt::base64Encode(std::string(32, '\x01'), otherSessionKey));
    EXPECT_FALSE(refused.load(target.uniKey, sessionId, otherSessionKey));
    RestoreKey key;
    ASSERT_TRUE(key.load(target.uniKey, sessionId, sessionKeyText));
    restoreWith(img, key);

    std::string damaged = KeyWriter::wrap(keys, keys.versionKeys.at(1).key);
    damaged[10] ^= static_cast<char>(0xFF);
    EXPECT_FALSE(key.unwrapEmplace(7, damaged, std::string()));
    std::string chunk = KeyWriter::encryptChunk(keys, 1, "x");
    EXPECT_FALSE(key.decryptChunk(7, chunk));
    chunk.back() ^= static_cast<char>(0xFF);
    key.decryptChunk(1, chunk);
    std::string badName = KeyWriter::encryptName(keys, kPlainName);
    badName[3] = '*';
    EXPECT_FALSE(key.decryptFileName(badName));
    std::string longName(1030, 'n');
    EXPECT_FALSE(key.encryptFileName(longName));
    OVRE::Backup::setSessionFolder(std::string());

    std::string sessionKey;
    ASSERT_TRUE(Crypt::base64Decode(sessionKeyText, sessionKey));
    std::vector<Secret> secrets = {
        {"password", target.password},
        {"password key", OVRE::Backup::gen_passwd_key(target.password)},
        {"private key", privateKey},
        {"file-name key", keys.fileNameKey},
        {"session key", sessionKey},
    };
    for (const auto& entry : keys.versionKeys) {
        secrets.push_back({"key of version " + std::to_string(entry.first), entry.second.key});
        secrets.push_back({"IV of version " + std::to_string(entry.first), entry.second.iv});
    }

    const std::string log = logTail.all();
    EXPECT_NE(log.find("checksum does NOT matche"), std::string::npos);  // the run did log
    expectNoSecret("the log", log, secrets);
    expectNoSecret("the last error", OVRE::Backup::getErrorMsg() + OVRE::Backup::getErrorPath(), secrets);
    const std::vector<std::string> after = treeContent(root);
    EXPECT_EQ(after, before);  // the target is read, never written
    for (const std::string& entry : after) {
        expectNoSecret(entry.substr(0, entry.find('\n')), entry, secrets);
    }
    expectNoSecret("the session file", readFileBytes(joinPath({sessions, sessionId})), secrets);
    OVRE::Backup::wipeSecret(privateKey);
}

}  // namespace
