/*
 * Compresses a chunk in place with LZ4, LZ4-HC or zlib at level 1 or 6, chosen by a method code,
 * and decompresses it back to a length recorded beside it. compress dispatches to lz4_compress or
 * zlib_compress; each replaces the string only on success and returns an empty input unchanged.
 * decompress allocates exactly the recorded length. decompressInto checks the lengths and method
 * before handing the work to the zlib or LZ4 helper, each of which requires exactly rawLength
 * bytes of output.
 */
#include "base/compress.h"

#include <climits>
#include <lz4.h>
#include <lz4hc.h>
#include <memory>
#include <new>
#include <zlib.h>

#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr int kLz4HcLevel = 9;

std::unique_ptr<char[]> allocate(size_t size)
{
    // A zero size still allocates one byte, so a non-null pointer always means success. nothrow
    // gives null instead of throwing when memory runs out.
    return std::unique_ptr<char[]>(new (std::nothrow) char[size > 0 ? size : 1]);
}

bool isZlib(int method)
{
    return method == COMPRESS_ZLIB_1 || method == COMPRESS_ZLIB_6;
}

bool isLz4(int method)
{
    return method == COMPRESS_LZ4 || method == COMPRESS_LZ4_HC;
}

// The output buffer of exactly rawLength bytes, which becomes the chunk: one
// allocation, no copy.
bool allocateOutput(int rawLength, std::string& out)
{
    try {
        // A bad_alloc from resize is caught and turned into a false return.
        out.resize(static_cast<size_t>(rawLength));
    } catch (const std::bad_alloc&) {
        OVRE_LOG_ERR("failed to allocate buffer for decompression");
        return false;
    }
    return true;
}

// Exactly rawLength bytes into out, which holds that many.
bool zlibDecompress(const char* in, size_t length, char* out, int rawLength)
{
    // produced goes in as the buffer capacity and comes back as the number of bytes uncompress
    // wrote.
    uLongf produced = static_cast<uLongf>(rawLength);
    int rc = uncompress(reinterpret_cast<Bytef*>(out), &produced, reinterpret_cast<const Bytef*>(in),
                        static_cast<uLong>(length));
    // A chunk shorter than its recorded length is as damaged as a longer one.
    if (rc != Z_OK || produced != static_cast<uLongf>(rawLength)) {
        OVRE_LOG_ERR("failed to decompress chunk with zlib");
        return false;
    }
    return true;
}

bool lz4Decompress(const char* in, size_t length, char* out, int rawLength)
{
    // An input longer than INT_MAX cannot be passed to LZ4 as an int, so it is treated as failure
    // (-1). A negative result from LZ4 never equals a valid rawLength.
    int produced = length > static_cast<size_t>(INT_MAX)
                       ? -1
                       : LZ4_decompress_safe(in, out, static_cast<int>(length), rawLength);
    if (produced != rawLength) {
        OVRE_LOG_ERR("failed to decompress chunk with lz4");
        return false;
    }
    return true;
}

}  // namespace

bool compress(int method, std::string& data)
{
    switch (method) {
    case COMPRESS_LZ4:
        return lz4_compress(false, data);
    case COMPRESS_LZ4_HC:
        return lz4_compress(true, data);
    case COMPRESS_ZLIB_1:
        return zlib_compress(1, data);
    case COMPRESS_ZLIB_6:
        return zlib_compress(6, data);
    // An unknown method returns false and leaves data unchanged.
    default:
        return false;
    }
}

bool lz4_compress(bool highCompression, std::string& data)
{
    if (data.empty()) {
        return true;
    }
    // LZ4_compressBound gives 0 for inputs beyond what the block format takes.
    int bound = data.size() > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)
                    ? 0
                    : LZ4_compressBound(static_cast<int>(data.size()));
    // A bound of 0 means the input is too large, so no buffer is allocated; written stays 0 and
    // the call reports failure.
    std::unique_ptr<char[]> out = bound > 0 ? allocate(static_cast<size_t>(bound)) : nullptr;
    if (bound > 0 && !out) {
        OVRE_LOG_ERR("failed to allocate buffer for compression");
        return false;
    }
    int written = 0;
    if (out) {
        const int inputSize = static_cast<int>(data.size());
        written = highCompression ? LZ4_compress_HC(data.data(), out.get(), inputSize, bound, kLz4HcLevel)
                                  : LZ4_compress_default(data.data(), out.get(), inputSize, bound);
    }
    if (written <= 0) {
        if (highCompression) {
            OVRE_LOG_ERR("failed to compress chunk, lz4-hc");
        } else {
            OVRE_LOG_ERR("failed to compress chunk, lz4");
        }
        return false;
    }
    // data is replaced only after compression has succeeded.
    data.assign(out.get(), static_cast<size_t>(written));
    return true;
}

bool zlib_compress(int level, std::string& data)
{
    if (data.empty()) {
        return true;
    }
    // The worst-case output size for this input, so compress2 never runs out of room.
    uLong bound = compressBound(static_cast<uLong>(data.size()));
    std::unique_ptr<char[]> out = allocate(bound);
    if (!out) {
        OVRE_LOG_ERR("failed to allocate buffer for compression");
        return false;
    }
    uLongf written = bound;
    int rc = compress2(reinterpret_cast<Bytef*>(out.get()), &written, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size()), level);
    if (rc != Z_OK) {
        OVRE_LOG_ERR("failed to compress chunk, zlib[%d]", level);
        return false;
    }
    data.assign(out.get(), static_cast<size_t>(written));
    return true;
}

bool decompressInto(int method, const char* in, size_t length, char* out, int rawLength)
{
    // A negative raw length is rejected. So is a raw length of 0 with non-empty input; for example
    // rawLength 0 with length 5 fails.
    if (rawLength < 0 || (rawLength == 0 && length != 0)) {
        OVRE_LOG_ERR("Invalid raw length[%d]", rawLength);
        return false;
    }
    // An unknown method fails here, even when both lengths are 0.
    if (!isZlib(method) && !isLz4(method)) {
        return false;
    }
    // Empty input with an empty result succeeds without calling either library.
    if (length == 0 && rawLength == 0) {
        return true;
    }
    // An empty chunk that should hold bytes falls through to the decompressor,
    // which refuses it: no compressor makes empty output from non-empty input.
    return isZlib(method) ? zlibDecompress(in, length, out, rawLength) : lz4Decompress(in, length, out, rawLength);
}

bool decompress(int method, int rawLength, std::string& data)
{
    std::string out;
    // With rawLength 0, out stays empty. &out[0] is still valid, and the 0/0 path writes nothing
    // to it.
    if (rawLength > 0 && !allocateOutput(rawLength, out)) {
        return false;
    }
    if (!decompressInto(method, data.data(), data.size(), &out[0], rawLength)) {
        return false;
    }
    // The swap replaces data only on success; on any failure data keeps its compressed bytes.
    data.swap(out);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
