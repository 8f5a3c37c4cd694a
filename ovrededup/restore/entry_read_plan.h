#pragma once
// The plan of one entry's data on the local restore road: which road its
// chunks take and where each batch of them lands in the file.
//
//   Whole     a small regular file: finished by the writer pool
//             (restore_writer_pool.h), which reads its chunks from where
//             they lie (placed_read_plan.h) or takes them read here. One
//             whose stored data outgrows what its record promised leaves for
//             Runs before any of it is read, and is finished here after all.
//   Runs      read here from its first chunk on, in runs of whole chunks a
//             bucket at a time (which chunks of which buckets: chunk_run_plan.h);
//             a regular file's batches land at their places, any other
//             item's in order.
//
// Pure: it decides from the record and the counts it is given and opens no
// file. The executor (entry_read_executor.h) reads and writes as it says.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ovrededup/restore/chunk_restore_info.h"
#include "ovrededup/restore/chunk_verify.h"
#include "ovrededup/restore/client_restore.h"

class EntryReadPlan {
public:
    enum class Road { None, Whole, Runs };

    // A large file's batches, read in runs of whole chunks. Two are verified
    // and written at once while a third is read, so that no core waits for a
    // batch's last pieces; larger batches held more than 64 MiB at 8 cores.
    static constexpr size_t kRunBatchBytes = 4u << 20;
    // Regular files up to this size go to the writer pool whole ...
    static constexpr int64_t kWholeFileBytes = 4 << 20;
    // ... unless their stored data turns out larger than this.
    static constexpr size_t kWholeStoredBytes = (4u << 20) + (512u << 10);

    // Why an entry's record cannot be read at all: a file or link with an
    // impossible size, or with bytes but no stored data. Empty when it can.
    static std::string unreadable(FileType kind, int64_t size, long long storedAt);

    // A new entry: Whole when it is a regular file the writer pool may finish
    // (small, replaced or skipped when it exists, and the restore allows it);
    // otherwise the road waits for its destination to open here. True for Whole.
    bool start(FileType kind, int64_t size, IMG_OVERWRITE_OPT option, bool poolAllowed);
    // Its destination is open here: Runs from the first chunk on.
    void openedHere(FileType kind);
    // Before anything of a Whole entry is read: true when its stored bytes
    // outgrow its record's promise; it leaves the Whole road.
    bool outgrown(size_t stored);
    // Where a batch of these chunks lands: its file offset, or -1 when
    // batches are written in order. The next batch lands after it.
    long long placeBatch(const std::vector<QueuedChunk>& batch);

    Road road() const { return road_; }

    // The records of a run read into the batch's stored bytes from `base` on,
    // appended as queued chunks (a sparse chunk holds no stored bytes).
    static void queueRun(const std::vector<CHUNK_RESTORE_INFO>& run, size_t base, std::vector<QueuedChunk>& batch);

private:
    Road road_ = Road::None;
    long long nextPlace_ = -1;
};
