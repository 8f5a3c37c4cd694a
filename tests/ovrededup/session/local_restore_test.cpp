// The local restore controller on writer-made targets: preparation failures,
// trees of folders and empty files (plain and with encrypted names), and
// entries whose data the image does not hold.

#include "ovrededup/session/local_restore_fixture.h"

using namespace LocalRestoreTesting;

namespace {

// Fixture for the controller tests; its one helper builds a small target that needs no chunk data,
// used by three of the tests below.
class LocalRestoreTest : public LocalRestoreFixture {
protected:
    // Builds one complete version whose "docs" share holds folders "a" and "a/b", an empty file
    // inside them and an empty file "top". Each entry gets its own mtime (base plus 11 to 14) and
    // "a" and "top" carry non-zero nanoseconds, so restored times can be told apart down to the
    // sub-second part. The encrypted flag is the only difference between the plain and
    // encrypted-name runs.
    static TargetLayout emptyEntries(bool encrypted)
    {
        TargetLayout t;
        t.encrypted = encrypted;
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        EntryLayout a = EntryLayout::folder("a");
        a.mtimeSec = kTimeBase + 11;
        a.mtimeNsec = 123456000;
        EntryLayout b = EntryLayout::folder("a/b");
        b.mtimeSec = kTimeBase + 12;
        EntryLayout e1 = EntryLayout::emptyFile("a/b/empty.txt");
        e1.mtimeSec = kTimeBase + 13;
        EntryLayout e2 = EntryLayout::emptyFile("top");
        e2.mtimeSec = kTimeBase + 14;
        e2.mtimeNsec = 999999000;
        v.shares = {ShareLayout::make("docs", {a, b, e1, e2})};
        t.versions = {v};
        t.indexFiles = IndexFilesLayout();
        return t;
    }
};

}  // namespace

TEST_F(LocalRestoreTest, FoldersAndEmptyFilesWithTheirTimes)
{
    // Each pass starts from an empty repository and an empty destination, so the encrypted run
    // cannot pick up what the plain run left.
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        const TargetLayout t = emptyEntries(encrypted);
        write(t);
        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
        expectTree(dest, t.versions[0].shares[0].entries);
    }
}

TEST_F(LocalRestoreTest, PreparationFailuresNameTheirCause)
{
    struct Case {
        const char* what;
        int version;
        std::function<void(TargetLayout&)> change;
        Header_Result expected;
    };
    // The written target is changed while the asked one is always the unchanged layout, so each
    // case is a mismatch between disk and request. For example, "no such target" writes under id
    // "other" but asks for the default id and gets ST_DB_NOT_PREPARED; asking for version 7 of a
    // target that only has version 1 is reported as not complete.
    const std::vector<Case> cases = {
        {"no such target", 1, [](TargetLayout& t) { t.id = "other"; }, Header::ST_DB_NOT_PREPARED},
        {"incomplete version", 1, [](TargetLayout& t) { t.versions[0].status = "Incomplete"; },
         Header::ST_VERSION_NOT_COMPLETE},
        {"newer engine", 1, [](TargetLayout& t) { t.indexVersion = VersionFileLayout::of(1, 0, 0); },
         Header::ST_CLIENT_VERSION_NOT_SUPPORT},
        {"no such version", 7, [](TargetLayout&) {}, Header::ST_VERSION_NOT_COMPLETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(repo);
        TargetLayout written = emptyEntries(false);
        c.change(written);
        write(written);
        TargetLayout asked = emptyEntries(false);
        // After a failed PreRestore, Start must refuse, PostRestore must still succeed and the
        // destination must stay empty.
        Protocol::LocalRestoreController controller;
        EXPECT_FALSE(controller.PreRestore(context(asked, c.version), nullptr));
        EXPECT_EQ(controller.GetErr(), c.expected);
        EXPECT_FALSE(controller.Start(wholeShare("docs")));
        EXPECT_TRUE(controller.PostRestore());
        EXPECT_EQ(listTree(dest), std::vector<std::string>());
    }
}

TEST_F(LocalRestoreTest, AnEntryWithBytesButNoStoredDataIsDamage)
{
    // Entries are described with no chunk data behind them, so only the empty file can be
    // restored.
    TargetLayout t;
    VersionLayout v = VersionLayout::make(1, "Complete", 100);
    // No data is written: the file's and the link's rows point nowhere.
    v.shares = {ShareLayout::make("docs", {EntryLayout::file("lost.txt", "some bytes"), EntryLayout::emptyFile("ok.txt"),
                                         EntryLayout::symlink("lost.lnk", "ok.txt")})};
    t.versions = {v};
    t.indexFiles = IndexFilesLayout();
    write(t);
    // In name order "lost.lnk" comes before "lost.txt" and "ok.txt", so without the partial option
    // the restore stops at the link and not even "ok.txt" is written.
    EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_DETECT_BAD);
    EXPECT_EQ(errPath, "docs/lost.lnk");  // name order: the link comes first
    EXPECT_EQ(listTree(dest), std::vector<std::string>());

    Protocol::RestoreParameter p = wholeShare("docs");
    // With the partial option both lost entries are passed over, "ok.txt" arrives and the result
    // is ST_PARTIAL.
    p.enablePartial = true;
    EXPECT_EQ(restore(t, 1, p), Header::ST_PARTIAL);
    EXPECT_EQ(listTree(dest), std::vector<std::string>{"ok.txt"});
}

TEST_F(LocalRestoreTest, SelectedEntriesGoBelowTheirDestination)
{
    const TargetLayout t = emptyEntries(true);
    write(t);
    Protocol::RestoreParameter p;
    // The two deep selections recreate "a" and "a/b" below the destination because parentCreate is
    // true by default.
    p.paths = {entry("docs", "a/b/empty.txt"), entry("docs", "top")};
    EXPECT_EQ(restore(t, 1, p), Header::ST_SUCCESS);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"a/", "a/b/", "a/b/empty.txt", "top"}));
    // A path that the version lacks.
    Protocol::RestoreParameter missing;
    missing.paths = {entry("docs", "nothing-here")};
    // With parentCreate off and a path the version lacks, any non-success result will do, and the
    // earlier restore's files must stay exactly as they were.
    missing.parentCreate = false;
    EXPECT_NE(restore(t, 1, missing), Header::ST_SUCCESS);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"a/", "a/b/", "a/b/empty.txt", "top"}));
}
