// The client key cache and key sessions, in a scratch folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/client_key.h"
#include "base/crypt.h"
#include "base/enc_key.h"
#include "support/file_util.h"
#include "support/key_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

// Used as a folder name under the key root. SetUp creates that folder.
const char kUnikey[] = "uni-0123456789abcdef";

// lstat, so a symlink reports its own mode. The mask keeps the permission bits along with setuid,
// setgid and sticky.
mode_t modeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class ClientKeyStore : public ::testing::Test {
protected:
    // Points the library's key root and session folder at scratch folders and creates both. The
    // key is 32 bytes and the IV 16.
    void SetUp() override
    {
        keyRoot = joinPath({temp.path(), "enc_keys"});
        sessions = joinPath({temp.path(), "enc_session"});
        makeDirs(joinPath({keyRoot, kUnikey}));
        makeDirs(sessions);
        setClientKeyRoot(keyRoot);
        setSessionFolder(sessions);
        key = deterministicBytes(1, 32);
        iv = deterministicBytes(2, 16);
    }
    // Empty settings bring back the system defaults (see the first test), so nothing later points
    // at the removed scratch folder.
    void TearDown() override
    {
        setClientKeyRoot(std::string());
        setSessionFolder(std::string());
    }

    std::string vkeyFile() const { return joinPath({keyRoot, kUnikey, "encVKeyIV"}); }

    TempDir temp;
    std::string keyRoot;
    std::string sessions;
    std::string key;
    std::string iv;
};

TEST_F(ClientKeyStore, FoldersDefaultToTheSystemPlacesAndFollowTheSetting)
{
    setClientKeyRoot(std::string());
    setSessionFolder(std::string());
    EXPECT_EQ(getClientKeyDir("abc"), "/var/ovrebackup/enc_keys/abc");
    EXPECT_EQ(getSessionPath("s1.XXXXXX"), "/tmp/ovrebackup/enc_session/s1.XXXXXX");
    setClientKeyRoot(keyRoot);
    setSessionFolder(sessions);
    EXPECT_EQ(getClientKeyDir("abc"), keyRoot + "/abc");
    EXPECT_EQ(getClientKeyDir("/r", "abc"), "/r/abc");
    EXPECT_EQ(getSessionPath("s1"), sessions + "/s1");

    // Unique keys and session ids come from outside: only one plain name each.
    for (const char* hostile : {"", ".", "..", "../x", "a/b", "/abs"}) {
        SCOPED_TRACE(hostile);
        EXPECT_EQ(getClientKeyDir(hostile), "");
        EXPECT_EQ(getSessionPath(hostile), "");
    }
}

TEST_F(ClientKeyStore, CachedVersionKeyRoundTripsWithItsVersionOnly)
{
    // The write leaves one 0600 file of exactly 80 bytes and no other file in the folder.
    ASSERT_TRUE(writeVKeyAndIVToClient(kUnikey, 7, key, iv));
    EXPECT_EQ(modeOf(vkeyFile()), 0600u);
    EXPECT_EQ(readFileBytes(vkeyFile()).size(), 80u);
    EXPECT_EQ(listTree(joinPath({keyRoot, kUnikey})), std::vector<std::string>{"encVKeyIV"});

    std::string gotKey, gotIv;
    ASSERT_TRUE(readVKeyAndIVFromClient(kUnikey, 7, gotKey, gotIv));
    EXPECT_EQ(gotKey, key);
    EXPECT_EQ(gotIv, iv);

    TestSupport::LogTail log;
    std::string otherKey = "untouched", otherIv = "untouched";
    // Version 8 derives a different key from version 7, so the read fails and both outputs stay
    // untouched.
    EXPECT_FALSE(readVKeyAndIVFromClient(kUnikey, 8, otherKey, otherIv));
    EXPECT_EQ(otherKey, "untouched");
    EXPECT_EQ(otherIv, "untouched");
    EXPECT_TRUE(log.has("failed to decrypt vkey and iv") || log.has("failed to same md5")) << log.mine();

    bool exists = false;
    ASSERT_TRUE(existVKeyAndIVForClient(kUnikey, exists));
    EXPECT_TRUE(exists);
    // exist itself returns true in both calls and reports presence through its out argument.
    EXPECT_TRUE(cleanVKeyAndIVForClient(kUnikey));
    ASSERT_TRUE(existVKeyAndIVForClient(kUnikey, exists));
    EXPECT_FALSE(exists);
}

TEST_F(ClientKeyStore, ReadsWhatTheBackupSideWrote)
{
    // Written by the test writer with its own derivations: the salts agree.
    writeFileBytes(vkeyFile(), KeyWriter::clientVKeyFileBytes(kUnikey, 12, key, iv));
    std::string gotKey, gotIv;
    ASSERT_TRUE(readVKeyAndIVFromClient(kUnikey, 12, gotKey, gotIv));
    EXPECT_EQ(gotKey, key);
    EXPECT_EQ(gotIv, iv);
}

TEST_F(ClientKeyStore, DamagedCachedVersionKeysAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* logText;
    };
    const std::string good = KeyWriter::clientVKeyFileBytes(kUnikey, 3, key, iv);
    std::string flipped = good;
    flipped[20] ^= static_cast<char>(0xFF);  // second block: the IV part and check go wrong, padding stays
    std::string eightyPlain;
    // Encrypted with the same key and IV the reader derives for version 3, so decryption succeeds
    // and only the 80-byte plain size is refused. The padding brings it to 96 bytes.
    ASSERT_TRUE(Crypt::AES_encrypt(key + iv + std::string(32, 'c'), gen_suspend_version_key(kUnikey, 3),
                                   gen_suspend_version_iv(kUnikey, 3), eightyPlain));
    ASSERT_EQ(eightyPlain.size(), 96u);
    const std::vector<Case> cases = {
        {"a byte flipped", flipped, "failed to same md5 with unikey[uni-0123456789abcdef] version[3]"},
        {"80 bytes of plain text", eightyPlain, "invalid size out[80]"},
        {"cut short", good.substr(0, 70), "failed to decrypt vkey and iv"},
        {"empty", std::string(), "invalid size out[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogTail log;
        writeFileBytes(vkeyFile(), c.bytes);
        std::string gotKey = "untouched", gotIv;
        EXPECT_FALSE(readVKeyAndIVFromClient(kUnikey, 3, gotKey, gotIv));
        EXPECT_EQ(gotKey, "untouched");
        EXPECT_TRUE(log.has(c.logText)) << log.mine();
    }
}

TEST_F(ClientKeyStore, RefusedWritesLeaveNothingBehind)
{
    // A valid file is written first, so each refused write can be checked against its bytes.
    ASSERT_TRUE(writeVKeyAndIVToClient(kUnikey, 5, key, iv));
    const std::string before = readFileBytes(vkeyFile());

    struct Case {
        const char* name;
        int version;
        std::string key;
        const char* logText;
    };
    const std::vector<Case> cases = {
        {"version 0", 0, key, "failed to unikey[uni-0123456789abcdef] version id[0]"},
        {"negative version", -4, key, "version id[-4]"},
        {"31-byte key", 5, key.substr(0, 31), "invalid size vkey[31] and iv[16]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogTail log;
        EXPECT_FALSE(writeVKeyAndIVToClient(kUnikey, c.version, c.key, iv));
        EXPECT_TRUE(log.has(c.logText)) << log.mine();
        // The folder still holds only the original file with unchanged bytes: a refused write
        // neither truncates it nor leaves a temporary file.
        EXPECT_EQ(listTree(joinPath({keyRoot, kUnikey})), std::vector<std::string>{"encVKeyIV"});
        EXPECT_EQ(readFileBytes(vkeyFile()), before);
    }

    // A missing folder is not created.
    const std::string unknown = "uni-without-folder";
    // With no folder for the unique key, the write fails and creates nothing. exist succeeds and
    // reports absent.
    EXPECT_FALSE(writeVKeyAndIVToClient(unknown, 5, key, iv));
    EXPECT_FALSE(pathExists(joinPath({keyRoot, unknown})));
    bool exists = true;
    ASSERT_TRUE(existVKeyAndIVForClient(unknown, exists));
    EXPECT_FALSE(exists);
}

TEST_F(ClientKeyStore, EmptyAndHostileUniqueKeysTouchNothing)
{
    std::string gotKey, gotIv;
    for (const char* unikey : {"", "..", "../enc_keys", "a/b"}) {
        SCOPED_TRACE(unikey);
        // Write and read fail, exist answers true with exists false, and clean succeeds with
        // nothing to remove.
        EXPECT_FALSE(writeVKeyAndIVToClient(unikey, 5, key, iv));
        EXPECT_FALSE(readVKeyAndIVFromClient(unikey, 5, gotKey, gotIv));
        bool exists = true;
        EXPECT_TRUE(existVKeyAndIVForClient(unikey, exists));
        EXPECT_FALSE(exists);
        EXPECT_TRUE(cleanVKeyAndIVForClient(unikey));
    }
    // Entries ending in "/" are folders, and nothing was added anywhere under the scratch root.
    EXPECT_EQ(listTree(temp.path()),
              (std::vector<std::string>{"enc_keys/", "enc_keys/uni-0123456789abcdef/", "enc_session/"}));
}

TEST_F(ClientKeyStore, LinksAreNeitherReadNorWrittenThrough)
{
    const std::string outside = joinPath({temp.path(), "outside"});
    writeFileBytes(outside, KeyWriter::clientVKeyFileBytes(kUnikey, 4, key, iv));
    // The link's target holds a valid version-4 file, so a failed read comes from the link itself.
    ASSERT_EQ(symlink(outside.c_str(), vkeyFile().c_str()), 0);

    std::string gotKey, gotIv;
    EXPECT_FALSE(readVKeyAndIVFromClient(kUnikey, 4, gotKey, gotIv));

    // The write replaces the link itself; the file it pointed at stays as it was.
    const std::string outsideBytes = readFileBytes(outside);
    // The write replaces the link with a regular file.
    ASSERT_TRUE(writeVKeyAndIVToClient(kUnikey, 4, deterministicBytes(9, 32), iv));
    EXPECT_EQ(readFileBytes(outside), outsideBytes);
    struct stat st;
    ASSERT_EQ(lstat(vkeyFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    ASSERT_TRUE(readVKeyAndIVFromClient(kUnikey, 4, gotKey, gotIv));
    EXPECT_EQ(gotKey, deterministicBytes(9, 32));
}

// ---------------------------------------------------------------------------
// Sessions

TEST_F(ClientKeyStore, EccSessionRoundTrips)
{
    TestSupport::LogTail log;
    const std::string secret = deterministicBytes(3, 32);
    std::string id, keyText;
    // The id is 16 characters with '.' at index 9 and no slash, a single name in the session
    // folder. The file is 0600 and begins with the "ecc" tag.
    ASSERT_TRUE(sessionWrite(KEY_WRAP_ECC, secret, id, keyText));
    ASSERT_EQ(id.size(), 16u);
    EXPECT_EQ(id[9], '.');
    EXPECT_EQ(id.find('/'), std::string::npos);
    EXPECT_EQ(modeOf(getSessionPath(id)), 0600u);
    EXPECT_EQ(readFileBytes(getSessionPath(id)).substr(0, 3), "ecc");

    std::string sessionKey;
    // keyText is the base64 form of a 32-byte session key, which the caller needs in order to
    // read.
    ASSERT_TRUE(Crypt::base64Decode(keyText, sessionKey));
    ASSERT_EQ(sessionKey.size(), 32u);
    // Starts as the other type, so the read must set it.
    KeyWrapType wrap = KEY_WRAP_RSA;
    std::string privateKey;
    ASSERT_TRUE(sessionRead(id, sessionKey, wrap, privateKey));
    EXPECT_EQ(wrap, KEY_WRAP_ECC);
    EXPECT_EQ(privateKey, secret);
    EXPECT_TRUE(sessionCheck(id));

    // The session key is handed out, never written anywhere.
    EXPECT_EQ(log.all().find(keyText), std::string::npos);
    EXPECT_EQ(readFileBytes(getSessionPath(id)).find(sessionKey), std::string::npos);

    EXPECT_TRUE(cleanSession(id));
    EXPECT_FALSE(pathExists(getSessionPath(id)));
    EXPECT_FALSE(sessionCheck(id));
}

TEST_F(ClientKeyStore, RsaSessionRoundTripsAndReadsTheWritersFormat)
{
    std::string publicPem, privatePem;
    ASSERT_TRUE(Crypt::genRSAKeyPair(publicPem, privatePem));
    std::string id, keyText, sessionKey;
    ASSERT_TRUE(sessionWrite(KEY_WRAP_RSA, privatePem, id, keyText));
    ASSERT_TRUE(Crypt::base64Decode(keyText, sessionKey));
    KeyWrapType wrap = KEY_WRAP_ECC;
    std::string privateKey;
    ASSERT_TRUE(sessionRead(id, sessionKey, wrap, privateKey));
    EXPECT_EQ(wrap, KEY_WRAP_RSA);
    EXPECT_EQ(privateKey, privatePem);

    // A session file made by the test writer's own derivation of the IV.
    const std::string writerId = "AbCdEfGhI.x1Y2z3";
    const std::string writerKey = deterministicBytes(4, 32);
    writeFileBytes(joinPath({sessions, writerId}), KeyWriter::sessionFileBytes("rsa", writerId, writerKey, "PEM"));
    // The RSA payload comes back exactly as written, here the three bytes "PEM".
    ASSERT_TRUE(sessionRead(writerId, writerKey, wrap, privateKey));
    EXPECT_EQ(privateKey, "PEM");
}

TEST_F(ClientKeyStore, SessionsRefuseBadInput)
{
    const std::string secret = deterministicBytes(3, 32);
    std::string id, keyText, sessionKey;
    ASSERT_TRUE(sessionWrite(KEY_WRAP_ECC, secret, id, keyText));
    ASSERT_TRUE(Crypt::base64Decode(keyText, sessionKey));

    struct ReadCase {
        const char* name;
        std::string id;
        std::string key;
        const char* logText;
    };
    std::string wrongKey = sessionKey;
    // Flipping the first byte gives a wrong key. No log text is checked for this case.
    wrongKey[0] ^= static_cast<char>(0xFF);
    const std::vector<ReadCase> reads = {
        {"31-byte key", id, sessionKey.substr(0, 31), "invalid parameters."},
        {"empty id", "", sessionKey, "invalid parameters."},
        {"id leaving the folder", "../enc_keys", sessionKey, "invalid parameters."},
        {"no such session", "nosuchone.ABCDEF", sessionKey, "failed to read file ["},
        {"wrong key", id, wrongKey, nullptr},
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.name);
        TestSupport::LogTail log;
        KeyWrapType wrap = KEY_WRAP_RSA;
        std::string privateKey = "untouched";
        EXPECT_FALSE(sessionRead(c.id, c.key, wrap, privateKey));
        EXPECT_EQ(privateKey, "untouched");
        if (c.logText) {
            EXPECT_TRUE(log.has(c.logText)) << log.mine();
        }
    }

    // Tag and payload that do not fit.
    const std::string badTag = "AAAAAAAAA.badtag";
    writeFileBytes(joinPath({sessions, badTag}), KeyWriter::sessionFileBytes("dsa", badTag, sessionKey, secret));
    const std::string shortEcc = "AAAAAAAAA.short1";
    writeFileBytes(joinPath({sessions, shortEcc}),
                   KeyWriter::sessionFileBytes("ecc", shortEcc, sessionKey, secret.substr(0, 31)));
    const std::string linked = "AAAAAAAAA.linked";
    // The link points at a valid session, yet opening it fails.
    ASSERT_EQ(symlink(getSessionPath(id).c_str(), joinPath({sessions, linked}).c_str()), 0);
    const std::vector<std::pair<std::string, const char*>> files = {
        {badTag, "Invalid key wrap"},
        {shortEcc, "Invalid ECC key wrap sesion[31]"},
        {linked, "failed to open file ["},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        TestSupport::LogTail log;
        KeyWrapType wrap = KEY_WRAP_RSA;
        std::string privateKey;
        EXPECT_FALSE(sessionRead(f.first, sessionKey, wrap, privateKey));
        EXPECT_TRUE(log.has(f.second)) << log.mine();
    }

    // Keys that cannot be a session.
    std::string otherId = "unset";
    // An ECC secret must be 32 bytes, an RSA secret non-empty, and 2 is not an accepted wrap type.
    // The id is left as it was on each failure.
    EXPECT_FALSE(sessionWrite(KEY_WRAP_ECC, secret.substr(0, 31), otherId, keyText));
    EXPECT_FALSE(sessionWrite(KEY_WRAP_RSA, std::string(), otherId, keyText));
    EXPECT_FALSE(sessionWrite(static_cast<KeyWrapType>(2), secret, otherId, keyText));
    EXPECT_EQ(otherId, "unset");
}

TEST_F(ClientKeyStore, ReadingRenewsAnExpiredSession)
{
    const std::string secret = deterministicBytes(3, 32);
    std::string id, keyText, sessionKey;
    ASSERT_TRUE(sessionWrite(KEY_WRAP_ECC, secret, id, keyText));
    ASSERT_TRUE(Crypt::base64Decode(keyText, sessionKey));

    const time_t now = time(nullptr);
    // 86380 seconds old still passes, and 86401 fails. A day, 86400 seconds, lies between the two.
    struct utimbuf times = {now - 86380, now - 86380};
    ASSERT_EQ(utime(getSessionPath(id).c_str(), &times), 0);
    EXPECT_TRUE(sessionCheck(id));
    times = {now - 86401, now - 86401};
    ASSERT_EQ(utime(getSessionPath(id).c_str(), &times), 0);
    EXPECT_FALSE(sessionCheck(id));

    // The lifetime is the caller's to test: the read succeeds and renews it.
    KeyWrapType wrap = KEY_WRAP_RSA;
    std::string privateKey;
    // The read succeeds even though the session has expired, and it renews the session, so the
    // check passes again.
    ASSERT_TRUE(sessionRead(id, sessionKey, wrap, privateKey));
    EXPECT_TRUE(sessionCheck(id));
    // Empty and path-like ids are refused.
    EXPECT_FALSE(sessionCheck(""));
    EXPECT_FALSE(sessionCheck("../x"));
}

}  // namespace
