// The pool writer checked against bytes written out by hand from the format
// (CRCs and digests computed outside the project).

#include <gtest/gtest.h>

#include <string>

#include "support/file_util.h"
#include "support/pool_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(PoolWriterSelfTest, BucketPaths)
{
    EXPECT_EQ(PoolWriter::bucketRelativePath(0), "Pool/0/0/0");
    EXPECT_EQ(PoolWriter::bucketRelativePath(2049), "Pool/0/1/1");
    EXPECT_EQ(PoolWriter::bucketRelativePath(123456789), "Pool/58/889/1301");
    EXPECT_EQ(PoolWriter::bucketRelativePath(2147483647), "Pool/1023/1023/2047");
}

TEST(PoolWriterSelfTest, OldBucketCarriesTheChecksumAheadOfTheBytes)
{
    BucketLayout desc;
    desc.id = 2049;
    desc.version = BucketVersion::V01;
    desc.imgVerId = 3;
    desc.chunks = {BucketChunk::plain("abc"), BucketChunk::plain("de")};
    TempDir tmp;
    WrittenBucket b = PoolWriter::writeBucket(tmp.path() + "/Pool", desc);
    EXPECT_EQ(b.indexPath, tmp.path() + "/Pool/0/1/1.index");
    EXPECT_EQ(hex(readFileBytes(b.dataPath).substr(0, 19)), "900150983cd24fb0d6963f7d28e17f72" "616263");
    EXPECT_EQ(b.data.size(), 16u + 3 + 16 + 2);
    const std::string index = readFileBytes(b.indexPath);
    EXPECT_EQ(hex(index.substr(4, 16)), "00000000" "00000001" "000000000000000c");  // 0.1, 12 bytes
    EXPECT_EQ(hex(index.substr(37, 4)), "00000003");
    EXPECT_EQ(hex(index.substr(64)), "00000003" "00000000" "00000000" "00000002" "00000013" "00000000");
    ASSERT_EQ(b.entries.size(), 2u);
    EXPECT_EQ(b.entries[1].indexOffset, 76);
    EXPECT_EQ(b.entries[1].bucketOffset, 19);
}

TEST(PoolWriterSelfTest, NewestBucketWithEntryTails)
{
    BucketChunk c;
    c.stored = std::string("\x00\x00\x00\x05", 4);
    c.origLength = 9;
    for (int i = 0; i < 16; ++i) {
        c.checksum.push_back(static_cast<char>(i));
    }
    BucketLayout desc;
    desc.version = BucketVersion::V21;
    desc.entryTail = true;
    desc.compType = 4;
    desc.chunks = {c, c};
    WrittenBucket b = PoolWriter::buildBucket(desc);
    EXPECT_EQ(b.entries[1].bucketOffset, 8);  // 4 stored bytes and the 4-byte tail
    EXPECT_EQ(static_cast<unsigned char>(b.index.bytes[28]), 0x0a);  // tail flag and header CRC
    EXPECT_EQ(static_cast<unsigned char>(b.index.bytes[41]), 4);
    const std::string first = b.index.bytes.substr(64, 32);
    EXPECT_EQ(hex(first.substr(0, 12)), "00000004" "00000000" "00000009");
    // A record with write length 5, offset 7, length 9 and checksum 00..0f has CRC f4620644.
    BucketChunk d = c;
    d.stored = "12345";
    d.origLength = 9;
    BucketLayout one;
    one.version = BucketVersion::V20;
    one.chunks = {BucketChunk::plain("xy"), d};
    one.chunks[0].stored = "1234567";
    WrittenBucket e = PoolWriter::buildBucket(one);
    EXPECT_EQ(hex(e.index.bytes.substr(64 + 32, 32)),
              "00000005" "00000007" "00000009" "000102030405060708090a0b0c0d0e0f" "f4620644");
}

TEST(PoolWriterSelfTest, ZeroChunksHaveTheDigestOfZerosAndGarbageBytes)
{
    BucketChunk z = BucketChunk::zeros(32768, 100, 7);
    EXPECT_EQ(hex(z.checksum), "bb7df04e1b0a2570657527a7e108ae23");
    EXPECT_EQ(z.origLength, 32768);
    EXPECT_EQ(z.stored.size(), 100u);
    EXPECT_EQ(z.stored.find('\0'), std::string::npos);
}

TEST(PoolWriterSelfTest, ChunkIndexRecordsAndCitation)
{
    EXPECT_EQ(hex(PoolWriter::chunkIndexRecord(ChunkIndexVersion::V10, [] {
                  ChunkIndexEntry e = ChunkIndexEntry::citing(4096);
                  e.intraCiteCount = 2;
                  e.refCount = 3;
                  return e;
              }())),
              "01" "0000000000001000" "0000000000000002" "0000000000000003" "bbb012bc");
    ChunkIndexEntry plain = ChunkIndexEntry::bucket(2049, 76);
    plain.modeExtraBits = 0xFE;
    std::string rec = PoolWriter::chunkIndexRecord(ChunkIndexVersion::V10, plain);
    EXPECT_EQ(hex(rec.substr(0, 9)), "fe" "00000801" "0000004c");
    EXPECT_EQ(hex(PoolWriter::chunkIndexRecord(ChunkIndexVersion::V01, ChunkIndexEntry::bucket(5, 64))),
              "00000005" "00000040" "00000001" "00000000");

    ChunkIndexLayout desc;
    desc.version = ChunkIndexVersion::V02;
    desc.divider = true;
    desc.entries = {ChunkIndexEntry::bucket(0, 64), ChunkIndexEntry::bucket(0, 96)};
    TempDir tmp;
    IndexImage image = PoolWriter::writeChunkIndex(tmp.path() + "/t", desc);
    EXPECT_EQ(image.recordOffsets, (std::vector<int64_t>{68, 88}));
    EXPECT_EQ(readFileBytes(tmp.path() + "/t/Pool/chunk_index"), image.bytes);
}

}  // namespace
