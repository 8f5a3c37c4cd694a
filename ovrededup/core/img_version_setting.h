#pragma once
// The reading settings a loaded version hands to its file store, every index
// reader, every index IO and the chunk pool, copied by value.

#include <cstdint>
#include <functional>
#include <string>

#include "ovrededup/core/img_open_manager.h"

// How the reading side uses a bucket, as a cloud restore's gate hears of it:
// before its files are opened (the gate may wait until they are in the cache,
// and answers false when they cannot be had), and when its stored data is read
// (in the entry's order; never waits).
enum class BucketUse { Open, Read };
using BucketGate = std::function<bool(int bucketId, BucketUse use)>;

struct ImgVersionSetting {
    SeqIdQueryFunc seqIdQuery;           // empty: paths are used unchanged
    int32_t option = 0;
    std::string isolateBucketFolder;     // buckets are read from here instead of the pool
    // Empty but for a cloud restore, which fetches buckets into its cache
    // meanwhile.
    BucketGate bucketGate;
    char flags[4] = {0, 1, 1, 1};        // byte 1: check record CRCs; 0, 2 and 3 concern the write side
    // Index IOs keep the block around their last small read for the next
    // ones: for a reader going through a version's records in order, where
    // bytes changed underneath after they were read do not matter.
    bool readBlocks = false;

    bool checkRecordCrc() const { return flags[1] != 0; }
    // Any of the write-side bytes set.
    bool writeSideFlags() const { return flags[0] || flags[2] || flags[3]; }
};
