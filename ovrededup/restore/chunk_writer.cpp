/*
 * Writes verified chunks to a ClientRestore in two ways. writeVerifiedChunks verifies, optionally
 * on several threads, then streams bytes in chunk order through OrderedWriter, which batches
 * stored data into writes of about 1 MiB and emits sparse chunks as separate zero writes.
 * writeVerifiedChunksAt instead splits the chunks into pieces of about 256 KiB of original bytes;
 * threads verify and write whole pieces at computed offsets with positioned writes, leaving sparse
 * chunks as holes. endWrittenAt follows it to report a write failure or tell the writer where the
 * content ends.
 */
#include "ovrededup/restore/chunk_writer.h"

#include <sys/uio.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "base/logging.h"

namespace {

// Verified bytes are handed to the writer in pieces of about this size.
const size_t kWriteBatch = 1u << 20;

class OrderedWriter {
public:
    OrderedWriter(ClientRestore& writer, ChunkWriteResult& result) : writer_(writer), result_(result) {}

    bool add(const QueuedChunk& q, const std::string& stored, const VerifiedChunk& verified)
    {
        // A sparse chunk flushes the pending bytes first so writes stay in chunk order. The shared
        // zero buffer only grows, and a sparse chunk of length 0 writes nothing.
        if (q.info.isSparse) {
            if (q.length == 0) {
                return true;
            }
            thread_local std::string zeros;
            if (zeros.size() < q.length) {
                zeros.assign(q.length, '\0');
            }
            return flush() && write(zeros.data(), q.length, true);
        }
        pending_.append(verifiedBytes(q, stored.data(), verified), verifiedLength(q, verified));
        // Whole chunks collect until the batch reaches 1 MiB, so many small chunks share one
        // write, while a single chunk over 1 MiB is flushed at once.
        return pending_.size() < kWriteBatch || flush();
    }

    bool flush()
    {
        const bool ok = pending_.empty() || write(pending_.data(), pending_.size(), false);
        // Cleared even on failure; callers stop once it returns false.
        pending_.clear();
        return ok;
    }

private:
    bool write(const char* data, size_t length, bool sparse)
    {
        const int written = writer_.DataWrite(data, static_cast<int>(length), sparse);
        if (written != static_cast<int>(length)) {
            // A short write names no kind of failure.
            result_.writeError = written < 0 ? writer_.GetError() : ClientRestore::ERR_OTHER;
            PROTO_LOG("failed to restore write, sparse: %d, cbRead: %d, written: %d, error: %d",
                      static_cast<int>(sparse), static_cast<int>(length), written,
                      static_cast<int>(result_.writeError));
            result_.state = ChunkWriteResult::WRITE_FAILED;
            return false;
        }
        // result_.bytes grows only by writes that took the full length.
        result_.bytes += length;
        return true;
    }

    ClientRestore& writer_;
    ChunkWriteResult& result_;
    std::string pending_;
};

bool failedChunk(const VerifiedChunk& verified, ChunkWriteResult& result)
{
    if (verified.outcome == VerifiedChunk::OK) {
        return false;
    }
    // Maps the verifier's outcome onto the write result; an OK outcome leaves the result untouched
    // and returns false.
    result.state = verified.outcome == VerifiedChunk::DAMAGED ? ChunkWriteResult::DAMAGED : ChunkWriteResult::NO_KEY;
    result.reason = verified.reason;
    return true;
}

}  // namespace

void writeVerifiedChunks(const std::vector<QueuedChunk>& chunks, const std::string& stored, bool encrypted,
                         const RestoreKey& keys, unsigned threads, ClientRestore& writer,
                         const std::atomic<bool>* stop, ChunkWriteResult& result)
{
    // The result is reset, so its bytes and state describe this call alone.
    result = ChunkWriteResult();
    OrderedWriter out(writer, result);
    auto stopped = [&]() {
        if (stop && stop->load()) {
            result.state = ChunkWriteResult::STOPPED;
            return true;
        }
        return false;
    };
    const size_t count = chunks.size();
    if (threads <= 1 || count < 2) {
        // One record for every chunk: its buffer is kept from chunk to chunk.
        VerifiedChunk verified;
        for (const QueuedChunk& q : chunks) {
            if (stopped()) {
                return;
            }
            verifyChunk(q, stored.data(), encrypted, keys, verified);
            // A stop or failure returns without flush, so bytes still pending are left unwritten
            // and result.bytes counts only what DataWrite took.
            if (failedChunk(verified, result) || !out.add(q, stored, verified)) {
                return;
            }
        }
        out.flush();
        return;
    }

    // Otherwise every chunk is verified first, each into its own record, so the threads share only
    // the counter. The stop flag is checked only in the ordered write pass below, which ends at
    // the first failed chunk.
    std::vector<VerifiedChunk> verified(count);
    std::atomic<size_t> next{0};
    auto worker = [&]() {
        // fetch_add hands each index to exactly one thread; the calling thread works too, so
        // `threads` counts it.
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            verifyChunk(chunks[i], stored.data(), encrypted, keys, verified[i]);
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        helpers.emplace_back(worker);
    }
    worker();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    for (size_t i = 0; i < count; ++i) {
        if (stopped() || failedChunk(verified[i], result) || !out.add(chunks[i], stored, verified[i])) {
            return;
        }
    }
    out.flush();
}

namespace {

// A piece holds whole chunks of about this many original bytes: one
// positioned write each, and enough pieces per batch for every thread.
const long long kPieceBytes = 256 << 10;

// Where the pieces stand: the next piece to take and the first failure found.
class PieceWork {
public:
    PieceWork(const std::vector<QueuedChunk>& chunks, const std::string& stored, long long start)
        : chunks_(chunks), stored_(stored)
    {
        // A chunk's place: the original lengths of the chunks before it. A
        // chunk whose length is not what it declares fails its verification.
        places_.reserve(chunks.size() + 1);
        long long at = start;
        size_t pieceStart = 0;
        for (size_t i = 0; i < chunks.size(); ++i) {
            places_.push_back(at);
            // A negative declared length adds 0, so offsets never go backwards.
            at += std::max(0, chunks[i].info.origLength);
            // A piece closes once it holds 256 KiB of original bytes, or at the last chunk:
            // lengths of 100, 100, 100 and 50 KiB give pieces [0,3) and [3,4).
            if (at - places_[pieceStart] >= kPieceBytes || i + 1 == chunks.size()) {
                pieces_.emplace_back(pieceStart, i + 1);
                pieceStart = i + 1;
            }
        }
        // The extra entry is the end offset, so places_[i + 1] - places_[i] is chunk i's length.
        places_.push_back(at);
    }

    long long end() const { return places_.back(); }

    // Takes pieces until none is left or one failed.
    void work(const RestoreKey& keys, bool encrypted, ClientRestore& writer)
    {
        std::vector<VerifiedChunk> verified;
        std::vector<struct iovec> iov;
        // After a failure no new piece is taken, but pieces already started on other threads run
        // to their end.
        for (size_t p = next_.fetch_add(1); p < pieces_.size() && !failed_.load(); p = next_.fetch_add(1)) {
            doPiece(pieces_[p].first, pieces_[p].second, keys, encrypted, writer, verified, iov);
        }
    }

    // The failure at the lowest chunk, if any, the bytes written and where
    // the content ends.
    void finish(ChunkWriteResult& result, bool endsSparse)
    {
        result.bytes = bytes_.load();
        result.end = end();
        result.endsSparse = endsSparse;
        // bytes and end are reported even when a piece failed.
        if (!failed_.load()) {
            return;
        }
        result.state = failure_.state;
        result.reason = failure_.reason;
        result.writeErrno = failureErrno_;
    }

private:
    void doPiece(size_t first, size_t last, const RestoreKey& keys, bool encrypted, ClientRestore& writer,
                 std::vector<VerifiedChunk>& verified, std::vector<struct iovec>& iov)
    {
        // The records and their buffers are kept from piece to piece.
        if (verified.size() < last - first) {
            verified.resize(last - first);
        }
        // Every chunk of a piece is verified before any is written, so a failed verification
        // writes nothing of its piece.
        for (size_t i = first; i < last; ++i) {
            VerifiedChunk& v = verified[i - first];
            verifyChunk(chunks_[i], stored_.data(), encrypted, keys, v);
            if (v.outcome != VerifiedChunk::OK) {
                fail(i, v.outcome == VerifiedChunk::DAMAGED ? ChunkWriteResult::DAMAGED : ChunkWriteResult::NO_KEY,
                     v.reason, 0);
                return;
            }
        }
        // Runs of stored chunks in one write each; a sparse chunk stays a hole.
        size_t runStart = first;
        iov.clear();
        unsigned long long written = 0;
        // Consecutive stored chunks gather into one iovec list; a sparse chunk, or the piece end
        // at i == last, writes the gathered run at its first chunk's offset. Chunks stored,
        // stored, sparse, stored make two writes, at places_[first] and places_[first + 3].
        for (size_t i = first; i <= last; ++i) {
            if (i < last && !chunks_[i].info.isSparse) {
                const VerifiedChunk& v = verified[i - first];
                struct iovec piece;
                piece.iov_base = const_cast<char*>(verifiedBytes(chunks_[i], stored_.data(), v));
                piece.iov_len = verifiedLength(chunks_[i], v);
                iov.push_back(piece);
                continue;
            }
            if (!iov.empty()) {
                const int err = writer.DataWriteAt(iov.data(), static_cast<int>(iov.size()), places_[runStart]);
                if (err != 0) {
                    fail(runStart, ChunkWriteResult::WRITE_FAILED, std::string(), err);
                    return;
                }
                iov.clear();
            }
            runStart = i + 1;
        }
        for (size_t i = first; i < last; ++i) {
            // The counted bytes include sparse chunks' lengths, since their holes are part of the
            // content.
            written += static_cast<unsigned long long>(places_[i + 1] - places_[i]);
        }
        bytes_ += written;
    }

    void fail(size_t chunk, ChunkWriteResult::State state, const std::string& reason, int err)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Keeps the failure at the lowest chunk index whichever thread reports first, so the
        // result does not depend on timing; a write failure is recorded at its run's first chunk.
        if (!failed_.load() || chunk < failedChunk_) {
            failedChunk_ = chunk;
            failure_.state = state;
            failure_.reason = reason;
            failureErrno_ = err;
        }
        failed_ = true;
    }

    const std::vector<QueuedChunk>& chunks_;
    const std::string& stored_;
    std::vector<long long> places_;
    std::vector<std::pair<size_t, size_t>> pieces_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::atomic<unsigned long long> bytes_{0};
    std::mutex lock_;
    size_t failedChunk_ = 0;
    ChunkWriteResult failure_;
    int failureErrno_ = 0;
};

}  // namespace

void writeVerifiedChunksAt(const std::vector<QueuedChunk>& chunks, const std::string& stored, bool encrypted,
                           const RestoreKey& keys, unsigned threads, ClientRestore& writer, long long start,
                           ChunkWriteResult& result)
{
    result = ChunkWriteResult();
    if (chunks.empty()) {
        return;
    }
    PieceWork work(chunks, stored, start);
    std::vector<std::thread> helpers;
    // Starts threads - 1 helpers plus the caller; with 0 or 1 threads, everything runs on the
    // caller.
    for (unsigned t = 1; t < threads; ++t) {
        helpers.emplace_back([&]() { work.work(keys, encrypted, writer); });
    }
    work.work(keys, encrypted, writer);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    // endsSparse records whether the last chunk is a hole; endWrittenAt passes it on with the end
    // offset.
    work.finish(result, chunks.back().info.isSparse);
}

void endWrittenAt(ClientRestore& writer, ChunkWriteResult& result)
{
    // Only a positioned write failure is handed to the writer here; other failure states are left
    // as they are.
    if (result.state == ChunkWriteResult::WRITE_FAILED) {
        writer.DataWriteFailed(result.writeErrno);
        result.writeError = writer.GetError();
        PROTO_LOG("failed to restore data into local file system: errno [%d]", result.writeErrno);
        return;
    }
    // On success the writer learns where the content ends and whether it ends in a hole; if that
    // fails, the result becomes a write failure.
    if (result.state == ChunkWriteResult::OK && result.end >= 0 &&
        writer.DataWrittenTo(result.end, result.endsSparse) != 0) {
        result.state = ChunkWriteResult::WRITE_FAILED;
        result.writeError = writer.GetError();
        PROTO_LOG("failed to end restored data at [%lld]", result.end);
    }
}
