#pragma once
// A scratch target with a chunk pool made by the writer: buckets, a chunk index
// whose records name their chunks, and a loaded Pool reading it. Chunks are
// read whole through RestoreRead in pieces of a chosen size.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/restore/pool.h"
#include "support/file_util.h"
#include "support/pool_writer.h"
#include "support/temp_dir.h"

class PoolFixture : public ::testing::Test {
protected:
    // One chunk as a test expects it back.
    struct Expect {
        long long chunkIndexOffset = 0;
        int bucketId = 0;
        std::string stored;      // what RestoreRead must hand out
        int origLength = 0;
        bool sparse = false;
    };

    // What one whole read of a chunk gave.
    struct Got {
        long long result = 0;   // -1 on failure, else the byte count
        std::string bytes;
        bool sparse = false;
        int imgVerId = -1;
        int compressType = -1;
        int origLength = -1;
        int calls = 0;
    };

    void SetUp() override
    {
        ImgErrorCode::clearError();
        TestSupport::makeDirs(poolPath());
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    std::string targetPath() const { return tmp_.path() + "/" + target_; }
    std::string poolPath() const { return targetPath() + "/Pool"; }

    // Writes a bucket below the pool (or an isolated folder) and remembers its chunks.
    TestSupport::WrittenBucket addBucket(const TestSupport::BucketLayout& desc, const std::string& folder = "")
    {
        TestSupport::WrittenBucket b = TestSupport::PoolWriter::writeBucket(folder.empty() ? poolPath() : folder, desc);
        buckets_[desc.id] = b;
        layouts_[desc.id] = desc;
        return b;
    }

    // A chunk-index entry for chunk i of a bucket written before.
    TestSupport::ChunkIndexEntry refTo(int bucketId, size_t i) const
    {
        return TestSupport::ChunkIndexEntry::bucket(bucketId, buckets_.at(bucketId).entries.at(i).indexOffset);
    }

    // Writes the chunk index and returns each entry's record offset.
    std::vector<int64_t> writeChunkIndex(const TestSupport::ChunkIndexLayout& desc)
    {
        TestSupport::TempDir::removeTree(poolPath() + "/chunk_index");
        return TestSupport::PoolWriter::writeChunkIndex(targetPath(), desc).recordOffsets;
    }

    // What chunk i of a bucket must read as.
    Expect expected(int bucketId, size_t i, long long chunkIndexOffset) const
    {
        const TestSupport::BucketChunk& c = layouts_.at(bucketId).chunks.at(i);
        Expect e;
        e.chunkIndexOffset = chunkIndexOffset;
        e.bucketId = bucketId;
        e.stored = c.stored;
        e.origLength = layouts_.at(bucketId).version == TestSupport::BucketVersion::V01
                           ? static_cast<int>(c.stored.size())
                           : c.origLength;
        return e;
    }

    int load(Pool& pool)
    {
        return pool.Load(tmp_.path(), target_, IMG_REPO_NOT_MIRROR, TargetEnc(), nullptr, true, false);
    }

    // Reads a chunk from its start in pieces of bufLen until it ends.
    static Got readChunk(Pool& pool, long long chunkIndexOffset, long long bufLen)
    {
        Got got;
        std::string buf(static_cast<size_t>(bufLen), '\xAA');
        for (int guard = 0; guard < 100000; ++guard) {
            ++got.calls;
            long long n = pool.RestoreRead(chunkIndexOffset, static_cast<long long>(got.bytes.size()), &buf[0], bufLen,
                                           got.sparse, got.imgVerId, got.compressType, got.origLength);
            if (n < 0) {
                got.result = -1;
                return got;
            }
            EXPECT_LE(n, bufLen);
            // Nothing past the count is touched.
            EXPECT_EQ(buf.find_first_not_of('\xAA', static_cast<size_t>(n)), std::string::npos);
            got.bytes.append(buf, 0, static_cast<size_t>(n));
            buf.assign(static_cast<size_t>(bufLen), '\xAA');
            if (n < bufLen) {
                break;
            }
        }
        got.result = static_cast<long long>(got.bytes.size());
        return got;
    }

    static int lastError() { return ImgErrorCode::getErrno(); }
    static std::string lastOpt1()
    {
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        return info.opt1;
    }

    TestSupport::TempDir tmp_;
    const std::string target_ = "target1";
    std::map<int, TestSupport::WrittenBucket> buckets_;
    std::map<int, TestSupport::BucketLayout> layouts_;
};
