// Index IO over real files: one file, and folders of parts with absent and
// short parts, nested part folders and the descriptor window.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/file_index_io.h"
#include "ovrededup/index/index_read_block.h"
#include "support/file_util.h"
#include "support/index_writer.h"

using namespace TestSupport;

namespace {

// Fixture whose helpers build part-folder and single-file readers over
// ImgGuard::VirtualFile(-777), which is the file these tests write at vfPath(), and read through
// them.
class IndexIOTest : public IndexFixture {
protected:
    // The 0 after the part size is the mode. Modes 1 and 2 are refused without a hook (see
    // WriteAccessNeedsAHookAndNothingOpens), so these readers pass nullptr and stay read-only.
    std::unique_ptr<FileSubIndexIO> subIO(long long partSize, const ImgVersionSetting& setting = ImgVersionSetting())
    {
        return std::unique_ptr<FileSubIndexIO>(
            new FileSubIndexIO(repo_, target_, ImgGuard::VirtualFile(-777), partSize, 0, setting, nullptr));
    }
    std::unique_ptr<FileFullIndexIO> fullIO(const ImgVersionSetting& setting = ImgVersionSetting())
    {
        return std::unique_ptr<FileFullIndexIO>(
            new FileFullIndexIO(repo_, target_, ImgGuard::VirtualFile(-777), 0, setting, nullptr));
    }
    // Turns on readBlocks, so that small reads go through kept blocks; the tests that use it check
    // both the bytes returned and how many bytes the process read.
    static ImgVersionSetting withBlocks()
    {
        ImgVersionSetting setting;
        setting.readBlocks = true;
        return setting;
    }
    // The buffer starts as 0x55 bytes rather than zeros. An expected zero then proves that Read
    // wrote it and not that the buffer already held it.
    std::string readSub(FileSubIndexIO& io, long long offset, long long len)
    {
        std::string out(static_cast<size_t>(len), '\x55');
        EXPECT_EQ(io.Read(&out[0], len, offset), 0);
        return out;
    }
};

TEST_F(IndexIOTest, AbsentPartReadsAsZerosAndLeavesNoError)
{
    // Only 64 bytes are written, so only part 0 exists and every later part of 8 MiB is absent.
    const long long part = 8 * 1024 * 1024;
    IndexWriter::writeBytes(vfPath(), deterministicBytes(1, 64), part);
    auto io = subIO(part);
    ASSERT_TRUE(io->IsValid());
    // Offset `part` is the first byte of part 1, which was never written; it must read as zeros
    // with no error set.
    EXPECT_EQ(readSub(*io, part, 32), std::string(32, '\0'));
    EXPECT_EQ(lastError(), 0);
    // An error recorded before stays: the absent part clears only its own.
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "earlier", "");
    // Part 3 is absent too, and the error set just above must still be there after the read.
    EXPECT_EQ(readSub(*io, 3 * part, 8), std::string(8, '\0'));
    EXPECT_EQ(lastError(), 8);
}

TEST_F(IndexIOTest, ReadsAcrossPartsAndShortPartsEndInZeros)
{
    std::string bytes = deterministicBytes(2, 600);  // parts of 256, 256 and 88 bytes
    IndexWriter::writeBytes(vfPath(), bytes, 256);
    auto io = subIO(256);
    ASSERT_TRUE(io->IsValid());
    // Bytes 246..345 cross the end of part 0 at 256, so the open window must span parts 0 and 1.
    EXPECT_EQ(readSub(*io, 246, 100), bytes.substr(246, 100));
    EXPECT_EQ(io->windowFirst(), 0);
    EXPECT_EQ(io->windowLast(), 1);
    // 592 = 512 + 80 lies in part 2, which holds only 88 bytes (512..599): 8 data bytes, then 42
    // zeros for the short part.
    EXPECT_EQ(readSub(*io, 512 + 80, 50), bytes.substr(592, 8) + std::string(42, '\0'));
    // Bytes 10..1009 give the 590 data bytes up to 600, then 410 zeros from the short part 2 and
    // the absent parts after it.
    EXPECT_EQ(readSub(*io, 10, 1000), bytes.substr(10) + std::string(410, '\0'));
}

TEST_F(IndexIOTest, WindowKeepsSharedPartsAndClosesTheRest)
{
    IndexWriter::writeBytes(vfPath(), deterministicBytes(3, 1024), 256);
    auto io = subIO(256);
    ASSERT_TRUE(io->IsValid());
    // 1024 bytes in parts of 256 give parts 0..3. Reading 200..299 opens parts 0 and 1.
    readSub(*io, 200, 100);  // parts 0 and 1
    // Keeps part 1's descriptor so the test can later check that the window slide reuses it rather
    // than reopening it.
    int part1 = io->windowFd(1);
    ASSERT_GE(part1, 0);
    readSub(*io, 260, 10);  // inside the window
    EXPECT_EQ(io->windowFirst(), 0);
    EXPECT_EQ(io->windowLast(), 1);
    // Bytes 500..599 need parts 1 and 2. Part 0 leaves the window, and part 1 must keep the same
    // descriptor.
    readSub(*io, 500, 100);  // parts 1 and 2
    EXPECT_EQ(io->windowFirst(), 1);
    EXPECT_EQ(io->windowLast(), 2);
    EXPECT_EQ(io->windowFd(1), part1);
    // 5 * 256 = 1280 is past the four written parts, so the window becomes part 5 alone and holds
    // the absent marker instead of a descriptor.
    readSub(*io, 5 * 256, 10);  // part 5 alone, absent
    EXPECT_EQ(io->windowFirst(), 5);
    EXPECT_EQ(io->windowLast(), 5);
    EXPECT_EQ(io->windowFd(5), ABSENT_PART_FD);
}

TEST_F(IndexIOTest, NestedPartFoldersAreWhereTheNamingRuleSays)
{
    TestSupport::makeDirs(vfPath());
    // Parts chosen on both sides of the folder boundaries that partRelativePath uses. Each file
    // holds "p" plus the last digit of its part number.
    for (long long part : {0LL, 4095LL, 4096LL, 4194304LL}) {
        std::string path = vfPath() + "/" + IndexWriter::partRelativePath(part);
        TestSupport::makeDirs(path.substr(0, path.rfind('/')));
        TestSupport::writeFileBytes(path, "p" + std::to_string(part % 10));
    }
    // A part size of 2 makes part n cover bytes 2n and 2n+1, exactly the two bytes each file
    // holds.
    auto io = subIO(2);
    ASSERT_TRUE(io->IsValid());
    EXPECT_EQ(readSub(*io, 4095 * 2, 2), "p5");
    EXPECT_EQ(readSub(*io, 4096 * 2, 2), "p6");
    EXPECT_EQ(readSub(*io, 4194304LL * 2, 2), "p4");
    std::list<std::string> paths;
    // Bytes 8191..8192 are the last byte of part 4095 and the first of part 4096, so two paths
    // come back: one at the top and one in folder "1".
    ASSERT_EQ(io->getIndexPath(4095 * 2 + 1, 2, paths), 0);
    EXPECT_EQ(paths, (std::list<std::string>{vfPath() + "/4095.idx", vfPath() + "/1/4096.idx"}));
    // Part 4194304 sits two folders down, under "1/0/".
    EXPECT_EQ(ImgGuard::VirtualFile(4194304).getAbsPath(repo_, target_), vfPath() + "/1/0/4194304.idx");
}

TEST_F(IndexIOTest, PartFolderValidity)
{
    TestSupport::makeDirs(vfPath());
    const struct {
        long long partSize;
        bool valid;
    } rows[] = {{1, false}, {2, true}, {3, false}, {256, true}, {1000, false}, {0, false}, {-8, false}};
    for (const auto& r : rows) {
        EXPECT_EQ(subIO(r.partSize)->IsValid(), r.valid) << r.partSize;
    }
    TestSupport::writeFileBytes(fcPath(1), "x");
    // The file chunk's path is a plain file, so a part-folder reader on it is not valid.
    FileSubIndexIO onFile(repo_, target_, ImgGuard::FileChunk(1, -777), 256, 0, ImgVersionSetting(), nullptr);
    EXPECT_FALSE(onFile.IsValid());
    // The chunk index folder was never created, so the reader on it is not valid.
    FileSubIndexIO missing(repo_, target_, ImgGuard::ChunkIndex(-777), 256, 0, ImgVersionSetting(), nullptr);
    EXPECT_FALSE(missing.IsValid());
}

TEST_F(IndexIOTest, SingleFileIndex)
{
    EXPECT_FALSE(fullIO()->IsValid());  // absent
    std::string bytes = deterministicBytes(4, 100);
    TestSupport::writeFileBytes(vfPath(), bytes);
    auto io = fullIO();
    ASSERT_TRUE(io->IsValid());
    std::string out(30, '\x55');
    // 30 bytes from 90 in a 100-byte file: 10 data bytes, then 20 zeros past the end.
    ASSERT_EQ(io->Read(&out[0], 30, 90), 0);
    EXPECT_EQ(out, bytes.substr(90) + std::string(20, '\0'));
    bool has = false;
    long long span = 0;
    // Offset 99 is the last byte, so data is found and the span is that single byte.
    ASSERT_EQ(io->HasData(99, 1, false, has, span), 0);
    EXPECT_TRUE(has);
    EXPECT_EQ(span, 1);
    // Offset 100 is the end of the file and holds no data.
    ASSERT_EQ(io->HasData(100, 1, true, has, span), 0);
    EXPECT_FALSE(has);
    // A read-only reader refuses Clear, and the file bytes stay as written.
    EXPECT_EQ(io->Clear(0, 10), -1);
    EXPECT_EQ(TestSupport::readFileBytes(vfPath()), bytes);
}

TEST_F(IndexIOTest, SmallReadsNearEachOtherAnswerWhatTheFileHolds)
{
    // Records read forwards, backwards and across the boundaries of the
    // blocks kept for them, in one file and in parts of two sizes.
    const std::string bytes = deterministicBytes(7, 100000);
    struct Read {
        long long offset;
        long long len;
    };
    std::vector<Read> reads;
    // Forward 37-byte reads up to 40000. Consecutive reads share blocks and start at offsets that
    // are not aligned.
    for (long long at = 0; at + 37 <= 40000; at += 37) {
        reads.push_back({at, 37});
    }
    // Backward 29-byte reads from 60000 down to just above 40000, stepping 101, so each read lies
    // before the last one.
    for (long long at = 60000; at > 40000; at -= 101) {
        reads.push_back({at, 29});
    }
    // Around each edge: a short read across it, a 1 KiB read ending at it, and a 1025-byte read
    // starting one byte before it.
    for (long long edge : {16384LL, 32768LL, 65536LL, 98304LL}) {
        reads.push_back({edge - 5, 10});
        reads.push_back({edge - 1024, 1024});
        reads.push_back({edge - 1, 1025});
    }
    // 99990 + 10 ends exactly at the file's end of 100000; the next read runs 20 bytes past it,
    // and the one after lies wholly past it.
    reads.push_back({99990, 10});
    reads.push_back({99990, 30});  // past the end: zeros
    reads.push_back({120000, 8});
    auto expected = [&](const Read& r) {
        // The offset is clamped to the size so that substr does not throw for 120000. The wanted
        // string is then padded with zeros to the read length.
        std::string want = bytes.substr(std::min<size_t>(bytes.size(), static_cast<size_t>(r.offset)),
                                        static_cast<size_t>(r.len));
        return want + std::string(static_cast<size_t>(r.len) - want.size(), '\0');
    };
    // A size of 0 selects the single-file reader; 256 and 65536 write the same bytes as parts.
    for (long long partSize : {0LL, 256LL, 65536LL}) {
        SCOPED_TRACE(partSize);
        // The same path alternates between a plain file and a folder of parts, so each pass
        // removes whatever the last one left.
        TempDir::removeTree(vfPath());
        std::unique_ptr<FileIndexIO> io;
        if (partSize == 0) {
            TestSupport::writeFileBytes(vfPath(), bytes);
            io = fullIO(withBlocks());
        } else {
            IndexWriter::writeBytes(vfPath(), bytes, partSize);
            io = subIO(partSize, withBlocks());
        }
        ASSERT_TRUE(io->IsValid());
        for (const Read& r : reads) {
            SCOPED_TRACE(r.offset);
            std::string out(static_cast<size_t>(r.len), '\x55');
            ASSERT_EQ(io->Read(&out[0], r.len, r.offset), 0);
            EXPECT_TRUE(out == expected(r));
        }
    }
}

// The bytes this process has read from files so far.
long long bytesRead()
{
    // rchar in Linux's /proc/self/io counts the bytes this process has passed through read calls;
    // -1 tells the caller the field is missing.
    const std::string io = readFileBytes("/proc/self/io");
    const size_t at = io.find("rchar: ");
    return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

TEST_F(IndexIOTest, BlocksShrinkForRecordsLookedUpOutOfOrderAndServeRecordsInOrder)
{
    // Records of 16 bytes; each looked up as a record reader does: its fields
    // back to front, then its body; at places all over the file, then in order.
    const long long size = 4 << 20;
    // A 4 MiB file of 16-byte records.
    const std::string bytes = deterministicBytes(9, static_cast<size_t>(size));
    TestSupport::writeFileBytes(vfPath(), bytes);
    auto io = fullIO(withBlocks());
    ASSERT_TRUE(io->IsValid());
    ASSERT_GE(bytesRead(), 0) << "no read count in /proc/self/io";
    auto lookUp = [&](long long at) {
        std::string out(8, '\0');
        // Field reads at +4..7, +2..3 and +0..1, then the body at +8..15: four small reads per
        // record, which land near each other.
        for (const std::pair<long long, long long>& r : {std::make_pair(4LL, 4LL), std::make_pair(2LL, 2LL),
                                                         std::make_pair(0LL, 2LL), std::make_pair(8LL, 8LL)}) {
            ASSERT_EQ(io->Read(&out[0], r.second, at + r.first), 0);
            EXPECT_TRUE(out.compare(0, static_cast<size_t>(r.second), bytes, static_cast<size_t>(at + r.first),
                                    static_cast<size_t>(r.second)) == 0);
        }
    };
    const int records = 2000;
    long long before = bytesRead();
    for (int i = 0; i < records; ++i) {
        // Steps of 7919 records scatter the lookups. The modulus 4194240 is a multiple of 16, so
        // each start stays on a record boundary (i = 1 gives 126704).
        lookUp((static_cast<long long>(i) * 7919 * 16) % (size - 64));
    }
    // About a small block for each: not a full one.
    EXPECT_LT(bytesRead() - before, records * 2 * IndexReadBlock::kMinBlockBytes);
    before = bytesRead();
    // Records 0..1999 in order, with the same per-record bound.
    for (long long at = 0; at < records * 16; at += 16) {
        lookUp(at);
    }
    EXPECT_LT(bytesRead() - before, records * 2 * IndexReadBlock::kMinBlockBytes);

    // Records read front to back, one after the other: a block serves many.
    before = bytesRead();
    std::string out(16, '\0');
    // 1 MiB of 16-byte reads from the middle of the file. Reading under 2 MiB in total requires
    // blocks that serve many consecutive records rather than one read per record.
    for (long long at = size / 2; at < size / 2 + 64 * 16 * 1024; at += 16) {
        ASSERT_EQ(io->Read(&out[0], 16, at), 0);
    }
    EXPECT_LT(bytesRead() - before, 2 * 64 * 16 * 1024);
}

TEST_F(IndexIOTest, AFileGrowingOrCutShortUnderSmallReadsShowsItsBytes)
{
    const std::string bytes = deterministicBytes(8, 3000);
    // The file starts 1000 bytes long, and the first read keeps a block of it.
    TestSupport::writeFileBytes(vfPath(), bytes.substr(0, 1000));
    auto io = fullIO(withBlocks());
    ASSERT_TRUE(io->IsValid());
    std::string out(20, '\x55');
    ASSERT_EQ(io->Read(&out[0], 20, 10), 0);
    EXPECT_EQ(out, bytes.substr(10, 20));
    // Bytes added after the block was read are read from the file.
    TestSupport::writeFileBytes(vfPath(), bytes);
    // Offset 1500 lies past the old end, so it must come from the file as it is now and not as
    // zeros.
    ASSERT_EQ(io->Read(&out[0], 20, 1500), 0);
    EXPECT_EQ(out, bytes.substr(1500, 20));
    // Bytes 990..1009 cross the old end at 1000 and must show the new bytes after it.
    ASSERT_EQ(io->Read(&out[0], 20, 990), 0);
    EXPECT_EQ(out, bytes.substr(990, 20));
    // A reader opened on a file cut short sees zeros past its new end.
    ASSERT_EQ(truncate(vfPath().c_str(), 2005), 0);
    auto cut = fullIO(withBlocks());
    ASSERT_EQ(cut->Read(&out[0], 20, 1995), 0);
    EXPECT_EQ(out, bytes.substr(1995, 10) + std::string(10, '\0'));
    ASSERT_EQ(cut->Read(&out[0], 20, 1000), 0);
    EXPECT_EQ(out, bytes.substr(1000, 20));
}

TEST_F(IndexIOTest, WriteAccessNeedsAHookAndNothingOpens)
{
    TestSupport::writeFileBytes(vfPath(), deterministicBytes(5, 100));
    LogTail log;
    for (int mode : {1, 2}) {
        // Modes 1 and 2 with a null hook are both refused at construction, and the refusal is
        // logged.
        FileFullIndexIO io(repo_, target_, ImgGuard::VirtualFile(-777), mode, ImgVersionSetting(), nullptr);
        EXPECT_FALSE(io.IsValid());
    }
    EXPECT_TRUE(log.contains("Error: write action without FileHook"));
}

TEST_F(IndexIOTest, HasDataLooksAtTheCurrentPartSize)
{
    // Only 100 bytes, all in part 0 of 256; every later part is absent.
    IndexWriter::writeBytes(vfPath(), deterministicBytes(6, 100), 256);
    auto io = subIO(256);
    bool has = false;
    ASSERT_EQ(io->HasData(50, 10, false, has), 0);
    EXPECT_TRUE(has);
    // Offset 150 is inside part 0's span but past its 100 written bytes, so HasData follows the
    // part file's real size, not the part size.
    ASSERT_EQ(io->HasData(150, 10, false, has), 0);
    EXPECT_FALSE(has);
    // Part 1 is absent: no data and no error.
    ASSERT_EQ(io->HasData(300, 10, false, has), 0);  // part 1 absent
    EXPECT_FALSE(has);
    EXPECT_EQ(lastError(), 0);
}

TEST_F(IndexIOTest, MappingFallsBackToAHeapCopyWhereFilesCannotBeMapped)
{
    std::string expected = TestSupport::readFileBytes("/proc/self/cmdline").substr(0, 4);
    // A /proc file, which the mapper cannot map (the test expects a heap copy). Its first four
    // bytes are compared with a plain read.
    int fd = open("/proc/self/cmdline", O_RDONLY);
    ASSERT_GE(fd, 0);
    MemMapper mapper;
    void* p = mapper.mmap(fd, 0, 0, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(mapper.isHeapCopy());
    EXPECT_EQ(std::string(static_cast<char*>(p), 4), expected);
    // Releasing a heap copy succeeds and clears the address.
    EXPECT_TRUE(mapper.munmap());
    EXPECT_EQ(mapper.address(), nullptr);
    close(fd);
}

}  // namespace
