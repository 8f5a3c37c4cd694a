// Walking fixed-length indexes record by record and in batches, over holes of
// a part folder, and loading single records by path.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/file_index_iterator.h"
#include "ovrededup/index/record_runs.h"
#include "support/file_util.h"
#include "support/pool_writer.h"

using namespace TestSupport;

namespace {

// One step of a walk: the record's offset, whether the iterator calls it empty, and the bytes
// DataGet returned.
struct Seen {
    long long offset;
    bool empty;
    std::string data;
};

class IteratorTest : public IndexFixture {
protected:
    // Every step of a walk; the walk must end cleanly.
    static std::vector<Seen> walk(FileIndexIterator& it)
    {
        std::vector<Seen> out;
        int ret = 0;
        // Begin and each Next must return 0 until IsEnd; a non-zero return stops the loop and
        // fails the check after it.
        for (ret = it.Begin(); ret == 0 && !it.IsEnd(); ret = it.Next()) {
            const char* data = it.DataGet();
            EXPECT_NE(data, nullptr);
            out.push_back({it.Offset(), it.IsEmpty(), data ? std::string(data, static_cast<size_t>(it.DataLeng())) : ""});
        }
        EXPECT_EQ(ret, 0);
        return out;
    }
};

TEST_F(IteratorTest, OneByOneAndBatchedWalksAgree)
{
    // Each pass writes the same entries with and without dividers.
    for (bool divider : {false, true}) {
        SCOPED_TRACE(divider);
        ChunkIndexLayout desc;
        desc.version = ChunkIndexVersion::V02;
        desc.divider = divider;
        for (int i = 0; i < 3000; ++i) {
            // Every seventh record cleared to zeros: empty, though on disk.
            desc.entries.push_back(ChunkIndexEntry::bucket(i % 7 == 0 ? 0 : i, i % 7 == 0 ? 0 : 64 + i));
        }
        IndexFileLayout file = PoolWriter::chunkIndexFileLayout(desc);
        // The stored bytes of those same records are zeroed as well, so the bytes on disk match
        // what each walk's data is compared with.
        for (size_t i = 0; i < file.records.size(); i += 7) {
            file.records[i].stored.assign(16, '\0');
        }
        // Clears the previous pass's index before writing the next.
        TempDir::removeTree(chunkIndexPath());
        IndexImage image = IndexWriter::write(chunkIndexPath(), file);

        std::vector<Seen> walks[2];
        // Pass 0 steps record by record; pass 1 uses FILE_INDEX_IT_BATCH. Both must produce the
        // same offsets, empty flags and bytes.
        for (int batch = 0; batch < 2; ++batch) {
            FileIndexIterator it(ChunkIndexAdapter::VERSION_02);
            ASSERT_EQ(it.Open(repo_, target_, ImgGuard::ChunkIndex(-777), batch ? FILE_INDEX_IT_BATCH : 0, nullptr), 0);
            walks[batch] = walk(it);
            LogTail log;
            // A Next past the end is an error and is logged, not a silent no-op.
            EXPECT_EQ(it.Next(), -1);
            EXPECT_TRUE(log.contains("Error: index reach end"));
        }
        ASSERT_EQ(walks[0].size(), image.recordOffsets.size());
        ASSERT_EQ(walks[1].size(), image.recordOffsets.size());
        for (size_t i = 0; i < walks[0].size(); ++i) {
            EXPECT_EQ(walks[0][i].offset, image.recordOffsets[i]) << i;
            EXPECT_EQ(walks[1][i].offset, image.recordOffsets[i]) << i;
            EXPECT_EQ(walks[0][i].empty, i % 7 == 0) << i;
            EXPECT_EQ(walks[1][i].empty, i % 7 == 0) << i;
            EXPECT_EQ(walks[0][i].data, file.records[i].stored) << i;
            EXPECT_EQ(walks[1][i].data, file.records[i].stored) << i;
        }
    }
}

TEST_F(IteratorTest, AbsentPartsAreEmptyRuns)
{
    // Parts of 8 MiB, as a chunk index in a folder has; parts 1 and 2 absent.
    const long long part = 8388608;
    // (25165824 + 4096) / 16 = 1,573,120 records. The end offset lands 4160 bytes into part 3,
    // which holds the two last data records.
    const long long records = (3 * part + 4096) / 16;
    IndexFileLayout desc;
    desc.major = 0;
    desc.minor = 2;
    desc.fixedLength = 16;
    desc.partSize = part;
    desc.endOffset = 64 + records * 16;
    std::string bytes = IndexWriter::header(desc, *desc.endOffset);
    bytes.resize(static_cast<size_t>(*desc.endOffset), '\0');
    // Data records: the first and the last of part 0, two in part 3.
    const std::vector<long long> dataOffsets = {64, part - 16, 3 * part + 16, 3 * part + 1024};
    for (long long off : dataOffsets) {
        // Each data record gets an id equal to its offset / 16, so each one differs.
        std::string rec = chunkIndexRecordV02(static_cast<int32_t>(off / 16), 64, 1);
        bytes.replace(static_cast<size_t>(off), 16, rec);
    }
    // Parts 1 and 2 are not written; the listing below proves only parts 0 and 3 exist.
    IndexWriter::writeBytes(chunkIndexPath(), bytes, part, {1, 2});
    ASSERT_EQ(listTree(chunkIndexPath()), (std::vector<std::string>{"0.idx", "3.idx"}));

    FileIndexIterator it(ChunkIndexAdapter::VERSION_02);
    ASSERT_EQ(it.Open(repo_, target_, ImgGuard::ChunkIndex(-777), FILE_INDEX_IT_BATCH, nullptr), 0);
    std::vector<long long> withData;
    long long steps = 0;
    long long last = 0;
    int ret = 0;
    // Every record, inside the absent parts as well, must be stepped once, with offsets strictly
    // rising.
    for (ret = it.Begin(); ret == 0 && !it.IsEnd(); ret = it.Next()) {
        ++steps;
        EXPECT_GT(it.Offset(), last);
        last = it.Offset();
        if (!it.IsEmpty()) {
            withData.push_back(it.Offset());
        }
    }
    ASSERT_EQ(ret, 0);
    EXPECT_EQ(steps, records);
    EXPECT_EQ(withData, dataOffsets);
    EXPECT_EQ(lastError(), 0) << "absent parts are no damage";
}

TEST_F(IteratorTest, RecordsOfAHoleBatchBeyondTheBufferHaveNoBytes)
{
    // One absent part of 8 MiB between two present ones: a batch of half a
    // million empty records, far more than the 16 KiB buffer holds.
    const long long part = 8388608;
    IndexFileLayout desc;
    desc.major = 0;
    desc.minor = 2;
    desc.fixedLength = 16;
    desc.partSize = part;
    // The end at 2 * part + 64 gives part 2 exactly one data record plus the rest of its 64 bytes.
    // The first record of the walk starts after the 64-byte header.
    desc.endOffset = 2 * part + 64;
    std::string bytes = IndexWriter::header(desc, *desc.endOffset);
    bytes.resize(static_cast<size_t>(*desc.endOffset), '\0');
    bytes.replace(static_cast<size_t>(2 * part), 16, chunkIndexRecordV02(7, 64, 1));
    IndexWriter::writeBytes(chunkIndexPath(), bytes, part, {1});

    FileIndexIterator it(ChunkIndexAdapter::VERSION_02);
    ASSERT_EQ(it.Open(repo_, target_, ImgGuard::ChunkIndex(-777), FILE_INDEX_IT_BATCH, nullptr), 0);
    // How many 16-byte records of the hole get zeroed bytes in the buffer; the records after that
    // have none.
    const int inBuffer = IterCache::BATCH_BUFFER_SIZE / 16;
    long long holeSteps = 0;
    long long withBytes = 0;
    int ret = 0;
    for (ret = it.Begin(); ret == 0 && !it.IsEnd(); ret = it.Next()) {
        const char* data = it.DataGet();
        // Offsets part..2*part-1 are the absent part 1.
        if (it.Offset() >= part && it.Offset() < 2 * part) {
            // Inside the hole: zeros while the buffer lasts, then nothing.
            if (holeSteps < inBuffer) {
                ASSERT_NE(data, nullptr) << it.Offset();
                EXPECT_EQ(std::string(data, 16), std::string(16, '\0'));
            } else {
                ASSERT_EQ(data, nullptr) << it.Offset();
            }
            ++holeSteps;
        } else {
            ASSERT_NE(data, nullptr) << it.Offset();
            ++withBytes;
        }
    }
    ASSERT_EQ(ret, 0);
    // Every record of the hole is still stepped: part / 16 = 524288 of them.
    EXPECT_EQ(holeSteps, part / 16);
    EXPECT_GT(withBytes, 0);
}

TEST(RecordRuns, OffsetsOfHostileRecordsNeverOverflowWhenCompared)
{
    struct Case {
        long long prev;
        long long next;
        bool follows;
    };
    // A step follows only when next is exactly prev + 16. The extreme cases check that overflow
    // does not make a jump look like a step: LLONG_MAX to LLONG_MIN is not a step, and LLONG_MAX -
    // 16 to LLONG_MAX is.
    const std::vector<Case> cases = {
        {64, 80, true},
        {64, 96, false},
        {80, 64, false},
        {LLONG_MAX - 16, LLONG_MAX, true},
        {LLONG_MIN, LLONG_MAX, false},
        {LLONG_MAX, LLONG_MIN, false},
        {LLONG_MIN, LLONG_MIN + 16, true},
        {-16, 0, true},
        {LLONG_MAX, LLONG_MAX, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(followsInRun(c.prev, c.next, 16), c.follows) << c.prev << " " << c.next;
    }
}

TEST_F(IteratorTest, BucketIndexWalk)
{
    BucketLayout desc;
    desc.id = 2049;
    desc.version = BucketVersion::V21;
    desc.entryTail = true;
    desc.chunks = {BucketChunk::plain("one"), BucketChunk::plain("three"), BucketChunk::plain("five!")};
    // Writes a bucket of three chunks into the pool, and its index, as the iterator's source.
    WrittenBucket b = PoolWriter::writeBucket(abs("Pool"), desc);
    FileIndexIterator it(BucketIndexAdapter::VERSION_21);
    ASSERT_EQ(it.Open(repo_, target_, ImgGuard::BucketIndex(2049), FILE_INDEX_IT_BATCH, nullptr), 0);
    EXPECT_TRUE(it.HasMode(0x02));
    std::vector<Seen> seen = walk(it);
    ASSERT_EQ(seen.size(), 3u);
    // The third record's offset and its 32 bytes must match where the writer put the third entry.
    EXPECT_EQ(seen[2].offset, b.entries[2].indexOffset);
    EXPECT_EQ(seen[2].data, b.index.bytes.substr(static_cast<size_t>(b.entries[2].indexOffset), 32));
}

TEST_F(IteratorTest, RefusalsAndDamage)
{
    LogTail log;
    // The unknown version is logged at construction, and Open then fails.
    FileIndexIterator unknown(ChunkIndexAdapter::VERSION_UNKNOWN);
    EXPECT_TRUE(log.contains("Invalid index version"));
    EXPECT_EQ(unknown.Open(repo_, target_, ImgGuard::ChunkIndex(-777), 0, nullptr), -1);
    EXPECT_TRUE(log.contains("Error: construct failed"));

    FileIndexIterator it(ChunkIndexAdapter::VERSION_10);
    // Begin before any Open fails.
    EXPECT_EQ(it.Begin(), -1);
    EXPECT_TRUE(log.contains("Error: file index is not opened"));
    // Nothing is written yet, so the chunk index does not exist.
    EXPECT_EQ(it.Open(repo_, target_, ImgGuard::ChunkIndex(-777), 0, nullptr), -1);
    EXPECT_TRUE(log.contains("not exist"));

    ChunkIndexLayout desc;
    desc.entries = {ChunkIndexEntry::bucket(1, 64), ChunkIndexEntry::bucket(2, 96)};
    PoolWriter::writeChunkIndex(targetPath(), desc);
    // Write mode needs a hook, and a null one is refused even on an index that exists.
    EXPECT_EQ(it.Open(repo_, target_, ImgGuard::ChunkIndex(-777), FILE_INDEX_IT_WRITE, nullptr), -1);
    EXPECT_TRUE(log.contains("Error: write action without FileHook"));

    // An end offset that cuts the last record in two.
    IndexFileLayout cut = PoolWriter::chunkIndexFileLayout(desc);
    cut.endOffset = 64 + 29 + 10;
    TempDir::removeTree(chunkIndexPath());
    IndexWriter::write(chunkIndexPath(), cut);
    // Both the single-record and the batched walk must fail at the cut record with error 8 rather
    // than end cleanly.
    for (int mode : {0, static_cast<int>(FILE_INDEX_IT_BATCH)}) {
        ImgErrorCode::clearError();
        ASSERT_EQ(it.Open(repo_, target_, ImgGuard::ChunkIndex(-777), mode, nullptr), 0);
        int ret = 0;
        // The body is empty because the loop only walks to the end or to the first failure.
        for (ret = it.Begin(); ret == 0 && !it.IsEnd(); ret = it.Next()) {
        }
        EXPECT_EQ(ret, -1) << mode;
        EXPECT_EQ(lastError(), 8) << mode;
    }
}

TEST_F(IteratorTest, LoadOneRecordByPath)
{
    IndexFileLayout desc;
    desc.fixedLength = 12;
    for (int i = 0; i < 4; ++i) {
        desc.records.push_back(IndexRecordLayout::of(deterministicBytes(static_cast<uint32_t>(30 + i), 12)));
    }
    const std::string path = abs("Pool/some.index");
    IndexWriter::write(path, desc);
    std::string record;
    // Fixed 12-byte records start at 64, so 76 is record 1.
    ASSERT_EQ(loadIndexRecord(path, 76, record), 0);
    EXPECT_EQ(record, desc.records[1].stored);
    LogTail log;
    // 70 - 64 = 6 is not a multiple of 12, so 70 is not a record start.
    EXPECT_EQ(loadIndexRecord(path, 70, record), -1);
    EXPECT_TRUE(log.contains("Invalid offset[70]"));
    // 63 lies before the first record.
    EXPECT_EQ(loadIndexRecord(path, 63, record), -1);
    // 64 + 48 = 112 is the end offset, one record past the last.
    EXPECT_EQ(loadIndexRecord(path, 64 + 4 * 12, record), -1) << "past the end offset";
    EXPECT_EQ(record, desc.records[1].stored) << "untouched on failure";

    // A part folder: a record split over parts 0 and 1, and one in an absent part.
    desc.partSize = 64;
    desc.absentParts = {2};
    desc.records.resize(12, IndexRecordLayout::of(std::string(12, '\x05')));
    const std::string folder = abs("Pool/parts.index");
    IndexWriter::write(folder, desc);
    // Bytes 124..127 come from part 1 (four 0x05 bytes), and 128..135 lie in the absent part 2 and
    // read as zeros.
    ASSERT_EQ(loadIndexRecord(folder, 64 + 12 * 5, record), 0);  // bytes 124..135 over parts 1 and 2
    EXPECT_EQ(record, std::string(4, '\x05') + std::string(8, '\0'));
    // Record 2 (88..99) lies wholly in part 1.
    ASSERT_EQ(loadIndexRecord(folder, 64 + 12 * 2, record), 0);
    EXPECT_EQ(record, desc.records[2].stored);

    desc.absentParts = {1, 2};
    TempDir::removeTree(folder);
    IndexWriter::write(folder, desc);
    // Record 6 (136..147) lies wholly in the absent part 2. With part 1 also absent, loading it
    // fails with the "Record not exist" log rather than returning zeros.
    EXPECT_EQ(loadIndexRecord(folder, 64 + 12 * 6, record), -1);
    EXPECT_TRUE(log.contains("Record not exist[" + folder + "], offset[136]"));

    IndexFileLayout variable;
    variable.records = {IndexRecordLayout::of("abc")};
    IndexWriter::write(abs("Pool/var.index"), variable);
    // A variable-length index is refused at its first record, offset 68.
    EXPECT_EQ(loadIndexRecord(abs("Pool/var.index"), 68, record), -1);
    EXPECT_TRUE(log.contains("Not support variable length index"));
    // A path that was never written fails.
    EXPECT_EQ(loadIndexRecord(abs("Pool/none.index"), 64, record), -1);
}

}  // namespace
