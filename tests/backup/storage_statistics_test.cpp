/*
 * Tests the StorageStatistics readers on SQLite stores that StatsFixture builds inside a target
 * folder from the test-image writer. getDBSourceData and getDBTargetData take a start, an end and
 * a range type and append points to the given list. Type 1 gives one point per day counted from
 * the start, type 2 gives points for the local day before the start and the local day beginning at
 * the end, and other types fail. Further tests cover the record readers on schema versions 1 to 3,
 * missing and damaged stores, and that reading never changes the store.
 */
#include <gtest/gtest.h>

#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "backup/storage_statistics.h"
#include "statistics_fixture.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using StatsFixture::SourceRow;
using StatsFixture::TargetRow;

namespace OVRE {
namespace Backup {

// gtest finds this operator== and PrintTo through argument-dependent lookup, so both sit in the
// namespace of StatisticInfo.
bool operator==(const StatisticInfo& a, const StatisticInfo& b)
{
    // Only the fields that the range readers fill are compared, and compressRatio is compared
    // exactly as a double.
    return a.time == b.time && a.targetSize == b.targetSize && a.sourceSize == b.sourceSize &&
           a.newCount == b.newCount && a.modifyCount == b.modifyCount && a.removeCount == b.removeCount &&
           a.compressRatio == b.compressRatio;
}

void PrintTo(const StatisticInfo& p, std::ostream* os)
{
    *os << "{time " << p.time << ", target " << p.targetSize << ", source " << p.sourceSize << ", new " << p.newCount
        << ", modify " << p.modifyCount << ", remove " << p.removeCount << ", ratio " << p.compressRatio << "}";
}

}  // namespace Backup
}  // namespace OVRE

namespace {

const long long kDay = 86400;

StatisticInfo sourcePoint(long long time, long long size, int added, int modify, int removed)
{
    // A source point as the readers are expected to return it; every other field keeps its default
    // value.
    StatisticInfo p;
    p.time = time;
    p.sourceSize = size;
    p.newCount = added;
    p.modifyCount = modify;
    p.removeCount = removed;
    return p;
}

StatisticInfo targetPoint(long long time, long long size)
{
    StatisticInfo p;
    p.time = time;
    p.targetSize = size;
    return p;
}

SourceRow source(long long end, long long size, int added, int modify, int removed)
{
    // Each row lasts 60 seconds, has fixed total and unchange counts, and belongs to version 1.
    // The arguments come as added, modify, removed, while SourceRow stores modify before added.
    return SourceRow{end - 60, end, size, 100, modify, added, 10, removed, "", 1, 0, 0};
}

TargetRow target(long long end, long long size, int action = 1)
{
    // Action defaults to 1. Rows with action 3 read back as STATISTICS_ACTION_CREATE, and the
    // point readers leave them out.
    return TargetRow{end - 60, end, action, size, 1};
}

std::vector<StatisticInfo> asVector(const std::list<StatisticInfo>& points)
{
    return std::vector<StatisticInfo>(points.begin(), points.end());
}

// A target folder from the test-image writer, with a statistics store in it.
class StatisticsReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::ImageWriter writer(dir_.path() + "/repo");
        folder_ = writer.writeTarget(TestSupport::TargetLayout());
        // The store path lies inside the written target folder, and no database exists until
        // createStore runs.
        db_ = folder_ + "/storage_statistics.db";
    }

    void createStore(int version = 3) { StatsFixture::createSchema(db_, version); }
    void addSources(const std::vector<SourceRow>& rows, int version = 3)
    {
        for (const SourceRow& r : rows) {
            StatsFixture::addSource(db_, version, r);
        }
    }
    void addTargets(const std::vector<TargetRow>& rows, int version = 3)
    {
        for (const TargetRow& r : rows) {
            StatsFixture::addTarget(db_, version, r);
        }
    }

    TestSupport::TempDir dir_;
    std::string folder_;
    std::string db_;
};

}  // namespace

TEST_F(StatisticsReadTest, MissingStoreClearsTheListAndSucceeds)
{
    // Every known range type succeeds on a missing store and empties a list that was not empty,
    // and no file is created.
    StorageStatistics stats(folder_);
    ASSERT_TRUE(stats.isValid());
    EXPECT_FALSE(stats.isDBExist());
    for (int type : {1, 2, 0}) {
        std::list<StatisticInfo> points{targetPoint(1, 1)};
        EXPECT_TRUE(stats.getDBSourceData({0, 10 * kDay, type}, points)) << type;
        EXPECT_TRUE(points.empty());
        points.push_back(targetPoint(1, 1));
        EXPECT_TRUE(stats.getDBTargetData({0, 10 * kDay, type}, points)) << type;
        EXPECT_TRUE(points.empty());
    }
    EXPECT_FALSE(TestSupport::pathExists(db_)) << "a reader created the store";
}

TEST_F(StatisticsReadTest, InvalidObjectAndUnknownRangeTypeFail)
{
    TestSupport::LogTail log;
    // An empty path gives an invalid object that logs an error when constructed and then fails
    // every query.
    StorageStatistics invalid("");
    EXPECT_TRUE(log.has("[err] backup/storage_statistics.cpp:")) << log.mine();
    EXPECT_TRUE(log.has("Error: StorageStatistics is invalid!, path:[]")) << log.mine();
    EXPECT_FALSE(invalid.isValid());
    EXPECT_FALSE(invalid.isDBExist());
    std::list<StatisticInfo> points;
    EXPECT_FALSE(invalid.getDBSourceData({0, kDay, 1}, points));
    EXPECT_FALSE(invalid.getDBTargetData({0, kDay, 2}, points));

    createStore();
    addSources({source(100, 1, 1, 1, 1)});
    addTargets({target(100, 1)});
    StorageStatistics stats(folder_);
    TestSupport::LogTail quiet;
    // On a real store, types 0, 3 and -1 fail without a log line, and the list stays empty.
    for (int type : {0, 3, -1}) {
        EXPECT_FALSE(stats.getDBSourceData({0, kDay, type}, points)) << type;
        EXPECT_FALSE(stats.getDBTargetData({0, kDay, type}, points)) << type;
    }
    EXPECT_EQ(quiet.mine(), "") << "an unknown range type fails without a log line";
    EXPECT_TRUE(points.empty());
}

// Source rows are given as offsets from the range start S; points likewise.
struct DayCase {
    const char* name;
    std::vector<SourceRow> rows;
    std::vector<StatisticInfo> points;
};

TEST_F(StatisticsReadTest, SourcePointsPerDayFromTheRangeStart)
{
    // In the first case, rows at 10 and 20000 share day one. Their counts are summed to new 1 + 4
    // = 5, modify 2 + 5 = 7 and remove 3 + 6 = 9, and the point takes time 20000 and size 600 from
    // the later row. The row at 200000 falls in the third 86400-second slice and stands alone.
    const std::vector<DayCase> cases = {
        {"the documented example",
         {source(10, 500, 1, 2, 3), source(20000, 600, 4, 5, 6), source(200000, 700, 7, 8, 9)},
         {sourcePoint(20000, 600, 5, 7, 9), sourcePoint(200000, 700, 7, 8, 9)}},
        {"86399 and 86400 are different days",
         {source(86399, 10, 1, 0, 0), source(86400, 20, 2, 0, 0)},
         {sourcePoint(86399, 10, 1, 0, 0), sourcePoint(86400, 20, 2, 0, 0)}},
        {"the start is in, the end and anything before are out",
         {source(-1, 1, 1, 1, 1), source(0, 2, 2, 0, 0), source(3 * kDay - 1, 3, 3, 0, 0),
          source(3 * kDay, 4, 4, 0, 0)},
         {sourcePoint(0, 2, 2, 0, 0), sourcePoint(3 * kDay - 1, 3, 3, 0, 0)}},
        {"a negative remove count is left out of the sum",
         {source(100, 1, 0, 0, -1), source(200, 2, 0, 0, 4), source(kDay + 5, 3, 0, 0, -1)},
         {sourcePoint(200, 2, 0, 0, 4), sourcePoint(kDay + 5, 3, 0, 0, 0)}},
        {"no rows in the range", {source(-kDay, 1, 1, 1, 1)}, {}},
    };
    // Today and a start after 2038: the bounds must not wrap at 32 bits.
    for (long long start : {1700000000LL, 4102444800LL}) {
        for (const DayCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(start));
            TestSupport::TempDir scratch;
            // Each case gets a fresh store, so no case sees the rows of another and equal end
            // times never clash on the primary key.
            db_ = scratch.path() + "/storage_statistics.db";
            createStore();
            for (SourceRow row : c.rows) {
                row.start += start;
                row.end += start;
                StatsFixture::addSource(db_, 3, row);
            }
            StorageStatistics stats(scratch.path());
            // A point already in the list must stay in front, because the reader appends rather
            // than replaces.
            const StatisticInfo earlier = targetPoint(7, 7);
            std::list<StatisticInfo> points{earlier};
            // Type 1 over three days: each point gathers the rows of one 86400-second slice
            // counted from start, not from midnight.
            ASSERT_TRUE(stats.getDBSourceData({start, start + 3 * kDay, 1}, points));
            std::vector<StatisticInfo> expected{earlier};
            for (StatisticInfo p : c.points) {
                p.time += start;
                expected.push_back(p);
            }
            EXPECT_EQ(asVector(points), expected);
        }
    }
}

TEST_F(StatisticsReadTest, TargetPointsPerDayLeaveTheCreationRowOut)
{
    const long long start = 4102444800LL;  // 2100-01-01
    createStore();
    // Rows outside the range and rows with action 3 give no point. Within a day the latest
    // remaining row gives the point: the first day yields 120, not the creation row's 999, and the
    // second day yields 140.
    addTargets({target(0, 0, 3), target(start - 5, 1), target(start + 10, 100), target(start + 20, 999, 3),
                target(start + 30, 120), target(start + kDay, 130, 3), target(start + kDay + 1, 140),
                target(start + 2 * kDay, 150)});
    StorageStatistics stats(folder_);
    std::list<StatisticInfo> points;
    ASSERT_TRUE(stats.getDBTargetData({start, start + 2 * kDay, 1}, points));
    EXPECT_EQ(asVector(points),
              (std::vector<StatisticInfo>{targetPoint(start + 30, 120), targetPoint(start + kDay + 1, 140)}));
}

TEST_F(StatisticsReadTest, SourcePointsAroundARangeUseLocalCalendarDays)
{
    // Five hours behind UTC: the evening row below is already the next day in UTC.
    StatsFixture::ScopedTimeZone zone("EST5");
    using StatsFixture::localTime;
    // Both bounds are at local midnight, so the day before runs from 9 January 00:00 to 10 January
    // 00:00 local time.
    const long long start = localTime(2100, 1, 10);
    const long long end = localTime(2100, 1, 12);
    const long long morning = localTime(2100, 1, 9, 10);
    const long long evening = localTime(2100, 1, 9, 22);
    const long long after1 = localTime(2100, 1, 12, 1);
    const long long after2 = localTime(2100, 1, 12, 23);
    createStore();
    // The 7 January and 13 January rows lie outside both days, and the 11 January row lies inside
    // the range, so none of them may count.
    addSources({source(localTime(2100, 1, 7, 12), 50, 9, 9, 9), source(morning, 100, 1, 2, -1),
                source(evening, 110, 3, 4, 5), source(localTime(2100, 1, 11), 200, 50, 50, 50),
                source(after1, 300, 1, 1, 1), source(after2, 310, 2, 2, -1),
                source(localTime(2100, 1, 13, 12), 400, 60, 60, 60)});

    StorageStatistics stats(folder_);
    std::list<StatisticInfo> points;
    ASSERT_TRUE(stats.getDBSourceData({start, end, 2}, points));
    ASSERT_EQ(points.size(), 2u);
    const StatisticInfo before = points.front();
    const StatisticInfo after = points.back();
    // Both rows of 9 January count, the negative remove count too; the time and
    // size come from one row of that day.
    EXPECT_EQ(before.newCount, 4);
    EXPECT_EQ(before.modifyCount, 6);
    EXPECT_EQ(before.removeCount, 4);
    EXPECT_TRUE((before.time == morning && before.sourceSize == 100) ||
                (before.time == evening && before.sourceSize == 110))
        << before.time;
    // The day from the end sums the 01:00 and 23:00 rows: new 1 + 2, modify 1 + 2, and remove 1 +
    // -1 = 0.
    EXPECT_EQ(after.newCount, 3);
    EXPECT_EQ(after.modifyCount, 3);
    EXPECT_EQ(after.removeCount, 0);
    EXPECT_TRUE((after.time == after1 && after.sourceSize == 300) || (after.time == after2 && after.sourceSize == 310))
        << after.time;
    // Source points carry no target size and a compressRatio of -1.0.
    EXPECT_EQ(before.targetSize, 0);
    EXPECT_EQ(before.compressRatio, -1.0);
    EXPECT_EQ(after.compressRatio, -1.0);
}

TEST_F(StatisticsReadTest, PointsAroundARangeAreZeroWhereNothingIsFound)
{
    // Under UTC, local days line up with 86400-second slices of the epoch.
    StatsFixture::ScopedTimeZone zone("UTC0");
    const long long start = 4102444800LL;
    createStore();
    addSources({source(start + 100, 5, 1, 1, 1)});
    addTargets({target(start + 100, 5), target(start + kDay + 50, 6, 3)});
    StorageStatistics stats(folder_);

    const StatisticInfo earlier = targetPoint(7, 7);
    std::list<StatisticInfo> points{earlier};
    ASSERT_TRUE(stats.getDBSourceData({start, start + kDay, 2}, points));
    // The only source row lies inside the range, so both sides still give a default StatisticInfo,
    // appended after the existing point.
    EXPECT_EQ(asVector(points), (std::vector<StatisticInfo>{earlier, StatisticInfo(), StatisticInfo()}));

    points = {earlier};
    // The only target row on the end day has action 3, so that side is a default point as well.
    ASSERT_TRUE(stats.getDBTargetData({start, start + kDay, 2}, points));
    EXPECT_EQ(asVector(points), (std::vector<StatisticInfo>{earlier, StatisticInfo(), StatisticInfo()}))
        << "the creation row after the range is no point";
}

TEST_F(StatisticsReadTest, TargetPointsAroundARangeTakeEachDaysLatestRow)
{
    StatsFixture::ScopedTimeZone zone("EST5");
    using StatsFixture::localTime;
    const long long start = localTime(2100, 3, 10);
    const long long end = localTime(2100, 3, 12);
    createStore();
    // On the day before, the 22:00 row of size 20 is the latest counted one, because the later
    // 23:00 row has action 3. On the end day the 21:00 row of size 70 is the latest.
    addTargets({target(localTime(2100, 3, 8, 12), 5), target(localTime(2100, 3, 9, 1), 10),
                target(localTime(2100, 3, 9, 22), 20), target(localTime(2100, 3, 9, 23), 999, 3),
                target(localTime(2100, 3, 11), 50), target(localTime(2100, 3, 12, 2), 60),
                target(localTime(2100, 3, 12, 21), 70), target(localTime(2100, 3, 13), 80)});
    StorageStatistics stats(folder_);
    std::list<StatisticInfo> points;
    ASSERT_TRUE(stats.getDBTargetData({start, end, 2}, points));
    EXPECT_EQ(asVector(points), (std::vector<StatisticInfo>{targetPoint(localTime(2100, 3, 9, 22), 20),
                                                            targetPoint(localTime(2100, 3, 12, 21), 70)}));
}

TEST_F(StatisticsReadTest, ReadersLeaveTheStoreUntouched)
{
    // A version 2 store checks that readers never upgrade the schema; the file bytes and the
    // folder listing are compared after every read.
    createStore(2);
    addSources({source(1000, 1, 1, 1, 1), source(2000, 2, 2, 2, 2)}, 2);
    addTargets({target(1000, 1)}, 2);
    const std::string before = TestSupport::readFileBytes(db_);
    const std::vector<std::string> tree = TestSupport::listTree(folder_);

    StorageStatistics stats(folder_);
    std::list<StatisticInfo> points;
    for (int type : {1, 2}) {
        EXPECT_TRUE(stats.getDBSourceData({0, 5000, type}, points));
        EXPECT_TRUE(stats.getDBTargetData({0, 5000, type}, points));
    }
    std::vector<StatisticSourceDBRecord> sources;
    EXPECT_TRUE(stats.getDBLastSourceRecords(0, sources));
    int version = 0;
    EXPECT_TRUE(stats.getDBVersion(version));
    EXPECT_EQ(version, 2) << "readers never upgrade";
    EXPECT_EQ(TestSupport::readFileBytes(db_), before);
    EXPECT_EQ(TestSupport::listTree(folder_), tree);
}

TEST_F(StatisticsReadTest, DamagedStoreFailsTheQuery)
{
    createStore();
    addSources({source(1000, 1, 1, 1, 1)});
    // Changing the first byte breaks the SQLite file header, so prepare fails with "file is not a
    // database".
    TestSupport::flipByte(db_, 0);
    StorageStatistics stats(folder_);
    for (int type : {1, 2}) {
        TestSupport::LogTail log;
        std::list<StatisticInfo> points;
        EXPECT_FALSE(stats.getDBSourceData({0, 5000, type}, points)) << type;
        EXPECT_FALSE(stats.getDBTargetData({0, 5000, type}, points)) << type;
        EXPECT_TRUE(points.empty());
        EXPECT_TRUE(log.has("Error: sqlite3_prepare_v2 for statistics DB query failed (file is not a database)"))
            << log.mine();
    }
}

// The record readers adapt to the stored schema.
TEST_F(StatisticsReadTest, RecordReadersOnEverySchemaVersion)
{
    // The same rows go into each schema. Columns an older schema lacks read back as 0, and queries
    // by version id return nothing on schema 1.
    for (int version : {1, 2, 3}) {
        SCOPED_TRACE("schema " + std::to_string(version));
        TestSupport::TempDir scratch;
        db_ = scratch.path() + "/storage_statistics.db";
        createStore(version);
        addSources({SourceRow{1, 100, 11, 1, 2, 3, 4, 5, "a", 7, 70, 700},
                    SourceRow{2, 200, 22, 6, 7, 8, 9, 10, "b", 8, 80, 800},
                    SourceRow{3, 300, 33, 11, 12, 13, 14, -1, "c", 8, 90, 900}},
                   version);
        addTargets({TargetRow{1, 100, 1, 1000, 7}, TargetRow{2, 200, 2, 2000, 8}, TargetRow{3, 300, 1, 3000, 8},
                    TargetRow{0, 0, 3, 0, 0}},
                   version);
        StorageStatistics stats(scratch.path());

        int stored = 0;
        ASSERT_TRUE(stats.getDBVersion(stored));
        EXPECT_EQ(stored, version);

        std::vector<StatisticSourceDBRecord> sources;
        // Asking for 2 returns the two rows with the latest end times, oldest first, and the -1
        // remove count reads back unchanged.
        ASSERT_TRUE(stats.getDBLastSourceRecords(2, sources));
        ASSERT_EQ(sources.size(), 2u);
        EXPECT_EQ(sources[0].endTime, 200);
        EXPECT_EQ(sources[1].endTime, 300);
        EXPECT_EQ(sources[1].startTime, 3);
        EXPECT_EQ(sources[1].sourceFile.sourceSize, 33);
        EXPECT_EQ(sources[1].sourceFile.total, 11);
        EXPECT_EQ(sources[1].sourceFile.modify, 12);
        EXPECT_EQ(sources[1].sourceFile.newCount, 13);
        EXPECT_EQ(sources[1].sourceFile.unchange, 14);
        EXPECT_EQ(sources[1].sourceFile.remove, -1);
        EXPECT_EQ(sources[1].fileSizeDistribution, "c");
        EXPECT_EQ(sources[1].versionId, version >= 2 ? 8 : 0);
        EXPECT_EQ(sources[1].sourceFile.compressSize, version >= 3 ? 90 : 0);
        EXPECT_EQ(sources[1].sourceFile.uncompressSize, version >= 3 ? 900 : 0);

        StatisticSourceDBRecord last;
        ASSERT_TRUE(stats.getDBLastoneSourceRecord(last));
        EXPECT_EQ(last.endTime, 300);

        std::vector<StatisticTargetDBRecord> targets;
        // A count of 0 returns every row whose action is in the list, sorted by end time: the
        // creation row at end 0 comes first, and the action 2 row is left out.
        ASSERT_TRUE(stats.getDBLastTargetRecords(0, {static_cast<STATISTICS_ACTION_TYPE>(1), STATISTICS_ACTION_CREATE},
                                                 targets));
        ASSERT_EQ(targets.size(), 3u);
        EXPECT_EQ(targets[0].endTime, 0);
        EXPECT_EQ(targets[0].actionType, STATISTICS_ACTION_CREATE);
        EXPECT_EQ(targets[1].endTime, 100);
        EXPECT_EQ(targets[2].endTime, 300);
        EXPECT_EQ(targets[2].targetSize, 3000);
        EXPECT_EQ(targets[2].versionId, version >= 2 ? 8 : 0);

        StatisticTargetDBRecord lastTarget;
        // Only action 2 is asked for, so the row ending at 200 counts as the last.
        ASSERT_TRUE(stats.getDBLastoneTargetRecord({static_cast<STATISTICS_ACTION_TYPE>(2)}, lastTarget));
        EXPECT_EQ(lastTarget.endTime, 200);

        std::vector<StatisticSourceDBRecord> byVersion;
        std::vector<StatisticTargetDBRecord> targetsByVersion;
        // Version id 8 matches the rows ending at 200 and 300 on schemas 2 and 3.
        ASSERT_TRUE(stats.getDBSourceRecordByVID(8, byVersion));
        ASSERT_TRUE(stats.getDBTargetRecordByVID(8, targetsByVersion));
        if (version == 1) {
            EXPECT_TRUE(byVersion.empty());
            EXPECT_TRUE(targetsByVersion.empty());
        } else {
            ASSERT_EQ(byVersion.size(), 2u);
            EXPECT_EQ(byVersion[0].endTime, 200);
            EXPECT_EQ(byVersion[1].endTime, 300);
            EXPECT_EQ(byVersion[1].sourceFile.compressSize, 0) << "not read by version id";
            ASSERT_EQ(targetsByVersion.size(), 2u);
            EXPECT_EQ(targetsByVersion[0].endTime, 200);
        }
    }
}

TEST_F(StatisticsReadTest, RecordReadersFailWithoutAStore)
{
    // Without a store the record readers fail, log nothing and create no file, unlike the point
    // readers, which succeed in that case.
    StorageStatistics stats(folder_);
    TestSupport::LogTail log;
    std::vector<StatisticSourceDBRecord> sources;
    std::vector<StatisticTargetDBRecord> targets;
    EXPECT_FALSE(stats.getDBLastSourceRecords(0, sources));
    EXPECT_FALSE(stats.getDBLastTargetRecords(0, {}, targets));
    EXPECT_FALSE(stats.getDBSourceRecordByVID(1, sources));
    EXPECT_FALSE(stats.getDBTargetRecordByVID(1, targets));
    EXPECT_EQ(log.mine(), "");
    EXPECT_FALSE(TestSupport::pathExists(db_));
}
