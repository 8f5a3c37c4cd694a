#pragma once
// A pool file of the file pool, Pool/file_pool/{layers}/{id}.file: one file
// stored whole. Integers are big-endian, the magic numbers little-endian.
//
// Header, 320 bytes:
//   0    4    magic 0xC8AB35E2 (bytes E2 35 AB C8)
//   4    256  key area: wrap type 0: the wrapped key (256)
//                       wrap type 1: the wrapped key (80), its IV (64), zero
//   260  1    flags: 0x01 key present, 0x02 IV present, 0x04 header CRC valid,
//             0x08 every block carries a CRC byte
//   261  4    image version id of the data
//   265  4    format major, 0
//   269  4    format minor, 0 to 3
//   273  1    compression type of the blocks
//   274  1    key wrap type, 0 or 1
//   275  41   zero
//   316  4    CRC-32 of bytes 0-315 continued over the IV the header names
//
// Then: wrap type 0 with 0x02, the 256-byte IV; wrap type 1, 64 bytes skipped
// (its IV sits in the key area); so the blocks begin at 320, 384 or 576.
//
// Block: a 12-byte divider, then the stored bytes.
//   0    2    divider magic 0xBBE5 (bytes E5 BB)
//   2    4    stored length
//   6    4    original length (after decryption and decompression)
//   10   1    bits 24-31 of the CRC-32 of the stored bytes (with flag 0x08)
//   11   1    zero

#include <cstdint>
#include <string>

#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/vkey_pair.h"

class PoolFileHeader {
public:
    static const int HEADER_SIZE = 320;
    static const uint32_t MAGIC = 0xC8AB35E2;
    static const unsigned char FLAG_KEY = 0x01;
    static const unsigned char FLAG_IV = 0x02;
    static const unsigned char FLAG_HEADER_CRC = 0x04;
    static const unsigned char FLAG_BLOCK_CRC = 0x08;

    // Reads and checks the header of the pool file at path (through the
    // mapping function when set). 0 or -1; damage records error 8 with the path.
    int import(const SeqIdQueryFunc& func, const std::string& path, bool checkCrc);
    // The wrapped key and its IV as stored; the third string stays empty.
    VKeyPair getEncVKey() const;

    int imgVerId() const { return imgVerId_; }
    int compressType() const { return compressType_; }
    bool hasBlockCrc() const { return (flags_ & FLAG_BLOCK_CRC) != 0; }
    // Where the first block begins.
    long long dataOffset() const { return dataOffset_; }

private:
    void reset();
    // The wrapped key of a header that has one (and its IV, read after the
    // header for the RSA wrap); false for an unknown wrap type.
    bool importKey(int fd, const char* header, unsigned wrapType, const std::string& path);

    unsigned char flags_ = 0;
    int imgVerId_ = -1;
    int compressType_ = 0;
    std::string key_;
    std::string iv_;
    long long dataOffset_ = HEADER_SIZE;
};

class PoolFileDivider {
public:
    static const int SIZE = 12;
    static const uint16_t MAGIC = 0xBBE5;

    // 0, or -1 for a wrong size, a wrong magic or a negative length.
    int assign(const char* bytes, int len);

    int32_t storedLength = -1;
    int32_t origLength = -1;
    unsigned char crcByte = 0;
};
