// The file pool over writer-made pool files: paths, the map database, reading
// a pool file block by block (plain, compressed, encrypted with either key
// wrap), and damaged headers, dividers and blocks.

#include "ovrededup/restore/file_pool.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <set>

#include "entry_read_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/restore/pool_file_format.h"
#include "support/pool_file_writer.h"
#include "support/pool_writer.h"

using namespace TestSupport;

namespace {

// Fixture for the pool tests. writePool makes the target, init opens its pool, and readPoolFile
// drains one pool file the way a restore does, so the tests only differ in the target they write
// and in what they compare.
class FilePoolTest : public EntryReadFixture {
protected:
    // Two versions with files stored whole; "same" repeats "a"'s bytes.
    void writePool(int compression, bool encrypted, KeyWrap wrap, int64_t block)
    {
        // Entries a and b are marked filePool, so each is stored as its own pool file. The copy of
        // a keeps filePool with only its name changed, so version 2 has no pool file of its own
        // and points at a's, which the block test checks by id. block goes to filePoolBlock: with
        // 1000 the 10000 bytes of a come out as the 10 blocks the damage test asserts.
        TargetLayout t;
        t.encrypted = encrypted;
        t.encryption.wrap = wrap;
        t.data = DataLayout();
        t.data->compression = compression;
        t.data->filePoolBlock = block;
        EntryLayout a = EntryLayout::file("a", deterministicBytes(3, 10000));
        a.filePool = true;
        EntryLayout b = EntryLayout::file("b", std::string(5000, 'b'));
        b.filePool = true;
        EntryLayout same = a;
        same.name = "same";
        VersionLayout v1;
        v1.shares = {ShareLayout::make("data", {a, b})};
        VersionLayout v2;
        v2.shares = {ShareLayout::make("data", {same})};
        t.versions = {v1, v2};
        write(t);
    }

    // Every pool in these tests is opened through here on the fixture's repo and target. A second
    // init on the same pool returns -1, as the block test checks.
    int init(FilePool& pool)
    {
        return pool.init(repo_, target_.id, 0, VKeyPair(), IMG_REPO_NOT_MIRROR, true, nullptr);
    }

    // Reads pool file id whole; the blocks' stored bytes in order, decoded
    // unless raw is set.
    std::string readPoolFile(FilePool& pool, long long id, int bufLen, VKeyPair& key, int& imgVerId, int& result,
                             bool raw = false)
    {
        // openRestore fills imgVerId and key. On a nonzero result nothing is read and that result
        // is kept for the caller.
        result = pool.openRestore(id, imgVerId, key, true, true);
        if (result != 0) {
            return std::string();
        }
        Read r;
        std::string buf(static_cast<size_t>(bufLen), '\0');
        // readData returns the count of bytes placed in buf, 0 at the end and a negative value on
        // error. Each call's chunk list gives endOffset relative to that call's buffer only.
        while (true) {
            Call c;
            c.result = pool.readData(&buf[0], bufLen, c.chunks, c.compressed);
            if (c.result < 0) {
                result = -1;
                break;
            }
            // The offsets are shifted by the bytes already gathered. For example, after 4096
            // stored bytes, a chunk ending at 1000 in the next call ends at 5096 in the whole.
            const long long base = static_cast<long long>(r.stored.size());
            for (CHUNK_RESTORE_INFO info : c.chunks) {
                info.endOffset += base;
                r.chunks.push_back(info);
            }
            r.stored.append(buf, 0, static_cast<size_t>(c.result));
            // The zero call appended nothing and ends the drain. Any bytes before it were already
            // appended.
            if (c.result == 0) {
                break;
            }
        }
        // The close is expected to succeed even after a failed read, so the pool can open the next
        // file.
        EXPECT_EQ(pool.closeRestore(), 0);
        // Raw or failed reads skip decode and return the stored bytes followed by "|end" for every
        // chunk. Two such strings match only when both the bytes and the block boundaries match.
        if (raw || result != 0) {
            std::string ends;
            for (const CHUNK_RESTORE_INFO& c : r.chunks) {
                ends += "|" + std::to_string(c.endOffset);
            }
            return r.stored + ends;
        }
        return decode(r);
    }
};

}  // namespace

// The table shows the layering: ids below 4096 sit straight under Pool/file_pool, from 4096 a "1"
// folder is added, then "1/0" from 4096*1024 and "1/0/0" from 4096*1024*1024. Parsing takes the id
// from the ".file" name whatever folders precede it.
TEST(FilePoolPathTest, LayersNamesAndParsing)
{
    struct Case {
        long long id;
        const char* path;
    };
    const Case cases[] = {
        {0, "Pool/file_pool/0.file"},
        {4095, "Pool/file_pool/4095.file"},
        {4096, "Pool/file_pool/1/4096.file"},
        {5000, "Pool/file_pool/1/5000.file"},
        {4096LL * 1024, "Pool/file_pool/1/0/4194304.file"},
        {4096LL * 1024 + 7, "Pool/file_pool/1/0/4194311.file"},
        {4096LL * 1024 * 1024, "Pool/file_pool/1/0/0/4294967296.file"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_EQ(FilePool::getRelPoolFilePath(c.id, out), 0);
        EXPECT_EQ(out, c.path);
        // The writer's path must agree with the reader's, or writer-made pools would not be found.
        EXPECT_EQ(out, PoolFileWriter::relativePath(c.id));
        long long id = -1;
        EXPECT_EQ(FilePool::parsePoolFilePath(out, id), 0);
        EXPECT_EQ(id, c.id);
    }
    long long id = -1;
    EXPECT_EQ(FilePool::parsePoolFilePath("Pool/0/0/12.bucket", id), -1);
    EXPECT_EQ(FilePool::parsePoolFilePath("x/12.file", id), 0);
    EXPECT_EQ(id, 12);
    // Rejected: an empty number, a negative one, trailing letters and a 20-digit value beyond long
    // long.
    for (const char* bad : {"x/.file", "x/-1.file", "x/1a.file", "x/99999999999999999999.file"}) {
        EXPECT_EQ(FilePool::parsePoolFilePath(bad, id), -1) << bad;
    }
    LogTail log;
    std::string out;
    EXPECT_EQ(FilePool::getRelPoolFilePath(-1, out), -1);
    EXPECT_TRUE(log.contains("Error: invalid file id -1"));
    EXPECT_EQ(FilePool::getPoolFilePath("", "t", 1, out), -1);
    EXPECT_TRUE(log.contains("Error: invalid input [][t]"));
    EXPECT_EQ(FilePool::getPoolFilePath("/repo", "t", 4096, out), 0);
    EXPECT_EQ(out, "/repo/t/Pool/file_pool/1/4096.file");
    // true selects the file_pool_tmp folder. An empty repo path gives an empty counter path rather
    // than a relative one.
    EXPECT_EQ(FilePoolMapDbPath("/repo", "t", true), "/repo/t/Pool/file_pool_tmp/file_pool_map.db");
    EXPECT_EQ(FilePoolCounterPath("", "t", false), "");
}

// A pool never given init refuses each call with -1 and leaves the output list empty. unload still
// returns 0.
TEST_F(FilePoolTest, UninitialisedPoolRefusesEverything)
{
    FilePool pool;
    LogTail log;
    std::list<std::string> paths;
    EXPECT_EQ(pool.enumRestoreLackFile({1, 2}, paths), -1);
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(log.contains("Error: calling init()"));
    int ver = 0;
    VKeyPair key;
    EXPECT_EQ(pool.openRestore(1, ver, key, true, true), -1);
    long long id = 0;
    long long count = 0;
    EXPECT_EQ(pool.query("x", id, count), -1);
    char buf[8];
    std::list<CHUNK_RESTORE_INFO> blocks;
    bool compressed = false;
    EXPECT_EQ(pool.readData(buf, 8, blocks, compressed), -1);
    EXPECT_EQ(pool.unload(), 0);
}

// Each variant starts from an empty repo. Buffer lengths run from 1 byte, smaller than any block,
// to 65536, larger than the whole 10000-byte file.
TEST_F(FilePoolTest, PoolFilesReadBackBlockByBlock)
{
    struct Variant {
        const char* name;
        int compression;
        bool encrypted;
        KeyWrap wrap;
        int64_t block;
    };
    const Variant variants[] = {
        {"plain", 0, false, KeyWrap::Rsa, 4096},  {"lz4", 1, false, KeyWrap::Rsa, 3000},
        {"zlib", 4, false, KeyWrap::Rsa, 1 << 20}, {"rsa", 3, true, KeyWrap::Rsa, 4096},
        {"ecc", 2, true, KeyWrap::Ecc, 2500},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        TempDir::removeTree(repo_);
        writePool(v.compression, v.encrypted, v.wrap, v.block);
        const long long idA = written_.entry(1, "data", "a").poolFileId;
        EXPECT_EQ(written_.entry(2, "data", "same").poolFileId, idA);
        EXPECT_TRUE(FilePool::isExist(repo_, target_.id));

        FilePool pool;
        ASSERT_EQ(init(pool), 0);
        EXPECT_EQ(init(pool), -1);  // once only
        long long id = 0;
        long long count = 0;
        // The count is 2 because a and its copy in version 2 both name the one pool file. An
        // unknown checksum gives 0.
        EXPECT_EQ(pool.query(PoolWriter::md5(deterministicBytes(3, 10000)), id, count), 1);
        EXPECT_EQ(id, idA);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(pool.query("no such checksum", id, count), 0);

        for (int bufLen : {1, 777, 4096, 65536}) {
            SCOPED_TRACE(bufLen);
            VKeyPair key;
            int imgVerId = -1;
            int result = -1;
            EXPECT_EQ(readPoolFile(pool, idA, bufLen, key, imgVerId, result), deterministicBytes(3, 10000));
            EXPECT_EQ(result, 0);
            // The version is the one that wrote the pool file. Version 2 only refers to it.
            EXPECT_EQ(imgVerId, 1);
            EXPECT_EQ(key.key.empty(), !v.encrypted);
            if (v.encrypted) {
                EXPECT_EQ(key.key.size(), v.wrap == KeyWrap::Rsa ? 256u : 80u);
                EXPECT_EQ(key.iv.size(), v.wrap == KeyWrap::Rsa ? 256u : 64u);
            }
        }
        VKeyPair key;
        int imgVerId = -1;
        int result = -1;
        const long long idB = written_.entry(1, "data", "b").poolFileId;
        EXPECT_EQ(readPoolFile(pool, idB, 65536, key, imgVerId, result), std::string(5000, 'b'));

        // What a cache lacks: the missing pool files, ascending.
        std::list<std::string> missing;
        // idA and idB exist and 99 does not, so only 99's full path is listed, whatever the order
        // the ids come in.
        EXPECT_EQ(pool.enumRestoreLackFile({idB, idA, 99}, missing), 0);
        std::string path99;
        ASSERT_EQ(FilePool::getPoolFilePath(repo_, target_.id, 99, path99), 0);
        EXPECT_EQ(missing, std::list<std::string>{path99});
        EXPECT_EQ(pool.unload(), 0);
    }
}

// Id 0 is refused outright. While file 1 is open, opening file 2 fails until the restore is closed
// or the pool unloaded.
TEST_F(FilePoolTest, OneOpenFileAtATimeAndWritesRefused)
{
    writePool(0, false, KeyWrap::Rsa, 4096);
    FilePool pool;
    ASSERT_EQ(init(pool), 0);
    int ver = 0;
    VKeyPair key;
    LogTail log;
    EXPECT_EQ(pool.openRestore(0, ver, key, true, true), -1);
    EXPECT_TRUE(log.contains("Error: invalid file id 0"));
    ASSERT_EQ(pool.openRestore(1, ver, key, true, true), 0);
    EXPECT_EQ(pool.openRestore(2, ver, key, true, true), -1);
    EXPECT_TRUE(log.contains("Error: the last restore was not closed"));
    // unload closes the open file.
    EXPECT_EQ(pool.unload(), 0);
    EXPECT_EQ(FileMapDb::createTable(repo_ + "/x.db"), -1);
    EXPECT_FALSE(pathExists(repo_ + "/x.db"));

    // Before open, inserts are refused. Opened on the pool's own map file, every change (insert,
    // addRefCount, remove) returns -1 while counting and selecting work. The file's bytes after
    // free equal those before, so the open left it unchanged.
    FileMapDb db;
    EXPECT_EQ(db.insert(1, "c", 1), -1);
    EXPECT_TRUE(log.contains("Error: no init()"));
    const std::string path = FilePoolMapDbPath(repo_, target_.id, false);
    const std::string before = readFileBytes(path);
    ASSERT_EQ(db.open(nullptr, path), 0);
    EXPECT_EQ(db.open(nullptr, path), -1);
    EXPECT_TRUE(log.contains("Error: DB has been opened"));
    EXPECT_EQ(db.insert(9, "c", 1), -1);
    EXPECT_EQ(db.addRefCount(1, 1), -1);
    EXPECT_EQ(db.remove(1), -1);
    long long total = 0;
    EXPECT_EQ(db.countTotal(total), 0);
    EXPECT_EQ(total, 2);
    std::set<long long> ids;
    long long id = 0;
    long long count = 0;
    std::string checksum;
    // selectAll yields 1 per row until the rows run out. Each checksum is a 16-byte MD5 digest.
    while (db.selectAll(id, checksum, count) == 1) {
        ids.insert(id);
        EXPECT_EQ(checksum.size(), 16u);
    }
    EXPECT_EQ(ids, (std::set<long long>{1, 2}));
    EXPECT_EQ(db.query(2, checksum, count), 1);
    EXPECT_EQ(checksum, PoolWriter::md5(std::string(5000, 'b')));
    EXPECT_EQ(db.free(), 0);
    EXPECT_EQ(readFileBytes(path), before);
}

// Plain compression and encryption with 1000-byte blocks, read raw as the reference, so damage is
// judged on stored bytes and block ends.
TEST_F(FilePoolTest, DamagedPoolFilesAreDamageNeverWrongBytes)
{
    writePool(0, true, KeyWrap::Rsa, 1000);
    const long long id = written_.entry(1, "data", "a").poolFileId;
    std::string path;
    ASSERT_EQ(FilePool::getPoolFilePath(repo_, target_.id, id, path), 0);
    const std::string good = readFileBytes(path);
    // Compared stored: the blocks' bytes and where they end. A divider's
    // original length is covered by nothing here; the restore road checks
    // each block's length after decompression.
    FilePool intact;
    ASSERT_EQ(init(intact), 0);
    VKeyPair intactKey;
    int intactVer = -1;
    int intactResult = -1;
    const std::string source = readPoolFile(intact, id, 4096, intactKey, intactVer, intactResult, true);
    ASSERT_EQ(intactResult, 0);
    // The blocks as written: where each one's stored bytes lie.
    struct Block {
        size_t data;
        size_t length;
    };
    std::vector<Block> blocks;
    // From offset 576, each block has a 12-byte head whose bytes 2 to 5 hold its stored length,
    // big-endian, with the data right after. The walk stops when fewer than 12 bytes remain.
    for (size_t at = 576; at + 12 <= good.size();) {
        const size_t length = (static_cast<size_t>(static_cast<unsigned char>(good[at + 2])) << 24) |
                              (static_cast<size_t>(static_cast<unsigned char>(good[at + 3])) << 16) |
                              (static_cast<size_t>(static_cast<unsigned char>(good[at + 4])) << 8) | static_cast<unsigned char>(good[at + 5]);
        blocks.push_back({at + 12, length});
        at += 12 + length;
    }
    ASSERT_EQ(blocks.size(), 10u);
    // Maps a byte index to the block whose data holds it. Head bytes and bytes before offset 576
    // give nullptr.
    auto blockOf = [&](size_t i) -> const Block* {
        for (const Block& b : blocks) {
            if (i >= b.data && i < b.data + b.length) {
                return &b;
            }
        }
        return nullptr;
    };
    int failures = 0;
    int runs = 0;
    // Each attempt writes the damaged bytes, clears the last error and reads with a fresh pool. A
    // failure must report IMG_ERR_BAD_FILE, and a success that may not pass must match the intact
    // reference exactly.
    auto attempt = [&](const std::string& bytes, const std::string& what, bool mayPass) {
        writeFileBytes(path, bytes);
        ImgErrorCode::clearError();
        FilePool pool;
        ASSERT_EQ(init(pool), 0);
        VKeyPair key;
        int ver = -1;
        int result = -1;
        const std::string got = readPoolFile(pool, id, 4096, key, ver, result, true);
        ++runs;
        if (result != 0) {
            ++failures;
            EXPECT_EQ(lastError(), ImgErrorCode::IMG_ERR_BAD_FILE) << what;
        } else if (!mayPass) {
            // The key and IV are handed over unread: their bytes may differ.
            EXPECT_TRUE(got == source) << what;
        }
    };
    // Bytes 0 to 699 are flipped one by one, then every 97th byte, so the opening bytes and first
    // blocks are covered densely and the rest sampled.
    for (size_t i = 0; i < good.size(); i += (i < 700 ? 1 : 97)) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0xFF);
        // A block's check is the top byte of its CRC-32: one flip in 256 keeps
        // it, and only such a flip may pass with other bytes.
        bool collides = false;
        if (const Block* b = blockOf(i)) {
            // The CRC-32 is recomputed over the flipped block, and its top byte is compared with
            // the stored check byte two bytes before the data. Equal means the flip cannot be
            // seen.
            const uint32_t crc = static_cast<uint32_t>(
                ::crc32(0, reinterpret_cast<const Bytef*>(bad.data() + b->data), static_cast<uInt>(b->length)));
            collides = static_cast<unsigned char>(crc >> 24) == static_cast<unsigned char>(good[b->data - 2]);
        }
        attempt(bad, "flip " + std::to_string(i), collides);
        // A cut between two blocks leaves a shorter file of whole blocks: the
        // restore road's size check finds it, nothing here can.
        bool atBoundary = i == 576;
        for (const Block& b : blocks) {
            atBoundary = atBoundary || i == b.data + b.length;
        }
        if (!atBoundary) {
            attempt(good.substr(0, i), "cut " + std::to_string(i), false);
        }
    }
    writeFileBytes(path, good);
    // Most damaged runs must fail, so the checks above cannot pass only by reading nothing.
    EXPECT_GT(failures, runs / 2);

    // A wrong magic names the file.
    std::string bad = good;
    // Two bytes of the header are overwritten. The import must refuse, naming this path in the
    // error's first option.
    bad[0] = static_cast<char>(0xC8);
    bad[3] = static_cast<char>(0xE2);
    writeFileBytes(path, bad);
    ImgErrorCode::clearError();
    LogTail log;
    PoolFileHeader header;
    EXPECT_EQ(header.import(nullptr, path, true), -1);
    EXPECT_EQ(lastError(), ImgErrorCode::IMG_ERR_BAD_FILE);
    EXPECT_EQ(lastOpt1(), path);
    EXPECT_TRUE(log.contains("Error: invalid file header"));
}
