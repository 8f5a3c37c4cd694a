// The file-chunk reader over writer-made indexes: chunk lists and blobs under
// every CRC kind, batches, seeks, conversions, damage and foreign versions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/file_chunk_adapter.h"
#include "support/index_writer.h"

using namespace TestSupport;

namespace {

// Entry i of the result is 64 + 29 * (seed * 1000 + i), so the offsets climb in steps of 29 and
// two seeds never overlap while count stays at 1000 or less; count 3 with seed 2 gives 58064,
// 58093 and 58122.
std::vector<int64_t> chunkOffsets(int count, int seed)
{
    std::vector<int64_t> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(64 + 29LL * (seed * 1000 + i));
    }
    return out;
}

class FileChunkTest : public IndexFixture {
protected:
    // Always writes to fcPath(2), the file open() reads back; getIndexPath in
    // RandomReadsAndRecordCrc confirms that path. By default the file has no parts and has
    // dividers, which prepareRead needs (see DamageAndForeignVersions).
    IndexImage writeIndex(const std::vector<IndexRecordLayout>& records, int major = 1, int minor = 0,
                          long long partSize = 0, bool divider = true)
    {
        IndexFileLayout desc;
        desc.major = major;
        desc.minor = minor;
        desc.divider = divider;
        desc.partSize = partSize;
        desc.records = records;
        return IndexWriter::write(fcPath(2), desc);
    }
    int open(FileChunkAdapter& reader, long long partSize = 0)
    {
        // The part size is narrowed to int. VERSION_UNKNOWN makes the reader take its version from
        // the file, as the version() checks show; passing a concrete version in read mode fails
        // instead.
        return reader.open(repo_, target_, ImgGuard::FileChunk(2, -777), static_cast<int>(partSize), 0,
                           FileChunkAdapter::MODE_READ, FILE_INDEX_DB_OPEN_READ, nullptr,
                           FileChunkAdapter::VERSION_UNKNOWN);
    }
    // Every offset of a prepared chunk list, or -1 at the first failure.
    static int readAll(FileChunkAdapter& reader, std::vector<int64_t>& out)
    {
        out.clear();
        for (;;) {
            long long off = 0;
            int ret = reader.readChunkIndexOffset(off);
            // readChunkIndexOffset returns 8 for each entry delivered, 0 at the list's end and -1
            // on failure, so both of the last two end the loop.
            if (ret <= 0) {
                return ret;
            }
            out.push_back(off);
        }
    }
    // The location string the reader logs on a bad CRC and stores as the error's first option,
    // which the tests compare against.
    std::string where(long long off) const { return "Config/file_chunk2.index:" + std::to_string(off); }
};

TEST_F(FileChunkTest, ChunkListsUnderEveryCrcKind)
{
    // Cycling the four kinds over eight records gives each kind two lists of different lengths,
    // from 1 entry (i = 0) up to 36 entries (i = 7).
    const FileChunkCrc kinds[] = {FileChunkCrc::None, FileChunkCrc::StatusByte, FileChunkCrc::Tail,
                                  FileChunkCrc::Both};
    std::vector<IndexRecordLayout> records;
    for (int i = 0; i < 8; ++i) {
        records.push_back(fileChunkRecord(chunkListPayload(chunkOffsets(1 + i * 5, i)), kinds[i % 4]));
    }
    records.push_back(fileChunkRecord(deterministicBytes(77, 301), FileChunkCrc::Tail));  // an ACL blob
    // Minor 0 is paired with major 1 and minor 1 with major 0, so the loop covers version 1.0 and
    // version 0.1. Each is read once as a single file and once split into 128-byte parts.
    for (int minor : {0, 1}) {
        for (long long partSize : {0LL, 128LL}) {
            SCOPED_TRACE("version " + std::to_string(1 - minor) + "." + std::to_string(minor) + " parts " +
                         std::to_string(partSize));
            // Clears whatever the previous combination wrote, so a plain file and a parted layout
            // never sit side by side at the same path.
            TempDir::removeTree(fcPath(2));
            IndexImage image = writeIndex(records, 1 - minor, minor, partSize);
            FileChunkAdapter reader;
            ASSERT_EQ(open(reader, partSize), 0);
            EXPECT_EQ(reader.version(), minor == 0 ? FileChunkAdapter::VERSION_10 : FileChunkAdapter::VERSION_01);
            for (int i = 0; i < 8; ++i) {
                long long payloadLen = 0;
                // The reported length is the list alone, 8 bytes per entry, even for kinds that
                // store a tail. The last argument is a batch size: 8, 16 and 32768 are accepted,
                // while 12 is rejected in LongListsInBatchesAndSeeks.
                ASSERT_EQ(reader.prepareChunkIndexOffset(image.recordOffsets[static_cast<size_t>(i)], true, payloadLen, 16), 0);
                EXPECT_EQ(payloadLen, 8 * (1 + i * 5));
                std::vector<int64_t> got;
                ASSERT_EQ(readAll(reader, got), 0) << i;
                EXPECT_EQ(got, chunkOffsets(1 + i * 5, i)) << i;
            }
            long long payloadLen = 0;
            unsigned char flags = 0;
            // A Tail record shows up as flag 0x02, and its length of 301 excludes the tail bytes.
            ASSERT_EQ(reader.prepareRead(image.recordOffsets[8], true, payloadLen, flags), 0);
            EXPECT_EQ(flags, 0x02);
            EXPECT_EQ(payloadLen, 301);
            std::string blob(301, '\0');
            // read copies at most what is left of the payload, so 301 bytes come out as 200, then
            // 101, then 0.
            EXPECT_EQ(reader.read(&blob[0], 200), 200);
            EXPECT_EQ(reader.read(&blob[200], 200), 101);
            EXPECT_EQ(reader.read(&blob[0], 10), 0);
            EXPECT_EQ(blob, deterministicBytes(77, 301));
            // Preparing at the end offset, past the last record, returns -2 rather than -1 and
            // sets no error code.
            EXPECT_EQ(reader.prepareRead(image.endOffset, true, payloadLen), -2);
            EXPECT_EQ(lastError(), 0);
        }
    }
}

TEST_F(FileChunkTest, DamagedTailFailsAtTheEndOfThePayload)
{
    IndexImage image = writeIndex({fileChunkRecord(chunkListPayload({100, 200}), FileChunkCrc::Tail)});
    const long long off = image.recordOffsets[0];
    {
        FileChunkAdapter reader;
        ASSERT_EQ(open(reader), 0);
        long long payloadLen = 0;
        ASSERT_EQ(reader.prepareChunkIndexOffset(off, true, payloadLen, 8), 0);
        EXPECT_EQ(payloadLen, 16);
        long long v = 0;
        // On the intact file both 8-byte entries arrive and the third call reports the end.
        EXPECT_EQ(reader.readChunkIndexOffset(v), 8);
        EXPECT_EQ(reader.readChunkIndexOffset(v), 8);
        EXPECT_EQ(reader.readChunkIndexOffset(v), 0);
    }
    flipByte(fcPath(2), off + 16);  // the 't'
    FileChunkAdapter reader;
    ASSERT_EQ(open(reader), 0);
    long long payloadLen = 0;
    ASSERT_EQ(reader.prepareChunkIndexOffset(off, true, payloadLen, 8), 0);
    LogTail log;
    long long v = 0;
    // With a batch of 8 the first entry is handed out before the tail is checked, so damage to the
    // tail surfaces only when reading reaches the end of the payload.
    EXPECT_EQ(reader.readChunkIndexOffset(v), 8);
    EXPECT_EQ(v, 100);
    EXPECT_EQ(reader.readChunkIndexOffset(v), -1);
    EXPECT_TRUE(log.contains("Invalid file chunk tail[offset " + std::to_string(off) + "]"));
    EXPECT_TRUE(log.contains("Bad crc: [" + where(off) + "]"));
    EXPECT_EQ(lastError(), 8);
    EXPECT_EQ(lastOpt1(), where(off));
    // After the CRC failure the current record no longer counts as valid.
    EXPECT_FALSE(reader.checkCurRecord());
}

TEST_F(FileChunkTest, RecordCrcFailsExactlyWhenACoveredByteChanges)
{
    std::string payload = chunkListPayload(chunkOffsets(4, 3));
    for (FileChunkCrc kind : {FileChunkCrc::StatusByte, FileChunkCrc::Tail, FileChunkCrc::Both}) {
        IndexRecordLayout rec = fileChunkRecord(payload, kind);
        IndexImage image = writeIndex({rec});
        const long long off = image.recordOffsets[0];
        for (size_t byte = 0; byte < rec.stored.size(); ++byte) {
            // Reset each time so that lastError reflects only this byte's read.
            ImgErrorCode::clearError();
            flipByte(fcPath(2), off + static_cast<long long>(byte));
            // The stored record is the payload followed by its tail. For Tail the expected
            // failures are any payload byte, the first tail byte and everything from the fourth
            // tail byte on. For the status-byte kinds a failure is expected exactly when the top 8
            // bits of the changed payload's CRC differ from status1, so a flip outside the payload
            // is never expected to fail.
            bool inPayload = byte < payload.size();
            std::string changed = payload;
            if (inPayload) {
                changed[byte] = static_cast<char>(changed[byte] ^ 0xFF);
            }
            bool fails;
            if (kind == FileChunkCrc::Tail) {
                fails = byte == payload.size() || byte >= payload.size() + 4 || inPayload;
            } else {
                fails = (IndexWriter::crc(changed) >> 24) != rec.status1;
            }
            FileChunkAdapter reader;
            ASSERT_EQ(open(reader), 0);
            long long payloadLen = 0;
            ASSERT_EQ(reader.prepareChunkIndexOffset(off, true, payloadLen, 32768), 0);
            std::vector<int64_t> got;
            EXPECT_EQ(readAll(reader, got), fails ? -1 : 0) << static_cast<int>(kind) << " byte " << byte;
            EXPECT_EQ(lastError(), fails ? 8 : 0);
            // Without the check the same record reads to its end.
            ASSERT_EQ(reader.prepareChunkIndexOffset(off, false, payloadLen, 32768), 0);
            EXPECT_EQ(readAll(reader, got), 0);
            // Flipping the same byte again restores the file for the next iteration.
            flipByte(fcPath(2), off + static_cast<long long>(byte));
        }
    }
}

TEST_F(FileChunkTest, SettingSwitchesRecordCrcOff)
{
    IndexImage image = writeIndex({fileChunkRecord(chunkListPayload({1, 2, 3}), FileChunkCrc::Tail)});
    flipByte(fcPath(2), image.recordOffsets[0] + 3);
    FileChunkAdapter reader;
    // Clearing this setting before open disables record CRC checks, so the payload byte flipped at
    // offset 3 reads through with no error.
    reader._setting.flags[1] = 0;
    ASSERT_EQ(open(reader), 0);
    long long payloadLen = 0;
    ASSERT_EQ(reader.prepareChunkIndexOffset(image.recordOffsets[0], true, payloadLen, 8), 0);
    std::vector<int64_t> got;
    EXPECT_EQ(readAll(reader, got), 0);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(lastError(), 0);
}

TEST_F(FileChunkTest, LongListsInBatchesAndSeeks)
{
    std::vector<int64_t> offsets = chunkOffsets(5000, 1);
    IndexImage image = writeIndex({fileChunkRecord(chunkListPayload(offsets), FileChunkCrc::Tail)});
    FileChunkAdapter reader;
    ASSERT_EQ(open(reader), 0);
    long long payloadLen = 0;
    LogTail log;
    // A batch size of 12 is refused with a logged message, while 32768 then reads all 5000
    // entries.
    EXPECT_EQ(reader.prepareChunkIndexOffset(image.recordOffsets[0], true, payloadLen, 12), -1);
    EXPECT_TRUE(log.contains("Invalid parameters[12]"));
    ASSERT_EQ(reader.prepareChunkIndexOffset(image.recordOffsets[0], true, payloadLen, 32768), 0);
    std::vector<int64_t> got;
    ASSERT_EQ(readAll(reader, got), 0);
    EXPECT_EQ(got, offsets);

    ASSERT_EQ(reader.prepareChunkIndexOffset(image.recordOffsets[0], true, payloadLen, 32768), 0);
    long long v = 0;
    // After 4100 reads the reader sits at entry 4100, and the last value read is offsets[4099].
    for (int i = 0; i < 4100; ++i) {
        ASSERT_EQ(reader.readChunkIndexOffset(v), 8);
    }
    EXPECT_EQ(v, offsets[4099]);
    // The seek is relative (second argument 1): 4100 - 4097 lands on entry 3, which reaches back
    // beyond any batch of 4096 entries. Reading entries 3 and 4 leaves the position at 5.
    EXPECT_GE(reader.seekChunkIndexOffset(-4097, 1), 0);
    ASSERT_EQ(reader.readChunkIndexOffset(v), 8);
    EXPECT_EQ(v, offsets[3]);
    ASSERT_EQ(reader.readChunkIndexOffset(v), 8);
    EXPECT_EQ(v, offsets[4]);
    // 5 + 4000 gives entry 4005; after reading it the position is 4006, so the +1000 seek below
    // would reach 5006, past the 5000 entries, and fails.
    EXPECT_GE(reader.seekChunkIndexOffset(4000, 1), 0);  // forward, past the buffer
    ASSERT_EQ(reader.readChunkIndexOffset(v), 8);
    EXPECT_EQ(v, offsets[4005]);
    EXPECT_EQ(reader.seekChunkIndexOffset(1000, 1), -1);
    EXPECT_TRUE(log.contains("Error: seekChukIndexOffset out of range"));
    // An absolute seek to 0 is refused as well, and neither failed seek sets an error code.
    EXPECT_EQ(reader.seekChunkIndexOffset(0, 0), -1);
    EXPECT_EQ(lastError(), 0);
}

// Conversion callback for the reader: it counts calls through its opaque argument, adds 1000 to
// the offset in place and fails on 666.
int addThousand(void* calls, long long& offset)
{
    ++*static_cast<int*>(calls);
    if (offset == 666) {
        return -1;
    }
    offset += 1000;
    return 0;
}

TEST_F(FileChunkTest, ConversionAppliesToEveryEntry)
{
    IndexImage image = writeIndex({fileChunkRecord(chunkListPayload({1, 2, 3}), FileChunkCrc::Tail),
                                   fileChunkRecord(chunkListPayload({4, 666, 5}), FileChunkCrc::Tail)});
    FileChunkAdapter reader;
    ASSERT_EQ(open(reader), 0);
    int calls = 0;
    // The callback runs on each entry as it is read, so three entries give three calls and 1, 2, 3
    // come back as 1001, 1002, 1003.
    reader._transferFunc = addThousand;
    reader._transferArg = &calls;
    long long payloadLen = 0;
    ASSERT_EQ(reader.prepareChunkIndexOffset(image.recordOffsets[0], true, payloadLen, 32768), 0);
    std::vector<int64_t> got;
    ASSERT_EQ(readAll(reader, got), 0);
    EXPECT_EQ(got, (std::vector<int64_t>{1001, 1002, 1003}));
    EXPECT_EQ(calls, 3);
    LogTail log;
    ASSERT_EQ(reader.prepareChunkIndexOffset(image.recordOffsets[1], true, payloadLen, 32768), 0);
    // In the second list the 666 entry makes the callback fail, which fails the read and logs the
    // offset it could not convert.
    EXPECT_EQ(readAll(reader, got), -1);
    EXPECT_TRUE(log.contains("Error: query final chunk-index offset for [666] failed"));
}

TEST_F(FileChunkTest, RandomReadsAndRecordCrc)
{
    std::string payload = deterministicBytes(5, 100);
    IndexImage image = writeIndex({fileChunkRecord(payload, FileChunkCrc::StatusByte)});
    FileChunkAdapter reader;
    ASSERT_EQ(open(reader), 0);
    unsigned int crc = 0;
    // For a status-byte record, calculateRecordCrc yields the full CRC of the payload, the same
    // value whose top byte is stored as status1.
    ASSERT_EQ(reader.calculateRecordCrc(image.recordOffsets[0], crc), 0);
    EXPECT_EQ(crc, IndexWriter::crc(payload));
    long long payloadLen = 0;
    ASSERT_EQ(reader.prepareRead(image.recordOffsets[0], true, payloadLen), 0);
    char buf[10];
    // readFrom needs the whole range inside the payload: 90 + 10 ends exactly at 100, while 91 +
    // 10 would overrun and returns -1.
    ASSERT_EQ(reader.readFrom(90, buf, 10), 0);
    EXPECT_EQ(std::string(buf, 10), payload.substr(90));
    EXPECT_EQ(reader.readFrom(91, buf, 10), -1);
    // readFrom left the sequential position at 0, so the relative seek lands at 50.
    EXPECT_EQ(reader.intraSeek(50, 1), 50);
    EXPECT_EQ(reader.read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), payload.substr(50, 10));
    EXPECT_TRUE(reader.checkCurRecord());
    std::list<std::string> paths;
    // The record sits in the single unparted file, so exactly one path is listed.
    ASSERT_EQ(reader.getIndexPath(image.recordOffsets[0], payloadLen, paths), 0);
    EXPECT_EQ(paths, std::list<std::string>{fcPath(2)});
}

TEST_F(FileChunkTest, DamageAndForeignVersions)
{
    // A tail flag on a record too short for its tail.
    IndexRecordLayout shortRec = IndexRecordLayout::of("abc");
    // Status byte 0x02 marks a tail, but a 3-byte payload has no room for one; prepareRead fails
    // with error code 8.
    shortRec.status0 = 0x02;
    IndexImage image = writeIndex({shortRec});
    FileChunkAdapter reader;
    ASSERT_EQ(open(reader), 0);
    long long payloadLen = 0;
    EXPECT_EQ(reader.prepareRead(image.recordOffsets[0], true, payloadLen), -1);
    EXPECT_EQ(lastError(), 8);

    // Without dividers no record can be prepared.
    ImgErrorCode::clearError();
    // The same file written without dividers opens fine, but every prepareRead fails.
    image = writeIndex({IndexRecordLayout::of(chunkListPayload({1}))}, 1, 0, 0, false);
    LogTail log;
    FileChunkAdapter plain;
    ASSERT_EQ(open(plain), 0);
    EXPECT_EQ(plain.prepareRead(image.recordOffsets[0], true, payloadLen), -1);
    EXPECT_TRUE(log.contains("Error: try to get divider but no divider"));

    ImgErrorCode::clearError();
    // Version 0.5 is refused at open with error code 8.
    writeIndex({fileChunkRecord(chunkListPayload({1}), FileChunkCrc::Tail)}, 0, 5);
    FileChunkAdapter older;
    EXPECT_EQ(open(older), -1);
    EXPECT_TRUE(log.contains("Error: get index version failed"));
    EXPECT_EQ(lastError(), 8);

    ImgErrorCode::clearError();
    IndexRecordLayout damaged = fileChunkRecord(chunkListPayload({7, 8}), FileChunkCrc::Tail);
    damaged.stored[17] = static_cast<char>(damaged.stored[17] ^ 0xFF);
    // Minor 3 under major 1 opens as a future version, reported as VERSION_10. Its damaged record
    // still reads through, as the comment below states.
    image = writeIndex({damaged}, 1, 3);
    FileChunkAdapter future;
    ASSERT_EQ(open(future), 0);
    EXPECT_TRUE(future.isFutureVersion());
    EXPECT_EQ(future.version(), FileChunkAdapter::VERSION_10);
    ASSERT_EQ(future.prepareChunkIndexOffset(image.recordOffsets[0], true, payloadLen, 32768), 0);
    std::vector<int64_t> got;
    EXPECT_EQ(readAll(future, got), 0);  // future records are never checked
    EXPECT_EQ(got, (std::vector<int64_t>{7, 8}));

    FileChunkAdapter writer;
    // Asking for a concrete version in read mode fails open; the log shows that version as 2.
    EXPECT_EQ(writer.open(repo_, target_, ImgGuard::FileChunk(2, -777), 0, 0, FileChunkAdapter::MODE_READ,
                          FILE_INDEX_DB_OPEN_READ, nullptr, FileChunkAdapter::VERSION_10),
              -1);
    EXPECT_TRUE(log.contains("Error: try to set index version[2] in readonly mode"));
    FileChunkAdapter closed;
    // A reader that was never opened can neither prepare a record nor report a valid one.
    EXPECT_EQ(closed.prepareRead(72, true, payloadLen), -1);
    EXPECT_FALSE(closed.checkCurRecord());
    // checkHeaderCRC passes for index 5, which was never written, and getIndexVer on that same
    // unwritten path returns 2.
    EXPECT_TRUE(FileChunkAdapter::checkHeaderCRC(SeqIdQueryFunc(), repo_, target_, 5));  // absent
    EXPECT_EQ(FileChunkAdapter::getIndexVer(SeqIdQueryFunc(), fcPath(5)), 2);
}

}  // namespace
