// The 64-byte header read from writer-made files: magic byte order, the CRC
// flag, the unaligned 8-byte fields and reading a header by path.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/file_index_header.h"
#include "support/index_writer.h"

using namespace TestSupport;

namespace {

class HeaderTest : public IndexFixture {
protected:
    // Version 0.2, fixed length 56, image version id 7 and compression type 3. Every other field
    // keeps the writer's defaults, under which the header CRC flag is set and dividers are off, as
    // MagicIsStoredLittleEndian shows.
    IndexFileLayout desc()
    {
        IndexFileLayout s;
        s.major = 0;
        s.minor = 2;
        s.fixedLength = 56;
        s.imgVerId = 7;
        s.compType = 3;
        return s;
    }
    // Loads the header of the file at `path` through a descriptor.
    int load(FileIndexHeader& header, const std::string& path)
    {
        // The descriptor is kept in fd_ so TearDown can close it. Each load overwrites fd_, so a
        // test that loads twice closes the earlier descriptor first.
        fd_ = open(path.c_str(), O_RDONLY);
        return header.Load(fd_, ImgVersionSetting());
    }
    void TearDown() override
    {
        if (fd_ >= 0) {
            close(fd_);
        }
        IndexFixture::TearDown();
    }
    int fd_ = -1;
};

TEST_F(HeaderTest, MagicIsStoredLittleEndian)
{
    IndexWriter::write(vfPath(), desc());
    // The first four bytes carry the magic with its least significant byte first.
    EXPECT_EQ(readFileBytes(vfPath()).substr(0, 4), "\x70\x53\xA8\x6E");
    FileIndexHeader header;
    ASSERT_EQ(load(header, vfPath()), 0);
    int major = -1, minor = -1;
    ASSERT_EQ(header.VersionGet(major, minor), 0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(header.FixLengGet(), 56);
    // Data starts right after the 64-byte header.
    EXPECT_EQ(header.OffsetGet(), 64);
    EXPECT_EQ(header.ImgVerIDGet(), 7);
    EXPECT_EQ(header.CompTypeGet(), 3);
    EXPECT_TRUE(header.HasMode(FileIndexHeader::MODE_HEADER_CRC));
    EXPECT_FALSE(header.HasMode(FileIndexHeader::MODE_DIVIDER));
    EXPECT_TRUE(header.checkHeaderCRC());
}

TEST_F(HeaderTest, BigEndianMagicIsDamage)
{
    IndexFileLayout s = desc();
    s.bigEndianMagic = true;
    IndexWriter::write(vfPath(), s);
    LogTail log;
    FileIndexHeader header;
    // A magic stored byte-reversed fails the load with error code 8 and leaves the header
    // unloaded.
    EXPECT_EQ(load(header, vfPath()), -1);
    EXPECT_EQ(lastError(), 8);
    EXPECT_TRUE(log.contains("Error: header magic not match\n"));
    EXPECT_FALSE(header.isLoaded());
}

TEST_F(HeaderTest, EmptyOrShortIndexFiles)
{
    writeFileBytes(vfPath(), "");
    LogTail log;
    FileIndexHeader empty;
    // An empty file fails without setting an error code, while a header cut to 40 bytes below
    // fails with code 8.
    EXPECT_EQ(load(empty, vfPath()), -1);
    EXPECT_TRUE(log.contains("Error: loading an empty index"));
    EXPECT_EQ(lastError(), 0);

    close(fd_);
    writeFileBytes(vfPath(), IndexWriter::build(desc()).bytes.substr(0, 40));
    FileIndexHeader shortHeader;
    EXPECT_EQ(load(shortHeader, vfPath()), -1);
    EXPECT_EQ(lastError(), 8);
}

TEST_F(HeaderTest, CrcCountsOnlyWithItsFlag)
{
    IndexFileLayout s = desc();
    s.headerCrc = false;
    IndexWriter::write(vfPath(), s);
    // With the CRC flag off, damage at byte 61 still passes the check.
    flipByte(vfPath(), 61);
    FileIndexHeader unchecked;
    ASSERT_EQ(load(unchecked, vfPath()), 0);
    EXPECT_TRUE(unchecked.checkHeaderCRC());
    close(fd_);

    IndexWriter::write(vfPath(), desc());
    // Flipping any byte from 4 to 59 still loads. Every flip except the one at byte 28 then fails
    // checkHeaderCRC and sets code 8.
    for (int byte = 4; byte < 60; ++byte) {
        ImgErrorCode::clearError();
        flipByte(vfPath(), byte);
        FileIndexHeader header;
        ASSERT_EQ(load(header, vfPath()), 0) << byte;
        // Flipping the mode byte clears the CRC flag itself.
        EXPECT_EQ(header.checkHeaderCRC(), byte == 28) << byte;
        EXPECT_EQ(lastError(), byte == 28 ? 0 : 8) << byte;
        close(fd_);
        // Reset after closing so that TearDown does not close the same descriptor again.
        fd_ = -1;
        flipByte(vfPath(), byte);
    }
}

TEST_F(HeaderTest, UnalignedEightByteFields)
{
    IndexFileLayout s = desc();
    s.headerCrc = false;
    s.headerFixedLength = 0x0102030405060708LL;
    s.partSize = 0;
    std::string bytes = IndexWriter::build(s).bytes;
    // The two fields start at bytes 29 and 42, which are not multiples of 8, and are written
    // big-endian. Load must assemble them byte by byte for the getters to return these exact
    // values.
    IndexWriter::putBe64(bytes, 29, 0x1112131415161718ULL);
    IndexWriter::putBe64(bytes, 42, 0x2122232425262728ULL);
    writeFileBytes(vfPath(), bytes);
    FileIndexHeader header;
    ASSERT_EQ(load(header, vfPath()), 0);
    EXPECT_EQ(header.FixLengGet(), 0x0102030405060708LL);
    EXPECT_EQ(header.SubIdxSize(), 0x1112131415161718LL);
    EXPECT_EQ(header.getCrcOffset(), 0x2122232425262728LL);
}

TEST_F(HeaderTest, GettersOfAnUnloadedHeader)
{
    LogTail log;
    FileIndexHeader header;
    int major = 0, minor = 0;
    // Every getter on an unloaded header returns -1 (HasMode returns false) and logs that the
    // header is not loaded.
    EXPECT_EQ(header.VersionGet(major, minor), -1);
    EXPECT_EQ(header.FixLengGet(), -1);
    EXPECT_EQ(header.OffsetGet(), -1);
    EXPECT_FALSE(header.HasMode(0x01));
    EXPECT_EQ(header.SubIdxSize(), -1);
    EXPECT_EQ(header.ImgVerIDGet(), -1);
    EXPECT_EQ(header.CompTypeGet(), -1);
    EXPECT_EQ(header.getCrcOffset(), -1);
    EXPECT_TRUE(log.contains("Error: header unload\n"));
    // OffsetSet fails as well, while unloading a header that was never loaded succeeds.
    EXPECT_EQ(header.OffsetSet(100), -1);
    EXPECT_EQ(header.Unload(), 0);
}

TEST_F(HeaderTest, HeaderInfoByPath)
{
    IndexFileLayout s = desc();
    s.partSize = 256;
    IndexWriter::write(vfPath(), s);
    int major = -1, minor = -1, imgVerId = -1;
    long long fixLen = -1;
    // The header is read by path, with its CRC checked because the fourth argument is true.
    ASSERT_EQ(FileIndex<std::string>::getHeaderInfo(SeqIdQueryFunc(), vfPath(), true, major, minor, fixLen, imgVerId),
              0);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(fixLen, 56);
    EXPECT_EQ(imgVerId, 7);

    // A negative image version id fails after the version and length are stored.
    s.partSize = 0;
    // 0x80000001 read as int32 is negative, which makes the call fail after the version and length
    // are already stored.
    s.imgVerId = static_cast<int32_t>(0x80000001u);
    s.minor = 1;
    IndexWriter::write(fcPath(1), s);
    major = minor = -1;
    fixLen = -1;
    EXPECT_EQ(FileIndex<std::string>::getHeaderInfo(SeqIdQueryFunc(), fcPath(1), false, major, minor, fixLen,
                                                    imgVerId),
              -1);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(fixLen, 56);

    // A bad header CRC fails only when asked, and names the header file.
    flipByte(vfPath() + "/0.idx", 41);
    EXPECT_EQ(FileIndex<std::string>::getHeaderInfo(SeqIdQueryFunc(), vfPath(), false, major, minor, fixLen), 0);
    EXPECT_EQ(lastError(), 0);
    EXPECT_EQ(FileIndex<std::string>::getHeaderInfo(SeqIdQueryFunc(), vfPath(), true, major, minor, fixLen), -1);
    EXPECT_EQ(lastError(), 8);
    EXPECT_EQ(lastOpt1(), vfPath() + "/0.idx");

    // No index was ever written at this path, so the call fails.
    EXPECT_EQ(FileIndex<std::string>::getHeaderInfo(SeqIdQueryFunc(), chunkIndexPath(), false, major, minor, fixLen),
              -1);
}

TEST_F(HeaderTest, HeaderCreateFillsACallerBufferAndMakesTheHeaderRefuseToUnload)
{
    IndexFileLayout s = desc();
    s.divider = true;
    std::string expected = IndexWriter::header(s, 120);
    std::string buf(64, '\x55');
    FileIndexHeader header;
    // A 10-byte buffer is too small for the 64-byte header and is refused. With 64 bytes the
    // buffer ends up byte-for-byte equal to the writer's header for the same fields.
    EXPECT_EQ(header.HeaderCreate(&buf[0], 10, 0, 2, 56, 120, 0x01, 0, 7, 3), -1);
    ASSERT_EQ(header.HeaderCreate(&buf[0], 64, 0, 2, 56, 120, 0x01, 0, 7, 3), 0);
    EXPECT_EQ(buf, expected);
    LogTail log;
    // After HeaderCreate the header refuses to unload and logs a write-action message.
    EXPECT_EQ(header.Unload(), -1);
    EXPECT_TRUE(log.contains("Error: write action in recovery tool"));
}

}  // namespace
