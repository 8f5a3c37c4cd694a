#pragma once
// The test-image writer's stored data: every version's files cut into chunks
// (chunker.h), deduplicated by the MD5 of their original bytes across files
// and versions, compressed (LZ4, LZ4 high compression, zlib) and for an
// encrypted target encrypted with the version's key, in buckets of one
// version and one compression type each (pool_writer.h); the chunk index, the
// virtual-file index and the file-chunk indexes written record by record
// (index_stream_writer.h); files marked for the file pool as pool files
// (pool_file_writer.h). Memory stays bounded by the open buckets and one
// chunk, whatever the size of a file; the deduplication table keeps about 80
// bytes per distinct chunk.
//
//   Config/virtual_file.index     one 56-byte record per stored entry and version
//   Config/file_chunk{n}.index    chunk lists (big-endian chunk-index offsets) and ACL blobs
//   Pool/chunk_index              one record per distinct chunk (and per citation)
//   Pool/{a}/{b}/{c}.bucket/.index
//   Pool/file_pool/...            pool files, file_pool_map.db, file_id.counter

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/image_description.h"
#include "support/key_writer.h"

namespace TestSupport {

// Where one chunk of a file went.
struct WrittenChunk {
    int64_t chunkIndexOffset = 0;   // as the file's chunk list names it
    int64_t recordOffset = 0;       // the chunk-index record holding the bucket reference
    int32_t bucketId = 0;
    int64_t bucketIndexOffset = 0;
    int32_t bucketOffset = 0;       // the chunk's entry in the bucket's data file
    int32_t storedLength = 0;
    int32_t origLength = 0;
    int compression = 0;
    int imgVerId = 0;               // the version whose bucket holds it
    bool reused = false;            // met before: deduplicated
    bool cited = false;             // named through a citing record
};

// Where one entry of one version went.
struct WrittenEntry {
    int versionId = 0;
    std::string share;
    std::string path;               // share-relative, as described (not encrypted)
    int64_t vfOffset = 0;           // its virtual-file record; 0 for none
    int64_t chunkListPosition = 0;  // file-chunk position of its chunk list; 0 for none
    int64_t aclPosition = 0;
    int64_t poolFileId = 0;         // stored whole in the file pool
    int64_t size = 0;               // original bytes
    std::vector<WrittenChunk> chunks;  // with DataLayout::recordLayout
};

struct WrittenData {
    std::vector<WrittenEntry> entries;
    std::vector<int32_t> bucketIds;    // in the order they were written
    // Each written bucket's data file relative to the target folder, as written.
    std::map<int32_t, std::string> bucketDataFiles;
    int64_t chunkIndexRecords = 0;
    int64_t distinctChunks = 0;

    // The entry of a version's share at a path; throws when there is none.
    const WrittenEntry& entry(int versionId, const std::string& share, const std::string& path) const;
    // "Pool/{a}/{b}/{c}.bucket" of a written bucket, relative to the target
    // folder (before any cloud-cache suffix); throws when no bucket of that id
    // was written.
    const std::string& bucketDataPath(int32_t bucketId) const;
};

namespace DataWriter {

// Writes the stored data of every version of a resolved target into its
// folder, replacing what an earlier write left; sets every stored entry's
// offVirtualFile (and size when unset). keys: the target's keys when encrypted.
WrittenData write(const std::string& targetRoot, TargetLayout& target, const TargetKeys* keys);

// A chunk as a bucket of that compression type stores it (before encryption).
std::string compress(int type, const std::string& original);

}  // namespace DataWriter
}  // namespace TestSupport
