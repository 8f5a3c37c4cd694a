// Chunk size levels by file size and the recognition of sparse chunks.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ovrededup/core/log_tail.h"
#include "ovrededup/restore/chunk_param.h"
#include "support/pool_writer.h"

using TestSupport::LogTail;
using TestSupport::PoolWriter;

namespace {

// Puts the process-wide tables back as they were.
class ChunkParamTest : public ::testing::Test {
protected:
    // ChunkParam's tables are static and shared by every test, so they are copied here and put
    // back in TearDown. Without this, the levels added by ParamSet would change later tests.
    void SetUp() override
    {
        memcpy(avg_, ChunkParam::_avgChunkSize, sizeof(avg_));
        memcpy(mask_, ChunkParam::_winMask, sizeof(mask_));
        memcpy(max_, ChunkParam::_maxChunkSize, sizeof(max_));
        memcpy(range_, ChunkParam::_fileSizeRange, sizeof(range_));
        maxLv_ = ChunkParam::_maxLv;
    }
    void TearDown() override
    {
        memcpy(ChunkParam::_avgChunkSize, avg_, sizeof(avg_));
        memcpy(ChunkParam::_winMask, mask_, sizeof(mask_));
        memcpy(ChunkParam::_maxChunkSize, max_, sizeof(max_));
        memcpy(ChunkParam::_fileSizeRange, range_, sizeof(range_));
        ChunkParam::_maxLv = maxLv_;
        // Setting the flag makes the next sparse check rebuild its digest table from the restored
        // levels instead of keeping one built from changed levels.
        ChunkParam::_blNeedSparseChecksum = true;
    }
    // Passes the digest bytes together with their real count, so a shortened digest reaches the
    // check as a length mismatch.
    static int check(const std::string& sum, int length)
    {
        return ChunkParam::SparseChecksumCheck(sum.data(), static_cast<int>(sum.size()), length);
    }

    int avg_[CDC_NUMBER_CHUNK_SIZE];
    int mask_[CDC_NUMBER_CHUNK_SIZE];
    int max_[CDC_NUMBER_CHUNK_SIZE];
    long long range_[CDC_NUMBER_CHUNK_SIZE];
    int maxLv_ = 0;
};

TEST_F(ChunkParamTest, LevelTablesAtStart)
{
    int* maxSize = nullptr;
    int* avg = nullptr;
    int* mask = nullptr;
    long long* range = nullptr;
    // ParamGet hands out pointers to the live tables and returns the number of slots. Only levels
    // 1 to 5 are filled; level 0 and levels 6 to 31 keep their empty values.
    ASSERT_EQ(ChunkParam::ParamGet(maxSize, avg, mask, range), 32);
    const struct {
        int lv, avg, max, mask;
        long long range;
    } rows[] = {
        {0, 0, -1, -1, 0},
        {1, 8192, 32768, 1023, 4294967296LL},
        {2, 32768, 131072, 4095, 17179869184LL},
        {3, 131072, 524288, 16383, 68719476736LL},
        {4, 524288, 2097152, 65535, 274877906944LL},
        {5, 2097152, 8388608, 262143, LLONG_MAX},
        {6, 0, 0, -1, LLONG_MAX},
        {31, 0, 0, -1, LLONG_MAX},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(avg[r.lv], r.avg) << r.lv;
        EXPECT_EQ(maxSize[r.lv], r.max) << r.lv;
        EXPECT_EQ(mask[r.lv], r.mask) << r.lv;
        EXPECT_EQ(range[r.lv], r.range) << r.lv;
    }
    EXPECT_EQ(ChunkParam::_maxLv, 5);
}

TEST_F(ChunkParamTest, FileSizeLevels)
{
    const struct {
        long long size;
        int lv;
    } rows[] = {
        {0, 1}, {4294967295LL, 1}, {4294967296LL, 2}, {17179869184LL, 3}, {274877906943LL, 4},
        {274877906944LL, 5}, {LLONG_MAX - 1, 5}, {-1, -1}, {LLONG_MAX, -1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ChunkParam::FileSizeLv(r.size), r.lv) << r.size;
    }
}

TEST_F(ChunkParamTest, SparseChecksums)
{
    const std::string zeros32k = PoolWriter::md5(std::string(32768, '\0'));
    const std::string zeros8m = PoolWriter::md5(std::string(8388608, '\0'));
    // A chunk counts as sparse only when both its digest and its length match the all-zero chunk
    // of one level's maximum size. 32768 is level 1's maximum and 8388608 is level 5's; 32767,
    // 131072 with the wrong digest, 1000, a 15-byte digest and a null digest all fail.
    EXPECT_EQ(check(zeros32k, 32768), 1);
    EXPECT_EQ(check(zeros32k, 32767), 0);
    EXPECT_EQ(check(zeros32k, 131072), 0) << "the digest of another level's size";
    EXPECT_EQ(check(zeros8m, 8388608), 1);
    EXPECT_EQ(check(PoolWriter::md5(std::string(1000, '\0')), 1000), 0) << "zeros of no level's size";
    EXPECT_EQ(check(zeros32k.substr(0, 15), 32768), 0);
    EXPECT_EQ(ChunkParam::SparseChecksumCheck(nullptr, 16, 32768), 0);
}

TEST_F(ChunkParamTest, ParamSetAddsALevel)
{
    LogTail log;
    // Indexes outside 0..31 are refused with -1.
    EXPECT_EQ(ChunkParam::ParamSet(32, 1, 1, 1, 1), -1);
    EXPECT_TRUE(log.contains("Error: input idx 32 > CDC_NUMBER_CHUNK_SIZE 32"));
    EXPECT_EQ(ChunkParam::ParamSet(-1, 1, 1, 1, 1), -1);

    // The arguments are index, mask, average, maximum and range, as the call for level 2 below
    // shows against its row at start. An index with a non-zero average becomes _maxLv.
    ASSERT_EQ(ChunkParam::ParamSet(6, 4194303, 4096, 16384, LLONG_MAX), 0);
    EXPECT_EQ(ChunkParam::_maxLv, 6);
    // ParamSet only raises the flag. The first check then rebuilds the table, with level 6's 16384
    // included, and clears the flag.
    EXPECT_TRUE(ChunkParam::_blNeedSparseChecksum);
    EXPECT_EQ(check(PoolWriter::md5(std::string(16384, '\0')), 16384), 1) << "the new level is checked";
    EXPECT_FALSE(ChunkParam::_blNeedSparseChecksum);
    EXPECT_EQ(check(PoolWriter::md5(std::string(32768, '\0')), 32768), 1);

    ASSERT_EQ(ChunkParam::ParamSet(3, 1, 0, 7, 9), 0);
    // An average of 0 does not move _maxLv. Setting level 2 with an average does, which lowers
    // _maxLv to 2, and level 3's 524288 no longer matches.
    EXPECT_EQ(ChunkParam::_maxLv, 6) << "a level without an average leaves the highest level";
    ASSERT_EQ(ChunkParam::ParamSet(2, 4095, 32768, 131072, 17179869184LL), 0);
    EXPECT_EQ(ChunkParam::_maxLv, 2) << "and one with an average lowers it";
    EXPECT_EQ(check(PoolWriter::md5(std::string(524288, '\0')), 524288), 0);
}

}  // namespace

TEST_F(ChunkParamTest, TheSparseTableIsBuiltOnceWhicheverThreadComesFirst)
{
    const std::string zeros8m = PoolWriter::md5(std::string(8388608, '\0'));
    const std::string zeros32k = PoolWriter::md5(std::string(32768, '\0'));
    // In each round the flag is raised again, so six threads race to rebuild the table. Any thread
    // that sees a partly built table would count a wrong answer.
    for (int round = 0; round < 3; ++round) {
        ChunkParam::_blNeedSparseChecksum = true;
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&]() {
                // Every answer, the first included, sees the whole table.
                if (check(zeros8m, 8388608) != 1 || check(zeros32k, 32768) != 1 || check(zeros32k, 8388608) != 0) {
                    ++wrong;
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(wrong.load(), 0) << round;
        EXPECT_FALSE(ChunkParam::_blNeedSparseChecksum);
    }
    // The largest chunk size is level 5's maximum, 8388608.
    EXPECT_EQ(ChunkParam::LargestChunkSize(), 8388608);
}
