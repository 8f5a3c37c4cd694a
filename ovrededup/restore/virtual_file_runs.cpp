// Reading an entry's chunks whole and many at a time: the chunk list is
// looked up ahead (the chunk-index and bucket-index records of neighbouring
// chunks read together), and the stored bytes of chunks lying one after the
// other in a bucket come in one positioned read. A large file thus costs a
// few reads per bucket instead of several per chunk.

#include <cstddef>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/restore/virtual_file.h"

namespace {

// Chunks looked up ahead at once: their records take a few hundred KiB.
const size_t kLookAhead = 2048;
// One call hands out at most this many chunks, so that a file of holes
// still comes in steps.
const size_t kMaxRunChunks = 4096;

bool damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

}  // namespace

int VirtualFile::lookUpRunAhead()
{
    runPlaces_.erase(runPlaces_.begin(), runPlaces_.begin() + static_cast<std::ptrdiff_t>(runNext_));
    runNext_ = 0;
    std::vector<long long> offsets;
    offsets.reserve(kLookAhead);
    while (offsets.size() < kLookAhead) {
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
    if (chunkPool_.lookUpChunkPlaces(offsets, runPlaces_) != 0) {
        // A damaged chunk list is reported as such by its reader.
        fileChunkAdapter_.checkCurRecord();
        if (!damageRecorded()) {
            IMGERR(0, "Error: looking up %zu chunks of the entry failed", offsets.size());
        }
        return -1;
    }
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
    const size_t storedBefore = stored.size();
    const size_t chunksBefore = chunks.size();
    while (stored.size() - storedBefore < budget && chunks.size() - chunksBefore < kMaxRunChunks) {
        // Looked up again while half of the chunks ahead are left, so that
        // their bytes are on their way before they are needed.
        if (!runListEnded_ && runPlaces_.size() - runNext_ < kLookAhead / 2 && lookUpRunAhead() != 0) {
            runPlaces_.clear();
            runNext_ = 0;
            return -1;
        }
        if (runNext_ == runPlaces_.size()) {
            break;
        }
        // At least one chunk, then as many as the budget holds.
        size_t last = runNext_ + 1;
        size_t planned = stored.size() - storedBefore + static_cast<size_t>(runPlaces_[runNext_].writeLength);
        while (last < runPlaces_.size() && chunks.size() - chunksBefore + (last - runNext_) < kMaxRunChunks &&
               planned + static_cast<size_t>(runPlaces_[last].writeLength) <= budget) {
            planned += static_cast<size_t>(runPlaces_[last].writeLength);
            ++last;
        }
        if (chunkPool_.readChunkPlaces(runPlaces_, runNext_, last, stored, chunks) != 0) {
            runPlaces_.clear();
            runNext_ = 0;
            fileChunkAdapter_.checkCurRecord();
            if (!damageRecorded()) {
                IMGERR(0, "Error: reading a run of chunks failed");
            }
            return -1;
        }
        runNext_ = last;
    }
    return static_cast<long long>(chunks.size() - chunksBefore);
}
