/*
 * Tests ProgressDownload, the progress sink used during downloads: it counts transferred bytes
 * against a total and passes reports, with the current entry's name and size, to a settable hook
 * whose answer it returns. Unforced transfers report only after more than a hundred calls or more
 * than kReportBytes bytes since the last report, forced ones at once. The fixture records each
 * hook call as a Report and answers with a switchable flag. The remaining interface methods are
 * checked to answer with fixed values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovrededup/session/progress_download.h"

using Protocol::ProgressDownload;

namespace {

// One hook call's arguments, compared field by field so whole vectors of reports can be checked
// with EXPECT_EQ.
struct Report {
    std::string name;
    long long size;
    long long transferred;
    long long total;
    bool operator==(const Report& o) const
    {
        return name == o.name && size == o.size && transferred == o.transferred && total == o.total;
    }
};

// Lets gtest print a Report when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << "{" << r.name << ", " << r.size << ", " << r.transferred << ", " << r.total << "}";
}

class ProgressDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records every report and returns answer, which a test sets to false to see how a refusal
        // reaches the caller.
        sink.setProgressHook([this](const std::string& name, long long size, long long done, long long total) {
            reports.push_back({name, size, done, total});
            return answer;
        });
    }

    ProgressDownload sink;
    std::vector<Report> reports;
    bool answer = true;
};

TEST_F(ProgressDownloadTest, NothingIsCountedWithoutATotal)
{
    // With no total set, an unforced transfer stays silent, and the forced one shows zero
    // transferred, so the five bytes were never counted.
    sink.AddTransfer(5, false);
    EXPECT_TRUE(reports.empty());
    // A forced report still reaches the hook, with nothing transferred.
    sink.AddTransfer(5, true);
    EXPECT_EQ(reports, (std::vector<Report>{{"", 0, 0, 0}}));
}

TEST_F(ProgressDownloadTest, ReportAfterMoreThanAHundredCalls)
{
    // SetCurData reports at once with nothing transferred; then 100 one-byte transfers stay silent
    // and the 101st reports 101.
    sink.AddTotal(1000, false);
    ASSERT_TRUE(sink.SetCurData("a/f", 200));
    EXPECT_EQ(reports, (std::vector<Report>{{"a/f", 200, 0, 1000}}));
    for (int i = 0; i < 100; ++i) {
        sink.AddTransfer(1, false);
    }
    EXPECT_EQ(reports.size(), 1u);
    sink.AddTransfer(1, false);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back(), (Report{"a/f", 200, 101, 1000}));
    // The counters start afresh after a report.
    for (int i = 0; i < 100; ++i) {
        sink.AddTransfer(1, false);
    }
    EXPECT_EQ(reports.size(), 2u);
    // After another 100 silent calls, a forced zero-byte transfer reports the running total of
    // 201, so only the call counter restarts, not the transferred sum.
    sink.AddTransfer(0, true);
    EXPECT_EQ(reports.back().transferred, 201);
}

TEST_F(ProgressDownloadTest, ReportAfterMoreThanTenMebibytes)
{
    const unsigned long long limit = ProgressDownload::kReportBytes;
    ASSERT_EQ(limit, 10485760u);
    sink.AddTotal(4 * limit, false);

    // Together these reach exactly 10485760 bytes, which is not yet beyond the limit; one more
    // byte reports 10485761.
    sink.AddTransfer(limit - 1, false);
    sink.AddTransfer(1, false);
    EXPECT_TRUE(reports.empty()) << "exactly the limit is not yet due";
    sink.AddTransfer(1, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back().transferred, static_cast<long long>(limit + 1));

    // A single transfer of limit+1 bytes is enough for the next report at 2*limit+2, so the byte
    // counter restarts after each report.
    sink.AddTransfer(limit + 1, false);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().transferred, static_cast<long long>(2 * limit + 2));
}

TEST_F(ProgressDownloadTest, BytesBeyondTheTotalAreNotCounted)
{
    // With a total of 10, the first two transfers are counted (8, then 16, already past the
    // total), and the third is dropped because the count no longer stays below it.
    sink.AddTotal(10, true);
    sink.AddTransfer(8, true);
    sink.AddTransfer(8, true);
    // Counted while below the total: 16, then nothing more.
    sink.AddTransfer(8, true);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].transferred, 8);
    EXPECT_EQ(reports[1].transferred, 16);
    EXPECT_EQ(reports[2].transferred, 16);
}

TEST_F(ProgressDownloadTest, NewEntryResetsTransferredButKeepsPending)
{
    sink.AddTotal(100000, false);
    sink.SetCurData("one", 10);
    sink.AddTransfer(7, false);
    // Switching to "two" reports 0 transferred, yet the 7 bytes still pending from "one" come out
    // with the next 3 as 10.
    sink.SetCurData("two", 20);
    EXPECT_EQ(reports.back(), (Report{"two", 20, 0, 100000}));
    sink.AddTransfer(3, true);
    EXPECT_EQ(reports.back(), (Report{"two", 20, 10, 100000}));
}

TEST_F(ProgressDownloadTest, RefusingHookIsCalledAgainLater)
{
    answer = false;
    sink.AddTotal(100, false);
    // The refusal is returned from SetCurData but does not stop later forced reports: three hook
    // calls, with 10 transferred at the end.
    EXPECT_FALSE(sink.SetCurData("f", 5));
    sink.AddTransfer(5, true);
    sink.AddTransfer(5, true);
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.back().transferred, 10);

    // Without a hook the counters still run.
    sink.setProgressHook(nullptr);
    EXPECT_FALSE(sink.getProgressHook());
    sink.AddTransfer(5, true);
    // Without a hook SetCurData returns true and no report is recorded.
    EXPECT_TRUE(sink.SetCurData("g", 1));
    EXPECT_EQ(reports.size(), 3u);
}

TEST(ProgressDownload, BucketDownloadedHook)
{
    ProgressDownload sink;
    // Without a hook the call answers true; with one it returns the hook's answer, here the
    // negation of its argument.
    EXPECT_TRUE(sink.SetBucketDownloaded(true));
    std::vector<bool> seen;
    sink.setBucketDownloadedHook([&](bool downloaded) {
        seen.push_back(downloaded);
        return !downloaded;
    });
    EXPECT_FALSE(sink.SetBucketDownloaded(true));
    EXPECT_TRUE(sink.SetBucketDownloaded(false));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(ProgressDownload, IgnoredOperationsAnswerAsExpected)
{
    ProgressDownload sink;
    OVRE::Backup::PROGRESS_RESULT_TYPE type = OVRE::Backup::PROGRESS_RESULT_PARTIAL;
    EXPECT_EQ(sink.Init(7, 99), 0);
    EXPECT_TRUE(sink.Start(""));
    EXPECT_TRUE(sink.SetResult(OVRE::Backup::PROGRESS_RESULT_FAILED, "3"));
    EXPECT_EQ(sink.SetResult(OVRE::Backup::PROGRESS_RESULT_FAILED, OVRE::Backup::ProgressResultError()), 0);
    // GetResult leaves the passed type untouched, as the check right after it shows.
    EXPECT_EQ(sink.GetResult(type), 0);
    EXPECT_EQ(type, OVRE::Backup::PROGRESS_RESULT_PARTIAL);
    EXPECT_EQ(sink.SetVersion(3), 0);
    EXPECT_EQ(sink.SetOptional("x"), 0);
    EXPECT_EQ(sink.GetStartTime(), 0);
    EXPECT_TRUE(sink.End(false));
    EXPECT_TRUE(sink.SetCurShare("/share"));
    EXPECT_TRUE(sink.SetShareResult(OVRE::Backup::PROGRESS_RESULT_SUCCESS));
    EXPECT_TRUE(sink.SetAppActionPercentage(5));
    EXPECT_TRUE(sink.CleanTotalProgressSize());
}

}  // namespace
