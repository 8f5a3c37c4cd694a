#pragma once
// Finishes small regular files of a restore on helper threads, so that one
// file's creation, writes, rename and times overlap the reading of the next
// ones. The restore's own thread reads an entry's stored chunks whole and
// hands them over as a job, or hands over where they lie (placed_read_plan.h)
// and the helper reads them itself; a helper verifies every chunk (chunk_verify.h),
// writes the file through a writer of its own (same destination folder, same
// name checks), checks its size, sets metadata and times through its
// descriptor, and commits it.
// Outcomes go back to the restore's thread, which alone records results and
// progress: plain outcomes with the writer's kind of failure, which the
// restore turns into its own error record.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/restore/chunk_verify.h"
#include "ovrededup/restore/client_restore.h"
#include "ovrededup/restore/placed_read_plan.h"

class RestoreKey;

class RestoreWriterPool {
public:
    // The jobs held at once unless the caller says otherwise. A job whose
    // helper reads its stored bytes holds its bucket's data file open (even
    // once the pool of buckets has closed it): with the buckets the pool
    // keeps open this stays well below a descriptor limit of 1,024.
    static constexpr size_t kMaxHeldJobs = 256;

    struct Job {
        IMG_LOCAL_DB_INFO db;
        std::string path;  // in the share
        std::string destRoot;
        std::string dest;
        FILE_INFO record;
        IMG_OVERWRITE_OPT option = IMG_OVERWRITE_ALL;
        bool metaData = false;
        // Either the chunks and their stored bytes, read already ...
        std::vector<QueuedChunk> chunks;
        std::string stored;
        // ... or where the helper reads them itself.
        PlacedReadPlan placed;

        // The bytes the job holds once its stored bytes are read.
        size_t bytes() const { return placed.empty() ? stored.size() : placed.bufferBytes(); }
    };

    struct Outcome {
        enum State {
            DONE,        // committed (or dropped as inconsistent: see inconsistent)
            SKIPPED,     // it exists and the option says skip
            FAILED,      // a failure a partial restore may survive
            DAMAGED,     // a chunk failed verification, or the data disagrees with its record
            FATAL,       // metadata or times could not be set: the restore fails
            STOPPED,     // the pool was stopped before the file was committed
            UNREADABLE,  // its stored bytes could not be read (readErrno, readWhere)
        };
        State state = DONE;
        IMG_LOCAL_DB_INFO db;
        std::string path;
        std::string dest;
        // The writer's kind of failure; ERR_OTHER for any other cause.
        ClientRestore::Error error = ClientRestore::ERR_OTHER;
        std::string errPath;  // where the failure happened
        std::string reason;   // why a chunk is damaged
        // A read of the stored bytes that failed: its errno, 0 when the data
        // file ended early, and the file and offset it read.
        int readErrno = 0;
        std::string readWhere;
        bool inconsistent = false;
        unsigned long long bytes = 0;  // written into the file

        // An UNREADABLE outcome's read failure, recorded as a read on the
        // restore's thread records it: damage when the data file ended
        // early, the disk's error otherwise.
        void recordReadError() const;
    };

    struct Settings {
        const RestoreKey* keys = nullptr;  // only read while jobs run
        bool encrypted = false;
        bool skipInconFile = true;
        bool enablePartial = false;
        bool verbose = false;  // log each file skipped
    };

    // `maxBytes` bounds the stored bytes of the jobs held at once and `maxJobs`
    // their number: a job's record and names weigh more than a tiny file's bytes.
    RestoreWriterPool(unsigned threads, size_t maxBytes, size_t maxJobs = kMaxHeldJobs);
    // Drops what is queued and waits for the running jobs.
    ~RestoreWriterPool();
    RestoreWriterPool(const RestoreWriterPool&) = delete;
    RestoreWriterPool& operator=(const RestoreWriterPool&) = delete;

    // Takes effect for jobs submitted afterwards; call it while idle.
    void configure(const Settings& settings);
    // Waits while the held jobs would exceed the byte or the count bound.
    void submit(Job job);
    // The same for several jobs at once, handed over with one wake-up and
    // taken out of jobs; a full pool wakes the restore's thread once there
    // is room for all of them again, not after every file.
    void submit(std::vector<Job>& jobs);
    // Appends the outcomes of the jobs that have ended since the last call.
    void takeFinished(std::vector<Outcome>& out);
    // Until no job is queued or running.
    void waitIdle();
    // Jobs not started are forgotten; a running one discards its file at its
    // next step. Returns once nothing runs; outcomes not taken are forgotten.
    void drop();
    // The number of helper threads a restore uses: one per core it may run
    // on, less the one its own thread keeps when it has more than two.
    static unsigned defaultThreads();

private:
    void workerMain();
    // Whether jobs of these stored bytes fit beside the held ones.
    bool fits(size_t jobs, size_t bytes) const;
    // What one helper keeps from job to job.
    struct Helper {
        ClientRestore writer;
        std::string root;    // the destination folder the writer is set to
        std::string stored;  // the stored bytes of a placed job
    };
    Outcome run(Job& job, Helper& helper, const Settings& settings);
    // The helper's writer set to the job's destination folder and a placed
    // job's stored bytes read; false with the outcome set.
    bool prepare(const Job& job, Helper& helper, Outcome& out);
    // A placed job's stored bytes into the helper's buffer; false with the
    // outcome set.
    bool readPlaced(const Job& job, Helper& helper, Outcome& out);
    bool writeChunks(const Job& job, const std::string& stored, ClientRestore& writer, const Settings& settings,
                     Outcome& out);
    static bool skipped(const Job& job, const ClientRestore& writer, const Settings& settings, Outcome& out);
    static Outcome::State checkWritten(const Job& job, ClientRestore& writer, const Settings& settings, Outcome& out,
                                       bool& commit);
    bool setOwnMeta(const Job& job, ClientRestore& writer);
    // Closes the job's file, committing it or not, one helper at a time per
    // destination folder.
    int closeInFolder(const Job& job, ClientRestore& writer, bool commit);

    const size_t maxBytes_;
    const size_t maxJobs_;
    std::mutex mutex_;
    std::condition_variable wake_;     // a job was queued, or quit
    std::condition_variable changed_;  // a job ended or left the queue
    std::deque<Job> queue_;
    std::vector<Outcome> finished_;
    Settings settings_;
    size_t heldBytes_ = 0;
    size_t heldJobs_ = 0;  // queued or running
    unsigned running_ = 0;
    // The room a waiting submit wants: a helper wakes it only once it fits.
    size_t wantedJobs_ = 0;
    size_t wantedBytes_ = 0;
    bool quit_ = false;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
    // Where closeInFolder lets at most kLinksPerFolder helpers in at once,
    // one per hash of a destination folder.
    struct FolderGate {
        std::mutex mutex;
        std::condition_variable room;
        unsigned inside = 0;
    };
    static constexpr size_t kFolderGates = 16;
    static constexpr unsigned kLinksPerFolder = 2;
    FolderGate folderGates_[kFolderGates];
};
