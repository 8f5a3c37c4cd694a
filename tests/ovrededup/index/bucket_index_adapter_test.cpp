// The bucket-index reader over writer-made buckets of every record version:
// fields, header facts, CRCs, batched reads, foreign versions, write modes and
// the bucket-size walk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/bucket_index_adapter.h"
#include "support/file_util.h"
#include "support/pool_writer.h"

using namespace TestSupport;

namespace {

// Tests BucketIndexAdapter against index files that PoolWriter builds for the four record versions
// listed here, or that writeRecords and IndexWriter build from raw records. Each test writes a
// file under the fixture's Pool directory, opens a fresh adapter on it through the open helper,
// and reads records by their offset in the index. It then checks decoded fields, return codes,
// logged text and the ImgErrorCode state. Return codes are 0 for success, -1 for damage or
// refusal, and -2 for a read at the end of the index. The static probes and calculateBucketSize
// are run on the same files without an opened adapter.
const BucketVersion kVersions[] = {BucketVersion::V01, BucketVersion::V10, BucketVersion::V20, BucketVersion::V21};

class BucketIndexTest : public IndexFixture {
protected:
    std::string poolPath() const { return abs("Pool"); }
    // The bucket's directory levels come from PoolWriter::bucketLevels, so bucket 5 lands at
    // Pool/0/0/5.index, the path the logged messages quote.
    std::string indexPath(int id) const { return poolPath() + "/" + PoolWriter::bucketLevels(id) + ".index"; }

    int open(BucketIndexAdapter& reader, int id,
             BucketIndexAdapter::OpenMode mode = BucketIndexAdapter::MODE_READ)
    {
        // Every test opens through here, against the fixture's repo_ and target_, so only the
        // bucket id and the mode vary.
        return reader.open(repo_, target_, ImgGuard::BucketIndex(id), mode, nullptr, 0, false);
    }
    static BucketLayout fiveChunks(int id, BucketVersion v)
    {
        // The header values imgVerId 6 and compType 3 are what EveryVersionDecodesItsFields
        // expects back from getImgVerID and getCompressType.
        BucketLayout desc;
        desc.id = id;
        desc.version = v;
        desc.imgVerId = 6;
        desc.compType = 3;
        // Each of the five chunks gets its own deterministic content and size, so a record read
        // from the wrong offset would show up as a field mismatch.
        for (uint32_t i = 0; i < 5; ++i) {
            desc.chunks.push_back(
                BucketChunk::stored_as(deterministicBytes(10 + i, 20 + i), deterministicBytes(20 + i, 100 * i + 1)));
        }
        return desc;
    }
    // A 2.1 index of hand-made records.
    void writeRecords(int id, const std::vector<std::string>& records, bool entryTail)
    {
        IndexFileLayout desc;
        desc.major = 2;
        desc.minor = 1;
        // 32 bytes is the 2.1 record size that recordSize(VERSION_21) reports, so the records land
        // at 64, 96, 128 and so on.
        desc.fixedLength = 32;
        // Flag 0x02 marks an entry tail; BucketSizeFromTheIndex shows it adds 4 bytes to the
        // computed size (158 against 154).
        desc.extraMode = entryTail ? 0x02 : 0;
        for (const std::string& r : records) {
            desc.records.push_back(IndexRecordLayout::of(r));
        }
        // The parent directory is cut at the last slash and created first, so IndexWriter::write
        // has somewhere to put the file.
        makeDirs(indexPath(id).substr(0, indexPath(id).rfind('/')));
        IndexWriter::write(indexPath(id), desc);
    }
};

TEST_F(BucketIndexTest, EveryVersionDecodesItsFields)
{
    for (BucketVersion v : kVersions) {
        // Bucket 0 and bucket 2049 are both tried, so the index is looked up under two different
        // results of bucketLevels.
        for (int id : {0, 2049}) {
            SCOPED_TRACE("version " + std::to_string(static_cast<int>(v)) + " bucket " + std::to_string(id));
            BucketLayout desc = fiveChunks(id, v);
            WrittenBucket b = PoolWriter::writeBucket(poolPath(), desc);
            BucketIndexAdapter reader;
            ASSERT_EQ(open(reader, id), 0);
            // The adapter numbers versions one above the BucketVersion enum, for example V21 reads
            // back as VERSION_21.
            EXPECT_EQ(reader.version(), static_cast<int>(v) + 1);
            EXPECT_EQ(reader.bucketId(), id);
            EXPECT_EQ(reader.getRecordLeng(), bucketRecordLength(v));
            EXPECT_EQ(reader.getImgVerID(), 6);
            EXPECT_EQ(reader.getCompressType(), 3);
            for (size_t i = 0; i < desc.chunks.size(); ++i) {
                BucketIndexRecord r;
                ASSERT_EQ(reader.getBucketIndexInfo(b.entries[i].indexOffset, true, r), 0) << i;
                EXPECT_EQ(r.writeLeng, static_cast<int>(desc.chunks[i].stored.size()));
                EXPECT_EQ(r.bucketOffset, b.entries[i].bucketOffset);
                // A 0.1 record has no separate original length or checksum, so the stored length
                // doubles as the chunk length.
                if (v == BucketVersion::V01) {
                    EXPECT_EQ(r.chunkLeng, r.writeLeng);
                    EXPECT_TRUE(r.checksum.empty());
                } else {
                    EXPECT_EQ(r.chunkLeng, desc.chunks[i].origLength);
                    EXPECT_EQ(r.checksum, desc.chunks[i].checksum);
                }
                // Only the 2.0 and 2.1 records carry a CRC that the read verifies.
                EXPECT_EQ(r.crcChecked, v == BucketVersion::V20 || v == BucketVersion::V21);
            }
            BucketIndexRecord past;
            // Reading at the index end is reported as -2 rather than as damage, so no error code
            // is set.
            EXPECT_EQ(reader.getBucketIndexInfo(b.index.endOffset, true, past), -2);
            EXPECT_EQ(lastError(), 0);
        }
    }
}

TEST_F(BucketIndexTest, OldRecordReadsLengthAsOriginalLength)
{
    IndexFileLayout desc;
    desc.major = 0;
    desc.minor = 1;
    desc.fixedLength = 12;
    // The hand-made 12-byte record is expected to decode to writeLeng 256 and bucketOffset 8192,
    // with chunkLeng copied from writeLeng.
    desc.records = {IndexRecordLayout::of(std::string("\x00\x00\x01\x00\x00\x00\x20\x00\x00\x00\x00\x07", 12))};
    // Bucket 5 lives in Pool/0/0, which the test creates itself because no PoolWriter call does it
    // here.
    makeDirs(poolPath() + "/0/0");
    IndexWriter::write(indexPath(5), desc);
    BucketIndexAdapter reader;
    ASSERT_EQ(open(reader, 5), 0);
    BucketIndexRecord r;
    // 64 is the first record offset, right after the header.
    ASSERT_EQ(reader.getBucketIndexInfo(64, true, r), 0);
    EXPECT_EQ(r.writeLeng, 256);
    EXPECT_EQ(r.bucketOffset, 8192);
    EXPECT_EQ(r.chunkLeng, 256);
    EXPECT_TRUE(r.checksum.empty());
    EXPECT_FALSE(r.crcChecked);
}

TEST_F(BucketIndexTest, RecordCrcOfTheNewerVersions)
{
    for (BucketVersion v : kVersions) {
        SCOPED_TRACE(static_cast<int>(v));
        WrittenBucket b = PoolWriter::writeBucket(poolPath(), fiveChunks(5, v));
        const long long off = b.entries[1].indexOffset;
        // The byte is flipped inside record 1 of each version, so only the versions with a record
        // CRC can notice the change.
        flipByte(b.indexPath, off + (v == BucketVersion::V01 ? 11 : 20));  // modify version, or a checksum byte
        // The error state is cleared each round so lastError and lastOpt1 reflect only this
        // version's read.
        ImgErrorCode::clearError();
        // The log tail is created before the read so its messages can be looked up afterwards.
        LogTail log;
        BucketIndexAdapter reader;
        ASSERT_EQ(open(reader, 5), 0);
        BucketIndexRecord r;
        int ret = reader.getBucketIndexInfo(off, true, r);
        if (v == BucketVersion::V01 || v == BucketVersion::V10) {
            EXPECT_EQ(ret, 0) << "no record CRC";
            continue;
        }
        EXPECT_EQ(ret, -1);
        // Damage is located as the index path relative to the repository plus the record's offset,
        // and the same text becomes the error's first option.
        const std::string where = "Pool/0/0/5.index:" + std::to_string(off);
        EXPECT_TRUE(log.contains("Bad crc: [" + where + "]"));
        EXPECT_EQ(lastError(), 8);
        EXPECT_EQ(lastOpt1(), where);

        BucketIndexAdapter unchecked;
        // Clearing _setting.flags[1] before open turns the record CRC check off, so the damaged
        // record reads and reports crcChecked false.
        unchecked._setting.flags[1] = 0;
        ASSERT_EQ(open(unchecked, 5), 0);
        EXPECT_EQ(unchecked.getBucketIndexInfo(off, true, r), 0);
        EXPECT_FALSE(r.crcChecked);
    }
}

TEST_F(BucketIndexTest, MinusOneFieldsAndBadOffsetsFail)
{
    const std::string sum(16, '\x11');
    // The argument order is writeLeng, bucketOffset, chunkLeng. The first three records each hold
    // -1 in one field, and the fourth has writeLeng -5.
    writeRecords(7, {bucketIndexRecordV20(10, 0, -1, sum), bucketIndexRecordV20(-1, 0, 10, sum),
                     bucketIndexRecordV20(10, -1, 10, sum), bucketIndexRecordV20(-5, 0, 10, sum)},
                 false);
    BucketIndexAdapter reader;
    ASSERT_EQ(open(reader, 7), 0);
    LogTail log;
    // The records at 64, 96 and 128 hold a -1 field and must be refused. The log names the offset
    // and ver=4, the 2.1 version writeRecords writes.
    for (long long off : {64LL, 96LL, 128LL}) {
        ImgErrorCode::clearError();
        BucketIndexRecord r;
        EXPECT_EQ(reader.getBucketIndexInfo(off, true, r), -1) << off;
        EXPECT_TRUE(log.contains("Error: failed to get [offRecord=" + std::to_string(off) + " ver=4]"));
        EXPECT_EQ(lastError(), 8);
    }
    BucketIndexRecord r;
    // Only the exact value -1 is refused; other negative lengths pass through.
    EXPECT_EQ(reader.getBucketIndexInfo(160, true, r), 0) << "a negative length is the caller's to judge";
    EXPECT_EQ(r.writeLeng, -5);
    // 0 and 63 fall inside the 64-byte header, and 65 and 100 are off the 32-byte record grid, so
    // all four count as damage.
    for (long long off : {0LL, 63LL, 65LL, 100LL}) {
        ImgErrorCode::clearError();
        EXPECT_EQ(reader.getBucketIndexInfo(off, true, r), -1) << off;
        EXPECT_EQ(lastError(), 8) << off;
    }
}

TEST_F(BucketIndexTest, BatchedReadsMatchOneByOne)
{
    WrittenBucket b = PoolWriter::writeBucket(poolPath(), fiveChunks(9, BucketVersion::V20));
    BucketIndexAdapter reader;
    ASSERT_EQ(open(reader, 9), 0);
    std::vector<long long> offsets;
    // The offsets are out of order and repeat 4 and 2, to show that the batch keeps input order
    // and tolerates duplicates.
    for (int i : {1, 2, 3, 0, 4, 4, 2}) {
        offsets.push_back(b.entries[static_cast<size_t>(i)].indexOffset);
    }
    std::vector<BucketIndexRecord> batched;
    ASSERT_EQ(reader.getBucketIndexInfos(offsets, true, batched), 0);
    ASSERT_EQ(batched.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        BucketIndexRecord single;
        ASSERT_EQ(reader.getBucketIndexInfo(offsets[i], true, single), 0);
        EXPECT_EQ(batched[i].writeLeng, single.writeLeng);
        EXPECT_EQ(batched[i].bucketOffset, single.bucketOffset);
        EXPECT_EQ(batched[i].checksum, single.checksum);
        EXPECT_TRUE(batched[i].crcChecked);
    }
    std::vector<BucketIndexRecord> more;
    // The end offset in a batch ends the call with -2, after the first record has already been
    // appended.
    EXPECT_EQ(reader.getBucketIndexInfos({b.entries[0].indexOffset, b.index.endOffset}, true, more), -2);
    ASSERT_EQ(more.size(), 1u) << "records read before the failure stay";
    // A flipped byte at +30 in record 3 breaks its CRC, so the batch fails with -1 and error 8
    // instead of -2.
    flipByte(b.indexPath, b.entries[3].indexOffset + 30);
    more.clear();
    EXPECT_EQ(reader.getBucketIndexInfos({b.entries[2].indexOffset, b.entries[3].indexOffset}, true, more), -1);
    EXPECT_EQ(lastError(), 8);
    BucketIndexAdapter closed;
    // A reader that was never opened refuses the batch outright.
    EXPECT_EQ(closed.getBucketIndexInfos(offsets, true, more), -1);
}

TEST_F(BucketIndexTest, OpeningRefusals)
{
    BucketIndexAdapter reader;
    LogTail log;
    // Both write modes are refused, since the adapter is opened for reading only.
    for (auto mode : {BucketIndexAdapter::MODE_WRITE, BucketIndexAdapter::MODE_WRITE_APPEND}) {
        EXPECT_EQ(open(reader, 3, mode), -1);
    }
    EXPECT_TRUE(log.contains("Error: Open for write in recovery tool"));
    // The log never mentions the index path and no file is created, showing the refusal comes
    // before any file access.
    EXPECT_FALSE(log.contains("Pool/0/0/3.index")) << "refused before the file is looked at";
    EXPECT_FALSE(pathExists(indexPath(3)));

    // Without a file the open fails inside the record file and sets error 8.
    EXPECT_EQ(open(reader, 3), -1) << "an absent index fails in the record file";
    EXPECT_TRUE(log.contains("failed to open bucket index[3]"));
    EXPECT_EQ(lastError(), 8);

    const struct {
        int major, minor;
        long long length;
        int result;
        const char* message;
    } rows[] = {
        {1, 5, 32, -1, "Error: unknown version[1.5]"},
        {2, 5, 20, -1, "Error: a future bucket index version with shorter leng[20], current[32]"},
        {1, 0, 32, -1, "Error: invalid fixLeng[32]"},
        {2, 5, 40, 0, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.major) + "." + std::to_string(row.minor));
        ImgErrorCode::clearError();
        IndexFileLayout desc;
        desc.major = row.major;
        desc.minor = row.minor;
        desc.fixedLength = row.length;
        desc.records = {IndexRecordLayout::of(std::string(static_cast<size_t>(row.length), '\x01'))};
        makeDirs(poolPath() + "/0/0");
        IndexWriter::write(indexPath(4), desc);
        LogTail here;
        EXPECT_EQ(open(reader, 4), row.result);
        // Every refused header also logs the general version message and names path:header as the
        // error location.
        if (row.message) {
            EXPECT_TRUE(here.contains(row.message));
            EXPECT_TRUE(here.contains("Error: invalid version info"));
            EXPECT_EQ(lastOpt1(), indexPath(4) + ":header");
        } else {
            EXPECT_TRUE(reader.isFutureVersion());
            EXPECT_EQ(reader.version(), BucketIndexAdapter::VERSION_21);
            BucketIndexRecord r;
            EXPECT_EQ(reader.getBucketIndexInfo(64, true, r), 0);
            // The CRC of a future record is not checked.
            EXPECT_FALSE(r.crcChecked) << "a newer index's CRCs are not checked";
        }
    }
}

TEST_F(BucketIndexTest, ClosedReaderAndStatics)
{
    BucketIndexAdapter reader;
    LogTail log;
    BucketIndexRecord r;
    EXPECT_EQ(reader.getBucketIndexInfo(64, true, r), -1);
    // A closed reader reports -1 for the header values as well as for record reads.
    EXPECT_EQ(reader.getImgVerID(), -1);
    EXPECT_EQ(reader.getCompressType(), -1);
    EXPECT_TRUE(log.contains("Error: index was not opened"));
    EXPECT_EQ(BucketIndexAdapter::recordSize(BucketIndexAdapter::VERSION_01), 12);
    EXPECT_EQ(BucketIndexAdapter::recordSize(BucketIndexAdapter::VERSION_10), 28);
    EXPECT_EQ(BucketIndexAdapter::recordSize(BucketIndexAdapter::VERSION_21), 32);
    EXPECT_EQ(BucketIndexAdapter::recordSize(BucketIndexAdapter::VERSION_UNKNOWN), -1);

    // The probe is given a path to a file that does not exist yet.
    EXPECT_EQ(BucketIndexAdapter::getIndexVer(SeqIdQueryFunc(), indexPath(8), false), BucketIndexAdapter::VERSION_21)
        << "an absent bucket index probes as the newest";
    BucketLayout desc = fiveChunks(8, BucketVersion::V10);
    desc.imgVerId = 12;
    PoolWriter::writeBucket(poolPath(), desc);
    EXPECT_EQ(BucketIndexAdapter::getIndexVer(SeqIdQueryFunc(), indexPath(8), true), BucketIndexAdapter::VERSION_10);
    EXPECT_EQ(BucketIndexAdapter::getImgVerID(SeqIdQueryFunc(), indexPath(8)), 12);
    // Byte 40 lies inside the 64-byte header. With the third argument true the probe then returns
    // 0, while false still reads the version as 1.0.
    flipByte(indexPath(8), 40);
    EXPECT_EQ(BucketIndexAdapter::getIndexVer(SeqIdQueryFunc(), indexPath(8), true), 0);
    EXPECT_EQ(BucketIndexAdapter::getIndexVer(SeqIdQueryFunc(), indexPath(8), false), BucketIndexAdapter::VERSION_10);
}

TEST_F(BucketIndexTest, BucketSizeFromTheIndex)
{
    const std::string sum(16, '\x22');
    const std::string empty(32, '\0');
    struct Row {
        const char* name;
        std::vector<std::string> records;
        bool tail;
        bool checkCrc;
        long long size;
        bool lastNegative;
    };
    // badCrc gets byte 30 flipped, inside its CRC-covered bytes, so only the checking walk rejects
    // it.
    std::string badCrc = bucketIndexRecordV20(50, 104, 50, sum);
    badCrc[30] = static_cast<char>(badCrc[30] ^ 0xFF);
    const Row rows[] = {
        {"tail flag", {bucketIndexRecordV20(100, 0, 100, sum), bucketIndexRecordV20(50, 104, 50, sum)}, true, true,
         158, false},
        {"no tail flag", {bucketIndexRecordV20(100, 0, 100, sum), bucketIndexRecordV20(50, 104, 50, sum)}, false,
         true, 154, false},
        {"only empty records", {empty, empty}, true, true, -1, false},
        {"furthest entry first",
         {bucketIndexRecordV20(10, 500, 10, sum), empty, bucketIndexRecordV20(-4, 900, 1, sum)}, false, true, 510,
         true},
        {"bad CRC checked", {bucketIndexRecordV20(100, 0, 100, sum), badCrc}, false, true, -1, false},
        {"bad CRC unchecked", {bucketIndexRecordV20(100, 0, 100, sum), badCrc}, false, false, 154, false},
    };
    // Each row gets its own bucket id so one row's file cannot affect another's.
    int id = 100;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeRecords(id, row.records, row.tail);
        // lastNegative starts at the opposite of the expected value, so the check proves the call
        // writes it.
        bool lastNegative = !row.lastNegative;
        EXPECT_EQ(BucketIndexAdapter::calculateBucketSize(repo_, target_, ImgGuard::BucketIndex(id), row.checkCrc,
                                                          lastNegative),
                  row.size);
        // lastNegative is only compared when the walk succeeds.
        if (row.size >= 0) {
            EXPECT_EQ(lastNegative, row.lastNegative);
        }
        ++id;
    }

    BucketLayout old = fiveChunks(200, BucketVersion::V01);
    WrittenBucket b = PoolWriter::writeBucket(poolPath(), old);
    bool lastNegative = true;
    // For a 0.1 bucket the computed size must match the full data PoolWriter wrote.
    EXPECT_EQ(BucketIndexAdapter::calculateBucketSize(repo_, target_, ImgGuard::BucketIndex(200), true, lastNegative),
              static_cast<long long>(b.data.size()))
        << "0.1 entries carry their checksum ahead of the bytes";
    EXPECT_FALSE(lastNegative);
    // Bucket 201 was never written.
    EXPECT_EQ(BucketIndexAdapter::calculateBucketSize(repo_, target_, ImgGuard::BucketIndex(201), true, lastNegative),
              -1)
        << "no index at all";
}

}  // namespace
