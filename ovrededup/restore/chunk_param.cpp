/*
 * Holds the process-wide chunk level tables. The averages are given, and the masks, maxima and
 * file size bounds are derived from them when the program starts; ParamSet may later overwrite any
 * level. FileSizeLv picks a level from the bounds. The sparse checksum table is computed lazily on
 * the first SparseChecksumCheck after start or after a ParamSet, and every level loop stops at
 * _maxLv.
 */
#include "ovrededup/restore/chunk_param.h"

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "base/checksum.h"
#include "ovrededup/core/img_error_code.h"

// Level 0 is unused and levels 6 and up stay zero, so their derived maxima are 0 and their masks
// -1.
int ChunkParam::_avgChunkSize[CDC_NUMBER_CHUNK_SIZE] = {0, 8192, 32768, 131072, 524288, 2097152};
int ChunkParam::_maxLv = 5;
std::atomic<bool> ChunkParam::_blNeedSparseChecksum{true};
int ChunkParam::_winMask[CDC_NUMBER_CHUNK_SIZE];
int ChunkParam::_maxChunkSize[CDC_NUMBER_CHUNK_SIZE];
long long ChunkParam::_fileSizeRange[CDC_NUMBER_CHUNK_SIZE];
unsigned char ChunkParam::_stSparseChecksum[CDC_NUMBER_CHUNK_SIZE][CHECKSUM_LENGTH];

namespace {

const long long kFileSizeFactor = 524288;

// The derived tables, filled at program start from the averages.
struct DerivedTables {
    DerivedTables()
    {
        const int* avg = ChunkParam::_avgChunkSize;
        ChunkParam::_winMask[0] = -1;
        ChunkParam::_winMask[1] = 1023;
        for (int i = 2; i < CDC_NUMBER_CHUNK_SIZE; ++i) {
            // Each mask scales 1023 by the level's average over level 1's: level 2 gives (32768 /
            // 8192) * 1024 - 1 = 4095.
            ChunkParam::_winMask[i] = (avg[i] / avg[1]) * 1024 - 1;
        }
        ChunkParam::_maxChunkSize[0] = -1;
        for (int i = 1; i < CDC_NUMBER_CHUNK_SIZE; ++i) {
            ChunkParam::_maxChunkSize[i] = 4 * avg[i];
        }
        ChunkParam::_fileSizeRange[0] = 0;
        for (int i = 1; i < CDC_NUMBER_CHUNK_SIZE - 1; ++i) {
            // A level's upper file size bound is its average times 524288, so level 1 ends at 8192
            // * 524288 = 4 GiB. A level whose next average is 0 (level 5 with the defaults) gets
            // LLONG_MAX and takes every larger file.
            ChunkParam::_fileSizeRange[i] = avg[i + 1] != 0 ? avg[i] * kFileSizeFactor : LLONG_MAX;
        }
        ChunkParam::_fileSizeRange[CDC_NUMBER_CHUNK_SIZE - 1] = LLONG_MAX;
    }
};

// Built during this file's dynamic initialization, after the constant averages above are already
// in place.
const DerivedTables kDerivedTables;

// Held while the sparse checksums are computed: restore threads check chunks at once.
std::mutex& sparseTableMutex()
{
    static std::mutex mutex;
    return mutex;
}

// MD5 of `size` zero bytes, one zeroed buffer at a time.
bool zeroBlockMd5(int size, unsigned char out[ChunkParam::CHECKSUM_LENGTH])
{
    if (size < 0) {
        errno = EINVAL;
        return false;
    }
    // A zero size still allocates one byte so the digest gets a valid pointer; the trailing ()
    // zero-fills the buffer.
    std::unique_ptr<unsigned char[]> zeros(new (std::nothrow) unsigned char[size > 0 ? static_cast<size_t>(size) : 1]());
    if (!zeros) {
        errno = ENOMEM;
        return false;
    }
    unsigned int len = 0;
    // Fails unless the digest succeeds and yields exactly 16 bytes.
    return EVP_Digest(zeros.get(), static_cast<size_t>(size), out, &len, OVRE::Backup::md5Method(), nullptr) == 1 &&
           len == ChunkParam::CHECKSUM_LENGTH;
}

}  // namespace

int ChunkParam::FileSizeLv(long long fileSize)
{
    if (fileSize < 0) {
        return -1;
    }
    // Bounds are half-open: a 5 GiB file falls in [4 GiB, 16 GiB) and gets level 2, size 0 gets
    // level 1, and LLONG_MAX itself matches no level and gives -1.
    for (int lv = 1; lv < CDC_NUMBER_CHUNK_SIZE; ++lv) {
        if (_fileSizeRange[lv - 1] <= fileSize && fileSize < _fileSizeRange[lv]) {
            return lv;
        }
    }
    return -1;
}

int ChunkParam::ParamGet(int*& maxChunkSize, int*& avgChunkSize, int*& winMask, long long*& fileSizeRange)
{
    maxChunkSize = _maxChunkSize;
    avgChunkSize = _avgChunkSize;
    winMask = _winMask;
    fileSizeRange = _fileSizeRange;
    return CDC_NUMBER_CHUNK_SIZE;
}

int ChunkParam::ParamSet(int idx, int winMask, int avgChunkSize, int maxChunkSize, long long fileSizeRange)
{
    if (idx < 0 || idx >= CDC_NUMBER_CHUNK_SIZE) {
        IMGERR(0, "Error: input idx %d > CDC_NUMBER_CHUNK_SIZE %d", idx, CDC_NUMBER_CHUNK_SIZE);
        return -1;
    }
    _winMask[idx] = winMask;
    _avgChunkSize[idx] = avgChunkSize;
    _maxChunkSize[idx] = maxChunkSize;
    _fileSizeRange[idx] = fileSizeRange;
    // Any change may alter a maximum size, so the sparse checksums are recomputed on the next
    // check; the other tables are not rederived from the new average.
    _blNeedSparseChecksum = true;
    if (avgChunkSize > 0) {
        // _maxLv becomes the index of the latest call with a positive average, not the highest
        // such index, and it bounds every level loop below.
        _maxLv = idx;
    }
    return 0;
}

int ChunkParam::SparseChecksumGet()
{
    for (int lv = 1; lv <= _maxLv && lv < CDC_NUMBER_CHUNK_SIZE; ++lv) {
        if (!zeroBlockMd5(_maxChunkSize[lv], _stSparseChecksum[lv])) {
            IMGERR(1, "Error: malloc failed");
            return -1;
        }
    }
    return 0;
}

int ChunkParam::SparseChecksumCheck(const char* checksum, int checksumLen, int origLength)
{
    if (!checksum || checksumLen != CHECKSUM_LENGTH) {
        return 0;
    }
    // Double-checked: the acquire load lets callers skip the lock once the table is built, and the
    // second load under the lock keeps two first callers from computing it twice.
    if (_blNeedSparseChecksum.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(sparseTableMutex());
        if (_blNeedSparseChecksum.load(std::memory_order_relaxed)) {
            const int rc = SparseChecksumGet();
            // Cleared only once the table stands; a failed computation is
            // reported once, by this call.
            _blNeedSparseChecksum.store(false, std::memory_order_release);
            if (rc != 0) {
                IMGERR(0, "Error: generating sparse checksum failed");
                return -1;
            }
        }
    }
    // The first level whose maximum equals the original length decides. An 8 MiB chunk is compared
    // with level 5's zero digest, while a 5 MiB chunk is no level's maximum and returns 0.
    for (int lv = 1; lv <= _maxLv && lv < CDC_NUMBER_CHUNK_SIZE; ++lv) {
        if (_maxChunkSize[lv] == origLength) {
            return memcmp(checksum, _stSparseChecksum[lv], CHECKSUM_LENGTH) == 0 ? 1 : 0;
        }
    }
    return 0;
}

int ChunkParam::LargestChunkSize()
{
    // Only levels up to _maxLv count; with the default tables this is 4 * 2 MiB = 8 MiB.
    int largest = 0;
    for (int lv = 1; lv <= _maxLv && lv < CDC_NUMBER_CHUNK_SIZE; ++lv) {
        if (_maxChunkSize[lv] > largest) {
            largest = _maxChunkSize[lv];
        }
    }
    return largest;
}
