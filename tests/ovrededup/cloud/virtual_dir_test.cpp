// The wanted-file set on a real SQLite file: pairs stored once, folders
// walked once and again, and the life of its file across opens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>

#include "ovrededup/cloud/virtual_dir.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using OVRE::Dedup::Cloud::VirtualDir;
using TestSupport::LogTail;
using TestSupport::TempDir;

namespace {

// Drains enumDir until it reports no row. A false return fails the test, but the loop still goes
// on, and each folder is collected once.
std::set<std::string> folders(VirtualDir& set)
{
    std::set<std::string> out;
    while (true) {
        std::string folder;
        bool hasRow = false;
        EXPECT_TRUE(set.enumDir(folder, hasRow));
        if (!hasRow) {
            return out;
        }
        out.insert(folder);
    }
}

// Opens the folder and reads names until no row is left, flagging any name seen twice. It then
// closes the folder so the next openDir starts from the beginning.
std::set<std::string> names(VirtualDir& set, const std::string& folder)
{
    std::set<std::string> out;
    EXPECT_TRUE(set.openDir(folder));
    while (true) {
        std::string name;
        bool hasRow = false;
        EXPECT_TRUE(set.readDir(name, hasRow));
        if (!hasRow) {
            break;
        }
        EXPECT_TRUE(out.insert(name).second) << "stored once: " << name;
    }
    EXPECT_TRUE(set.closeDir());
    return out;
}

}  // namespace

TEST(VirtualDir, PairsByFolderWalkedOnceAndAgain)
{
    TempDir dir;
    VirtualDir set;
    // init only sets where the file lives and the debug level. addPath before open fails and logs
    // "not open".
    ASSERT_TRUE(set.init(dir.path(), -1));
    LogTail log;
    EXPECT_FALSE(set.addPath("Pool/0/0", "1.bucket"));
    EXPECT_TRUE(log.has("Error: not open"));
    ASSERT_TRUE(set.open());
    // The repeated pair is accepted again, but the walk later shows it was stored once.
    for (const auto& p : std::initializer_list<std::pair<const char*, const char*>>{
             {"Pool/0/0", "1.bucket"}, {"Pool/0/0", "1.index"}, {"Pool/0/0", "1.bucket"}, {"Config", "a.db"}}) {
        EXPECT_TRUE(set.addPath(p.first, p.second));
    }
    // An empty folder or an empty name is refused.
    EXPECT_FALSE(set.addPath("", "x"));
    EXPECT_FALSE(set.addPath("Config", ""));

    EXPECT_EQ(folders(set), (std::set<std::string>{"Pool/0/0", "Config"}));
    // A second walk after the end starts over and yields the same folders.
    EXPECT_EQ(folders(set), (std::set<std::string>{"Pool/0/0", "Config"})) << "the walk starts again";
    EXPECT_EQ(names(set, "Pool/0/0"), (std::set<std::string>{"1.bucket", "1.index"}));
    // A folder that was never added opens and yields no names.
    EXPECT_TRUE(names(set, "Never/added").empty());
}

TEST(VirtualDir, FirstOpenStartsEmptyLaterOpensKeepTheRows)
{
    TempDir dir;
    {
        VirtualDir old;
        ASSERT_TRUE(old.init(dir.path(), -1));
        ASSERT_TRUE(old.open());
        ASSERT_TRUE(old.addPath("left", "over"));
    }  // committed and kept on disk
    // The committed rows stay on disk in a file named virtual_dir.
    ASSERT_EQ(access((dir.path() + "/virtual_dir").c_str(), F_OK), 0);

    VirtualDir set;
    ASSERT_TRUE(set.init(dir.path(), -1));
    ASSERT_TRUE(set.open());
    // The first open of a new object empties the file it finds.
    EXPECT_TRUE(folders(set).empty()) << "a file of an earlier run is not taken over";
    ASSERT_TRUE(set.addPath("a/b", "c"));
    ASSERT_TRUE(set.close());
    // A second close on a closed set still succeeds.
    ASSERT_TRUE(set.close());
    // openDir reopens the closed file, and the rows added before close are there.
    EXPECT_TRUE(names(set, "a/b") == std::set<std::string>{"c"}) << "openDir reopens with the rows";

    // With true, a missing file is an error that logs the failed unlink; with false, absence is
    // accepted.
    ASSERT_TRUE(set.remove(true));
    EXPECT_TRUE(set.remove(false)) << "already gone";
    LogTail log;
    EXPECT_FALSE(set.remove(true));
    EXPECT_TRUE(log.has("failed to unlink [" + dir.path() + "/virtual_dir]"));
}
