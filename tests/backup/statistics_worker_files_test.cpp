/*
 * Tests StorageStatistics::LoadFromFile and CleanTempFile, which work on a per-run folder of
 * worker files under the statistics folder of the IPC temporary path. Each test writes
 * section-and-key worker files into that folder and sets the expected worker count with
 * setMaxWorkerCount. It then checks the summed figures, the log lines and which paths remain. Run
 * names are also checked so that neither call can reach outside the statistics folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "backup/storage_statistics.h"
#include "base/path/path_util.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

// The worker-file folder of one run, named after this process and test so
// that test programs running at once never share one; removed at the end.
class WorkerFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        statisticsFolder_ = Path::getIpcTempPath() + "/statistics";
        name_ = "run_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = statisticsFolder_ + "/" + name_;
        // The expected worker count is set through a static call and is not tied to any object, so
        // each test starts from 0.
        StorageStatistics::setMaxWorkerCount(0);
    }
    // TearDown runs even when an ASSERT ended the test early, so the run folder is always removed.
    void TearDown() override { TestSupport::TempDir::removeTree(folder_); }

    void writeWorker(const std::string& file, const std::string& text)
    {
        // The folder is created on demand, so a test that writes no worker file leaves it missing.
        TestSupport::makeDirs(folder_);
        TestSupport::writeFileBytes(folder_ + "/" + file, text);
    }

    std::string statisticsFolder_;
    std::string name_;
    std::string folder_;
};

}  // namespace

TEST_F(WorkerFilesTest, AddsEveryWorkerFileAndChecksTheCount)
{
    // The compress and uncompress sizes exceed 32 bits, to check that they are summed as 64-bit
    // values.
    writeWorker("worker_0",
                "[file_count]\ntotal=10\nsource_size=2048\nmodify=1\nnew=2\nunchange=3\nrename=1\nrename_size=100\n"
                "copy=1\ncopy_size=200\ncopy_miss=1\ncopy_miss_size=300\ncompress_size=5000000000\n"
                "uncompress_size=9000000000\n");
    // Values written as text read as numbers; missing keys count 0.
    writeWorker("worker_1", "[file_count]\ntotal=\"20\"\nsource_size=\"1024\"\nnew=5\n");
    // Only the file_count section is read, so the total under [other] adds nothing.
    writeWorker("worker_2", "[other]\ntotal=1000\n[file_count]\ntotal=30\n");
    // Named like the run itself: loaded, but not counted as a worker.
    writeWorker(name_, "[file_count]\ntotal=1\nsource_size=1024\n");

    struct Case {
        int expectedWorkers;
        bool countLine;
    };
    // There are three worker files plus one named after the run. With 4 expected, the loaded count
    // of 3 is logged as an error; with 3 expected, nothing is logged, and the figures are the same
    // either way.
    for (const Case& c : {Case{4, true}, Case{3, false}}) {
        SCOPED_TRACE("expecting " + std::to_string(c.expectedWorkers));
        StorageStatistics::setMaxWorkerCount(c.expectedWorkers);
        StatisticSourceFile figures;
        figures.total = 100;  // not cleared first
        figures.sourceSize = 1024;
        TestSupport::LogTail log;
        ASSERT_TRUE(StorageStatistics::LoadFromFile(name_, figures));
        EXPECT_EQ(log.has("[err] backup/storage_statistics_writer.cpp:"), c.countLine) << log.mine();
        EXPECT_EQ(log.has("Number of statistics file loaded is NOT correct. Correct: [4], loaded: [3]."), c.countLine)
            << log.mine();
        // The total is 100 set before the call, plus 10, 20 and 30, plus 1 from the run-named
        // file, giving 161.
        EXPECT_EQ(figures.total, 161);
        EXPECT_EQ(figures.sourceSize, 5);  // (1024 + 2048 + 1024 + 1024) / 1024
        EXPECT_EQ(figures.modify, 1);
        // newCount is 2 + 5 = 7; a key missing from a file adds nothing.
        EXPECT_EQ(figures.newCount, 7);
        EXPECT_EQ(figures.unchange, 3);
        EXPECT_EQ(figures.remove, 0);
        EXPECT_EQ(figures.rename, 1);
        EXPECT_EQ(figures.renameSize, 100);
        EXPECT_EQ(figures.copy, 1);
        EXPECT_EQ(figures.copySize, 200);
        EXPECT_EQ(figures.copyMiss, 1);
        EXPECT_EQ(figures.copyMissSize, 300);
        EXPECT_EQ(figures.compressSize, 5000000000LL);
        EXPECT_EQ(figures.uncompressSize, 9000000000LL);
    }
}

TEST_F(WorkerFilesTest, MissingFolderIsReportedAsInformation)
{
    StatisticSourceFile figures;
    TestSupport::LogTail log;
    // Without a run folder the load fails but logs only at info level.
    EXPECT_FALSE(StorageStatistics::LoadFromFile(name_, figures));
    EXPECT_TRUE(log.has("[info] backup/storage_statistics_writer.cpp:")) << log.mine();
    EXPECT_TRUE(log.has("INFO: statistics folder [" + folder_ + "] not create.")) << log.mine();
}

TEST_F(WorkerFilesTest, UnreadableWorkerFileStopsTheLoad)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // Each case makes the single worker file unreadable in a different way, and the load must stop
    // with the same error line.
    const Case cases[] = {
        {"no file_count section", "[other]\ntotal=1\n"},
        {"a count that is no number", "[file_count]\ntotal=5\nmodify=\"lots\"\n"},
        {"a count beyond 32 bits", "[file_count]\ntotal=5\nnew=99999999999\n"},
        {"a size that is no number", "[file_count]\ntotal=5\nsource_size=\"big\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is rebuilt for each case so that only the one bad file is present.
        TestSupport::TempDir::removeTree(folder_);
        writeWorker("worker_0", c.text);
        StatisticSourceFile figures;
        figures.total = 9;
        TestSupport::LogTail log;
        EXPECT_FALSE(StorageStatistics::LoadFromFile(name_, figures));
        EXPECT_TRUE(log.has("Error: option map load failed [file: " + folder_ + "/worker_0]")) << log.mine();
        EXPECT_EQ(figures.total, 9) << "nothing of the bad file is added";
        EXPECT_EQ(figures.sourceSize, 0);
    }

    // A folder among the worker files is no worker file either.
    TestSupport::TempDir::removeTree(folder_);
    // A directory alone in the run folder also makes the load fail.
    TestSupport::makeDirs(folder_ + "/nested");
    StatisticSourceFile figures;
    EXPECT_FALSE(StorageStatistics::LoadFromFile(name_, figures));
}

TEST_F(WorkerFilesTest, FolderThatCannotBeOpened)
{
    writeWorker("worker_0", "[file_count]\ntotal=1\n");
    // Mode 0700 keeps other users out. runAsNobody runs the check as another user and returns its
    // result as text, which is empty when every check passed.
    ASSERT_EQ(chmod(folder_.c_str(), 0700), 0);
    const std::string name = name_;
    EXPECT_EQ(TestSupport::runAsNobody([name]() -> std::string {
                  StatisticSourceFile figures;
                  if (StorageStatistics::LoadFromFile(name, figures)) {
                      return "a folder the user cannot read was loaded";
                  }
                  // A failed load must also leave the figures at zero.
                  return figures.total == 0 ? "" : "figures changed";
              }),
              "");
}

TEST_F(WorkerFilesTest, CleanRemovesTheRunFolderOnly)
{
    // Cleaning before the folder exists still returns true.
    EXPECT_TRUE(StorageStatistics::CleanTempFile(name_)) << "no folder is no failure";
    writeWorker("worker_0", "[file_count]\ntotal=1\n");
    TestSupport::makeDirs(folder_ + "/deeper/still");
    // A sibling whose name starts with the run name checks that cleaning removes only the exact
    // folder, not every name with that prefix.
    const std::string sibling = statisticsFolder_ + "/" + name_ + "_sibling";
    TestSupport::makeDirs(sibling);
    EXPECT_TRUE(StorageStatistics::CleanTempFile(name_));
    EXPECT_FALSE(TestSupport::pathExists(folder_));
    EXPECT_TRUE(TestSupport::pathExists(sibling));
    TestSupport::TempDir::removeTree(sibling);
}

// A run name is one plain component: nothing may lead out of the run's folder.
TEST_F(WorkerFilesTest, HostileRunNamesAreRefused)
{
    writeWorker("worker_0", "[file_count]\ntotal=1\n");
    // The names are empty, dot paths, absolute, or hold a slash. Both calls must refuse each one
    // with the same error, and the real worker file must stay in place.
    for (const std::string& hostile :
         {std::string(), std::string("."), std::string(".."), std::string("../statistics"), name_ + "/..",
          std::string("/tmp"), "../statistics/" + name_}) {
        SCOPED_TRACE("name [" + hostile + "]");
        StatisticSourceFile figures;
        TestSupport::LogTail log;
        EXPECT_FALSE(StorageStatistics::LoadFromFile(hostile, figures));
        EXPECT_FALSE(StorageStatistics::CleanTempFile(hostile));
        EXPECT_TRUE(log.has("Error: invalid statistics name [" + hostile + "]")) << log.mine();
        EXPECT_EQ(figures.total, 0);
        EXPECT_TRUE(TestSupport::pathExists(folder_ + "/worker_0"));
    }
}
