// The chunk-index reader over writer-made indexes of every record version, as
// one file, with dividers and as parts: fields, citations, CRCs, batched
// resolution, offsets off the grid or past the end, foreign versions and the
// write side.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/chunk_index_adapter.h"
#include "support/file_util.h"
#include "support/pool_writer.h"

using namespace TestSupport;

namespace {

// Tests ChunkIndexAdapter over chunk index files that PoolWriter builds from ChunkIndexLayout
// descriptions, in the three versions listed here. The files come as a single file or split into
// parts, with or without dividers between records. The write helper removes any earlier index
// first, so each layout is read alone, and open always names the same index with the chosen part
// size. Records are addressed by the offsets the writer reports. Tests compare decoded fields,
// citations resolved to the bucket they lead to, return codes, log text and the last ImgErrorCode
// with its first option. The write side is probed only to show that the tested calls leave the
// file bytes as they were.
const ChunkIndexVersion kVersions[] = {ChunkIndexVersion::V01, ChunkIndexVersion::V02, ChunkIndexVersion::V10};

class ChunkIndexTest : public IndexFixture {
protected:
    int open(ChunkIndexAdapter& reader, long long partSize = 0,
             ChunkIndexAdapter::OpenMode mode = ChunkIndexAdapter::MODE_READ)
    {
        // The part size is passed as an int; 0 means a single file, as the tests pair 0 with
        // unsplit layouts.
        return reader.open(repo_, target_, ImgGuard::ChunkIndex(-777), static_cast<int>(partSize), 0, mode, nullptr);
    }
    IndexImage write(const ChunkIndexLayout& desc)
    {
        // The old tree is removed first so that a split index and a single-file index never sit
        // side by side.
        TempDir::removeTree(chunkIndexPath());
        return PoolWriter::writeChunkIndex(targetPath(), desc);
    }
    // Ten bucket references with distinct fields.
    static ChunkIndexLayout tenRecords(ChunkIndexVersion v)
    {
        ChunkIndexLayout desc;
        desc.version = v;
        for (int i = 0; i < 10; ++i) {
            // Bucket ids run 7, 1007, 2007 and so on, and bucket offsets 64, 96, 128 and so on, so
            // record i is recognised by i * 1000 + 7.
            ChunkIndexEntry e = ChunkIndexEntry::bucket(i * 1000 + 7, 64 + 32 * i);
            e.refCount = 100 + i;
            e.modVer = 5 + i;
            e.intraCiteCount = 3 * i;
            desc.entries.push_back(e);
        }
        return desc;
    }
};

TEST_F(ChunkIndexTest, EveryVersionAndLayoutDecodesItsFields)
{
    for (ChunkIndexVersion v : kVersions) {
        for (long long partSize : {0LL, 64LL}) {
            for (bool divider : {false, true}) {
                SCOPED_TRACE("version " + std::to_string(static_cast<int>(v)) + " parts " +
                             std::to_string(partSize) + " divider " + std::to_string(divider));
                ChunkIndexLayout desc = tenRecords(v);
                desc.partSize = partSize;
                desc.divider = divider;
                IndexImage image = write(desc);
                ChunkIndexAdapter reader;
                ASSERT_EQ(open(reader, partSize), 0);
                EXPECT_EQ(reader.version(), static_cast<int>(v) + 1);
                // 1.0 records take 29 bytes, and both 0.x versions take 16.
                EXPECT_EQ(reader.getRecordSize(), v == ChunkIndexVersion::V10 ? 29 : 16);
                for (size_t i = 0; i < desc.entries.size(); ++i) {
                    const ChunkIndexEntry& e = desc.entries[i];
                    ChunkIndexRecord r;
                    ASSERT_EQ(reader.getChunkIndexInfo(image.recordOffsets[i], true, r), 0) << i;
                    EXPECT_FALSE(r.isCite);
                    EXPECT_EQ(r.citeOffset, -1);
                    EXPECT_EQ(r.bucketId, e.bucketId);
                    EXPECT_EQ(r.bucketOffset, e.bucketIndexOffset);
                    EXPECT_EQ(r.refCount, e.refCount);
                    // modVer is stored only in 0.1 records and intraCiteCount only in 1.0 records.
                    // Absent fields read back as -1 with their has-flag clear.
                    EXPECT_EQ(r.hasModVer, v == ChunkIndexVersion::V01);
                    EXPECT_EQ(r.modVer, v == ChunkIndexVersion::V01 ? e.modVer : -1);
                    EXPECT_EQ(r.hasIntraCiteCount, v == ChunkIndexVersion::V10);
                    EXPECT_EQ(r.intraCiteCount, v == ChunkIndexVersion::V10 ? e.intraCiteCount : -1);
                    // 0.2 and 1.0 records carry a CRC that is checked.
                    EXPECT_EQ(r.crcChecked, v != ChunkIndexVersion::V01);
                    int bucketId = -1;
                    int bucketOffset = -1;
                    // For a direct bucket reference, getBucketInfo gives the same bucket id and
                    // offset as the full record.
                    ASSERT_EQ(reader.getBucketInfo(image.recordOffsets[i], true, bucketId, bucketOffset), 0);
                    EXPECT_EQ(bucketId, e.bucketId);
                    EXPECT_EQ(bucketOffset, e.bucketIndexOffset);
                }
                EXPECT_EQ(lastError(), 0);
            }
        }
    }
}

TEST_F(ChunkIndexTest, CitationIsFollowedOnceAndAChainIsDamage)
{
    ChunkIndexLayout desc;
    // With 29-byte records, citing(64) names record 0 and citing(64 + 29) names record 1, itself a
    // citation.
    desc.entries = {ChunkIndexEntry::bucket(2049, 96), ChunkIndexEntry::citing(64),
                    ChunkIndexEntry::citing(64 + 29), ChunkIndexEntry::bucket(0, 64)};
    desc.entries[1].refCount = 9;
    desc.entries[1].intraCiteCount = 4;
    desc.entries[3].modeExtraBits = 0xFE;  // bit 0 clear: a bucket reference whatever the rest says
    IndexImage image = write(desc);
    ChunkIndexAdapter reader;
    ASSERT_EQ(open(reader), 0);

    ChunkIndexRecord r;
    ASSERT_EQ(reader.getChunkIndexInfo(image.recordOffsets[1], true, r), 0);
    // Read directly, a citing record shows the cited offset and no bucket of its own, but keeps
    // its own counts.
    EXPECT_TRUE(r.isCite);
    EXPECT_EQ(r.citeOffset, 64);
    EXPECT_EQ(r.bucketId, -1);
    EXPECT_EQ(r.bucketOffset, -1);
    EXPECT_EQ(r.refCount, 9);
    EXPECT_EQ(r.intraCiteCount, 4);

    ChunkIndexRecord holder;
    // getBucketInfo follows the one hop to record 0 and returns that record's bucket reference.
    ASSERT_EQ(reader.getBucketInfo(image.recordOffsets[1], true, holder), 0);
    EXPECT_FALSE(holder.isCite);
    EXPECT_EQ(holder.bucketId, 2049);
    EXPECT_EQ(holder.bucketOffset, 96);

    int id = -1;
    int off = -1;
    ASSERT_EQ(reader.getBucketInfo(image.recordOffsets[3], true, id, off), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(off, 64);

    LogTail log;
    // Record 2 cites record 1, which cites again. The log names the starting offset and then the
    // citing record it reached.
    EXPECT_EQ(reader.getBucketInfo(image.recordOffsets[2], true, id, off), -1);
    EXPECT_TRUE(log.contains("Bug: citation hop count is at most 1 [offset1=" + std::to_string(image.recordOffsets[2]) +
                             " offset2=" + std::to_string(image.recordOffsets[1]) + "]"));
    EXPECT_EQ(lastError(), 8);
}

// A citation below the first record names none: the citing record is the
// damaged one, whatever the offset (a negative one too).
TEST_F(ChunkIndexTest, ACitationIntoTheHeaderIsDamageOfTheCitingRecord)
{
    // -65, 0 and 63 all lie below the first record at 64.
    for (int64_t cited : {int64_t(-65), int64_t(0), int64_t(63)}) {
        SCOPED_TRACE(cited);
        ChunkIndexLayout desc;
        desc.entries = {ChunkIndexEntry::bucket(2049, 96), ChunkIndexEntry::citing(cited)};
        IndexImage image = write(desc);
        ChunkIndexAdapter reader;
        ASSERT_EQ(open(reader), 0);
        ImgErrorCode::clearError();
        ChunkIndexRecord r;
        EXPECT_EQ(reader.getChunkIndexInfo(image.recordOffsets[1], true, r), -1);
        EXPECT_EQ(lastError(), 8);
        // The error's location is the citing record's offset, not the cited one.
        EXPECT_EQ(lastOpt1(), "Pool/chunk_index:" + std::to_string(image.recordOffsets[1]));
    }
}

TEST_F(ChunkIndexTest, RecordCrcCoversTheBucketReferenceOnly)
{
    for (ChunkIndexVersion v : kVersions) {
        SCOPED_TRACE(static_cast<int>(v));
        IndexImage image = write(tenRecords(v));
        const long long off = image.recordOffsets[2];
        // The refCount and bucketId byte positions inside a record differ between 1.0 and the
        // 16-byte versions.
        const int refCountPos = v == ChunkIndexVersion::V10 ? 17 : 8;
        const int bucketIdPos = v == ChunkIndexVersion::V10 ? 1 : 0;

        // A flipped byte inside refCount does not fail the CRC but changes the count read back.
        flipByte(chunkIndexPath(), off + refCountPos + 3);
        ChunkIndexAdapter reader;
        ASSERT_EQ(open(reader), 0);
        ChunkIndexRecord r;
        ASSERT_EQ(reader.getChunkIndexInfo(off, true, r), 0) << "the counts lie outside the CRC";
        EXPECT_NE(r.refCount, 100 + 2);

        flipByte(chunkIndexPath(), off + bucketIdPos + 3);
        LogTail log;
        ImgErrorCode::clearError();
        int ret = reader.getChunkIndexInfo(off, true, r);
        if (v == ChunkIndexVersion::V01) {
            ASSERT_EQ(ret, 0) << "0.1 has no CRC";
            EXPECT_FALSE(r.crcChecked);
            // Flipping byte 3 of the bucketId changes the low byte, so 2007 reads as 2007 ^ 0xFF.
            // modVer 7 is record 2's 5 + 2.
            EXPECT_EQ(r.bucketId, (2007 ^ 0xFF));
            EXPECT_TRUE(r.hasModVer);
            EXPECT_EQ(r.modVer, 7);
            continue;
        }
        EXPECT_EQ(ret, -1);
        const std::string where = "Pool/chunk_index:" + std::to_string(off);
        EXPECT_TRUE(log.contains("Bad crc: [" + where + "]"));
        EXPECT_EQ(lastError(), 8);
        EXPECT_EQ(lastOpt1(), where);
        // The caller may skip the check; so may the setting.
        ImgErrorCode::clearError();
        // Passing false as the check argument skips the CRC for this call alone.
        EXPECT_EQ(reader.getChunkIndexInfo(off, false, r), 0);
        EXPECT_FALSE(r.crcChecked);
        ChunkIndexAdapter unchecked;
        unchecked._setting.flags[1] = 0;
        ASSERT_EQ(open(unchecked), 0);
        EXPECT_EQ(unchecked.getChunkIndexInfo(off, true, r), 0);
    }
}

TEST_F(ChunkIndexTest, OffsetsOffTheGridOrPastTheEndAreDamage)
{
    for (bool divider : {false, true}) {
        ChunkIndexLayout desc = tenRecords(ChunkIndexVersion::V02);
        desc.divider = divider;
        // Both layouts are probed because dividers shift where the record grid and the end lie.
        IndexImage image = write(desc);
        ChunkIndexAdapter reader;
        ASSERT_EQ(open(reader), 0);
        const long long first = image.recordOffsets[0];
        const struct {
            long long offset;
            const char* why;
        } rows[] = {
            {0, "inside the header"},
            {first - 1, "before the first record"},
            {first + 1, "inside a record"},
            {image.recordOffsets[1] - 4, "on a divider"},
            {image.endOffset + (divider ? 4 : 0), "the next record past the end"},
            {image.endOffset + 16 * 1000, "far past the end"},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.why) + " divider " + std::to_string(divider));
            ImgErrorCode::clearError();
            ChunkIndexRecord r;
            int id = 0;
            int off = 0;
            // Each bad offset must fail both the plain read and the bucket lookup with error 8.
            EXPECT_EQ(reader.getChunkIndexInfo(row.offset, true, r), -1);
            EXPECT_EQ(lastError(), 8);
            ImgErrorCode::clearError();
            EXPECT_EQ(reader.getBucketInfo(row.offset, true, id, off), -1);
            EXPECT_EQ(lastError(), 8);
        }
    }
}

TEST_F(ChunkIndexTest, NegativeBucketReferenceIsDamage)
{
    ChunkIndexLayout desc;
    // The citing record points at record 0, whose bucket id is negative, so resolving it fails
    // like the direct cases.
    desc.entries = {ChunkIndexEntry::bucket(-3, 64), ChunkIndexEntry::bucket(1, -64), ChunkIndexEntry::citing(64)};
    IndexImage image = write(desc);
    ChunkIndexAdapter reader;
    ASSERT_EQ(open(reader), 0);
    for (long long off : image.recordOffsets) {
        ImgErrorCode::clearError();
        int id = 0;
        int bucketOffset = 0;
        EXPECT_EQ(reader.getBucketInfo(off, true, id, bucketOffset), -1) << off;
        EXPECT_EQ(lastError(), 8) << off;
    }
}

TEST_F(ChunkIndexTest, BatchedResolutionMatchesOneByOne)
{
    for (bool divider : {false, true}) {
        SCOPED_TRACE(divider);
        ChunkIndexLayout desc = tenRecords(ChunkIndexVersion::V10);
        desc.divider = divider;
        // The cited offset depends on the layout, so the index is written once to learn record 4's
        // offset and then rewritten with it.
        desc.entries.push_back(ChunkIndexEntry::citing(0));  // filled below
        IndexImage first = write(desc);
        desc.entries.back().citeOffset = first.recordOffsets[4];
        IndexImage image = write(desc);
        const std::vector<int64_t>& o = image.recordOffsets;
        // The list repeats o[9] and o[10] and mixes in the citing record o[10] twice.
        const std::vector<long long> offsets = {o[2], o[3], o[4], o[10], o[0], o[9], o[9], o[1], o[10], o[5]};

        ChunkIndexAdapter reader;
        ASSERT_EQ(open(reader), 0);
        std::vector<ChunkIndexRecord> batched;
        batched.push_back(ChunkIndexRecord());  // appended to, never replaced
        // Results are appended after whatever the vector already holds, one per offset in input
        // order.
        ASSERT_EQ(reader.getBucketInfos(offsets, true, batched), 0);
        ASSERT_EQ(batched.size(), offsets.size() + 1);
        for (size_t i = 0; i < offsets.size(); ++i) {
            ChunkIndexRecord single;
            ASSERT_EQ(reader.getBucketInfo(offsets[i], true, single), 0);
            EXPECT_EQ(batched[i + 1].bucketId, single.bucketId) << i;
            EXPECT_EQ(batched[i + 1].bucketOffset, single.bucketOffset) << i;
            EXPECT_EQ(batched[i + 1].refCount, single.refCount) << i;
            EXPECT_FALSE(batched[i + 1].isCite);
        }
        // Index 4 holds the result for offsets[3], which is o[10], the citation to record 4,
        // bucket 4007.
        EXPECT_EQ(batched[4].bucketId, 4007);  // the citing record resolved to what it cites

        std::vector<ChunkIndexRecord> none;
        // An empty offset list succeeds and appends nothing.
        EXPECT_EQ(reader.getBucketInfos({}, true, none), 0);
        EXPECT_TRUE(none.empty());
    }
}

TEST_F(ChunkIndexTest, BatchedResolutionRefusesChainsAndDamage)
{
    ChunkIndexLayout desc = tenRecords(ChunkIndexVersion::V10);
    // Entry 10 cites record 0 at 64, and entry 11 cites offset 64 + 10 * 29, which is entry 10, so
    // entry 11 is a chain.
    desc.entries.push_back(ChunkIndexEntry::citing(64));
    desc.entries.push_back(ChunkIndexEntry::citing(64 + 10 * 29));
    IndexImage image = write(desc);
    ChunkIndexAdapter reader;
    ASSERT_EQ(open(reader), 0);
    const std::vector<int64_t>& o = image.recordOffsets;

    LogTail log;
    std::vector<ChunkIndexRecord> out;
    EXPECT_EQ(reader.getBucketInfos({o[0], o[11]}, true, out), -1);
    EXPECT_TRUE(log.contains("Bug: citation hop count is at most 1 [offset1=" + std::to_string(o[11]) +
                             " offset2=" + std::to_string(o[10]) + "]"));
    EXPECT_EQ(lastError(), 8);

    ImgErrorCode::clearError();
    out.clear();
    // Unlike the bucket index, an end offset in this batch is damage (-1, error 8).
    EXPECT_EQ(reader.getBucketInfos({o[0], o[1], image.endOffset}, true, out), -1);
    EXPECT_EQ(lastError(), 8);
    ImgErrorCode::clearError();
    EXPECT_EQ(reader.getBucketInfos({o[0], o[1] + 3}, true, out), -1);
    EXPECT_EQ(lastError(), 8);

    ChunkIndexAdapter closed;
    EXPECT_EQ(closed.getBucketInfos({o[0], o[1]}, true, out), -1);
}

TEST_F(ChunkIndexTest, BatchedResolutionOfCitationsAtTheEndsOfTheRangeIsDamage)
{
    // Found by fuzz_chunk_index: the step between two cited offsets overflowed.
    ChunkIndexLayout desc = tenRecords(ChunkIndexVersion::V10);
    desc.entries.push_back(ChunkIndexEntry::citing(LLONG_MIN + 64));
    desc.entries.push_back(ChunkIndexEntry::citing(LLONG_MAX - 8));
    IndexImage image = write(desc);
    ChunkIndexAdapter reader;
    ASSERT_EQ(open(reader), 0);
    const std::vector<int64_t>& o = image.recordOffsets;
    // The batches are the two extreme citers in both orders and the extreme offsets themselves;
    // each must fail as damage rather than overflow.
    for (const std::vector<long long>& offsets :
         std::vector<std::vector<long long>>{{o[10], o[11]}, {o[11], o[10]}, {LLONG_MIN, LLONG_MAX}}) {
        std::vector<ChunkIndexRecord> out;
        EXPECT_EQ(reader.getBucketInfos(offsets, true, out), -1);
        EXPECT_EQ(lastError(), 8);
        ImgErrorCode::clearError();
    }
}

TEST_F(ChunkIndexTest, ClosedReaderRefuses)
{
    ChunkIndexAdapter reader;
    LogTail log;
    ChunkIndexRecord r;
    int id = 0;
    int off = 0;
    std::list<std::string> paths;
    EXPECT_EQ(reader.getChunkIndexInfo(64, true, r), -1);
    EXPECT_EQ(reader.getBucketInfo(64, true, id, off), -1);
    EXPECT_EQ(reader.getIndexPath(64, paths), -1);
    EXPECT_EQ(reader.getRecordSize(), -1);
    EXPECT_TRUE(log.contains("Error: index was not opened"));
    // These static sizes need no opened reader.
    EXPECT_EQ(ChunkIndexAdapter::recordSize(ChunkIndexAdapter::VERSION_10), 29);
    EXPECT_EQ(ChunkIndexAdapter::recordSize(ChunkIndexAdapter::VERSION_UNKNOWN), -1);
}

TEST_F(ChunkIndexTest, ForeignVersionsAndWriteModes)
{
    // 0.2 with 29-byte records: the length disagrees with the version.
    IndexFileLayout bad = PoolWriter::chunkIndexFileLayout(tenRecords(ChunkIndexVersion::V10));
    // A 0.2 header is put over 1.0 records, so the 29-byte length contradicts the version.
    bad.major = 0;
    bad.minor = 2;
    IndexWriter::write(chunkIndexPath(), bad);
    ChunkIndexAdapter reader;
    LogTail log;
    EXPECT_EQ(open(reader), -1);
    EXPECT_TRUE(log.contains("Error: invalid fixLeng[29]"));
    EXPECT_EQ(lastError(), 8);
    EXPECT_EQ(lastOpt1(), chunkIndexPath() + ":header");

    // A newer index with longer records reads as 1.0 without record CRCs.
    ChunkIndexLayout desc = tenRecords(ChunkIndexVersion::V10);
    IndexFileLayout future = PoolWriter::chunkIndexFileLayout(desc);
    future.major = 1;
    future.minor = 5;
    // A future 1.5 header with 40-byte records: each 29-byte record gets 11 extra bytes.
    future.fixedLength = 40;
    for (IndexRecordLayout& rec : future.records) {
        rec.stored[27] = static_cast<char>(rec.stored[27] ^ 0xFF);  // a bad CRC nobody checks
        rec.stored += std::string(11, 'x');
    }
    TempDir::removeTree(chunkIndexPath());
    IndexImage image = IndexWriter::write(chunkIndexPath(), future);
    ImgErrorCode::clearError();
    ASSERT_EQ(open(reader), 0);
    EXPECT_TRUE(reader.isFutureVersion());
    // The future index is read as 1.0, so the 1.0 field layout decodes record 3 as bucket 3007.
    EXPECT_EQ(reader.version(), ChunkIndexAdapter::VERSION_10);
    ChunkIndexRecord r;
    ASSERT_EQ(reader.getChunkIndexInfo(image.recordOffsets[3], true, r), 0);
    EXPECT_FALSE(r.crcChecked);
    EXPECT_EQ(r.bucketId, 3007);
    std::vector<ChunkIndexRecord> many;
    // Batched resolution works on the future index too.
    ASSERT_EQ(reader.getBucketInfos({image.recordOffsets[3], image.recordOffsets[4]}, true, many), 0);
    EXPECT_EQ(many[1].bucketId, 4007);

    // Write mode: an unknown version is refused by the reader, a known one by the record file.
    EXPECT_EQ(open(reader, 0, ChunkIndexAdapter::MODE_WRITE), -1);
    // The future 1.5 file is still in place, and the write open rejects its version (the message
    // is spelled as logged).
    EXPECT_TRUE(log.contains("Error: trying to write an unknwon chunk index version[1.5]"));
    write(tenRecords(ChunkIndexVersion::V10));
    // With a known 1.0 file, the reader passes the write open on, and it is refused for lack of a
    // FileHook.
    EXPECT_EQ(open(reader, 0, ChunkIndexAdapter::MODE_WRITE), -1);
    EXPECT_TRUE(log.contains("Error: write action without FileHook"));
}

TEST_F(ChunkIndexTest, WriteSideRefusesAtTheFlush)
{
    for (ChunkIndexVersion v : kVersions) {
        IndexImage image = write(tenRecords(v));
        const std::string before = readFileBytes(chunkIndexPath());
        ChunkIndexAdapter reader;
        ASSERT_EQ(open(reader), 0);
        // The count change is accepted in memory, but updateFlush refuses to write it out.
        EXPECT_EQ(reader.addDirectRefCount(image.recordOffsets[0], 1, false, 3), 0);
        EXPECT_EQ(reader.updateFlush(), -1);
        // addIntraCiteCount succeeds only for 1.0, the only version with that field.
        EXPECT_EQ(reader.addIntraCiteCount(image.recordOffsets[0], 1), v == ChunkIndexVersion::V10 ? 0 : -1);
        reader.close();
        // After close the file is byte for byte as before.
        EXPECT_EQ(readFileBytes(chunkIndexPath()), before);
    }
}

TEST_F(ChunkIndexTest, PartsHoldingARecord)
{
    ChunkIndexLayout desc = tenRecords(ChunkIndexVersion::V10);
    desc.partSize = 128;
    IndexImage image = write(desc);
    ChunkIndexAdapter reader;
    ASSERT_EQ(open(reader, 128), 0);
    std::list<std::string> paths;
    // Record 2 lies at 122..150: the end of part 0 and the start of part 1.
    ASSERT_EQ(reader.getIndexPath(image.recordOffsets[2], paths), 0);
    // The parts come back in order as 0.idx and 1.idx under the chunk index directory.
    EXPECT_EQ(paths, (std::list<std::string>{chunkIndexPath() + "/0.idx", chunkIndexPath() + "/1.idx"}));
}

TEST_F(ChunkIndexTest, VersionProbes)
{
    // Without an index the version probe reports 1.0 and the header CRC check passes.
    EXPECT_EQ(ChunkIndexAdapter::getIndexVer(SeqIdQueryFunc(), repo_, target_), ChunkIndexAdapter::VERSION_10)
        << "an absent index probes as the newest";
    EXPECT_TRUE(ChunkIndexAdapter::checkHeaderCRC(SeqIdQueryFunc(), repo_, target_));
    write(tenRecords(ChunkIndexVersion::V02));
    EXPECT_EQ(ChunkIndexAdapter::getIndexVer(SeqIdQueryFunc(), chunkIndexPath()), ChunkIndexAdapter::VERSION_02);
    // Byte 30 falls inside the header, so the header CRC check now fails.
    flipByte(chunkIndexPath(), 30);
    EXPECT_FALSE(ChunkIndexAdapter::checkHeaderCRC(SeqIdQueryFunc(), repo_, target_));
}

}  // namespace
