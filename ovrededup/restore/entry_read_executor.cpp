#include "ovrededup/restore/entry_read_executor.h"

#include <algorithm>
#include <thread>

#include "base/logging.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/restore/chunk_writer.h"
#include "ovrededup/restore/platform/cores.h"

namespace {

// Below this a batch is verified on one thread.
const size_t kParallelBytes = 512u << 10;
// Batches of one file written at their places that are verified and written
// at once; each holds its stored bytes, kRunBatchBytes at most.
const size_t kPlacedBatchesInFlight = 2;
// The stored bytes the writer pool holds at once.
const size_t kQueuedBytes = 16u << 20;
// Small files handed to the writer pool together, up to these stored bytes:
// a group is read bucket by bucket, and it is a quarter of what the pool
// holds, so that the helpers have work while the next group is looked up.
const size_t kHandOverFiles = 64;
const size_t kHandOverBytes = 4u << 20;

}  // namespace

struct EntryReadExecutor::InflightBatch {
    std::vector<QueuedChunk> chunks;
    std::string stored;
    // The file offset of the first chunk when written at places; -1 in order.
    long long start = -1;
    std::thread thread;
    ChunkWriteResult result;
};

EntryReadExecutor::EntryReadExecutor() = default;

EntryReadExecutor::~EntryReadExecutor()
{
    settle(false);
}

bool EntryReadExecutor::begin(const std::string& path, FileType kind, int64_t size, IMG_OVERWRITE_OPT option,
                              bool poolAllowed)
{
    path_ = path;
    writer_ = nullptr;
    outgrew_ = false;
    wholeHere_ = false;
    placed_ = PlacedReadPlan();
    clearGathered();
    return plan_.start(kind, size, option, poolAllowed);
}

void EntryReadExecutor::openedHere(ClientRestore& writer, FileType kind)
{
    writer_ = &writer;
    plan_.openedHere(kind);
}

void EntryReadExecutor::dropGathered()
{
    clearGathered();
}

EntryReadExecutor::Step EntryReadExecutor::readNext(EntryDataSource& source, Failure& failure)
{
    if (plan_.road() == EntryReadPlan::Road::Whole) {
        return wholeHere_ ? readWholeHere(source, failure) : readWhole(source, failure);
    }
    return readRun(source, failure);
}

EntryReadExecutor::Step EntryReadExecutor::readWhole(EntryDataSource& source, Failure& failure)
{
    places_.clear();
    if (source.lookUpPlaces(places_) != 0) {
        failure.kind = Failure::READ;
        return Step::Failed;
    }
    if (!takeKeys(source, failure)) {
        return Step::Failed;
    }
    size_t stored = 0;
    for (const Pool::ChunkPlace& place : places_) {
        stored += static_cast<size_t>(std::max(0, place.writeLength));
    }
    // More stored data than its record promised: finished here after all,
    // read in runs from its first chunk on.
    if (plan_.outgrown(stored)) {
        outgrew_ = true;
        return Step::More;
    }
    if (placed_.plan(places_)) {
        return Step::Ended;
    }
    wholeHere_ = true;
    return Step::More;
}

EntryReadExecutor::Step EntryReadExecutor::readWholeHere(EntryDataSource& source, Failure& failure)
{
    runChunks_.clear();
    const size_t base = batchBytes_.size();
    const long long count = source.readRun(EntryReadPlan::kWholeStoredBytes, batchBytes_, runChunks_);
    if (count < 0) {
        failure.kind = Failure::READ;
        return Step::Failed;
    }
    if (count == 0) {
        return Step::Ended;
    }
    if (!takeKeys(source, failure)) {
        return Step::Failed;
    }
    EntryReadPlan::queueRun(runChunks_, base, batch_);
    return Step::More;
}

bool EntryReadExecutor::outgrewWhole()
{
    const bool outgrew = outgrew_;
    outgrew_ = false;
    return outgrew;
}

EntryReadExecutor::Step EntryReadExecutor::readRun(EntryDataSource& source, Failure& failure)
{
    runChunks_.clear();
    const size_t base = batchBytes_.size();
    const long long count = source.readRun(EntryReadPlan::kRunBatchBytes, batchBytes_, runChunks_);
    if (count < 0) {
        failure.kind = Failure::READ;
        return Step::Failed;
    }
    if (count == 0) {
        return Step::Ended;
    }
    if (!takeKeys(source, failure)) {
        return Step::Failed;
    }
    EntryReadPlan::queueRun(runChunks_, base, batch_);
    if (!processBatch(failure)) {
        PROTO_LOG("failed to write data by chunk, relative_Path: [%s]", path_.c_str());
        return Step::Failed;
    }
    return Step::More;
}

bool EntryReadExecutor::takeKeys(EntryDataSource& source, Failure& failure)
{
    if (!source.keysPending()) {
        return true;
    }
    // Helper threads read the key map: it must not change under them.
    if (writers_) {
        writers_->waitIdle();
    }
    if (!joinBatch(failure)) {
        return false;
    }
    if (!source.takeKeys()) {
        failure.kind = Failure::OTHER;
        return false;
    }
    return true;
}

bool EntryReadExecutor::finish(Failure& failure)
{
    if (plan_.road() == EntryReadPlan::Road::Whole) {
        return true;
    }
    if ((!batch_.empty() && !processBatch(failure)) || !joinBatch(failure)) {
        PROTO_LOG("failed to write data by chunk, relative_Path: [%s]", path_.c_str());
        return false;
    }
    return true;
}

bool EntryReadExecutor::processBatch(Failure& failure)
{
    if (batch_.empty()) {
        return joinBatch(failure);
    }
    const long long start = plan_.placeBatch(batch_);
    // Batches written at their places do not wait for each other: while one
    // finishes its last pieces the next keeps the other cores busy. One
    // written in order waits for the one before.
    const size_t inFlight = start >= 0 ? kPlacedBatchesInFlight : 1;
    while (inflight_.size() >= inFlight) {
        if (!joinOldest(failure)) {
            batch_.clear();
            batchBytes_.clear();
            return false;
        }
    }
    std::unique_ptr<InflightBatch> slot;
    if (spare_.empty()) {
        slot.reset(new InflightBatch);
    } else {
        slot = std::move(spare_.back());
        spare_.pop_back();
    }
    InflightBatch& next = *slot;
    next.start = start;
    // The buffers change places, so both keep their capacity.
    next.chunks.swap(batch_);
    next.stored.swap(batchBytes_);
    batch_.clear();
    batchBytes_.clear();
    // A large batch is verified on its share of the cores the process may run
    // on: more threads than cores only took turns.
    const unsigned threads = (next.stored.size() < kParallelBytes || next.chunks.size() < 2)
                                 ? 1
                                 : std::max(1u, RestorePlatform::usableCores() / static_cast<unsigned>(inFlight));
    static const RestoreKey noKeys;
    const RestoreKey& keys = settings_.keys ? *settings_.keys : noKeys;
    const bool encrypted = settings_.encrypted;
    ClientRestore& writer = *writer_;
    next.thread = std::thread([&next, &keys, &writer, encrypted, threads]() {
        if (next.start >= 0) {
            writeVerifiedChunksAt(next.chunks, next.stored, encrypted, keys, threads, writer, next.start,
                                  next.result);
            return;
        }
        writeVerifiedChunks(next.chunks, next.stored, encrypted, keys, threads, writer, nullptr, next.result);
    });
    inflight_.push_back(std::move(slot));
    return true;
}

bool EntryReadExecutor::joinBatch(Failure& failure)
{
    while (!inflight_.empty()) {
        if (!joinOldest(failure)) {
            return false;
        }
    }
    return true;
}

bool EntryReadExecutor::joinOldest(Failure& failure)
{
    std::unique_ptr<InflightBatch> done = std::move(inflight_.front());
    inflight_.pop_front();
    done->thread.join();
    done->chunks.clear();
    done->stored.clear();
    ChunkWriteResult& result = done->result;
    if (done->start >= 0) {
        endWrittenAt(*writer_, result);
    }
    spare_.push_back(std::move(done));
    if (result.bytes > 0 && settings_.written) {
        settings_.written(result.bytes);
    }
    switch (result.state) {
    case ChunkWriteResult::OK:
        return true;
    case ChunkWriteResult::DAMAGED:
    case ChunkWriteResult::NO_KEY:
        PROTO_LOG("Error: [%s]: %s", path_.c_str(), result.reason.c_str());
        failure.kind = result.state == ChunkWriteResult::DAMAGED ? Failure::DAMAGED : Failure::OTHER;
        failure.reason = result.reason;
        break;
    case ChunkWriteResult::WRITE_FAILED:
        failure.kind = Failure::WRITE;
        failure.writeError = result.writeError;
        break;
    case ChunkWriteResult::STOPPED:
        failure.kind = Failure::OTHER;
        break;
    }
    // The entry ends here: no batch after it may still use its writer.
    waitInflight();
    return false;
}

void EntryReadExecutor::waitInflight()
{
    for (std::unique_ptr<InflightBatch>& batch : inflight_) {
        batch->thread.join();
        batch->chunks.clear();
        batch->stored.clear();
        spare_.push_back(std::move(batch));
    }
    inflight_.clear();
}

void EntryReadExecutor::settle(bool clear)
{
    waitInflight();
    if (clear) {
        clearGathered();
    }
}

void EntryReadExecutor::clearGathered()
{
    batch_.clear();
    batchBytes_.clear();
}

void EntryReadExecutor::queueWhole(RestoreWriterPool::Job job, const RestoreWriterPool::Settings& settings)
{
    if (!writers_) {
        writers_.reset(new RestoreWriterPool(RestoreWriterPool::defaultThreads(), kQueuedBytes));
    }
    if (handOver_.empty()) {
        writers_->configure(settings);
    }
    if (wholeHere_) {
        job.chunks = std::move(batch_);
        job.stored = std::move(batchBytes_);
        batch_.clear();
        batchBytes_.clear();
    } else {
        job.placed = std::move(placed_);
        placed_ = PlacedReadPlan();
    }
    handOverBytes_ += job.bytes();
    handOver_.push_back(std::move(job));
    if (handOver_.size() >= kHandOverFiles || handOverBytes_ >= kHandOverBytes) {
        handOverJobs();
    }
}

void EntryReadExecutor::handOverJobs()
{
    if (writers_ && !handOver_.empty()) {
        std::vector<const PlacedReadPlan*> plans;
        plans.reserve(handOver_.size());
        for (const RestoreWriterPool::Job& job : handOver_) {
            plans.push_back(&job.placed);
        }
        std::vector<RestoreWriterPool::Job> ordered;
        ordered.reserve(handOver_.size());
        for (size_t i : PlacedReadPlan::groupOrder(plans)) {
            ordered.push_back(std::move(handOver_[i]));
        }
        writers_->submit(ordered);
    }
    handOver_.clear();
    handOverBytes_ = 0;
}

bool EntryReadExecutor::takeFinished(bool wait, const std::function<bool(const RestoreWriterPool::Outcome&)>& take)
{
    if (!writers_) {
        return true;
    }
    if (wait) {
        handOverJobs();
        writers_->waitIdle();
    }
    outcomes_.clear();
    writers_->takeFinished(outcomes_);
    bool ok = true;
    for (const RestoreWriterPool::Outcome& done : outcomes_) {
        if (!take(done)) {
            ok = false;
            break;
        }
    }
    outcomes_.clear();
    if (!ok) {
        writers_->drop();
    }
    return ok;
}

void EntryReadExecutor::dropAll()
{
    settle(false);
    handOver_.clear();
    handOverBytes_ = 0;
    if (writers_) {
        writers_->drop();
    }
}
