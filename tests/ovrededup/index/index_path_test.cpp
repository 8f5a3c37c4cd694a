/*
 * Checks how index paths are formed: sub-index part files are named by their numeric id below
 * layered folders, and an index's header path depends on whether the index is a folder of parts or
 * a single file.
 */
#include <gtest/gtest.h>

#include "ovrededup/index/file_index.h"
#include "ovrededup/index/file_index_io.h"

TEST(IndexPath, SubIndexPartsLieBelowLayerFolders)
{
    const struct {
        const char* folder;
        long long id;
        // An empty path means the call rejects the folder and id, as with a negative id or an
        // empty folder.
        const char* path;
    } rows[] = {
        {"/r/t/Pool/chunk_index", 0, "/r/t/Pool/chunk_index/0.idx"},
        {"/r/t/Pool/chunk_index", 7, "/r/t/Pool/chunk_index/7.idx"},
        {"/r/t/Pool/chunk_index", 4095, "/r/t/Pool/chunk_index/4095.idx"},
        {"/r/t/Pool/chunk_index", 4096, "/r/t/Pool/chunk_index/1/4096.idx"},
        {"/r/t/Pool/chunk_index", 5000, "/r/t/Pool/chunk_index/1/5000.idx"},
        {"/r/t/Pool/chunk_index", 4194303, "/r/t/Pool/chunk_index/1023/4194303.idx"},
        {"/r/t/Pool/chunk_index", 4194304, "/r/t/Pool/chunk_index/1/0/4194304.idx"},
        {"/r/t/Pool/chunk_index", 4096LL * 1024 * 1024 + 4096 * 3,
         "/r/t/Pool/chunk_index/1/0/3/4294979584.idx"},
        {"Config/virtual_file.index/", 5000, "Config/virtual_file.index/1/5000.idx"},
        {"/r/t/Pool/chunk_index", -1, ""},
        {"", 3, ""},
    };
    for (const auto& r : rows) {
        // Ids below 4096 sit directly in the folder. Above that, id/4096 is written in base-1024
        // digits as nested folders: 4294979584/4096 = 1048579 = 1·1024² + 0·1024 + 3, which gives
        // 1/0/3. A trailing slash on the folder is not doubled.
        EXPECT_EQ(FileSubIndexIO::getSubIndexPath(r.folder, r.id), r.path) << r.folder << " " << r.id;
    }
}

TEST(IndexPath, HeaderLiesInPartZeroOfAFolderIndex)
{
    // A folder index keeps its header in part 0, and a single-file index is its own header. An
    // empty index path gives an empty result in both cases.
    EXPECT_EQ(FileIndex<std::string>::getHeaderPath("/r/t/Config/virtual_file.index", true),
              "/r/t/Config/virtual_file.index/0.idx");
    EXPECT_EQ(FileIndex<std::string>::getHeaderPath("/r/t/Config/file_chunk1.index", false),
              "/r/t/Config/file_chunk1.index");
    EXPECT_EQ(FileIndex<std::string>::getHeaderPath("", true), "");
    EXPECT_EQ(FileIndex<std::string>::getHeaderPath("", false), "");
}
