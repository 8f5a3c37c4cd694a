// The restore-cache folders: the shared root keeps its sticky bit, each
// restore's folder is private, and an existing folder that is not (another
// user's, too open, a planted link) is refused without anything being made
// through it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ovrededup/cloud/restore_cache.h"
#include "support/as_nobody.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;

namespace {

// lstat reports a link itself, not its target. A missing path gives 0, so comparing with 0 tests
// for absence.
mode_t modeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

class RestoreCache : public ::testing::Test {
protected:
    // Each test starts with the target folder t at 0755 in a fresh temporary folder; the cache
    // root lives under it.
    void SetUp() override { ASSERT_EQ(mkdir(target().c_str(), 0755), 0); }
    std::string repo() const { return dir_.path(); }
    std::string target() const { return dir_.path() + "/t"; }
    std::string root() const { return target() + "/.restore_dir"; }

    TestSupport::TempDir dir_;
};

}  // namespace

TEST_F(RestoreCache, PathsOfARestoreCache)
{
    Utils::PathRestoreCache out;
    // This call only computes the paths: the root is still absent afterwards.
    ASSERT_FALSE(!Utils::getRestoreCacheDir(repo(), "t", "XXbatXXX", out));
    EXPECT_EQ(out.absPath, root() + "/XXbatXXX");
    EXPECT_EQ(out.relPath, ".restore_dir/XXbatXXX");
    EXPECT_FALSE(S_ISDIR(modeOf(root()))) << "no file-system access";

    // An empty name, dot entries and names containing a slash are refused, and the output keeps
    // its prefilled values.
    for (const char* name : {"", ".", "..", "a/b", "../x"}) {
        SCOPED_TRACE(name);
        Utils::PathRestoreCache untouched{"a", "b"};
        const TestSupport::LogTail log;
        EXPECT_EQ(Utils::getRestoreCacheDir(repo(), "t", name, untouched).get(), Result::RESULT_ERROR);
        EXPECT_TRUE(log.has("BUG: bad param")) << log.mine();
        EXPECT_EQ(untouched.absPath, "a");
    }
    const TestSupport::LogTail log;
    // An empty target id fails as well.
    EXPECT_TRUE(!Utils::getRestoreCacheDir(repo(), "", "x", out));
    EXPECT_TRUE(log.has("failed to get target path")) << log.mine();
}

TEST_F(RestoreCache, RootIsStickyAndEachCacheIsPrivate)
{
    // The root is made 01777. Once the sticky bit is stripped, a repeat call succeeds and sets it
    // again.
    ASSERT_FALSE(!Utils::createRestoreCacheRoot(repo(), "t"));
    EXPECT_EQ(modeOf(root()) & 07777, 01777u);
    ASSERT_EQ(chmod(root().c_str(), 0777), 0);
    ASSERT_FALSE(!Utils::createRestoreCacheRoot(repo(), "t")) << "an existing root";
    EXPECT_EQ(modeOf(root()) & 07777, 01777u) << "the sticky bit is put back";

    // A cache folder is made 01700. A repeat call on our own folder succeeds, and a folder reduced
    // to 0700 gets the sticky bit back.
    ASSERT_FALSE(!Utils::createRestoreCacheDir(repo(), "t", "u1"));
    EXPECT_EQ(modeOf(root() + "/u1") & 07777, 01700u);
    ASSERT_FALSE(!Utils::createRestoreCacheDir(repo(), "t", "u1")) << "our own existing folder";
    ASSERT_EQ(chmod((root() + "/u1").c_str(), 0700), 0);
    ASSERT_FALSE(!Utils::createRestoreCacheDir(repo(), "t", "u1"));
    EXPECT_EQ(modeOf(root() + "/u1") & 07777, 01700u);

    // A name climbing out of the root is refused, and nothing appears beside it in t.
    EXPECT_EQ(Utils::createRestoreCacheDir(repo(), "t", "../escape").get(), Result::RESULT_ERROR);
    EXPECT_EQ(modeOf(target() + "/escape"), 0u);
}

TEST_F(RestoreCache, ExistingFoldersThatAreNotPrivateAreRefused)
{
    ASSERT_FALSE(!Utils::createRestoreCacheRoot(repo(), "t"));
    struct Case {
        const char* name;
        mode_t mode;
        bool foreign;
        bool accepted;
    };
    // Of these cases, only an owner-only 0700 folder owned by us, with or without the sticky bit,
    // is accepted. 0500 is refused just like the wider modes.
    const Case cases[] = {
        {"mine", 0700, false, true},
        {"mine_sticky", 01700, false, true},
        {"group_readable", 0750, false, false},
        {"world_open", 0777, false, false},
        {"too_closed", 0500, false, false},
        {"foreign", 0700, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root() + "/" + c.name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        if (c.foreign) {
            if (geteuid() != 0) {
                continue;  // only root can make a folder another user's
            }
            // chown to the nobody ids makes the folder another user's while its mode stays 0700.
            ASSERT_EQ(chown(folder.c_str(), TestSupport::kNobodyUid, TestSupport::kNobodyGid), 0);
        }
        const TestSupport::LogTail log;
        const Result r = Utils::createRestoreCacheDir(repo(), "t", c.name);
        // A refusal is PERMISSION_DENIED rather than a generic error, and the folder's mode is not
        // repaired.
        EXPECT_EQ(r.get(), c.accepted ? Result::RESULT_OK : Result::RESULT_PERMISSION_DENIED);
        if (!c.accepted) {
            EXPECT_TRUE(log.has("restore cache [" + folder + "] is not private")) << log.mine();
            EXPECT_EQ(modeOf(folder) & 07777, c.mode) << "a refused folder is left as it was";
        }
    }
}

TEST_F(RestoreCache, PlantedLinksAreNotFollowed)
{
    ASSERT_FALSE(!Utils::createRestoreCacheRoot(repo(), "t"));
    const std::string elsewhere = repo() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);

    // A link where the cache folder goes, to a folder that would pass the checks.
    ASSERT_EQ(symlink(elsewhere.c_str(), (root() + "/planted").c_str()), 0);
    {
        const TestSupport::LogTail log;
        // The link is refused as not a folder, although its target would pass the ownership and
        // mode checks.
        EXPECT_EQ(Utils::createRestoreCacheDir(repo(), "t", "planted").get(), Result::RESULT_PERMISSION_DENIED);
        EXPECT_TRUE(log.has("restore cache [" + root() + "/planted] is not a folder")) << log.mine();
        EXPECT_EQ(modeOf(elsewhere) & 07777, 0700u) << "the link's target is not touched";
    }
    // A dangling link: mkdir does not create through it.
    ASSERT_EQ(symlink((repo() + "/made_through_link").c_str(), (root() + "/dangling").c_str()), 0);
    // The dangling link is refused, and its missing target is not created.
    EXPECT_EQ(Utils::createRestoreCacheDir(repo(), "t", "dangling").get(), Result::RESULT_PERMISSION_DENIED);
    EXPECT_EQ(modeOf(repo() + "/made_through_link"), 0u);

    // A link in place of the root itself.
    ASSERT_EQ(rename(root().c_str(), (repo() + "/old_root").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), root().c_str()), 0);
    // With the root itself a link, creating the root and creating a cache under it are both
    // refused. The link's target stays 0700 and gets no u1.
    EXPECT_EQ(Utils::createRestoreCacheRoot(repo(), "t").get(), Result::RESULT_PERMISSION_DENIED);
    EXPECT_EQ(modeOf(elsewhere) & 07777, 0700u) << "not made world-writable through the link";
    EXPECT_EQ(Utils::createRestoreCacheDir(repo(), "t", "u1").get(), Result::RESULT_PERMISSION_DENIED);
    EXPECT_EQ(modeOf(elsewhere + "/u1"), 0u);
}

// As a plain user among others: another user's root is not opened up, a
// folder another user planted under our cache's name is refused, our own is made.
TEST_F(RestoreCache, AsAPlainUserBesideOthers)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to play two users";
    }
    ASSERT_EQ(chmod(repo().c_str(), 0755), 0);  // the plain user may pass through
    // A root made by root at 0755, neither sticky nor world-writable.
    ASSERT_EQ(mkdir(root().c_str(), 0755), 0);
    // runAsNobody runs the lambda as another user and returns its message; an empty string means
    // every check passed.
    std::string failure = TestSupport::runAsNobody([&]() -> std::string {
        const Result r = Utils::createRestoreCacheRoot(repo(), "t");
        // The plain user must get RESULT_ERROR, not success or PERMISSION_DENIED, and the root's
        // mode must stay 0755.
        return r.get() == Result::RESULT_ERROR ? std::string() : "another user's root was taken";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(modeOf(root()) & 07777, 0755u);

    // As root, the same call turns the existing root into 01777, so the plain user can create
    // folders in it.
    ASSERT_FALSE(!Utils::createRestoreCacheRoot(repo(), "t"));
    ASSERT_EQ(mkdir((root() + "/planted").c_str(), 0700), 0);  // root's, under the name a user's restore uses
    failure = TestSupport::runAsNobody([&]() -> std::string {
        // The folder planted by root must be refused before the user's own cache is made.
        if (Utils::createRestoreCacheDir(repo(), "t", "planted").get() != Result::RESULT_PERMISSION_DENIED) {
            return "a folder of another user was taken";
        }
        if (!Utils::createRestoreCacheDir(repo(), "t", "mine")) {
            return "the user's own cache was not made";
        }
        struct stat st;
        // Checked inside the lambda, so geteuid is the plain user's: the cache must be owned by
        // that user and be 01700.
        if (lstat((root() + "/mine").c_str(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 07777) != 01700) {
            return "the user's cache is not private";
        }
        return std::string();
    });
    EXPECT_EQ(failure, "");
}
