// End to end on targets with stored data: every compression type, encrypted
// targets with both key kinds, versions that share chunks, a file whose
// chunks lie in compressed and uncompressed buckets, links, empty files, a
// folder of 2,000 entries; damaged chunks; a cancel in the middle of a file.

#include "ovrededup/session/local_restore_fixture.h"

using namespace LocalRestoreTesting;

namespace {

std::vector<EntryLayout> sampleTree()
{
    std::vector<EntryLayout> entries;
    EntryLayout a = EntryLayout::folder("a");
    a.mtimeSec = kTimeBase + 1;
    a.mtimeNsec = 500000000;
    entries.push_back(a);
    entries.push_back(EntryLayout::folder("a/deep"));
    const size_t sizes[] = {1, 1000, 65535, 65536, 65537, 70000, 300000, 1500000};
    uint32_t seed = 1;
    for (size_t size : sizes) {
        EntryLayout text = EntryLayout::file("a/text" + std::to_string(size), textLike(seed, size));
        text.mtimeSec = kTimeBase + 100 + seed;
        text.mtimeNsec = static_cast<int32_t>(123000 * seed);
        entries.push_back(text);
        EntryLayout random = EntryLayout::file("a/deep/random" + std::to_string(size), deterministicBytes(seed, size));
        random.mtimeSec = kTimeBase + 200 + seed;
        entries.push_back(random);
        ++seed;
    }
    entries.push_back(EntryLayout::emptyFile("empty"));
    entries.push_back(EntryLayout::emptyFile("a/deep/empty"));
    entries.push_back(EntryLayout::symlink("link", "a/text1000"));
    entries.push_back(EntryLayout::symlink("a/dangling", "../nowhere/at/all"));
    // The same bytes twice: the second file is all deduplicated chunks.
    entries.push_back(EntryLayout::file("copy", textLike(7, 300000)));
    return entries;
}

class LocalRestoreDataTest : public LocalRestoreFixture {
protected:
    WrittenData writeData(const TargetLayout& target)
    {
        WrittenData data;
        ImageWriter(repo).writeTarget(target, data);
        return data;
    }
    // The data file of a bucket, where the writer says it put it.
    std::string bucketFile(const TargetLayout& t, const WrittenData& data, int32_t bucketId) const
    {
        return ImageWriter(repo).targetPath(t) + "/" + data.bucketDataPath(bucketId);
    }
};

}  // namespace

TEST_F(LocalRestoreDataTest, EveryCompressionAndBothKeyKindsRestoreByteForByte)
{
    struct Case {
        const char* what;
        int compression;
        bool encrypted;
        KeyWrap wrap;
    };
    const Case cases[] = {
        {"plain", 0, false, KeyWrap::Rsa},           {"lz4", 1, false, KeyWrap::Rsa},
        {"lz4 high", 2, false, KeyWrap::Rsa},        {"zlib 1", 3, false, KeyWrap::Rsa},
        {"zlib 6", 4, false, KeyWrap::Rsa},          {"encrypted rsa, lz4", 1, true, KeyWrap::Rsa},
        {"encrypted ecc, plain", 0, true, KeyWrap::Ecc}, {"encrypted ecc, zlib", 4, true, KeyWrap::Ecc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(repo);
        resetDest();
        const TargetLayout t = dataTarget(sampleTree(), c.compression, c.encrypted, c.wrap);
        writeData(t);
        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
        expectTree(dest, t.versions[0].shares[0].entries);
    }
}

TEST_F(LocalRestoreDataTest, ThreeVersionsSharingChunks)
{
    TargetLayout t = dataTarget(sampleTree(), 1, false);
    VersionLayout v2 = t.versions[0];
    v2.id = 2;
    for (EntryLayout& e : v2.shares[0].entries) {
        if (e.path() == "a/text300000") {
            e.content.replace(1000, 5, "EDIT2");  // one chunk changes, the rest is shared
        }
    }
    v2.shares[0].entries.push_back(EntryLayout::file("only-in-2", textLike(99, 5000)));
    VersionLayout v3 = v2;
    v3.id = 3;
    v3.shares[0].entries.pop_back();
    for (EntryLayout& e : v3.shares[0].entries) {
        if (e.path() == "a/deep/random1500000") {
            e.content += "tail of three";
        }
    }
    t.versions = {t.versions[0], v2, v3};
    const WrittenData data = writeData(t);
    EXPECT_TRUE(data.entry(2, "docs", "a/deep/random300000").chunks.front().reused);
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE(version);
        resetDest();
        EXPECT_EQ(restore(t, version, wholeShare("docs")), Header::ST_SUCCESS);
        expectTree(dest, t.versions[static_cast<size_t>(version - 1)].shares[0].entries);
    }
}

TEST_F(LocalRestoreDataTest, AFileInCompressedAndUncompressedBuckets)
{
    // Uncompressed chunks that span the 64 KiB reads next to compressed ones.
    EntryLayout mixed = EntryLayout::file("mixed", deterministicBytes(5, 600000));
    mixed.chunkSizes = {40000, 30000, 20000, 70000, 65536, 1, 100000, 65535};
    mixed.chunkCompression = {0, 1, 0, 3, 0, 4, 0, 2};
    EntryLayout text = EntryLayout::file("mixed-text", textLike(3, 400000));
    text.chunkSizes = {70000, 70000, 70000, 70000};
    text.chunkCompression = {1, 0};
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        TempDir::removeTree(repo);
        resetDest();
        const TargetLayout t = dataTarget({mixed, text}, 0, encrypted);
        writeData(t);
        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
        expectTree(dest, t.versions[0].shares[0].entries);
    }
}

TEST_F(LocalRestoreDataTest, AFolderOfTwoThousandEntries)
{
    std::vector<EntryLayout> entries = {EntryLayout::folder("big")};
    for (int i = 0; i < 2000; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "big/f%05d", i);
        EntryLayout e = (i % 10 == 9) ? EntryLayout::symlink(name, "f00000") : EntryLayout::file(name, textLike(static_cast<uint32_t>(i), static_cast<size_t>(i % 700)));
        e.mtimeSec = kTimeBase + i;
        entries.push_back(e);
    }
    const TargetLayout t = dataTarget(entries, 1, false);
    writeData(t);
    EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
    expectTree(dest, t.versions[0].shares[0].entries);
}

// Small files of one folder, built from a few shared pieces and a tail of their
// own, in buckets of about two chunks: neighbours' chunks hop between old and
// new buckets. A subfolder in the middle holds enough files that the records
// looked up ahead for the folder are given up and looked up one by one.
std::vector<EntryLayout> interleavedTree()
{
    std::vector<std::string> pieces;
    for (uint32_t p = 0; p < 8; ++p) {
        pieces.push_back(deterministicBytes(500 + p, 3000));
    }
    std::vector<EntryLayout> entries = {EntryLayout::folder("many"), EntryLayout::folder("many/m-sub")};
    auto add = [&](const std::string& path, uint32_t i) {
        EntryLayout e = EntryLayout::file(path, pieces[i % 8] + pieces[(i * 3 + 1) % 8] + pieces[(i * 5 + 2) % 8] +
                                                    textLike(i, 500));
        e.chunkSizes = {3000, 3000, 3000, 500};
        e.mtimeSec = kTimeBase + i;
        entries.push_back(e);
    };
    for (uint32_t i = 0; i < 150; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "many/f%03u", i);
        add(name, i);
    }
    for (uint32_t i = 0; i < 300; ++i) {
        add("many/m-sub/g" + std::to_string(i), 1000 + i);
    }
    return entries;
}

TEST_F(LocalRestoreDataTest, FilesOfOneFolderShareChunksInInterleavedBuckets)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempDir::removeTree(repo);
        resetDest();
        TargetLayout t = dataTarget(interleavedTree(), 1, encrypted);
        t.data->bucketSize = 6000;
        writeData(t);
        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
        expectTree(dest, t.versions[0].shares[0].entries);

        // The tail of a file in the middle of the folder's first lookups, and
        // of one after the subfolder: each named, the others all restored.
        for (const char* damaged : {"many/f040", "many/f120"}) {
            SCOPED_TRACE(damaged);
            TempDir::removeTree(repo);
            const WrittenData fresh = writeData(t);
            const WrittenChunk& tail = fresh.entry(1, "docs", damaged).chunks.at(3);
            flipByte(bucketFile(t, fresh, tail.bucketId), tail.bucketOffset + tail.storedLength / 2);
            resetDest();
            EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_DETECT_BAD);
            EXPECT_EQ(errPath, std::string("docs/") + damaged);
            EXPECT_FALSE(pathExists(dest + "/" + damaged));

            EXPECT_EQ(restorePartial(t, "docs"), Header::ST_PARTIAL);
            expectTree(dest, entriesExcept(t, {damaged}));
        }
    }
}

TEST_F(LocalRestoreDataTest, AFlippedChunkIsDamageAndItsFileNeverAppears)
{
    for (int compression : {0, 1}) {
        for (bool encrypted : {false, true}) {
            SCOPED_TRACE(std::to_string(compression) + (encrypted ? " encrypted" : ""));
            TempDir::removeTree(repo);
            resetDest();
            const TargetLayout t = dataTarget(sampleTree(), compression, encrypted);
            const WrittenData data = writeData(t);
            const WrittenChunk& chunk = data.entry(1, "docs", "a/text300000").chunks.at(3);
            ASSERT_EQ(chunk.compression, compression);
            flipByte(bucketFile(t, data, chunk.bucketId), chunk.bucketOffset + chunk.storedLength / 2);

            EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_DETECT_BAD);
            EXPECT_EQ(errPath, "docs/a/text300000");
            EXPECT_FALSE(pathExists(dest + "/a/text300000"));
            expectNoTraceOf("text300000");  // no temporary either

            EXPECT_EQ(restorePartial(t, "docs"), Header::ST_PARTIAL);
            // "copy" holds the same bytes, so it shares the damaged chunk.
            expectTree(dest, entriesExcept(t, {"a/text300000", "copy"}));
        }
    }
}

TEST_F(LocalRestoreDataTest, CancelInTheMiddleOfALargeFile)
{
    const std::string source = dir.path() + "/large.bin";
    writeFileBytes(source, deterministicBytes(11, 48u << 20));
    EntryLayout large = EntryLayout::file("large.bin", "");
    large.contentPath = source;
    // Name order: the small file would come after the large one.
    const TargetLayout t = dataTarget({large, EntryLayout::file("m-after.txt", "after")}, 0, false);
    writeData(t);

    // SIGTERM once a temporary of the large file holds data.
    bool sent = false;
    const Header_Result result = restoreCancelledWhen(
        t, "docs",
        [&](const std::vector<std::string>& tree) {
            for (const std::string& path : tree) {
                struct stat st;
                if (lstat((dest + "/" + path).c_str(), &st) == 0 && st.st_size > (4 << 20)) {
                    return true;
                }
            }
            return false;
        },
        sent);
    ASSERT_TRUE(sent);
    EXPECT_EQ(result, Header::ST_CANCEL);
    EXPECT_EQ(listTree(dest), std::vector<std::string>());
}

TEST_F(LocalRestoreDataTest, ALargeFileGoesThroughInBatchesAndADamagedLaterBatchStopsIt)
{
    // Larger than one batch: read, verified and written in turns.
    std::string bytes = textLike(3, 5u << 20);
    bytes += deterministicBytes(4, 6u << 20);
    for (int compression : {0, 1}) {
        for (bool encrypted : {false, true}) {
            SCOPED_TRACE(std::to_string(compression) + (encrypted ? " encrypted" : ""));
            TempDir::removeTree(repo);
            resetDest();
            const TargetLayout t =
                dataTarget({EntryLayout::file("large.bin", bytes), EntryLayout::file("small.txt", "small")}, compression,
                           encrypted);
            const WrittenData data = writeData(t);
            EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
            expectTree(dest, t.versions[0].shares[0].entries);

            const std::vector<WrittenChunk>& chunks = data.entry(1, "docs", "large.bin").chunks;
            const WrittenChunk& late = chunks.at(chunks.size() * 3 / 4);
            flipByte(bucketFile(t, data, late.bucketId), late.bucketOffset + late.storedLength / 2);
            resetDest();
            EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_DETECT_BAD);
            EXPECT_EQ(errPath, "docs/large.bin");
            expectNoTraceOf("large.bin");  // no temporary either

            EXPECT_EQ(restorePartial(t, "docs"), Header::ST_PARTIAL);
            EXPECT_EQ(listTree(dest), std::vector<std::string>({"small.txt"}));
        }
    }
}
