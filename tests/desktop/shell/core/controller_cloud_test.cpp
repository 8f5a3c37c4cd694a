// The cloud road on a real controller thread against the portal stand-in.
// A portal call waits for its reply in a local event loop of the controller
// thread; a request that comes meanwhile (a log-out, a step to another
// version) must run after it, never inside it on top of the target and the
// version list it is using.

#include <QMetaObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "desktop/api/cloud_fixture.h"
#include "desktop/widgets/kit/strtable.h"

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

    // Waits until `count` answers have come since `from`.
    bool answersSince(size_t from, size_t count)
    {
        return QTest::qWaitFor([&]() { return recorder->answers.size() >= from + count; }, 60000);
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
        ASSERT_TRUE(QTest::qWaitFor([&]() { return !recorder->named("sigOpenDBDone", mark).empty(); }, 60000));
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
        ASSERT_TRUE(answersSince(mark, c.answers.size()));
        EXPECT_EQ(recorder->signalsSince(mark), c.answers);
    }
}

}  // namespace
