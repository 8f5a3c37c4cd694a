#include "ovrededup/restore/restore_writer_pool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/logging.h"
#include "base/read_full.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/restore/chunk_writer.h"
#include "ovrededup/restore/file_timestamp.h"
#include "ovrededup/restore/platform/cores.h"

namespace {

const unsigned kTimeMask = RESTORE_TIME_CRTIME | RESTORE_TIME_MTIME;
// A helper keeps the buffer of the stored bytes it reads up to this size.
const size_t kKeptStoredBytes = 1u << 20;
const unsigned kAllTimes = kTimeMask | RESTORE_TIME_ATIME;

}  // namespace

void RestoreWriterPool::Outcome::recordReadError() const
{
    ImgErrorCode::clearError();
    if (readErrno == 0) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, readWhere, "");
    } else {
        errno = readErrno;
        ImgErrorCode::setError(readWhere, "");
    }
}

unsigned RestoreWriterPool::defaultThreads()
{
    // A writer verifies (decrypts, decompresses, hashes) and writes its files,
    // which mostly costs more than the restore's own thread pays to look them
    // up: on two cores a writer per core keeps both busy. With more, the
    // restore's thread keeps a core of its own: for folders of tiny files its
    // lookups are the bound, and a writer per core took turns with it (a
    // tenth to a fifth slower on 100,000 files of 1 KiB, nothing gained elsewhere).
    const unsigned cores = RestorePlatform::usableCores();
    return cores > 2 ? cores - 1 : cores;
}

RestoreWriterPool::RestoreWriterPool(unsigned threads, size_t maxBytes, size_t maxJobs)
    : maxBytes_(maxBytes), maxJobs_(std::max<size_t>(1, maxJobs))
{
    for (unsigned i = 0; i < std::max(1u, threads); ++i) {
        threads_.emplace_back(&RestoreWriterPool::workerMain, this);
    }
}

RestoreWriterPool::~RestoreWriterPool()
{
    drop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void RestoreWriterPool::configure(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

bool RestoreWriterPool::fits(size_t jobs, size_t bytes) const
{
    // One job alone may exceed the byte bound; it then waits for an empty pool.
    return heldJobs_ == 0 || (heldJobs_ + jobs <= maxJobs_ && heldBytes_ + bytes <= maxBytes_);
}

void RestoreWriterPool::submit(Job job)
{
    std::vector<Job> one;
    one.push_back(std::move(job));
    submit(one);
}

void RestoreWriterPool::submit(std::vector<Job>& jobs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    size_t bytes = 0;
    for (const Job& job : jobs) {
        bytes += job.bytes();
    }
    size_t queued = 0;
    for (Job& job : jobs) {
        if (!fits(1, job.bytes())) {
            // What is queued already must run before room appears.
            if (queued > 0) {
                wake_.notify_all();
                queued = 0;
            }
            wantedJobs_ = std::min(jobs.size(), maxJobs_);
            wantedBytes_ = std::min(bytes, maxBytes_);
            changed_.wait(lock, [&] { return fits(wantedJobs_, wantedBytes_) || fits(1, job.bytes()); });
            wantedJobs_ = 0;
            wantedBytes_ = 0;
        }
        bytes -= job.bytes();
        heldBytes_ += job.bytes();
        ++heldJobs_;
        queue_.push_back(std::move(job));
        ++queued;
    }
    jobs.clear();
    lock.unlock();
    if (queued == 1) {
        wake_.notify_one();
    } else if (queued > 1) {
        wake_.notify_all();
    }
}

void RestoreWriterPool::takeFinished(std::vector<Outcome>& out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Outcome& outcome : finished_) {
        out.push_back(std::move(outcome));
    }
    finished_.clear();
}

void RestoreWriterPool::waitIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

void RestoreWriterPool::drop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    for (const Job& job : queue_) {
        heldBytes_ -= job.bytes();
        --heldJobs_;
    }
    queue_.clear();
    changed_.notify_all();
    changed_.wait(lock, [&] { return running_ == 0; });
    finished_.clear();
    stopping_ = false;
}

void RestoreWriterPool::workerMain()
{
    Helper helper;
    helper.writer.SetUnnamedCommit(true);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) {
            return;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        const Settings settings = settings_;
        ++running_;
        lock.unlock();
        Outcome outcome = run(job, helper, settings);
        lock.lock();
        --running_;
        heldBytes_ -= job.bytes();
        --heldJobs_;
        finished_.push_back(std::move(outcome));
        // Waiters want an idle pool or room for their jobs: no wake-up before.
        if (heldJobs_ == 0 || (wantedJobs_ > 0 && fits(wantedJobs_, wantedBytes_))) {
            changed_.notify_all();
        }
    }
}

bool RestoreWriterPool::prepare(const Job& job, Helper& helper, Outcome& out)
{
    if (helper.root != job.destRoot) {
        helper.root.clear();
        if (helper.writer.SetDestRoot(job.destRoot) != 0) {
            PROTO_LOG("failed to use destination folder [%s]", job.destRoot.c_str());
            out.state = Outcome::FAILED;
            out.error = helper.writer.GetError();
            out.errPath = job.destRoot;
            return false;
        }
        helper.root = job.destRoot;
    }
    return job.placed.empty() || readPlaced(job, helper, out);
}

RestoreWriterPool::Outcome RestoreWriterPool::run(Job& job, Helper& helper, const Settings& settings)
{
    ClientRestore& writer = helper.writer;
    Outcome out;
    out.db = job.db;
    out.path = job.path;
    out.dest = job.dest;
    auto fail = [&](Outcome::State state, ClientRestore::Error error, const std::string& where) {
        out.state = stopping_ ? Outcome::STOPPED : state;
        out.error = error;
        out.errPath = where;
        return out;
    };
    if (stopping_) {
        return fail(Outcome::STOPPED, ClientRestore::ERR_OTHER, job.dest);
    }
    if (!prepare(job, helper, out)) {
        out.state = stopping_ ? Outcome::STOPPED : out.state;
        return out;
    }
    if (writer.Open(job.dest, job.option, FILE_TYPE_REG) != 0) {
        if (skipped(job, writer, settings, out)) {
            return out;
        }
        PROTO_LOG("failed to restore open for %s, opt: [%d], err: [0x%X]", job.dest.c_str(),
                  static_cast<int>(job.option), static_cast<unsigned>(writer.GetError()));
        return fail(Outcome::FAILED, writer.GetError(), job.dest);
    }
    // From here on the file is open: every way out but the commit discards it.
    const bool placed = !job.placed.empty();
    if (!writeChunks(job, placed ? helper.stored : job.stored, writer, settings, out)) {
        writer.Close(ClientRestore::CLOSE_DISCARD);
        return out;
    }
    Outcome::State failed = Outcome::DONE;
    bool commit = true;
    if (stopping_) {
        failed = Outcome::STOPPED;
    } else {
        failed = checkWritten(job, writer, settings, out, commit);
        if (failed == Outcome::DONE && commit && !setOwnMeta(job, writer)) {
            failed = Outcome::FATAL;
        }
    }
    if (failed != Outcome::DONE) {
        writer.Close(ClientRestore::CLOSE_DISCARD);
        return fail(failed, ClientRestore::ERR_OTHER, job.dest);
    }
    if (closeInFolder(job, writer, commit) != 0) {
        if (skipped(job, writer, settings, out)) {
            return out;
        }
        PROTO_LOG("failed to restore close");
        return fail(Outcome::FAILED, writer.GetError(), job.dest);
    }
    return out;
}

int RestoreWriterPool::closeInFolder(const Job& job, ClientRestore& writer, bool commit)
{
    // Linking a file into a folder holds the folder's lock in the kernel,
    // where helpers waiting for it spin: beyond the one that waits there for
    // the one linking, they wait here asleep.
    const std::string folder = job.dest.substr(0, job.dest.find_last_of('/') + 1);
    FolderGate& gate = folderGates_[std::hash<std::string>()(folder) % kFolderGates];
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.room.wait(lock, [&] { return gate.inside < kLinksPerFolder; });
        ++gate.inside;
    }
    const int closed = writer.Close(commit ? ClientRestore::CLOSE_COMMIT : ClientRestore::CLOSE_DISCARD);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        --gate.inside;
    }
    gate.room.notify_one();
    return closed;
}

// An item at the name is found when the file is opened, or when an unnamed
// one is linked: with the skip option that is no failure.
bool RestoreWriterPool::skipped(const Job& job, const ClientRestore& writer, const Settings& settings, Outcome& out)
{
    if (job.option != IMG_OVERWRITE_SKIP || writer.GetError() != ClientRestore::ERR_SKIPPED) {
        return false;
    }
    if (settings.verbose) {
        PROTO_LOG("[RestoreCtrl] skip [%s] since opt is IMG_OVERWRITE_SKIP", job.dest.c_str());
    }
    out.state = Outcome::SKIPPED;
    out.bytes = 0;
    return true;
}

// The written size against the record: FAILED when it cannot be had, DAMAGED
// when an inconsistent file must fail; an inconsistent file a partial restore
// keeps out is not committed.
RestoreWriterPool::Outcome::State RestoreWriterPool::checkWritten(const Job& job, ClientRestore& writer,
                                                                  const Settings& settings, Outcome& out,
                                                                  bool& commit)
{
    bool consistent = true;
    if (writer.CheckWrittenSize(job.record, consistent) < 0) {
        PROTO_LOG("failed to check file consistency [%s]", job.dest.c_str());
        return Outcome::FAILED;
    }
    if (consistent || !settings.skipInconFile) {
        return Outcome::DONE;
    }
    if (!settings.enablePartial) {
        // Nothing of the inconsistent file may stay behind; its stored data
        // and its record disagree, which is damage of the target.
        PROTO_LOG("Error: the stored data of [%s] disagrees with its recorded size %lld", job.path.c_str(),
                  static_cast<long long>(job.record.size));
        return Outcome::DAMAGED;
    }
    out.inconsistent = true;
    commit = false;
    return Outcome::DONE;
}

// Owner, mode and times go on through the file's own descriptor before its
// commit: no second walk to it, and nothing swapped in at its name is touched.
// The times are set once, the access time too when metadata is restored.
bool RestoreWriterPool::setOwnMeta(const Job& job, ClientRestore& writer)
{
    if (writer.SetOwnMeta(job.record, job.metaData ? kAllTimes : kTimeMask) != 0) {
        PROTO_LOG("Restore file timestamp failed. path[%s]", job.dest.c_str());
        return false;
    }
    return true;
}

bool RestoreWriterPool::readPlaced(const Job& job, Helper& helper, Outcome& out)
{
    const size_t length = job.placed.bufferBytes();
    if (helper.stored.size() > kKeptStoredBytes && length <= kKeptStoredBytes) {
        std::string().swap(helper.stored);
    }
    if (helper.stored.size() < length) {
        helper.stored.resize(length);
    }
    for (const PlacedReadPlan::Read& read : job.placed.reads()) {
        const long long want = read.end - read.start;
        const long long done = OVRE::Backup::preadFull(read.data->fd.get(), &helper.stored[read.at], want,
                                                       read.start);
        if (done == want) {
            continue;
        }
        // A data file cut shorter since it was stamped is damaged; any other
        // failure is the disk's.
        out.state = Outcome::UNREADABLE;
        out.readErrno = done < 0 ? errno : 0;
        out.readWhere = read.data->where + ":" + std::to_string(read.start + std::max(0LL, done));
        PROTO_LOG("Error: reading [%s] for [%s] failed: %s", out.readWhere.c_str(), job.path.c_str(),
                  done < 0 ? strerror(out.readErrno) : "the file ends early");
        return false;
    }
    return true;
}

bool RestoreWriterPool::writeChunks(const Job& job, const std::string& stored, ClientRestore& writer,
                                    const Settings& settings, Outcome& out)
{
    static const RestoreKey noKeys;
    ChunkWriteResult written;
    const std::vector<QueuedChunk>& chunks = job.placed.empty() ? job.chunks : job.placed.chunks();
    writeVerifiedChunks(chunks, stored, settings.encrypted, settings.keys ? *settings.keys : noKeys, 1, writer,
                        &stopping_, written);
    out.bytes = written.bytes;
    switch (written.state) {
    case ChunkWriteResult::OK:
        return true;
    case ChunkWriteResult::STOPPED:
        out.state = Outcome::STOPPED;
        return false;
    case ChunkWriteResult::WRITE_FAILED:
        out.state = stopping_ ? Outcome::STOPPED : Outcome::FAILED;
        out.error = written.writeError;
        break;
    case ChunkWriteResult::DAMAGED:
    case ChunkWriteResult::NO_KEY:
        PROTO_LOG("Error: [%s]: %s", job.path.c_str(), written.reason.c_str());
        out.state = written.state == ChunkWriteResult::DAMAGED ? Outcome::DAMAGED : Outcome::FAILED;
        out.error = ClientRestore::ERR_OTHER;
        out.reason = written.reason;
        break;
    }
    out.errPath = job.dest;
    return false;
}
