// The file store's own rules: positions in the file-chunk indexes, the names
// of those indexes, the size check, loading for restore only, and what a
// middle file has stored so far.

#include <gtest/gtest.h>

#include "entry_read_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/guard/file_hook.h"
#include "ovrededup/restore/virtual_file.h"
#include "support/index_writer.h"

using namespace TestSupport;

// A position packs the index id above bit 48 and the byte offset in the low 48 bits, and the two
// parse calls take it apart again.
TEST(VirtualFileStoreTest, PositionsSplitIntoIndexIdAndOffset)
{
    const long long position = fileChunkPosition(3, 4096);
    // For id 3 and offset 4096 the position is 3 * 2^48 + 4096; parsing gives back 3 and 4096.
    EXPECT_EQ(position, 3LL * (1LL << 48) + 4096);
    EXPECT_EQ(VirtualFile::FileChunkIndexIdParse(position), 3);
    EXPECT_EQ(VirtualFile::FileChunkOffsetParse(position), 4096);
    EXPECT_EQ(VirtualFile::FileChunkIndexIdParse(0), 0);
    // No sign extension: a negative position names an id of 32768 or more.
    EXPECT_GE(VirtualFile::FileChunkIndexIdParse(-1), 32768);
    // For -1 all 64 bits are set, so the low 48 bits come out as 2^48 - 1.
    EXPECT_EQ(VirtualFile::FileChunkOffsetParse(-1), (1LL << 48) - 1);
}

// Id parsing from index paths, the path test, and the paths built from a root and a target.
TEST(VirtualFileStoreTest, FileChunkIndexNames)
{
    struct Case {
        const char* path;
        int id;
    };
    // Ids 1, 3 and 8 parse; a leading zero, 0, 9, no digits, a negative id and another index's
    // name give -1. A trailing "/0.idx" below the index folder still yields its id.
    const Case cases[] = {
        {"Config/file_chunk3.index", 3}, {"/r/t/Config/file_chunk8.index/0.idx", 8},
        {"Config/file_chunk1.index", 1}, {"Config/file_chunk03.index", -1},
        {"Config/file_chunk9.index", -1}, {"Config/file_chunk0.index", -1},
        {"Config/file_chunk.index", -1}, {"Config/file_chunk-1.index", -1},
        {"Config/virtual_file.index", -1}, {"", -1},
    };
    // Declared before the loop so that it holds the errors each rejected path logs.
    LogTail log;
    for (const Case& c : cases) {
        EXPECT_EQ(parseFileChunkIndexId(c.path), c.id) << c.path;
    }
    EXPECT_TRUE(log.contains("Error: Config/file_chunk03.index has no valid id"));
    EXPECT_TRUE(log.contains("Error: Config/file_chunk.index is not a file-chunk index path"));
    EXPECT_TRUE(log.contains("Error: empty input"));
    // The path test is looser than id parsing: it accepts a name with no id, and "file_chunk"
    // after ".index".
    EXPECT_TRUE(isFileChunkIndexPath("Config/file_chunk.index"));
    EXPECT_TRUE(isFileChunkIndexPath("x.index/file_chunk"));
    EXPECT_FALSE(isFileChunkIndexPath("Config/virtual_file.index"));
    EXPECT_EQ(AvaiFileChunkDbPath(), "Config/avai_file_chunk.db");
    EXPECT_EQ(AvaiFileChunkDbPath("/r", "t"), "/r/t/Config/avai_file_chunk.db");
    // An id of -1 gives an empty path and logs the root, target and id joined by colons.
    EXPECT_EQ(FileChunkIndexPath("/r", "t", -1), "");
    EXPECT_TRUE(log.contains("Invalid input /r:t:-1"));
}

// The size check looks at both the file-chunk position and the ACL position of a record.
TEST(VirtualFileStoreTest, SizeCheckOfBothPositions)
{
    // Indexed by index id, so ids 0 to 8 have a size here; a position of 0 sits at offset 0 of
    // index 0 and passes.
    const long long sizes[9] = {0, 1000, 0, 5000, 0, 0, 0, 0, 0};
    VirtualFileRecord record;
    record.fileChunkOffset = 0;
    record.aclOffset = 0;
    EXPECT_TRUE(VirtualFile::FileChunkSizeCheck(record, sizes));
    record.fileChunkOffset = fileChunkPosition(3, 5000);  // equal to the size passes
    EXPECT_TRUE(VirtualFile::FileChunkSizeCheck(record, sizes));
    LogTail log;
    record.aclOffset = fileChunkPosition(1, 1001);
    EXPECT_FALSE(VirtualFile::FileChunkSizeCheck(record, sizes));
    EXPECT_TRUE(log.contains("Error: file chunk index 1 size 1000 error! "));
    // Id 9 lies past the nine sizes and fails as a bad id rather than as a size error.
    record.aclOffset = fileChunkPosition(9, 64);
    EXPECT_FALSE(VirtualFile::FileChunkSizeCheck(record, sizes));
    EXPECT_TRUE(log.contains("Error: bad fileChunkID 9"));
}

class VirtualFileLoadTest : public EntryReadFixture {};

// Load refuses unless its last argument is true; a hook given with a false flag, or a false flag
// with no hook, each fail with -1 and their own error.
TEST_F(VirtualFileLoadTest, LoadsForRestoreOnly)
{
    TargetLayout t;
    VersionLayout v;
    EntryLayout f = EntryLayout::file("f", deterministicBytes(2, 100000));
    v.shares = {ShareLayout::make("data", {f, EntryLayout::emptyFile("e")})};
    t.versions = {v};
    write(t);

    VirtualFile store;
    LogTail log;
    auto hook = std::make_shared<ImgGuard::FileHook>();
    EXPECT_EQ(store.Load(repo_, target_.id, 1, IMG_REPO_NOT_MIRROR, TargetEnc(), hook, false), -1);
    EXPECT_TRUE(log.contains("Error: call recovery tool not for restore"));
    EXPECT_EQ(store.Load(repo_, target_.id, 1, IMG_REPO_NOT_MIRROR, TargetEnc(), nullptr, false), -1);
    EXPECT_TRUE(log.contains("Error: write action without FileHook"));
    // Before a successful load no available index id is found.
    EXPECT_EQ(store.getAvaiFileChunkIndexId({}), -1);

    // With the flag true the load needs no hook.
    ASSERT_EQ(store.Load(repo_, target_.id, 1, IMG_REPO_NOT_MIRROR, TargetEnc(), nullptr, true), 0);
    // What a middle file stored so far: the chunks of its list and their original bytes.
    const WrittenEntry& written = written_.entry(1, "data", "f");
    int id = 0;
    long long length = 0;
    long long chunks = 0;
    // Fills the entry's index id, its original length and the number of chunks in its list.
    EXPECT_EQ(store.queryMiddleFileInfo(written.vfOffset, id, length, chunks), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(length, 100000);
    EXPECT_EQ(chunks, static_cast<long long>(written.chunks.size()));
    // An empty file has no chunks, so the query refuses it; negative and unaligned offsets are
    // refused too.
    EXPECT_EQ(store.queryMiddleFileInfo(written_.entry(1, "data", "e").vfOffset, id, length, chunks), -1);
    EXPECT_TRUE(log.contains("Error: not support empty file or folder"));
    EXPECT_EQ(store.queryMiddleFileInfo(-5, id, length, chunks), -1);
    EXPECT_TRUE(log.contains("Error: no support no-chunking vf-offset [-5]"));
    EXPECT_EQ(store.queryMiddleFileInfo(10, id, length, chunks), -1);
    EXPECT_TRUE(log.contains("Error: invalid offset [10]"));

    // The entry read through the store alone.
    FILE_INFO info;
    ASSERT_EQ(store.RestoreOpen(written.vfOffset, info), 0);
    // The buffer is twice the file, so one read returns the whole 100000 bytes and one restore
    // record per chunk.
    std::string buf(200000, '\0');
    bool sparse = false;
    bool compressed = false;
    std::list<CHUNK_RESTORE_INFO> records;
    EXPECT_EQ(store.RestoreRead(&buf[0], 200000, sparse, records, compressed), 100000);
    EXPECT_EQ(buf.substr(0, 100000), f.content);
    EXPECT_EQ(records.size(), written.chunks.size());
    // After everything is freed, a read gives no bytes.
    EXPECT_EQ(store.FreeAll(), 0);
    EXPECT_EQ(store.RestoreRead(&buf[0], 200000, sparse, records, compressed), 0);
}
