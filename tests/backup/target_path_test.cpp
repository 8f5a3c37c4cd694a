/*
 * Checks that isTargetPathValid accepts a target only when it is a single non-empty path component
 * other than "." or "..", with no slash and no NUL byte. It also checks that parseRepoTarget
 * splits a path at its last slash. Every rejection is expected to set ERR_INVALID_PARAM in the
 * shared error slot, so each case clears that slot first.
 */
#include <gtest/gtest.h>

#include "backup/target_path.h"
#include "base/error_code.h"

using namespace OVRE::Backup;

TEST(TargetPath, TargetIdMustBeOneSafeComponent)
{
    struct Case {
        std::string repo;
        std::string target;
        bool valid;
    };
    // "..." passes because only the exact names "." and ".." are refused. The NUL case uses the
    // length-taking string constructor so that the byte and the "b" after it stay in the target.
    const Case cases[] = {
        {"", "task1", true},
        {"/Volumes/usb", "task1", true},
        {"/Volumes/usb", "task.1", true},
        {"/Volumes/usb", "...", true},
        {"/Volumes/usb", "", false},
        {"/Volumes/usb", ".", false},
        {"/Volumes/usb", "..", false},
        {"/Volumes/usb", "a/b", false},
        {"/Volumes/usb", "/", false},
        {"/Volumes/usb", "../etc", false},
        {"/Volumes/usb", std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        // Reset before each call so a rejection in an earlier case cannot leave ERR_INVALID_PARAM
        // behind for a valid case.
        setError(ERR_NONE);
        EXPECT_EQ(isTargetPathValid(c.repo, c.target), c.valid) << c.target;
        EXPECT_EQ(getError(), c.valid ? ERR_NONE : ERR_INVALID_PARAM) << c.target;
    }
    setError(ERR_NONE);
    // The one-argument form is checked here only as non-empty path accepted and empty path
    // rejected, with the same error code on rejection.
    EXPECT_TRUE(isTargetPathValid("/x"));
    EXPECT_FALSE(isTargetPathValid(""));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
}

TEST(TargetPath, SplitTargetFolder)
{
    struct Case {
        std::string path;
        bool ok;
        std::string repo;
        std::string target;
    };
    // A path with no slash gets "." as its repo. "/" gives an empty repo with target "/". An empty
    // path fails and must still clear both outputs to empty strings.
    const Case cases[] = {
        {"/Volumes/usb/task1", true, "/Volumes/usb", "task1"},
        {"task1", true, ".", "task1"},
        {"/", true, "", "/"},
        {"/task1", true, "/", "task1"},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        // Seeded with "stale" to prove that parseRepoTarget overwrites both outputs, even when it
        // fails.
        std::string repo = "stale", target = "stale";
        setError(ERR_NONE);
        EXPECT_EQ(parseRepoTarget(c.path, repo, target), c.ok) << c.path;
        EXPECT_EQ(repo, c.repo) << c.path;
        EXPECT_EQ(target, c.target) << c.path;
        if (!c.ok) {
            EXPECT_EQ(getError(), ERR_INVALID_PARAM);
        }
    }
    // The split of "/" is no target a path may be built from.
    std::string repo, target;
    // Links the two functions: splitting "/" succeeds, but its target "/" is then rejected as a
    // target name.
    ASSERT_TRUE(parseRepoTarget("/", repo, target));
    EXPECT_FALSE(isTargetPathValid(repo, target));
}
