/*
 * Splits an entry's chunk places into runs bounded by stored bytes and chunk count, and each run
 * into spans of nearby entries in one bucket. runsOf drives the loop: pieceEnd decides how far
 * each piece reaches, and spansOf cuts that piece into positioned reads, so a span never crosses a
 * piece boundary.
 */
#include "ovrededup/restore/chunk_run_plan.h"

#include <sstream>

size_t ChunkRunPlan::pieceEnd(const std::vector<Pool::ChunkPlace>& places, size_t next, size_t known, size_t taken,
                              size_t chunks, size_t budget)
{
    // The first chunk is taken whatever its size, so a run always advances. With a 1 MiB budget
    // and stored lengths of 600 KiB, 300 KiB and 200 KiB, the piece ends after the second chunk,
    // at 900 KiB.
    size_t last = next + 1;
    size_t planned = taken + static_cast<size_t>(places[next].writeLength);
    while (last < known && chunks + (last - next) < kMaxRunChunks &&
           planned + static_cast<size_t>(places[last].writeLength) <= budget) {
        planned += static_cast<size_t>(places[last].writeLength);
        ++last;
    }
    return last;
}

void ChunkRunPlan::spansOf(const std::vector<Pool::ChunkPlace>& places, size_t first, size_t last,
                           std::vector<Span>& spans)
{
    while (first < last) {
        const Pool::ChunkPlace& start = places[first];
        size_t end = first + 1;
        long long spanEnd = start.entryEnd();
        while (end < last) {
            const Pool::ChunkPlace& next = places[end];
            // A span ends at a change of bucket, at an entry that starts before the span's end, at
            // a gap over 64 KiB, or at a total over 8 MiB. A single entry longer than 8 MiB still
            // gets a span of its own.
            if (next.bucketId != start.bucketId || next.entryStart < spanEnd || next.entryStart - spanEnd > kMaxGap ||
                next.entryEnd() - start.entryStart > kMaxSpan) {
                break;
            }
            spanEnd = next.entryEnd();
            ++end;
        }
        Span span;
        span.bucketId = start.bucketId;
        span.start = start.entryStart;
        span.end = spanEnd;
        span.first = first;
        span.last = end;
        spans.push_back(span);
        first = end;
    }
}

std::vector<ChunkRunPlan::Run> ChunkRunPlan::runsOf(const std::vector<Pool::ChunkPlace>& places, size_t budget)
{
    std::vector<Run> runs;
    size_t next = 0;
    while (next < places.size()) {
        Run run;
        run.first = next;
        // A run closes only once its stored bytes reach the budget. Continuing the example above,
        // the next pieceEnd takes the 200 KiB chunk anyway, and the run ends at 1100 KiB with
        // spans from two pieces.
        while (next < places.size() && run.storedBytes < budget && next - run.first < kMaxRunChunks) {
            const size_t last = pieceEnd(places, next, places.size(), run.storedBytes, next - run.first, budget);
            for (size_t k = next; k < last; ++k) {
                run.storedBytes += static_cast<size_t>(places[k].writeLength);
            }
            spansOf(places, next, last, run.spans);
            next = last;
        }
        run.last = next;
        runs.push_back(std::move(run));
    }
    return runs;
}

std::string ChunkRunPlan::describe(const std::vector<Run>& runs)
{
    std::ostringstream out;
    for (const Run& run : runs) {
        out << "run chunks " << run.first << "-" << run.last << " stored " << run.storedBytes << "\n";
        for (const Span& span : run.spans) {
            out << "  bucket " << span.bucketId << " bytes " << span.start << "-" << span.end << " chunks "
                << span.first << "-" << span.last << "\n";
        }
    }
    return out.str();
}
