// The buckets the pool keeps open between reads: chunks hopping between fewer
// and more buckets than it keeps, damage to a bucket kept open, and the
// descriptors and mappings it holds.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pool_fixture.h"

using namespace TestSupport;

namespace {

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The entries of /proc/self/fd: descriptor and what it names.
std::vector<std::pair<int, std::string>> openFds()
{
    std::vector<std::pair<int, std::string>> out;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) {
        ADD_FAILURE() << "no /proc/self/fd";
        return out;
    }
    const int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' || atoi(e->d_name) == own) {
            continue;
        }
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
        out.push_back({atoi(e->d_name), n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string()});
    }
    closedir(dir);
    return out;
}

// The distinct files open with that ending (an index reader may hold two descriptors).
std::set<std::string> openFilesEndingIn(const std::string& tail)
{
    std::set<std::string> out;
    for (const auto& fd : openFds()) {
        if (endsWith(fd.second, tail)) {
            out.insert(fd.second);
        }
    }
    return out;
}

bool closeOnExec(int fd)
{
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key;
    while (info >> key) {
        if (key == "flags:") {
            std::string octal;
            info >> octal;
            return (std::strtol(octal.c_str(), nullptr, 8) & O_CLOEXEC) != 0;
        }
    }
    return false;
}

// Lines of /proc/self/maps that map a file below folder.
int mappingsBelow(const std::string& folder)
{
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find(folder + "/") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

class PoolCacheTest : public PoolFixture {
protected:
    // Bucket ids spread over the folder levels.
    static int bucketId(int k) { return k * 2049 + 1; }

    // n buckets of three chunks each; the chunk index holds chunk 0 of every
    // bucket, then chunk 1 of every bucket, then chunk 2. Returns per record
    // offset its bucket and chunk.
    void hoppingTarget(int n)
    {
        for (int k = 0; k < n; ++k) {
            BucketLayout desc;
            desc.id = bucketId(k);
            desc.imgVerId = 1 + k;
            for (int i = 0; i < 3; ++i) {
                const uint32_t seed = static_cast<uint32_t>(10 * k + i);
                desc.chunks.push_back(BucketChunk::stored_as(deterministicBytes(seed, static_cast<size_t>(20 + 37 * i + k)),
                                                             deterministicBytes(seed + 1000, static_cast<size_t>(100 + k))));
            }
            addBucket(desc);
        }
        ChunkIndexLayout ci;
        for (size_t i = 0; i < 3; ++i) {
            for (int k = 0; k < n; ++k) {
                ci.entries.push_back(refTo(bucketId(k), i));
                chunks_.push_back({bucketId(k), i});
            }
        }
        offsets_ = writeChunkIndex(ci);
    }

    // Counts the data files the pool opens, through the path mapping.
    ImgVersionSetting countingOpens()
    {
        ImgVersionSetting setting;
        setting.seqIdQuery = [this](const std::string& path, std::string& real, bool& notExist) {
            notExist = false;
            real = path;
            if (endsWith(path, ".bucket")) {
                ++opens_;
            }
            return 0;
        };
        return setting;
    }

    // Reads record k and checks it against what was written.
    void readAndCheck(Pool& pool, size_t k)
    {
        const Expect e = expected(chunks_[k].first, chunks_[k].second, offsets_[k]);
        Got got = readChunk(pool, e.chunkIndexOffset, 16);
        ASSERT_EQ(got.result, static_cast<long long>(e.stored.size())) << "record " << k;
        EXPECT_EQ(got.bytes, e.stored) << "record " << k;
        EXPECT_EQ(got.origLength, e.origLength) << "record " << k;
        EXPECT_EQ(got.imgVerId, layouts_.at(e.bucketId).imgVerId) << "record " << k;
        EXPECT_EQ(pool.openBucket(), e.bucketId) << "record " << k;
    }

    std::vector<std::pair<int, size_t>> chunks_;
    std::vector<int64_t> offsets_;
    int opens_ = 0;
};

TEST_F(PoolCacheTest, ChunksHoppingBetweenBucketsReadBackWhetherOrNotTheyAllStayOpen)
{
    const int kept = static_cast<int>(Pool::maxOpenBuckets());
    struct Case {
        int buckets;
        bool allStayOpen;
    };
    const Case cases[] = {{1, true}, {3, true}, {kept, true}, {kept + 1, false}, {kept + 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buckets) + " buckets");
        TempDir::removeTree(poolPath());
        makeDirs(poolPath());
        chunks_.clear();
        hoppingTarget(c.buckets);
        opens_ = 0;
        Pool pool;
        pool.saveSetting(countingOpens());
        ASSERT_EQ(load(pool), 0);
        for (size_t k = 0; k < offsets_.size(); ++k) {
            readAndCheck(pool, k);
            EXPECT_LE(openFilesEndingIn(".bucket").size(), Pool::maxOpenBuckets());
            EXPECT_LE(openFilesEndingIn(".index").size(), Pool::maxOpenBuckets());
        }
        const int reads = static_cast<int>(offsets_.size());
        // Round robin over more buckets than are kept finds none of them still open.
        EXPECT_EQ(opens_, c.allStayOpen ? c.buckets : reads);
        EXPECT_EQ(static_cast<int>(openFilesEndingIn(".bucket").size()), std::min(c.buckets, kept));

        // The buckets read last are open, in any order; the one before them is not.
        opens_ = 0;
        const size_t last = offsets_.size() - 1;
        for (size_t back = 0; back < static_cast<size_t>(std::min(c.buckets, kept)); ++back) {
            readAndCheck(pool, last - back);
        }
        EXPECT_EQ(opens_, 0);
        if (!c.allStayOpen) {
            readAndCheck(pool, last - static_cast<size_t>(kept));
            EXPECT_EQ(opens_, 1);
        }
        EXPECT_EQ(lastError(), 0);
    }
}

TEST_F(PoolCacheTest, DamageToABucketKeptOpenReadsAsOnAFreshPool)
{
    struct Case {
        const char* name;
        std::function<void(const WrittenBucket&)> damage;
        int error;  // what reading its second chunk records
    };
    const int second = 1;
    const Case cases[] = {
        {"index magic flipped", [](const WrittenBucket& b) { flipByte(b.indexPath, 0); }, 8},
        {"index version id flipped", [](const WrittenBucket& b) { flipByte(b.indexPath, 37); }, 8},
        {"index record flipped",
         [](const WrittenBucket& b) { flipByte(b.indexPath, b.entries[second].indexOffset + 2); }, 8},
        {"data byte flipped", [](const WrittenBucket& b) { flipByte(b.dataPath, b.entries[second].bucketOffset + 3); },
         0},
        {"data file cut",
         [](const WrittenBucket& b) { ASSERT_EQ(truncate(b.dataPath.c_str(), b.entries[second].bucketOffset + 1), 0); },
         8},
        {"data file removed", [](const WrittenBucket& b) { ASSERT_EQ(unlink(b.dataPath.c_str()), 0); },
         ImgErrorCode::IMG_ERR_NOT_EXIST},
        {"index file removed", [](const WrittenBucket& b) { ASSERT_EQ(unlink(b.indexPath.c_str()), 0); }, 8},
        {"data file replaced",
         [](const WrittenBucket& b) {
             std::string other = b.data;
             other[static_cast<size_t>(b.entries[second].bucketOffset)] ^= '\xFF';
             writeFileBytes(b.dataPath + ".new", other);
             ASSERT_EQ(rename((b.dataPath + ".new").c_str(), b.dataPath.c_str()), 0);
         },
         0},
    };
    // Also as a restore reads: index records and small chunks through the
    // blocks read ahead for them.
    ImgVersionSetting withBlocks;
    withBlocks.readBlocks = true;
    for (const bool blocks : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(blocks ? "with read blocks" : "without read blocks");
        TempDir::removeTree(poolPath());
        makeDirs(poolPath());
        BucketLayout a;
        a.id = 2049;
        a.imgVerId = 5;
        a.chunks = {BucketChunk::plain("first of a"), BucketChunk::plain(deterministicBytes(4, 300))};
        const WrittenBucket written = addBucket(a);
        BucketLayout b;
        b.id = 3;
        b.chunks = {BucketChunk::plain("only of b")};
        addBucket(b);
        ChunkIndexLayout ci;
        ci.entries = {refTo(2049, 0), refTo(3, 0), refTo(2049, 1)};
        const std::vector<int64_t> offsets = writeChunkIndex(ci);
        const std::string goodIndex = readFileBytes(written.indexPath);

        Pool kept;
        ASSERT_EQ(load(kept), 0);
        if (blocks) {
            kept.saveSetting(withBlocks);
        }
        ASSERT_EQ(readChunk(kept, offsets[0], 64).bytes, "first of a");
        ASSERT_EQ(readChunk(kept, offsets[1], 64).bytes, "only of b");  // bucket 2049 open behind 3
        c.damage(written);
        const Got fromKept = readChunk(kept, offsets[2], 64);
        const int keptError = lastError();
        const std::string keptWhere = lastOpt1();
        ImgErrorCode::clearError();

        Pool fresh;
        ASSERT_EQ(load(fresh), 0);
        if (blocks) {
            fresh.saveSetting(withBlocks);
        }
        const Got fromFresh = readChunk(fresh, offsets[2], 64);
        EXPECT_EQ(lastError(), c.error);
        EXPECT_EQ(keptError, c.error);
        EXPECT_EQ(keptWhere, lastOpt1());
        EXPECT_EQ(fromKept.result, fromFresh.result);
        EXPECT_EQ(fromKept.bytes, fromFresh.bytes);
        EXPECT_EQ(fromKept.imgVerId, fromFresh.imgVerId);
        if (c.error == 0) {
            EXPECT_EQ(fromKept.result, 300);
            EXPECT_NE(fromKept.bytes, layouts_[2049].chunks[second].stored);
        } else {
            EXPECT_EQ(fromKept.result, -1);
            EXPECT_EQ(kept.openBucket(), -1) << "a failed bucket is not kept";
        }
        ImgErrorCode::clearError();

        // Mended, the bucket opens afresh and reads as written.
        writeFileBytes(written.indexPath, goodIndex);
        writeFileBytes(written.dataPath, written.data);
        EXPECT_EQ(readChunk(kept, offsets[2], 64).bytes, layouts_[2049].chunks[second].stored);
        EXPECT_EQ(readChunk(kept, offsets[0], 64).bytes, "first of a");
        EXPECT_EQ(lastError(), 0);
    }
}

TEST_F(PoolCacheTest, SmallChunksReadInAnyOrderThroughReadBlocksGiveTheirBytes)
{
    // Small chunks of two buckets in every record format, read the way a
    // restore reads them: on, back, again, far ahead, and hopping between
    // the buckets, with index records and chunk data through the blocks and
    // windows read ahead for them.
    const BucketVersion versions[] = {BucketVersion::V01, BucketVersion::V10, BucketVersion::V20, BucketVersion::V21};
    for (BucketVersion v : versions) {
        SCOPED_TRACE(static_cast<int>(v));
        TempDir::removeTree(poolPath());
        makeDirs(poolPath());
        ChunkIndexLayout ci;
        for (int id : {7, 4096}) {
            BucketLayout b;
            b.id = id;
            b.version = v;
            for (uint32_t i = 0; i < 300; ++i) {
                // Mostly tiny, a few past the window's read size, one far bigger.
                const size_t size = i == 150 ? 200000 : (i % 37 == 5 ? 9000 : 100 + (i * 131) % 2000);
                b.chunks.push_back(BucketChunk::plain(deterministicBytes(i + 1000u * static_cast<uint32_t>(id), size)));
            }
            addBucket(b);
        }
        for (size_t i = 0; i < 300; ++i) {
            ci.entries.push_back(refTo(7, i));
            ci.entries.push_back(refTo(4096, i));
        }
        const std::vector<int64_t> offsets = writeChunkIndex(ci);
        std::vector<size_t> order;
        for (size_t i = 0; i < 600; i += 2) {
            order.push_back(i);  // bucket 7 forward
        }
        for (size_t i = 1; i < 200; i += 2) {
            order.push_back(i);  // bucket 4096 forward
        }
        for (size_t i : {size_t(10), size_t(10), size_t(8), size_t(12), size_t(590), size_t(12), size_t(14)}) {
            order.push_back(i);  // again, back, far ahead, back
        }
        for (size_t i = 200; i < 600; ++i) {
            order.push_back(i);  // hopping between the two on every chunk
        }
        ImgVersionSetting withBlocks;
        withBlocks.readBlocks = true;
        Pool pool;
        ASSERT_EQ(load(pool), 0);
        pool.saveSetting(withBlocks);
        for (size_t i : order) {
            SCOPED_TRACE(i);
            const Expect e = expected(i % 2 ? 4096 : 7, i / 2, offsets[i]);
            const Got got = readChunk(pool, offsets[i], i % 3 ? 64 * 1024 : 100);
            ASSERT_EQ(got.bytes, e.stored);
        }
        EXPECT_EQ(lastError(), 0);
    }
}

TEST_F(PoolCacheTest, OpenBucketsHoldDescriptorsAndMappingsOnlyUntilFreed)
{
    const int n = static_cast<int>(Pool::maxOpenBuckets()) + 2;
    hoppingTarget(n);
    const size_t before = openFds().size();
    ASSERT_EQ(mappingsBelow(tmp_.path()), 0);
    {
        Pool pool;
        ASSERT_EQ(load(pool), 0);
        for (int round = 0; round < 2; ++round) {
            for (size_t k = 0; k < offsets_.size(); ++k) {
                readAndCheck(pool, k);
            }
            EXPECT_EQ(openFilesEndingIn(".bucket").size(), Pool::maxOpenBuckets());
            EXPECT_EQ(openFilesEndingIn(".index").size(), Pool::maxOpenBuckets());
            for (const auto& fd : openFds()) {
                if (endsWith(fd.second, ".bucket") || endsWith(fd.second, ".index")) {
                    EXPECT_TRUE(closeOnExec(fd.first)) << fd.second;
                }
            }
            // Index headers are read, never mapped: an open bucket holds no mapping.
            EXPECT_EQ(mappingsBelow(tmp_.path()), 0);

            ASSERT_EQ(pool.FreeAll(), 0);
            EXPECT_EQ(pool.openBucket(), -1);
            EXPECT_EQ(openFds().size(), before);
            EXPECT_EQ(mappingsBelow(tmp_.path()), 0);
            ASSERT_EQ(load(pool), 0);
        }
        // A new setting closes the buckets too.
        readAndCheck(pool, 0);
        pool.saveSetting(ImgVersionSetting());
        EXPECT_TRUE(openFilesEndingIn(".bucket").empty());
        readAndCheck(pool, 1);
        EXPECT_EQ(openFilesEndingIn(".bucket").size(), 1u);
    }
    EXPECT_EQ(openFds().size(), before) << "the pool's end closes everything";
    EXPECT_EQ(mappingsBelow(tmp_.path()), 0);
}

}  // namespace
