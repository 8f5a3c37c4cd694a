/*
 * Checks the pool's path builders and the parser against tables of expected values. Bucket ids
 * become three folder levels below Pool, file pool ids become paths below file_pool, and the named
 * files of a target are built from a root and target id. Target ids that would escape the root are
 * refused. Bucket paths are parsed back to their ids. Rows that expect -1 also expect the output
 * argument to keep the value "keep", which proves a refused call writes nothing.
 */
#include <gtest/gtest.h>

#include "base/error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/restore/file_pool.h"
#include "ovrededup/restore/pool.h"
#include "ovrededup/restore/virtual_file.h"

// The low 11 bits of the id name the last level, the next 10 bits the middle level, and the rest
// the first. For example, (1<<21)+(3<<11)+9 gives 1/3/9.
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

// In these rows, ids up to 4095 sit directly in file_pool, 5000 gets one folder, and ids from
// 4194304 get two.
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
    // The root ends in a slash, yet the expected paths contain no doubled slash.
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
    // Empty, "..", "a/b" and "." each make every builder return an empty path.
    for (const std::string& t : {std::string(), std::string(".."), std::string("a/b"), std::string(".")}) {
        EXPECT_EQ(ChunkIndexPath(R, t), "") << t;
        EXPECT_EQ(VirtualFileIndexPath(R, t), "") << t;
        EXPECT_EQ(FileChunkIndexPath(R, t, 1), "") << t;
        EXPECT_EQ(FilePoolMapDbPath(R, t, false), "") << t;
        EXPECT_EQ(FilePoolCounterPath(R, t, true), "") << t;
        EXPECT_EQ(TargetFilePoolPath(R, t, false), "") << t;
        // The error record must hold ERR_INVALID_PARAM after the six refused calls.
        EXPECT_EQ(OVRE::Backup::getError(), OVRE::Backup::ERR_INVALID_PARAM) << t;
    }
}

TEST(PoolPath, BucketIdsRoundTrip)
{
    const std::string R = "/Volumes/usb";
    const std::string T = "task1";
    const struct {
        int id;
        const char* levels;
    } rows[] = {
        {0, "0/0/0"},
        {2047, "0/0/2047"},
        {2048, "0/1/0"},
        {2049, "0/1/1"},
        {2097151, "0/1023/2047"},
        {2097152, "1/0/0"},
        {123456789, "58/889/1301"},
        {2147483647, "1023/1023/2047"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        std::string rel;
        ASSERT_EQ(Pool::BucketRelativePathGet(r.id, rel), 0);
        EXPECT_EQ(rel, std::string("Pool/") + r.levels);
        std::string absPath;
        // With no isolate folder the path is root/target/Pool/levels; with an isolate folder it is
        // that folder plus the levels, without Pool.
        ASSERT_EQ(Pool::BucketPathGet(R, T, r.id, "", absPath), 0);
        EXPECT_EQ(absPath, R + "/" + T + "/Pool/" + r.levels);
        ASSERT_EQ(Pool::BucketPathGet(R, T, r.id, "/cache/iso", absPath), 0);
        EXPECT_EQ(absPath, std::string("/cache/iso/") + r.levels);
        Pool::BucketPathInfo info;
        ASSERT_EQ(Pool::BucketRelativePathGet(r.id, "/cache/iso", info), 0);
        EXPECT_EQ(info.relativePath, rel);
        EXPECT_EQ(info.isolatePath, std::string("/cache/iso/") + r.levels);
        // With an empty isolate folder, isolatePath equals the relative path.
        ASSERT_EQ(Pool::BucketRelativePathGet(r.id, "", info), 0);
        EXPECT_EQ(info.isolatePath, rel);
        for (const char* suffix : {".index", ".bucket"}) {
            // The relative, absolute and bare level forms all parse to the same id.
            for (const std::string& base : {rel, absPath, std::string(r.levels)}) {
                // isIndex starts as the opposite of the right answer, so the check below proves
                // the parse sets it.
                bool isIndex = std::string(suffix) != ".index";
                int id = -1;
                ASSERT_EQ(Pool::BucketPathParse(base + suffix, isIndex, id), 0) << base << suffix;
                EXPECT_EQ(id, r.id);
                EXPECT_EQ(isIndex, std::string(suffix) == ".index");
            }
        }
    }
}

TEST(PoolPath, RefusedBucketPaths)
{
    std::string out = "keep";
    // A negative id, a ".." target and a target containing a slash are all refused, even with an
    // isolate folder.
    EXPECT_EQ(Pool::BucketPathGet("/r", "t", -1, "", out), -1);
    EXPECT_EQ(Pool::BucketPathGet("/r", "..", 1, "", out), -1);
    EXPECT_EQ(Pool::BucketPathGet("/r", "a/b", 1, "/iso", out), -1);
    Pool::BucketPathInfo info;
    EXPECT_EQ(Pool::BucketRelativePathGet(-5, "/iso", info), -1);
    EXPECT_EQ(out, "keep");

    // These fail because of a wrong suffix, no suffix, fewer than three levels, an empty path, or
    // a suffix alone; the id keeps 77.
    const char* unparsable[] = {"Pool/0/0/5.lock", "Pool/0/0/5", "5.index", "0/5.bucket", "", ".index"};
    for (const char* path : unparsable) {
        bool isIndex = false;
        int id = 77;
        EXPECT_EQ(Pool::BucketPathParse(path, isIndex, id), -1) << path;
        EXPECT_EQ(id, 77) << path;
    }
    // No range test: the arithmetic result of any decimal texts.
    bool isIndex = false;
    int id = 0;
    // Only the last three levels count, so 2097152 + 4096 + 3 = 2101251.
    ASSERT_EQ(Pool::BucketPathParse("x/1/2/3.index", isIndex, id), 0);
    EXPECT_EQ(id, (1 << 21) + (2 << 11) + 3);
    // A first level above 1023 is accepted; the expected id is the shift of 5000 by 21 taken
    // modulo 2^32 and then cast to int.
    ASSERT_EQ(Pool::BucketPathParse("5000/0/0.bucket", isIndex, id), 0);
    EXPECT_EQ(id, static_cast<int>(5000u << 21));

    EXPECT_EQ(BucketIdCounterPath(), "Pool/bucketID.counter");
    EXPECT_EQ(BucketIdCounterPath("/r/", "t"), "/r/t/Pool/bucketID.counter");
    // The counter path refuses a ".." target like the other builders.
    EXPECT_EQ(BucketIdCounterPath("/r", ".."), "");
}
