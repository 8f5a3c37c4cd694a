#pragma once
// Writing verified chunks: each chunk of a list is verified (chunk_verify.h),
// on several threads when asked, and its bytes go to the writer in order, in
// pieces of about 1 MiB; sparse chunks become holes. The first chunk that
// fails stops the list before any of its bytes are written. The writer is the
// item open in a ClientRestore; the outcome is a plain result that the caller
// turns into its own error record.

#include <atomic>
#include <string>
#include <vector>

#include "ovrededup/restore/chunk_verify.h"
#include "ovrededup/restore/client_restore.h"

class RestoreKey;

struct ChunkWriteResult {
    enum State {
        OK,
        DAMAGED,       // a chunk failed verification: damaged data
        NO_KEY,        // a chunk could not be checked at all (reason says why)
        WRITE_FAILED,  // the writer refused (writeError)
        STOPPED,       // `stop` was set
    };
    State state = OK;
    std::string reason;
    // The writer's kind of failure; ERR_OTHER when it named none.
    ClientRestore::Error writeError = ClientRestore::ERR_OTHER;
    unsigned long long bytes = 0;  // handed to the writer
    // Written at places: the errno of the write that failed, and where the
    // content ends (-1 for an empty list) and whether it ends in a hole.
    int writeErrno = 0;
    long long end = -1;
    bool endsSparse = false;
};

// `stored` holds the chunks' stored bytes; `keys` is read only when
// `encrypted`. With more than one thread every chunk is verified before the
// first byte is written; with one, chunk by chunk.
void writeVerifiedChunks(const std::vector<QueuedChunk>& chunks, const std::string& stored, bool encrypted,
                         const RestoreKey& keys, unsigned threads, ClientRestore& writer,
                         const std::atomic<bool>* stop, ChunkWriteResult& result);

// The same for a regular file whose chunks may land out of order, from the
// file offset `start` on. The list is cut into pieces of whole chunks; each
// thread verifies a piece's chunks and then writes their bytes at their place
// in one positioned write (sparse chunks stay holes). No chunk's bytes are
// written before it verified; after a failure no new piece starts, and the
// result names the first failure of the list found. The writer is used only
// through its positioned writes, so several lists of one file may be written
// at once; endWrittenAt then records each list's outcome in the writer.
void writeVerifiedChunksAt(const std::vector<QueuedChunk>& chunks, const std::string& stored, bool encrypted,
                           const RestoreKey& keys, unsigned threads, ClientRestore& writer, long long start,
                           ChunkWriteResult& result);

// A list written at places: its failed write is recorded in the writer, or on
// success the writer's content ends after its last chunk. Called for the
// lists of one file in file order, from one thread.
void endWrittenAt(ClientRestore& writer, ChunkWriteResult& result);
