// Chunk verification on its own: a chunk is decompressed and checked against
// its record, and one whose record declares an impossible length is refused
// before anything is allocated for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/compress.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/restore/chunk_param.h"
#include "ovrededup/restore/chunk_verify.h"
#include "support/file_util.h"
#include "support/pool_writer.h"

TEST(ChunkVerify, AChunkDeclaringMoreThanTheLargestChunkIsRefusedBeforeAnyAllocation)
{
    const int largest = ChunkParam::LargestChunkSize();
    ASSERT_EQ(largest, 8 * 1024 * 1024);
    struct Case {
        int compression;
        int32_t actual;    // original bytes the stored chunk holds
        int32_t declared;  // what its record says
        bool damaged;
        bool beyond;  // refused for its declared length alone
    };
    const std::vector<Case> cases = {
        {1, 65536, 65536, false, false},    {3, 65536, 65536, false, false},    {1, largest, largest, false, false},
        {1, 65536, 0x7fffffff, true, true}, {4, 65536, 0x7fffffff, true, true}, {1, 65536, largest + 1, true, true},
        {1, 65536, -5, true, true},         {1, 65536, 65537, true, false},
    };
    const RestoreKey noKeys;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.compression) + " " + std::to_string(c.declared));
        const std::string original = TestSupport::deterministicBytes(7, static_cast<size_t>(c.actual));
        std::string stored = original;
        ASSERT_TRUE(OVRE::Backup::compress(c.compression, stored));
        QueuedChunk q;
        q.info.compressType = static_cast<uint8_t>(c.compression);
        q.info.origLength = c.declared;
        q.info.writeLength = static_cast<int32_t>(stored.size());
        q.info.checksum = TestSupport::PoolWriter::md5(original);
        q.length = stored.size();
        VerifiedChunk r;
        verifyChunk(q, stored.data(), false, noKeys, r);
        EXPECT_EQ(r.outcome, c.damaged ? VerifiedChunk::DAMAGED : VerifiedChunk::OK) << r.reason;
        EXPECT_EQ(r.reason.find("beyond the largest chunk") != std::string::npos, c.beyond) << r.reason;
        if (c.beyond) {
            // Nothing was decompressed or copied for it.
            EXPECT_EQ(r.plain.capacity(), std::string().capacity());
        } else if (!c.damaged) {
            EXPECT_TRUE(std::string(verifiedBytes(q, stored.data(), r), verifiedLength(q, r)) == original);
        }
    }
}
