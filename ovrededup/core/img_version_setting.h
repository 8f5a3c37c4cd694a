#pragma once
// The reading settings a loaded version hands to its file store, every index
// reader, every index IO and the chunk pool, copied by value.

#include <cstdint>
#include <string>

#include "ovrededup/core/img_open_manager.h"

struct ImgVersionSetting {
    SeqIdQueryFunc seqIdQuery;           // empty: paths are used unchanged
    int32_t option = 0;
    std::string isolateBucketFolder;     // buckets are read from here instead of the pool
    char flags[4] = {0, 1, 1, 1};        // byte 1: check record CRCs; 0, 2 and 3 concern the write side
    // Index IOs keep the block around their last small read for the next
    // ones: for a reader going through a version's records in order, where
    // bytes changed underneath after they were read do not matter.
    bool readBlocks = false;

    bool checkRecordCrc() const { return flags[1] != 0; }
    // Any of the write-side bytes set.
    bool writeSideFlags() const { return flags[0] || flags[2] || flags[3]; }
};
