#pragma once
// The test-image writer's file pool: pool files (one file stored whole in
// blocks) and the map database. Written byte for byte from the format with
// zlib's crc32; nothing is shared with the readers under test.
//
// Pool file Pool/file_pool/{layers}/{id}.file, the layers being the base-1024
// digits of id / 4096, most significant first (none below 4096):
//
//   0    4    magic E2 35 AB C8
//   4    256  key area: wrap type 0: the wrapped key (256 bytes)
//                       wrap type 1: wrapped key (80), its IV (64), zeros
//   260  1    flags: 0x01 key, 0x02 IV, 0x04 header CRC, 0x08 block CRC bytes
//   261  4    image version id (big-endian)
//   265  4    major 0            269  4   minor (0 to 3)
//   273  1    compression type   274  1   key wrap type
//   275  41   zero
//   316  4    CRC-32 of bytes 0-315, continued over the IV
//   then the IV (wrap type 0 with an IV: 256 bytes; wrap type 1: 64 bytes, a
//   copy of the one in the key area), then the blocks:
//   0    2    E5 BB              2    4   stored length (big-endian)
//   6    4    original length    10   1   top byte of the CRC-32 of the stored bytes
//   11   1    zero
//
// Map database file_pool_map.db: table file_pool_map(id, checksum, count).

#include <cstdint>
#include <string>

namespace TestSupport {

struct PoolFileLayout {
    int32_t imgVerId = 1;
    uint8_t compType = 0;
    int32_t major = 0;
    int32_t minor = 3;
    bool headerCrc = true;
    bool blockCrc = true;
    // Set for an encrypted target: wrap type 0 takes a 256-byte key and
    // optionally a 256-byte IV, wrap type 1 an 80-byte key and a 64-byte IV.
    std::string wrappedKey;
    std::string wrappedIv;
    uint8_t wrapType = 0;
};

class PoolFileWriter {
public:
    static constexpr uint32_t kMagic = 0xC8AB35E2;
    static constexpr int kHeaderSize = 320;
    static constexpr int kDividerSize = 12;

    // Creates the file (and its folders) and writes the header.
    PoolFileWriter(std::string path, const PoolFileLayout& desc);
    ~PoolFileWriter();
    PoolFileWriter(const PoolFileWriter&) = delete;
    PoolFileWriter& operator=(const PoolFileWriter&) = delete;

    void addBlock(const std::string& stored, int32_t origLength);
    void close();

    // The header and the bytes that follow it before the first block.
    static std::string header(const PoolFileLayout& desc);
    static std::string divider(const std::string& stored, int32_t origLength, bool blockCrc);
    // "Pool/file_pool/{layers}/{id}.file"
    static std::string relativePath(int64_t id);
    static const char* mapSchema();

private:
    std::string path_;
    bool blockCrc_;
    int fd_ = -1;
};

}  // namespace TestSupport
