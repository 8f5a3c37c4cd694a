#pragma once
// The plan of a small file's stored chunks, read whole by a helper thread of
// the writer pool straight from the places its chunks were looked up at
// (Pool::ChunkPlace): which positioned reads of its bucket's data file fill
// one buffer, and where each chunk lies in that buffer. And the order a group
// of such files is read in: bucket by bucket, each front to back, whatever
// order the restore walks them in, so that scattered versions read each
// bucket once per group instead of switching buckets per file.
//
// Only a file whose chunks all lie in one bucket, each with its checksum in
// its record and inside its data file as stamped, is planned this way; any
// other is read by the restore's own thread, which reports what is wrong.
// Pure: it opens no file, so it can be printed and tested.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ovrededup/restore/chunk_verify.h"
#include "ovrededup/restore/pool.h"

class PlacedReadPlan {
public:
    // One positioned read of [start, end) of the data file into the buffer at `at`.
    struct Read {
        std::shared_ptr<const Pool::BucketData> data;
        long long start = 0;
        long long end = 0;
        size_t at = 0;
    };

    // Plans reading the chunks at these places: false, with the plan left
    // empty, when they cannot be read this way.
    bool plan(const std::vector<Pool::ChunkPlace>& places);

    bool empty() const { return reads_.empty() && chunks_.empty(); }
    int bucketId() const { return bucketId_; }
    const std::vector<Read>& reads() const { return reads_; }
    // The chunks, their offsets in the buffer the reads fill.
    const std::vector<QueuedChunk>& chunks() const { return chunks_; }
    size_t bufferBytes() const { return bufferBytes_; }

    // The order to read a group of plans in: by bucket, then by where their
    // first read starts; plans without reads keep their places at the front.
    static std::vector<size_t> groupOrder(const std::vector<const PlacedReadPlan*>& plans);
    // One line per read and one per chunk, for logs and tests.
    std::string describe() const;

private:
    void clear();

    int bucketId_ = -1;
    std::vector<Read> reads_;
    std::vector<QueuedChunk> chunks_;
    size_t bufferBytes_ = 0;
};
