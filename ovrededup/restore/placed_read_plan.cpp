/*
 * Plans reading a small file's stored chunks from the places they were looked up at. plan checks
 * that each place can be read away from the restore's own thread and splits the places into spans
 * with ChunkRunPlan::spansOf. Each span gets one positioned read into a single buffer, laid end to
 * end, and each chunk's offset in that buffer is recorded. groupOrder sorts a group of plans by
 * bucket and then by the start of the first read. plan always starts from clear(), so a refusal
 * leaves the plan empty.
 */
#include "ovrededup/restore/placed_read_plan.h"

#include <algorithm>
#include <sstream>

#include "ovrededup/restore/chunk_param.h"
#include "ovrededup/restore/chunk_run_plan.h"

namespace {

// Checksums must be exactly this long, and the sparse check is given the same length.
const int kChecksumLength = 16;

// The place can be read on another thread as it stands: its checksum came
// with its record and its entry lies inside its data file.
bool readableAlone(const Pool::ChunkPlace& place, int bucketId)
{
    // Sizes and lengths must be non-negative, and entryEnd must not pass the data file's size.
    return place.bucketId == bucketId && place.data && place.data->size >= 0 && place.writeLength >= 0 &&
           place.origLength >= 0 && place.checksum.size() == static_cast<size_t>(kChecksumLength) &&
           place.entryEnd() <= place.data->size;
}

QueuedChunk queuedAt(const Pool::ChunkPlace& place, bool sparse, size_t offset)
{
    QueuedChunk queued;
    queued.info.imgVerId = place.imgVerId;
    queued.info.compressType = static_cast<uint8_t>(place.compressType);
    queued.info.origLength = place.origLength;
    queued.info.writeLength = place.writeLength;
    queued.info.checksum = place.checksum;
    queued.info.isSparse = sparse;
    // A sparse chunk's zeros are made, not read.
    queued.offset = sparse ? 0 : offset;
    // A sparse chunk is as long as its original bytes; a stored one as long as its written bytes.
    queued.length = static_cast<size_t>(sparse ? place.origLength : place.writeLength);
    return queued;
}

}  // namespace

void PlacedReadPlan::clear()
{
    bucketId_ = -1;
    reads_.clear();
    chunks_.clear();
    bufferBytes_ = 0;
}

bool PlacedReadPlan::plan(const std::vector<Pool::ChunkPlace>& places)
{
    clear();
    if (places.empty()) {
        return true;
    }
    // The first place fixes the bucket; any place in another bucket refuses the whole file.
    const int bucketId = places.front().bucketId;
    for (const Pool::ChunkPlace& place : places) {
        if (!readableAlone(place, bucketId)) {
            return false;
        }
    }
    std::vector<ChunkRunPlan::Span> spans;
    // Each span gives place indices [first, last) and a data-file byte range [start, end).
    ChunkRunPlan::spansOf(places, 0, places.size(), spans);
    for (const ChunkRunPlan::Span& span : spans) {
        // Spans are packed back to back. For example, spans of 4096 and 1000 bytes are read at 0
        // and 4096, giving bufferBytes 5096; a chunk starting 200 bytes into the second span lands
        // at 4296.
        const size_t at = bufferBytes_;
        for (size_t k = span.first; k < span.last; ++k) {
            const Pool::ChunkPlace& place = places[k];
            const int sparse = ChunkParam::SparseChecksumCheck(place.checksum.data(), kChecksumLength,
                                                               place.origLength);
            // A negative result is an error, 1 marks a sparse chunk, and anything else a stored
            // one.
            if (sparse < 0) {
                clear();
                return false;
            }
            chunks_.push_back(queuedAt(place, sparse == 1, at + static_cast<size_t>(place.dataStart - span.start)));
        }
        // Every place is in the same bucket, so the first place's data file serves the whole span.
        reads_.push_back(Read{places[span.first].data, span.start, span.end, at});
        bufferBytes_ += static_cast<size_t>(span.end - span.start);
    }
    // The bucket is recorded only on success.
    bucketId_ = bucketId;
    return true;
}

std::vector<size_t> PlacedReadPlan::groupOrder(const std::vector<const PlacedReadPlan*>& plans)
{
    std::vector<size_t> order(plans.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto key = [&](size_t i) {
        const PlacedReadPlan& p = *plans[i];
        // Plans without reads get the key (-1, -1); the stable sort keeps plans with equal keys in
        // their input order.
        return p.reads_.empty() ? std::make_pair(-1, -1LL) : std::make_pair(p.bucketId_, p.reads_.front().start);
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    return order;
}

std::string PlacedReadPlan::describe() const
{
    std::ostringstream out;
    for (const Read& read : reads_) {
        // A sparse chunk prints offset 0, because it has no bytes in the buffer.
        out << "read bucket " << bucketId_ << " bytes " << read.start << "-" << read.end << " at " << read.at << "\n";
    }
    for (const QueuedChunk& chunk : chunks_) {
        out << "  chunk " << (chunk.info.isSparse ? "sparse " : "") << chunk.offset << "+" << chunk.length << "\n";
    }
    return out.str();
}
