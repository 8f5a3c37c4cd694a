#pragma once
// Chunk compression: the one place that maps a method number to a compressor.
// Chunks are handled whole and in place; the raw length of a chunk is stored
// elsewhere (its index record) and handed to decompress.

#include <cstddef>
#include <string>

namespace OVRE {
namespace Backup {

// Stored with every bucket of chunks and in the task option "data_compress_type".
enum CompressType : int {
    COMPRESS_NONE = 0,
    COMPRESS_LZ4 = 1,
    COMPRESS_LZ4_HC = 2,  // LZ4 high compression, level 9
    COMPRESS_ZLIB_1 = 3,  // zlib level 1
    COMPRESS_ZLIB_6 = 4,  // zlib level 6
};

// Method 1 to 4; any other number is refused without a log line.
bool compress(int method, std::string& data);
// The bare LZ4 block format: no frame, no header, no stored length.
bool lz4_compress(bool highCompression, std::string& data);
// The zlib stream format (RFC 1950) at the given level.
bool zlib_compress(int level, std::string& data);
// Replaces data by exactly rawLength decompressed bytes; any other length is refused.
bool decompress(int method, int rawLength, std::string& data);
// The same from `length` bytes at `in` into `out`, which has room for
// rawLength bytes: for a caller that keeps its buffers from chunk to chunk.
bool decompressInto(int method, const char* in, size_t length, char* out, int rawLength);

}  // namespace Backup
}  // namespace OVRE
