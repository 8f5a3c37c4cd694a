// The key database of writer-made encrypted targets: each version's wrapped key
// unwraps with the private key the password unlocks, each version is handed
// out once, and damaged rows and databases fail as they should.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/crypt.h"
#include "base/enc_info.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_vkey_db.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using OVRE::Backup::Crypt;
using OVRE::Backup::EncInfo;

namespace TestSupport {
// gtest finds this PrintTo through the namespace of KeyWrap and uses it to name parameter values
// in failure messages. Any value other than Rsa prints as "Ecc".
void PrintTo(KeyWrap wrap, std::ostream* os)
{
    *os << (wrap == KeyWrap::Rsa ? "Rsa" : "Ecc");
}
}  // namespace TestSupport

namespace {

// This process's lines only: the tests of this program share one log file.
std::string myLines(const LogTail& log)
{
    // The tag is the process id in brackets, such as "[4242]". A line is kept if the tag appears
    // anywhere in it, and each kept line gets a trailing newline.
    const std::string tag = "[" + std::to_string(getpid()) + "]";
    std::istringstream in(log.text());
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.find(tag) != std::string::npos) {
            out += line + "\n";
        }
    }
    return out;
}

// Sets only the encryption flag, the wrap type and the number of version entries. The entries are
// default-constructed, and every other field keeps TargetLayout's defaults until a test changes
// target.encryption.vkeyDb.
TargetLayout encryptedTarget(KeyWrap wrap, int versions)
{
    TargetLayout target;
    target.encrypted = true;
    target.encryption.wrap = wrap;
    target.versions.resize(static_cast<size_t>(versions));
    return target;
}

// The private key as the target managers recover it: key files, password check, decryption.
std::string unlockPrivateKey(const std::string& targetPath, const TargetLayout& target)
{
    EncInfo info;
    // Returns an empty string unless Config loads and verifyPasswd returns exactly 1. Callers then
    // see the failure when the result is compared with, or used as, the private key.
    if (!info.loadFromTarget(targetPath + "/Config") || info.verifyPasswd(target.uniKey, target.password) != 1) {
        return std::string();
    }
    std::string privateKey;
    info.decryptPrivateKey(target.uniKey, target.password, privateKey);
    return privateKey;
}

// Unwraps with the primitives, as a key holder does.
bool unwrap(KeyWrap wrap, const std::string& privateKey, const std::string& wrapped, std::string& out)
{
    // With RSA, a null key object makes ok false without any decryption being tried, and the
    // object is freed on both paths before returning.
    if (wrap == KeyWrap::Rsa) {
        rsa_st* rsa = Crypt::createRSA(privateKey, false);
        const bool ok = rsa && Crypt::RSA_decrypt(wrapped, rsa, out);
        Crypt::freeRSA(rsa);
        return ok;
    }
    std::string publicKey;
    // ECC decryption needs both halves of the pair, so the public key is derived from the private
    // one first. The && stops at a failed derivation and never decrypts.
    return Crypt::deriveECCPublicKey(privateKey, publicKey) && Crypt::ECCDecrypt(wrapped, publicKey, privateKey, out);
}

// Each TEST_P below runs once per KeyWrap value listed in INSTANTIATE_TEST_SUITE_P.
class VKeyDbByWrap : public ::testing::TestWithParam<KeyWrap> {};

TEST_P(VKeyDbByWrap, EveryVersionKeyUnwrapsWithTheUnlockedPrivateKey)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(GetParam(), 4);
    // Version 3 is written without an IV of its own, so the loop below sees both an IV-bearing row
    // and one that falls back.
    target.encryption.vkeyDb.legacyIv = {3};
    ImageWriter writer(temp.path());
    const std::string root = writer.writeTarget(target);
    const TargetKeys keys = ImageWriter::targetKeys(target);
    const std::string privateKey = unlockPrivateKey(root, target);
    // Proves the password path recovers the same private key the writer recorded; without this,
    // the unwrap checks below would test nothing.
    ASSERT_EQ(privateKey, keys.privateKey);

    ImgVKeyDb db;
    // bind takes the repository directory and the target id, not the target's own path. nullptr
    // means no sequence-id query function, so the database is opened under its plain name.
    db.bind(temp.path(), target.id, nullptr);
    bool hasIv = false;
    // 0 means the table checked out, and hasIv reports whether the table has an IV column.
    ASSERT_EQ(db.checkVKeyDB(hasIv), 0);
    EXPECT_TRUE(hasIv);
    for (int version = 1; version <= 4; ++version) {
        SCOPED_TRACE(version);
        VKeyPair pair;
        // Preset so the test shows that getDistinctVKey clears fields it does not fill.
        pair.extra = "stale";
        ASSERT_TRUE(db.getDistinctVKey(version, pair));
        EXPECT_TRUE(pair.extra.empty());
        std::string key, iv;
        ASSERT_TRUE(unwrap(GetParam(), privateKey, pair.key, key));
        EXPECT_EQ(key, keys.versionKeys.at(version).key);
        // For version 3 the row's IV is empty. The test instead checks that the IV derived from
        // the unique key equals the one the writer used for that version.
        if (version == 3) {
            // No IV of its own: the data of this version uses the legacy IV.
            EXPECT_TRUE(pair.iv.empty());
            std::string legacy;
            ASSERT_TRUE(OVRE::Backup::legacyGenVKeyIV(target.uniKey, legacy));
            EXPECT_EQ(legacy, keys.versionKeys.at(version).iv);
        } else {
            ASSERT_TRUE(unwrap(GetParam(), privateKey, pair.iv, iv));
            EXPECT_EQ(iv, keys.versionKeys.at(version).iv);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothWraps, VKeyDbByWrap, ::testing::Values(KeyWrap::Rsa, KeyWrap::Ecc),
                         [](const ::testing::TestParamInfo<KeyWrap>& paramInfo) {
                             return std::string(paramInfo.param == KeyWrap::Rsa ? "Rsa" : "Ecc");
                         });

// Versions may be asked for in any order. A second request for a version still returns true but
// yields an empty pair, which the presets "left over" and later reuse of again show is cleared,
// not merely left alone.
TEST(VKeyDb, EachVersionIsHandedOutOnce)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Ecc, 8);
    ImageWriter(temp.path()).writeTarget(target);
    ImgVKeyDb db;
    db.bind(temp.path(), target.id, nullptr);

    VKeyPair first, again, other;
    ASSERT_TRUE(db.getDistinctVKey(7, first));
    EXPECT_FALSE(first.key.empty());
    ASSERT_TRUE(db.getDistinctVKey(8, other));
    EXPECT_FALSE(other.key.empty());
    again.key = "left over";
    ASSERT_TRUE(db.getDistinctVKey(7, again));
    EXPECT_TRUE(again.empty());
    EXPECT_TRUE(again.iv.empty());

    // Closing the database forgets nothing; a new version opens it again.
    EXPECT_EQ(db.close(), 0);
    ASSERT_TRUE(db.getDistinctVKey(8, again));
    EXPECT_TRUE(again.empty());
    ASSERT_TRUE(db.getDistinctVKey(2, again));
    EXPECT_FALSE(again.empty());
}

TEST(VKeyDb, OldestSchemaHasNoIvsAndNoChecksums)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Rsa, 2);
    // Writes the oldest table shape, which has no IV column.
    target.encryption.vkeyDb.ivColumn = false;
    ImageWriter(temp.path()).writeTarget(target);
    ImgVKeyDb db;
    db.bind(temp.path(), target.id, nullptr);

    // hasIv is preset to true before each call so that a false result proves the call wrote it.
    bool hasIv = true;
    EXPECT_EQ(db.checkVKeyDB(hasIv), 0);
    EXPECT_FALSE(hasIv);
    hasIv = true;
    ASSERT_TRUE(db.loadVKeyDb(hasIv));
    EXPECT_FALSE(hasIv);
    VKeyPair pair;
    ASSERT_TRUE(db.getDistinctVKey(2, pair));
    // Only the stored size is checked here, since no IV exists to compare and the key is not
    // unwrapped.
    EXPECT_EQ(pair.key.size(), 256u);
    EXPECT_TRUE(pair.iv.empty());
}

TEST(VKeyDb, DamagedRowsAreRefusedAndStayRefused)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Rsa, 5);
    VKeyDbLayout& rows = target.encryption.vkeyDb;
    // Version 1 has no checksum, version 2 a 15-character checksum, version 3 a key damaged under
    // a valid checksum, version 4 no row at all, and version 5 is intact.
    rows.noChecksum = {1};
    rows.checksum = {{2, std::string(15, 'c')}};
    rows.damagedKey = {3};
    rows.missingRows = {4};
    ImageWriter(temp.path()).writeTarget(target);
    ImgVKeyDb db;
    db.bind(temp.path(), target.id, nullptr);

    VKeyPair pair;
    ASSERT_TRUE(db.getDistinctVKey(1, pair));  // an empty checksum is no check
    EXPECT_FALSE(pair.key.empty());

    struct Case {
        int version;
        const char* logText;
    };
    const std::vector<Case> cases = {
        {2, "Error: wrong checksum format, versionID[2]"},
        {3, "checksum does NOT matche, versionID[3]"},
        {4, "Error: vkey of version (4) does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each damaged version is asked for twice and must fail with the same message both times.
        // A refused version is therefore not recorded as handed out; otherwise the second call
        // would return true with an empty pair.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A fresh LogTail per attempt, so each attempt's lines are read on their own.
            LogTail log;
            EXPECT_FALSE(db.getDistinctVKey(c.version, pair));
            EXPECT_NE(myLines(log).find(c.logText), std::string::npos) << myLines(log);
        }
    }
    // The statement was reset after each failure and serves the next version.
    ASSERT_TRUE(db.getDistinctVKey(5, pair));
    EXPECT_EQ(pair.key.size(), 256u);
}

// Without a checksum, a damaged key gets past the database and is returned as if good; only the
// unwrap refuses it. This is checked for both wrap types, each in its own temporary directory.
TEST(VKeyDb, DamagedKeyWithoutChecksumFailsToUnwrap)
{
    for (KeyWrap wrap : {KeyWrap::Rsa, KeyWrap::Ecc}) {
        SCOPED_TRACE(wrap == KeyWrap::Rsa ? "Rsa" : "Ecc");
        TempDir temp;
        TargetLayout target = encryptedTarget(wrap, 1);
        target.encryption.vkeyDb.noChecksum = {1};
        target.encryption.vkeyDb.damagedKey = {1};
        const std::string root = ImageWriter(temp.path()).writeTarget(target);
        ImgVKeyDb db;
        db.bind(temp.path(), target.id, nullptr);
        VKeyPair pair;
        ASSERT_TRUE(db.getDistinctVKey(1, pair));
        std::string key;
        EXPECT_FALSE(unwrap(wrap, unlockPrivateKey(root, target), pair.key, key));
    }
}

TEST(VKeyDb, MissingDatabaseIsReportedAndNotCreated)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Ecc, 1);
    // The target is written without Pool/vkey.db.
    target.encryption.vkeyDb.present = false;
    const std::string root = ImageWriter(temp.path()).writeTarget(target);
    const std::vector<std::string> before = listTree(root);

    // The error code is cleared so that getErrno reflects only the failed open below.
    ImgErrorCode::clearError();
    LogTail log;
    ImgVKeyDb db;
    db.bind(temp.path(), target.id, nullptr);
    VKeyPair pair;
    EXPECT_FALSE(db.getDistinctVKey(1, pair));
    EXPECT_EQ(ImgErrorCode::getErrno(), ImgErrorCode::IMG_ERR_NOT_EXIST);
    EXPECT_NE(myLines(log).find("Error: vkey db open failed"), std::string::npos);
    EXPECT_NE(myLines(log).find("Error: failed to open vkey db"), std::string::npos);
    bool hasIv = true;
    // A missing database gives -1 and forces hasIv to false.
    EXPECT_EQ(db.checkVKeyDB(hasIv), -1);
    EXPECT_FALSE(hasIv);
    // An unchanged tree shows the failed open did not create the database file.
    EXPECT_EQ(listTree(root), before);
}

TEST(VKeyDb, ReadingLeavesTheDatabaseAsWritten)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Rsa, 2);
    const std::string root = ImageWriter(temp.path()).writeTarget(target);
    const std::string dbPath = root + "/Pool/vkey.db";
    const std::string bytes = readFileBytes(dbPath);
    const std::vector<std::string> tree = listTree(root);
    {
        ImgVKeyDb db;
        db.bind(temp.path(), target.id, nullptr);
        VKeyPair pair;
        ASSERT_TRUE(db.getDistinctVKey(1, pair));
        bool hasIv = false;
        ASSERT_EQ(db.checkVKeyDB(hasIv), 0);
        EXPECT_EQ(listTree(root), tree);  // no journal beside it
    }
    EXPECT_EQ(readFileBytes(dbPath), bytes);
}

TEST(VKeyDb, UnreadableDatabaseIsAskedAgainNextTime)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Rsa, 1);
    const std::string root = ImageWriter(temp.path()).writeTarget(target);
    const std::string dbPath = root + "/Pool/vkey.db";
    const std::string good = readFileBytes(dbPath);
    // Replaces the database with 4096 deterministic bytes that are not a readable database.
    writeFileBytes(dbPath, deterministicBytes(7, 4096));

    ImgVKeyDb db;
    db.bind(temp.path(), target.id, nullptr);
    LogTail log;
    bool hasIv = false;
    EXPECT_FALSE(db.loadVKeyDb(hasIv));
    EXPECT_NE(myLines(log).find("failed to check column for vkey table"), std::string::npos) << myLines(log);
    // checkVKeyDB also fails on the unreadable file.
    EXPECT_EQ(db.checkVKeyDB(hasIv), -1);

    writeFileBytes(dbPath, good);
    // After the good bytes are restored, the same object loads, so the earlier failure was not
    // cached.
    ASSERT_TRUE(db.loadVKeyDb(hasIv));
    EXPECT_TRUE(hasIv);
}

TEST(VKeyDb, OpensThroughTheQueryFunctionAndRefusesHostileTargets)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Ecc, 1);
    const std::string root = ImageWriter(temp.path()).writeTarget(target);
    // A cloud cache keeps the file under a sequence-id suffix.
    ASSERT_EQ(rename((root + "/Pool/vkey.db").c_str(), (root + "/Pool/vkey.db.3").c_str()), 0);
    int calls = 0;
    // Stands in for a cloud cache: it maps every requested path to its ".3" name and returns 3.
    // The counter proves it was called, and the bool argument is ignored.
    SeqIdQueryFunc mapper = [&calls](const std::string& path, std::string& real, bool&) {
        ++calls;
        real = path + ".3";
        return 3;
    };
    ImgVKeyDb db;
    db.bind(temp.path(), target.id, mapper);
    VKeyPair pair;
    ASSERT_TRUE(db.getDistinctVKey(1, pair));
    // The ECC-wrapped key's stored size is checked after being found through the mapped path.
    EXPECT_EQ(pair.key.size(), 80u);
    EXPECT_GT(calls, 0);

    // Target ids that are empty, the parent directory, or contain a slash are each refused by
    // loadVKeyDb and checkVKeyDB, with the invalid-path log line.
    for (const char* hostile : {"", "..", "a/b"}) {
        SCOPED_TRACE(hostile);
        LogTail log;
        ImgVKeyDb bad;
        bad.bind(temp.path(), hostile, nullptr);
        bool hasIv = false;
        EXPECT_FALSE(bad.loadVKeyDb(hasIv));
        EXPECT_NE(myLines(log).find("Error: invalid vkey db path for"), std::string::npos) << myLines(log);
        EXPECT_EQ(bad.checkVKeyDB(hasIv), -1);
    }
}

}  // namespace
