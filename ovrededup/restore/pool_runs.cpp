// Reading runs of whole chunks: the chunk-index records of a list of chunks
// read together, the bucket-index records of the chunks of one bucket read
// together, and entries lying one after the other in a bucket's data file
// read with one positioned read (the spans of chunk_run_plan.h). A large
// file's chunks were written in order, so most of its chunks come a bucket at
// a time.
//
// What is checked and what is recorded as damage is what RestoreRead checks
// and records for a chunk on its own.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/restore/chunk_param.h"
#include "ovrededup/restore/chunk_run_plan.h"
#include "ovrededup/restore/pool.h"

namespace {

const int kChecksumLength = 16;
// No chunk is stored in more bytes than this, compressed or encrypted; a
// record that claims more is damaged, and nothing is allocated for it.
const long long kMaxStoredChunk = 16LL << 20;

bool damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

void recordDamageAt(const std::string& where, const char* what)
{
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
    IMGERR(0, "Error: %s [%s]", what, where.c_str());
}

// The place of one chunk from its bucket-index record; false, with the damage
// recorded, when the record claims more stored bytes than any chunk has.
bool placeOf(int bucketId, long long indexOffset, const BucketIndexRecord& record, int imgVerId, int compressType,
             Pool::ChunkPlace& place)
{
    if (record.writeLeng > kMaxStoredChunk) {
        recordDamageAt(ImgGuard::BucketIndex(bucketId).getPath() + ":" + std::to_string(indexOffset),
                       "stored length beyond any chunk in bucket index");
        return false;
    }
    place.bucketId = bucketId;
    place.entryStart = record.bucketOffset;
    const bool checksumInData = record.checksum.size() != static_cast<size_t>(kChecksumLength);
    place.dataStart = place.entryStart + (checksumInData ? kChecksumLength : 0);
    place.writeLength = record.writeLeng;
    place.origLength = record.chunkLeng;
    place.imgVerId = imgVerId;
    place.compressType = compressType;
    if (!checksumInData) {
        place.checksum = record.checksum;
    }
    return true;
}

// The records of places[first, last), read as one span starting at
// spanStart into stored from base on, appended to chunks; the stored bytes
// close up over checksums, gaps and sparse chunks. False when a checksum
// cannot be checked.
bool closeUpSpan(const std::vector<Pool::ChunkPlace>& places, size_t first, size_t last, long long spanStart,
                 size_t base, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks)
{
    size_t kept = base;
    for (size_t k = first; k < last; ++k) {
        const Pool::ChunkPlace& place = places[k];
        const size_t at = base + static_cast<size_t>(place.entryStart - spanStart);
        CHUNK_RESTORE_INFO info;
        info.imgVerId = place.imgVerId;
        info.compressType = static_cast<uint8_t>(place.compressType);
        info.origLength = place.origLength;
        info.writeLength = place.writeLength;
        info.checksum = place.checksum.empty() ? stored.substr(at, kChecksumLength) : place.checksum;
        const int sparse = ChunkParam::SparseChecksumCheck(info.checksum.data(), kChecksumLength, place.origLength);
        if (sparse < 0) {
            IMGERR(0, "Error: checking sparse checksum failed");
            return false;
        }
        info.isSparse = sparse == 1;
        if (!info.isSparse) {
            const size_t from = base + static_cast<size_t>(place.dataStart - spanStart);
            if (from != kept) {
                memmove(&stored[kept], &stored[from], static_cast<size_t>(place.writeLength));
            }
            kept += static_cast<size_t>(place.writeLength);
        }
        info.endOffset = static_cast<int64_t>(kept);
        chunks.push_back(std::move(info));
    }
    stored.resize(kept);
    return true;
}

}  // namespace

int Pool::lookUpChunkPlaces(const std::vector<long long>& chunkIndexOffsets, std::vector<ChunkPlace>& places,
                            bool advise)
{
    std::vector<ChunkIndexRecord> refs;
    if (chunkIndex.getBucketInfos(chunkIndexOffsets, true, refs) != 0) {
        if (!damageRecorded()) {
            IMGERR(0, "Error: failed to read bucket references of %zu chunks from the chunk index",
                   chunkIndexOffsets.size());
        }
        return -1;
    }
    places.reserve(places.size() + refs.size());
    size_t first = 0;
    while (first < refs.size()) {
        size_t last = first + 1;
        while (last < refs.size() && refs[last].bucketId == refs[first].bucketId) {
            ++last;
        }
        if (lookUpPlacesInBucket(refs, first, last, places, advise) != 0) {
            return -1;
        }
        first = last;
    }
    return 0;
}

int Pool::lookUpPlacesInBucket(const std::vector<ChunkIndexRecord>& refs, size_t first, size_t last,
                               std::vector<ChunkPlace>& places, bool advise)
{
    const int bucketId = refs[first].bucketId;
    OpenBucket* bucket = useBucket(bucketId);
    if (!bucket) {
        IMGERR(0, "Error: initializing read bucket failed\n");
        return -1;
    }
    const int imgVerId = bucket->reader.getImgVerID();
    const int compressType = bucket->reader.getCompressType();
    if (imgVerId < 0 || compressType < 0) {
        recordDamageAt(ImgGuard::BucketIndex(bucketId).getPath() + ":header",
                       "bad version or compression in bucket index");
        dropOpenBucket();
        return -1;
    }
    std::vector<long long> offsets;
    offsets.reserve(last - first);
    for (size_t k = first; k < last; ++k) {
        offsets.push_back(refs[k].bucketOffset);
    }
    std::vector<BucketIndexRecord> records;
    const bool read = bucket->reader.getBucketIndexInfos(offsets, true, records) == 0;
    for (size_t k = 0; k < offsets.size(); ++k) {
        const bool usable = read && records[k].writeLeng >= 0 && records[k].bucketOffset >= 0 &&
                            records[k].chunkLeng >= 0;
        if (!usable) {
            // Read on its own again, it is reported exactly as a chunk read alone.
            BucketIndexRecord alone;
            if (readBucketRecord(bucket->reader, bucketId, static_cast<int>(offsets[k]), alone) != 0) {
                dropOpenBucket();
                return -1;
            }
            if (read) {
                IMGERR(0, "BUG: bucket index record %d:%lld read differently", bucketId, offsets[k]);
                return -1;
            }
            continue;
        }
        ChunkPlace place;
        if (!placeOf(bucketId, offsets[k], records[k], imgVerId, compressType, place)) {
            dropOpenBucket();
            return -1;
        }
        place.data = bucket->data;
        places.push_back(std::move(place));
    }
    if (!read) {
        // Every record read alone: the batch failed on something else.
        IMGERR(0, "Error: reading %zu records of bucket index %d failed", offsets.size(), bucketId);
        dropOpenBucket();
        return -1;
    }
    if (advise) {
        adviseWillNeed(*bucket, places, places.size() - offsets.size());
    }
    return 0;
}

void Pool::adviseWillNeed(const OpenBucket& bucket, const std::vector<ChunkPlace>& places, size_t first)
{
    // The chunks looked up are read soon: the kernel fetches their bytes
    // while those before them are read and verified.
    long long start = places[first].entryStart;
    long long end = places[first].entryEnd();
    for (size_t k = first + 1; k < places.size(); ++k) {
        start = std::min(start, places[k].entryStart);
        end = std::max(end, places[k].entryEnd());
    }
    if (end > start) {
        posix_fadvise(bucket.data->fd.get(), static_cast<off_t>(start), static_cast<off_t>(end - start),
                      POSIX_FADV_WILLNEED);
    }
}

int Pool::readChunkPlaces(const std::vector<ChunkPlace>& places, size_t first, size_t last, std::string& stored,
                          std::vector<CHUNK_RESTORE_INFO>& chunks)
{
    std::vector<ChunkRunPlan::Span> spans;
    ChunkRunPlan::spansOf(places, first, last, spans);
    for (const ChunkRunPlan::Span& span : spans) {
        if (readSpan(places, span.first, span.last, stored, chunks) != 0) {
            return -1;
        }
    }
    return 0;
}

int Pool::readSpan(const std::vector<ChunkPlace>& places, size_t first, size_t last, std::string& stored,
                   std::vector<CHUNK_RESTORE_INFO>& chunks)
{
    const int bucketId = places[first].bucketId;
    noteRead(bucketId);
    if (!useBucket(bucketId)) {
        IMGERR(0, "Error: initializing read bucket failed\n");
        return -1;
    }
    // Every entry must lie inside the data file before any of it is read.
    struct stat st;
    if (fstat(openBuckets.front()->data->fd.get(), &st) != 0) {
        recordDataError(bucketId);
        IMGERR(1, "Error: stat bucket file %d failed", bucketId);
        dropOpenBucket();
        return -1;
    }
    for (size_t k = first; k < last; ++k) {
        if (places[k].entryEnd() > static_cast<long long>(st.st_size)) {
            std::string where = ImgGuard::BucketFile(bucketId).getPath() + ":" + std::to_string(places[k].entryStart);
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
            IMGERR(0, "Error: bucket file too short for its chunk [%s]: entry ends at %lld, file size %lld",
                   where.c_str(), places[k].entryEnd(), static_cast<long long>(st.st_size));
            dropOpenBucket();
            return -1;
        }
    }
    const long long spanStart = places[first].entryStart;
    const long long spanLength = places[last - 1].entryEnd() - spanStart;
    const size_t base = stored.size();
    stored.resize(base + static_cast<size_t>(spanLength));
    if (spanLength > 0 && readBucketData(bucketId, spanStart, &stored[base], spanLength) != 0) {
        stored.resize(base);
        return -1;
    }
    if (!closeUpSpan(places, first, last, spanStart, base, stored, chunks)) {
        stored.resize(base);
        return -1;
    }
    return 0;
}
