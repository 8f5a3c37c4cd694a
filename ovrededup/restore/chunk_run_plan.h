#pragma once
// The plan of which chunks one entry's run reads take and which read of which
// bucket serves each of them: a run takes whole chunks up to a budget of
// stored bytes, and the entries of a run lying close together in one bucket
// come in one positioned read (a span). Built from chunk places alone
// (Pool::ChunkPlace): it opens no file, so it can be printed and tested. The
// file store (virtual_file_runs.cpp) and the pool (pool_runs.cpp) read in
// exactly this order.

#include <cstddef>
#include <string>
#include <vector>

#include "ovrededup/restore/pool.h"

class ChunkRunPlan {
public:
    // Chunks looked up ahead at once: their records take a few hundred KiB.
    static constexpr size_t kLookAhead = 2048;
    // ... but only this many when buckets arrive while the entry is read (a
    // cloud restore's gate): each lookup opens its buckets, so that they
    // must be in the cache, and the cache holds about two batches of
    // downloads of 16 buckets.
    static constexpr size_t kGatedLookAhead = 16;
    // One run hands out at most this many chunks, so that a file of holes
    // still comes in steps.
    static constexpr size_t kMaxRunChunks = 4096;
    // Entries further apart than this are read on their own rather than with
    // the bytes between them.
    static constexpr long long kMaxGap = 64 << 10;
    // One positioned read covers at most this much.
    static constexpr long long kMaxSpan = 8LL << 20;

    // One positioned read: places [first, last), all in one bucket, whose
    // entries lie in [start, end) of its data file.
    struct Span {
        int bucketId = -1;
        long long start = 0;
        long long end = 0;
        size_t first = 0;
        size_t last = 0;
    };
    // One run of a whole plan: places [first, last), their stored bytes, and
    // the spans that read them, in order.
    struct Run {
        size_t first = 0;
        size_t last = 0;
        size_t storedBytes = 0;
        std::vector<Span> spans;
    };

    // Where the piece of a run that starts at places[next] ends, with `taken`
    // stored bytes and `chunks` chunks already in the run and the places known
    // up to `known`: at least one chunk, then as many as the budget and
    // kMaxRunChunks hold.
    static size_t pieceEnd(const std::vector<Pool::ChunkPlace>& places, size_t next, size_t known, size_t taken,
                           size_t chunks, size_t budget);
    // The spans that read places [first, last), appended in order.
    static void spansOf(const std::vector<Pool::ChunkPlace>& places, size_t first, size_t last,
                        std::vector<Span>& spans);
    // The runs of an entry whose every place is known, as a reader taking
    // runs of `budget` stored bytes reads them (a reader that looks places up
    // in steps of kLookAhead may cut a run's pieces where a step ends).
    static std::vector<Run> runsOf(const std::vector<Pool::ChunkPlace>& places, size_t budget);
    // One line per run and one per span, for logs and tests.
    static std::string describe(const std::vector<Run>& runs);
};
