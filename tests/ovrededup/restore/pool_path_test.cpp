#include <gtest/gtest.h>

#include "base/error_code.h"
#include "ovrededup/restore/file_pool.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/restore/virtual_file.h"

TEST(PoolPath, BucketFolders)
{
    const struct {
        int id;
        int result;
        const char* path;
    } rows[] = {
        {0, 0, "Pool/0/0/0"},
        {5, 0, "Pool/0/0/5"},
        {2047, 0, "Pool/0/0/2047"},
        {2048, 0, "Pool/0/1/0"},
        {2049, 0, "Pool/0/1/1"},
        {(1 << 21) + (3 << 11) + 9, 0, "Pool/1/3/9"},
        {0x7fffffff, 0, "Pool/1023/1023/2047"},
        {-1, -1, "keep"},
    };
    for (const auto& r : rows) {
        std::string out = "keep";
        EXPECT_EQ(Pool::BucketRelativePathGet(r.id, out), r.result) << r.id;
        EXPECT_EQ(out, r.path) << r.id;
    }
}

TEST(PoolPath, PoolFileFolders)
{
    const struct {
        long long id;
        int result;
        const char* path;
    } rows[] = {
        {0, 0, "Pool/file_pool/0.file"},
        {7, 0, "Pool/file_pool/7.file"},
        {4095, 0, "Pool/file_pool/4095.file"},
        {5000, 0, "Pool/file_pool/1/5000.file"},
        {4096LL * 1024 + 7, 0, "Pool/file_pool/1/0/4194311.file"},
        {4194304, 0, "Pool/file_pool/1/0/4194304.file"},
        {-5, -1, "keep"},
    };
    for (const auto& r : rows) {
        std::string out = "keep";
        EXPECT_EQ(FilePool::getRelPoolFilePath(r.id, out), r.result) << r.id;
        EXPECT_EQ(out, r.path) << r.id;
    }
}

TEST(PoolPath, NamedFilesOfTheTarget)
{
    const std::string R = "/Volumes/usb/";
    const std::string T = "task1";
    const struct {
        std::string got;
        std::string expected;
    } rows[] = {
        {ChunkIndexPath(), "Pool/chunk_index"},
        {ChunkIndexPath(R, T), "/Volumes/usb/task1/Pool/chunk_index"},
        {VirtualFileIndexPath(), "Config/virtual_file.index"},
        {VirtualFileIndexPath(R, T), "/Volumes/usb/task1/Config/virtual_file.index"},
        {FileChunkIndexPath(3), "Config/file_chunk3.index"},
        {FileChunkIndexPath(R, T, 8), "/Volumes/usb/task1/Config/file_chunk8.index"},
        {FileChunkIndexPath(R, T, -1), ""},
        {FilePoolMapDbPath(false), "Pool/file_pool/file_pool_map.db"},
        {FilePoolMapDbPath(R, T, false), "/Volumes/usb/task1/Pool/file_pool/file_pool_map.db"},
        {FilePoolMapDbPath(R, T, true), "/Volumes/usb/task1/Pool/file_pool_tmp/file_pool_map.db"},
        {FilePoolCounterPath(R, T, false), "/Volumes/usb/task1/Pool/file_pool/file_id.counter"},
        {FilePoolCounterPath(R, T, true), "/Volumes/usb/task1/Pool/file_pool_tmp/file_id.counter"},
        {FilePoolMapDbPath("", T, false), ""},
        {FilePoolCounterPath("", T, false), ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.got, r.expected);
    }
}

TEST(PoolPath, HostileTargetIdsBuildNothing)
{
    const std::string R = "/Volumes/usb";
    for (const std::string& t : {std::string(), std::string(".."), std::string("a/b"), std::string(".")}) {
        EXPECT_EQ(ChunkIndexPath(R, t), "") << t;
        EXPECT_EQ(VirtualFileIndexPath(R, t), "") << t;
        EXPECT_EQ(FileChunkIndexPath(R, t, 1), "") << t;
        EXPECT_EQ(FilePoolMapDbPath(R, t, false), "") << t;
        EXPECT_EQ(FilePoolCounterPath(R, t, true), "") << t;
        EXPECT_EQ(TargetFilePoolPath(R, t, false), "") << t;
        EXPECT_EQ(OVRE::Backup::getError(), OVRE::Backup::ERR_INVALID_PARAM) << t;
    }
}
