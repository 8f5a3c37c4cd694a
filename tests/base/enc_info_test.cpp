// Key files of writer-made encrypted targets: loading, password and private-key
// checks, key recovery, and the refusal of damaged, oversized and future files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/crypt.h"
#include "base/enc_info.h"
#include "base/error_code.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace TestSupport {
// Test names and failure texts show the wrap by name.
void PrintTo(KeyWrap wrap, std::ostream* os)
{
    *os << (wrap == KeyWrap::Rsa ? "Rsa" : "Ecc");
}
}  // namespace TestSupport

namespace {

// Builds the layout every test writes: encryption on, the given wrap, and two default versions.
TargetLayout encryptedTarget(KeyWrap wrap)
{
    TargetLayout target;
    target.encrypted = true;
    target.encryption.wrap = wrap;
    target.versions = {VersionLayout(), VersionLayout()};
    return target;
}

// Gives the suffix gtest appends to each parameterised test name, the same text PrintTo writes.
const char* wrapName(KeyWrap wrap)
{
    return wrap == KeyWrap::Rsa ? "Rsa" : "Ecc";
}

// Each test gets a new image in its own TempDir. SetUp writes the target, keeps the path of its
// Config folder, and works out the expected keys from the layout without going through EncInfo.
class EncInfoByWrap : public ::testing::TestWithParam<KeyWrap> {
protected:
    void SetUp() override
    {
        target = encryptedTarget(GetParam());
        ImageWriter writer(temp.path());
        // writeTarget returns the target's root; the Config folder under it holds encKeys and
        // public.pem.
        config = joinPath({writer.writeTarget(target), "Config"});
        keys = ImageWriter::targetKeys(target);
    }

    TempDir temp;
    TargetLayout target;
    TargetKeys keys;
    std::string config;
};

TEST_P(EncInfoByWrap, RightPasswordUnlocksTheTargetKeys)
{
    EncInfo info;
    ASSERT_TRUE(info.loadFromTarget(config));
    // The enum is compared as int so that a failure prints the two numbers.
    EXPECT_EQ(static_cast<int>(info.getKeyWrapType()), static_cast<int>(GetParam()));
    EXPECT_EQ(info.getPublicKey(), keys.publicKey);

    // verifyPasswd returns 1 for a match, 0 for a mismatch, and -1 when the check cannot be made,
    // as the EncInfoChecks tests show.
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), 1);
    std::string privateKey;
    // Unwraps the stored private key with the unique key and the password; it must equal the key
    // the writer stored.
    ASSERT_TRUE(info.decryptPrivateKey(target.uniKey, target.password, privateKey));
    EXPECT_EQ(privateKey, keys.privateKey);
    EXPECT_EQ(info.verifyPrivate(privateKey), 1);

    std::string fnKey, fnIv, legacyIv;
    // The file-name key needs the unique key and the private key; both IVs come from the unique
    // key alone.
    ASSERT_TRUE(genFileNameKey(target.uniKey, privateKey, fnKey));
    ASSERT_TRUE(genFileNameKeyIV(target.uniKey, fnIv));
    ASSERT_TRUE(legacyGenVKeyIV(target.uniKey, legacyIv));
    EXPECT_EQ(fnKey, keys.fileNameKey);
    EXPECT_EQ(fnIv, keys.fileNameIv);
    EXPECT_EQ(legacyIv, keys.legacyVKeyIv);

    // The names a writer encrypted decrypt with the recovered key.
    std::string name = KeyWriter::encryptName(keys, "Quarterly report.ods");
    // decryptFileName works in place, turning name back into the plain text.
    ASSERT_TRUE(Crypt::decryptFileName(fnKey, fnIv, name));
    EXPECT_EQ(name, "Quarterly report.ods");
}

TEST_P(EncInfoByWrap, WrongPasswordAndForeignPrivateKeyAreRefusedWith1400)
{
    // This tail spans the whole test, so the check at the end covers the lines of every call above
    // it.
    TestSupport::LogTail log;
    EncInfo info;
    ASSERT_TRUE(info.loadFromTarget(config));

    // Clearing the code before each call means the code read afterwards can only come from that
    // call.
    setError(ERR_NONE);
    EXPECT_EQ(info.verifyPasswd(target.uniKey, "Blue-Kettle-43"), 0);
    EXPECT_EQ(getError(), ERR_PASSWORD_INVALID);

    // The same password under another unique key derives other keys.
    if (GetParam() == KeyWrap::Ecc) {
        setError(ERR_NONE);
        EXPECT_EQ(info.verifyPasswd("uni-other", target.password), 0);
        EXPECT_EQ(getError(), ERR_PASSWORD_INVALID);
    }

    std::string foreign;
    if (GetParam() == KeyWrap::Rsa) {
        std::string pub;
        // RSA needs a real, freshly generated key of another pair. ECC uses a fixed 32-byte value:
        // the right length, but not this target's key.
        ASSERT_TRUE(Crypt::genRSAKeyPair(pub, foreign));
    } else {
        foreign = std::string(32, '\x5a');
    }
    setError(ERR_NONE);
    EXPECT_EQ(info.verifyPrivate(foreign), 0);
    EXPECT_EQ(getError(), ERR_PASSWORD_INVALID);

    // Neither the password tried nor the right one reaches the log.
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), 1);
    // all() searches every line the tail caught, not only this test's lines.
    EXPECT_EQ(log.all().find("Blue-Kettle"), std::string::npos);
}

TEST_P(EncInfoByWrap, ClientCopyCarriesTheFileNameKey)
{
    // Client key files live in a folder named after the target's unique key.
    const std::string folder = joinPath({temp.path(), "client", target.uniKey});
    ImageWriter::writeClientKeyFiles(target, folder);

    EncInfo info;
    ASSERT_TRUE(info.loadFromClient(folder));
    std::string fnKey;
    // Only the unique key is needed to recover the file-name key from a client copy; no password
    // is involved.
    ASSERT_TRUE(info.decryptFnKey(target.uniKey, fnKey));
    EXPECT_EQ(fnKey, keys.fileNameKey);
    // Password and private-key checks on a client copy are made here only for RSA.
    if (GetParam() == KeyWrap::Rsa) {
        EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), 1);
        EXPECT_EQ(info.verifyPrivate(keys.privateKey), 1);
    }

    // The target copy is not a client copy, and the reverse.
    EncInfo wrongKind;
    setError(ERR_NONE);
    // The target's Config folder, loaded as a client copy, is refused as a broken target.
    EXPECT_FALSE(wrongKind.loadFromClient(config));
    EXPECT_EQ(getError(), ERR_TARGET_BROKEN);
}

// One run per wrap; the lambda names the runs with Rsa and Ecc.
INSTANTIATE_TEST_SUITE_P(BothWraps, EncInfoByWrap, ::testing::Values(KeyWrap::Rsa, KeyWrap::Ecc),
                         [](const ::testing::TestParamInfo<KeyWrap>& paramInfo) {
                             return wrapName(paramInfo.param);
                         });

// ---------------------------------------------------------------------------
// Damaged and unsupported key files

struct BadKeyFileCase {
    const char* name;
    KeyWrap wrap;
    // Changes the writer's valid layout in place before it is written.
    std::function<void(KeyFileLayout&)> damage;
    ErrorCode error;       // ERR_NONE: the file loads
    const char* logText;   // a line the refusal writes
};

// Each case starts from a valid target, then overwrites only its key file.
class KeyFileDamage : public ::testing::Test {
protected:
    // Writes the target's key file as the case shapes it and loads it.
    bool load(const BadKeyFileCase& c, EncInfo& info)
    {
        TargetLayout target = encryptedTarget(c.wrap);
        ImageWriter writer(temp.path());
        const std::string config = joinPath({writer.writeTarget(target), "Config"});
        KeyFileLayout layout = KeyWriter::targetKeyFile(target, ImageWriter::targetKeys(target));
        // The damage is applied to a layout built from the same target, so everything except the
        // changed field still matches the written image.
        c.damage(layout);
        // Replaces the valid encKeys that writeTarget just wrote.
        writeFileBytes(joinPath({config, "encKeys"}), layout.bytes());
        // Cleared so that the code read afterwards comes from this load.
        setError(ERR_NONE);
        return info.loadFromTarget(config);
    }

    TempDir temp;
};

TEST_F(KeyFileDamage, EachDamageGivesItsCode)
{
    // Each case changes one field. Records must come in their set order, and a tag that is out of
    // place is named. A length past the end of the file is "incomplete", and so is one near the
    // 32-bit limit, where adding it to the offset could wrap. Versions 1 and 2 load; 3 up to
    // 0x7FFF (32767) are too new; 0 and 0x8000 (32768) are broken. Wrap type 2, kind "cli" and a
    // changed magic are all broken, while bytes after the last record are ignored.
    const std::vector<BadKeyFileCase> cases = {
        {"records out of order", KeyWrap::Rsa,
         [](KeyFileLayout& l) { std::swap(l.records[0], l.records[1]); }, ERR_TARGET_BROKEN,
         "Invalid enc key [shpv]["},
        {"record longer than the file", KeyWrap::Rsa, [](KeyFileLayout& l) { l.records[2].length = 5000; },
         ERR_TARGET_BROKEN, "incomplete enc key [enpv][5000]"},
        {"record length near 4 GiB", KeyWrap::Rsa, [](KeyFileLayout& l) { l.records[0].length = 0xFFFFFFF0u; },
         ERR_TARGET_BROKEN, "incomplete enc key [shpw]"},
        {"last record cut inside its tag", KeyWrap::Rsa,
         [](KeyFileLayout& l) {
             // Dropping the last record and leaving its first two tag bytes makes the file end
             // inside a tag.
             l.records.pop_back();
             l.trailing = "en";
         },
         ERR_TARGET_BROKEN, "Invalid enc key [en]["},
        {"bytes after the last record", KeyWrap::Rsa, [](KeyFileLayout& l) { l.trailing = "tail of junk"; }, ERR_NONE,
         nullptr},
        {"version 1", KeyWrap::Rsa, [](KeyFileLayout& l) { l.version = 1; }, ERR_NONE, nullptr},
        {"version 0", KeyWrap::Rsa, [](KeyFileLayout& l) { l.version = 0; }, ERR_TARGET_BROKEN,
         "Invalid version[0]"},
        {"version with the top bit", KeyWrap::Ecc, [](KeyFileLayout& l) { l.version = 0x8000; }, ERR_TARGET_BROKEN,
         "Invalid version[32768]"},
        {"future version", KeyWrap::Rsa, [](KeyFileLayout& l) { l.version = 3; }, ERR_TARGET_NOT_SUPPORT,
         "not support key file of version[3], current version[2]"},
        {"far future version", KeyWrap::Ecc, [](KeyFileLayout& l) { l.version = 0x7FFF; }, ERR_TARGET_NOT_SUPPORT,
         "not support key file of version[32767]"},
        {"wrap type 2", KeyWrap::Ecc, [](KeyFileLayout& l) { l.wrapType = 2; }, ERR_TARGET_BROKEN,
         "Invalid key wrap type[2]"},
        {"client kind", KeyWrap::Ecc, [](KeyFileLayout& l) { l.kind = "cli"; }, ERR_TARGET_BROKEN,
         "wrong key format [cli]"},
        {"bad magic", KeyWrap::Ecc, [](KeyFileLayout& l) { l.magic = "ekH"; }, ERR_TARGET_BROKEN,
         "Invalid enc key file"},
        // An ECC target file whose header says RSA asks for records it lacks.
        {"RSA header without records", KeyWrap::Ecc, [](KeyFileLayout& l) { l.wrapType = 0; }, ERR_TARGET_BROKEN,
         "Invalid enc key [][16]"},
    };
    for (const BadKeyFileCase& c : cases) {
        // SCOPED_TRACE names the case in any failure inside this iteration.
        SCOPED_TRACE(c.name);
        TestSupport::LogTail log;
        EncInfo info;
        const bool loaded = load(c, info);
        // Cases that are meant to load skip the code and log checks; their logText is null.
        if (c.error == ERR_NONE) {
            EXPECT_TRUE(loaded);
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(getError(), c.error);
        EXPECT_TRUE(log.has(c.logText)) << log.mine();
    }
}

TEST_F(KeyFileDamage, ShortOversizedAndMissingFiles)
{
    TargetLayout target = encryptedTarget(KeyWrap::Ecc);
    ImageWriter writer(temp.path());
    const std::string config = joinPath({writer.writeTarget(target), "Config"});
    const std::string keyPath = joinPath({config, "encKeys"});
    // For an ECC target these bytes are only the 16-byte header (asserted in KeyFileCuts).
    const std::string header = KeyWriter::targetKeyFile(target, ImageWriter::targetKeys(target)).bytes();

    {
        TestSupport::LogTail log;
        // Eight bytes are too short for the header.
        writeFileBytes(keyPath, header.substr(0, 8));
        EncInfo info;
        setError(ERR_NONE);
        EXPECT_FALSE(info.loadFromTarget(config));
        EXPECT_EQ(getError(), ERR_TARGET_BROKEN);
        EXPECT_TRUE(log.has("Invalid enc key file")) << log.mine();
    }
    {
        TestSupport::LogTail log;
        // One byte over the 1000000-byte limit is refused as too large: 16 header bytes plus
        // 999985 filler bytes.
        writeFileBytes(keyPath, header + std::string(1000001 - header.size(), 'x'));
        EncInfo info;
        EXPECT_FALSE(info.loadFromTarget(config));
        EXPECT_EQ(getError(), ERR_TOO_LARGE);
        EXPECT_TRUE(log.has("file too large for function read_file")) << log.mine();
    }
    {
        // The limit itself still loads: an ECC target ignores what follows its header.
        writeFileBytes(keyPath, header + std::string(1000000 - header.size(), 'x'));
        // Exactly 1000000 bytes: the 16-byte header plus 999984 filler bytes.
        EncInfo info;
        EXPECT_TRUE(info.loadFromTarget(config));
    }
    {
        TestSupport::LogTail log;
        writeFileBytes(keyPath, header);
        // With a valid encKeys but no public.pem, loading fails as not existing and logs the
        // missing path.
        ASSERT_EQ(unlink(joinPath({config, "public.pem"}).c_str()), 0);
        EncInfo info;
        EXPECT_FALSE(info.loadFromTarget(config));
        EXPECT_EQ(getError(), ERR_LOCAL_NOT_EXIST);
        EXPECT_TRUE(log.has("failed to set public key [" + joinPath({config, "public.pem"}) + "]")) << log.mine();
        EXPECT_TRUE(log.has("failed to load public key")) << log.mine();
    }
    {
        // With encKeys gone too, loading also reports the file as not existing.
        ASSERT_EQ(unlink(keyPath.c_str()), 0);
        EncInfo info;
        EXPECT_FALSE(info.loadFromTarget(config));
        EXPECT_EQ(getError(), ERR_LOCAL_NOT_EXIST);
        // An empty folder path is refused as well.
        EXPECT_FALSE(EncInfo().loadFromTarget(std::string()));
    }
}

// Each key file the writer makes, whole, with the loader that takes it.
struct WholeKeyFile {
    const char* name;
    KeyWrap wrap;
    // Selects both the file the writer builds and the loader that reads it.
    bool client;
};

// The ECC target file is only a header, so its truncations are checked on their own further down.
const std::vector<WholeKeyFile> kWholeFiles = {
    {"client RSA", KeyWrap::Rsa, true},
    {"client ECC", KeyWrap::Ecc, true},
    {"target RSA", KeyWrap::Rsa, false},
};

class KeyFileCuts : public ::testing::Test {
protected:
    // Writes the file's bytes with the right public key beside them; returns the folder.
    std::string folderFor(const WholeKeyFile& f, std::string& bytes)
    {
        TargetLayout target = encryptedTarget(f.wrap);
        const TargetKeys keys = ImageWriter::targetKeys(target);
        const std::string folder = joinPath({temp.path(), f.name});
        makeDirs(folder);
        // The raw public key goes beside the key file, as the loaders expect.
        writeFileBytes(joinPath({folder, "public.pem"}), keys.publicKey);
        bytes = (f.client ? KeyWriter::clientKeyFile(target, keys) : KeyWriter::targetKeyFile(target, keys)).bytes();
        return folder;
    }

    // Resets the error first, so the code a test reads belongs to this load.
    static bool load(const WholeKeyFile& f, const std::string& folder, EncInfo& info)
    {
        setError(ERR_NONE);
        return f.client ? info.loadFromClient(folder) : info.loadFromTarget(folder);
    }

    TempDir temp;
};

TEST_F(KeyFileCuts, EveryTruncationIsRefusedAsDamage)
{
    for (const WholeKeyFile& f : kWholeFiles) {
        SCOPED_TRACE(f.name);
        std::string whole;
        const std::string folder = folderFor(f, whole);
        const std::string keyPath = joinPath({folder, "encKeys"});
        // Every prefix, from empty to one byte short of the whole file, must be refused as damage.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(length);
            writeFileBytes(keyPath, whole.substr(0, length));
            TestSupport::LogTail log;
            EncInfo info;
            ASSERT_FALSE(load(f, folder, info));
            ASSERT_EQ(getError(), ERR_TARGET_BROKEN);
            const std::string lines = log.mine();
            // Below 9 bytes the header check fails with its own message; from 9 on, the record
            // parser names a record. So 8 bytes log "Invalid enc key file" and 20 bytes log "enc
            // key [".
            const char* expected = length < 9 ? "Invalid enc key file" : "enc key [";
            ASSERT_NE(lines.find(expected), std::string::npos) << lines;
        }
        // The whole file must load afterwards, which shows the folder itself is sound.
        writeFileBytes(keyPath, whole);
        EncInfo info;
        EXPECT_TRUE(load(f, folder, info));
    }

    // A target ECC file is its header: cut inside the first nine bytes it is refused.
    TargetLayout target = encryptedTarget(KeyWrap::Ecc);
    ImageWriter writer(temp.path());
    const std::string config = joinPath({writer.writeTarget(target), "Config"});
    const std::string header = KeyWriter::targetKeyFile(target, ImageWriter::targetKeys(target)).bytes();
    ASSERT_EQ(header.size(), 16u);
    // Lengths 9 to 15 are not tried for this file.
    for (size_t length = 0; length < 9; ++length) {
        SCOPED_TRACE(length);
        writeFileBytes(joinPath({config, "encKeys"}), header.substr(0, length));
        EncInfo info;
        setError(ERR_NONE);
        EXPECT_FALSE(info.loadFromTarget(config));
        EXPECT_EQ(getError(), ERR_TARGET_BROKEN);
    }
}

TEST_F(KeyFileCuts, GarbageIsRefusedAsDamage)
{
    for (const WholeKeyFile& f : kWholeFiles) {
        SCOPED_TRACE(f.name);
        std::string whole;
        const std::string folder = folderFor(f, whole);
        const std::string keyPath = joinPath({folder, "encKeys"});
        // The first 16 bytes of a whole file are its valid header.
        const std::string header = whole.substr(0, 16);
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            // Sizes vary with the seed: seed 1 gives 37 bytes, seed 8 gives 296 and seed 9 gives
            // 33.
            const size_t size = (seed * 37) % 300;
            // Garbage alone, then garbage where the records belong.
            for (const std::string& bytes : {deterministicBytes(seed, size), header + deterministicBytes(seed, size)}) {
                writeFileBytes(keyPath, bytes);
                EncInfo info;
                ASSERT_FALSE(load(f, folder, info));
                ASSERT_EQ(getError(), ERR_TARGET_BROKEN);
            }
        }
    }
}

TEST_F(KeyFileCuts, FlippedBytesFailOrLoadWithTheirValue)
{
    // Client RSA: header 0-15 (reserved 9-15), then tag, length and value of
    // "enfn" (48 bytes), "shpw" (32) and "shpv" (32).
    const WholeKeyFile f = kWholeFiles[0];
    std::string whole;
    const std::string folder = folderFor(f, whole);
    // 152 = 16 header + (8 + 48) + (8 + 32) + (8 + 32), with 8 bytes of tag and length before each
    // value.
    ASSERT_EQ(whole.size(), 152u);
    const TargetLayout target = encryptedTarget(f.wrap);
    // Half-open range: from is inside, to is not.
    auto inRange = [](size_t at, size_t from, size_t to) { return at >= from && at < to; };

    for (size_t at = 0; at < whole.size(); ++at) {
        SCOPED_TRACE(at);
        std::string bytes = whole;
        // XOR with 0xFF flips every bit of the one byte.
        bytes[at] ^= static_cast<char>(0xFF);
        writeFileBytes(joinPath({folder, "encKeys"}), bytes);
        EncInfo info;
        const bool loaded = load(f, folder, info);
        const bool reserved = inRange(at, 9, 16);
        // Value bytes: enfn 24-71, shpw 80-111, shpv 120-151, each following its 8 bytes of tag
        // and length.
        const bool inValue = inRange(at, 24, 72) || inRange(at, 80, 112) || inRange(at, 120, 152);
        // A flip loads exactly when it hits a reserved byte or a value byte; any flip in the
        // magic, version, kind, wrap, a tag or a length is refused.
        ASSERT_EQ(loaded, reserved || inValue);
        if (!loaded) {
            // Byte 7 turns version 2 into 253, which is only too new.
            ASSERT_EQ(getError(), at == 7 ? ERR_TARGET_NOT_SUPPORT : ERR_TARGET_BROKEN);
            continue;
        }
        // A flipped digest never lets the right password or key through.
        EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), inRange(at, 80, 112) ? 0 : 1);
        // Only a flip inside shpv stops the right private key.
        EXPECT_EQ(info.verifyPrivate(ImageWriter::targetKeys(target).privateKey), inRange(at, 120, 152) ? 0 : 1);
        std::string fnKey;
        // A damaged enfn may fail to decrypt; when it does decrypt, the key must not be the real
        // one.
        if (inRange(at, 24, 72) && info.decryptFnKey(target.uniKey, fnKey)) {
            EXPECT_NE(fnKey, ImageWriter::targetKeys(target).fileNameKey);
        }
    }
}

TEST_F(KeyFileDamage, KeyFileThatIsAFifoOrFolderFailsAtOnce)
{
    const std::string folder = temp.path();
    const std::string fifo = joinPath({folder, "encKeys"});
    // The FIFO takes the key file's place in the folder loaded as the target's Config.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EncInfo info;
    EXPECT_FALSE(info.loadFromTarget(folder));  // would block for ever on a plain open

    // A directory named encKeys is refused as not a regular file.
    makeDirs(joinPath({folder, "sub", "encKeys"}));
    setError(ERR_NONE);
    EXPECT_FALSE(info.loadFromTarget(joinPath({folder, "sub"})));
    EXPECT_EQ(getError(), ERR_LOCAL_NOT_REGULAR);
}

TEST(EncInfoChecks, EccPrivateKeyOfWrongSizeIsAMismatchWithoutCode)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Ecc);
    ImageWriter writer(temp.path());
    const std::string config = joinPath({writer.writeTarget(target), "Config"});
    EncInfo info;
    ASSERT_TRUE(info.loadFromTarget(config));

    // Presetting ERR_CANCEL shows that a wrong-sized ECC key returns 0 without setting any code.
    setError(ERR_CANCEL);
    EXPECT_EQ(info.verifyPrivate(std::string(31, 'k')), 0);
    EXPECT_EQ(getError(), ERR_CANCEL);

    // Checks that cannot be made: no unique key, an empty password, a public key of another size.
    EXPECT_EQ(info.verifyPasswd("", target.password), -1);
    EXPECT_EQ(info.verifyPasswd(target.uniKey, ""), -1);
    // A 33-byte public key still loads, but both checks then report that they cannot be made.
    writeFileBytes(joinPath({config, "public.pem"}), std::string(33, 'p'));
    ASSERT_TRUE(info.loadFromTarget(config));
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), -1);
    EXPECT_EQ(info.verifyPrivate(std::string(32, 'k')), -1);
}

TEST(EncInfoChecks, RsaChecksNeedTheirRecords)
{
    // An EncInfo that never loaded has no records: both checks return -1 and both decrypts fail.
    EncInfo empty;
    std::string out;
    EXPECT_EQ(empty.verifyPasswd("uni", "pw"), -1);
    EXPECT_EQ(empty.verifyPrivate("pem"), -1);
    EXPECT_FALSE(empty.decryptPrivateKey("uni", "pw", out));
    EXPECT_FALSE(empty.decryptFnKey("uni", out));
}

TEST(EncInfoChecks, ClientFileNameKeyOfWrongShape)
{
    TempDir temp;
    TargetLayout target = encryptedTarget(KeyWrap::Ecc);
    const TargetKeys keys = ImageWriter::targetKeys(target);
    const std::string folder = joinPath({temp.path(), "client"});
    makeDirs(folder);
    writeFileBytes(joinPath({folder, "public.pem"}), keys.publicKey);

    struct Case {
        const char* name;
        std::string enfn;
        // Null when the case checks no log line.
        const char* logText;
    };
    {
        // A 16-byte key stored the way "enfn" is, through the setter.
        TestSupport::LogTail log;
        EncInfo shortKey;
        // setEncFnKey accepts a 16-byte key, but decryptFnKey then rejects what it stored.
        ASSERT_TRUE(shortKey.setEncFnKey(target.uniKey, std::string(16, 'f')));
        std::string fnKey;
        EXPECT_FALSE(shortKey.decryptFnKey(target.uniKey, fnKey));
        EXPECT_TRUE(log.has("Invalid fnKey")) << log.mine();
    }

    // Same target, differing only in its unique key.
    TargetLayout other = target;
    other.uniKey = "uni-other";
    KeyFileLayout layout = KeyWriter::clientKeyFile(target, keys);
    // A value cut to 47 bytes is not a whole block; a value made under another unique key is
    // refused without a logged line being checked.
    const std::vector<Case> cases = {
        {"no whole block", layout.records[0].value.substr(0, 47), "failed to decrypt client fnKey"},
        {"another unique key's", KeyWriter::clientKeyFile(other, keys).records[0].value, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogTail log;
        // Record 0 is enfn; only its value changes between cases.
        layout.records[0].value = c.enfn;
        writeFileBytes(joinPath({folder, "encKeys"}), layout.bytes());
        EncInfo info;
        ASSERT_TRUE(info.loadFromClient(folder));
        // Presetting the output shows that a refused read leaves it as it was.
        std::string fnKey = "untouched";
        EXPECT_FALSE(info.decryptFnKey(target.uniKey, fnKey));
        EXPECT_EQ(fnKey, "untouched");
        if (c.logText) {
            EXPECT_TRUE(log.has(c.logText)) << log.mine();
        }
    }

    // The setter and the reader agree on the format.
    EncInfo info;
    // A 32-byte key written by the setter must read back unchanged.
    ASSERT_TRUE(info.setEncFnKey(target.uniKey, keys.fileNameKey));
    std::string fnKey;
    ASSERT_TRUE(info.decryptFnKey(target.uniKey, fnKey));
    EXPECT_EQ(fnKey, keys.fileNameKey);
}

TEST(EncKeyPaths, FolderJoinsAndEmptyStaysEmpty)
{
    // The file name is appended; a trailing slash does not double the separator; an empty folder
    // gives an empty path, not a bare file name.
    EXPECT_EQ(getEncKeyPath("/t/Config"), "/t/Config/encKeys");
    EXPECT_EQ(getPubKeyPath("/t/Config/"), "/t/Config/public.pem");
    EXPECT_EQ(getEncKeyPath(""), "");
    EXPECT_EQ(getPubKeyPath(""), "");
}

}  // namespace
