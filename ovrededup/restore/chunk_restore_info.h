#pragma once
// One chunk boundary inside a restore read buffer: the chunk's last byte in
// the buffer and what the next stage needs to decrypt, decompress and verify it.

#include <cstdint>

struct CHUNK_RESTORE_INFO {
    int64_t endOffset = 0;         // just past the chunk's last byte in the buffer
    int32_t imgVerId = -1;         // selects the data key that decrypts the chunk
    uint8_t compressType = 0;      // 0 none; 1 and 2 LZ4; 3 and 4 zlib
    int32_t origLength = -1;       // after decryption and decompression
    bool isSparse = false;         // zeros already: nothing to decrypt or decompress
};
