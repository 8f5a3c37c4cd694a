/*
 * Verifies queued chunks against the stored buffer and hands their bytes to the restore writer in
 * the chunks' own order. Verification can optionally run on several threads first. OrderedWriter
 * batches verified bytes into writes of about 1 MiB and flushes before each sparse run, so data
 * and holes reach ClientHelper::RestoreWrite in sequence. The first failed verification, failed
 * write or observed stop ends the run and leaves its reason in the ChunkWriteResult.
 */
#include "ovrededup/protocol/chunk_writer.h"

#include <thread>

#include "ovrededup/protocol/client_helper.h"
#include "ovrededup/protocol/img_log.h"

namespace Protocol {

namespace {

// Verified bytes are handed to the writer in pieces of about this size.
const size_t kWriteBatch = 1u << 20;

class OrderedWriter {
public:
    OrderedWriter(ClientHelper& writer, ChunkWriteResult& result) : writer_(writer), result_(result) {}

    // A sparse chunk first flushes pending data so the hole lands after it; the thread-local zeros
    // buffer only grows and is reused across calls.
    bool add(const QueuedChunk& q, const std::string& stored, const VerifiedChunk& verified)
    {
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
        // Data is written only once the batch reaches kWriteBatch. For example, with 300 KiB
        // chunks the fourth append brings 1200 KiB and triggers one write.
        return pending_.size() < kWriteBatch || flush();
    }

    bool flush()
    {
        // pending_ is cleared whether or not the write succeeded.
        const bool ok = pending_.empty() || write(pending_.data(), pending_.size(), false);
        pending_.clear();
        return ok;
    }

private:
    bool write(const char* data, size_t length, bool sparse)
    {
        Header_Result written = Header::ST_UNKNOWN;
        // RestoreWrite also returns -1 on a short write without setting written, so writeResult
        // then stays ST_UNKNOWN.
        if (writer_.RestoreWrite(data, static_cast<int>(length), sparse, written) < 0) {
            PROTO_IMGERR("failed to restore write, sparse: %d, cbRead: %d error: %d", static_cast<int>(sparse),
                         static_cast<int>(length), static_cast<int>(written));
            result_.state = ChunkWriteResult::WRITE_FAILED;
            result_.writeResult = written;
            return false;
        }
        // Counts sparse zeros as well as data bytes.
        result_.bytes += length;
        return true;
    }

    ClientHelper& writer_;
    ChunkWriteResult& result_;
    std::string pending_;
};

// Any outcome other than OK fails the run: DAMAGED maps to DAMAGED, and every other outcome maps
// to NO_KEY.
bool failedChunk(const VerifiedChunk& verified, ChunkWriteResult& result)
{
    if (verified.outcome == VerifiedChunk::OK) {
        return false;
    }
    result.state = verified.outcome == VerifiedChunk::DAMAGED ? ChunkWriteResult::DAMAGED : ChunkWriteResult::NO_KEY;
    result.reason = verified.reason;
    return true;
}

}  // namespace

void writeVerifiedChunks(const std::vector<QueuedChunk>& chunks, const std::string& stored, bool encrypted,
                         const RestoreKey& keys, unsigned threads, ClientHelper& writer,
                         const std::atomic<bool>* stop, ChunkWriteResult& result)
{
    // Resets the result so a reused one carries nothing from an earlier run.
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
    // With one thread or fewer than two chunks, each chunk is verified just before it is written,
    // and the stop flag is checked before each chunk.
    if (threads <= 1 || count < 2) {
        for (const QueuedChunk& q : chunks) {
            VerifiedChunk verified;
            if (stopped()) {
                return;
            }
            verifyChunk(q, stored.data(), encrypted, keys, verified);
            if (failedChunk(verified, result) || !out.add(q, stored, verified)) {
                return;
            }
        }
        out.flush();
        return;
    }

    // Each index is claimed exactly once through the atomic counter, and the calling thread
    // verifies too. The stop flag is not checked until every chunk has been verified.
    std::vector<VerifiedChunk> verified(count);
    std::atomic<size_t> next{0};
    auto worker = [&]() {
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
    // Writing stays sequential in chunk order, so a failure at index i stops the run only after
    // chunks 0 to i-1 were added.
    for (size_t i = 0; i < count; ++i) {
        if (stopped() || failedChunk(verified[i], result) || !out.add(chunks[i], stored, verified[i])) {
            return;
        }
    }
    out.flush();
}

}  // namespace Protocol
