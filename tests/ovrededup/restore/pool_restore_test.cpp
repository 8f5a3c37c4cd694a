// Reading chunks through the pool from writer-made buckets: every bucket and
// chunk-index record version, citations, sparse chunks, the open buckets,
// damaged and truncated pool files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "ovrededup/core/log_tail.h"
#include "ovrededup/restore/chunk_param.h"
#include "pool_fixture.h"

using namespace TestSupport;

namespace {

// Each row pairs a bucket-record version with whether its entries carry a tail, and `name` only
// labels the trace; "2.1 tail" is the one row with a tail, and index 4 points at it.
struct BucketKind {
    const char* name;
    BucketVersion version;
    bool entryTail;
};

const BucketKind kBucketKinds[] = {
    {"0.1", BucketVersion::V01, false}, {"1.0", BucketVersion::V10, false}, {"2.0", BucketVersion::V20, false},
    {"2.1", BucketVersion::V21, false}, {"2.1 tail", BucketVersion::V21, true},
};

class PoolReadTest : public PoolFixture {
protected:
    // Buckets 0 and 2049 of one kind, with stored bytes unlike the original.
    void twoBuckets(const BucketKind& kind)
    {
        // Bucket 0 and bucket 2049 land in different folders (2049 resolves to Pool/0/1/1 in the
        // damage test below), so both folder levels are exercised.
        for (int id : {0, 2049}) {
            BucketLayout desc;
            desc.id = id;
            desc.version = kind.version;
            desc.entryTail = kind.entryTail;
            // Bucket 0 gets version id 10 and bucket 2049 gets 15 (2049 % 7 is 5); the read loop
            // checks the same formula.
            desc.imgVerId = 10 + id % 7;
            // Bucket 0 uses compression type 1 and bucket 2049 type 3, so a reader that mixed the
            // two buckets' headers would fail the check.
            desc.compType = id ? 3 : 1;
            for (int i = 0; i < 4; ++i) {
                // The original bytes have seeds 100*id+i and lengths 300, 397, 494, 591. The
                // stored bytes have seeds 7+id+i and lengths 40, 101, 162, 223. The reader must
                // hand back the stored bytes while reporting the original length.
                std::string original = deterministicBytes(100 * static_cast<uint32_t>(id) + static_cast<uint32_t>(i), static_cast<size_t>(300 + 97 * i));
                desc.chunks.push_back(
                    BucketChunk::stored_as(deterministicBytes(static_cast<uint32_t>(7 + id + i), static_cast<size_t>(40 + 61 * i)), original));
            }
            // Because these zeros stay plain, all five chunks of each bucket are expected to come
            // back not sparse.
            desc.chunks.push_back(BucketChunk::plain(std::string(1000, '\0')));  // zeros, but no level's size
            addBucket(desc);
        }
    }
};

TEST_F(PoolReadTest, EveryBucketAndChunkIndexVersionGivesTheStoredBytes)
{
    for (const BucketKind& kind : kBucketKinds) {
        for (ChunkIndexVersion civ : {ChunkIndexVersion::V01, ChunkIndexVersion::V02, ChunkIndexVersion::V10}) {
            SCOPED_TRACE(std::string("bucket ") + kind.name + " chunk index " + std::to_string(static_cast<int>(civ)));
            // Every kind and chunk-index version starts from an empty pool folder, so no bucket of
            // an earlier round can answer a read.
            TempDir::removeTree(poolPath());
            makeDirs(poolPath());
            twoBuckets(kind);
            ChunkIndexLayout ci;
            ci.version = civ;
            std::vector<std::pair<int, size_t>> order;
            // Listing 2049 before 0 makes the entry order differ from bucket-id order. `order`
            // remembers which bucket and chunk each returned offset stands for.
            for (int id : {2049, 0}) {
                for (size_t i = 0; i < 5; ++i) {
                    ci.entries.push_back(refTo(id, i));
                    order.push_back({id, i});
                }
            }
            // The returned vector holds one chunk-index offset per entry, in entry order.
            std::vector<int64_t> offsets = writeChunkIndex(ci);
            Pool pool;
            ASSERT_EQ(load(pool), 0);
            // Only the V10 chunk index reports support for citations inside the chunk index.
            EXPECT_EQ(pool.isSupportChunkIndexIntraCite(), civ == ChunkIndexVersion::V10);
            // A 7-byte buffer splits each chunk into many calls; for example, the 223-byte chunk
            // takes 32 calls. A 64 KiB buffer takes every chunk in one call.
            for (long long bufLen : {7LL, 65536LL}) {
                for (size_t k = 0; k < order.size(); ++k) {
                    Expect e = expected(order[k].first, order[k].second, offsets[k]);
                    Got got = readChunk(pool, e.chunkIndexOffset, bufLen);
                    // The result is the total byte count over all calls, which is the stored size
                    // and not the original length.
                    ASSERT_EQ(got.result, static_cast<long long>(e.stored.size())) << k;
                    EXPECT_EQ(got.bytes, e.stored) << k;
                    EXPECT_FALSE(got.sparse);
                    EXPECT_EQ(got.origLength, e.origLength);
                    EXPECT_EQ(got.imgVerId, 10 + e.bucketId % 7);
                    EXPECT_EQ(got.compressType, e.bucketId ? 3 : 1);
                }
            }
            // No read in the round may leave an error recorded.
            EXPECT_EQ(lastError(), 0);
        }
    }
}

TEST_F(PoolReadTest, CitationIsFollowedOnce)
{
    twoBuckets(kBucketKinds[4]);
    ChunkIndexLayout ci;
    ci.entries = {refTo(2049, 2), refTo(0, 1)};
    // Chunk-index records start at 64 and are 29 bytes each, so first+29 is entry 1 and first+2*29
    // is entry 2, which is itself a citation.
    const long long first = 64;
    ci.entries.push_back(ChunkIndexEntry::citing(first + 29));   // cites bucket 0 chunk 1
    ci.entries.push_back(ChunkIndexEntry::citing(first + 2 * 29));  // cites a citation
    std::vector<int64_t> offsets = writeChunkIndex(ci);
    Pool pool;
    ASSERT_EQ(load(pool), 0);

    // Reading the citation follows one hop to entry 1 and returns bucket 0's chunk 1.
    Got got = readChunk(pool, offsets[2], 4096);
    ASSERT_GE(got.result, 0);
    EXPECT_EQ(got.bytes, expected(0, 1, offsets[2]).stored);
    // A citation resolves to the entry it cites, while an entry that cites nothing resolves to
    // itself.
    EXPECT_EQ(pool.queryFinalChunkIndexOffset(offsets[2]), offsets[1]);
    EXPECT_EQ(pool.queryFinalChunkIndexOffset(offsets[0]), offsets[0]);

    LogTail log;
    // A second hop is refused outright. The refusal is logged and gives the same error code the
    // damage tests expect.
    EXPECT_EQ(readChunk(pool, offsets[3], 4096).result, -1);
    EXPECT_TRUE(log.contains("Bug: citation hop count is at most 1"));
    EXPECT_EQ(lastError(), 8);
}

TEST_F(PoolReadTest, AllZeroChunkComesBackAsZerosWithoutItsStoredBytes)
{
    for (const BucketKind& kind : kBucketKinds) {
        SCOPED_TRACE(kind.name);
        if (kind.version == BucketVersion::V01) {
            continue;  // 0.1 takes the write length as original length: the next test
        }
        TempDir::removeTree(poolPath());
        makeDirs(poolPath());
        BucketLayout desc;
        desc.id = 2049;
        desc.version = kind.version;
        desc.entryTail = kind.entryTail;
        // Plain neighbours on both sides check that reading the zero chunk neither consumes nor
        // shifts the bytes around it; the zero chunk's original length is 32768.
        desc.chunks = {BucketChunk::plain("before"), BucketChunk::zeros(32768, 300, 5), BucketChunk::plain("after")};
        addBucket(desc);
        ChunkIndexLayout ci;
        ci.entries = {refTo(2049, 1), refTo(2049, 2)};
        std::vector<int64_t> offsets = writeChunkIndex(ci);
        Pool pool;
        ASSERT_EQ(load(pool), 0);

        // A 10000-byte buffer forces the zeros to be produced across several calls, not in one.
        Got got = readChunk(pool, offsets[0], 10000);
        ASSERT_EQ(got.result, 32768);
        EXPECT_EQ(got.bytes, std::string(32768, '\0'));
        EXPECT_TRUE(got.sparse);
        EXPECT_EQ(got.calls, 4);  // 10000, 10000, 10000, 2768
        EXPECT_EQ(got.origLength, 32768);

        bool sparse = false;
        int ver = 0;
        int comp = 0;
        int orig = 0;
        char buf[16];
        // A call whose offset equals the original length returns 0 bytes, which marks the end of
        // the chunk.
        EXPECT_EQ(pool.RestoreRead(offsets[0], 32768, buf, sizeof(buf), sparse, ver, comp, orig), 0)
            << "the call that starts at the original length gives nothing";

        // The next chunk of the same bucket is read from the data file as usual.
        Got after = readChunk(pool, offsets[1], 100);
        // After a sparse chunk, the next chunk still comes from the bucket's data file with its
        // own bytes.
        EXPECT_EQ(after.bytes, "after");
        EXPECT_FALSE(after.sparse);
    }
}

TEST_F(PoolReadTest, OldBucketTakesItsChecksumFromTheDataFile)
{
    // A 0.1 record gives the write length as original length: a chunk of a
    // level's maximum size whose 16 leading bytes are the MD5 of zeros is sparse.
    BucketLayout desc;
    desc.id = 3;
    desc.version = BucketVersion::V01;
    // Here the stored length equals the level's maximum size of 32768, which is what lets the 0.1
    // record count as sparse.
    BucketChunk zeros = BucketChunk::zeros(32768, 32768, 9);
    desc.chunks = {BucketChunk::plain("abcdef"), zeros};
    WrittenBucket b = addBucket(desc);
    ChunkIndexLayout ci;
    ci.entries = {refTo(3, 0), refTo(3, 1)};
    std::vector<int64_t> offsets = writeChunkIndex(ci);
    Pool pool;
    ASSERT_EQ(load(pool), 0);
    // A 4-byte buffer reads the 6-byte chunk in two calls.
    EXPECT_EQ(readChunk(pool, offsets[0], 4).bytes, "abcdef");
    Got got = readChunk(pool, offsets[1], 65536);
    EXPECT_TRUE(got.sparse);
    EXPECT_EQ(got.bytes, std::string(32768, '\0'));
}

TEST_F(PoolReadTest, ChunksOfRecentBucketsOpenThemOnce)
{
    std::vector<std::string> opened;
    ImgVersionSetting setting;
    // The hook resolves every path to itself and never reports one missing. It records only the
    // file names of `.bucket` data files, so `opened` counts bucket opens.
    setting.seqIdQuery = [&opened](const std::string& path, std::string& real, bool& notExist) {
        notExist = false;
        real = path;
        if (path.size() > 7 && path.compare(path.size() - 7, 7, ".bucket") == 0) {
            opened.push_back(path.substr(path.rfind('/') + 1));
        }
        return 0;
    };
    for (int id : {5, 7}) {
        BucketLayout desc;
        desc.id = id;
        // Every chunk is two bytes, such as "a5", which is why every original length checked below
        // is 2.
        desc.chunks = {BucketChunk::plain("a" + std::to_string(id)), BucketChunk::plain("b" + std::to_string(id))};
        addBucket(desc);
    }
    ChunkIndexLayout ci;
    // The last entry returns to bucket 5 after bucket 7, to show that the return opens nothing.
    ci.entries = {refTo(5, 0), refTo(5, 1), refTo(7, 0), refTo(5, 1)};
    std::vector<int64_t> offsets = writeChunkIndex(ci);
    Pool pool;
    pool.saveSetting(setting);
    ASSERT_EQ(load(pool), 0);
    // Loading opens no bucket until a chunk is read.
    EXPECT_EQ(pool.openBucket(), -1);

    const std::vector<std::string> want = {"a5", "b5", "a7", "b5"};
    for (size_t k = 0; k < offsets.size(); ++k) {
        // A 1-byte buffer takes two calls per chunk, and all of them must stay on the already-open
        // bucket.
        EXPECT_EQ(readChunk(pool, offsets[k], 1).bytes, want[k]);  // one byte per call
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"5.bucket", "7.bucket"})) << "bucket 5 stays open behind 7";
    // The last read was from bucket 5, so bucket 5 is the open one.
    EXPECT_EQ(pool.openBucket(), 5);

    // Lengths through a cache read indexes only and leave the open bucket alone.
    Pool::BucketIndexCache cache;
    for (size_t k = 0; k < offsets.size(); ++k) {
        int orig = -1;
        ASSERT_TRUE(pool.getChunkOrigLength(offsets[k], orig, cache));
        EXPECT_EQ(orig, 2);
    }
    EXPECT_EQ(cache.bucketId, 5);
    EXPECT_EQ(pool.openBucket(), 5);
    EXPECT_EQ(opened.size(), 2u);
    // The cache's reader is closed by the caller, not by the pool.
    cache.reader.close();

    int orig = -1;
    // Offset 2 refers to bucket 7. Bucket 7 becomes open again without another data-file open.
    ASSERT_TRUE(pool.getRestoreChunkOrigLength(offsets[2], orig));
    EXPECT_EQ(pool.openBucket(), 7) << "the restore form moves the open bucket";
    EXPECT_EQ(opened.size(), 2u);

    // A new setting closes them all.
    pool.saveSetting(setting);
    // Saving a setting drops the open bucket, so the next read of bucket 5 opens its file a third
    // time.
    EXPECT_EQ(pool.openBucket(), -1);
    EXPECT_EQ(readChunk(pool, offsets[0], 64).bytes, "a5");
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(PoolReadTest, EntriesOutsideTheDataFileAreDamage)
{
    for (const BucketKind& kind : kBucketKinds) {
        SCOPED_TRACE(kind.name);
        TempDir::removeTree(poolPath());
        makeDirs(poolPath());
        BucketLayout desc;
        desc.id = 2049;
        desc.version = kind.version;
        desc.entryTail = kind.entryTail;
        desc.chunks = {BucketChunk::plain("first chunk"), BucketChunk::plain(deterministicBytes(3, 500))};
        WrittenBucket b = addBucket(desc);
        ChunkIndexLayout ci;
        ci.entries = {refTo(2049, 0), refTo(2049, 1)};
        std::vector<int64_t> offsets = writeChunkIndex(ci);
        // Cut inside the second entry's stored bytes (or its checksum, for 0.1).
        const long long cut = b.entries[1].bucketOffset + (kind.version == BucketVersion::V01 ? 8 : 100);
        ASSERT_EQ(truncate(b.dataPath.c_str(), cut), 0);

        Pool pool;
        ASSERT_EQ(load(pool), 0);
        // The first chunk lies wholly before the cut and still reads.
        EXPECT_EQ(readChunk(pool, offsets[0], 64).bytes, "first chunk");
        LogTail log;
        Got got = readChunk(pool, offsets[1], 64);
        EXPECT_EQ(got.result, -1);
        EXPECT_EQ(got.calls, 1) << "refused before anything is read";
        EXPECT_EQ(lastError(), 8);
        // The recorded detail names the bucket file relative to the repository, followed by the
        // entry's offset in that file.
        EXPECT_EQ(lastOpt1(), "Pool/0/1/1.bucket:" + std::to_string(b.entries[1].bucketOffset));
        // Clearing the error lets the next kind start with nothing recorded.
        ImgErrorCode::clearError();
    }
}

TEST_F(PoolReadTest, BadReferencesAreDamage)
{
    BucketLayout desc;
    desc.id = 2049;
    desc.chunks = {BucketChunk::plain("x"), BucketChunk::plain("y")};
    WrittenBucket b = addBucket(desc);
    // Bucket 4 copies the good layout but gets a negative version id in its header.
    BucketLayout bad = desc;
    bad.id = 4;
    bad.imgVerId = -2;
    addBucket(bad);
    const std::string sum(16, '\x01');
    // Bucket 6's index is written by hand. It has a 2.1 header, 32-byte records, and three
    // records, each with one negative value among its first three fields.
    IndexFileLayout negative;
    negative.major = 2;
    negative.minor = 1;
    negative.fixedLength = 32;
    negative.records = {IndexRecordLayout::of(bucketIndexRecordV20(-3, 0, 1, sum)),
                        IndexRecordLayout::of(bucketIndexRecordV20(1, -9, 1, sum)),
                        IndexRecordLayout::of(bucketIndexRecordV20(1, 0, -4, sum))};
    makeDirs(poolPath() + "/0/0");
    IndexWriter::write(poolPath() + "/0/0/6.index", negative);
    // The two-byte data file lets bucket 6 open, so only its index records can cause the refusals.
    writeFileBytes(poolPath() + "/0/0/6.bucket", "zz");

    ChunkIndexLayout ci;
    // Bucket-index records sit at 64, 96 and 128, so offset 70 falls between records. The last
    // entry is the only valid one and refers to chunk "x".
    ci.entries = {ChunkIndexEntry::bucket(2049, b.index.endOffset),  // past the bucket index
                  ChunkIndexEntry::bucket(2049, 70),                  // off its record grid
                  ChunkIndexEntry::bucket(4, 64),                     // header with a negative version id
                  ChunkIndexEntry::bucket(6, 64), ChunkIndexEntry::bucket(6, 96), ChunkIndexEntry::bucket(6, 128),
                  ChunkIndexEntry::bucket(-1, 64), ChunkIndexEntry::bucket(2049, 64)};
    std::vector<int64_t> offsets = writeChunkIndex(ci);
    Pool pool;
    ASSERT_EQ(load(pool), 0);
    // The error is cleared before every read, so each refusal must record its own damage.
    for (size_t k = 0; k + 1 < offsets.size(); ++k) {
        ImgErrorCode::clearError();
        EXPECT_EQ(readChunk(pool, offsets[k], 64).result, -1) << k;
        EXPECT_EQ(lastError(), 8) << k;
    }
    ImgErrorCode::clearError();
    EXPECT_EQ(readChunk(pool, offsets.back(), 64).bytes, "x") << "the pool recovers after refusals";
    // Offset 0 falls inside the chunk index's header, the last offset plus 1 falls between 29-byte
    // records, and the last offset plus 2900 lies past the index's end.
    for (long long off : std::vector<long long>{0, offsets.back() + 1, offsets.back() + 29 * 100}) {
        ImgErrorCode::clearError();
        EXPECT_EQ(readChunk(pool, off, 64).result, -1) << off;
        EXPECT_EQ(lastError(), 8) << off;
    }

    bool sparse = false;
    int ver = 0;
    int comp = 0;
    int orig = 0;
    char buf[4];
    ImgErrorCode::clearError();
    // Chunk "x" is one byte long: offset 1 would be its end, and offset 2 lies beyond it.
    EXPECT_EQ(pool.RestoreRead(offsets.back(), 2, buf, sizeof(buf), sparse, ver, comp, orig), -1)
        << "an offset past the chunk's end";
    // A null buffer and a buffer length of 2^31 are both refused.
    EXPECT_EQ(pool.RestoreRead(offsets.back(), 0, nullptr, 4, sparse, ver, comp, orig), -1);
    EXPECT_EQ(pool.RestoreRead(offsets.back(), 0, buf, 1LL << 31, sparse, ver, comp, orig), -1);
    EXPECT_EQ(lastError(), 0) << "caller mistakes are no damage";
}

TEST_F(PoolReadTest, MissingFilesOfABucket)
{
    BucketLayout desc;
    desc.id = 9;
    desc.chunks = {BucketChunk::plain("nine")};
    WrittenBucket b = addBucket(desc);
    ChunkIndexLayout ci;
    ci.entries = {refTo(9, 0)};
    std::vector<int64_t> offsets = writeChunkIndex(ci);
    Pool pool;
    ASSERT_EQ(load(pool), 0);

    // The data file is removed after the load, so the failure only shows up at read time.
    ASSERT_EQ(unlink(b.dataPath.c_str()), 0);
    LogTail log;
    EXPECT_EQ(readChunk(pool, offsets[0], 64).result, -1);
    EXPECT_TRUE(log.contains("Error: opening the bucket file (Pool/0/0/9.bucket) failed"));
    EXPECT_EQ(lastError(), ImgErrorCode::IMG_ERR_NOT_EXIST);
    // A failed open leaves no bucket marked open.
    EXPECT_EQ(pool.openBucket(), -1);

    ImgErrorCode::clearError();
    ASSERT_EQ(unlink(b.indexPath.c_str()), 0);
    EXPECT_EQ(readChunk(pool, offsets[0], 64).result, -1);
    // With the index file also gone, the error becomes the damage code instead of not-exist.
    EXPECT_EQ(lastError(), 8);
}

TEST_F(PoolReadTest, ChunkIndexPartsAChunkNeeds)
{
    BucketLayout desc;
    desc.id = 1;
    for (int i = 0; i < 8; ++i) {
        desc.chunks.push_back(BucketChunk::plain(std::to_string(i)));
    }
    addBucket(desc);
    ChunkIndexLayout ci;
    // 8388608 is 8 MiB per chunk-index part; all nine entries fit in part 0.
    ci.partSize = 8388608;
    for (size_t i = 0; i < 8; ++i) {
        ci.entries.push_back(refTo(1, i));
    }
    // 64+29*3 is entry 3, whose chunk is "3".
    ci.entries.push_back(ChunkIndexEntry::citing(64 + 29 * 3));
    std::vector<int64_t> offsets = writeChunkIndex(ci);
    Pool pool;
    ASSERT_EQ(load(pool), 0);
    EXPECT_EQ(readChunk(pool, offsets[8], 8).bytes, "3");
    std::list<std::string> paths;
    ASSERT_EQ(pool.parseNeedChunkIndexPath(offsets[8], paths), 0);
    EXPECT_EQ(paths, (std::list<std::string>{poolPath() + "/chunk_index/0.idx"}));
    paths.clear();
    // A citing entry needs one more chunk-index path, and an entry without a citation needs none.
    ASSERT_EQ(pool.parseNeedCiteChunkIndexPath(offsets[8], paths), 0);
    EXPECT_EQ(paths.size(), 1u);
    paths.clear();
    ASSERT_EQ(pool.parseNeedCiteChunkIndexPath(offsets[1], paths), 0);
    EXPECT_TRUE(paths.empty()) << "no citation, nothing more needed";
    int bucketId = -1;
    int bucketOffset = -1;
    ASSERT_EQ(pool.ChunkIndexParse(offsets[8], bucketId, bucketOffset), 0);
    EXPECT_EQ(bucketId, 1);
    // Bucket-index records are 32 bytes from offset 64, so chunk 3 sits at 160.
    EXPECT_EQ(bucketOffset, 64 + 32 * 3);
}

}  // namespace
