// The pool object: loading and freeing, settings, the isolated bucket folder
// and the guard keys of bucket files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovrededup/core/log_tail.h"
#include "pool_fixture.h"

using namespace TestSupport;

namespace {

class PoolTest : public PoolFixture {
protected:
    // Writes a bucket with one chunk, optionally below another folder, plus a chunk index with a
    // single entry referring to it. It returns that entry's offset.
    std::vector<int64_t> oneChunkTarget(int bucketId, const std::string& bytes, const std::string& folder = "")
    {
        BucketLayout desc;
        desc.id = bucketId;
        desc.chunks = {BucketChunk::plain(bytes)};
        addBucket(desc, folder);
        ChunkIndexLayout ci;
        ci.entries = {refTo(bucketId, 0)};
        return writeChunkIndex(ci);
    }
};

TEST_F(PoolTest, LoadAndFree)
{
    std::vector<int64_t> offsets = oneChunkTarget(3, "three");
    Pool pool;
    // The repository path ends in "//". Encryption is turned on with empty strings. The last
    // argument true lets a pool load without its chunk index, as the refusal test shows.
    ASSERT_EQ(pool.Load(tmp_.path() + "//", target_, IMG_REPO_NOT_MIRROR, TargetEnc{true, "", "", ""}, nullptr, true,
                        false),
              0);
    EXPECT_TRUE(pool.isDataEnc());
    std::string path;
    ASSERT_EQ(pool.BucketPathGet(3, path), 0);
    EXPECT_EQ(path, poolPath() + "/0/0/3") << "trailing slashes of the repository dropped";
    EXPECT_EQ(readChunk(pool, offsets[0], 64).bytes, "three");
    EXPECT_EQ(pool.openBucket(), 3);

    // Freeing clears the encryption flag and the open bucket. Later reads fail because no index is
    // open.
    ASSERT_EQ(pool.FreeAll(), 0);
    EXPECT_FALSE(pool.isDataEnc());
    EXPECT_EQ(pool.openBucket(), -1);
    LogTail log;
    EXPECT_EQ(readChunk(pool, offsets[0], 64).result, -1);
    EXPECT_TRUE(log.contains("Error: index was not opened"));

    // Loading again frees first and reads as before.
    ASSERT_EQ(load(pool), 0);
    EXPECT_EQ(readChunk(pool, offsets[0], 2).bytes, "three");
}

TEST_F(PoolTest, LoadRefusals)
{
    Pool pool;
    LogTail log;
    // With the sixth argument false and no hook passed, the load is refused.
    EXPECT_EQ(pool.Load(tmp_.path(), target_, IMG_REPO_NOT_MIRROR, TargetEnc(), nullptr, false, false), -1);
    EXPECT_TRUE(log.contains("Error: write action without FileHook"));
    std::string path;
    EXPECT_EQ(pool.BucketPathGet(0, path), -1) << "a failed load leaves the pool unloaded";

    // Nothing has been written yet, so the fixture's load fails for lack of a chunk index.
    EXPECT_EQ(load(pool), -1) << "no chunk index";
    EXPECT_TRUE(log.contains("Error: opening chunk-index failed"));
    EXPECT_EQ(lastError(), 8);

    ImgErrorCode::clearError();
    ASSERT_EQ(pool.Load(tmp_.path(), target_, IMG_REPO_NOT_MIRROR, TargetEnc{true, "", "", ""}, nullptr, true, true),
              0)
        << "without its chunk index a pool loads with nothing on disk";
    EXPECT_TRUE(pool.isDataEnc());
    EXPECT_FALSE(pool.isSupportChunkIndexIntraCite());

    // A target of ".." is refused.
    EXPECT_EQ(pool.Load(tmp_.path(), "..", IMG_REPO_NOT_MIRROR, TargetEnc(), nullptr, true, false), -1);
}

TEST_F(PoolTest, IsolatedFolderHoldsTheBucketsAndNotTheChunkIndex)
{
    const std::string iso = tmp_.path() + "/restore_cache";
    std::vector<int64_t> offsets = oneChunkTarget(2049, "isolated", iso);
    // The buckets exist only below the isolated folder, while the chunk index stays in the
    // target's pool.
    EXPECT_TRUE(pathExists(iso + "/0/1/1.bucket"));
    EXPECT_TRUE(pathExists(poolPath() + "/chunk_index"));
    EXPECT_FALSE(pathExists(poolPath() + "/0"));

    Pool pool;
    ASSERT_EQ(load(pool), 0);
    EXPECT_EQ(readChunk(pool, offsets[0], 64).result, -1) << "not below the target's pool";
    ImgErrorCode::clearError();

    ImgVersionSetting setting;
    setting.isolateBucketFolder = iso;
    // Only after the setting names the folder do bucket lookups and reads go there.
    pool.saveSetting(setting);
    EXPECT_EQ(readChunk(pool, offsets[0], 64).bytes, "isolated");
    std::string path;
    ASSERT_EQ(pool.BucketPathGet(2049, path), 0);
    EXPECT_EQ(path, iso + "/0/1/1");

    ImgGuard::BucketIndex indexKey(0);
    ImgGuard::BucketFile dataKey(0);
    ASSERT_EQ(pool.BucketIndexGet(2049, indexKey), 0);
    ASSERT_EQ(pool.BucketFileGet(2049, dataKey), 0);
    // The keys give paths below the isolated folder, even though the repository and target are
    // passed in.
    EXPECT_EQ(indexKey.getAbsPath(tmp_.path(), target_), iso + "/0/1/1.index");
    EXPECT_EQ(dataKey.getAbsPath(tmp_.path(), target_), iso + "/0/1/1.bucket");
    EXPECT_EQ(indexKey.getIndex(), 2049);

    LogTail log;
    // Negative bucket ids are refused by every lookup and every open.
    EXPECT_EQ(pool.BucketIndexGet(-1, indexKey), -1);
    EXPECT_EQ(pool.BucketFileGet(-7, dataKey), -1);
    EXPECT_TRUE(log.contains("invalid bucket id[-7]"));
    int openId = -1;
    OVRE::Backup::UniqueFd fd;
    BucketIndexAdapter reader;
    EXPECT_EQ(pool.ReadBucketInit(-2, openId, fd, reader), -1);
    EXPECT_TRUE(log.contains("Error: the bucketID must be positive (bucketID=-2)"));
    EXPECT_EQ(pool.openReadBucketIndex(-3, reader), -1);
    EXPECT_TRUE(log.contains("failed to get bucket index[-3]"));
}

TEST_F(PoolTest, SettingReachesOpenReaders)
{
    std::vector<int64_t> offsets = oneChunkTarget(6, "six");
    Pool pool;
    ASSERT_EQ(load(pool), 0);
    ASSERT_EQ(readChunk(pool, offsets[0], 64).bytes, "six");
    // With the record-CRC switch off, a damaged bucket-index CRC no longer stops the read.
    flipByte(buckets_[6].indexPath, buckets_[6].entries[0].indexOffset + 31);
    Pool fresh;
    ASSERT_EQ(load(fresh), 0);
    EXPECT_EQ(readChunk(fresh, offsets[0], 64).result, -1);
    EXPECT_EQ(lastError(), 8);
    ImgVersionSetting setting;
    setting.flags[1] = 0;
    // Saving the setting on the already-loaded pool is enough to change the outcome of the next
    // read.
    fresh.saveSetting(setting);
    EXPECT_EQ(readChunk(fresh, offsets[0], 64).bytes, "six");
}

}  // namespace
