// The record wrappers of every index kind and version decode what the writer
// wrote, and a record CRC fails exactly when a byte it covers changes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/index/bucket_index_record_wrapper.h"
#include "ovrededup/index/chunk_index_record_wrapper.h"
#include "ovrededup/index/file_chunk_record_wrapper.h"
#include "ovrededup/index/record_field.h"
#include "ovrededup/index/virtual_file_record_wrapper.h"
#include "support/index_writer.h"

using namespace TestSupport;

namespace {

// Reads one field through a wrapper getter of the form (buffer, length, out). It expects the
// getter to return 0 and returns the value it wrote.
template <typename T, typename Getter>
T get(Getter getter, const std::string& rec)
{
    // Value-initialised, so a getter that fails without writing leaves a zero or empty value, not
    // garbage.
    T out{};
    EXPECT_EQ(getter(rec.data(), static_cast<int>(rec.size()), out), 0);
    return out;
}

// Every byte of the record flipped in turn: the check fails exactly for the
// covered bytes and the four bytes of the stored CRC at crcPos.
void expectCrcCovers(const std::string& record, int crcPos, const std::function<bool(const char*, int)>& check,
                     const std::function<bool(int)>& covered)
{
    // The intact record must pass first; otherwise every damaged copy would also fail and the
    // sensitivity checks below would mean nothing.
    ASSERT_TRUE(check(record.data(), static_cast<int>(record.size())));
    for (size_t i = 0; i < record.size(); ++i) {
        std::string damaged = record;
        // XOR with 0xFF always changes the byte, whatever its value, so each round really damages
        // exactly one byte.
        damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
        int b = static_cast<int>(i);
        // A byte is sensitive if the covered predicate claims it or if it lies in the four-byte
        // stored CRC at crcPos.
        bool sensitive = covered(b) || (b >= crcPos && b < crcPos + 4);
        EXPECT_EQ(check(damaged.data(), static_cast<int>(damaged.size())), !sensitive)
            << "byte " << i;
    }
}

// Field values sit at the edges of their types so a wrongly sized or wrongly signed read shows up:
// a negative refCount and crtimeSec, a uid near 2^32, an atimeSec wider than 32 bits, and the
// largest valid nanosecond count.
VirtualFileFields sampleFile()
{
    VirtualFileFields f;
    f.fileChunkOffset = fileChunkPosition(3, 0x123456789AB);
    f.refCount = -2;
    f.uid = 0xFFFFFFF0u;
    f.gid = 1026;
    f.atimeSec = 0x1122334455LL;
    f.atimeNSec = 999999999;
    f.crtimeSec = -5;
    f.crtimeNSec = 7;
    f.modVer = 42;
    f.aclOffset = fileChunkPosition(8, 72);
    return f;
}

TEST(RecordWrapper, VirtualFileVersions)
{
    using V01 = VirtualFileRecordWrapperV01;
    using V02 = VirtualFileRecordWrapperV02;
    VirtualFileFields f = sampleFile();
    // V01 getters read both record versions, so the two layouts share every field offset except
    // the slot at 44.
    for (const std::string& rec : {virtualFileRecordV01(f), virtualFileRecordV02(f)}) {
        EXPECT_EQ(get<long long>(V01::getFileChunkOffset, rec), f.fileChunkOffset);
        EXPECT_EQ(get<int>(V01::getRefCount, rec), f.refCount);
        EXPECT_EQ(get<unsigned int>(V01::getUid, rec), f.uid);
        EXPECT_EQ(get<unsigned int>(V01::getGid, rec), f.gid);
        EXPECT_EQ(get<long long>(V01::getAtimeSec, rec), f.atimeSec);
        EXPECT_EQ(get<int>(V01::getAtimeNSec, rec), f.atimeNSec);
        EXPECT_EQ(get<long long>(V01::getCrtimeSec, rec), f.crtimeSec);
        EXPECT_EQ(get<int>(V01::getCrtimeNSec, rec), f.crtimeNSec);
        EXPECT_EQ(get<long long>(V01::getAclOffset, rec), f.aclOffset);
        // 0 means not empty; 56 is the fixed virtual-file record length.
        EXPECT_EQ(V01::isEmptyData(rec.data(), 56), 0);
    }
    EXPECT_EQ(get<int>(V01::getModVer, virtualFileRecordV01(f)), 42);

    std::string v02 = virtualFileRecordV02(f);
    // In V02 the CRC sits at bytes 44..47, and the helper decides which of the other bytes it
    // covers.
    expectCrcCovers(v02, 44, V02::checkCrc, virtualFileV02Covers);
    unsigned int crc = 0;
    ASSERT_EQ(V02::getCrc(v02.data(), 56, crc), 0);
    // The V02 CRC occupies the slot that V01 uses for modVer, so reading modVer from a V02 record
    // returns the CRC bits as an int.
    EXPECT_EQ(static_cast<int>(crc), get<int>(V01::getModVer, v02));
    // The copy keeps every byte except the CRC slot, which stays zero. setCrc must then rebuild
    // exactly the writer's record.
    std::string copy(56, '\0');
    copy.replace(0, 44, v02.substr(0, 44));
    copy.replace(48, 8, v02.substr(48));
    ASSERT_EQ(V02::setCrc(&copy[0], 56), 0);
    EXPECT_EQ(copy, v02);
}

TEST(RecordWrapper, EmptyVirtualFileRecords)
{
    std::string zero(56, '\0');
    // An all-zero record is empty (1), a record with content is not (0), and a wrong length is an
    // error (-1).
    EXPECT_EQ(VirtualFileRecordWrapperV01::isEmptyData(zero.data(), 56), 1);
    VirtualFileFields f;
    f.refCount = 5;
    f.modVer = 9;
    // A record whose only non-zero fields are refCount and modVer still counts as empty, so those
    // fields are left out of the emptiness test.
    EXPECT_EQ(VirtualFileRecordWrapperV01::isEmptyData(virtualFileRecordV01(f).data(), 56), 1);
    f.crtimeNSec = 1;
    // A single non-zero nanosecond field is enough to make the record non-empty.
    EXPECT_EQ(VirtualFileRecordWrapperV02::isEmptyData(virtualFileRecordV02(f).data(), 56), 0);
    EXPECT_EQ(VirtualFileRecordWrapperV01::isEmptyData(zero.data(), 55), -1);
}

TEST(RecordWrapper, ChunkIndexVersions)
{
    std::string v01 = chunkIndexRecordV01(77, 4096, 3, 12);
    EXPECT_EQ(get<int>(ChunkIndexRecordWrapperV01::getBucketId, v01), 77);
    EXPECT_EQ(get<int>(ChunkIndexRecordWrapperV01::getBucketOffset, v01), 4096);
    EXPECT_EQ(get<int>(ChunkIndexRecordWrapperV01::getRefCount, v01), 3);
    EXPECT_EQ(get<int>(ChunkIndexRecordWrapperV01::getModVer, v01), 12);

    // Extreme values: a bucket id of -1 and the largest positive 32-bit offset.
    std::string v02 = chunkIndexRecordV02(-1, 0x7FFFFFFF, 9);
    EXPECT_EQ(get<int>(ChunkIndexRecordWrapperV02::getBucketId, v02), -1);
    EXPECT_EQ(get<int>(ChunkIndexRecordWrapperV02::getBucketOffset, v02), 0x7FFFFFFF);
    EXPECT_EQ(get<int>(ChunkIndexRecordWrapperV02::getRefCount, v02), 9);
    // The V02 CRC at byte 12 covers only bytes 0..7, so damage at bytes 8..11 goes undetected.
    expectCrcCovers(v02, 12, ChunkIndexRecordWrapperV02::checkCrc, [](int b) { return b < 8; });

    std::string v10 = chunkIndexRecordV10(2, 0x01020304, 0x05060708, 0x1122334455667788LL, -3);
    using V10 = ChunkIndexRecordWrapperV10;
    EXPECT_EQ(get<unsigned char>(V10::getMode, v10), 2);
    EXPECT_EQ(get<int>(V10::getBucketId, v10), 0x01020304);
    EXPECT_EQ(get<int>(V10::getBucketOffset, v10), 0x05060708);
    // The cite offset has the bucket id as its high 32 bits and the bucket offset as its low 32
    // bits, so it spans the same bytes 1..8, read big-endian.
    EXPECT_EQ(get<long long>(V10::getCiteOffset, v10), 0x0102030405060708LL);
    EXPECT_EQ(get<long long>(V10::getIntraCiteCount, v10), 0x1122334455667788LL);
    EXPECT_EQ(get<long long>(V10::getDirectRefCount, v10), -3);
    // CRC at byte 25 covers the mode byte and the two bucket fields (bytes 0..8) only; the two
    // 64-bit counts at bytes 9..24 are outside it.
    expectCrcCovers(v10, 25, V10::checkCrc, [](int b) { return b < 9; });
}

TEST(RecordWrapper, BucketIndexVersions)
{
    // Sixteen bytes of checksum, the length that setChecksum insists on below.
    const std::string sum = deterministicBytes(9, 16);
    std::string v01 = bucketIndexRecordV01(100, 200, 3);
    EXPECT_EQ(get<int>(BucketIndexRecordWrapperV01::getWriteLeng, v01), 100);
    EXPECT_EQ(get<int>(BucketIndexRecordWrapperV01::getBucketOffset, v01), 200);
    EXPECT_EQ(get<int>(BucketIndexRecordWrapperV01::getModVer, v01), 3);

    std::string v10 = bucketIndexRecordV10(100, 200, 300, sum);
    EXPECT_EQ(get<int>(BucketIndexRecordWrapperV10::getWriteLeng, v10), 100);
    EXPECT_EQ(get<int>(BucketIndexRecordWrapperV10::getBucketOffset, v10), 200);
    EXPECT_EQ(get<int>(BucketIndexRecordWrapperV10::getChunkLeng, v10), 300);
    EXPECT_EQ(get<std::string>(BucketIndexRecordWrapperV10::getChecksum, v10), sum);

    std::string v20 = bucketIndexRecordV20(100, 200, 300, sum);
    for (auto check : {BucketIndexRecordWrapperV20::checkCrc, BucketIndexRecordWrapperV21::checkCrc}) {
        // V20 and V21 share one layout: 28 data bytes followed by a CRC over all of them.
        expectCrcCovers(v20, 28, check, [](int b) { return b < 28; });
    }
    EXPECT_EQ(get<std::string>(BucketIndexRecordWrapperV21::getChecksum, v20), sum);
    unsigned int compacted = 0;
    // Computes the CRC the record would have after its bucket offset changed to 999, without
    // touching the buffer. It equals the CRC of the 28-byte V10 form with that offset.
    ASSERT_EQ(BucketIndexRecordWrapperV20::getCrcAfterCompact(v20.data(), 32, 999, compacted), 0);
    EXPECT_EQ(compacted, IndexWriter::crc(bucketIndexRecordV10(100, 999, 300, sum)));

    // V10 bytes plus a zero CRC slot. After the refused 15-byte checksum leaves the buffer
    // unchanged, setCrc alone turns it into the V20 record.
    std::string copy = v10 + std::string(4, '\0');
    EXPECT_EQ(BucketIndexRecordWrapperV20::setChecksum(&copy[0], 32, sum.data(), 15), -1);
    ASSERT_EQ(BucketIndexRecordWrapperV20::setCrc(&copy[0], 32), 0);
    EXPECT_EQ(copy, v20);
}

TEST(RecordWrapper, ChunkLists)
{
    std::vector<int64_t> offsets = {64, 93, 0x7FFFFFFFFFFFLL};
    std::string payload = chunkListPayload(offsets);
    // size counts 8-byte offsets, so a length of 24 gives 3. A length of 20 is not a multiple of 8
    // and yields -1.
    EXPECT_EQ(FileChunkRecordWrapper::size(24), 3);
    EXPECT_EQ(FileChunkRecordWrapper::size(20), -1);
    for (int i = 0; i < 3; ++i) {
        long long out = 0;
        ASSERT_EQ(FileChunkRecordWrapper::getChunkIndexOffset(payload.data(), 24, i, out), 0);
        EXPECT_EQ(out, offsets[static_cast<size_t>(i)]);
    }
    long long out = 0;
    // Index 3 is one past the end and -1 is negative; both are rejected, not read.
    EXPECT_EQ(FileChunkRecordWrapper::getChunkIndexOffset(payload.data(), 24, 3, out), -1);
    EXPECT_EQ(FileChunkRecordWrapper::getChunkIndexOffset(payload.data(), 24, -1, out), -1);
}

TEST(RecordWrapper, FieldAccessChecksBufferThenPosition)
{
    TestSupport::LogTail log;
    char buf[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
    int out = -7;
    // Arguments are buffer, actual length, expected length, position and output. Bytes 12..15
    // (0,0,0,5) read big-endian give 5.
    EXPECT_EQ(get32_function(buf, 16, 16, 12, out), 0);
    EXPECT_EQ(out, 5);
    out = -7;
    EXPECT_EQ(get32_function(buf, 16, 16, 13, out), -1);
    // A failed read leaves the output as it was.
    EXPECT_EQ(out, -7);
    EXPECT_TRUE(log.contains("Error: invalid read position [13 + 4 not in 16]"));
    // The length mismatch is reported even though position 13 is also out of range.
    EXPECT_EQ(get32_function(buf, 15, 16, 13, out), -1);
    EXPECT_TRUE(log.contains("Error: invalid buffer size [15 vs. 16]"));
    EXPECT_EQ(get32_function(nullptr, 16, 16, 0, out), -1);
    EXPECT_TRUE(log.contains("Error: null buffer"));
    long long out64 = 0;
    EXPECT_EQ(get64_function(buf, 16, 16, 9, out64), -1);
    EXPECT_TRUE(log.contains("Error: invalid read position [9 + 8 not in 16]"));
    EXPECT_EQ(set64_function(buf, 16, 16, 9, 1), -1);
    EXPECT_TRUE(log.contains("Error: invalid write position [9 + 8 not in 16]"));
    // A negative position is rejected too.
    EXPECT_EQ(set32_function(buf, 16, 16, -1, 1), -1);
    EXPECT_FALSE(VirtualFileRecordWrapperV02::checkCrc(buf, 16));
    // checkCrc with the wrong record length returns false after logging the mismatch against 56.
    EXPECT_TRUE(log.contains("Error: invalid buffer size [16 vs. 56]"));
}

}  // namespace
