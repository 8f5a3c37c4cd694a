// The virtual-file reader over writer-made indexes of both record versions,
// one file and parts, with damaged records and foreign versions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/virtual_file_adapter.h"
#include "support/index_writer.h"

using namespace TestSupport;

namespace {

// Builds virtual-file indexes with the test writer and opens a reader over them; writeIndex and
// open must be called with the same partSize.
class VirtualFileTest : public IndexFixture {
protected:
    // Ten records: record 0 has a zero fileChunkOffset, only i%3==0 records carry an ACL offset,
    // and refCount is i+1, so no record is empty.
    static std::vector<VirtualFileFields> files()
    {
        std::vector<VirtualFileFields> out;
        for (int i = 0; i < 10; ++i) {
            VirtualFileFields f;
            // Positions vary across eight file-chunk files and several offsets, so no two records
            // decode alike.
            f.fileChunkOffset = i == 0 ? 0 : fileChunkPosition(1 + i % 8, 72 + 40 * i);
            f.refCount = i + 1;
            f.uid = 1000u + static_cast<uint32_t>(i);
            f.gid = 100u;
            f.atimeSec = 1600000000LL + i;
            f.atimeNSec = 1000 * i;
            f.crtimeSec = 1600000000LL - i;
            f.crtimeNSec = 7 * i;
            f.modVer = 3 * i;
            f.aclOffset = i % 3 == 0 ? fileChunkPosition(2, 72 + i) : 0;
            out.push_back(f);
        }
        return out;
    }
    IndexImage writeIndex(int minor, long long partSize = 0, bool divider = false)
    {
        IndexFileLayout desc;
        desc.minor = minor;
        desc.fixedLength = 56;
        desc.divider = divider;
        desc.partSize = partSize;
        for (const VirtualFileFields& f : files()) {
            desc.records.push_back(
                IndexRecordLayout::of(minor == 1 ? virtualFileRecordV01(f) : virtualFileRecordV02(f)));
        }
        return IndexWriter::write(vfPath(), desc);
    }
    int open(VirtualFileAdapter& reader, int partSize = 0)
    {
        // A read-only open. A part size of 0 means a single file; any other value must match the
        // size the index was written with.
        return reader.open(repo_, target_, ImgGuard::VirtualFile(-777), partSize, 0, VirtualFileAdapter::MODE_READ,
                           nullptr);
    }
};

TEST_F(VirtualFileTest, BothVersionsDecodeEveryField)
{
    for (int minor : {1, 2}) {
        for (long long partSize : {0LL, 256LL}) {
            for (bool divider : {false, true}) {
                SCOPED_TRACE("0." + std::to_string(minor) + " parts " + std::to_string(partSize) + " divider " +
                             std::to_string(divider));
                // Removes the previous round's index, since a layout with a different part size
                // would leave stale files behind.
                TempDir::removeTree(vfPath());
                IndexImage image = writeIndex(minor, partSize, divider);
                VirtualFileAdapter reader;
                ASSERT_EQ(open(reader, static_cast<int>(partSize)), 0);
                EXPECT_EQ(reader.version(), minor);
                EXPECT_FALSE(reader.isFutureVersion());
                std::vector<VirtualFileFields> expected = files();
                for (size_t i = 0; i < expected.size(); ++i) {
                    const VirtualFileFields& f = expected[i];
                    VirtualFileRecord r;
                    ASSERT_EQ(reader.getVirtualFileInfo(image.recordOffsets[i], true, r), 0) << i;
                    EXPECT_TRUE(r.hasFileChunkOffset && r.hasRefCount && r.hasMeta && r.hasAclOffset);
                    EXPECT_EQ(r.fileChunkOffset, f.fileChunkOffset);
                    EXPECT_EQ(r.refCount, f.refCount);
                    EXPECT_EQ(r.uid, f.uid);
                    EXPECT_EQ(r.gid, f.gid);
                    EXPECT_EQ(r.atimeSec, f.atimeSec);
                    EXPECT_EQ(r.atimeNSec, f.atimeNSec);
                    EXPECT_EQ(r.crtimeSec, f.crtimeSec);
                    EXPECT_EQ(r.crtimeNSec, f.crtimeNSec);
                    EXPECT_EQ(r.aclOffset, f.aclOffset);
                    // Only V01 stores modVer. A V02 record reports it absent with -1, and only V02
                    // records get their CRC checked.
                    EXPECT_EQ(r.hasModVer, minor == 1);
                    EXPECT_EQ(r.modVer, minor == 1 ? f.modVer : -1);
                    EXPECT_EQ(r.crcChecked, minor == 2);
                }
                VirtualFileRecord past;
                LogTail log;
                // Reading at the end offset returns -2, not -1: running past the last record is
                // quiet, with no log line and no error code.
                EXPECT_EQ(reader.getVirtualFileInfo(image.endOffset, true, past), -2);
                EXPECT_FALSE(past.hasFileChunkOffset);
                EXPECT_EQ(log.mine(), "");
                EXPECT_EQ(lastError(), 0);
            }
        }
    }
}

TEST_F(VirtualFileTest, RecordCrcFailsExactlyForCoveredBytes)
{
    IndexImage image = writeIndex(2);
    // A middle record, so the damage neither touches the header nor reaches the end of the file.
    const long long off = image.recordOffsets[4];
    for (int byte = 0; byte < 56; ++byte) {
        // Cleared each round so that lastError reflects this byte alone.
        ImgErrorCode::clearError();
        flipByte(vfPath(), off + byte);
        // A fresh reader each round reads the damaged bytes from disk.
        VirtualFileAdapter reader;
        ASSERT_EQ(open(reader), 0);
        VirtualFileRecord r;
        LogTail log;
        // Same rule as the in-memory check: covered bytes plus the stored CRC at 44..47.
        bool sensitive = virtualFileV02Covers(byte) || (byte >= 44 && byte < 48);
        EXPECT_EQ(reader.getVirtualFileInfo(off, true, r), sensitive ? -1 : 0) << byte;
        if (sensitive) {
            // The error location is the index path relative to the repository, joined to the
            // record offset by a colon.
            std::string where = "Config/virtual_file.index:" + std::to_string(off);
            EXPECT_TRUE(log.contains("Bad crc: [" + where + "]")) << byte;
            EXPECT_EQ(lastError(), 8);
            EXPECT_EQ(lastOpt1(), where);
            EXPECT_FALSE(r.crcChecked);
        }
        // Unchecked reads never fail on the CRC.
        EXPECT_EQ(reader.getVirtualFileInfo(off, false, r), 0);
        EXPECT_FALSE(r.crcChecked);
        // Flips the byte back, so each round damages exactly one byte.
        flipByte(vfPath(), off + byte);
    }
}

TEST_F(VirtualFileTest, SettingSwitchesRecordCrcOff)
{
    IndexImage image = writeIndex(2);
    flipByte(vfPath(), image.recordOffsets[1] + 3);
    VirtualFileAdapter reader;
    // Cleared before open, this setting makes checked reads skip the CRC, so the damaged record
    // reads as good.
    reader._setting.flags[1] = 0;
    ASSERT_EQ(open(reader), 0);
    VirtualFileRecord r;
    EXPECT_EQ(reader.getVirtualFileInfo(image.recordOffsets[1], true, r), 0);
    EXPECT_FALSE(r.crcChecked);
    EXPECT_EQ(lastError(), 0);
}

TEST_F(VirtualFileTest, ZeroRecordsReadAndCountAsEmpty)
{
    IndexFileLayout desc;
    desc.minor = 1;
    desc.fixedLength = 56;
    desc.records = {IndexRecordLayout::of(std::string(56, '\0'))};
    IndexImage image = IndexWriter::write(vfPath(), desc);
    VirtualFileAdapter reader;
    ASSERT_EQ(open(reader), 0);
    VirtualFileRecord r;
    // An all-zero V01 record is a valid read that returns zero fields; it is not treated as an
    // error.
    ASSERT_EQ(reader.getVirtualFileInfo(image.recordOffsets[0], true, r), 0);
    EXPECT_EQ(r.fileChunkOffset, 0);
    EXPECT_EQ(r.modVer, 0);
    EXPECT_FALSE(r.crcChecked);
}

TEST_F(VirtualFileTest, ForeignVersions)
{
    const struct {
        int major, minor;
        long long recordLen;
        int result;
        const char* message;
    } rows[] = {
        {0, 3, 64, 0, nullptr},
        {0, 3, 48, -1, "Error: a future virtual file version with shorter leng[48], current[56]"},
        {0, 0, 56, -1, "Error: unknown version[0.0]"},
        {0, 2, 29, -1, "Error: invalid fixLeng[29]"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.major) + "." + std::to_string(r.minor) + "/" + std::to_string(r.recordLen));
        ImgErrorCode::clearError();
        IndexFileLayout desc;
        desc.major = r.major;
        desc.minor = r.minor;
        desc.fixedLength = r.recordLen;
        VirtualFileFields f = files()[3];
        std::string rec = virtualFileRecordV02(f);
        // Longer records are padded with 0x11; shorter ones are cut, and the CRC slot goes with
        // them.
        rec.resize(static_cast<size_t>(r.recordLen), '\x11');
        // Byte 45 lies inside the CRC at 44..47, so only a reader that skips the check can still
        // read this record.
        rec[45] = static_cast<char>(rec[45] ^ 0xFF);  // a CRC that no future reader checks
        desc.records = {IndexRecordLayout::of(rec)};
        IndexImage image = IndexWriter::write(vfPath(), desc);
        LogTail log;
        VirtualFileAdapter reader;
        EXPECT_EQ(open(reader), r.result);
        // Error 8 is set on every row, even the future version that opens and reads.
        EXPECT_EQ(lastError(), 8);  // the probe records an unknown version even when it reads on
        if (r.message) {
            EXPECT_TRUE(log.contains(r.message)) << log.text();
            EXPECT_TRUE(log.contains("Error: invalid version info"));
            // Version failures point at the header of the index, not at a record.
            EXPECT_EQ(lastOpt1(), vfPath() + ":header");
            continue;
        }
        EXPECT_TRUE(reader.isFutureVersion());
        // A future version is read with the newest known layout, V02, and its record CRC is not
        // checked.
        EXPECT_EQ(reader.version(), VirtualFileAdapter::VERSION_02);
        VirtualFileRecord out;
        ASSERT_EQ(reader.getVirtualFileInfo(image.recordOffsets[0], true, out), 0);
        EXPECT_EQ(out.uid, f.uid);
        EXPECT_FALSE(out.crcChecked);
    }
}

TEST_F(VirtualFileTest, VersionProbe)
{
    // With no index present, the probe reports the newest version and the header CRC check passes.
    EXPECT_EQ(VirtualFileAdapter::getIndexVer(SeqIdQueryFunc(), repo_, target_), 2);  // absent: newest
    EXPECT_TRUE(VirtualFileAdapter::checkHeaderCRC(SeqIdQueryFunc(), repo_, target_));
    VirtualFileAdapter absent;
    // Opening the reader fails, however, because it needs the index file itself.
    EXPECT_EQ(open(absent), -1);  // the record file itself needs the index
    writeIndex(1);
    // This overload takes the index path directly, where the first took repository and target.
    EXPECT_EQ(VirtualFileAdapter::getIndexVer(SeqIdQueryFunc(), vfPath()), 1);
    // Damage at byte 40 leaves the version readable but breaks the header CRC.
    flipByte(vfPath(), 40);
    EXPECT_EQ(VirtualFileAdapter::getIndexVer(SeqIdQueryFunc(), vfPath()), 1);
    EXPECT_FALSE(VirtualFileAdapter::checkHeaderCRC(SeqIdQueryFunc(), repo_, target_));
    EXPECT_EQ(lastError(), 8);
}

TEST_F(VirtualFileTest, ClosedReaderAndWriteSide)
{
    LogTail log;
    VirtualFileAdapter reader;
    VirtualFileRecord r;
    // Any read before open fails with a log line, not a crash.
    EXPECT_EQ(reader.getVirtualFileInfo(64, true, r), -1);
    EXPECT_TRUE(log.contains("Error: index was not opened"));
    IndexImage image = writeIndex(2);
    ASSERT_EQ(open(reader), 0);
    // A reader opened for reading refuses to clear records, and its flushes succeed without
    // writing; the file bytes stay unchanged.
    EXPECT_EQ(reader.clear(image.recordOffsets[0]), -1);
    EXPECT_EQ(reader.updateFlush(), 0);
    EXPECT_EQ(reader.appendFlush(), 0);
    EXPECT_EQ(readFileBytes(vfPath()), image.bytes);
    VirtualFileAdapter writer;
    EXPECT_EQ(writer.open(repo_, target_, ImgGuard::VirtualFile(-777), 0, 0, VirtualFileAdapter::MODE_WRITE,
                          nullptr),
              -1);
    EXPECT_EQ(reader.close(), 0);
    // close resets the reported version to unknown.
    EXPECT_EQ(reader.version(), VirtualFileAdapter::VERSION_UNKNOWN);
}

}  // namespace
