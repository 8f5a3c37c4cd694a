/*
 * Cuts a byte stream into content-defined chunks with a gear rolling hash and passes each chunk to
 * the emit callback. The file size picks a level that fixes the mask and the minimum and maximum
 * chunk length. The open chunk and the hash carry across feed calls, and finish emits the tail.
 * Explicit sizes, when given, set the first chunk lengths before hashing takes over.
 */
#include "support/chunker.h"

#include <array>
#include <stdexcept>

namespace TestSupport {

namespace {

const int kLevels = 5;
const int64_t kAverage[kLevels + 1] = {0, 8192, 32768, 131072, 524288, 2097152};
const uint64_t kMask[kLevels + 1] = {0, 1023, 4095, 16383, 65535, 262143};
// Level L holds files below kAverage[L] * 2^19 bytes; the last level the rest.
const int64_t kLevelSpan = 524288;

// The gear table: fixed pseudo-random words (splitmix64). The word of byte 0
// is odd, so that a run of zeros settles on a hash whose low bit is set.
const std::array<uint64_t, 256>& gear()
{
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> t{};
        uint64_t state = 0x5eed0f6ea4c4a4b1ULL;
        for (uint64_t& word : t) {
            state += 0x9E3779B97F4A7C15ULL;
            uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            word = z ^ (z >> 31);
        }
        t[0] |= 1;
        return t;
    }();
    return table;
}

}  // namespace

// A 1 MB file gives level 1, since 1048576 < 8192 × 524288; only files of 524288 × 524288 bytes or
// more reach level 5.
int Chunker::level(int64_t fileSize)
{
    for (int l = 1; l < kLevels; ++l) {
        if (fileSize < kAverage[l] * kLevelSpan) {
            return l;
        }
    }
    return kLevels;
}

int64_t Chunker::maxChunkSize(int level)
{
    if (level < 1 || level > kLevels) {
        throw std::invalid_argument("chunk level " + std::to_string(level));
    }
    return 4 * kAverage[level];
}

Chunker::Chunker(int64_t fileSize, std::vector<int64_t> explicitSizes, Emit emit)
    : emit_(std::move(emit)), explicitSizes_(std::move(explicitSizes))
{
    const int l = level(fileSize);
    mask_ = kMask[l];
    max_ = maxChunkSize(l);
    // At level 1 this is 8192 − 1023 − 1 = 7168, the shortest chunk a hash match may cut; the
    // maximum is 4 × 8192 = 32768.
    min_ = kAverage[l] - static_cast<int64_t>(mask_) - 1;
    for (int64_t size : explicitSizes_) {
        if (size <= 0) {
            throw std::invalid_argument("explicit chunk sizes must be above 0");
        }
    }
}

void Chunker::cut()
{
    emit_(current_);
    current_.clear();
    hash_ = 0;
}

void Chunker::feed(const char* bytes, size_t len)
{
    const std::array<uint64_t, 256>& g = gear();
    size_t start = 0;  // bytes before start are in current_ or emitted
    for (size_t i = 0; i < len; ++i) {
        const int64_t size = static_cast<int64_t>(current_.size() + (i - start) + 1);
        bool boundary = false;
        if (nextExplicit_ < explicitSizes_.size()) {
            // Each explicit size is one chunk's length, and the hash stays unchanged until the
            // explicit sizes run out.
            boundary = size == explicitSizes_[nextExplicit_];
            nextExplicit_ += boundary ? 1 : 0;
        } else {
            hash_ = (hash_ << 1) + g[static_cast<unsigned char>(bytes[i])];
            boundary = size >= max_ || (size >= min_ && (hash_ & mask_) == 0);
        }
        if (boundary) {
            current_.append(bytes + start, i + 1 - start);
            start = i + 1;
            cut();
        }
    }
    // The unfinished chunk waits for the next feed or for finish.
    current_.append(bytes + start, len - start);
}

void Chunker::finish()
{
    // No empty chunk is emitted here, even for empty input.
    if (!current_.empty()) {
        cut();
    }
}

}  // namespace TestSupport
