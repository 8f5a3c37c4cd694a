// Reading chunks from buckets: chunk index -> bucket index -> data file.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/read_full.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/restore/chunk_param.h"
#include "ovrededup/restore/pool.h"

using OVRE::Backup::preadFull;

namespace {

const int kChecksumLength = 16;
const long long kMaxReadLength = INT_MAX;

bool damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

std::string bucketDataRelPath(int bucketId)
{
    return ImgGuard::BucketFile(bucketId).getPath();
}

std::string bucketIndexWhere(int bucketId, long long offset)
{
    return ImgGuard::BucketIndex(bucketId).getPath() + ":" + std::to_string(offset);
}

}  // namespace

void Pool::recordDataError(int bucketId) const
{
    std::string path;
    if (BucketPathGet(bucketId, path) == 0) {
        path += STR_IMG_BUCKET_DATA_POSTFIX;
    }
    ImgErrorCode::setError(path, "");
}

// Returns false whenever the caller must do a plain read instead. The window state is shared
// across calls: serial names the bucket the stream belongs to, next is where the last read ended,
// and start and valid give the buffered range of bytes.
bool Pool::readThroughWindow(const OpenBucket& bucket, long long pos, char* buf, long long len)
{
    if (len <= 0 || pos < 0) {
        return false;
    }
    if (len > kMaxWindowRead) {
        // Large enough alone; the stream goes on after it.
        window.serial = bucket.serial;
        // Moving next past this read lets the read that follows it still count as part of the
        // stream. Setting valid to 0 discards the buffered bytes.
        window.next = pos + len;
        window.valid = 0;
        return false;
    }
    // A hit needs the same bucket, a filled buffer, a read that does not go back before the last
    // one's end, and a range that lies wholly inside the buffer. Example: start 1000, valid 65536,
    // next 1500; a read at pos 1600 with len 200 copies from buffer offset 600.
    if (window.serial == bucket.serial && window.valid > 0 && pos >= window.next && pos >= window.start &&
        pos + len <= window.start + window.valid) {
        memcpy(buf, window.bytes.get() + (pos - window.start), static_cast<size_t>(len));
        window.next = pos + len;
        return true;
    }
    // Only reads that go on where the last one ended, or a little further,
    // are worth a window: chunks read in another order read alone.
    const bool streaming = window.serial == bucket.serial && pos >= window.next &&
                           pos - window.next <= kDataWindowBytes;
    // On a miss the window is reset and next moves on whether or not a refill follows, so the next
    // read is judged against this one.
    window.serial = bucket.serial;
    window.next = pos + len;
    window.valid = 0;
    long long size = -1;
    // Only streaming reads whose whole range lies inside the file's current size refill the
    // window.
    if (!streaming || !bucketDataSize(bucket, size) || pos + len > size) {
        return false;
    }
    // The refill never reads past the end of the file. Example: size 10000 and pos 9000 read at
    // most 1000 bytes.
    const long long want = std::min(kDataWindowBytes, size - pos);
    // The buffer is allocated on first use and then kept for every later refill.
    if (!window.bytes) {
        window.bytes.reset(new char[kDataWindowBytes]);
    }
    const long long done = preadFull(bucket.data->fd.get(), window.bytes.get(), want, pos);
    if (done < len) {
        // A failure or a file shorter than its stamp: the plain read reports it.
        return false;
    }
    // valid holds the bytes actually read, which may be fewer than want but are at least len.
    window.start = pos;
    window.valid = done;
    memcpy(buf, window.bytes.get(), static_cast<size_t>(len));
    return true;
}

// bucketId is used only for error messages; the bytes always come from openBuckets.front(). Both
// kinds of failure record an error and drop that bucket.
int Pool::readBucketData(int bucketId, long long pos, char* buf, long long len)
{
    if (readThroughWindow(*openBuckets.front(), pos, buf, len)) {
        return 0;
    }
    // A failed read closes the bucket: the next read opens it afresh. One
    // positioned read per range spares a seek per chunk.
    const int bucketFd = openBuckets.front()->data->fd.get();
    const long long done = preadFull(bucketFd, buf, len, pos);
    if (done < 0) {
        recordDataError(bucketId);
        IMGERR(1, "Error: reading bucket file %d failed\n", bucketId);
        dropOpenBucket();
        return -1;
    }
    if (done < len) {
        // The file was checked to hold the entry: it shrank underneath us.
        std::string where = bucketDataRelPath(bucketId) + ":" + std::to_string(pos + done);
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
        IMGERR(0, "Error: bucket file ends early [%s]", where.c_str());
        dropOpenBucket();
        return -1;
    }
    return 0;
}

// A return of -2 from the reader means the offset lies past the index's end. A record with a
// negative length or offset counts as damage. Any failure returns -1, and the generic line is
// logged only when no specific damage was recorded.
int Pool::readBucketRecord(BucketIndexAdapter& reader, int bucketId, int bucketIndexOffset, BucketIndexRecord& record)
{
    int ret = reader.getBucketIndexInfo(bucketIndexOffset, true, record);
    if (ret == -2) {
        // The chunk index points past the end of the bucket's index.
        std::string where = bucketIndexWhere(bucketId, bucketIndexOffset);
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
        IMGERR(0, "Error: bucket index record past the end [%s]", where.c_str());
    } else if (ret == 0 && (record.writeLeng < 0 || record.bucketOffset < 0 || record.chunkLeng < 0)) {
        std::string where = bucketIndexWhere(bucketId, bucketIndexOffset);
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
        IMGERR(0, "Error: negative length or offset in bucket index [%s]", where.c_str());
        ret = -1;
    }
    if (ret != 0) {
        if (!damageRecorded()) {
            IMGERR(0, "failed to get bucket index info[offset %d]", bucketIndexOffset);
        }
        return -1;
    }
    return 0;
}

// Any failure after the bucket opens drops it from the open buckets. The image version and
// compression type come from the bucket index header, not from the record.
int Pool::prepareRestoreBucket(int bucketId, int bucketIndexOffset, BucketIndexRecord& record, int& imgVerId,
                               int& compressType)
{
    noteRead(bucketId);
    OpenBucket* bucket = useBucket(bucketId);
    if (!bucket) {
        IMGERR(0, "Error: initializing read bucket failed\n");
        return -1;
    }
    if (readBucketRecord(bucket->reader, bucketId, bucketIndexOffset, record) != 0) {
        dropOpenBucket();
        return -1;
    }
    imgVerId = bucket->reader.getImgVerID();
    compressType = bucket->reader.getCompressType();
    if (imgVerId < 0 || compressType < 0) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, ImgGuard::BucketIndex(bucketId).getPath() + ":header",
                               "");
        IMGERR(0, "failed to get from bucket index, versionID[%d], cType[%d]", imgVerId, compressType);
        dropOpenBucket();
        return -1;
    }
    return 0;
}

// A convenience overload that discards the stored length and checksum.
long long Pool::RestoreRead(long long chunkIndexOffset, long long offsetInChunk, char* buf, long long bufLen,
                            bool& isSparse, int& imgVerId, int& compressType, int& origLength)
{
    int writeLength = -1;
    std::string checksum;
    return RestoreRead(chunkIndexOffset, offsetInChunk, buf, bufLen, isSparse, imgVerId, compressType, origLength,
                       writeLength, checksum);
}

// Maps a chunk-index offset to its bucket reference, using the cached one if there is one, and
// then to its bucket-index record.
int Pool::openChunkRecord(long long chunkIndexOffset, int& bucketId, BucketIndexRecord& record, int& imgVerId,
                          int& compressType)
{
    int bucketIndexOffset = -1;
    if (bucketRefOf(chunkIndexOffset, bucketId, bucketIndexOffset) != 0) {
        if (!damageRecorded()) {
            IMGERR(0, "Error: failed to bucket-info from chunk-index [offset=%lld]", chunkIndexOffset);
        }
        return -1;
    }
    if (prepareRestoreBucket(bucketId, bucketIndexOffset, record, imgVerId, compressType) != 0) {
        if (!damageRecorded()) {
            IMGERR(0, "Error: paring bucket index %d:%d failed", bucketId, bucketIndexOffset);
        }
        return -1;
    }
    return 0;
}

// entryStart is used only to name the place in the message; the check is entryEnd against the data
// file's size.
int Pool::checkEntryInFile(int bucketId, long long entryStart, long long entryEnd)
{
    long long fileSize = -1;
    if (!bucketDataSize(*openBuckets.front(), fileSize)) {
        recordDataError(bucketId);
        IMGERR(1, "Error: stat bucket file %d failed", bucketId);
        dropOpenBucket();
        return -1;
    }
    if (entryEnd > fileSize) {
        std::string where = bucketDataRelPath(bucketId) + ":" + std::to_string(entryStart);
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
        IMGERR(0, "Error: bucket file too short for its chunk [%s]: entry ends at %lld, file size %lld",
               where.c_str(), entryEnd, fileSize);
        dropOpenBucket();
        return -1;
    }
    return 0;
}

long long Pool::RestoreRead(long long chunkIndexOffset, long long offsetInChunk, char* buf, long long bufLen,
                            bool& isSparse, int& imgVerId, int& compressType, int& origLength, int& writeLength,
                            std::string& checksumOut)
{
    if (!buf || bufLen < 0 || bufLen > kMaxReadLength || offsetInChunk < 0) {
        IMGERR(0, "Error: invalid parameters [offset=%lld bufLen=%lld]", offsetInChunk, bufLen);
        return -1;
    }
    int bucketId = -1;
    BucketIndexRecord record;
    if (openChunkRecord(chunkIndexOffset, bucketId, record, imgVerId, compressType) != 0) {
        return -1;
    }
    // Set before the checks below, so it stays set even when a later step fails.
    origLength = record.chunkLeng;

    // The whole entry must lie inside the data file before any of it is read.
    const bool checksumInData = record.checksum.size() != static_cast<size_t>(kChecksumLength);
    // Example: bucketOffset 1000 with the checksum kept in the data file gives dataStart 1016.
    // With writeLeng 500, entryEnd is 1516.
    const long long dataStart = static_cast<long long>(record.bucketOffset) + (checksumInData ? kChecksumLength : 0);
    const long long entryEnd = dataStart + record.writeLeng;
    if (checkEntryInFile(bucketId, record.bucketOffset, entryEnd) != 0) {
        return -1;
    }
    char checksum[kChecksumLength];
    if (checksumInData) {
        if (readBucketData(bucketId, record.bucketOffset, checksum, kChecksumLength) != 0) {
            return -1;
        }
    } else {
        memcpy(checksum, record.checksum.data(), kChecksumLength);
    }

    writeLength = record.writeLeng;
    checksumOut.assign(checksum, kChecksumLength);

    // A result of 1 marks a sparse chunk: its origLength bytes are zeros, and nothing is read from
    // the data file.
    int sparse = ChunkParam::SparseChecksumCheck(checksum, kChecksumLength, origLength);
    if (sparse < 0) {
        IMGERR(0, "Error: checking sparse checksum failed");
        return -1;
    }
    // A sparse chunk spans origLength bytes, and a stored chunk spans its writeLeng stored bytes.
    // An offset equal to the length is allowed and returns 0 bytes.
    const long long length = sparse == 1 ? origLength : record.writeLeng;
    if (offsetInChunk > length) {
        IMGERR(0, "Error: offset %lld beyond the chunk [offset=%lld length=%lld]", offsetInChunk, chunkIndexOffset,
               length);
        return -1;
    }
    // Example: length 500, offset 200 and bufLen 4096 give n = 300.
    const long long n = std::min(length - offsetInChunk, bufLen);
    if (sparse == 1) {
        isSparse = true;
        memset(buf, 0, static_cast<size_t>(n));
        return n;
    }
    isSparse = false;
    if (n > 0 && readBucketData(bucketId, dataStart + offsetInChunk, buf, n) != 0) {
        return -1;
    }
    return n;
}

// Goes straight to the chunk index, skipping the reference cache.
int Pool::ChunkIndexParse(long long chunkIndexOffset, int& bucketId, int& bucketIndexOffset)
{
    return chunkIndex.getBucketInfo(chunkIndexOffset, true, bucketId, bucketIndexOffset);
}

// The reference cache is allocated on first use and mapped directly. A later offset that falls
// into the same slot overwrites the earlier one, so a slot answers only for the exact offset it
// holds.
Pool::ChunkRef& Pool::chunkRefSlot(long long chunkIndexOffset)
{
    if (chunkRefs.empty()) {
        chunkRefs.resize(kChunkRefSlots);
    }
    // Records are a few dozen bytes apart: neighbours land in different slots.
    const unsigned long long key = static_cast<unsigned long long>(chunkIndexOffset);
    return chunkRefs[static_cast<size_t>((key ^ (key >> 12)) % kChunkRefSlots)];
}

// Frees the cache's memory as well; the next lookup allocates it again.
void Pool::forgetChunkRefs()
{
    chunkRefs.clear();
    chunkRefs.shrink_to_fit();
}

// On a miss this reads the chunk index but does not fill the cache. Only
// queryFinalChunkIndexOffset fills it.
int Pool::bucketRefOf(long long chunkIndexOffset, int& bucketId, int& bucketIndexOffset)
{
    const ChunkRef& kept = chunkRefSlot(chunkIndexOffset);
    if (kept.offset == chunkIndexOffset) {
        bucketId = kept.bucketId;
        bucketIndexOffset = kept.bucketIndexOffset;
        return 0;
    }
    return chunkIndex.getBucketInfo(chunkIndexOffset, true, bucketId, bucketIndexOffset);
}

// Returns the offset of the record that holds the data. For a citing record that is its
// citeOffset, and only that one hop is taken. Otherwise it is the offset itself, and its bucket
// reference is cached when it is non-negative. A cache hit can return the offset directly, because
// only non-citing records are stored.
long long Pool::queryFinalChunkIndexOffset(long long chunkIndexOffset)
{
    ChunkRef& slot = chunkRefSlot(chunkIndexOffset);
    if (slot.offset == chunkIndexOffset) {
        return chunkIndexOffset;
    }
    ChunkIndexRecord record;
    if (chunkIndex.getChunkIndexInfo(chunkIndexOffset, true, record) != 0) {
        if (!damageRecorded()) {
            IMGERR(0, "Error: query chunk-index [%lld] failed", chunkIndexOffset);
        }
        return -1;
    }
    if (record.isCite) {
        return record.citeOffset;
    }
    if (record.bucketId < 0 || record.bucketOffset < 0) {
        // The read that follows reports the bad reference.
        return chunkIndexOffset;
    }
    // In a chunk-index record, bucketOffset is the record's offset in the bucket index. This is
    // the value later passed on as bucketIndexOffset.
    slot.offset = chunkIndexOffset;
    slot.bucketId = record.bucketId;
    slot.bucketIndexOffset = record.bucketOffset;
    return chunkIndexOffset;
}

// The caller's cache keeps one bucket-index reader open across calls and reopens it only when the
// bucket changes. It does not touch the restore's open buckets.
bool Pool::getChunkOrigLength(long long chunkIndexOffset, int& origLength, BucketIndexCache& cache)
{
    int bucketId = -1;
    int bucketIndexOffset = -1;
    if (chunkIndex.getBucketInfo(chunkIndexOffset, true, bucketId, bucketIndexOffset) != 0) {
        IMGERR(0, "Error: failed to bucket-info from chunk-index [offset=%lld]", chunkIndexOffset);
        return false;
    }
    if (cache.bucketId != bucketId) {
        if (cache.bucketId >= 0) {
            // The cache is marked empty before closing, so a failed close or a failed open never
            // leaves it naming a reader it does not hold.
            cache.bucketId = -1;
            if (cache.reader.close() != 0) {
                IMGERR(0, "Error: closing bucket index cache failed");
                return false;
            }
        }
        if (openReadBucketIndex(bucketId, cache.reader) != 0) {
            IMGERR(0, "Error: opening bucket index %d failed", bucketId);
            return false;
        }
        cache.bucketId = bucketId;
    }
    BucketIndexRecord record;
    if (readBucketRecord(cache.reader, bucketId, bucketIndexOffset, record) != 0) {
        return false;
    }
    origLength = record.chunkLeng;
    return true;
}

// Unlike getChunkOrigLength, this goes through the restore's own open bucket. It notes a read, and
// it drops that bucket if the record cannot be read.
bool Pool::getRestoreChunkOrigLength(long long chunkIndexOffset, int& origLength)
{
    int bucketId = -1;
    int bucketIndexOffset = -1;
    if (chunkIndex.getBucketInfo(chunkIndexOffset, true, bucketId, bucketIndexOffset) != 0) {
        IMGERR(0, "Error: failed to bucket-info from chunk-index [offset=%lld]", chunkIndexOffset);
        return false;
    }
    BucketIndexRecord record;
    int imgVerId = -1;
    int compressType = -1;
    if (prepareRestoreBucket(bucketId, bucketIndexOffset, record, imgVerId, compressType) != 0) {
        IMGERR(0, "Error: paring bucket index %d:%d failed", bucketId, bucketIndexOffset);
        return false;
    }
    origLength = record.chunkLeng;
    return true;
}

int Pool::parseNeedChunkIndexPath(long long chunkIndexOffset, std::list<std::string>& paths)
{
    return chunkIndex.getIndexPath(chunkIndexOffset, paths);
}

int Pool::parseNeedCiteChunkIndexPath(long long chunkIndexOffset, std::list<std::string>& paths)
{
    // Checked as the restore checks it: a damaged record cites nothing.
    ChunkIndexRecord record;
    if (chunkIndex.getChunkIndexInfo(chunkIndexOffset, true, record) != 0) {
        IMGERR(0, "Error: query chunk-index [%lld] failed", chunkIndexOffset);
        return -1;
    }
    // A record that cites nothing adds no paths and still returns 0.
    if (!record.isCite) {
        return 0;
    }
    // The paths come from the cited record, not from the record that cites it.
    return chunkIndex.getIndexPath(record.citeOffset, paths);
}
