/*
 * Tests for the storage statistics writer, run against a SQLite store in a scratch folder. They
 * cover creating the version 3 schema and its single creation row, upgrading step by step from
 * stored versions 1 and 2, how failed steps stop an upgrade, writing source and target rows,
 * dropping rows that are too old or dated in the future, and two figure helpers. The fixture gives
 * each test its own TempDir and reads the store through StatsFixture::query, which returns every
 * value as text, with SQL NULL read back as "NULL". Each LogTail is made just before the calls
 * whose log lines it checks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "backup/storage_statistics.h"
#include "backup/storage_statistics_private.h"
#include "statistics_fixture.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using Rows = std::vector<std::vector<std::string>>;

namespace {

// The exact CREATE statements that sqlite_master must hold after createDB. They are compared as
// text, so spacing and column order both matter. end_time is the primary key of both tables, so
// two rows ending in the same second collide, as the occupied-second test shows.
const char* const kSchemaV3[] = {
    ("CREATE TABLE source_table (start_time INTEGER, end_time INTEGER, source_size INTEGER, total_count INTEGER, "
     "modify_count INTEGER, new_count INTEGER, unchange_count INTEGER, remove_count INTEGER, "
     "file_size_distribution TEXT, version_id INTEGER, compress_size INTEGER, uncompress_size INTEGER, "
     "PRIMARY KEY (end_time))"),
    ("CREATE TABLE target_table (start_time INTEGER, end_time INTEGER, action_type INTEGER, target_size INTEGER, "
     "version_id INTEGER, PRIMARY KEY (end_time))"),
    "CREATE TABLE versions (version_number INTEGER, PRIMARY KEY (version_number))",
};

// Writers run on scratch folders only: a target's store is never written.
class StatisticsWriteTest : public ::testing::Test {
protected:
    // The store file inside this test's scratch folder, which is the folder handed to each
    // StorageStatistics under test.
    std::string db() const { return dir_.path() + "/storage_statistics.db"; }
    Rows query(const std::string& sql) const { return StatsFixture::query(db(), sql); }
    std::vector<std::string> columns(const char* table) const { return columnsOf(db(), table); }
    static std::vector<std::string> columnsOf(const std::string& path, const char* table)
    {
        std::vector<std::string> names;
        for (const auto& row : StatsFixture::query(path, std::string("PRAGMA table_info(") + table + ")")) {
            names.push_back(row[1]);
        }
        return names;
    }
    // Returns the single stored version. Otherwise it returns "rows: N", so a failing check shows
    // how many version rows there were instead of indexing into an empty result.
    std::string storedVersion() const
    {
        Rows rows = query("SELECT version_number FROM versions");
        return rows.size() == 1 ? rows[0][0] : "rows: " + std::to_string(rows.size());
    }

    // The scratch folder for one test. Every store these tests write lives under it.
    TestSupport::TempDir dir_;
};

}  // namespace

TEST_F(StatisticsWriteTest, CreateWritesSchemaThreeWithTheCreationRow)
{
    StorageStatistics stats(dir_.path());
    ASSERT_TRUE(stats.createDB());
    // Ordering by rowid keeps the tables in creation order, so index i lines up with kSchemaV3[i].
    Rows schema = query("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    ASSERT_EQ(schema.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(schema[i][0], kSchemaV3[i]);
    }
    EXPECT_EQ(storedVersion(), "3");
    EXPECT_EQ(query("SELECT start_time, end_time, action_type, target_size, version_id FROM target_table"),
              (Rows{{"0", "0", "3", "0", "0"}}));
    EXPECT_TRUE(query("SELECT * FROM source_table").empty());

    // The log is captured only from here on, so the checks below see only the lines of the second
    // createDB.
    TestSupport::LogTail log;
    EXPECT_FALSE(stats.createDB());
    EXPECT_TRUE(log.has("[err] backup/storage_statistics_writer.cpp:")) << log.mine();
    EXPECT_TRUE(log.has("Error: task create but db exist.")) << log.mine();
    // The count is still 1, so the refused create did not add a second creation row.
    EXPECT_EQ(query("SELECT COUNT(*) FROM target_table"), (Rows{{"1"}}));

    // With an empty folder path, creation must fail, and no store may appear under the relative
    // name in the current working directory.
    StorageStatistics invalid("");
    EXPECT_FALSE(invalid.createDB());
    EXPECT_FALSE(TestSupport::pathExists("storage_statistics.db")) << "nothing created beside the working folder";
}

TEST_F(StatisticsWriteTest, UpgradeRunsTheStepsFromTheStoredVersion)
{
    // Each case gives the stored version and the upgrade steps expected to log START and DONE:
    // version 1 runs steps 1 and 2, version 2 runs step 2, and version 3 runs none.
    struct Case {
        int from;
        std::vector<int> steps;
    };
    for (const Case& c : {Case{1, {1, 2}}, Case{2, {2}}, Case{3, {}}}) {
        SCOPED_TRACE("from version " + std::to_string(c.from));
        TestSupport::TempDir scratch;
        const std::string path = scratch.path() + "/storage_statistics.db";
        StatsFixture::createSchema(path, c.from);
        StatsFixture::addSource(path, c.from, {1, 100, 5, 1, 1, 1, 1, 1, "d", 4, 40, 400});
        StatsFixture::addTarget(path, c.from, {1, 100, 1, 50, 4});

        StorageStatistics stats(scratch.path());
        TestSupport::LogTail log;
        ASSERT_TRUE(stats.updateDB());
        for (int step : {1, 2}) {
            const bool ran = std::find(c.steps.begin(), c.steps.end(), step) != c.steps.end();
            const std::string start = "[STATISTICS DB UPDATE VERSION:[" + std::to_string(step) + "] START] ";
            const std::string done = "[STATISTICS DB UPDATE VERSION:[" + std::to_string(step) + "] DONE]";
            // An info line from the writer appears exactly when at least one step ran. A store
            // already at version 3 upgrades silently.
            EXPECT_EQ(log.has("[info] backup/storage_statistics_writer.cpp:"), !c.steps.empty()) << log.mine();
            EXPECT_EQ(log.has(start), ran) << log.mine();
            EXPECT_EQ(log.has(done), ran) << log.mine();
        }
        // Only step 1 logs the version_id column message, so this check is limited to stores
        // starting at version 1.
        if (c.from == 1) {
            EXPECT_TRUE(log.has("START] DB add column version_id.")) << log.mine();
        }
        // Step 2 adds the compress columns and runs whenever any step runs, so its message is
        // expected in both upgrade cases.
        if (!c.steps.empty()) {
            EXPECT_TRUE(log.has("START] source_table add column compress_size, uncompress_size")) << log.mine();
        }

        // Whatever version it started from, the store must end with one version row reading 3 and
        // the full version 3 column lists.
        EXPECT_EQ(StatsFixture::query(path, "SELECT version_number FROM versions"), (Rows{{"3"}}));
        EXPECT_EQ(columnsOf(path, "source_table"),
                  (std::vector<std::string>{"start_time", "end_time", "source_size", "total_count", "modify_count",
                                            "new_count", "unchange_count", "remove_count", "file_size_distribution",
                                            "version_id", "compress_size", "uncompress_size"}));
        EXPECT_EQ(columnsOf(path, "target_table"), (std::vector<std::string>{"start_time", "end_time", "action_type",
                                                                     "target_size", "version_id"}));
        // Rows of before the upgrade read version 0 and no compress figures.
        EXPECT_EQ(StatsFixture::query(path, "SELECT version_id, compress_size, uncompress_size FROM source_table"),
                  (Rows{{c.from == 1 ? "0" : "4", c.from == 3 ? "40" : "NULL", c.from == 3 ? "400" : "NULL"}}));
        EXPECT_EQ(StatsFixture::query(path, "SELECT version_id FROM target_table"), (Rows{{c.from == 1 ? "0" : "4"}}));
    }
}

TEST_F(StatisticsWriteTest, FailedUpgradeStepStopsAtTheLastCompletedVersion)
{
    // Version 1 without a target table: the first step cannot add its column.
    StatsFixture::exec(db(),
                       "CREATE TABLE source_table (start_time INTEGER, end_time INTEGER, PRIMARY KEY (end_time));"
                       "CREATE TABLE versions (version_number INTEGER, PRIMARY KEY (version_number));"
                       "INSERT INTO versions (version_number) VALUES (1);");
    StorageStatistics stats(dir_.path());
    TestSupport::LogTail log;
    // updateDB must report failure and leave the stored version at 1. A step that fails does not
    // record its version. The expected log text has to match the logged text character for
    // character.
    EXPECT_FALSE(stats.updateDB());
    EXPECT_TRUE(log.has("statistics DB taret_table add column version_id failed.")) << log.mine();
    EXPECT_TRUE(log.has("Error: update version:[1] failed.")) << log.mine();
    EXPECT_EQ(storedVersion(), "1");

    TestSupport::LogTail writeLog;
    // A nonzero action gets past the action check, so the save reaches the upgrade. It fails
    // there, and no row is written to either table.
    stats.setTargetSize(10, static_cast<STATISTICS_ACTION_TYPE>(1));
    EXPECT_FALSE(stats.saveTargetIntoDB(1));
    EXPECT_TRUE(writeLog.has("Error: update statistics DB failed.")) << writeLog.mine();
    EXPECT_TRUE(query("SELECT * FROM source_table").empty());

    // No version row at all.
    TestSupport::TempDir other;
    // A versions table with no row. Reading the version ends with SQLite's 101 (SQLITE_DONE, no
    // row), and the update stops before any step.
    StatsFixture::exec(other.path() + "/storage_statistics.db",
                       "CREATE TABLE versions (version_number INTEGER, PRIMARY KEY (version_number));");
    StorageStatistics noVersion(other.path());
    TestSupport::LogTail versionLog;
    EXPECT_FALSE(noVersion.updateDB());
    EXPECT_TRUE(versionLog.has("Error: statistics DB record query failed [101]")) << versionLog.mine();
    EXPECT_TRUE(versionLog.has("Get DB version failed. Stop update statistics DB.")) << versionLog.mine();
}

// Saving a source row into a folder with no store creates the version 3 schema, but unlike
// createDB it adds no creation row to target_table.
TEST_F(StatisticsWriteTest, SourceRowOnAMissingStoreCreatesSchemaThreeWithoutTheCreationRow)
{
    StorageStatistics stats(dir_.path());
    StatisticSourceFile figures;
    figures.total = 10;
    figures.sourceSize = 4096;
    figures.modify = 2;
    figures.newCount = 3;
    figures.unchange = 5;
    figures.remove = -1;
    figures.rename = 9;  // gathered, never stored
    // Sizes above 2^32 check that the compress figures are stored as 64-bit integers. remove is
    // set to -1 to show the value is stored as given.
    figures.compressSize = 4000000000LL;
    figures.uncompressSize = 9000000000LL;
    stats.setSourceFile(figures);
    stats.setFileSizeDistribution("{\"1k\":3}");
    stats.setStartTime(4102444800L);  // after 2038: no 32-bit wrap

    // end_time comes from the clock at save time, so it is bracketed between two clock readings.
    // It is then replaced with "now" so the whole row can be compared at once.
    const long long before = time(nullptr);
    ASSERT_TRUE(stats.saveSourceIntoDB(42));
    const long long after = time(nullptr);
    EXPECT_EQ(storedVersion(), "3");
    EXPECT_TRUE(query("SELECT * FROM target_table").empty());
    Rows rows = query("SELECT start_time, end_time, source_size, total_count, modify_count, new_count, "
                      "unchange_count, remove_count, file_size_distribution, version_id, compress_size, "
                      "uncompress_size FROM source_table");
    ASSERT_EQ(rows.size(), 1u);
    const long long end = std::stoll(rows[0][1]);
    EXPECT_TRUE(end >= before && end <= after) << end;
    rows[0][1] = "now";
    EXPECT_EQ(rows[0], (std::vector<std::string>{"4102444800", "now", "4096", "10", "2", "3", "5", "-1",
                                                 "{\"1k\":3}", "42", "4000000000", "9000000000"}));
}

// An UNASSIGNED_SIZE in either size sends NULL for both columns, even though compressSize holds
// 10.
TEST_F(StatisticsWriteTest, UnassignedCompressSizeLeavesBothColumnsOut)
{
    StatsFixture::createSchema(db(), 3);
    StorageStatistics stats(dir_.path());
    StatisticSourceFile figures;
    figures.compressSize = 10;
    figures.uncompressSize = StorageStatistics::UNASSIGNED_SIZE;
    stats.setSourceFile(figures);
    ASSERT_TRUE(stats.saveSourceIntoDB(1));
    EXPECT_EQ(query("SELECT compress_size, uncompress_size FROM source_table"), (Rows{{"NULL", "NULL"}}));
}

// The save first upgrades the version 1 store. A default-built StatisticSourceFile then writes 0,
// not NULL, to compress_size.
TEST_F(StatisticsWriteTest, SourceRowUpgradesAnOldStoreFirst)
{
    StatsFixture::createSchema(db(), 1);
    StorageStatistics stats(dir_.path());
    ASSERT_TRUE(stats.saveSourceIntoDB(7));
    EXPECT_EQ(storedVersion(), "3");
    EXPECT_EQ(query("SELECT version_id, compress_size FROM source_table"), (Rows{{"7", "0"}}));
}

TEST_F(StatisticsWriteTest, RowsOlderThanTheCutoffOrInTheFutureAreDropped)
{
    const long long now = time(nullptr);
    const long long cutoff = StatisticsDb::cleanupCutoff(static_cast<time_t>(now));
    const long long future = now + 3600;
    StatsFixture::createSchema(db(), 3);
    // Rows end one second before the cutoff, exactly at it, and an hour ahead. After both saves,
    // only the cutoff rows survive, so the cutoff itself is kept and future rows are dropped.
    for (long long end : {cutoff - 1, cutoff, future}) {
        StatsFixture::addSource(db(), 3, {0, end, 1, 1, 1, 1, 1, 1, "", 1, 1, 1});
        StatsFixture::addTarget(db(), 3, {0, end, 1, 1, 1});
    }
    StatsFixture::addTarget(db(), 3, {0, 0, 3, 0, 0});  // the creation row, however old

    StorageStatistics stats(dir_.path());
    ASSERT_TRUE(stats.saveSourceIntoDB(2));
    stats.setTargetSize(77, static_cast<STATISTICS_ACTION_TYPE>(2));
    ASSERT_TRUE(stats.saveTargetIntoDB(2));

    // Two source rows remain: the one at the cutoff and the one just saved. Target rows are the
    // creation row, the cutoff row and the new row with action 2 and size 77.
    Rows sources = query("SELECT end_time FROM source_table ORDER BY end_time");
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0][0], std::to_string(cutoff));
    Rows targets = query("SELECT end_time, action_type, target_size FROM target_table ORDER BY end_time");
    ASSERT_EQ(targets.size(), 3u);
    // The creation row, with end_time 0 and action 3, is never dropped, even though 0 is far
    // before the cutoff.
    EXPECT_EQ(targets[0], (std::vector<std::string>{"0", "3", "0"}));
    EXPECT_EQ(targets[1][0], std::to_string(cutoff));
    EXPECT_EQ(targets[2][1], "2");
    EXPECT_EQ(targets[2][2], "77");
}

TEST_F(StatisticsWriteTest, TargetRowNeedsAnAction)
{
    StorageStatistics stats(dir_.path());
    // STATISTICS_ACTION_NONE is refused before anything touches the disk, so no store file exists
    // afterwards.
    stats.setTargetSize(5, STATISTICS_ACTION_NONE);
    TestSupport::LogTail log;
    EXPECT_FALSE(stats.saveTargetIntoDB(1));
    EXPECT_TRUE(log.has("Error: target action is null!")) << log.mine();
    EXPECT_FALSE(TestSupport::pathExists(db()));

    // An empty folder path makes both kinds of save fail.
    StorageStatistics invalid("");
    invalid.setTargetSize(5, static_cast<STATISTICS_ACTION_TYPE>(1));
    EXPECT_FALSE(invalid.saveTargetIntoDB(1));
    EXPECT_FALSE(invalid.saveSourceIntoDB(1));
}

TEST_F(StatisticsWriteTest, RowInAnOccupiedSecondIsReportedAsAFailure)
{
    // Rows for the next few seconds: the writer's end_time collides with one.
    StatsFixture::createSchema(db(), 3);
    const long long now = time(nullptr);
    // Ten rows cover each second from now through now+9, so the writer's end_time lands on a taken
    // key as long as the test finishes within that window.
    for (long long t = now; t < now + 10; ++t) {
        StatsFixture::addSource(db(), 3, {0, t, 1, 1, 1, 1, 1, 1, "", 1, 1, 1});
        StatsFixture::addTarget(db(), 3, {0, t, 1, 1, 1});
    }
    StorageStatistics stats(dir_.path());
    stats.setTargetSize(1, static_cast<STATISTICS_ACTION_TYPE>(1));
    TestSupport::LogTail log;
    EXPECT_FALSE(stats.saveSourceIntoDB(1));
    EXPECT_TRUE(log.has("Error: update storage statistics DBfalied (UNIQUE constraint failed: source_table.end_time)"))
        << log.mine();
    EXPECT_FALSE(stats.saveTargetIntoDB(1));
    EXPECT_TRUE(log.has("Error: sqlite3_exec failed [sql result: 19], [msg: UNIQUE constraint failed: "
                        "target_table.end_time]"))
        << log.mine();
    // Nine of these rows lie in the future and would have been dropped by cleanup. The count of 10
    // therefore shows that cleanup does not run once the insert has failed.
    EXPECT_EQ(query("SELECT COUNT(*) FROM source_table"), (Rows{{"10"}})) << "nothing cleaned after a failed insert";
}

// The cases show the rule. If today's day of the month is 15 or less, the cutoff is the 16th of
// the same month a year earlier. If it is 16 or more, the cutoff is the 1st of the following month
// a year earlier. The cutoff is always local midnight, whatever the time of day now.
TEST(StatisticsCleanupCutoff, HalfMonthStepsAYearBack)
{
    // Central Europe with summer time: the cutoff is midnight of its own date.
    StatsFixture::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    using StatsFixture::localTime;
    struct Case {
        long long now;
        long long cutoff;
    };
    // Worked values: 2023-03-15 23:59:59 gives 2022-03-16, while 2023-03-16 00:00 gives
    // 2022-04-01. 2023-12-20 rolls into the next year to give 2023-01-01, and 2024-02-29 gives
    // 2023-03-01. The year 2101 checks times past 32-bit range.
    const Case cases[] = {
        {localTime(2023, 3, 10, 15, 30), localTime(2022, 3, 16)},
        {localTime(2023, 3, 20, 9), localTime(2022, 4, 1)},
        {localTime(2023, 12, 20, 23, 59, 59), localTime(2023, 1, 1)},
        {localTime(2023, 3, 16), localTime(2022, 4, 1)},
        {localTime(2023, 3, 15, 23, 59, 59), localTime(2022, 3, 16)},
        {localTime(2024, 2, 29, 12), localTime(2023, 3, 1)},
        {localTime(2023, 7, 1, 1), localTime(2022, 7, 16)},     // summer time now and then
        {localTime(2023, 10, 20, 12), localTime(2022, 11, 1)},  // summer time now, winter time then
        {localTime(2023, 12, 1), localTime(2022, 12, 16)},      // winter time now and then
        {localTime(2101, 1, 5), localTime(2100, 1, 16)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<long long>(StatisticsDb::cleanupCutoff(static_cast<time_t>(c.now))), c.cutoff) << c.now;
    }
}

TEST(StatisticsFigures, RatioAndRemoveCount)
{
    struct RatioCase {
        long long uncompressed;
        long long compressed;
        double ratio;
    };
    // The cases show a ratio of uncompressed over compressed, for example 100/25 = 4 and 9e9/3e9 =
    // 3. The result is 1.0 whenever compressed is zero or negative, or is not below uncompressed.
    for (const RatioCase& c : {RatioCase{100, 25, 4.0}, RatioCase{100, 0, 1.0}, RatioCase{100, 100, 1.0},
                               RatioCase{100, 200, 1.0}, RatioCase{100, -5, 1.0}, RatioCase{9000000000LL, 3000000000LL, 3.0}}) {
        EXPECT_DOUBLE_EQ(StorageStatistics::CalculateCompressRatio(c.uncompressed, c.compressed), c.ratio)
            << c.uncompressed << "/" << c.compressed;
    }
    StatisticSourceFile figures;
    figures.modify = 3;
    figures.unchange = 5;
    // Worked value: 10 total minus 3 modified minus 5 unchanged leaves 2 removed. The other counts
    // stay at their defaults.
    StorageStatistics::ComputeRemoveCount(10, figures);
    EXPECT_EQ(figures.remove, 2);
}
