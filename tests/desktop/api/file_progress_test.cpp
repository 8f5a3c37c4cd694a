// The percentages of a copy: the running total over entries, the repeated
// percentage of a new entry's first report, the single 100, and the counters
// cleared by closeProgress and by a cancel.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>
#include <string>
#include <vector>

#include "desktop/api/file_progress.h"
#include "ovrededup/protocol/cancel_signal.h"

namespace {

// Tests for FileProgress that feed update calls with growing byte counts and compare the integer
// percentages sent on sigUpdateValue. Each check uses a fresh FileProgress, except where it tests
// that closeProgress or slotCancel cleared the counters, which needs the same object. The cancel
// test also relies on the process-wide CancelSignal handler.
struct Call {
    std::string path;
    qint64 done;
};

// Takes the first argument of each recorded emission as an int, in emission order.
std::vector<int> emitted(const QSignalSpy& spy)
{
    std::vector<int> out;
    for (const QList<QVariant>& args : spy) {
        out.push_back(args.at(0).toInt());
    }
    return out;
}

// The spy is attached before the first call, so only this batch's emissions are returned, and
// every update call is expected to return true.
std::vector<int> run(FileProgress& progress, const std::vector<Call>& calls, qint64 total)
{
    QSignalSpy spy(&progress, &FileProgress::sigUpdateValue);
    for (const Call& c : calls) {
        EXPECT_TRUE(progress.update(c.path, 100, c.done, total));
    }
    return emitted(spy);
}

}  // namespace

TEST(FileProgressTest, PercentagesOfAWholeCopy)
{
    struct Case {
        const char* what;
        std::vector<Call> calls;
        qint64 total;
        std::vector<int> expected;
    };
    // Worked example for "two entries" with a total of 200: a:0 gives 0 and a:40 gives 40/200=20.
    // b:0 repeats 20, and b:60 gives (40+60)/200=50. In "repeated last report", 4096/108197
    // truncates to 3, and 4096+104101 reaches the total, so the result is 100.
    const std::vector<Case> cases = {
        {"two entries", {{"a", 0}, {"a", 40}, {"b", 0}, {"b", 60}}, 200, {0, 20, 20, 50}},
        {"no bytes to copy", {{"a", 0}}, 0, {100}},
        {"reaches the total", {{"a", 0}, {"a", 50}, {"a", 100}}, 100, {0, 50, 100}},
        // The restore may repeat its last report after the total was reached,
        // and an entry's report may carry bytes of the entries before it.
        {"repeated last report", {{"d", 4096}, {"f", 0}, {"f", 104101}, {"f", 104101}}, 108197, {3, 3, 100, 100}},
        {"never falls back", {{"a", 0}, {"a", 100}, {"b", 0}, {"b", 10}}, 100, {0, 100, 100, 110}},
        {"beyond the total", {{"a", 0}, {"a", 150}}, 100, {0, 150}},
        {"a new entry with bytes done", {{"a", 30}, {"b", 30}}, 100, {30, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileProgress progress;
        EXPECT_EQ(run(progress, c.calls, c.total), c.expected);
    }
}

TEST(FileProgressTest, OneHundredExactlyOnceAtTheEnd)
{
    FileProgress progress;
    run(progress, {{"a", 0}, {"a", 40}}, 100);
    // Created after the updates, so it records only what closeProgress sends.
    QSignalSpy values(&progress, &FileProgress::sigUpdateValue);
    progress.closeProgress();
    EXPECT_EQ(emitted(values), (std::vector<int>{100}));

    // After the counters were cleared a new copy starts from nothing.
    EXPECT_EQ(run(progress, {{"a", 0}, {"a", 25}}, 100), (std::vector<int>{0, 25}));

    FileProgress done;
    run(done, {{"a", 0}, {"a", 100}}, 100);
    QSignalSpy none(&done, &FileProgress::sigUpdateValue);
    done.closeProgress();
    // The second close below sends 100 because the first close reset the stored percentage.
    EXPECT_EQ(none.count(), 0) << "100 was already sent";
    done.closeProgress();
    EXPECT_EQ(emitted(none), (std::vector<int>{100})) << "the percentage was cleared by the first close";
}

TEST(FileProgressTest, ErrorsPassThroughEvenEmpty)
{
    FileProgress progress;
    QSignalSpy errors(&progress, &FileProgress::sigCopyError);
    // An empty text with ERR_NONE is still forwarded, not filtered out.
    progress.raiseError(QString(), OVRE::Backup::ERR_NONE);
    progress.raiseError(QStringLiteral("x"), OVRE::Backup::ERR_AUTH_EXPIRED);
    ASSERT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.at(0).at(0).toString(), QString());
    EXPECT_EQ(errors.at(0).at(1).toInt(), 0);
    EXPECT_EQ(errors.at(1).at(1).toInt(), 2107) << "the code goes with the text";
}

TEST(FileProgressTest, CancelClearsTheCountersAndLeavesTheProcessAlive)
{
    ASSERT_TRUE(Protocol::CancelSignal::install());
    // Drops any cancel left pending by earlier tests, so takePending reflects only slotCancel.
    Protocol::CancelSignal::clearPending();
    FileProgress progress;
    run(progress, {{"a", 0}, {"a", 60}}, 100);
    progress.slotCancel();
    EXPECT_TRUE(Protocol::CancelSignal::takePending()) << "recorded for the restore to take";
    // Reporting 10 yields 10 rather than 70, which shows the earlier 60 was cleared.
    EXPECT_EQ(run(progress, {{"a", 10}}, 100), (std::vector<int>{10}));
}
