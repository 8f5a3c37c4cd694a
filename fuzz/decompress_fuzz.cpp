// Chunk decompression on its own: byte 0 of the input picks the method, bytes
// 1 to 4 the recorded original length (big-endian, signed), the rest is the
// stored chunk. decompress allocates the length it is told, so it is called
// the way its caller calls it: the restore refuses a chunk that declares more
// than the largest chunk a backup makes before it decompresses anything
// (Protocol::verifyChunk), and so does this target. Negative lengths reach
// decompress as they are. What decompresses must be exactly of its length,
// and every input must come back through compress and decompress.

#include <string>

#include "base/compress.h"
#include "fuzz_support.h"
#include "ovrededup/restore/chunk_param.h"

namespace {

const size_t kPrefix = 5;
const int kMethods = 6;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kPrefix) {
        return 0;
    }
    const int method = data[0] % kMethods;
    const int rawLength = static_cast<int>(static_cast<uint32_t>(data[1]) << 24 |
                                           static_cast<uint32_t>(data[2]) << 16 |
                                           static_cast<uint32_t>(data[3]) << 8 | data[4]);
    const std::string stored(reinterpret_cast<const char*>(data) + kPrefix, size - kPrefix);
    if (rawLength <= ChunkParam::LargestChunkSize()) {
        std::string chunk = stored;
        if (OVRE::Backup::decompress(method, rawLength, chunk) && chunk.size() != static_cast<size_t>(rawLength)) {
            Fuzz::fail("a chunk decompressed to another length than its recorded one");
        }
    }
    std::string packed = stored;
    if (OVRE::Backup::compress(method, packed)) {
        if (stored.empty()) {
            return 0;
        }
        if (!OVRE::Backup::decompress(method, static_cast<int>(stored.size()), packed) || packed != stored) {
            Fuzz::fail("a compressed chunk does not decompress to its bytes");
        }
    }
    return 0;
}
