// Reading chunks out of a bucket and proving them as a restore does: the
// input holds a bucket index, its data file and a mode byte (bit 0: the
// target is encrypted). A fixed chunk index names records of bucket 2049 on
// the grid of every bucket record length, and cites some of them. Each chunk
// is read whole through Pool::RestoreRead in small pieces, then decrypted,
// decompressed and checked by verifyChunk with the keys of
// Fuzz::keyedTarget().

#include <vector>

#include "fuzz_support.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/restore/chunk_verify.h"
#include "ovrededup/restore/pool.h"
#include "support/file_util.h"
#include "support/pool_writer.h"

namespace {

const int kBucketId = 2049;
const int kRecordsPerGrid = 12;
// The restore's own buffer size.
const long long kPiece = 65536;
// More than any stored chunk an input of libFuzzer's sizes can hold; a sparse
// chunk of zeros may be longer and is verified only up to here.
const size_t kMaxChunkRead = 1u << 20;

std::vector<int64_t>& chunkIndexOffsets()
{
    static std::vector<int64_t> offsets;
    return offsets;
}

void writeChunkIndex()
{
    using TestSupport::ChunkIndexEntry;
    TestSupport::ChunkIndexLayout layout;
    layout.version = TestSupport::ChunkIndexVersion::V10;
    for (int recordLen : {12, 28, 32}) {
        for (int k = 0; k < kRecordsPerGrid; ++k) {
            layout.entries.push_back(ChunkIndexEntry::bucket(kBucketId, 64 + k * recordLen));
        }
    }
    layout.entries.push_back(ChunkIndexEntry::citing(64 + 29 * 13));
    layout.entries.push_back(ChunkIndexEntry::citing(64 + 29 * 26));
    chunkIndexOffsets() = TestSupport::PoolWriter::writeChunkIndex(Fuzz::Scratch::get().abs(""), layout).recordOffsets;
}

// Reads the chunk in pieces; false when a read failed (damage) or the chunk
// runs past kMaxChunkRead.
bool readChunk(Pool& pool, long long offset, std::string& stored, CHUNK_RESTORE_INFO& info)
{
    // One buffer for every read of the process: a fresh 64 KiB a read costs
    // more than the read itself under AddressSanitizer.
    static std::string buf(static_cast<size_t>(kPiece), '\0');
    for (;;) {
        bool sparse = false;
        int imgVerId = -1;
        int compressType = -1;
        int origLength = -1;
        int writeLength = -1;
        std::string checksum;
        const long long n = pool.RestoreRead(offset, static_cast<long long>(stored.size()), &buf[0], kPiece, sparse,
                                             imgVerId, compressType, origLength, writeLength, checksum);
        Fuzz::expectOnlyDamage(n, "bucket read");
        if (n < 0) {
            return false;
        }
        if (n > kPiece) {
            Fuzz::fail("a read handed out more than its buffer");
        }
        stored.append(buf, 0, static_cast<size_t>(n));
        info.imgVerId = imgVerId;
        info.compressType = static_cast<uint8_t>(compressType);
        info.origLength = origLength;
        info.isSparse = sparse;
        info.writeLength = writeLength;
        info.checksum = checksum;
        if (n < kPiece) {
            return true;
        }
        if (stored.size() >= kMaxChunkRead) {
            return false;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    TestSupport::makeDirs(Fuzz::Scratch::get().abs("Pool/0/1"));
    writeChunkIndex();
    Fuzz::keyedRestoreKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::Scratch::get();
    const std::vector<std::string> parts = Fuzz::splitParts(data, size, 3);
    const bool encrypted = !parts[2].empty() && (parts[2][0] & 1) != 0;
    Fuzz::writeFile(s.abs("Pool/0/1/1.index"), parts[0]);
    Fuzz::writeFile(s.abs("Pool/0/1/1.bucket"), parts[1]);
    ImgErrorCode::clearError();
    Pool pool;
    if (pool.Load(s.repo(), s.target(), IMG_REPO_NOT_MIRROR, TargetEnc(), nullptr, true, false) != 0) {
        Fuzz::fail("the fixed chunk index does not load");
    }
    for (int64_t offset : chunkIndexOffsets()) {
        QueuedChunk q;
        std::string stored;
        if (!readChunk(pool, offset, stored, q.info)) {
            continue;
        }
        q.info.endOffset = static_cast<int64_t>(stored.size());
        q.length = stored.size();
        VerifiedChunk verified;
        verifyChunk(q, stored.data(), encrypted, Fuzz::keyedRestoreKey(), verified);
        if (verified.outcome == VerifiedChunk::OK && !q.info.isSparse &&
            verifiedLength(q, verified) != static_cast<size_t>(q.info.origLength)) {
            Fuzz::fail("a verified chunk is not of its original length");
        }
    }
    return 0;
}
