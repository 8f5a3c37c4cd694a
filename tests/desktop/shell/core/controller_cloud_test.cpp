// The cloud road on a real controller thread against the portal stand-in.
// A portal call waits for its reply in a local event loop of the controller
// thread; a request that comes meanwhile (a log-out, a step to another
// version) must run after it, never inside it on top of the target and the
// version list it is using. The calendar and the version steps reach every
// version on this road as on the local one: a version taken at midnight is
// its own day's, and no step passes over a version one second away.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QSemaphore>

#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "desktop/api/cloud_fixture.h"
#include "desktop/widgets/kit/strtable.h"
#include "support_qt/print_qstring.h"

using namespace ControllerTest;
using namespace TestSupport;

namespace {

TargetLayout documents()
{
    TargetLayout t;
    t.id = "Documents.hbk";
    t.name = "Documents.hbk";
    for (int id = 1; id <= 3; ++id) {
        VersionLayout v = VersionLayout::make(id, "Complete", kTimeBase + id * 86400);
        v.shares = {ShareLayout::make("docs", {EntryLayout::folder("reports"),
                                               EntryLayout::file("reports/q3.txt", "third quarter"),
                                               EntryLayout::file("notes.txt", "notes")})};
        t.versions.push_back(v);
    }
    resolveVersions(t);
    return t;
}

// Versions taken at `times` (oldest first), each with a file in one share.
TargetLayout takenAt(const std::string& name, const std::vector<QDateTime>& times)
{
    TargetLayout t;
    t.id = name;
    t.name = name;
    for (const QDateTime& at : times) {
        VersionLayout v = VersionLayout::make(0, "Complete", at.toSecsSinceEpoch());
        v.shares = {ShareLayout::make("docs", {EntryLayout::file("top.txt", "t")})};
        t.versions.push_back(v);
    }
    resolveVersions(t);
    return t;
}

class CloudControllerTest : public ApiTest::CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        StrTable::InitStrTable();
        recorder = std::make_unique<BusRecorder>();
        manager = std::make_unique<ControllerThreadManager>();
        manager->startThread();
    }

    void TearDown() override
    {
        manager.reset();
        recorder.reset();
        CloudTest::TearDown();
    }

    // Emits one request, waits until it is handled and gives the mark of its answers.
    size_t send(const std::function<void(GlobalConnector*)>& emitRequest)
    {
        const size_t mark = recorder->answers.size();
        emitRequest(GlobalConnector::getInstance());
        EXPECT_TRUE(recorder->caughtUpWith(manager->getController()));
        EXPECT_TRUE(recorder->named("sigRaiseError", mark).empty());
        return mark;
    }

    // Steps once and gives the version shown; an empty entry when none was.
    DataEntry step(bool previous)
    {
        const size_t mark = send([previous](GlobalConnector* bus) {
            previous ? emit bus->sigGoPreviousVersion() : emit bus->sigGoNextVersion();
        });
        const std::vector<Answer> shown = recorder->named("sigVersionChanged", mark);
        EXPECT_EQ(shown.size(), 1u);
        return shown.empty() ? DataEntry() : shown.front().entry;
    }

    void openCloud(const TargetLayout& target)
    {
        addTarget(target);
        const size_t mark = send(
            [&](GlobalConnector* bus) { emit bus->sigTargetSelected(signIn(), targetNamed(target.name)); });
        ASSERT_EQ(recorder->named("sigOpenDBDone", mark).size(), 1u);
        ASSERT_TRUE(recorder->named("sigOpenDBDone", mark).front().first);
    }

    std::unique_ptr<BusRecorder> recorder;
    std::unique_ptr<ControllerThreadManager> manager;
};

TEST_F(CloudControllerTest, ARequestThatComesWhileAPortalCallWaitsRunsAfterIt)
{
    const TargetLayout target = documents();
    addTarget(target);
    const QDate month = QDateTime::fromSecsSinceEpoch(kTimeBase).date();
    const struct {
        const char* what;
        std::function<void(GlobalConnector*)> first;
        std::function<void(GlobalConnector*)> second;
        std::vector<std::string> answers;
    } cases[] = {
        {"calendar page, then log-out",
         [month](GlobalConnector* bus) { emit bus->sigCalendarPageChange(month.year(), month.month()); },
         [](GlobalConnector* bus) { emit bus->sigLogoutBtnPressed(); },
         {"sigSetCalendarPage", "sigChangeStackedWidget"}},
        {"sub-folders, then the previous version",
         [](GlobalConnector* bus) { emit bus->sigRequestSubFolderList(QStringLiteral("docs")); },
         [](GlobalConnector* bus) { emit bus->sigGoPreviousVersion(); },
         {"sigAppendSubFolder", "sigSetRoot", "sigVersionChanged"}},
    };
    GlobalConnector* bus = GlobalConnector::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t mark = recorder->answers.size();
        emit bus->sigTargetSelected(signIn(), targetNamed(target.name));
        // Every answer of the open is in before the mark, also those after sigOpenDBDone.
        ASSERT_TRUE(recorder->caughtUpWith(manager->getController()));
        ASSERT_EQ(recorder->named("sigOpenDBDone", mark).size(), 1u);
        ASSERT_TRUE(recorder->named("sigOpenDBDone", mark).front().first);

        // Held, the controller lets both requests queue behind the hold: the
        // second is there before the first one's portal call starts waiting.
        QSemaphore hold;
        QMetaObject::invokeMethod(
            manager->getController(), [&hold] { hold.acquire(); }, Qt::QueuedConnection);
        mark = recorder->answers.size();
        c.first(bus);
        c.second(bus);
        hold.release();
        ASSERT_TRUE(recorder->caughtUpWith(manager->getController()));
        EXPECT_EQ(recorder->signalsSince(mark), c.answers);
    }
}

// docs/box of a cloud target holds 200 folders, each with a folder inside.
// Expanding it asks the portal for its listing alone; a change of version
// inside it asks for the version's shares and the listings of the folders on
// the path, never for the 200 folders' own.
TEST_F(CloudControllerTest, OneActionAsksThePortalOnlyForTheFoldersOnItsPath)
{
    TargetLayout t;
    t.id = "Boxes.hbk";
    t.name = "Boxes.hbk";
    std::vector<EntryLayout> entries = {EntryLayout::folder("box")};
    for (int i = 0; i < 200; ++i) {
        const std::string folder = "box/f" + std::to_string(i);
        entries.push_back(EntryLayout::folder(folder));
        entries.push_back(EntryLayout::folder(folder + "/inner"));
    }
    for (int id = 1; id <= 3; ++id) {
        VersionLayout v = VersionLayout::make(id, "Complete", kTimeBase + id * 86400);
        v.shares = {ShareLayout::make("docs", entries)};
        t.versions.push_back(v);
    }
    resolveVersions(t);
    addTarget(t);
    GlobalConnector* bus = GlobalConnector::getInstance();
    // Sends one request and waits until it is handled; gives the portal requests it made.
    auto portalRequestsOf = [&](const std::function<void()>& send, const char* answer) {
        const int before = journal().size();
        const size_t mark = recorder->answers.size();
        send();
        EXPECT_TRUE(recorder->caughtUpWith(manager->getController()));
        EXPECT_FALSE(recorder->named(answer, mark).empty()) << answer;
        EXPECT_TRUE(recorder->named("sigRaiseError", mark).empty());
        return journal().mid(before);
    };
    portalRequestsOf([&] { emit bus->sigTargetSelected(signIn(), targetNamed(t.name)); }, "sigSetTypeButtons");
    portalRequestsOf([&] { emit bus->sigUpdatePath(QStringLiteral("docs/box")); }, "sigPathChanged");

    // The folder listings a request made, by folder.
    auto listed = [](const QList<QJsonObject>& requests) {
        QStringList folders;
        for (const QJsonObject& r : requests) {
            if (r.value("path").toString().endsWith("/file")) {
                folders << r.value("query").toObject().value("node").toArray().at(0).toString();
            }
        }
        folders.sort();
        return folders;
    };
    const QList<QJsonObject> expand = portalRequestsOf(
        [&] { emit bus->sigRequestSubFolderList(QStringLiteral("docs/box")); }, "sigAppendSubFolder");
    EXPECT_EQ(expand.size(), 1);
    EXPECT_EQ(listed(expand), QStringList({"docs/box"}));
    for (const bool previous : {true, false}) {
        SCOPED_TRACE(previous ? "previous version" : "next version");
        const QList<QJsonObject> change = portalRequestsOf(
            [&] { previous ? emit bus->sigGoPreviousVersion() : emit bus->sigGoNextVersion(); }, "sigVersionChanged");
        EXPECT_EQ(listed(change), QStringList({"docs", "docs/box", "docs/box"}));
        // Besides them only the version's shares, and newer versions where the window ends.
        for (const QJsonObject& r : change) {
            const QJsonObject query = r.value("query").toObject();
            EXPECT_TRUE(r.value("path").toString().endsWith("/file") ||
                        query.value("node").toArray().at(0).toString() == "@pathRoot" ||
                        query.value("action").toArray().at(0).toString() == "version_list")
                << QJsonDocument(r).toJson().constData();
        }
    }
}

// Nightly schedules take versions at exactly midnight, here across a month's
// end with the last second of a day beside two of them. A day runs from its
// midnight to the last second before the next, a month likewise. A pick shows
// the day's newest version, and the steps from it reach the versions one
// second before and after it.
TEST_F(CloudControllerTest, AVersionAtMidnightBelongsToItsOwnDayAndMonth)
{
    const QDate apr28(2021, 4, 28), apr29(2021, 4, 29), apr30(2021, 4, 30), may1(2021, 5, 1);
    const auto lastSecondOf = [](const QDate& day) { return day.addDays(1).startOfDay().addSecs(-1); };
    const std::vector<QDateTime> times = {lastSecondOf(apr28), apr29.startOfDay(), apr30.startOfDay(),
                                          lastSecondOf(apr30), may1.startOfDay()};
    openCloud(takenAt("Midnight.hbk", times));

    for (const QDate& day : {apr28, apr29, apr30, may1}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        int newest = -1;
        for (size_t i = 0; i < times.size(); ++i) {
            newest = times[i].date() == day ? static_cast<int>(i) : newest;
        }
        const size_t mark = send([day](GlobalConnector* bus) { emit bus->sigUpdateDate(day); });
        const std::vector<Answer> valid = recorder->named("sigDateSelectValid", mark);
        const std::vector<Answer> shown = recorder->named("sigVersionChanged", mark);
        if (valid.size() != 1u || !valid.front().first || shown.size() != 1u) {
            ADD_FAILURE() << "no version shown for the day";
            continue;
        }
        EXPECT_EQ(iso(shown.front().entry.versionTime), iso(times[newest]));
        EXPECT_EQ(shown.front().entry.hasPreviousVersion, newest > 0);
        EXPECT_EQ(shown.front().entry.hasNextVersion, newest + 1 < static_cast<int>(times.size()));
        // Back to the version before, then forward past the one picked.
        if (newest > 0) {
            EXPECT_EQ(iso(step(true).versionTime), iso(times[newest - 1]));
            EXPECT_EQ(iso(step(false).versionTime), iso(times[newest]));
        }
        if (newest + 1 < static_cast<int>(times.size())) {
            EXPECT_EQ(iso(step(false).versionTime), iso(times[newest + 1]));
        }
    }

    for (const int month : {4, 5}) {
        SCOPED_TRACE(month);
        QList<QDate> days;  // newest first, each once
        for (auto it = times.rbegin(); it != times.rend(); ++it) {
            const QDate day = it->date();
            if (day.month() == month && !days.contains(day)) {
                days.append(day);
            }
        }
        const size_t mark = send([month](GlobalConnector* bus) { emit bus->sigCalendarPageChange(2021, month); });
        const std::vector<Answer> page = recorder->named("sigSetCalendarPage", mark);
        ASSERT_EQ(page.size(), 1u);
        EXPECT_EQ(iso(page.front().dates), iso(days));
    }
}

// Versions one second apart, more of them than the controller keeps at a time,
// so that the steps ask the portal for older and newer ones at the window's
// ends: each step shows the version one second older or newer.
TEST_F(CloudControllerTest, StepsReachEveryVersionOfATargetTakenOneSecondApart)
{
    std::vector<QDateTime> times;
    for (int i = 1; i <= 12; ++i) {
        times.push_back(QDateTime::fromSecsSinceEpoch(kTimeBase + i));
    }
    openCloud(takenAt("Seconds.hbk", times));
    expectStepsThroughEveryVersion(times, [this](bool previous) { return step(previous); });
}

}  // namespace
