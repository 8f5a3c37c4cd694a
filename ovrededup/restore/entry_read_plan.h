#pragma once
// The plan of one entry's data on the local restore road: which road its
// chunks take and where each batch of them lands in the file.
//
//   Whole     a small regular file: its stored chunks are gathered whole and
//             finished by the writer pool (restore_writer_pool.h). One whose
//             stored data outgrows what its record promised leaves for
//             Buffered and is finished here after all.
//   Runs      read here from its first chunk on, in runs of whole chunks a
//             bucket at a time (which chunks of which buckets: chunk_run_plan.h);
//             a regular file's batches land at their places, any other
//             item's in order.
//   Buffered  read here through a buffer of kReadBufferBytes; batches of
//             kBatchBytes are written in order.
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
    enum class Road { None, Whole, Runs, Buffered };

    // The size of one buffered read of an entry's stored data.
    static constexpr int kReadBufferBytes = 0x10000;
    // Chunks gathered before they are verified together.
    static constexpr size_t kBatchBytes = 4u << 20;
    // A large file's batches, read in runs of whole chunks: twice as large, so
    // that the helper threads spend less of their time waiting for each other
    // between batches (16 MiB gains more, but holds 50 MiB for one file).
    static constexpr size_t kRunBatchBytes = 8u << 20;
    // Regular files up to this size go to the writer pool whole ...
    static constexpr int64_t kWholeFileBytes = kBatchBytes;
    // ... unless their stored data turns out larger than this.
    static constexpr size_t kWholeStoredBytes = kBatchBytes + kBatchBytes / 8;
    // No chunk of any level comes near this, compressed or encrypted; a chunk
    // that claims more is damaged.
    static constexpr size_t kMaxChunkBytes = 16u << 20;

    // Why an entry's record cannot be read at all: a file or link with an
    // impossible size, or with bytes but no stored data. Empty when it can.
    static std::string unreadable(FileType kind, int64_t size, long long storedAt);

    // A new entry: Whole when it is a regular file the writer pool may finish
    // (small, replaced or skipped when it exists, and the restore allows it);
    // otherwise the road waits for its destination to open here. True for Whole.
    bool start(FileType kind, int64_t size, IMG_OVERWRITE_OPT option, bool poolAllowed);
    // Its destination is open here: Runs from the first chunk on, Buffered
    // after the Whole road was left.
    void openedHere(FileType kind);
    // After a buffered read of a Whole entry: true when its gathered stored
    // bytes outgrew its record's promise; the road is Buffered from now on.
    bool outgrown(size_t gathered);
    // A buffered batch goes to the writers once it holds kBatchBytes or the
    // data has ended; never on the Whole road.
    bool batchDue(size_t gathered, bool ended) const;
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
