// The index writer checked against bytes written out by hand from the format.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "support/file_util.h"
#include "support/index_writer.h"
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

TEST(IndexWriterSelfTest, HeaderBytes)
{
    IndexFileLayout desc;
    desc.major = 1;
    desc.minor = 2;
    desc.fixedLength = 29;
    desc.divider = true;
    desc.partSize = 0x800000;
    desc.imgVerId = 5;
    desc.compType = 4;
    std::string h = IndexWriter::header(desc, 0x1234);
    ASSERT_EQ(h.size(), 64u);
    EXPECT_EQ(hex(h.substr(0, 60)),
              "7053a86e"                          // magic, little-endian
              "00000001" "00000002"               // version 1.2
              "000000000000001d"                  // record length 29
              "0000000000001234"                  // end offset
              "09"                                // divider and header CRC
              "0000000000800000"                  // part size
              "00000005" "04"                     // image version id, compression
              "0000000000000000" "00000000000000000000");
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(h.data()), 60);
    EXPECT_EQ(hex(h.substr(60)), hex(std::string{static_cast<char>(crc >> 24), static_cast<char>(crc >> 16),
                                                  static_cast<char>(crc >> 8), static_cast<char>(crc)}));
}

TEST(IndexWriterSelfTest, FramingAndParts)
{
    IndexFileLayout desc;
    desc.divider = true;
    IndexRecordLayout rec = IndexRecordLayout::of("xyz");
    rec.status0 = 1;
    rec.status1 = 2;
    desc.records = {rec};
    IndexImage image = IndexWriter::build(desc);
    EXPECT_EQ(hex(image.bytes.substr(64)), "a93b0102" "00000003" "78797a");
    EXPECT_EQ(image.recordOffsets, std::vector<int64_t>{72});
    EXPECT_EQ(image.endOffset, 75);

    EXPECT_EQ(IndexWriter::partRelativePath(4095), "4095.idx");
    EXPECT_EQ(IndexWriter::partRelativePath(4096), "1/4096.idx");
    EXPECT_EQ(IndexWriter::partRelativePath(4194303), "1023/4194303.idx");
    EXPECT_EQ(IndexWriter::partRelativePath(4194304), "1/0/4194304.idx");

    TempDir tmp;
    std::string bytes = deterministicBytes(1, 300);
    IndexWriter::writeBytes(tmp.path() + "/idx", bytes, 128, {1});
    EXPECT_EQ(listTree(tmp.path() + "/idx"), (std::vector<std::string>{"0.idx", "2.idx"}));
    EXPECT_EQ(readFileBytes(tmp.path() + "/idx/2.idx"), bytes.substr(256));
}

TEST(IndexWriterSelfTest, RecordCrcs)
{
    VirtualFileFields f;
    f.fileChunkOffset = fileChunkPosition(2, 72);
    EXPECT_EQ(hex(virtualFileRecordV01(f).substr(0, 8)), "0002000000000048");
    std::string v02 = virtualFileRecordV02(f);
    std::string covered = v02.substr(0, 8) + v02.substr(12, 32) + v02.substr(48, 8);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size()));
    EXPECT_EQ(static_cast<uint32_t>(crc), (static_cast<uint32_t>(static_cast<unsigned char>(v02[44])) << 24) |
                                              (static_cast<uint32_t>(static_cast<unsigned char>(v02[45])) << 16) |
                                              (static_cast<uint32_t>(static_cast<unsigned char>(v02[46])) << 8) |
                                              static_cast<unsigned char>(v02[47]));
    IndexRecordLayout tail = fileChunkRecord("12345678", FileChunkCrc::Tail);
    EXPECT_EQ(tail.status0, 0x02);
    EXPECT_EQ(tail.stored.size(), 16u);
    EXPECT_EQ(tail.stored[8], 't');
    IndexRecordLayout byte = fileChunkRecord("12345678", FileChunkCrc::StatusByte);
    EXPECT_EQ(byte.status0, 0x01);
    EXPECT_EQ(byte.status1, IndexWriter::crc("12345678") >> 24);
}

}  // namespace
