#pragma once
// The executor of the local restore road: it reads one entry's stored chunks
// in the order its plan gives (entry_read_plan.h, chunk_run_plan.h), gathers
// them into batches and hands each batch on to be verified and written:
// to a helper thread that writes it through the item open here while the next
// batch is read. A small file goes to the writer pool (restore_writer_pool.h)
// whole: its chunks' places are looked up here and a helper of the pool reads
// them (placed_read_plan.h), in groups sorted by bucket; one whose places do
// not allow that is read here first. The stored bytes come from a source the floors
// above supply (the loaded version); what goes wrong comes back as a plain
// failure that the restore turns into its own error record. Used from the
// restore's one thread.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ovrededup/restore/chunk_restore_info.h"
#include "ovrededup/restore/chunk_verify.h"
#include "ovrededup/restore/client_restore.h"
#include "ovrededup/restore/entry_read_plan.h"
#include "ovrededup/restore/placed_read_plan.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/restore/restore_writer_pool.h"

class RestoreKey;

// Where the stored bytes of the open entry come from.
class EntryDataSource {
public:
    virtual ~EntryDataSource() = default;
    // Whole chunks, about `budget` stored bytes of them, appended to stored
    // and chunks: the count of chunks, 0 at the end, -1 (the source has
    // recorded why).
    virtual long long readRun(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks) = 0;
    // Every chunk place of the entry, before any of it is read (0, or -1:
    // the source has recorded why); run reads go on from its first chunk.
    virtual int lookUpPlaces(std::vector<Pool::ChunkPlace>& places) = 0;
    // The latest read or look-up brought keys the chunks need ...
    virtual bool keysPending() const = 0;
    // ... which are taken into the key map here; no helper thread reads the
    // map meanwhile. False on failure (logged).
    virtual bool takeKeys() = 0;
};

class EntryReadExecutor {
public:
    struct Failure {
        enum Kind {
            NONE,
            READ,     // the source failed and recorded why
            DAMAGED,  // damaged data of the entry (reason)
            WRITE,    // the writer refused (writeError)
            OTHER,    // anything else, logged where it happened
        };
        Kind kind = NONE;
        std::string reason;
        ClientRestore::Error writeError = ClientRestore::ERR_OTHER;
    };
    enum class Step { More, Ended, Failed };

    struct Settings {
        const RestoreKey* keys = nullptr;  // read by helper threads
        bool encrypted = false;
        // Bytes handed to the writer by a batch, once it is joined.
        std::function<void(unsigned long long)> written;
    };

    EntryReadExecutor();
    // Waits for the batch in flight; the writer pool drops what it holds.
    ~EntryReadExecutor();
    EntryReadExecutor(const EntryReadExecutor&) = delete;
    EntryReadExecutor& operator=(const EntryReadExecutor&) = delete;

    void configure(const Settings& settings) { settings_ = settings; }

    // A new entry, named `path` in log lines: nothing gathered. True when its
    // plan gathers it whole for the writer pool.
    bool begin(const std::string& path, FileType kind, int64_t size, IMG_OVERWRITE_OPT option, bool poolAllowed);
    // Its destination is open in `writer`, which batches write through.
    void openedHere(ClientRestore& writer, FileType kind);
    // Nothing gathered for a skipped item is written.
    void dropGathered();
    // One read of the entry's stored data, its whole chunks handed on.
    Step readNext(EntryDataSource& source, Failure& failure);
    // True once, after the look-up that made a Whole entry outgrow its
    // promise: its destination must now be opened here.
    bool outgrewWhole();
    // An entry read here gets its last batch written and joined.
    bool finish(Failure& failure);
    // After a failure or a cancel: the batch in flight is waited for, its
    // outcome not looked at; with `clear` nothing gathered stays.
    void settle(bool clear);

    // Hands a Whole entry to the writer pool as `job`: its plan, or the chunks
    // read here; small files go in groups, one wake-up of the pool each.
    void queueWhole(RestoreWriterPool::Job job, const RestoreWriterPool::Settings& settings);
    // Hands each file the pool has finished to `take`, after handing the
    // group over and waiting for an idle pool when `wait`. Once `take` says
    // stop, the outcomes after it are forgotten and the pool drops what it
    // holds: false.
    bool takeFinished(bool wait, const std::function<bool(const RestoreWriterPool::Outcome&)>& take);
    // Jobs not started are forgotten, running ones discarded, and the batch
    // in flight and the group not handed over yet too.
    void dropAll();

private:
    struct InflightBatch;

    Step readRun(EntryDataSource& source, Failure& failure);
    // A Whole entry: its places looked up and planned for a helper to read,
    // or read here when they cannot be planned.
    Step readWhole(EntryDataSource& source, Failure& failure);
    Step readWholeHere(EntryDataSource& source, Failure& failure);
    // Takes the keys the latest read brought, once helper threads are done
    // with the key map.
    bool takeKeys(EntryDataSource& source, Failure& failure);
    // Hands the gathered chunks to a helper thread that verifies them (on
    // several threads for a large batch) and writes them through the open
    // item, while the next batch is read. A batch written in order waits for
    // the one before; those written at their places, for all but the last.
    bool processBatch(Failure& failure);
    // Waits for the batches in flight, oldest first, and takes their outcomes
    // and progress; after a failure the rest are waited for, not looked at.
    bool joinBatch(Failure& failure);
    bool joinOldest(Failure& failure);
    void waitInflight();
    // Hands the group over, its files in the order their buckets are best read.
    void handOverJobs();
    void clearGathered();

    Settings settings_;
    EntryReadPlan plan_;
    std::string path_;
    ClientRestore* writer_ = nullptr;
    bool outgrew_ = false;
    std::vector<CHUNK_RESTORE_INFO> runChunks_;
    // A Whole entry's places and, when a helper can read them, its plan;
    // wholeHere_ once it is read here instead.
    std::vector<Pool::ChunkPlace> places_;
    PlacedReadPlan placed_;
    bool wholeHere_ = false;
    // Whole chunks waiting for verification, and their stored bytes.
    std::vector<QueuedChunk> batch_;
    std::string batchBytes_;
    // Batches in flight, oldest first, and finished ones kept for their buffers.
    std::deque<std::unique_ptr<InflightBatch>> inflight_;
    std::vector<std::unique_ptr<InflightBatch>> spare_;
    std::unique_ptr<RestoreWriterPool> writers_;
    // Small files read but not handed over yet, and their stored bytes.
    std::vector<RestoreWriterPool::Job> handOver_;
    size_t handOverBytes_ = 0;
    std::vector<RestoreWriterPool::Outcome> outcomes_;
};
