#pragma once
// Making one stored chunk whole again and proving it before any of its bytes
// reach a destination: decrypted with its version's key, decompressed as its
// bucket says, then checked against the stored length and the original length
// and MD5 its bucket index records. Pure work on the chunk: no log line, no
// error record, safe on any thread.

#include <cstddef>
#include <string>

#include "ovrededup/restore/chunk_restore_info.h"

class RestoreKey;

// One whole chunk waiting for verification: its record and where its stored
// bytes lie in the buffer that gathers them.
struct QueuedChunk {
    CHUNK_RESTORE_INFO info;
    size_t offset = 0;
    size_t length = 0;
};

struct VerifiedChunk {
    enum Outcome { OK, DAMAGED, NO_KEY };
    Outcome outcome = OK;
    std::string reason;
    // The decrypted or decompressed bytes: the first plainLength bytes of a
    // buffer that a record used for chunk after chunk keeps (up to a bound).
    std::string plain;
    size_t plainLength = 0;
    bool inBatch = false;  // the plain bytes are the stored ones, still in the buffer
};

// `stored` is the buffer that holds the chunk's stored bytes at q.offset;
// `keys` is read only when `encrypted`. `result` may be one used before.
void verifyChunk(const QueuedChunk& q, const char* stored, bool encrypted, const RestoreKey& keys,
                 VerifiedChunk& result);

// The bytes to write for a chunk that verified: the stored ones or the plain copy.
inline const char* verifiedBytes(const QueuedChunk& q, const char* stored, const VerifiedChunk& result)
{
    return result.inBatch ? stored + q.offset : result.plain.data();
}
inline size_t verifiedLength(const QueuedChunk& q, const VerifiedChunk& result)
{
    return result.inBatch ? q.length : result.plainLength;
}
