#pragma once
// The test-image writer's chunk pool: buckets (a data file and its bucket
// index) in every bucket record version, and the chunk index in every record
// version, citing records included. Written byte for byte from the format with
// OpenSSL's MD5 and the index writer's framing; nothing is shared with the
// readers under test.
//
// Bucket n lives at Pool/{a}/{b}/{c}.bucket and .index with a = (n >> 21) & 1023,
// b = (n >> 11) & 1023, c = n & 2047 (decimal, no leading zeros).
//
// A chunk's entry in the data file, at the record's bucket offset:
//   0.1:           MD5 of the original bytes (16), then the stored bytes
//   1.0, 2.0:      the stored bytes
//   2.1:           the stored bytes, then 4 more bytes when the index header
//                  has mode flag 0x02 (written here as the CRC-32 of the stored bytes)
// Entries follow one another from offset 0 of the data file.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/index_writer.h"

namespace TestSupport {

enum class BucketVersion { V01, V10, V20, V21 };

// The header version of each bucket record version: 0.1, 1.0, 2.0, 2.1.
int bucketVersionMajor(BucketVersion v);
int bucketVersionMinor(BucketVersion v);
int bucketRecordLength(BucketVersion v);

// One chunk as a bucket stores it.
struct BucketChunk {
    std::string stored;       // the bytes in the data file (compressed or encrypted as the test wants)
    int32_t origLength = 0;   // the original length the record states (1.0 and later)
    std::string checksum;     // 16 bytes: the MD5 of the original bytes

    // Stored as its original bytes.
    static BucketChunk plain(const std::string& original);
    // Stored bytes that differ from the original (compressed, encrypted).
    static BucketChunk stored_as(const std::string& storedBytes, const std::string& original);
    // An all-zero chunk of origLength bytes whose stored bytes are garbage that
    // a reader must never hand out.
    static BucketChunk zeros(int32_t origLength, size_t storedLength, uint32_t seed);
};

struct BucketLayout {
    int32_t id = 0;
    BucketVersion version = BucketVersion::V21;
    int32_t imgVerId = 1;
    uint8_t compType = 0;
    bool entryTail = false;          // 2.1 only: mode flag 0x02 and 4 bytes after every entry
    std::vector<BucketChunk> chunks;
};

// Where a written chunk lies.
struct BucketEntry {
    int64_t indexOffset = 0;   // its record offset in the bucket index
    int32_t bucketOffset = 0;  // its entry's offset in the data file
    int32_t writeLeng = 0;
};

struct WrittenBucket {
    std::string indexPath;
    std::string dataPath;
    std::string data;               // the data file's bytes
    IndexImage index;
    std::vector<BucketEntry> entries;
};

// One chunk-index record: a bucket reference, or (1.0) a citation.
struct ChunkIndexEntry {
    bool cite = false;
    int32_t bucketId = 0;
    int32_t bucketIndexOffset = 0;
    int64_t citeOffset = 0;
    int64_t refCount = 1;
    int32_t modVer = 0;          // 0.1 only
    int64_t intraCiteCount = 0;  // 1.0 only
    uint8_t modeExtraBits = 0;   // 1.0 only: further mode bits a reader ignores

    static ChunkIndexEntry bucket(int32_t bucketId, int64_t bucketIndexOffset);
    static ChunkIndexEntry citing(int64_t citedOffset);
};

enum class ChunkIndexVersion { V01, V02, V10 };

struct ChunkIndexLayout {
    ChunkIndexVersion version = ChunkIndexVersion::V10;
    bool divider = false;
    int64_t partSize = 0;            // 0: one file; else a folder of parts
    std::set<int64_t> absentParts;
    std::vector<ChunkIndexEntry> entries;
};

class PoolWriter {
public:
    // "Pool/{a}/{b}/{c}" of a bucket id, without suffix.
    static std::string bucketRelativePath(int32_t id);
    // "{a}/{b}/{c}" below the pool folder.
    static std::string bucketLevels(int32_t id);

    // Both files of the bucket below poolFolder ({target}/Pool or an isolated folder).
    static WrittenBucket writeBucket(const std::string& poolFolder, const BucketLayout& desc);
    // The bucket index and data bytes without writing them.
    static WrittenBucket buildBucket(const BucketLayout& desc);

    // {target}/Pool/chunk_index; the image gives each entry's record offset.
    static IndexImage writeChunkIndex(const std::string& targetPath, const ChunkIndexLayout& desc);
    static IndexFileLayout chunkIndexFileLayout(const ChunkIndexLayout& desc);
    static std::string chunkIndexRecord(ChunkIndexVersion version, const ChunkIndexEntry& entry);

    // The MD5 of the bytes, 16 raw bytes.
    static std::string md5(const std::string& bytes);
};

}  // namespace TestSupport
