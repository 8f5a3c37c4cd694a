/*
 * Decides which road an entry's data takes and where each batch of it lands. `start` picks Whole
 * or leaves the road open. `openedHere` switches to Runs once the destination is open here.
 * `outgrown` may pull a Whole entry back before anything is read. `placeBatch` hands out file
 * offsets batch by batch. `queueRun` cuts a run's records into queued chunks over the shared
 * stored buffer.
 */
#include "ovrededup/restore/entry_read_plan.h"

#include <algorithm>

std::string EntryReadPlan::unreadable(FileType kind, int64_t size, long long storedAt)
{
    if (kind != FILE_TYPE_REG && kind != FILE_TYPE_SYMLINK) {
        return std::string();
    }
    if (size < 0) {
        return "has an impossible size " + std::to_string(size);
    }
    if (size > 0 && storedAt == 0) {
        return "of " + std::to_string(size) + " bytes has no stored data";
    }
    return std::string();
}

bool EntryReadPlan::start(FileType kind, int64_t size, IMG_OVERWRITE_OPT option, bool poolAllowed)
{
    nextPlace_ = -1;
    // Example: a 3 MiB regular file restored with IMG_OVERWRITE_ALL and the pool allowed goes
    // Whole. A 5 MiB one, or one under any other overwrite option, stays None until opened here.
    const bool whole = poolAllowed && kind == FILE_TYPE_REG && size >= 0 && size <= kWholeFileBytes &&
                       (option == IMG_OVERWRITE_ALL || option == IMG_OVERWRITE_SKIP);
    road_ = whole ? Road::Whole : Road::None;
    return whole;
}

void EntryReadPlan::openedHere(FileType kind)
{
    road_ = Road::Runs;
    // Read from the first chunk on, a regular file's chunks land at their
    // places, out of order.
    nextPlace_ = kind == FILE_TYPE_REG ? 0 : -1;
}

bool EntryReadPlan::outgrown(size_t stored)
{
    if (road_ != Road::Whole || stored <= kWholeStoredBytes) {
        return false;
    }
    // Nothing of it has been read: it is read in runs once opened here.
    road_ = Road::None;
    nextPlace_ = -1;
    return true;
}

long long EntryReadPlan::placeBatch(const std::vector<QueuedChunk>& batch)
{
    const long long place = nextPlace_;
    // Each batch lands right after the previous one, by original lengths. Example: from offset 0,
    // chunks of 1 MiB and 2 MiB return 0, and the next batch lands at 3 MiB. A negative original
    // length counts as zero.
    if (nextPlace_ >= 0) {
        for (const QueuedChunk& q : batch) {
            nextPlace_ += std::max(0, q.info.origLength);
        }
    }
    return place;
}

void EntryReadPlan::queueRun(const std::vector<CHUNK_RESTORE_INFO>& run, size_t base, std::vector<QueuedChunk>& batch)
{
    size_t end = base;
    for (const CHUNK_RESTORE_INFO& chunk : run) {
        QueuedChunk queued;
        queued.info = chunk;
        // endOffset is the chunk's end in the same stored buffer, counted from base. Example: base
        // 100 with end offsets 150 and 180 gives offsets 100 and 150, lengths 50 and 30. A sparse
        // chunk takes the current end as its offset without moving it.
        queued.offset = end;
        if (chunk.isSparse) {
            // Zeros of its original length, none of them stored.
            queued.length = chunk.origLength < 0 ? 0 : static_cast<size_t>(chunk.origLength);
        } else {
            queued.length = static_cast<size_t>(chunk.endOffset) - end;
            end = static_cast<size_t>(chunk.endOffset);
        }
        batch.push_back(std::move(queued));
    }
}
