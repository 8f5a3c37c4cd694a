// Damage met by a restore: what the result names, what a partial restore
// survives, and how much a damaged image may make the restore allocate.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "ovrededup/protocol/local_restore_fixture.h"

using namespace LocalRestoreTesting;

namespace {

// Adds a request builder to the shared restore fixture, used by the damage cases below.
class LocalRestoreDamageTest : public LocalRestoreFixture {
protected:
    // Asks for the whole docs share, recursively, so every entry of the image is restored; partial
    // decides whether damage ends the restore or only skips the damaged entry.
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
                                            EntryLayout::file("in/z.txt", "z\n"), EntryLayout::file("top.txt", "top\n")};
    // Each pass rebuilds the image and empties the destination first, so neither pass sees files
    // left by the other. With partial, the entry with the long name is skipped and its siblings
    // and top.txt arrive. Without partial, the result is ST_DETECT_BAD and the error path names
    // docs/in, the folder that holds the unreadable name.
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial);
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        const TargetLayout t = dataTarget(entries, 1, true);
        write(t);
        const Header_Result result = restore(t, 1, share(partial));
        if (partial) {
            EXPECT_EQ(result, Header::ST_PARTIAL);
            EXPECT_EQ(listTree(dest), (std::vector<std::string>{"in/", "in/a.txt", "in/z.txt", "top.txt"}));
        } else {
            EXPECT_EQ(result, Header::ST_DETECT_BAD);
            EXPECT_EQ(errPath, "docs/in");
        }
    }
}

TEST_F(LocalRestoreDamageTest, DamageReportsNameTheDamagedFileOfTheTarget)
{
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"), EntryLayout::file("in/a.txt", textLike(1, 70000)),
                                            EntryLayout::file("top.txt", "top\n")};
    struct Case {
        const char* what;
        bool encrypted;
        std::function<void(TargetLayout&)> change;
        std::function<void(const std::string&)> damage;
        std::string file;  // below the target folder
    };
    // entries[1] is in/a.txt, so a size of -5 puts the damage in that file's own row and not in
    // any database.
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
    };
    // Each case either edits the layout before it is written (change) or spoils bytes of the
    // written image under root (damage). The error path must contain the case's file, and with
    // partial off the restore stops before top.txt, so it stays absent.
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
        const Header_Result result = restore(t, 1, share(false));
        EXPECT_NE(result, Header::ST_SUCCESS);
        // The message prints both the result and the named path, so a failing case shows which
        // file was blamed instead.
        EXPECT_NE(errPath.find(c.file), std::string::npos) << "result " << result << " names [" << errPath << "]";
        EXPECT_FALSE(pathExists(dest + "/top.txt"));
    }
}

TEST_F(LocalRestoreDamageTest, AReadOnlyDestinationGivesTheReadOnlyResult)
{
    const TargetLayout t = dataTarget({EntryLayout::folder("in"), EntryLayout::file("in/a.txt", "a\n")}, 1, false);
    write(t);
    // Per the messages below, -2 fails the test and -1 skips it for want of a mount namespace; any
    // other answer is the restore's result as an int.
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
        // size=128k is 131072 bytes, while big.bin alone is 512 * 1024 = 524288 bytes. The disk
        // therefore fills during that file in both passes, and partial must not turn this into
        // ST_PARTIAL.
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
        // 6u << 20 is 6291456 bytes against a 1m mount, about six times what fits.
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
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"), EntryLayout::file("in/a.txt", textLike(2, 70000)),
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
        // A single path is requested instead of the whole share: the damaged database is met while
        // restoring in/a.txt, so the error path must name both the damaged file and that entry.
        Protocol::RestoreParameter p;
        p.paths.push_back(entry("docs", "in/a.txt"));
        const Header_Result result = restore(t, 1, p);
        EXPECT_EQ(result, Header::ST_DETECT_BAD);
        EXPECT_NE(errPath.find(c.file), std::string::npos) << "names [" << errPath << "]";
        EXPECT_NE(errPath.find("docs/in/a.txt"), std::string::npos) << "names [" << errPath << "]";
        // The chosen file would land directly in the destination as a.txt, and it must not be
        // there after the failure.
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
    // The three cases are a missing file in an existing folder, a missing folder, and a share the
    // version lacks. Each must fail as absent, not as damage, and the error path must not point
    // into the image's Config folder.
    for (const Case& c : {Case{"docs", "in/nothing"}, Case{"docs", "nothing/a.txt"}, Case{"other", "."}}) {
        SCOPED_TRACE(std::string(c.share) + "/" + c.path);
        Protocol::RestoreParameter p;
        p.paths.push_back(entry(c.share, c.path));
        const Header_Result result = restore(t, 1, p);
        EXPECT_NE(result, Header::ST_SUCCESS);
        EXPECT_NE(result, Header::ST_DETECT_BAD);
        EXPECT_EQ(errPath.find("Config/"), std::string::npos) << errPath;
    }
}
