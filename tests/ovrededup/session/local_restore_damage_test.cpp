// Damage met by a restore: what the result names, what a partial restore
// survives and what it keeps of what it left out, and how much a damaged
// image may make the restore allocate.

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include "ovrededup/session/local_restore_fixture.h"
#include "support/index_writer.h"
#include "support/writer_sqlite.h"

using namespace LocalRestoreTesting;

namespace {

// Gives the index header at path another version and record length (and
// the divider mode when asked), and signs it again, so that the header's own
// CRC passes.
void rewriteIndexHeader(const std::string& path, int32_t major, int32_t minor, int64_t recordLength, bool divider)
{
    // Works on the whole file in memory. The divider flag is bit 0 of byte 28 and is only ever set
    // here, never cleared.
    std::string bytes = readFileBytes(path);
    if (divider) {
        bytes[28] = static_cast<char>(bytes[28] | 0x01);
    }
    // Big-endian fields: major at offset 4, minor at 8, the 64-bit record length at 12, and a CRC
    // over bytes 0–59 stored at 60. The CRC is written last, so it covers the new values.
    IndexWriter::putBe32(bytes, 4, static_cast<uint32_t>(major));
    IndexWriter::putBe32(bytes, 8, static_cast<uint32_t>(minor));
    IndexWriter::putBe64(bytes, 12, static_cast<uint64_t>(recordLength));
    IndexWriter::putBe32(bytes, 60, IndexWriter::crc(bytes.substr(0, 60)));
    writeFileBytes(path, bytes);
}

// Runs SQL on a database of a written target, as a damaging edit.
void editDb(const std::string& path, const std::string& sql)
{
    // Opens an existing database only. The SQL is the damage itself, so a failing statement is up
    // to the Db class, not checked here.
    WriterSqlite::Db(path, WriterSqlite::Db::Existing).exec(sql);
}

// Keeps the first size/2 bytes: 4096 becomes 2048, and an odd size such as 4097 keeps 2048.
void cutInHalf(const std::string& path)
{
    const std::string bytes = readFileBytes(path);
    writeFileBytes(path, bytes.substr(0, bytes.size() / 2));
}

// The first bucket index below Pool, relative to the target folder.
std::string firstBucketIndex(const std::string& root)
{
    for (const std::string& name : listTree(root + "/Pool")) {
        // The size test needs at least one character before ".index".
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".index") == 0) {
            return "Pool/" + name;
        }
    }
    return std::string();
}

class LocalRestoreDamageTest : public LocalRestoreFixture {
protected:
    // A recursive restore of the whole docs share, partial when asked.
    Protocol::RestoreParameter share(bool partial) const
    {
        Protocol::RestoreParameter p = wholeShare("docs");
        p.recursive = true;
        p.enablePartial = partial;
        return p;
    }
};

}  // namespace

TEST_F(LocalRestoreDamageTest, AnUndecryptableNameIsOneDamagedEntry)
{
    // Stored encrypted, the name is far longer than one the reader decrypts.
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"), EntryLayout::file("in/a.txt", "a\n"),
                                              EntryLayout::file("in/" + std::string(5000, 'n'), "long\n"),
                                              EntryLayout::file("in/z.txt", "z\n"),
                                              EntryLayout::file("top.txt", "top\n")};
    for (bool partial : {false, true}) {
        // Each run rebuilds both repo and dest, so the partial run starts clean.
        SCOPED_TRACE(partial);
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        const TargetLayout t = dataTarget(entries, 1, true);
        write(t);
        const Header_Result result = restore(t, 1, share(partial));
        if (partial) {
            EXPECT_EQ(result, Header::ST_PARTIAL);
            // Only the long-named entry is left out; its siblings before and after it and the top
            // file still arrive.
            EXPECT_EQ(listTree(dest), (std::vector<std::string>{"in/", "in/a.txt", "in/z.txt", "top.txt"}));
        } else {
            // The entry, by the only name it has: the stored one.
            EXPECT_EQ(result, Header::ST_DETECT_BAD);
            // errPath must start with docs/in/ and be longer than that prefix plus 5000
            // characters. Since the name holds no '/' after offset 8, the stored encrypted name is
            // reported as a single component.
            EXPECT_EQ(errPath.rfind("docs/in/", 0), 0u) << errPath;
            EXPECT_GT(errPath.size(), std::string("docs/in/").size() + 5000) << errPath;
            EXPECT_EQ(errPath.find('/', 8), std::string::npos) << errPath;
        }
    }
}

TEST_F(LocalRestoreDamageTest, DamageReportsNameTheDamagedFileOfTheTarget)
{
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"),
                                              EntryLayout::file("in/a.txt", textLike(1, 70000)),
                                              EntryLayout::file("top.txt", "top\n")};
    // A case edits the layout before it is written (change), the written files (damage), or both;
    // a null function is skipped. file is the part of errPath that names what was damaged.
    struct Case {
        const char* what;
        bool encrypted;
        std::function<void(TargetLayout&)> change;
        std::function<void(const std::string&)> damage;
        std::string file;  // below the target folder
    };
    const std::vector<Case> cases = {
        {"a file-list database that is no database", false,
         [](TargetLayout& t) { t.versions[0].shares[0].fileList.file = DbFile::Garbage; }, nullptr,
         "Config/@Share/docs/1.db"},
        {"a file of an impossible size", false, [](TargetLayout& t) { t.versions[0].shares[0].entries[1].size = -5; },
         nullptr, "docs/in/a.txt"},
        {"a key database that is no database", true, nullptr,
         [](const std::string& root) { writeFileBytes(root + "/Pool/vkey.db", std::string(4096, 'g')); },
         "Pool/vkey.db"},
        {"a virtual-file index with a foreign magic", false, nullptr,
         [](const std::string& root) { flipByte(root + "/Config/virtual_file.index/0.idx", 0); },
         "Config/virtual_file.index"},
        {"a virtual-file index cut inside its header", false, nullptr,
         [](const std::string& root) { writeFileBytes(root + "/Config/virtual_file.index/0.idx", "short"); },
         "Config/virtual_file.index"},
        {"a file-list size one byte above the stored data", false,
         [](TargetLayout& t) { t.versions[0].shares[0].entries[1].size = 70001; }, nullptr, "docs/in/a.txt"},
        {"a file-list size one byte below the stored data", false,
         [](TargetLayout& t) { t.versions[0].shares[0].entries[1].size = 69999; }, nullptr, "docs/in/a.txt"},
        {"a file-list size of 2^62", false,
         [](TargetLayout& t) { t.versions[0].shares[0].entries[1].size = 1LL << 62; }, nullptr, "docs/in/a.txt"},
        {"an emptied key database", true, nullptr,
         [](const std::string& root) { writeFileBytes(root + "/Pool/vkey.db", ""); }, "Pool/vkey.db"},
        {"a key database cut in half", true, nullptr,
         [](const std::string& root) { cutInHalf(root + "/Pool/vkey.db"); }, "Pool/vkey.db"},
        {"a key database without its table", true, nullptr,
         [](const std::string& root) { editDb(root + "/Pool/vkey.db", "DROP TABLE vkey;"); }, "Pool/vkey.db"},
        {"a key database without the key the buckets ask for", true, nullptr,
         [](const std::string& root) { editDb(root + "/Pool/vkey.db", "DELETE FROM vkey WHERE version_id = 1;"); },
         "Pool/vkey.db"},
        {"a version catalogue that is no database", false, nullptr,
         [](const std::string& root) { writeFileBytes(root + "/Config/version_info.db", std::string(4096, 'g')); },
         "Config/version_info.db"},
        {"an emptied version catalogue", false, nullptr,
         [](const std::string& root) { writeFileBytes(root + "/Config/version_info.db", ""); },
         "Config/version_info.db"},
        {"a version catalogue without its table", false, nullptr,
         [](const std::string& root) { editDb(root + "/Config/version_info.db", "DROP TABLE version_info;"); },
         "Config/version_info.db"},
        {"a file-chunk index header with a flipped major byte", false, nullptr,
         [](const std::string& root) { flipByte(root + "/Config/file_chunk1.index/0.idx", 4); },
         "Config/file_chunk1.index"},
        {"a file-chunk index header with a flipped minor byte", false, nullptr,
         [](const std::string& root) { flipByte(root + "/Config/file_chunk1.index/0.idx", 8); },
         "Config/file_chunk1.index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        TargetLayout t = dataTarget(entries, 1, c.encrypted);
        if (c.change) {
            c.change(t);
        }
        // writeTarget returns the target's folder, which the damage functions and the expected
        // names are relative to.
        const std::string root = ImageWriter(repo).writeTarget(t);
        if (c.damage) {
            c.damage(root);
        }
        const Header_Result result = restore(t, 1, share(false));
        // Whatever was damaged, the result is damage, and neither data file may be found at its
        // destination afterwards.
        EXPECT_EQ(result, Header::ST_DETECT_BAD);
        EXPECT_NE(errPath.find(c.file), std::string::npos) << "result " << result << " names [" << errPath << "]";
        EXPECT_FALSE(pathExists(dest + "/top.txt"));
        EXPECT_FALSE(pathExists(dest + "/in/a.txt"));
    }
}

TEST_F(LocalRestoreDamageTest, AReadOnlyDestinationGivesTheReadOnlyResult)
{
    const TargetLayout t = dataTarget({EntryLayout::folder("in"), EntryLayout::file("in/a.txt", "a\n")}, 1, false);
    write(t);
    // A read-only tmpfs with no size option, so only the read-only state can make the restore
    // fail.
    const int answer = restoreOnTmpfs(t, share(true), MS_RDONLY, nullptr);
    ASSERT_NE(answer, -2);
    if (answer == -1) {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(answer, static_cast<int>(Header::ST_FS_READ_ONLY));
}

TEST_F(LocalRestoreDamageTest, AFullDiskIsAFailureEvenWithThePartialOption)
{
    // A full disk is the user's own trouble, not damage of the target: going
    // on would fail every later file too, and "partial" would hide it.
    const TargetLayout t = dataTarget({EntryLayout::folder("in"), EntryLayout::file("in/a.txt", "a\n"),
                                       EntryLayout::file("in/big.bin", textLike(3, 512 * 1024)),
                                       EntryLayout::file("in/z.txt", "z\n")},
                                      1, false);
    write(t);
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial);
        // The same result is expected with and without partial, so a full disk is never reported
        // as ST_PARTIAL.
        const int answer = restoreOnTmpfs(t, share(partial), 0, "size=128k");
        ASSERT_NE(answer, -2);
        if (answer == -1) {
            GTEST_SKIP() << "no mount namespace here";
        }
        EXPECT_EQ(answer, static_cast<int>(Header::ST_SPACE_NOT_ENOUGH));
    }
}

TEST_F(LocalRestoreDamageTest, AFullDiskStopsALargeFileWrittenAtItsPlacesToo)
{
    // Its pieces are written by several threads out of order: the first
    // failure still ends the restore with the disk's result.
    const TargetLayout t = dataTarget({EntryLayout::folder("in"),
                                       EntryLayout::file("in/large.bin", deterministicBytes(5, 6u << 20)),
                                       EntryLayout::file("in/z.txt", "z\n")},
                                      1, false);
    write(t);
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial);
        const int answer = restoreOnTmpfs(t, share(partial), 0, "size=1m");
        ASSERT_NE(answer, -2);
        if (answer == -1) {
            GTEST_SKIP() << "no mount namespace here";
        }
        EXPECT_EQ(answer, static_cast<int>(Header::ST_SPACE_NOT_ENOUGH));
    }
}

TEST_F(LocalRestoreDamageTest, DamageInAWholeFileNamesTheEntryBeingRestoredToo)
{
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"),
                                              EntryLayout::file("in/a.txt", textLike(2, 70000)),
                                              EntryLayout::file("top.txt", "top\n")};
    struct Case {
        const char* what;
        bool encrypted;
        std::function<void(TargetLayout&)> change;
        std::function<void(const std::string&)> damage;
        std::string file;  // below the target folder
    };
    const std::vector<Case> cases = {
        {"a file-list database that is no database", false,
         [](TargetLayout& t) { t.versions[0].shares[0].fileList.file = DbFile::Garbage; }, nullptr,
         "Config/@Share/docs/1.db"},
        {"a key database that is no database", true, nullptr,
         [](const std::string& root) { writeFileBytes(root + "/Pool/vkey.db", std::string(4096, 'g')); },
         "Pool/vkey.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        TargetLayout t = dataTarget(entries, 1, c.encrypted);
        if (c.change) {
            c.change(t);
        }
        const std::string root = ImageWriter(repo).writeTarget(t);
        if (c.damage) {
            c.damage(root);
        }
        Protocol::RestoreParameter p;
        p.paths.push_back(entry("docs", "in/a.txt"));
        const Header_Result result = restore(t, 1, p);
        EXPECT_EQ(result, Header::ST_DETECT_BAD);
        EXPECT_NE(errPath.find(c.file), std::string::npos) << "names [" << errPath << "]";
        // errPath must name both the damaged target file and the entry that was being restored.
        EXPECT_NE(errPath.find("docs/in/a.txt"), std::string::npos) << "names [" << errPath << "]";
        EXPECT_FALSE(pathExists(dest + "/a.txt"));
    }
}

TEST_F(LocalRestoreDamageTest, WhatTheVersionDoesNotHoldIsNotFoundNotDamage)
{
    const TargetLayout t = dataTarget({EntryLayout::folder("in"), EntryLayout::file("in/a.txt", "a\n")}, 1, false);
    write(t);
    struct Case {
        const char* share;
        const char* path;
    };
    // A missing file, a missing folder, and a missing share.
    for (const Case& c : {Case{"docs", "in/nothing"}, Case{"docs", "nothing/a.txt"}, Case{"other", "."}}) {
        SCOPED_TRACE(std::string(c.share) + "/" + c.path);
        Protocol::RestoreParameter p;
        p.paths.push_back(entry(c.share, c.path));
        const Header_Result result = restore(t, 1, p);
        // The result can be any failure except damage, and the error path must not point into the
        // target's Config.
        EXPECT_NE(result, Header::ST_SUCCESS);
        EXPECT_NE(result, Header::ST_DETECT_BAD);
        EXPECT_EQ(errPath.find("Config/"), std::string::npos) << errPath;
    }
}

// A partial restore keeps what it left out for its caller: where each entry
// was to go (the first few of them), how many, and why the first one was.
TEST_F(LocalRestoreDamageTest, APartialRestoreKeepsWhatItLeftOut)
{
    std::vector<EntryLayout> entries = {EntryLayout::file("keep.txt", "kept\n")};
    // Two more damaged entries than the controller keeps names for, so both the cap and the count
    // are tested.
    const size_t damaged = Protocol::LeftOutEntries::kNamesKept + 2;
    for (size_t i = 0; i < damaged; ++i) {
        entries.push_back(
            EntryLayout::file("bad" + std::to_string(100 + i), textLike(static_cast<int>(i) + 2, 2000)));
    }
    // Files at the top of the share, with no folder entry.
    const TargetLayout t = dataTarget(entries, 0, false);
    WrittenData written;
    const std::string root = ImageWriter(repo).writeTarget(t, written);
    // Every file after keep.txt loses its data with the end of the bucket.
    const WrittenChunk& first = written.entry(1, "docs", "bad100").chunks.front();
    // Checks the precondition for one truncation to reach every damaged file: all of their first
    // chunks are in bad100's bucket.
    for (size_t i = 0; i < damaged; ++i) {
        ASSERT_EQ(written.entry(1, "docs", "bad" + std::to_string(100 + i)).chunks.front().bucketId, first.bucketId);
    }
    // Cuts the bucket data 10 bytes past the offset of bad100's chunk, so that chunk and whatever
    // is stored after it in the bucket are cut short.
    ASSERT_EQ(truncate((root + "/" + written.bucketDataPath(first.bucketId)).c_str(), first.bucketOffset + 10), 0);

    Protocol::LocalRestoreController controller;
    EXPECT_EQ(restoreWith(controller, t, 1, share(true)), Header::ST_PARTIAL);
    const Protocol::LeftOutEntries& leftOut = controller.GetLeftOut();
    // count includes every left-out entry, the two without a kept name among them.
    EXPECT_EQ(leftOut.count, damaged);
    EXPECT_EQ(leftOut.firstResult, Header::ST_DETECT_BAD);
    ASSERT_EQ(leftOut.names.size(), Protocol::LeftOutEntries::kNamesKept);
    // Names are kept in the order the entries were met, as full destination paths. The last kept
    // one is bad109, not the last damaged entry.
    EXPECT_EQ(leftOut.names.front(), dest + "/bad100");
    EXPECT_EQ(leftOut.names.back(), dest + "/bad109");
    EXPECT_GE(controller.GetRestoredCount(), 1u);
    // No damaged file may exist at its destination, not even partly written.
    EXPECT_EQ(listTree(dest), std::vector<std::string>{"keep.txt"});

    // Nothing left out: nothing kept.
    TempDir::removeTree(dest);
    makeDirs(dest);
    // A controller run on an intact target must report nothing left out and keep no names.
    const TargetLayout sound = dataTarget({EntryLayout::file("keep.txt", "kept\n")}, 0, false);
    TempDir::removeTree(repo);
    write(sound);
    Protocol::LocalRestoreController again;
    EXPECT_EQ(restoreWith(again, sound, 1, share(true)), Header::ST_SUCCESS);
    EXPECT_EQ(again.GetLeftOut().count, 0u);
    EXPECT_TRUE(again.GetLeftOut().names.empty());
}

TEST_F(LocalRestoreDamageTest, AFutureIndexHeaderIsReadOnlyWithARecordLengthThatCanBe)
{
    // A newer version than the reader knows is read as its newest one when
    // the record length allows; a length no record can have is damage of
    // that index, whatever version the header names.
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"),
                                              EntryLayout::file("in/a.txt", textLike(4, 70000)),
                                              EntryLayout::file("top.txt", "top\n")};
    struct Case {
        // An empty index means the first bucket index, found with firstBucketIndex after the
        // target is written.
        std::string index;  // below the target folder; empty: the first bucket index
        int32_t major;
        int32_t minor;
        int64_t recordLength;
        bool damaged;
        bool divider = false;
    };
    const std::vector<Case> cases = {
        {"Pool/chunk_index/0.idx", 1, 1, 29, false},
        {"Pool/chunk_index/0.idx", 1, 1, LLONG_MAX, true},
        {"Pool/chunk_index/0.idx", 1, 1, LLONG_MAX, true, true},
        {"Pool/chunk_index/0.idx", 1, 1, -1, true},
        {"Pool/chunk_index/0.idx", 7, 0, 1LL << 62, true},
        {"Config/virtual_file.index/0.idx", 0, 3, 56, false},
        {"Config/virtual_file.index/0.idx", 0, 3, LLONG_MAX, true},
        {"Config/virtual_file.index/0.idx", 0, 3, 4097, true},
        {"", 2, 2, 32, false},
        {"", 2, 2, LLONG_MAX, true},
        {"", 2, 2, LLONG_MIN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index + " " + std::to_string(c.major) + "." + std::to_string(c.minor) + " length " +
                     std::to_string(c.recordLength));
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        TargetLayout t = dataTarget(entries, 1, false);
        IndexFilesLayout indexes;
        // The chunk index is written as version 1.0, so the rewritten 1.1 names a newer minor than
        // the writer used.
        indexes.chunkIndexMajor = 1;
        indexes.chunkIndexMinor = 0;
        t.indexFiles = indexes;
        const std::string root = ImageWriter(repo).writeTarget(t);
        const std::string index = c.index.empty() ? firstBucketIndex(root) : c.index;
        ASSERT_FALSE(index.empty());
        rewriteIndexHeader(root + "/" + index, c.major, c.minor, c.recordLength, c.divider);
        const Header_Result result = restore(t, 1, share(false));
        if (!c.damaged) {
            EXPECT_EQ(result, Header::ST_SUCCESS) << errPath;
            expectTree(dest, t.versions[0].shares[0].entries);
            continue;
        }
        EXPECT_EQ(result, Header::ST_DETECT_BAD);
        // A fixed index is named by its folder, "Pool/chunk_index/0.idx" becoming
        // "Pool/chunk_index"; a bucket index is named without its extension, "Pool/x.index"
        // becoming "Pool/x".
        const std::string named = index.substr(0, index.rfind(c.index.empty() ? "." : "/"));
        EXPECT_NE(errPath.find(root + "/" + named), std::string::npos) << "names [" << errPath << "]";
        // The damage ends the restore before top.txt is written.
        EXPECT_FALSE(pathExists(dest + "/top.txt"));
    }
}

TEST_F(LocalRestoreDamageTest, AKeyChecksumThatDoesNotHoldNamesTheKeyDatabase)
{
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"),
                                              EntryLayout::file("in/big.bin", textLike(5, 70000)),
                                              EntryLayout::file("top.txt", "top\n")};
    struct Case {
        const char* what;
        std::function<void(VKeyDbLayout&)> change;
        // Applied to root/Pool/vkey.db after writing.
        std::function<void(const std::string&)> damage;  // of Pool/vkey.db
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"its last byte cut off", nullptr,
         [](const std::string& db) {
             const std::string bytes = readFileBytes(db);
             writeFileBytes(db, bytes.substr(0, bytes.size() - 1));
         },
         true},
        {"its last byte flipped", nullptr,
         [](const std::string& db) { flipByte(db, static_cast<off_t>(readFileBytes(db).size() - 1)); }, true},
        {"a checksum of 15 bytes",
         [](VKeyDbLayout& k) {
             k.checksum = {{1, std::string(15, 'c')}};
         },
         nullptr, true},
        {"a checksum of 17 bytes",
         [](VKeyDbLayout& k) {
             k.checksum = {{1, std::string(17, 'c')}};
         },
         nullptr, true},
        {"a checksum of other bytes",
         [](VKeyDbLayout& k) {
             // A well-formed checksum, but computed from another key and IV, so the length is
             // right and the comparison fails.
             k.checksum = {{1, KeyWriter::vkeyChecksum("other key", "other iv")}};
         },
         nullptr, true},
        {"a checksum stored as text", nullptr,
         [](const std::string& db) { editDb(db, "UPDATE vkey SET checksum = 'sixteen letters!';"); }, true},
        {"a key byte flipped under its checksum", [](VKeyDbLayout& k) { k.damagedKey = {1}; }, nullptr, true},
        // Shapes a writer makes: no checksum to hold.
        {"no checksum stored", [](VKeyDbLayout& k) { k.noChecksum = {1}; }, nullptr, false},
        {"the oldest schema, without checksums", [](VKeyDbLayout& k) { k.ivColumn = false; }, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(repo);
        resetDest();
        TargetLayout t = dataTarget(entries, 1, true);
        if (c.change) {
            // The layout edits reach the key database before it is written.
            c.change(t.encryption.vkeyDb);
        }
        const std::string root = ImageWriter(repo).writeTarget(t);
        if (c.damage) {
            c.damage(root + "/Pool/vkey.db");
        }
        Protocol::RestoreParameter p;
        p.paths.push_back(entry("docs", "in/big.bin"));
        const Header_Result result = restore(t, 1, p);
        if (!c.damaged) {
            EXPECT_EQ(result, Header::ST_SUCCESS) << errPath;
            // Undamaged shapes must restore the file byte for byte.
            EXPECT_EQ(readFileBytes(dest + "/in/big.bin"), entries[1].content);
            continue;
        }
        EXPECT_EQ(result, Header::ST_DETECT_BAD);
        // A failure names the key database by its full path, together with the entry being
        // restored.
        EXPECT_NE(errPath.find(root + "/Pool/vkey.db"), std::string::npos) << "names [" << errPath << "]";
        EXPECT_NE(errPath.find("docs/in/big.bin"), std::string::npos) << "names [" << errPath << "]";
        EXPECT_FALSE(pathExists(dest + "/in/big.bin"));
    }
}

TEST_F(LocalRestoreDamageTest, DamagedFileListColumnsNameTheEntryAndTheList)
{
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"),
                                              EntryLayout::file("in/big.bin", textLike(6, 70000)),
                                              EntryLayout::file("top.txt", "top\n")};
    const std::string list = "Config/@Share/docs/1.db";
    // Each statement doubles every row of version_list.
    const std::string copies = "INSERT INTO version_list SELECT * FROM version_list;";
    struct Case {
        // Empty means the case runs sql instead of an UPDATE of big.bin's row.
        std::string set;  // of big.bin's row; empty: `sql` instead
        bool encrypted;
        std::vector<std::string> named;  // each in the result's path
        std::string sql = std::string();
    };
    const std::vector<Case> cases = {
        {"name_id_v2 = -1", false, {list, "docs/in/big.bin"}},
        {"name_id_v2 = 4611686018427387904", false, {list, "docs/in/big.bin"}},
        {"name_id_v2 = 4294967295", false, {list, "docs/in/big.bin"}},
        {"name_id_v2 = NULL", false, {list, "docs/in/big.bin"}},
        {"name_id_v2 = 'text'", false, {list, "docs/in/big.bin"}},
        {"name_id_v2 = -1", true, {list, "docs/in/big.bin"}},
        // The row is listed by the only name it has.
        {"file_name = -1", false, {list, "docs/in/-1"}},
        {"file_name = 4611686018427387904", false, {list, "docs/in/4611686018427387904"}},
        {"file_name = 4294967295", false, {list, "docs/in/4294967295"}},
        {"file_name = 'text'", false, {list, "docs/in/text"}},
        {"file_name = 'text'", true, {"docs/in/text"}},
        // Without a name its folder stands for it.
        {"file_name = NULL", false, {"docs/in"}},
        {"file_name = NULL", true, {"docs/in"}},
        {"off_virtual_file = -1", false, {list, "docs/in/big.bin"}},
        {"off_virtual_file = -1", true, {list, "docs/in/big.bin"}},
        {"fs_id = 4611686018427387904", false, {list, "docs/in/big.bin"}},
        {"",
         false,
         {list, "docs"},
         [&] {
             std::string sql;
             for (int i = 0; i < 16; ++i) {  // 65,536 copies of every row
                 sql += copies;
             }
             return sql;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.empty() ? "every row copied" : c.set);
        SCOPED_TRACE(c.encrypted ? "encrypted" : "plain");
        TempDir::removeTree(repo);
        resetDest();
        const TargetLayout t = dataTarget(entries, 1, c.encrypted);
        const std::string root = ImageWriter(repo).writeTarget(t);
        // The row is picked by its stored name, which is the encrypted form for encrypted targets.
        const std::string stored = ImageWriter::fileListStoredName(t, entries[1]);
        editDb(root + "/" + list,
               c.set.empty() ? c.sql : "UPDATE version_list SET " + c.set + " WHERE file_name = '" + stored + "';");
        const Header_Result result = restore(t, 1, share(false));
        EXPECT_EQ(result, Header::ST_DETECT_BAD);
        for (const std::string& name : c.named) {
            EXPECT_NE(errPath.find(name), std::string::npos) << "names [" << errPath << "]";
        }
        EXPECT_FALSE(pathExists(dest + "/in/big.bin"));
        EXPECT_FALSE(pathExists(dest + "/top.txt"));
    }
}

TEST_F(LocalRestoreDamageTest, FileListsOfEveryLegalShapeStillRestore)
{
    // What the checks for damage look at, as an intact list has it: a name
    // in two folders, file systems, the older name ids, a file stored whole.
    std::vector<EntryLayout> entries = {EntryLayout::folder("in"),
                                        EntryLayout::file("in/big.bin", textLike(7, 70000)),
                                        EntryLayout::folder("out"), EntryLayout::file("out/big.bin", "other\n"),
                                        EntryLayout::file("top.txt", "top\n")};
    // Distinct devices and file-system ids for the two files named big.bin in different folders.
    entries[1].device = 2049;
    entries[1].fsUuid = "6f1c0d2e";
    entries[3].device = 2050;
    entries[3].fsUuid = "a93b77c1";
    for (int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        TempDir::removeTree(repo);
        resetDest();
        // Generation 1 runs encrypted and generation 2 plain, so each name-id generation is
        // covered once.
        TargetLayout t = dataTarget(entries, 1, generation == 1);
        t.versions[0].shares[0].fileList.nameIdGeneration = generation;
        write(t);
        EXPECT_EQ(restore(t, 1, share(false)), Header::ST_SUCCESS) << errPath;
        expectTree(dest, entries);
    }
    // A file stored whole keeps the answer it has: this program does not read one.
    EntryLayout whole = EntryLayout::file("in/whole.bin", textLike(8, 5000));
    // whole.filePool marks a file stored whole. Only two things are checked: the result is not
    // damage, and no Config path is reported.
    whole.filePool = true;
    TempDir::removeTree(repo);
    resetDest();
    const TargetLayout pooled = dataTarget({EntryLayout::folder("in"), whole}, 1, false);
    write(pooled);
    EXPECT_NE(restore(pooled, 1, share(false)), Header::ST_DETECT_BAD);
    EXPECT_EQ(errPath.find("Config/"), std::string::npos) << errPath;
}

TEST_F(LocalRestoreDamageTest, UnreadableVersionRowsNameTheVersionCatalogue)
{
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"), EntryLayout::file("in/a.txt", "a\n")};
    struct Case {
        const char* set;  // of version 1's row
        // Not damaged means a status or id a backup can write; the version is then only not found
        // complete.
        bool damaged;     // else the version is only not complete
    };
    const std::vector<Case> cases = {
        {"status = 'garbage'", true},
        {"status = 12345", true},
        {"status = NULL", true},
        {"status = ''", true},
        {"status = x'ff00'", true},
        {"status = 'complete'", true},
        {"id = 4294967297", true},
        {"id = 1099511627776", true},
        {"id = 0", true},
        {"id = -1", true},
        // Rows a backup writes.
        {"status = 'Failure'", false},
        {"status = 'Incomplete'", false},
        {"status = 'Suspend'", false},
        {"id = 7", false},  // version 1 is simply not there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        TempDir::removeTree(repo);
        resetDest();
        const TargetLayout t = dataTarget(entries, 1, false);
        const std::string root = ImageWriter(repo).writeTarget(t);
        // Only version 1's row is edited; for "id = 7" the row moves away, so version 1 no longer
        // exists.
        editDb(root + "/Config/version_info.db", std::string("UPDATE version_info SET ") + c.set + " WHERE id = 1;");
        const Header_Result result = restore(t, 1, share(false));
        if (c.damaged) {
            EXPECT_EQ(result, Header::ST_DETECT_BAD);
            EXPECT_NE(errPath.find(root + "/Config/version_info.db"), std::string::npos)
                << "names [" << errPath << "]";
        } else {
            EXPECT_EQ(result, Header::ST_VERSION_NOT_COMPLETE);
            // An incomplete version is not damage, so no file is named.
            EXPECT_EQ(errPath, "");
        }
        // Either way nothing may be written to dest.
        EXPECT_TRUE(listTree(dest).empty());
    }
}

namespace {

// A share whose damaged folder also holds intact files, beside an intact
// file outside it and a folder a restore never enters.
std::vector<EntryLayout> folderBesideIntactFiles(const std::string& odd)
{
    // Indexes matter to callers: entries[4] is the odd file, and @eaDir with its thumb is always
    // left out of the expected tree.
    return {EntryLayout::folder("@eaDir"),
            EntryLayout::file("@eaDir/thumb", "t\n"),
            EntryLayout::folder("in"),
            EntryLayout::file("in/a.txt", textLike(11, 70000)),
            EntryLayout::file("in/" + odd, textLike(12, 3000)),
            EntryLayout::folder("in/sub"),
            EntryLayout::file("in/sub/deep.txt", "deep\n"),
            EntryLayout::file("in/z.txt", "z\n"),
            EntryLayout::file("top.txt", "top\n")};
}

// SQL's literal of a blob.
std::string blobLiteral(const std::string& bytes)
{
    // Writes each byte as two lowercase hex digits, high nibble first: "ab" becomes x'6162', and
    // the bytes 0xA1 0x00 become x'a100'.
    static const char* const digits = "0123456789abcdef";
    std::string out = "x'";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + "'";
}

}  // namespace

// The same restore with and without the partial option: every intact entry
// arrives whole with the option, and each left-out one is named where it was
// to go; without it the result is damage naming the list and the entry.
class LocalRestoreListDamageTest : public LocalRestoreDamageTest {
protected:
    // left: entries expected missing from dest. named: the exact left-out names, in order. entry:
    // the name errPath gives without partial; empty means both runs are expected to succeed.
    struct Expected {
        std::vector<std::string> left;   // entries of the description left out
        std::vector<std::string> named;  // destinations a partial restore names, below dest ("…/name": the list)
        std::string entry;               // the entry a failure names with the list
    };

    // The names a partial copy gives the entries left out: where each was to
    // go below dest, or for "…/name", whose folder the list cannot tell, the
    // list `listPath` and the entry.
    std::vector<std::string> leftOutNames(const std::vector<std::string>& names, const std::string& listPath) const
    {
        // "in/odd.bin" becomes dest/in/odd.bin. A name starting with "…/", such as "…/thumb",
        // becomes "<listPath> (docs/…/thumb)".
        std::vector<std::string> out;
        for (const std::string& name : names) {
            out.push_back(name.rfind("\u2026/", 0) == 0 ? listPath + " (docs/" + name + ")" : dest + "/" + name);
        }
        return out;
    }

    // The whole share, or with `folder` the copy of that folder alone.
    void restoreBothWays(const TargetLayout& t, const std::string& sql, const Expected& e,
                         const std::string& folder = ".")
    {
        const std::string list = "Config/@Share/docs/1.db";
        // Partial runs before whole. Each run writes the target again and reapplies the SQL, so
        // neither depends on the other's state.
        for (bool partial : {true, false}) {
            SCOPED_TRACE(partial ? "partial" : "whole");
            TempDir::removeTree(repo);
            resetDest();
            const std::string root = ImageWriter(repo).writeTarget(t);
            editDb(root + "/" + list, sql);
            Protocol::LocalRestoreController controller;
            Protocol::RestoreParameter p = share(partial);
            p.paths = {entry("docs", folder)};
            const Header_Result result = restoreWith(controller, t, 1, p);
            // A whole run that expects damage must report exactly the list path with the entry in
            // parentheses. When no entry is expected, the whole run goes on to the success checks
            // instead.
            if (!partial && !e.entry.empty()) {
                EXPECT_EQ(result, Header::ST_DETECT_BAD);
                EXPECT_EQ(errPath, root + "/" + list + " (docs/" + e.entry + ")");
                continue;
            }
            EXPECT_EQ(result, e.entry.empty() ? Header::ST_SUCCESS : Header::ST_PARTIAL) << errPath;
            std::vector<std::string> left = e.left;
            // @eaDir and its thumb are expected absent in every run, damaged or not.
            left.insert(left.end(), {"@eaDir", "@eaDir/thumb"});
            std::vector<EntryLayout> expected = entriesExcept(t, left);
            // For a folder copy, keeps only the folder itself and the entries below "folder/".
            expected.erase(std::remove_if(expected.begin(), expected.end(),
                                          [&](const EntryLayout& entry) {
                                              return folder != "." && entry.path() != folder &&
                                                     entry.path().rfind(folder + "/", 0) != 0;
                                          }),
                           expected.end());
            expectTree(dest, expected);
            const Protocol::LeftOutEntries& leftOut = controller.GetLeftOut();
            // The left-out names must match exactly, order included, and an empty expectation
            // requires a count of 0.
            EXPECT_EQ(leftOut.names, leftOutNames(e.named, root + "/" + list));
            if (e.entry.empty()) {
                EXPECT_EQ(leftOut.count, 0u);
            } else {
                EXPECT_EQ(leftOut.firstResult, Header::ST_DETECT_BAD);
            }
        }
    }
};

TEST_F(LocalRestoreListDamageTest, ANameListedTwiceIsOneDamagedEntryNotADamagedShare)
{
    struct Case {
        std::string copied;  // the entry whose row is copied
        bool encrypted;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {"in/odd.bin", false, {"in/odd.bin"}},
        {"in/odd.bin", true, {"in/odd.bin"}},
        // A folder listed twice: nothing in it is the entry either.
        {"in/sub", false, {"in/sub", "in/sub/deep.txt"}},
        {"top.txt", false, {"top.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied + (c.encrypted ? " encrypted" : ""));
        const TargetLayout t = dataTarget(folderBesideIntactFiles("odd.bin"), 1, c.encrypted);
        const std::vector<EntryLayout>& all = t.versions[0].shares[0].entries;
        const EntryLayout& copied = *std::find_if(all.begin(), all.end(),
                                                  [&](const EntryLayout& e) { return e.path() == c.copied; });
        restoreBothWays(t,
                        "INSERT INTO version_list SELECT * FROM version_list WHERE file_name = '" +
                            ImageWriter::fileListStoredName(t, copied) + "';",
                        {c.left, {c.copied}, c.copied});
    }

    // Selected alone, the entry is the same damage.
    const TargetLayout t = dataTarget(folderBesideIntactFiles("odd.bin"), 1, false);
    const std::string root = ImageWriter(repo).writeTarget(t);
    editDb(root + "/Config/@Share/docs/1.db",
           "INSERT INTO version_list SELECT * FROM version_list WHERE file_name = 'odd.bin';");
    resetDest();
    Protocol::RestoreParameter p;
    p.paths.push_back(entry("docs", "in/odd.bin"));
    EXPECT_EQ(restore(t, 1, p), Header::ST_DETECT_BAD);
    EXPECT_EQ(errPath, root + "/Config/@Share/docs/1.db (docs/in/odd.bin)");
    expectNoTraceOf("odd.bin");
}

TEST_F(LocalRestoreListDamageTest, ARowNoFolderReachesIsDamageNeverASuccess)
{
    const std::vector<EntryLayout> entries = folderBesideIntactFiles("lost.bin");
    std::string otherFolder = ImageWriter::fileListNameId("in", 2);
    // Inverts the last byte of in's generation-2 id, giving a folder id that is a near copy of a
    // real one.
    otherFolder.back() = static_cast<char>(otherFolder.back() ^ 0xFF);
    struct Case {
        const char* what;
        std::string set;  // of lost.bin's row
        bool encrypted;
    };
    const std::vector<Case> cases = {
        {"a folder id with its last byte flipped", "pname_id_v2 = " + blobLiteral(otherFolder), false},
        {"a folder id of one byte", "pname_id_v2 = x'00'", false},
        {"a folder id of one byte, encrypted", "pname_id_v2 = x'00'", true},
        {"no folder id", "pname_id_v2 = NULL", false},
        {"a folder id that is text", "pname_id_v2 = 'in'", false},
        {"its own folder", "pname_id_v2 = name_id_v2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TargetLayout t = dataTarget(entries, 1, c.encrypted);
        restoreBothWays(t,
                        "UPDATE version_list SET " + c.set + " WHERE file_name = '" +
                            ImageWriter::fileListStoredName(t, entries[4]) + "';",
                        {{"in/lost.bin"}, {"in/lost.bin"}, "in/lost.bin"});
    }

    // A folder no folder reaches takes what it holds along: each is named.
    const TargetLayout t = dataTarget(entries, 1, false);
    // Detaching sub leaves both sub and deep.txt out, each named by its destination.
    restoreBothWays(t, "UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = 'sub';",
                    {{"in/sub", "in/sub/deep.txt"}, {"in/sub", "in/sub/deep.txt"}, "in/sub"});

    // Every row: nothing arrives, and that is no success.
    for (bool partial : {true, false}) {
        TempDir::removeTree(repo);
        resetDest();
        const std::string root = ImageWriter(repo).writeTarget(t);
        // Every row gets the one-byte folder id, so no entry can be placed.
        editDb(root + "/Config/@Share/docs/1.db", "UPDATE version_list SET pname_id_v2 = x'00';");
        Protocol::LocalRestoreController controller;
        const Header_Result result = restoreWith(controller, t, 1, share(partial));
        EXPECT_EQ(result, partial ? Header::ST_PARTIAL : Header::ST_DETECT_BAD);
        // With partial all entries of the list are counted as left out (9 here); without it
        // nothing is counted and the restore fails.
        EXPECT_EQ(controller.GetLeftOut().count, partial ? entries.size() : 0u);
        EXPECT_TRUE(listTree(dest).empty());
    }
}

TEST_F(LocalRestoreListDamageTest, AFolderCopyThatLostAnEntryIsNeverASuccess)
{
    const std::vector<EntryLayout> entries = folderBesideIntactFiles("lost.bin");
    struct Case {
        const char* what;
        const char* lost;  // the name whose row lost its folder id
        bool encrypted;
        std::vector<std::string> left;
    };
    const std::vector<Case> cases = {
        {"a file in the folder", "lost.bin", false, {"in/lost.bin"}},
        {"a file in the folder, encrypted", "lost.bin", true, {"in/lost.bin"}},
        {"a file two levels down", "deep.txt", false, {"in/sub/deep.txt"}},
        {"a file two levels down, encrypted", "deep.txt", true, {"in/sub/deep.txt"}},
        {"a folder in the folder and what it holds", "sub", false, {"in/sub", "in/sub/deep.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TargetLayout t = dataTarget(entries, 1, c.encrypted);
        // Finds the entry by its path, the first left-out name, so its stored name picks the row
        // to detach.
        const auto lost = std::find_if(entries.begin(), entries.end(),
                                       [&](const EntryLayout& e) { return e.path() == c.left.front(); });
        restoreBothWays(t,
                        "UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = '" +
                            ImageWriter::fileListStoredName(t, *lost) + "';",
                        {c.left, c.left, c.left.front()}, "in");
    }
}

TEST_F(LocalRestoreListDamageTest, DamageOutsideTheCopiedFolderLeavesItsCopyWhole)
{
    const std::vector<EntryLayout> entries = folderBesideIntactFiles("odd.bin");
    TargetLayout t = dataTarget(entries, 1, false);
    for (const char* lost : {"'top.txt'", "'@eaDir'", "'thumb'"}) {
        SCOPED_TRACE(lost);
        // Each of these rows lies outside "in", so the copy of "in" succeeds with nothing left
        // out.
        restoreBothWays(t, std::string("UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = ") + lost + ";",
                        {{}, {}, ""}, "in");
    }

    // A first-generation id does not tell its folder: a lost row counts for
    // every copy, unless it lies at the top and its name alone gives its id.
    t.versions[0].shares[0].fileList.nameIdGeneration = 1;
    restoreBothWays(t, "UPDATE version_list SET pname_id = x'00' WHERE file_name = 'top.txt';", {{}, {}, ""}, "in");
    restoreBothWays(t, "UPDATE version_list SET pname_id = x'00' WHERE file_name = 'thumb';",
                    {{}, {"\u2026/thumb"}, "\u2026/thumb"}, "in");
}

TEST_F(LocalRestoreListDamageTest, FoldersThatHoldThemselvesEndTheSearchAndTheRestRestores)
{
    // Two folder rows of one id whose first four bytes are its next four:
    // each is the folder of both, and no folder holds either.
    const TargetLayout t = dataTarget(folderBesideIntactFiles("odd.bin"), 1, false);
    const std::string loop = "x'A1B2C3D4A1B2C3D40102030405060708090A0B0C'";
    // Copies sub's row twice into a temp table round trip, then changes the two newest rows (rowid
    // above max - 2) to the name loop with the shared id.
    restoreBothWays(t,
                    "CREATE TEMP TABLE lost AS SELECT * FROM version_list WHERE file_name = 'sub'; "
                    "INSERT INTO version_list SELECT * FROM lost; INSERT INTO version_list SELECT * FROM lost; "
                    "UPDATE version_list SET file_name = 'loop', pname_id_v2 = x'00', name_id_v2 = " +
                        loop + " WHERE rowid > (SELECT max(rowid) FROM version_list) - 2;",
                    {{}, {"\u2026/loop", "\u2026/loop"}, "\u2026/loop"});
}

TEST_F(LocalRestoreListDamageTest, AModeNoEntryHasIsDamageOfTheList)
{
    // Out of range, then in range with a type no entry has: none, or every type bit.
    for (const char* mode :
         {"-1", "NULL", "'text'", "4294967296", "1099511627776 + 33188", "0", "4294967295", "61440", "61440 + 420"}) {
        SCOPED_TRACE(mode);
        const TargetLayout t = dataTarget(folderBesideIntactFiles("odd.bin"), 1, false);
        restoreBothWays(t, std::string("UPDATE version_list SET mode = ") + mode + " WHERE file_name = 'odd.bin';",
                        {{"in/odd.bin"}, {"in/odd.bin"}, "in/odd.bin"});
    }
}

TEST_F(LocalRestoreListDamageTest, APipeASocketOrADeviceIsNoDamageOfTheList)
{
    // The writer makes none of them: the entry fails where it was to go.
    const std::string odd = "in/odd.bin";
    for (const char* mode : {"4516" /* a pipe */, "49572" /* a socket */, "8612" /* a character device */,
                             "24996" /* a block device */}) {
        for (bool partial : {true, false}) {
            SCOPED_TRACE(std::string(mode) + (partial ? " partial" : " whole"));
            TempDir::removeTree(repo);
            resetDest();
            const TargetLayout t = dataTarget(folderBesideIntactFiles("odd.bin"), 1, false);
            const std::string root = ImageWriter(repo).writeTarget(t);
            editDb(root + "/Config/@Share/docs/1.db",
                   std::string("UPDATE version_list SET mode = ") + mode + " WHERE file_name = 'odd.bin';");
            Protocol::LocalRestoreController controller;
            const Header_Result result = restoreWith(controller, t, 1, share(partial));
            if (!partial) {
                // Without partial the failure is ST_UNKNOWN with errPath at the destination, not
                // damage naming the list.
                EXPECT_EQ(result, Header::ST_UNKNOWN);
                EXPECT_EQ(errPath, dest + "/" + odd);
                continue;
            }
            EXPECT_EQ(result, Header::ST_PARTIAL) << errPath;
            expectTree(dest, entriesExcept(t, {odd, "@eaDir", "@eaDir/thumb"}));
            // With partial only odd.bin is left out, named by its destination, and the first
            // result is ST_UNKNOWN.
            EXPECT_EQ(controller.GetLeftOut().names, std::vector<std::string>{dest + "/" + odd});
            EXPECT_EQ(controller.GetLeftOut().firstResult, Header::ST_UNKNOWN);
        }
    }
}
