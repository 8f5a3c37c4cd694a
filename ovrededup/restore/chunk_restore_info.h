#pragma once
// One chunk boundary inside a restore read buffer: the chunk's last byte in
// the buffer and what the next stage needs to decrypt, decompress and verify it.

#include <cstdint>
#include <string>

struct CHUNK_RESTORE_INFO {
    int64_t endOffset = 0;         // just past the chunk's last byte in the buffer
    int32_t imgVerId = -1;         // selects the data key that decrypts the chunk
    uint8_t compressType = 0;      // 0 none; 1 and 2 LZ4; 3 and 4 zlib
    int32_t origLength = -1;       // after decryption and decompression
    bool isSparse = false;         // zeros already: nothing to decrypt or decompress
    // What the chunk is checked against before any of it is written: the
    // number of stored bytes its bucket index records (-1 unknown) and the
    // MD5 of its original bytes (16 bytes; empty unknown).
    int32_t writeLength = -1;
    std::string checksum;
};
