// Reading entries of writer-made targets through Version::RestoreOpen and
// RestoreRead: every compression type, plain and encrypted, several versions
// sharing chunks, citations, the index format variants and targets made
// from a folder tree. Each chunk handed out is decrypted and decompressed by
// the test itself and the result compared with the source bytes.

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "entry_read_fixture.h"

using namespace TestSupport;

namespace {

// Text that compresses well, and bytes that do not.
std::string textOf(size_t size, uint32_t seed)
{
    static const char* const words[] = {"chunk ", "bucket ", "index ", "version ", "share ", "restore\n"};
    std::string out;
    uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1103515245 + 12345;
        out += words[(x >> 16) % 6];
    }
    out.resize(size);
    return out;
}

// Version 1 and a version 2 that keeps, changes and adds files.
std::vector<VersionLayout> twoVersions()
{
    std::string big = deterministicBytes(1, 300000);
    EntryLayout mixed = EntryLayout::file("docs/mixed", textOf(200000, 7));
    mixed.chunkCompression = {0, 3, 1};  // one file's chunks in buckets of several types
    EntryLayout zeros = EntryLayout::file("zeros", std::string(200000, '\0'));
    EntryLayout owned = EntryLayout::file("docs/owned", textOf(5000, 9));
    owned.uid = 1001;
    owned.gid = 1002;
    owned.atimeSec = 1500000001;
    owned.atimeNsec = 11;
    owned.crtimeSec = 1400000002;
    owned.crtimeNsec = 22;
    owned.acl = "acl-blob:" + std::string(3000, 'a');  // more than one 1024-byte read

    VersionLayout v1;
    v1.shares = {ShareLayout::make("data", {EntryLayout::folder("docs"), EntryLayout::file("big", big), mixed, zeros,
                                          owned, EntryLayout::emptyFile("docs/empty"),
                                          EntryLayout::symlink("docs/link", "../big"),
                                          EntryLayout::file("tiny", "x")})};
    std::string big2 = big;
    big2.replace(150000, 10, "0123456789");
    VersionLayout v2;
    v2.shares = {ShareLayout::make("data", {EntryLayout::folder("docs"), EntryLayout::file("big", big2), mixed, zeros,
                                          EntryLayout::file("copy", big), EntryLayout::file("new", textOf(70000, 3))}),
                 ShareLayout::make("other", {EntryLayout::file("big", big)})};
    return {v1, v2};
}

struct Variant {
    const char* name;
    int compression;
    bool encrypted;
    KeyWrap wrap;
};

const Variant kVariants[] = {
    {"none", 0, false, KeyWrap::Rsa},        {"lz4", 1, false, KeyWrap::Rsa},
    {"lz4hc", 2, false, KeyWrap::Rsa},       {"zlib1", 3, false, KeyWrap::Rsa},
    {"zlib6", 4, false, KeyWrap::Rsa},       {"none encrypted", 0, true, KeyWrap::Rsa},
    {"lz4 encrypted", 1, true, KeyWrap::Rsa}, {"zlib6 encrypted ecc", 4, true, KeyWrap::Ecc},
};

class EntryReadTest : public EntryReadFixture {
protected:
    // Every entry of every version reads back as its source.
    void expectEveryEntry()
    {
        for (const VersionLayout& v : target_.versions) {
            ASSERT_EQ(load(v.id), 0) << "version " << v.id;
            for (const ShareLayout& s : v.shares) {
                for (const EntryLayout& e : s.entries) {
                    SCOPED_TRACE("version " + std::to_string(v.id) + " " + s.name + "/" + e.path());
                    Read r = readEntry(s.name, e.path());
                    ASSERT_EQ(r.openResult, 0);
                    ASSERT_FALSE(r.failed);
                    if (e.kind == EntryKind::Folder) {
                        EXPECT_EQ(r.calls.size(), 1u);
                        EXPECT_TRUE(r.stored.empty());
                        continue;
                    }
                    EXPECT_EQ(decode(r), sourceOf(e));
                    EXPECT_EQ(r.info.size, static_cast<int64_t>(sourceOf(e).size()));
                }
            }
        }
    }
};

}  // namespace

TEST_F(EntryReadTest, EveryCompressionPlainAndEncryptedGivesTheSourceBytes)
{
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        TempDir::removeTree(repo_);
        TargetLayout t;
        t.encrypted = variant.encrypted;
        t.encryption.wrap = variant.wrap;
        t.data = DataLayout();
        t.data->compression = variant.compression;
        t.versions = twoVersions();
        write(t);
        expectEveryEntry();
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(EntryReadTest, RecordsCarryTheBucketsVersionAndCompressionAndSparseZeros)
{
    TargetLayout t;
    t.data = DataLayout();
    t.data->compression = 4;
    t.versions = twoVersions();
    write(t);
    ASSERT_EQ(load(2), 0);

    // "copy" in version 2 is "big" of version 1: every chunk is deduplicated and
    // still names version 1's buckets and key.
    const WrittenEntry& copy = written_.entry(2, "data", "copy");
    ASSERT_FALSE(copy.chunks.empty());
    for (const WrittenChunk& c : copy.chunks) {
        EXPECT_TRUE(c.reused);
        EXPECT_EQ(c.imgVerId, 1);
    }
    Read r = readEntry("data", "copy");
    ASSERT_EQ(r.openResult, 0);
    ASSERT_EQ(r.chunks.size(), copy.chunks.size());
    for (size_t i = 0; i < r.chunks.size(); ++i) {
        EXPECT_EQ(r.chunks[i].imgVerId, 1);
        EXPECT_EQ(r.chunks[i].compressType, 4);
        EXPECT_EQ(r.chunks[i].origLength, copy.chunks[i].origLength);
        EXPECT_FALSE(r.chunks[i].isSparse);
    }
    for (const Call& c : r.calls) {
        EXPECT_FALSE(c.allSparse && c.result > 0);
        EXPECT_EQ(c.compressed, c.result > 0);
    }

    // The changed file shares its unchanged chunks with version 1 and has new ones of version 2.
    std::set<int> versions;
    for (const WrittenChunk& c : written_.entry(2, "data", "big").chunks) {
        versions.insert(c.imgVerId);
    }
    EXPECT_EQ(versions, (std::set<int>{1, 2}));

    // 200,000 zeros: six maximum-size chunks come back sparse, and the tail is read.
    Read z = readEntry("data", "zeros");
    ASSERT_EQ(z.chunks.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(z.chunks[i].isSparse);
        EXPECT_EQ(z.chunks[i].origLength, 32768);
    }
    EXPECT_FALSE(z.chunks[6].isSparse);
    EXPECT_TRUE(z.calls[0].allSparse);
    EXPECT_TRUE(z.calls[0].compressed);  // the bucket's type counts, sparse or not
    EXPECT_FALSE(z.calls[3].allSparse);   // the last call holds the stored tail
    EXPECT_EQ(decode(z), std::string(200000, '\0'));
}

TEST_F(EntryReadTest, IndexFormatVariantsReadAlike)
{
    struct Format {
        const char* name;
        int vfMinor;
        int chunkMajor;
        int chunkMinor;
        int bucketVersion;
        int fileChunkMajor;
        int fileChunkCrc;
        int fileChunkIndexes;
        bool cite;
    };
    const Format formats[] = {
        {"newest, citations", 2, 1, 0, 21, 1, 1, 1, true},
        {"three file-chunk indexes, tails", 2, 1, 0, 20, 1, 2, 3, false},
        {"both CRCs", 2, 0, 2, 10, 1, 3, 8, false},
        {"oldest records", 1, 0, 1, 20, 0, 0, 2, false},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        TempDir::removeTree(repo_);
        TargetLayout t;
        t.indexFiles = IndexFilesLayout();
        t.indexFiles->virtualFileMinor = f.vfMinor;
        t.indexFiles->chunkIndexMajor = f.chunkMajor;
        t.indexFiles->chunkIndexMinor = f.chunkMinor;
        t.data = DataLayout();
        t.data->compression = 1;
        t.data->bucketVersion = f.bucketVersion;
        t.data->fileChunkMajor = f.fileChunkMajor;
        t.data->fileChunkCrc = f.fileChunkCrc;
        t.data->fileChunkIndexes = f.fileChunkIndexes;
        t.data->citeRepeats = f.cite;
        t.data->bucketSize = 65536;  // many buckets: the open bucket moves often
        t.versions = twoVersions();
        write(t);
        if (f.cite) {
            bool cited = false;
            for (const WrittenChunk& c : written_.entry(2, "data", "copy").chunks) {
                cited = cited || (c.cited && c.chunkIndexOffset != c.recordOffset);
            }
            EXPECT_TRUE(cited) << "version 2 names version 1's chunks through citing records";
        }
        expectEveryEntry();
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST_F(EntryReadTest, ATargetFromAFolderTreeReadsBackAsTheTree)
{
    const std::string tree = tmp_.path() + "/tree";
    makeDirs(tree + "/a/b");
    makeDirs(tree + "/empty");
    writeFileBytes(tree + "/a/one", deterministicBytes(5, 100000));
    writeFileBytes(tree + "/a/b/two", textOf(40000, 1));
    writeFileBytes(tree + "/a/b/zero", std::string());
    writeFileBytes(tree + "/top", deterministicBytes(5, 100000));  // same bytes as a/one
    ASSERT_EQ(symlink("a/one", (tree + "/ln").c_str()), 0);
    ASSERT_EQ(chmod((tree + "/a/one").c_str(), 0600), 0);
    // An access time newer than the change time: reading the file to write the
    // target leaves it alone (relatime), so it compares afterwards.
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += 10;
    times[1].tv_nsec = UTIME_OMIT;
    ASSERT_EQ(utimensat(AT_FDCWD, (tree + "/a/one").c_str(), times, 0), 0);

    TargetLayout t;
    t.data = DataLayout();
    t.data->compression = 3;
    target_ = t;
    ImageWriter writer(repo_);
    root_ = writer.writeTargetFromTree(tree, t, "files", written_);
    target_.versions = {VersionLayout()};
    target_.versions[0].id = 1;
    target_.versions[0].shares = {ImageWriter::shareFromTree("files", tree)};
    ASSERT_EQ(load(1), 0);

    std::map<std::string, std::string> expect = {
        {"a/one", readFileBytes(tree + "/a/one")}, {"a/b/two", readFileBytes(tree + "/a/b/two")},
        {"a/b/zero", ""},                          {"top", readFileBytes(tree + "/top")},
        {"ln", "a/one"},                           {"a", ""},
        {"a/b", ""},                               {"empty", ""},
    };
    for (const auto& kv : expect) {
        SCOPED_TRACE(kv.first);
        Read r = readEntry("files", kv.first);
        ASSERT_EQ(r.openResult, 0);
        EXPECT_EQ(decode(r), kv.second);
    }
    struct stat st;
    ASSERT_EQ(lstat((tree + "/a/one").c_str(), &st), 0);
    Read one = readEntry("files", "a/one");
    EXPECT_EQ(one.info.mode & 07777, 0600);
    EXPECT_EQ(one.info.uid, st.st_uid);
    EXPECT_EQ(one.info.atime_sec, st.st_atim.tv_sec);
    EXPECT_EQ(one.info.mtime_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(one.info.size, 100000);
    // top and a/one are one content: top names a/one's chunks.
    for (const WrittenChunk& c : written_.entry(1, "files", "top").chunks) {
        EXPECT_TRUE(c.reused);
    }
}
