/*
 * Edits written index files in place to damage them, then re-signs records so that a checked field
 * passes. File edits read the whole file, change the bytes and write it back. Record positions
 * pack a file_chunk index number into bits above 48 and a byte offset into the low 48 bits.
 */
#include "support/record_damage.h"

#include <utility>
#include <vector>

#include "support/file_util.h"
#include "support/index_writer.h"

namespace TestSupport {
namespace RecordDamage {

namespace {

const int64_t kOffsetMask = (int64_t(1) << 48) - 1;

uint64_t be64At(const std::string& bytes, int64_t at)
{
    uint64_t value = 0;
    // Big-endian; at() throws out_of_range instead of reading past the end.
    for (int64_t i = at; i < at + 8; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(static_cast<size_t>(i)));
    }
    return value;
}

// The covered ranges are offsets from the record start, joined in order. The CRC field itself lies
// outside them and is written at record + at.
void sign(std::string& bytes, int64_t record, const std::vector<std::pair<int, int>>& covered, int at)
{
    std::string data;
    for (const auto& range : covered) {
        data += bytes.substr(static_cast<size_t>(record + range.first),
                             static_cast<size_t>(range.second - range.first));
    }
    IndexWriter::putBe32(bytes, static_cast<size_t>(record + at), IndexWriter::crc(data));
}

}  // namespace

void editFile(const std::string& path, const std::function<void(std::string&)>& edit)
{
    std::string bytes = readFileBytes(path);
    edit(bytes);
    writeFileBytes(path, bytes);
}

void flipBytes(std::string& bytes, int64_t at, int64_t count)
{
    for (int64_t i = at; i < at + count; ++i) {
        bytes.at(static_cast<size_t>(i)) = static_cast<char>(bytes.at(static_cast<size_t>(i)) ^ 0xFF);
    }
}

int64_t indexEnd(const std::string& part0)
{
    return static_cast<int64_t>(be64At(readFileBytes(part0), 20));
}

void signVirtualFileRecord(std::string& bytes, int64_t record)
{
    // Bytes 8 to 11 and the CRC at 44 to 47 are left out of the CRC.
    sign(bytes, record, {{0, 8}, {12, 44}, {48, 56}}, 44);
}

void signChunkRecordV02(std::string& bytes, int64_t record)
{
    sign(bytes, record, {{0, 8}}, 12);
}

void signChunkRecordV10(std::string& bytes, int64_t record)
{
    sign(bytes, record, {{0, 9}}, 25);
}

void signBucketRecordV20(std::string& bytes, int64_t record)
{
    sign(bytes, record, {{0, 28}}, 28);
}

int64_t withOffset(int64_t position, int64_t offset)
{
    // Keeps the index number in the top 16 bits and puts offset in place of the low 48.
    return (position & ~kOffsetMask) | offset;
}

FileChunkRecord::FileChunkRecord(const std::string& targetFolder, int64_t position)
    : part(targetFolder + "/Config/file_chunk" + std::to_string(position >> 48) + ".index/0.idx"),
      offset(position & kOffsetMask)
{
    // The record's length is the low 32 bits of the 8 bytes just before its offset.
    length = static_cast<int64_t>(be64At(readFileBytes(part), offset - 8) & 0xFFFFFFFF);
}

void FileChunkRecord::signCrcByte(std::string& bytes) const
{
    const uint32_t crc = IndexWriter::crc(bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(length)));
    bytes.at(static_cast<size_t>(crcByteAt())) = static_cast<char>(crc >> 24);
}

}  // namespace RecordDamage
}  // namespace TestSupport
