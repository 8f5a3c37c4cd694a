#pragma once
// The test-image writer's content-defined chunking: a file is cut where a gear
// hash of the last 64 bytes has its low bits clear, between a minimum and the
// maximum chunk size of the file's size level:
//
//   level  file sizes           average  maximum  boundary mask
//   1      below 4 GiB          8 KiB    32 KiB   1023
//   2      below 16 GiB         32 KiB   128 KiB  4095
//   3      below 64 GiB         128 KiB  512 KiB  16383
//   4      below 256 GiB        512 KiB  2 MiB    65535
//   5      from 256 GiB         2 MiB    8 MiB    262143
//
// The minimum is the average less the mask's range, so chunks average the
// level's size. A run of zeros never meets a boundary: it is cut at the
// maximum, which makes the sparse chunks a reader recognises.
//
// Bytes are fed in pieces; at most one chunk is held at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

class Chunker {
public:
    using Emit = std::function<void(const std::string& chunk)>;

    // fileSize picks the level; explicitSizes are the original lengths of the
    // first chunks, after which the content decides.
    Chunker(int64_t fileSize, std::vector<int64_t> explicitSizes, Emit emit);

    void feed(const char* bytes, size_t len);
    // The last chunk, when bytes are left.
    void finish();

    static int level(int64_t fileSize);
    static int64_t maxChunkSize(int level);

private:
    void cut();

    Emit emit_;
    std::vector<int64_t> explicitSizes_;
    size_t nextExplicit_ = 0;
    int64_t min_ = 0;
    int64_t max_ = 0;
    uint64_t mask_ = 0;
    uint64_t hash_ = 0;
    std::string current_;
};

}  // namespace TestSupport
