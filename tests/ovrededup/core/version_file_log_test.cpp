/*
 * Tests how VersionFileLog names a version's log files under a target's Versionlog folder and how
 * it reads a version id back out of such a name. On a writer-built target it also checks that
 * opening a part file and deleting a version's logs both refuse and leave the folder unchanged.
 * Failures are checked both by return value and by the message LogTail captures.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "ovrededup/core/version_file_log.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using TestSupport::ImageWriter;
using TestSupport::TargetLayout;

TEST(VersionFileLog, PathsOfAVersionsLogs)
{
    // The relative path is Versionlog/log_<id>.zip for any int, negative ids included.
    EXPECT_EQ(VersionFileLog::getTrgRelLogPath(7), "Versionlog/log_7.zip");
    EXPECT_EQ(VersionFileLog::getTrgRelLogPath(-3), "Versionlog/log_-3.zip");
    EXPECT_EQ(VersionFileLog::getLogZipPath("/repo", "t1", 7), "/repo/t1/Versionlog/log_7.zip");
    // A trailing slash on the repository path is not doubled, and the plain log path has no
    // ".zip".
    EXPECT_EQ(VersionFileLog::getLogPath("/repo/", "t1", 12), "/repo/t1/Versionlog/log_12");
    EXPECT_EQ(VersionFileLog::getFolderPath("/repo/t1"), "/repo/t1/Versionlog");
    // With an empty target path, the folder name stands alone.
    EXPECT_EQ(VersionFileLog::getFolderPath(""), "Versionlog");
}

TEST(VersionFileLog, VersionIdOfALogPath)
{
    const struct {
        std::string path;
        bool ok;
        int id;
    } cases[] = {
        {"/repo/t1/Versionlog/log_7.zip", true, 7},
        {"log_12", true, 12},
        {"log_12.tar", true, 12},
        {"log_-4.zip", true, -4},
        {"log_+5", true, 5},
        {"Versionlog/log_0.zip", true, 0},
        {"/repo/t1/Versionlog/part_3", false, 0},
        {"log_.zip", false, 0},
        {"log_x1.zip", false, 0},
        {"log_-", false, 0},
        {"LOG_7.zip", false, 0},
        {"xlog_7.zip", false, 0},
        {"log_99999999999.zip", false, 0},  // beyond int: no version id
        {"", false, 0},
    };
    // The base name must start with exactly "log_", then an optional sign and digits; anything
    // after the digits is ignored, and a number outside the int range fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starting at -99 shows that the id is written only on success.
        int id = -99;
        TestSupport::LogTail log;
        EXPECT_EQ(VersionFileLog::getVersionId(c.path, id), c.ok);
        EXPECT_EQ(id, c.ok ? c.id : -99);
        if (!c.ok) {
            EXPECT_TRUE(log.contains("[version_file_log] falied to parse version id of log file"));
        }
    }
}

// The target is read-only: neither writing operation touches Versionlog.
TEST(VersionFileLog, WritingOperationsRefuseAndLeaveTheFolderAlone)
{
    TestSupport::TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout target;
    // Version 3 gets both a plain and a zipped log with different contents, so each read shows
    // which file a built path names.
    TestSupport::VersionLayout v = TestSupport::VersionLayout::make(3, "Complete", 1700000000);
    v.fileLog = "plain";
    v.fileLogZip = "zip";
    target.versions = {v};
    const std::string root = writer.writeTarget(target);
    const std::string logs = root + "/Versionlog";
    const auto before = TestSupport::listTree(logs);
    // The names this unit builds are the files the writer made.
    EXPECT_EQ(TestSupport::readFileBytes(VersionFileLog::getLogZipPath(dir.path(), target.id, 3)), "zip");
    EXPECT_EQ(TestSupport::readFileBytes(VersionFileLog::getLogPath(dir.path(), target.id, 3)), "plain");
    EXPECT_EQ(TestSupport::readFileBytes(root + "/" + VersionFileLog::getTrgRelLogPath(3)), "zip");
    int id = -1;
    EXPECT_TRUE(VersionFileLog::getVersionId(VersionFileLog::getLogZipPath(dir.path(), target.id, 3), id));
    EXPECT_EQ(id, 3);

    {
        VersionFileLog log;
        // The fourth init argument becomes the part number in the refused part_5 path.
        log.init(dir.path(), target.id, 3, 5, false);
        TestSupport::LogTail tail;
        EXPECT_FALSE(log.openLog());
        EXPECT_TRUE(tail.contains("open part file[" + logs + "/part_5] refused"));
    }
    TestSupport::LogTail tail;
    EXPECT_FALSE(VersionFileLog::deleteVersion(dir.path(), target.id, 3));
    EXPECT_TRUE(tail.contains("unlink version summary [" + logs + "/log_3] refused"));
    // The listing taken before both calls must still match afterwards.
    EXPECT_EQ(TestSupport::listTree(logs), before);
    EXPECT_EQ(TestSupport::readFileBytes(logs + "/log_3.zip"), "zip");
}
