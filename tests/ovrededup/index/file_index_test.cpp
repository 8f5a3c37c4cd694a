// The record file over writer-made indexes: every framing kind as one file and
// as a folder of parts, the end of the index, dividers, reads and seeks, the
// open checks and the refusing write side.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/file_index.h"
#include "support/index_writer.h"

using namespace TestSupport;

namespace {

class RecordFileTest : public IndexFixture {
protected:
    // Opens the virtual file read-only; the expected version defaults to 0.1.
    int open(FileIndex<std::string>& index, long long partSize, int major = 0, int minor = 1)
    {
        return index.Open(repo_, target_, ImgGuard::VirtualFile(-777), FILE_INDEX_DB_OPEN_READ, partSize, 0,
                          nullptr, major, minor);
    }
    // Prepares and reads a whole record.
    int readRecord(FileIndex<std::string>& index, long long off, std::string& out)
    {
        long long length = 0;
        int ret = index.Prepare(off, length);
        if (ret != 0) {
            return ret;
        }
        out.assign(static_cast<size_t>(length), '\0');
        long long left = 0;
        return index.Read(&out[0], length, left) == length && left == 0 ? 0 : -1;
    }
    // A walk in batches: each batch's first record offset, whether it is a
    // hole, and its record count; -1 ends a walk that failed.
    using Batch = std::tuple<long long, bool, int>;
    // Only the first call restarts. An offset of 0 ends the walk; a negative one is recorded as
    // (-1, false, 0) so that a failure shows in the comparison.
    static std::vector<Batch> walkBatches(FileIndex<std::string>& index, int bufSize, int maxSteps)
    {
        std::vector<Batch> out;
        bool restart = true;
        for (int step = 0; step < maxSteps; ++step, restart = false) {
            int unit = 0;
            int count = 0;
            bool hole = false;
            const long long off = index.IterateOffsetGet(restart, bufSize, unit, hole, count);
            if (off <= 0) {
                if (off < 0) {
                    out.emplace_back(-1, false, 0);
                }
                break;
            }
            out.emplace_back(off, hole, count);
        }
        return out;
    }
    // With fixedLength 0 the records vary in length from 1 to 40 bytes (1 + (i*7) % 40). Statuses
    // i and 0x80|i make each record's status bytes different.
    static IndexFileLayout records(long long fixedLength, bool divider, int count)
    {
        IndexFileLayout desc;
        desc.fixedLength = fixedLength;
        desc.divider = divider;
        for (int i = 0; i < count; ++i) {
            IndexRecordLayout rec =
                IndexRecordLayout::of(deterministicBytes(static_cast<uint32_t>(100 + i), static_cast<size_t>(fixedLength ? fixedLength : 1 + (i * 7) % 40)));
            rec.status0 = static_cast<uint8_t>(i);
            rec.status1 = static_cast<uint8_t>(0x80 | i);
            desc.records.push_back(rec);
        }
        return desc;
    }
};

TEST_F(RecordFileTest, EveryFramingReadsBackAsOneFileAndAsParts)
{
    const struct {
        long long fixedLength;
        bool divider;
        long long firstOffset;
    } framings[] = {{16, false, 64}, {16, true, 68}, {0, false, 68}, {0, true, 72}};
    // 0 writes one file; 128 writes a folder of parts of 128 bytes.
    for (long long partSize : {0LL, 128LL}) {
        for (const auto& f : framings) {
            SCOPED_TRACE("part size " + std::to_string(partSize) + " fixed " + std::to_string(f.fixedLength) +
                         " divider " + std::to_string(f.divider));
            TempDir::removeTree(vfPath());
            IndexFileLayout desc = records(f.fixedLength, f.divider, 12);
            desc.partSize = partSize;
            IndexImage image = IndexWriter::write(vfPath(), desc);
            ASSERT_EQ(image.recordOffsets.front(), f.firstOffset);
            ASSERT_EQ(IndexWriter::firstRecordOffset(f.fixedLength > 0, f.divider), f.firstOffset);

            FileIndex<std::string> index(f.fixedLength, false);
            ASSERT_EQ(open(index, partSize), 0);
            EXPECT_EQ(index.hasDivider(), f.divider);
            EXPECT_EQ(index.SizeGet(), image.endOffset);
            for (size_t i = 0; i < desc.records.size(); ++i) {
                std::string payload;
                ASSERT_EQ(readRecord(index, image.recordOffsets[i], payload), 0) << i;
                EXPECT_EQ(payload, desc.records[i].stored) << i;
                if (f.divider) {
                    long long length = 0;
                    char status[2] = {0, 0};
                    // With dividers, Prepare also fills the two status bytes of that record.
                    ASSERT_EQ(index.Prepare(image.recordOffsets[i], length, status, 2), 0);
                    EXPECT_EQ(static_cast<uint8_t>(status[0]), desc.records[i].status0);
                    EXPECT_EQ(static_cast<uint8_t>(status[1]), desc.records[i].status1);
                }
            }
            long long length = 0;
            // At and past the end offset, Prepare returns -2 and sets no error.
            EXPECT_EQ(index.Prepare(image.endOffset, length), -2);
            EXPECT_EQ(index.Prepare(image.endOffset + 1000, length), -2);
            EXPECT_EQ(lastError(), 0);
        }
    }
}

TEST_F(RecordFileTest, AnAbsentMiddlePartReadsAsZeros)
{
    // 20 records of 16 from 64 end at 384. Part 1 covers 128..255.
    IndexFileLayout desc = records(16, false, 20);  // bytes 64..384: parts 0, 1, 2
    desc.partSize = 128;
    desc.absentParts = {1};
    IndexImage image = IndexWriter::write(vfPath(), desc);
    ASSERT_FALSE(pathExists(vfPath() + "/1.idx"));
    FileIndex<std::string> index(16, false);
    ASSERT_EQ(open(index, 128), 0);
    for (size_t i = 0; i < desc.records.size(); ++i) {
        long long off = image.recordOffsets[i];
        std::string expected = image.bytes.substr(static_cast<size_t>(off), 16);
        for (long long b = off; b < off + 16; ++b) {
            // Bytes in the absent part 1 are expected as zeros.
            if (b >= 128 && b < 256) {
                expected[static_cast<size_t>(b - off)] = '\0';
            }
        }
        std::string payload;
        ASSERT_EQ(readRecord(index, off, payload), 0);
        EXPECT_EQ(payload, expected) << i;
    }
    EXPECT_EQ(lastError(), 0);
    std::list<std::string> paths;
    ASSERT_EQ(index.getIndexPath(image.recordOffsets[3], paths), 0);  // bytes 112..128
    EXPECT_EQ(paths, (std::list<std::string>{vfPath() + "/0.idx"}));
    paths.clear();
    // Record 4 starts at 128 in part 1; getIndexPath names part 1 even though it is absent.
    ASSERT_EQ(index.getIndexPath(image.recordOffsets[4], paths), 0);  // bytes 128..144
    EXPECT_EQ(paths, (std::list<std::string>{vfPath() + "/1.idx"}));
}

TEST_F(RecordFileTest, BatchesOfAFolderIndexFollowItsAbsentParts)
{
    // Records 0-3 in part 0, 4-11 in the absent part 1, 12-19 in part 2.
    const struct {
        bool divider;
        int bufSize;
        std::vector<Batch> batches;
    } cases[] = {
        {false, 8192, {{64, false, 4}, {128, true, 8}, {256, false, 8}}},
        {false,
         48,
         {{64, false, 3}, {112, false, 1}, {128, true, 8}, {256, false, 3}, {304, false, 3}, {352, false, 2}}},
        // With dividers the records straddle the parts: the ones partly in
        // a present part belong to its data.
        {true, 8192, {{68, false, 4}, {148, true, 5}, {248, false, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("divider " + std::to_string(c.divider) + " buffer " + std::to_string(c.bufSize));
        TempDir::removeTree(vfPath());
        IndexFileLayout desc = records(16, c.divider, 20);
        desc.partSize = 128;
        desc.absentParts = {1};
        IndexWriter::write(vfPath(), desc);
        FileIndex<std::string> index(16, false);
        ASSERT_EQ(open(index, 128), 0);
        EXPECT_EQ(walkBatches(index, c.bufSize, 100), c.batches);
        EXPECT_EQ(lastError(), 0);
    }
}

TEST_F(RecordFileTest, AFarEndOffsetIsWalkedByThePartsThatExist)
{
    // Parts of 64 bytes and an end offset of 1 TiB: part by part that would
    // be 2^34 looks. Parts 1, 2^20 and 2^30 hold records (the last two below
    // layer folders); the rest is absent. A cached cloud image names its
    // files {name}.{generation}, found through the target's lookup. Records
    // longer than a part run from absent parts into present ones.
    const long long part = 64;
    const std::vector<long long> present = {1, 1LL << 20, 1LL << 30};
    for (long long recordLength : {16LL, 200LL}) {
        // 2^40 - 64 is a whole number of 16-byte records, so for 16 the end is 2^40. For 200 it is
        // rounded down to whole records.
        const long long end = 64 + ((1LL << 40) - 64) / recordLength * recordLength;
        for (bool generations : {false, true}) {
            SCOPED_TRACE("record length " + std::to_string(recordLength) + " generations " +
                         std::to_string(generations));
            TempDir::removeTree(vfPath());
            IndexFileLayout desc;
            desc.fixedLength = recordLength;
            desc.partSize = part;
            const std::string suffix = generations ? ".5" : "";
            auto writePart = [&](long long id, const std::string& bytes) {
                const std::string path = vfPath() + "/" + IndexWriter::partRelativePath(id) + suffix;
                makeDirs(path.substr(0, path.rfind('/')));
                writeFileBytes(path, bytes);
            };
            // Part 0 is exactly the 64-byte header.
            writePart(0, IndexWriter::header(desc, end));
            for (long long id : present) {
                // Byte offsets of the present parts are 64, 2^26 and 2^36.
                writePart(id, deterministicBytes(static_cast<uint32_t>(id % 1000 + 1), part));
            }
            FileIndex<std::string> index(recordLength, false);
            if (generations) {
                ImgVersionSetting setting;
                // Maps each path to its ".5" file and reports whether that file exists; -1 with
                // notExist marks an absent part.
                setting.seqIdQuery = [](const std::string& path, std::string& real, bool& notExist) {
                    real = path + ".5";
                    notExist = !pathExists(real);
                    return notExist ? -1 : 5;
                };
                index.saveSetting(setting);
            }
            ASSERT_EQ(open(index, part), 0);
            // At most 2000 batches for 2^34 parts, so absent stretches have to come back as large
            // holes and not one part at a time.
            const std::vector<Batch> batches = walkBatches(index, 8192, 2000);
            ASSERT_FALSE(batches.empty());
            ASSERT_NE(std::get<0>(batches.back()), -1);
            // The batches follow one another from the first record to the end.
            long long next = 64;
            std::vector<std::pair<long long, long long>> data;
            for (const Batch& b : batches) {
                const long long bytes = std::get<2>(b) * recordLength;
                ASSERT_EQ(std::get<0>(b), next);
                next += bytes;
                if (!std::get<1>(b)) {
                    data.emplace_back(std::get<0>(b), next);
                }
            }
            EXPECT_EQ(next, end);
            if (recordLength == 16) {
                // Only the three present parts of 64 bytes hold data, matching the byte offsets
                // above.
                EXPECT_EQ(data, (std::vector<std::pair<long long, long long>>{{64, 128},
                                                                              {1LL << 26, (1LL << 26) + 64},
                                                                              {1LL << 36, (1LL << 36) + 64}}));
            }
            EXPECT_EQ(lastError(), 0);
        }
    }
}

TEST_F(RecordFileTest, OpenRefusesAHeaderThatDisagrees)
{
    const struct {
        long long headerFixLen, expectFixLen, headerPart, givenPart;
        int headerMinor;
        const char* message;
    } rows[] = {
        {56, 16, 0, 0, 1, "length setting 56 is different the given setting 16"},
        {16, 16, 8388608, 4194304, 1, "sub index setting 8388608 is different the given setting 4194304"},
        {16, 16, 0, 0, 2, "version:0.2 is different the given setting 0.1"},
    };
    for (const auto& r : rows) {
        TempDir::removeTree(vfPath());
        ImgErrorCode::clearError();
        IndexFileLayout desc = records(16, false, 2);
        desc.headerFixedLength = r.headerFixLen;
        desc.minor = r.headerMinor;
        desc.partSize = r.headerPart;
        std::string bytes = IndexWriter::build(desc).bytes;
        // The bytes are written with the given part size, not the header's, so only the header
        // disagrees.
        IndexWriter::writeBytes(vfPath(), bytes, r.givenPart);
        LogTail log;
        FileIndex<std::string> index(r.expectFixLen, false);
        EXPECT_EQ(open(index, r.givenPart), -1) << r.message;
        EXPECT_TRUE(log.contains(r.message)) << log.text();
        EXPECT_EQ(lastError(), 8);
    }
}

TEST_F(RecordFileTest, EmptyIndexesDoNotOpen)
{
    makeDirs(vfPath());
    LogTail log;
    // An empty folder does not open, and the log shows the write refusal.
    FileIndex<std::string> folder(16, false);
    EXPECT_EQ(open(folder, 128), -1);
    EXPECT_TRUE(log.contains("Error: call write in recovery tool"));
    TempDir::removeTree(vfPath());
    FileIndex<std::string> missing(16, false);
    // A missing index fails while opening its IO.
    EXPECT_EQ(open(missing, 0), -1);
    EXPECT_TRUE(log.contains("Error: opening index io for"));
}

TEST_F(RecordFileTest, VariableRecordMustEndBeforeTheEndOffset)
{
    IndexFileLayout desc;
    desc.divider = true;
    desc.records = {IndexRecordLayout::of("abcde")};
    desc.endOffset = 77;
    IndexWriter::write(vfPath(), desc);
    FileIndex<std::string> index(0, true);
    ASSERT_EQ(open(index, 0), 0);
    long long length = 0;
    // Variable framing with a divider puts the record at 72; its 5 bytes end at 77, which is the
    // end offset.
    ASSERT_EQ(index.Prepare(72, length), 0);
    EXPECT_EQ(length, 5);

    // One byte short: a record that starts before the end must end before it.
    desc.endOffset = 76;
    IndexWriter::write(vfPath(), desc);
    FileIndex<std::string> shortIndex(0, true);
    ASSERT_EQ(open(shortIndex, 0), 0);
    LogTail log;
    EXPECT_EQ(shortIndex.Prepare(72, length), -1);
    EXPECT_EQ(lastError(), 8);
    EXPECT_TRUE(log.contains("at offset 72"));
    EXPECT_EQ(shortIndex.Prepare(76, length), -2);
}

TEST_F(RecordFileTest, BadDividerMagicIsDamage)
{
    IndexFileLayout desc = records(16, true, 3);
    IndexImage image = IndexWriter::write(vfPath(), desc);
    // Alters a byte at record 1's offset minus 4, inside its divider. Record 0 still prepares;
    // record 1 fails and records the path as its option.
    flipByte(vfPath(), image.recordOffsets[1] - 4);
    FileIndex<std::string> index(16, false);
    ASSERT_EQ(open(index, 0), 0);
    LogTail log;
    long long length = 0;
    EXPECT_EQ(index.Prepare(image.recordOffsets[0], length), 0);
    EXPECT_EQ(index.Prepare(image.recordOffsets[1], length), -1);
    EXPECT_TRUE(log.contains("Error: invalid divider magic\n"));
    EXPECT_EQ(lastError(), 8);
    EXPECT_EQ(lastOpt1(), vfPath());
}

TEST_F(RecordFileTest, ReadsAndSeeksStayInsideTheRecord)
{
    IndexFileLayout desc;
    desc.records = {IndexRecordLayout::of("abcde"), IndexRecordLayout::of("fg")};
    IndexImage image = IndexWriter::write(vfPath(), desc);
    FileIndex<std::string> index(0, false);
    ASSERT_EQ(open(index, 0), 0);
    LogTail log;
    char buf[8] = {};
    long long left = -1;
    // Reading without a prior Prepare is refused and logged.
    EXPECT_EQ(index.Read(buf, 3, left), -1);
    EXPECT_TRUE(log.contains("Error: please call prepare() to notify the targeted record before reading\n"));
    long long length = 0;
    // 60 lies before the first record at 68.
    EXPECT_EQ(index.Prepare(60, length), -1);
    ASSERT_EQ(index.Prepare(image.recordOffsets[0], length), 0);
    // "abcde" is read 3 bytes, then 2 with left reaching 0, then 0.
    EXPECT_EQ(index.Read(buf, 3, left), 3);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(index.Read(buf, 3, left), 2);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(std::string(buf, 2), "de");
    EXPECT_EQ(index.Read(buf, 3, left), 0);
    // Relative seeks are clamped to the record: -10 from 5 gives 0, and +100 gives 5. Whence 0 is
    // refused.
    EXPECT_EQ(index.Seek(-10, 1), 0);
    EXPECT_EQ(index.Seek(100, 1), 5);
    EXPECT_EQ(index.Seek(0, 0), -1);
    EXPECT_TRUE(log.contains("Bug: not support!"));
    // A positioned read of bytes 1..4; from 2, four bytes would pass the record's end.
    EXPECT_EQ(index.Read(1, buf, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "bcde");
    EXPECT_EQ(index.Read(2, buf, 4), -1);
    EXPECT_EQ(index.Length(image.recordOffsets[1]), 2);
}

TEST_F(RecordFileTest, RunsOfFixedRecords)
{
    IndexFileLayout desc = records(16, true, 4);
    IndexImage image = IndexWriter::write(vfPath(), desc);
    FileIndex<std::string> index(16, false);
    ASSERT_EQ(open(index, 0), 0);
    long long length = 0;
    ASSERT_EQ(index.PrepareMultiRecord(image.recordOffsets[0], 3, length), 0);
    // Three records of 20 bytes less the first record's leading 4-byte divider gives 56.
    EXPECT_EQ(length, 3 * 20 - 4);
    // From record 2, three records would run past the fourth and last, so the result is -2.
    EXPECT_EQ(index.PrepareMultiRecord(image.recordOffsets[2], 3, length), -2);
    EXPECT_EQ(IndexWriter::fixedRecordOffset(16, true, 3), image.recordOffsets[3]);
}

TEST_F(RecordFileTest, PartSizeOfAnIndex)
{
    using FI = FileIndex<std::string>;
    const long long def = FI::DEFAULT_SUB_INDEX_SIZE;
    writeFileBytes(vfPath(), "x");
    makeDirs(chunkIndexPath());
    // A plain file has part size 0; a folder gets the default.
    EXPECT_EQ(FI::SubIdxSizeParse(repo_, target_, vfPath(), def), 0);
    EXPECT_EQ(FI::SubIdxSizeParse(repo_, target_, chunkIndexPath(), def), def);
    // For a file chunk the answer follows Config/index_ver.json: missing or 0.0.0 gives 0, 0.9.0
    // gives the default, and unparsable gives -1.
    EXPECT_EQ(FI::SubIdxSizeParse(repo_, target_, fcPath(1), def), 0);  // no index_ver.json: 0.0.0
    writeFileBytes(abs("Config/index_ver.json"), "{\"major\":0,\"minor\":0,\"sub_minor\":0}");
    EXPECT_EQ(FI::SubIdxSizeParse(repo_, target_, fcPath(1), def), 0);
    writeFileBytes(abs("Config/index_ver.json"), "{\"major\":0,\"minor\":9,\"sub_minor\":0}");
    EXPECT_EQ(FI::SubIdxSizeParse(repo_, target_, fcPath(1), def), def);
    writeFileBytes(abs("Config/index_ver.json"), "not json");
    EXPECT_EQ(FI::SubIdxSizeParse(repo_, target_, fcPath(1), def), -1);
    // An empty path gives -1.
    EXPECT_EQ(FI::SubIdxSizeParse(repo_, target_, "", def), -1);
}

TEST_F(RecordFileTest, WriteSideRefusesAndLeavesTheIndexAlone)
{
    IndexFileLayout desc = records(16, true, 2);
    IndexImage image = IndexWriter::write(vfPath(), desc);
    FileIndex<std::string> index(16, false);
    ASSERT_EQ(open(index, 0), 0);
    LogTail log;
    // Position and clear setters are refused. Both flushes return 0 here, before anything is
    // queued.
    EXPECT_EQ(index.setAppendPos(image.endOffset), -1);
    EXPECT_EQ(index.setHeaderOffset(200), -1);
    EXPECT_EQ(index.Clear(image.recordOffsets[0], 1), -1);
    EXPECT_EQ(index.AppendFlush(), 0);
    EXPECT_EQ(index.UpdateFlush(), 0);
    // Update and UpdateStatus only queue, and return 0.
    ASSERT_EQ(index.Update(image.recordOffsets[0], 8, 4, 7, FILE_INDEX_UPDATE_SET), 0);
    ASSERT_EQ(index.UpdateStatus(image.recordOffsets[0], 1, 9), 0);
    std::string record = desc.records[0].stored;
    // Applying the queued set to an in-memory copy writes 7 as four bytes at 8..11, high byte
    // first.
    ASSERT_EQ(index.ExecuteUpdateOperation(&record[0], 16, image.recordOffsets[0]), 0);
    EXPECT_EQ(record.substr(8, 4), std::string("\0\0\0\x07", 4));
    long long length = 0;
    // Prepare must flush the queue first; the flush is refused, so Prepare fails with both
    // messages logged.
    EXPECT_EQ(index.Prepare(image.recordOffsets[0], length), -1);
    EXPECT_TRUE(log.contains("Error: call update in recovery tool"));
    EXPECT_TRUE(log.contains("Error: flushing update operations before preparing failed\n"));
    // Close fails while updates are still queued, and the file stays byte for byte as written.
    EXPECT_EQ(index.Close(), -1);
    EXPECT_EQ(readFileBytes(vfPath()), image.bytes);
    EXPECT_EQ(FileIndex<std::string>::setIndexVersion(vfPath(), 0, 2), -1);
}

}  // namespace

namespace {

TEST_F(RecordFileTest, IndexPathsByKind)
{
    FILE_INDEX_OPEN_INFO info;
    info.type = FILE_INDEX_OPEN_INFO::VIRTUAL_FILE;
    EXPECT_EQ(info.PathGet(repo_, target_), vfPath());
    // A virtual file takes no numbered form, so an extra argument yields an empty path.
    EXPECT_EQ(info.PathGet(repo_, target_, 1), "");
    info.type = FILE_INDEX_OPEN_INFO::CHUNK_INDEX;
    EXPECT_EQ(info.PathGet(repo_, target_), chunkIndexPath());
    // A chunk index yields an index file carrying the -777 used throughout and the relative pool
    // path.
    std::unique_ptr<ImgGuard::IndexFile> file(info.newIdxFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getIndex(), -777);
    EXPECT_EQ(file->getPath(), "Pool/chunk_index");
    info.type = FILE_INDEX_OPEN_INFO::FILE_CHUNK;
    // A file chunk needs the number, so without one the path is empty and no index file is made.
    EXPECT_EQ(info.PathGet(repo_, target_, 3), fcPath(3));
    EXPECT_EQ(info.PathGet(repo_, target_), "");
    EXPECT_EQ(info.newIdxFile(), nullptr);
    info.type = FILE_INDEX_OPEN_INFO::INVALID;
    EXPECT_EQ(info.PathGet(repo_, target_), "");
    // A file chunk numbered 3, part 5, resolves to a part file inside its index folder. The
    // virtual file numbered -5 has no path.
    EXPECT_EQ(ImgGuard::FileChunk(3, 5).getPath(), "Config/file_chunk3.index/5.idx");
    EXPECT_EQ(ImgGuard::VirtualFile(-5).getPath(), "");
}

}  // namespace
