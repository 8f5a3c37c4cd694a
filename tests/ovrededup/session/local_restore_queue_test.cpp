// Small files are finished on helper threads while the walk reads on: folder
// times still come last, the overwrite option still holds, a failure in the
// background is the restore's failure (or makes it partial), and a cancel
// leaves only whole files behind.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "ovrededup/session/local_restore_fixture.h"
#include "support/as_nobody.h"

using namespace LocalRestoreTesting;

namespace {

// Folders of many small files, each folder and file with its own time.
std::vector<EntryLayout> smallFilesTree(int folders, int filesPerFolder)
{
    std::vector<EntryLayout> entries;
    for (int f = 0; f < folders; ++f) {
        const std::string folder = "d" + std::to_string(f);
        EntryLayout d = EntryLayout::folder(folder);
        d.mtimeSec = kTimeBase + 10 * f + 1;
        d.mtimeNsec = 250000000;
        entries.push_back(d);
        for (int i = 0; i < filesPerFolder; ++i) {
            const uint32_t seed = static_cast<uint32_t>(f * filesPerFolder + i);
            const size_t size = 1 + (seed * 7919u) % 20000;
            EntryLayout e = EntryLayout::file(folder + "/f" + std::to_string(i),
                                          (i % 2) ? deterministicBytes(seed, size) : textLike(seed, size));
            e.mtimeSec = kTimeBase + 1000 + seed;
            e.mtimeNsec = static_cast<int32_t>(1000 * seed);
            entries.push_back(e);
        }
    }
    // A nested folder whose parent also holds files written in the background.
    EntryLayout nested = EntryLayout::folder("d0/inner");
    nested.mtimeSec = kTimeBase + 7;
    entries.push_back(nested);
    entries.push_back(EntryLayout::file("d0/inner/last", textLike(99, 5000)));
    return entries;
}

// Entries whose names are not temporaries of the writer ("name.XXXXXX").
bool looksTemporary(const std::string& path, const std::vector<EntryLayout>& entries)
{
    for (const EntryLayout& e : entries) {
        if (e.path() == path || e.path() + "/" == path) {
            return false;
        }
    }
    return true;
}

class LocalRestoreQueueTest : public LocalRestoreFixture {};

}  // namespace

TEST_F(LocalRestoreQueueTest, ManySmallFilesKeepTheirBytesAndEveryTime)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempDir::removeTree(repo);
        TempDir::removeTree(dest);
        makeDirs(dest);
        const TargetLayout t = dataTarget(smallFilesTree(4, 150), 1, encrypted);
        write(t);
        Protocol::LocalRestoreController controller;
        EXPECT_EQ(restoreWith(controller, t, 1, wholeShare("docs")), Header::ST_SUCCESS);
        EXPECT_EQ(controller.GetRestoredCount(), 4u * 150u + 4u + 2u);
        expectTree(dest, t.versions[0].shares[0].entries);
    }
}

TEST_F(LocalRestoreQueueTest, TheOverwriteOptionHoldsForQueuedFiles)
{
    const TargetLayout t = dataTarget(smallFilesTree(2, 20), 0, false);
    write(t);
    const std::string kept = dest + "/d1/f3";
    struct Case {
        IMG_OVERWRITE_OPT option;
        bool replaced;
    };
    for (const Case& c : {Case{IMG_OVERWRITE_SKIP, false}, Case{IMG_OVERWRITE_ALL, true}}) {
        SCOPED_TRACE(static_cast<int>(c.option));
        TempDir::removeTree(dest);
        makeDirs(dest + "/d1");
        writeFileBytes(kept, "already here");
        struct timespec times[2] = {{kTimeBase - 5, 0}, {kTimeBase - 5, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);

        Protocol::RestoreParameter p = wholeShare("docs");
        p.overwrite = c.option;
        EXPECT_EQ(restore(t, 1, p), Header::ST_SUCCESS);
        if (c.replaced) {
            expectTree(dest, t.versions[0].shares[0].entries);
            continue;
        }
        EXPECT_EQ(readFileBytes(kept), "already here");
        struct stat st;
        ASSERT_EQ(stat(kept.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, kTimeBase - 5);
        // An existing folder is skipped too: its time is not restored.
        const std::vector<EntryLayout> rest = entriesExcept(t, {"d1/f3", "d1"});
        for (const EntryLayout& e : rest) {
            SCOPED_TRACE(e.path());
            if (e.kind == EntryKind::File) {
                EXPECT_TRUE(readFileBytes(dest + "/" + e.path()) == e.content);
            }
        }
    }
}

TEST_F(LocalRestoreQueueTest, AWriterFailureInTheBackgroundFailsOrMakesThePartialResult)
{
    const TargetLayout t = dataTarget(smallFilesTree(3, 30), 1, false);
    write(t);
    handToNobody(dir.path());
    for (bool withPartial : {false, true}) {
        SCOPED_TRACE(withPartial ? "partial" : "strict");
        TempDir::removeTree(dest);
        makeDirs(dest + "/d1");
        handToNobody(dest);
        // d1 exists and is the plain user's, but nobody may create in it.
        ASSERT_EQ(chmod((dest + "/d1").c_str(), 0555), 0);

        const std::string failure = runAsNobody([&]() -> std::string {
            Protocol::RestoreParameter p = wholeShare("docs");
            p.enablePartial = withPartial;
            const Header_Result result = restore(t, 1, p);
            const Header_Result expected = withPartial ? Header::ST_PARTIAL : Header::ST_NO_FILE_PERMISSION;
            if (result != expected) {
                return "result " + std::to_string(result);
            }
            if (!withPartial && errPath.rfind(dest + "/d1/f", 0) != 0) {
                return "error path " + errPath;
            }
            return "";
        });
        EXPECT_EQ(failure, "");
        ASSERT_EQ(chmod((dest + "/d1").c_str(), 0755), 0);
        EXPECT_EQ(listTree(dest + "/d1"), std::vector<std::string>());
        if (withPartial) {
            // Everything outside d1 is there and whole.
            for (const EntryLayout& e : t.versions[0].shares[0].entries) {
                if (e.kind == EntryKind::File && e.path().rfind("d1/", 0) != 0) {
                    SCOPED_TRACE(e.path());
                    EXPECT_TRUE(readFileBytes(dest + "/" + e.path()) == e.content);
                }
            }
        }
    }
}

TEST_F(LocalRestoreQueueTest, ACancelAmongSmallFilesLeavesOnlyWholeFiles)
{
    const TargetLayout t = dataTarget(smallFilesTree(6, 400), 1, true);
    write(t);
    const std::vector<EntryLayout>& entries = t.versions[0].shares[0].entries;

    // SIGTERM once part of the files are written.
    bool sent = false;
    const Header_Result result = restoreCancelledWhen(
        t, "docs", [](const std::vector<std::string>& tree) { return tree.size() > 300; }, sent);
    ASSERT_TRUE(sent);
    EXPECT_EQ(result, Header::ST_CANCEL);

    const std::vector<std::string> left = listTree(dest);
    EXPECT_LT(left.size(), entries.size() + 6);
    for (const std::string& path : left) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(looksTemporary(path, entries));
    }
    for (const EntryLayout& e : entries) {
        const std::string path = dest + "/" + e.path();
        if (e.kind != EntryKind::File || !pathExists(path)) {
            continue;
        }
        SCOPED_TRACE(e.path());
        EXPECT_TRUE(readFileBytes(path) == e.content);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, e.mtimeSec);
    }
}

TEST_F(LocalRestoreQueueTest, AFileWhoseStoredDataOutgrowsItsRecordIsFinishedHere)
{
    // Its record promises 1,000 bytes, so the file starts out gathered for
    // the writer pool; past the pool's limit the restore writes it itself.
    const std::string bytes = deterministicBytes(21, 6u << 20);
    EntryLayout outgrown = EntryLayout::file("big.bin", bytes);
    outgrown.size = 1000;
    const TargetLayout t = dataTarget({outgrown, EntryLayout::file("next.txt", "next")}, 1, false);
    write(t);
    struct Case {
        const char* what;
        bool skipInconFile;
        bool partialOption;
        bool existing;  // a file of that name is already there
        Header_Result result;
        const std::string* left;  // the bytes of big.bin afterwards; null: absent
    };
    const std::string mine = "mine";
    const Case cases[] = {
        {"kept although inconsistent", false, false, false, Header::ST_SUCCESS, &bytes},
        {"inconsistent, strict", true, false, false, Header::ST_DETECT_BAD, nullptr},
        {"inconsistent, partial", true, true, false, Header::ST_PARTIAL, nullptr},
        {"skipped over an existing file", false, false, true, Header::ST_SUCCESS, &mine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(dest);
        makeDirs(dest);
        if (c.existing) {
            writeFileBytes(dest + "/big.bin", mine);
        }
        Protocol::RestoreParameter p = wholeShare("docs");
        p.skipInconFile = c.skipInconFile;
        p.enablePartial = c.partialOption;
        EXPECT_EQ(restore(t, 1, p), c.result);
        if (c.left) {
            EXPECT_TRUE(readFileBytes(dest + "/big.bin") == *c.left) << "big.bin differs";
        } else {
            EXPECT_FALSE(pathExists(dest + "/big.bin"));
        }
        for (const std::string& path : listTree(dest)) {
            EXPECT_TRUE(path == "big.bin" || path == "next.txt") << path;  // no temporary
        }
        // A strict restore ends at the damage.
        EXPECT_EQ(pathExists(dest + "/next.txt"), c.result != Header::ST_DETECT_BAD);
    }
}

TEST_F(LocalRestoreQueueTest, TheFileListStaysOpenToAnotherConnectionDuringTheRestore)
{
    const TargetLayout t = dataTarget(smallFilesTree(4, 150), 0, false);
    write(t);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((ImageWriter(repo).targetPath(t) + "/Config/@Share/docs/1.db").c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 20000);

    // A change another connection has not committed: the restore reads the
    // committed rows under its lock.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE version_list SET size = size + 1;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
    expectTree(dest, t.versions[0].shares[0].entries);
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);

    // A change committed while the restore is under way: the list is locked
    // only while it is read, so the change gets in long before the walk
    // reaches the last folder, and the rows read after it still restore.
    TempDir::removeTree(dest);
    makeDirs(dest);
    sqlite3_busy_timeout(other, 0);
    std::atomic<bool> done{false};
    bool committed = false;
    bool lastFolderThen = true;
    std::thread changer([&]() {
        struct stat st;
        while (!done.load() && ::stat((dest + "/d1").c_str(), &st) != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (!done.load() && !committed) {
            if (sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE version_list SET ctime_sec = ctime_sec + 0; COMMIT;",
                             nullptr, nullptr, nullptr) == SQLITE_OK) {
                committed = true;
                lastFolderThen = ::stat((dest + "/d3").c_str(), &st) == 0;
            } else {
                sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    });
    EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
    done = true;
    changer.join();
    EXPECT_TRUE(committed);
    EXPECT_FALSE(lastFolderThen);
    expectTree(dest, t.versions[0].shares[0].entries);
    sqlite3_close(other);
}
