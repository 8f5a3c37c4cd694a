// Reading an entry's chunks whole and many at a time: the chunk list is
// looked up ahead (the chunk-index and bucket-index records of neighbouring
// chunks read together), and the stored bytes of chunks lying one after the
// other in a bucket come in one positioned read. A large file thus costs a
// few reads per bucket instead of several per chunk. Which chunks each run
// takes, and which read of which bucket serves them, is the plan's
// (chunk_run_plan.h); this file looks the places up and reads them.

#include <cstddef>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/restore/chunk_run_plan.h"
#include "ovrededup/restore/virtual_file.h"

namespace {

bool damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

}  // namespace

size_t VirtualFile::lookAhead() const
{
    return chunkPool_.gated() ? ChunkRunPlan::kGatedLookAhead : ChunkRunPlan::kLookAhead;
}

int VirtualFile::lookUpRunAhead(bool advise)
{
    runPlaces_.erase(runPlaces_.begin(), runPlaces_.begin() + static_cast<std::ptrdiff_t>(runNext_));
    runNext_ = 0;
    const size_t ahead = lookAhead();
    std::vector<long long> offsets;
    offsets.reserve(ahead);
    while (offsets.size() < ahead) {
        const int got = nextChunk();
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            runListEnded_ = true;
            break;
        }
        offsets.push_back(curChunkIndexOffset_);
    }
    if (offsets.empty()) {
        return 0;
    }
    if (chunkPool_.lookUpChunkPlaces(offsets, runPlaces_, advise) != 0) {
        // A damaged chunk list is reported as such by its reader.
        fileChunkAdapter_.checkCurRecord();
        if (!damageRecorded()) {
            IMGERR(0, "Error: looking up %zu chunks of the entry failed", offsets.size());
        }
        return -1;
    }
    return 0;
}

int VirtualFile::RestoreLookUpPlaces(std::vector<Pool::ChunkPlace>& places)
{
    if (filePoolEntry_) {
        IMGERR(0, "RecoveryTool: all data are chunking");
        return -1;
    }
    if (chunkReadOffset_ != 0 || runNext_ != 0) {
        IMGERR(0, "BUG: the places of an entry are looked up before any of it is read");
        return -1;
    }
    // Whoever asked reads them later, in an order of its own: the bucket
    // opened for them asks the disk for its whole data file already.
    while (hasChunk_ && !runListEnded_) {
        if (lookUpRunAhead(false) != 0) {
            runPlaces_.clear();
            return -1;
        }
    }
    places = runPlaces_;
    return 0;
}

long long VirtualFile::RestoreReadRun(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks)
{
    if (filePoolEntry_) {
        IMGERR(0, "RecoveryTool: all data are chunking");
        return -1;
    }
    if (!hasChunk_) {
        return 0;
    }
    if (chunkReadOffset_ != 0) {
        IMGERR(0, "BUG: a run read starts inside a chunk");
        return -1;
    }
    const size_t chunksBefore = chunks.size();
    // The stored bytes of the places taken, as their records give them.
    size_t taken = 0;
    while (taken < budget && chunks.size() - chunksBefore < ChunkRunPlan::kMaxRunChunks) {
        // Looked up again while half of the chunks ahead are left, so that
        // their bytes are on their way before they are needed.
        if (!runListEnded_ && runPlaces_.size() - runNext_ < lookAhead() / 2 && lookUpRunAhead(true) != 0) {
            runPlaces_.clear();
            runNext_ = 0;
            return -1;
        }
        if (runNext_ == runPlaces_.size()) {
            break;
        }
        const size_t last = ChunkRunPlan::pieceEnd(runPlaces_, runNext_, runPlaces_.size(), taken,
                                                   chunks.size() - chunksBefore, budget);
        if (chunkPool_.readChunkPlaces(runPlaces_, runNext_, last, stored, chunks) != 0) {
            runPlaces_.clear();
            runNext_ = 0;
            fileChunkAdapter_.checkCurRecord();
            if (!damageRecorded()) {
                IMGERR(0, "Error: reading a run of chunks failed");
            }
            return -1;
        }
        for (size_t k = runNext_; k < last; ++k) {
            taken += static_cast<size_t>(runPlaces_[k].writeLength);
        }
        runNext_ = last;
    }
    return static_cast<long long>(chunks.size() - chunksBefore);
}
