/*
 * Checks the Path and ConfigPath string helpers, the path validity predicates, and the file
 * helpers renameWithMode and removeAll against real files in temporary folders. The string tests
 * are tables of inputs and exact outputs, including round trips from split back to join. The file
 * tests check the permission bits after a rename and that removeAll neither follows symbolic links
 * nor stops at the first entry it cannot delete.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/path/path_util.h"
#include "support/as_nobody.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

TEST(PathJoin, TwoPartRule)
{
    struct Case { const char* a; const char* b; const char* out; };
    // The rows show the rules: repeated slashes collapse, a leading "/" on the second part is
    // dropped ("" plus "/b" gives "b"), "." and "./" vanish, ".." is kept as written, and a
    // trailing slash from the second part survives unless that part is only slashes.
    const Case cases[] = {
        {"", "", ""},        {"/", "", "/"},         {"/", "a", "/a"},     {"///", "x", "/x"},
        {"", "/b", "b"},     {"a/", "/b", "a/b"},    {"a", "./b", "a/b"},  {".", "b", "b"},
        {"./", "b", "b"},    {"a", ".", "a"},        {"a", "../b", "a/../b"}, {"a", "b/", "a/b/"},
        {"a//", "///", "a"}, {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path::join(c.a, c.b), c.out) << "join(" << c.a << ", " << c.b << ")";
    }
}

TEST(PathJoin, ManyPartsAndRanges)
{
    // Empty parts are skipped instead of producing a doubled slash.
    EXPECT_EQ(Path::join("/r", "t", "Config", "", "x.db"), "/r/t/Config/x.db");
    EXPECT_EQ(Path::join(std::vector<std::string>{}), "");
    EXPECT_EQ(Path::join(std::vector<std::string>{"/", "a", "b/"}), "/a/b/");
}

TEST(PathSplit, ComponentsAndTokens)
{
    // split keeps a leading root as its own "/" piece, leaves a trailing slash on the last piece,
    // and turns "//" into an empty piece. token(path, i) returns piece i, or "" past the end.
    struct Case { const char* path; std::vector<std::string> parts; const char* t0; const char* t1; };
    const Case cases[] = {
        {"/", {"/"}, "/", ""},
        {"/a/b", {"/", "a", "b"}, "/", "a"},
        {"a/b/", {"a", "b/"}, "a", "b/"},
        {"/a/", {"/", "a/"}, "/", "a/"},
        {"a//b", {"a", "", "b"}, "a", ""},
        {"abc", {"abc"}, "abc", ""},
        {"abc/", {"abc/"}, "abc/", ""},
        {"", {}, "", ""},
    };
    for (const Case& c : cases) {
        // Seeded with "stale" to show that split replaces the vector's contents.
        std::vector<std::string> out{"stale"};
        EXPECT_TRUE(Path::split(c.path, out));
        EXPECT_EQ(out, c.parts) << c.path;
        EXPECT_EQ(Path::token(c.path, 0), c.t0) << c.path;
        EXPECT_EQ(Path::token(c.path, 1), c.t1) << c.path;
        // Paths with "//" are skipped, because join collapses the empty piece and cannot give the
        // original back.
        if (std::string(c.path).find("//") == std::string::npos) {
            EXPECT_EQ(Path::join(out), c.path) << "split then join gives the path back";
        }
    }
    EXPECT_EQ(Path::token("abc//", 0), "abc/");
    EXPECT_EQ(Path::token("abc/def", 0), "abc");
}

TEST(PathRelative, RelativeCommonAndShareNames)
{
    // relative gives "" unless the path lies strictly below the base. An equal path, a sibling
    // sharing a name prefix ("/a/bc" under "/a/b") and an empty base all give "".
    EXPECT_EQ(Path::relative("/x/y", "/"), "x/y");
    EXPECT_EQ(Path::relative("/a/b/c", "/a/b/"), "c");
    EXPECT_EQ(Path::relative("/a/b", "/a/b"), "");
    EXPECT_EQ(Path::relative("/a/bc", "/a/b"), "");
    EXPECT_EQ(Path::relative("/a/b", ""), "");
    EXPECT_EQ(Path::common("/a/b/c", "/a/b/d"), "/a/b");
    EXPECT_EQ(Path::common("/x", "/y"), "/");
    EXPECT_EQ(Path::common("a", "b"), "");
    // shareName is the first component of an absolute path; a relative path has none.
    EXPECT_EQ(ConfigPath::shareName("/share/a/b"), "share");
    EXPECT_EQ(ConfigPath::shareName("/share"), "share");
    EXPECT_EQ(ConfigPath::shareName("share/a"), "");
    EXPECT_EQ(ConfigPath::shareRelativePath("/share/a/b"), "a/b");
    EXPECT_EQ(ConfigPath::shareRelativePath("/share/"), "");
    EXPECT_EQ(ConfigPath::shareRelativePath("/share"), "");
    EXPECT_EQ(Path::dirname("a"), ".");
    EXPECT_EQ(Path::dirname("/a"), "/");
    EXPECT_EQ(Path::basename("/a/b/"), "b");
}

TEST(PathRules, Validity)
{
    for (const char* ok : {"/", "a/", "//a//b", "a..b", "...", ".a", "/a/b"}) {
        EXPECT_TRUE(isValidPath(ok, false)) << ok;
    }
    for (const char* bad : {".", "..", "./a", "../a", "a/.", "a/..", "a/./b", "a/../b", "/a//b", "a//"}) {
        EXPECT_FALSE(isValidPath(bad, true)) << bad;
    }
    // The second argument decides whether the empty path is accepted.
    EXPECT_TRUE(isValidPath("", true));
    EXPECT_FALSE(isValidPath("", false));
    // The file variants reject a path that names a folder: "/" or a trailing slash.
    EXPECT_FALSE(isValidFileAbsolutePath("/"));
    EXPECT_TRUE(isValidFileAbsolutePath("/a"));
    EXPECT_FALSE(isValidRelativePath("/a", false));
    EXPECT_TRUE(isValidFileRelativePath("", true));
    EXPECT_FALSE(isValidFileRelativePath("a/", true));
    EXPECT_FALSE(isValidAbsolutePath("a"));
    EXPECT_FALSE(isValidFileLocalPath("a/", false));

    // "@eaDir" counts only as a whole path component, not as part of a longer name.
    EXPECT_TRUE(Path::isInOvreEaDir("/share/@eaDir/x"));
    EXPECT_TRUE(Path::isInOvreEaDir("@eaDir"));
    EXPECT_FALSE(Path::isInOvreEaDir("/share/x@eaDir"));
    EXPECT_FALSE(Path::isInOvreEaDir("/share/@eaDirx"));
}

TEST(PathFiles, AbsPathAndBinPath)
{
    EXPECT_EQ(Path::absPath("/x"), "/x");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_EQ(Path::absPath("y"), std::string(cwd) + "/y");
    EXPECT_EQ(Path::basename(Path::getBinPath()), "base_tests");
    EXPECT_EQ(Path::createIpcLockFile("token"), -1);
}

TEST(PathFiles, RenameWithModeKeepsOldModeOrGivesUmaskDefault)
{
    TestSupport::TempDir dir;
    std::string from = dir.path() + "/from", to = dir.path() + "/to";
    std::ofstream(from) << "new";
    std::ofstream(to) << "old";
    // The destination starts as 0640 and the source as 0600, so the result shows whose bits were
    // kept.
    ASSERT_EQ(chmod(to.c_str(), 0640), 0);
    ASSERT_EQ(chmod(from.c_str(), 0600), 0);
    ASSERT_TRUE(Path::renameWithMode(from, to));
    struct stat st;
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    // Replacing an existing file keeps the destination's old mode, not the source's.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    std::string fresh = dir.path() + "/fresh";
    ASSERT_TRUE(Path::renameWithMode(to, fresh));
    // umask can only be read by setting it, so it is set to 0 and at once restored.
    mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // With no old destination, the mode becomes 0666 masked by the umask, whatever the source's
    // mode was.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);

    EXPECT_FALSE(Path::renameWithMode(dir.path() + "/missing", dir.path() + "/other"));
}

TEST(PathFiles, RemoveAllNeverFollowsLinksOutOfTheTree)
{
    TestSupport::TempDir outside;
    std::ofstream(outside.path() + "/keep") << "precious";
    TestSupport::TempDir dir;
    std::string tree = dir.path() + "/tree";
    ASSERT_EQ(mkdir(tree.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((tree + "/sub").c_str(), 0755), 0);
    std::ofstream(tree + "/sub/f") << "x";
    // The link points at a folder outside the tree; removeAll must delete the link without
    // entering it.
    ASSERT_EQ(symlink(outside.path().c_str(), (tree + "/link").c_str()), 0);

    EXPECT_TRUE(removeAll(tree));
    EXPECT_NE(access(tree.c_str(), F_OK), 0);
    EXPECT_EQ(access((outside.path() + "/keep").c_str(), F_OK), 0);
    // A path that does not exist counts as already removed.
    EXPECT_TRUE(removeAll(dir.path() + "/missing"));

    // A link given directly is removed as a link.
    std::string link = dir.path() + "/direct";
    ASSERT_EQ(symlink(outside.path().c_str(), link.c_str()), 0);
    EXPECT_TRUE(removeAll(link));
    EXPECT_EQ(access((outside.path() + "/keep").c_str(), F_OK), 0);
}

TEST(PathFiles, RemoveAllReportsFirstFailureAndRemovesTheRest)
{
    // Root may unlink in a read-only folder, so the walk runs as a plain user.
    TestSupport::TempDir dir;
    // The temporary folder belongs to root, so it is handed over first so that the plain user can
    // build the tree inside it.
    TestSupport::handToNobody(dir.path());
    std::string tree = dir.path() + "/tree";
    std::string failures = TestSupport::runAsNobody([&]() -> std::string {
        if (mkdir(tree.c_str(), 0755) != 0 || mkdir((tree + "/locked").c_str(), 0755) != 0) {
            return "cannot build the tree";
        }
        std::ofstream(tree + "/locked/f") << "x";
        std::ofstream(tree + "/other") << "x";
        // Mode 0555 stops the user from unlinking f inside locked, which forces one failure
        // partway through the walk.
        if (chmod((tree + "/locked").c_str(), 0555) != 0) {
            return "cannot lock the folder";
        }
        std::string out;
        // errno is cleared so that EACCES can only come from removeAll.
        errno = 0;
        if (removeAll(tree)) {
            out += "removeAll succeeded; ";
        }
        if (errno != EACCES) {
            out += "errno " + std::to_string(errno) + " instead of EACCES; ";
        }
        // The walk goes on after the failure, so the sibling file "other" must be gone.
        if (access((tree + "/other").c_str(), F_OK) == 0) {
            out += "the removable file stayed; ";
        }
        if (access((tree + "/locked/f").c_str(), F_OK) != 0) {
            out += "the locked file went; ";
        }
        // Write permission is restored so that the temporary folder can be cleaned up afterwards.
        chmod((tree + "/locked").c_str(), 0755);
        return out;
    });
    EXPECT_EQ(failures, "");
}
