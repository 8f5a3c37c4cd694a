// The version window on a real controller thread: targets of 1, 7 and 30
// versions, previous and next steps across the window's edges, date picks
// (a day of three versions, a day without any, versions at midnight), the
// calendar's months, and versions whose file list is missing or damaged,
// stepped to or copied from.

#include <unistd.h>

#include <QTime>

#include "controller_fixture.h"
#include "desktop/shell/core/error_messages.h"
#include "support_qt/print_qstring.h"

using namespace ControllerTest;
using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

constexpr int64_t kDay = 86400;

// `count` complete versions a day apart (ids 1..count, oldest first); each
// holds docs/a/b/v<id>.txt and a file at the share's root.
TargetLayout daily(const std::string& id, int count)
{
    TargetLayout t;
    t.id = id;
    for (int v = 1; v <= count; ++v) {
        VersionLayout version = VersionLayout::make(v, "Complete", kTimeBase + v * kDay);
        version.shares = {ShareLayout::make("docs", {EntryLayout::folder("a"), EntryLayout::folder("a/b"),
                                                   EntryLayout::file("a/b/v" + std::to_string(v) + ".txt", "x"),
                                                   EntryLayout::file("top.txt", "t")})};
        t.versions.push_back(version);
    }
    return t;
}

QDateTime versionTime(int id)
{
    return timeOf(kTimeBase + id * kDay);
}

class VersionWindowTest : public ControllerTestBase {
protected:
    // Steps once and gives the version shown and both flags.
    struct Shown {
        QDateTime time;
        bool next;
        bool previous;
    };
    Shown step(bool previous)
    {
        previous ? goPrevious() : goNext();
        const Answer a = only("sigVersionChanged");
        return {a.entry.versionTime, a.entry.hasNextVersion, a.entry.hasPreviousVersion};
    }
};

}  // namespace

TEST_F(VersionWindowTest, OneVersionShowsItWithBothButtonsOff)
{
    open(write(daily("one", 1)));
    EXPECT_EQ(lastSignals(),
              (std::vector<std::string>{"sigOpenDBDone", "sigSetRoot", "sigSetSelectedDate", "sigSetCalendarPage",
                                        "sigVersionChanged", "sigPathChanged", "sigSetTypeButtons"}));
    const Answer done = only("sigOpenDBDone");
    EXPECT_TRUE(done.first);
    EXPECT_FALSE(done.second);
    const Answer version = only("sigVersionChanged");
    EXPECT_EQ(version.entry.versionTime, versionTime(1));
    EXPECT_FALSE(version.entry.hasNextVersion);
    EXPECT_FALSE(version.entry.hasPreviousVersion);
    EXPECT_TRUE(version.entry.fileResult.path.isEmpty());
    EXPECT_EQ(names(version.entry.fileResult), (std::vector<std::string>{"docs"}));
    EXPECT_EQ(only("sigPathChanged").entry.versionTime, versionTime(1));
    EXPECT_EQ(only("sigSetSelectedDate").date, versionTime(1).date());
    const Answer calendar = only("sigSetCalendarPage");
    EXPECT_EQ(calendar.dates, QList<QDate>{versionTime(1).date()});
    EXPECT_EQ(calendar.date, versionTime(1).date());
    EXPECT_EQ(only("sigSetTypeButtons").text, QStringLiteral("local"));
    const Answer tree = only("sigSetRoot");
    ASSERT_EQ(tree.entries.size(), 1);
    EXPECT_TRUE(tree.entries[0].versionTime.isNull());
    EXPECT_EQ(names(tree.entries[0].fileResult), (std::vector<std::string>{"docs"}));
}

TEST_F(VersionWindowTest, SevenVersionsWalkToTheOldestAndBack)
{
    open(write(daily("seven", 7)));
    const Answer opened = only("sigVersionChanged");
    EXPECT_EQ(opened.entry.versionTime, versionTime(7));
    EXPECT_FALSE(opened.entry.hasNextVersion);
    EXPECT_TRUE(opened.entry.hasPreviousVersion);
    for (int id = 6; id >= 1; --id) {
        SCOPED_TRACE(id);
        const Shown shown = step(true);
        EXPECT_EQ(shown.time, versionTime(id));
        EXPECT_TRUE(shown.next);
        EXPECT_EQ(shown.previous, id != 1);
    }
    for (int id = 2; id <= 7; ++id) {
        SCOPED_TRACE(id);
        const Shown shown = step(false);
        EXPECT_EQ(shown.time, versionTime(id));
        EXPECT_EQ(shown.next, id != 7);
        EXPECT_TRUE(shown.previous);
    }
}

TEST_F(VersionWindowTest, ThirtyVersionsStepPastTheTrimmedWindowBothWays)
{
    open(write(daily("thirty", 30)));
    // Twenty steps back pass the window's edge four times and trim it.
    for (int id = 29; id >= 10; --id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(step(true).time, versionTime(id));
    }
    // Forward again: the trimmed newer versions are fetched once more.
    for (int id = 11; id <= 30; ++id) {
        SCOPED_TRACE(id);
        const Shown shown = step(false);
        EXPECT_EQ(shown.time, versionTime(id));
        EXPECT_EQ(shown.next, id != 30);
        EXPECT_TRUE(shown.previous);
    }
}

// Versions one second apart, more of them than the window holds, so that
// the steps ask for older and newer ones at its ends: each step shows the
// version one second older or newer.
TEST_F(VersionWindowTest, StepsReachEveryVersionOfATargetTakenOneSecondApart)
{
    TargetLayout t = daily("seconds", 12);
    std::vector<QDateTime> times;
    for (VersionLayout& v : t.versions) {
        v.timestamp = kTimeBase + v.id;
        times.push_back(timeOf(*v.timestamp));
    }
    open(write(t));
    expectStepsThroughEveryVersion(times, [this](bool previous) {
        previous ? goPrevious() : goNext();
        return only("sigVersionChanged").entry;
    });
}

TEST_F(VersionWindowTest, AVersionStepListsTheSameFolderAndItsTreeLevels)
{
    open(write(daily("tree", 3)));
    updatePath(QStringLiteral("docs/a/b"));
    const Answer path = only("sigPathChanged");
    EXPECT_EQ(path.entry.versionTime, versionTime(3));
    EXPECT_EQ(names(path.entry.fileResult), (std::vector<std::string>{"v3.txt"}));
    EXPECT_FALSE(path.entry.hasNextVersion);
    EXPECT_FALSE(path.entry.hasPreviousVersion);

    goPrevious();
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigSetRoot", "sigVersionChanged"}));
    EXPECT_EQ(names(only("sigVersionChanged").entry.fileResult), (std::vector<std::string>{"v2.txt"}));
    const QList<DataEntry> levels = only("sigSetRoot").entries;
    ASSERT_EQ(levels.size(), 4);
    const std::vector<std::vector<std::string>> expected = {{"docs"}, {"a"}, {"b"}, {}};
    const QStringList paths = {"", "docs", "docs/a", "docs/a/b"};
    for (int i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(levels[i].fileResult.path, paths[i]);
        EXPECT_EQ(names(levels[i].fileResult), expected[static_cast<size_t>(i)]);
        EXPECT_TRUE(levels[i].versionTime.isNull());
    }
}

TEST_F(VersionWindowTest, ADatePickShowsThatDaysNewestVersion)
{
    // Thirty daily versions, and on day 15 two more later that day.
    TargetLayout t = daily("days", 30);
    const QDateTime day15 = versionTime(15);
    const int64_t noon = timeOf(kTimeBase + 15 * kDay).date().startOfDay().toSecsSinceEpoch() + 12 * 3600;
    const int64_t evening = noon + 6 * 3600;
    for (int64_t at : {noon, evening}) {
        if (timeOf(at).date() != day15.date() || at == kTimeBase + 15 * kDay) {
            GTEST_SKIP() << "the local day of version 15 leaves no room for two more";
        }
    }
    for (int64_t at : {noon, evening}) {
        VersionLayout v = VersionLayout::make(0, "Complete", at);
        v.shares = {ShareLayout::make("docs", {EntryLayout::file("top.txt", "t")})};
        t.versions.push_back(v);
    }
    open(write(t));

    pickDate(day15.date());
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigSetRoot", "sigVersionChanged", "sigDateSelectValid"}));
    const Answer picked = only("sigVersionChanged");
    const QDateTime newestOfDay = timeOf(std::max({noon, evening, kTimeBase + 15 * kDay}));
    EXPECT_EQ(picked.entry.versionTime, newestOfDay);
    EXPECT_TRUE(picked.entry.hasNextVersion);
    EXPECT_TRUE(picked.entry.hasPreviousVersion);
    const Answer valid = only("sigDateSelectValid");
    EXPECT_EQ(valid.date, day15.date());
    EXPECT_TRUE(valid.first);

    // The day's older versions come next, in time order.
    std::vector<int64_t> sameDay = {noon, evening, kTimeBase + 15 * kDay};
    std::sort(sameDay.rbegin(), sameDay.rend());
    EXPECT_EQ(step(true).time, timeOf(sameDay[1]));
    EXPECT_EQ(step(true).time, timeOf(sameDay[2]));
    // Newer across the window's edge: five newer versions were fetched with
    // the pick, the sixth step needs another batch.
    step(false);
    step(false);
    for (int id = 16; id <= 23; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(step(false).time, versionTime(id));
    }
}

TEST_F(VersionWindowTest, ADayWithoutVersionsChangesNothing)
{
    open(write(daily("gap", 7)));
    goPrevious();
    const QDate empty = versionTime(7).date().addDays(10);
    pickDate(empty);
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigDateSelectValid"}));
    const Answer answer = only("sigDateSelectValid");
    EXPECT_EQ(answer.date, empty);
    EXPECT_FALSE(answer.first);
    // The next step starts from the version shown before the pick.
    EXPECT_EQ(step(true).time, versionTime(5));
}

TEST_F(VersionWindowTest, CalendarMonthsListEachDayOnce)
{
    TargetLayout t = daily("months", 3);
    VersionLayout twin = VersionLayout::make(0, "Complete", kTimeBase + 2 * kDay + 60);
    twin.shares = {ShareLayout::make("docs", {})};
    t.versions.push_back(twin);
    open(write(t));
    const QDate first = versionTime(1).date();
    request([first](GlobalConnector* bus) { emit bus->sigCalendarPageChange(first.year(), first.month()); });
    const Answer page = only("sigSetCalendarPage");
    EXPECT_EQ(page.date, QDate(first.year(), first.month(), 1));
    QList<QDate> expected;
    for (int id = 3; id >= 1; --id) {
        const QDate d = versionTime(id).date();
        if (d.month() == first.month() && (expected.isEmpty() || expected.back() != d)) {
            expected << d;
        }
    }
    EXPECT_EQ(page.dates, expected);

    request([](GlobalConnector* bus) { emit bus->sigCalendarPageChange(2001, 2); });
    EXPECT_TRUE(only("sigSetCalendarPage").dates.isEmpty());
    EXPECT_EQ(only("sigSetCalendarPage").date, QDate(2001, 2, 1));
}

// Nightly schedules take versions at exactly midnight. A day is its own
// midnight up to the last second before the next one; a month likewise.
TEST_F(VersionWindowTest, AVersionAtMidnightBelongsToItsOwnDayAndMonth)
{
    const QDate apr28(2021, 4, 28), apr29(2021, 4, 29), apr30(2021, 4, 30), may1(2021, 5, 1);
    // Local times: 28 April 23:59:59, 29 and 30 April 00:00:00, 30 April
    // 23:59:59, 1 May 00:00:00.
    std::vector<QDateTime> times;
    TargetLayout t;
    t.id = "midnight";
    for (const QDateTime& at :
         {apr28.endOfDay(), apr29.startOfDay(), apr30.startOfDay(), apr30.endOfDay(), may1.startOfDay()}) {
        times.push_back(timeOf(at.toSecsSinceEpoch()));
        VersionLayout v = VersionLayout::make(0, "Complete", at.toSecsSinceEpoch());
        v.shares = {ShareLayout::make("docs", {EntryLayout::file("top.txt", "t")})};
        t.versions.push_back(v);
    }
    open(write(t));

    // Each pick shows the newest version of that day, then steps back to the
    // version before it.
    const struct {
        QDate day;
        QDateTime shown;
        QDateTime previous;  // invalid: the oldest version
    } picks[] = {
        {apr28, times[0], QDateTime()},
        {apr29, times[1], times[0]},
        {apr30, times[3], times[2]},
        {may1, times[4], times[3]},
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.day.toString(Qt::ISODate).toStdString());
        pickDate(pick.day);
        ASSERT_TRUE(only("sigDateSelectValid").first);
        const Answer shown = only("sigVersionChanged");
        EXPECT_EQ(iso(shown.entry.versionTime), iso(pick.shown));
        EXPECT_EQ(shown.entry.hasPreviousVersion, pick.previous.isValid());
        if (pick.previous.isValid()) {
            EXPECT_EQ(iso(step(true).time), iso(pick.previous));
        }
    }

    const struct {
        int month;
        QList<QDate> days;
    } pages[] = {
        {4, {apr30, apr29, apr28}},
        {5, {may1}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.month);
        request([&page](GlobalConnector* bus) { emit bus->sigCalendarPageChange(2021, page.month); });
        EXPECT_EQ(iso(only("sigSetCalendarPage").dates), iso(page.days));
    }
}

// A version whose file list is no database: the step fails with a message
// that names the list as damaged, and the controller keeps serving the
// version the user sees.
TEST_F(VersionWindowTest, ADamagedFileListKeepsTheVersionShown)
{
    TargetLayout t = daily("damaged", 7);
    t.versions[3].shares[0].fileList.file = DbFile::Garbage;  // version 4
    const QString folder = write(t);
    open(folder);
    const QString damaged = getErrorString(ERR_TARGET_BROKEN) + "<br>" +
                            (folder + "/Config/@Share/docs/4.db").toHtmlEscaped();
    updatePath(QStringLiteral("docs/a/b"));
    EXPECT_EQ(step(true).time, versionTime(6));
    EXPECT_EQ(step(true).time, versionTime(5));

    goPrevious();
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError"}));
    EXPECT_EQ(lastErrors(), QStringList{damaged});

    // Still version 5: its folder lists, and its neighbours are one step away.
    updatePath(QStringLiteral("docs/a/b"));
    const Answer path = only("sigPathChanged");
    EXPECT_EQ(path.entry.versionTime, versionTime(5));
    EXPECT_EQ(names(path.entry.fileResult), (std::vector<std::string>{"v5.txt"}));
    EXPECT_EQ(step(false).time, versionTime(6));

    // A date pick onto the damaged version fails the same way.
    pickDate(versionTime(4).date());
    EXPECT_EQ(last("sigVersionChanged").size(), 0u);
    EXPECT_EQ(lastErrors(), QStringList{damaged});
    updatePath(QStringLiteral("docs"));
    EXPECT_EQ(only("sigPathChanged").entry.versionTime, versionTime(6));
}

// A share the version lists whose file list is gone: damage of the target,
// named by the list, and the version shown stays, as with a damaged list. At
// the root the version shows its shares; opening that share names the list,
// and so does a copy out of a folder whose list went after it was shown. A
// share the version does not list is only missing from it, for a copy too.
TEST_F(VersionWindowTest, AMissingFileListOfAListedShareIsNamedAsDamage)
{
    TargetLayout t = daily("missing", 3);
    t.versions[1].shares[0].fileList.file = DbFile::Missing;  // version 2
    t.versions[2].shares.push_back(ShareLayout::make("extra", {EntryLayout::folder("x")}));  // version 3 only
    const QString folder = write(t);
    open(folder);
    const QString lost = getErrorString(ERR_TARGET_BROKEN) + "<br>" +
                         (folder + "/Config/@Share/docs/2.db").toHtmlEscaped();

    updatePath(QStringLiteral("docs/a"));
    goPrevious();
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError"}));
    EXPECT_EQ(lastErrors(), QStringList{lost});
    pickDate(versionTime(2).date());
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError"}));
    EXPECT_EQ(lastErrors(), QStringList{lost});
    updatePath(QStringLiteral("docs/a"));
    EXPECT_EQ(only("sigPathChanged").entry.versionTime, versionTime(3));

    updatePath(QString());
    goPrevious();
    EXPECT_EQ(shownVersion(), versionTime(2));
    EXPECT_EQ(names(only("sigVersionChanged").entry.fileResult), std::vector<std::string>{"docs"});
    updatePath(QStringLiteral("docs"));
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError"}));
    EXPECT_EQ(lastErrors(), QStringList{lost});

    goNext();
    updatePath(QStringLiteral("extra/x"));
    goPrevious();
    EXPECT_TRUE(lastErrors().isEmpty()) << lastErrors().join("\n").toStdString();
    const Answer a = only("sigVersionChanged");
    EXPECT_EQ(a.entry.versionTime, versionTime(2));
    EXPECT_FALSE(a.entry.fileResult.exists);
    EXPECT_TRUE(a.entry.fileResult.files.isEmpty());
    const QString destination = QString::fromStdString(dir.path());
    copyTo({QStringLiteral("y.txt")}, destination);
    EXPECT_EQ(lastErrors(), QStringList{getErrorString(ERR_NOT_EXIST)});

    goNext();
    updatePath(QStringLiteral("docs/a/b"));
    const QString list = folder + "/Config/@Share/docs/3.db";
    ASSERT_EQ(unlink(list.toStdString().c_str()), 0);
    copyTo({QStringLiteral("v3.txt")}, destination);
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError"}));
    EXPECT_EQ(lastErrors(), QStringList{getErrorString(ERR_TARGET_BROKEN) + "<br>" + list.toHtmlEscaped()});
}

// The damage seen by one step must not change what a later step's missing
// file list names.
TEST_F(VersionWindowTest, AMissingFileListAfterADamagedOneNamesItsOwnList)
{
    TargetLayout t = daily("both", 4);
    t.versions[2].shares[0].fileList.file = DbFile::Garbage;  // version 3
    t.versions[0].shares[0].fileList.file = DbFile::Missing;  // version 1
    const QString folder = write(t);
    open(folder);
    updatePath(QStringLiteral("docs/a"));
    goPrevious();
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError"}));
    EXPECT_EQ(lastErrors(), QStringList{getErrorString(ERR_TARGET_BROKEN) + "<br>" +
                                        (folder + "/Config/@Share/docs/3.db").toHtmlEscaped()});

    pickDate(versionTime(1).date());
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError"}));
    EXPECT_EQ(lastErrors(), QStringList{getErrorString(ERR_TARGET_BROKEN) + "<br>" +
                                        (folder + "/Config/@Share/docs/1.db").toHtmlEscaped()});
}
