// Damaged copies of every file of a writer-made chunk pool go through the pool
// reads: each file cut short at chosen lengths and each byte flipped in turn
// (XOR 0xFF). Nothing may crash or read out of range, and every failure must
// be damage: error 8 in the engine's record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pool_fixture.h"

using namespace TestSupport;

namespace {

// Builds two buckets in different record formats and one chunk index over both. Each test run then
// puts damaged copies of the five pool files through the same set of reads.
class PoolFuzzTest : public PoolFixture {
protected:
    void SetUp() override
    {
        PoolFixture::SetUp();
        // Bucket 0 uses the V01 record format and holds three plain chunks.
        BucketLayout old;
        old.id = 0;
        old.version = BucketVersion::V01;
        old.chunks = {BucketChunk::plain("alpha"), BucketChunk::plain(deterministicBytes(1, 40)),
                      BucketChunk::plain("omega")};
        addBucket(old);
        // Bucket 2049 uses V21 with an entry tail, a version id and a compression type, so these
        // fields appear in its records as well.
        BucketLayout newest;
        newest.id = 2049;
        newest.version = BucketVersion::V21;
        newest.entryTail = true;
        newest.imgVerId = 4;
        newest.compType = 1;
        newest.chunks = {BucketChunk::zeros(32768, 24, 3), BucketChunk::stored_as("stored", "original bytes"),
                         BucketChunk::plain(deterministicBytes(2, 30))};
        addBucket(newest);
        ChunkIndexLayout ci;
        // The entries alternate between the two buckets, so successive reads hop from one bucket
        // to the other.
        ci.entries = {refTo(0, 0), refTo(2049, 0), refTo(0, 2), refTo(2049, 1), refTo(0, 1), refTo(2049, 2)};
        // A seventh entry is built with citing; writeChunkIndex returns one record offset per
        // entry, so offsets_ holds seven.
        ci.entries.push_back(ChunkIndexEntry::citing(64 + 29 * 3));
        offsets_ = writeChunkIndex(ci);
        // Both files of each bucket, plus the chunk index, are the files the test damages one at a
        // time.
        files_ = {poolPath() + "/chunk_index", buckets_[0].indexPath, buckets_[0].dataPath,
                  buckets_[2049].indexPath, buckets_[2049].dataPath};
    }

    // A result of -1 counts as a failure and must carry error 8. The error is cleared after every
    // call, so each check sees only the error of its own call.
    void expectOnlyDamage(long long ret, const std::string& what)
    {
        if (ret == -1) {
            ++failures_;
            EXPECT_EQ(lastError(), 8) << what;
        }
        ImgErrorCode::clearError();
    }
    // Maps true to 0 and false to -1, so boolean calls are counted the same way.
    void expectOnlyDamage(bool ok, const std::string& what) { expectOnlyDamage(ok ? 0LL : -1LL, what); }

    // Loads a pool and reads every chunk every way; the number of failed calls.
    int readAll(const std::string& what)
    {
        failures_ = 0;
        ImgErrorCode::clearError();
        Pool pool;
        int loaded = load(pool);
        // A failed load is counted as a failure and must also be damage.
        expectOnlyDamage(static_cast<long long>(loaded), what + " load");
        // An unloaded pool is never read; the count returns with the single load failure.
        if (loaded != 0) {
            return failures_;
        }
        // One cache serves every getChunkOrigLength call in the loop.
        Pool::BucketIndexCache cache;
        for (int64_t off : offsets_) {
            // Pieces of 13 bytes force most chunks to be read over several calls.
            Got got = readChunk(pool, off, 13);
            expectOnlyDamage(got.result, what + " read " + std::to_string(off));
            int orig = 0;
            expectOnlyDamage(pool.getChunkOrigLength(off, orig, cache), what + " length");
            expectOnlyDamage(pool.getRestoreChunkOrigLength(off, orig), what + " restore length");
            expectOnlyDamage(pool.queryFinalChunkIndexOffset(off), what + " final offset");
        }
        cache.reader.close();
        return failures_;
    }

    std::vector<int64_t> offsets_;
    std::vector<std::string> files_;
    int failures_ = 0;
};

TEST_F(PoolFuzzTest, TruncatedAndFlippedPoolFilesGiveOnlyDamage)
{
    // The intact pool must read without failures, so any later failure comes from the damage
    // alone.
    ASSERT_EQ(readAll("intact"), 0);
    for (const std::string& file : files_) {
        const std::string good = readFileBytes(file);
        // The path below the pool folder names the case; for example, the chunk index gives
        // "/chunk_index".
        const std::string name = file.substr(poolPath().size());
        std::vector<size_t> cuts = {0, 1, 63, 64, 65, good.size() / 2, good.size() - 1};
        for (size_t cut : cuts) {
            // The failure count is not checked here; only the error code of each failure is.
            writeFileBytes(file, good.substr(0, cut));
            readAll(name + " cut at " + std::to_string(cut));
        }
        for (size_t byte = 0; byte < good.size(); ++byte) {
            // Each copy starts from the good bytes, so every run has exactly one flipped byte.
            std::string damaged = good;
            damaged[byte] = static_cast<char>(damaged[byte] ^ 0xFF);
            writeFileBytes(file, damaged);
            readAll(name + " byte " + std::to_string(byte) + " flipped");
        }
        // The file is restored before the next one is damaged, so damage never spans two files.
        writeFileBytes(file, good);
    }
    EXPECT_EQ(readAll("restored"), 0);
}

}  // namespace
