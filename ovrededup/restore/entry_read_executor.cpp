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
// The stored bytes the writer pool holds at once.
const size_t kQueuedBytes = 16u << 20;
// Small files handed to the writer pool together, up to these stored bytes.
const size_t kHandOverFiles = 32;
const size_t kHandOverBytes = 1u << 20;

}  // namespace

struct EntryReadExecutor::InflightBatch {
    std::vector<QueuedChunk> chunks;
    std::string stored;
    // The file offset of the first chunk when written at places; -1 in order.
    long long start = -1;
    std::thread thread;
    ChunkWriteResult result;
};

EntryReadExecutor::EntryReadExecutor() : readBuffer_(EntryReadPlan::kReadBufferBytes, 0) {}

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
    return plan_.road() == EntryReadPlan::Road::Runs ? readRun(source, failure) : readBuffered(source, failure);
}

bool EntryReadExecutor::outgrewWhole()
{
    const bool outgrew = outgrew_;
    outgrew_ = false;
    return outgrew;
}

EntryReadExecutor::Step EntryReadExecutor::readBuffered(EntryDataSource& source, Failure& failure)
{
    const long long count = source.readStored(readBuffer_.data(), EntryReadPlan::kReadBufferBytes, chunkList_);
    if (count < 0) {
        failure.kind = Failure::READ;
        return Step::Failed;
    }
    if (count == 0 && accumulator_.empty() && chunkList_.empty()) {
        return Step::Ended;
    }
    bool applied = false;
    if (count == 0 && chunkList_.empty()) {
        PROTO_LOG("BUG: failed to flush chunk");
        failure.kind = Failure::OTHER;
    } else {
        applied = applyChunks(source, count, failure);
    }
    if (!applied) {
        PROTO_LOG("failed to write data by chunk, relative_Path: [%s]", path_.c_str());
        return Step::Failed;
    }
    // More stored data than its record promised: finished here after all.
    outgrew_ = plan_.outgrown(batchBytes_.size());
    return count == 0 ? Step::Ended : Step::More;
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

bool EntryReadExecutor::applyChunks(EntryDataSource& source, long long count, Failure& failure)
{
    if (!takeKeys(source, failure) || !gatherChunks(count, failure)) {
        return false;
    }
    if (plan_.batchDue(batchBytes_.size(), count == 0)) {
        return processBatch(failure);
    }
    return true;
}

bool EntryReadExecutor::gatherChunks(long long count, Failure& failure)
{
    const char* buffer = readBuffer_.data();
    long long previous = 0;
    for (const CHUNK_RESTORE_INFO& chunk : chunkList_) {
        if (chunk.endOffset < previous || chunk.endOffset > count) {
            PROTO_LOG("BUG: chunk end %lld outside [%lld, %lld]", static_cast<long long>(chunk.endOffset), previous,
                      count);
            failure.kind = Failure::OTHER;
            return false;
        }
        const size_t pieceLength = static_cast<size_t>(chunk.endOffset - previous);
        QueuedChunk queued;
        queued.info = chunk;
        queued.offset = batchBytes_.size();
        if (chunk.isSparse) {
            // Zeros made from a recognised checksum: nothing stored to keep.
            queued.length = accumulator_.size() + pieceLength;
        } else {
            batchBytes_.append(accumulator_);
            batchBytes_.append(buffer + previous, pieceLength);
            queued.length = batchBytes_.size() - queued.offset;
        }
        accumulator_.clear();
        batch_.push_back(std::move(queued));
        previous = chunk.endOffset;
    }
    // These bytes begin a chunk that a later read ends.
    accumulator_.append(buffer + previous, static_cast<size_t>(count - previous));
    if (accumulator_.size() > EntryReadPlan::kMaxChunkBytes) {
        PROTO_LOG("Error: a chunk of [%s] runs past %zu bytes", path_.c_str(), EntryReadPlan::kMaxChunkBytes);
        failure.kind = Failure::DAMAGED;
        return false;
    }
    return true;
}

bool EntryReadExecutor::finish(Failure& failure)
{
    if (!accumulator_.empty()) {
        // The data ended inside a chunk: its last bytes were never delivered.
        PROTO_LOG("Error: the data of [%s] ends inside a chunk", path_.c_str());
        failure.kind = Failure::DAMAGED;
        return false;
    }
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
    if (!joinBatch(failure)) {
        batch_.clear();
        batchBytes_.clear();
        return false;
    }
    if (batch_.empty()) {
        return true;
    }
    if (!inflight_) {
        inflight_.reset(new InflightBatch);
    }
    InflightBatch& next = *inflight_;
    next.start = plan_.placeBatch(batch_);
    // The buffers change places, so both keep their capacity.
    next.chunks.swap(batch_);
    next.stored.swap(batchBytes_);
    batch_.clear();
    batchBytes_.clear();
    // A large batch is verified on every core the process may run on.
    const unsigned threads = (next.stored.size() < kParallelBytes || next.chunks.size() < 2)
                                 ? 1
                                 : RestorePlatform::usableCores();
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
    return true;
}

bool EntryReadExecutor::joinBatch(Failure& failure)
{
    if (!inflight_ || !inflight_->thread.joinable()) {
        return true;
    }
    InflightBatch& done = *inflight_;
    done.thread.join();
    done.chunks.clear();
    done.stored.clear();
    const ChunkWriteResult& result = done.result;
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
        return false;
    case ChunkWriteResult::WRITE_FAILED:
        failure.kind = Failure::WRITE;
        failure.writeError = result.writeError;
        return false;
    case ChunkWriteResult::STOPPED:
        break;
    }
    failure.kind = Failure::OTHER;
    return false;
}

void EntryReadExecutor::settle(bool clear)
{
    if (inflight_ && inflight_->thread.joinable()) {
        inflight_->thread.join();
        inflight_->chunks.clear();
        inflight_->stored.clear();
    }
    if (clear) {
        clearGathered();
    }
}

void EntryReadExecutor::clearGathered()
{
    accumulator_.clear();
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
    job.chunks = std::move(batch_);
    job.stored = std::move(batchBytes_);
    batch_.clear();
    batchBytes_.clear();
    handOverBytes_ += job.stored.size();
    handOver_.push_back(std::move(job));
    if (handOver_.size() >= kHandOverFiles || handOverBytes_ >= kHandOverBytes) {
        handOverJobs();
    }
}

void EntryReadExecutor::handOverJobs()
{
    if (writers_ && !handOver_.empty()) {
        writers_->submit(handOver_);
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
