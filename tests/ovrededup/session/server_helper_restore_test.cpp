// The server helper's data side on writer-made targets: opening an entry and
// reading its stored chunks buffer by buffer, with the wrapped key of each
// version an encrypted target's chunks need.

#include <gtest/gtest.h>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/session/server_helper.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

// Runs the same steps on a plain and an encrypted target. SCOPED_TRACE tags each failure with the
// flag. An ASSERT failure returns from the whole test, so a failure in the plain pass skips the
// encrypted pass.
TEST(ServerHelperRestoreTest, ReadsStoredChunksWithTheKeyOfEachVersionOnce)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        TempDir dir;
        const std::string repo = dir.path() + "/repo";
        TargetLayout t;
        t.encrypted = encrypted;
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        const std::string bytes = deterministicBytes(3, 200000);
        v.shares = {ShareLayout::make("docs", {EntryLayout::file("f.bin", bytes)})};
        t.versions = {v};
        t.data = DataLayout();
        WrittenData written;
        ImageWriter(repo).writeTarget(t, written);

        Protocol::DebugHelper debug;
        Protocol::ServerHelper helper;
        ASSERT_EQ(helper.Init(&debug, false), 0);
        ASSERT_EQ(helper.LoadTarget(repo, t.id, true), 0);
        ASSERT_EQ(helper.LoadVersion(repo, t.id, 1, TargetEnc(), true), 0);
        IMG_LOCAL_DB_INFO db;
        db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        db.share = OVRE::Backup::ShareInfo("docs");
        std::string path = "f.bin";
        if (encrypted) {
            // The helper is asked for the entry by the name stored in the target, so an encrypted
            // target needs the path encrypted with the writer's own keys.
            path = KeyWriter::encryptPath(KeyWriter::keysFor(t), path);
        }
        FILE_INFO info;
        ASSERT_EQ(helper.RestoreOpenVerDB(db, path, info), 0);
        EXPECT_EQ(info.size, 200000);

        // A 65536-byte buffer for a 200000-byte file makes the loop read several times before the
        // zero-length read that ends it.
        std::vector<char> buf(65536);
        long long total = 0;
        size_t chunks = 0;
        size_t keys = 0;
        for (;;) {
            bool sparse = false;
            bool compressed = false;
            std::list<CHUNK_RESTORE_INFO> records;
            std::list<RSA_ENC_VKEY> keyList;
            // Only the encrypted pass uses the overload that also returns version keys.
            const long long n = encrypted ? helper.RestoreReadVerDB(buf.data(), 65536, sparse, records, keyList,
                                                                    compressed)
                                          : helper.RestoreReadVerDB(buf.data(), 65536, sparse, records, compressed);
            ASSERT_GE(n, 0);
            for (const CHUNK_RESTORE_INFO& r : records) {
                EXPECT_EQ(r.checksum.size(), 16u);
                EXPECT_GE(r.writeLength, 0);
                EXPECT_EQ(r.imgVerId, 1);
            }
            for (const RSA_ENC_VKEY& k : keyList) {
                EXPECT_EQ(k.versionId, 1);
                EXPECT_FALSE(k.key.empty());
            }
            chunks += records.size();
            keys += keyList.size();
            // Records and keys from the final zero-length read are still counted, since the break
            // comes after the sums.
            total += n;
            if (n == 0) {
                break;
            }
        }
        // Each chunk the writer stored for the entry comes back as exactly one record across all
        // reads.
        EXPECT_EQ(chunks, written.entry(1, "docs", "f.bin").chunks.size());
        // The target hands a version's key out once, however many chunks need it.
        EXPECT_EQ(keys, encrypted ? 1u : 0u);
        long long stored = 0;
        for (const WrittenChunk& c : written.entry(1, "docs", "f.bin").chunks) {
            stored += c.storedLength;
        }
        // The bytes read are checked against the writer's stored chunk lengths, not against
        // info.size.
        EXPECT_EQ(total, stored);
    }
}

// Before any target or version is loaded, opening an entry and both read overloads return -1.
TEST(ServerHelperRestoreTest, DataRequestsWantALoadedVersion)
{
    Protocol::DebugHelper debug;
    Protocol::ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    FILE_INFO info;
    EXPECT_EQ(helper.RestoreOpenVerDB(IMG_LOCAL_DB_INFO(), "x", info), -1);
    char buf[16];
    bool sparse = false;
    bool compressed = false;
    std::list<CHUNK_RESTORE_INFO> records;
    std::list<RSA_ENC_VKEY> keys;
    EXPECT_EQ(helper.RestoreReadVerDB(buf, sizeof(buf), sparse, records, compressed), -1);
    EXPECT_EQ(helper.RestoreReadVerDB(buf, sizeof(buf), sparse, records, keys, compressed), -1);
}
