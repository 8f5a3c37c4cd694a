// The mirror log: one row per (path, action), reading back in order, the
// read and write modes, and merging logs one by one or a folder at once.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ovrededup/cloud/mirror_collector.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

namespace {

using Rows = std::set<std::pair<std::string, int>>;

// Drains the log read-only into a set of (name, action) pairs, so callers compare contents
// regardless of order or repeats, and rowids are dropped. The open uses EXPECT because gtest's
// ASSERT macros only compile in functions returning void.
Rows readAll(const std::string& path)
{
    ImgMirrorCollector log;
    EXPECT_EQ(log.open(path, ImgMirrorCollector::OPEN_RDONLY), 0);
    Rows rows;
    std::string name;
    MIRROR_ACTION action = 0;
    long long rowid = -1;
    // Any result other than 1 ends the loop, so a read error looks the same as reaching the end of
    // the log.
    while (log.read(name, action, rowid) == 1) {
        rows.emplace(name, action);
    }
    return rows;
}

// Inserts the pairs in order and then closes. A failed ASSERT here returns only from this helper,
// so the calling test carries on.
void write(const std::string& path, const std::vector<std::pair<std::string, int>>& rows)
{
    ImgMirrorCollector log;
    ASSERT_EQ(log.open(path, ImgMirrorCollector::OPEN_WRONLY), 0);
    for (const auto& row : rows) {
        ASSERT_EQ(log.insert(row.first, row.second), 0);
    }
    ASSERT_EQ(log.close(), 0);
}

}  // namespace

TEST(MirrorLog, PairsAreStoredOnceAndReadBack)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/log";
    // The repeated (a, 1) is stored once, while a keeps its second action, so three rows remain.
    // The static counts confirms this from the path alone.
    write(path, {{"a", 1}, {"a", 1}, {"a", 2}, {"b", 3}});
    EXPECT_EQ(readAll(path), (Rows{{"a", 1}, {"a", 2}, {"b", 3}}));
    EXPECT_EQ(ImgMirrorCollector::counts(path), 3);

    ImgMirrorCollector log;
    // RDWR is needed because this part both queries rows and removes them.
    ASSERT_EQ(log.open(path, ImgMirrorCollector::OPEN_RDWR), 0);
    EXPECT_EQ(log.isExist("b"), 1);
    EXPECT_EQ(log.isExist("c"), 0);
    // Whatever row seekRead(2) lands on, its rowid from read is what remove takes, and the count
    // drops from 3 to 2.
    ASSERT_EQ(log.seekRead(2), 0);
    std::string name;
    MIRROR_ACTION action = 0;
    long long rowid = -1;
    ASSERT_EQ(log.read(name, action, rowid), 1);
    ASSERT_EQ(log.remove(rowid), 0);
    ASSERT_EQ(log.close(), 0);
    EXPECT_EQ(ImgMirrorCollector::counts(path), 2);
}

TEST(MirrorLog, ModesAndInputsAreChecked)
{
    TestSupport::TempDir dir;
    const std::string missing = dir.path() + "/missing";
    TestSupport::LogTail tail;
    ImgMirrorCollector log;
    // A read-only open of a missing path fails and logs, and it must not leave a file behind.
    EXPECT_EQ(log.open(missing, ImgMirrorCollector::OPEN_RDONLY), -1);
    EXPECT_NE(access(missing.c_str(), F_OK), 0) << "a read-only open created the log";
    EXPECT_TRUE(tail.has("does not exist for RDONLY mode"));

    const std::string path = dir.path() + "/log";
    write(path, {{"x", 1}});
    ASSERT_EQ(log.open(path, ImgMirrorCollector::OPEN_RDONLY), 0);
    EXPECT_EQ(log.insert("y", 1), -1);
    EXPECT_TRUE(tail.has("Error: open permission is invalid for write"));
    // A second open on an instance that is already open is refused even in the same mode, hence
    // the close before switching to WRONLY.
    EXPECT_EQ(log.open(path, ImgMirrorCollector::OPEN_RDONLY), -1);
    EXPECT_TRUE(tail.has("Error: collector has been opened for"));
    log.close();

    ASSERT_EQ(log.open(path, ImgMirrorCollector::OPEN_WRONLY), 0);
    // Action 0 and an empty name are both rejected with the same message.
    EXPECT_EQ(log.insert("y", 0), -1);
    EXPECT_EQ(log.insert("", 1), -1);
    EXPECT_TRUE(tail.has("Error: invalid input"));
    std::string name;
    MIRROR_ACTION action = 0;
    long long rowid = 0;
    EXPECT_EQ(log.read(name, action, rowid), -1);
    EXPECT_TRUE(tail.has("Error: open permission is invalid for read"));
}

TEST(MirrorLog, MergingOneLogAndAFolder)
{
    TestSupport::TempDir dir;
    const std::string source = dir.path() + "/source";
    write(source, {{"a", 1}, {"a", 2}, {"b", 1}});

    const std::string all = dir.path() + "/all";
    ASSERT_EQ(catMirrorLog(all, source), 0);
    // The destination did not exist before this copy, and it ends up with all three source rows.
    EXPECT_EQ(readAll(all), (Rows{{"a", 1}, {"a", 2}, {"b", 1}}));

    // The second (a, ...) row is skipped: a is in the destination by then.
    const std::string distinct = dir.path() + "/distinct";
    ASSERT_EQ(distinctCatMirrorLog(distinct, source), 0);
    EXPECT_EQ(readAll(distinct).size(), 2u);

    const std::string folder = dir.path() + "/logs";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    write(folder + "/1", {{"p", 1}});
    // p with action 1 is in both logs. readAll's set would hide a doubled row, so this checks
    // contents, not the row count.
    write(folder + "/2", {{"q", 2}, {"p", 1}});
    const std::string merged = dir.path() + "/merged";
    // After a successful merge, both source logs are gone from the folder.
    ASSERT_EQ(mergeMirrorFolder(folder, merged), 0);
    EXPECT_EQ(readAll(merged), (Rows{{"p", 1}, {"q", 2}}));
    EXPECT_NE(access((folder + "/1").c_str(), F_OK), 0);
    EXPECT_NE(access((folder + "/2").c_str(), F_OK), 0);

    // A log that is not a database stops the merge and every log stays.
    write(folder + "/3", {{"r", 1}});
    const std::string broken = folder + "/4";
    FILE* f = fopen(broken.c_str(), "w");
    fputs("not a database, not at all, really not", f);
    fclose(f);
    // With a file that is not a database among the logs, the merge into the existing merged log
    // fails, and log 3 is still on disk.
    EXPECT_EQ(mergeMirrorFolder(folder, merged), -1);
    EXPECT_EQ(access((folder + "/3").c_str(), F_OK), 0);
}
