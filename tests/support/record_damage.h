#pragma once
// Damage aimed at one record of a written target: bytes of an index part
// edited in place, and a record's CRC signed again when a test aims at a
// check that comes after it. Offsets are those of the whole index; every
// index these tests write fits its first part (0.idx).

#include <cstdint>
#include <functional>
#include <string>

namespace TestSupport {
namespace RecordDamage {

// A file of the written target, edited in place.
void editFile(const std::string& path, const std::function<void(std::string&)>& edit);

// XORs each byte of [at, at + count) with 0xFF.
void flipBytes(std::string& bytes, int64_t at, int64_t count);

// The end offset the header of an index part 0 holds.
int64_t indexEnd(const std::string& part0);

// The CRCs of the record at `record`, over the bytes as they are now.
void signVirtualFileRecord(std::string& bytes, int64_t record);  // 0.2: bytes 0-7, 12-43, 48-55 at 44
void signChunkRecordV02(std::string& bytes, int64_t record);     // bytes 0-7 at 12
void signChunkRecordV10(std::string& bytes, int64_t record);     // bytes 0-8 at 25
void signBucketRecordV20(std::string& bytes, int64_t record);    // bytes 0-27 at 28

// A file-chunk position's index id kept, its offset replaced.
int64_t withOffset(int64_t position, int64_t offset);

// Where a file-chunk record lies (a chunk list or an ACL blob): its index
// part and the offset of its bytes, after the divider (magic, two status
// bytes) and the length.
struct FileChunkRecord {
    FileChunkRecord(const std::string& targetFolder, int64_t position);

    std::string part;
    int64_t offset = 0;
    int64_t length = 0;

    int64_t magicAt() const { return offset - 8; }
    int64_t crcByteAt() const { return offset - 5; }
    int64_t lengthAt() const { return offset - 4; }
    // The status byte that holds the top byte of the payload's CRC-32, set
    // for the payload as it is now.
    void signCrcByte(std::string& bytes) const;
};

}  // namespace RecordDamage
}  // namespace TestSupport
