// The cloud road on a real controller thread against the portal stand-in.
// A portal call waits for its reply in a local event loop of the controller
// thread; a request that comes meanwhile (a log-out, a step to another
// version) must run after it, never inside it on top of the target and the
// version list it is using.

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

}  // namespace
