/*
 * Records the bus's answers on the test's thread and drives the controller thread until each
 * request is fully answered. BusRecorder connects to the answer signals of the GlobalConnector
 * singleton and appends one Answer per emission, in arrival order; named and signalsSince read the
 * answers after a mark. caughtUpWith sends a marker through the controller thread and spins this
 * thread's loop until it returns. ControllerTestBase::request sets the mark, emits, waits and
 * checks that the wait sheet ended; last, only and lastErrors then read only that request's
 * answers.
 */
#include "controller_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <memory>
#include <set>

#include "base/error_code.h"
#include "desktop/widgets/kit/strtable.h"

using namespace TestSupport;

namespace ControllerTest {

namespace {

// Answers that end the main window's wait sheet; an approved copy ends it
// through the copy manager's sigStartCopy.
const std::set<std::string> kEndsWait = {
    "sigFilterChanged",     "sigPathChanged",     "sigAppendSubFolder",   "sigVersionChanged",       "sigPageChanged",
    "sigDateSelectValid",   "sigSetCalendarPage", "sigRequestDBPassword", "sigRequestCloudPassword", "sigRaiseError",
    "sigQuestionOverWrite", "sigStartCopy",       "sigCopyFile",
};

}  // namespace

BusRecorder::BusRecorder()
{
    GlobalConnector* bus = GlobalConnector::getInstance();
    // The reference is filled at once inside the same slot; a later push_back may reallocate the
    // vector, so it must never be kept beyond that.
    auto add = [this](const char* name) -> Answer& {
        answers.push_back(Answer());
        answers.back().signal = name;
        return answers.back();
    };
    for (auto entrySignal :
         {&GlobalConnector::sigFilterChanged, &GlobalConnector::sigPathChanged, &GlobalConnector::sigAppendSubFolder,
          &GlobalConnector::sigVersionChanged, &GlobalConnector::sigPageChanged}) {
        // One loop connects five signals of the same DataEntry signature, so the lambda keeps the
        // member pointer it was made for and maps it back to the signal's name.
        connect(bus, entrySignal, this, [add, entrySignal](DataEntry entry) {
            const char* name = entrySignal == &GlobalConnector::sigFilterChanged     ? "sigFilterChanged"
                               : entrySignal == &GlobalConnector::sigPathChanged     ? "sigPathChanged"
                               : entrySignal == &GlobalConnector::sigAppendSubFolder ? "sigAppendSubFolder"
                               : entrySignal == &GlobalConnector::sigVersionChanged  ? "sigVersionChanged"
                                                                                     : "sigPageChanged";
            add(name).entry = entry;
        });
    }
    connect(bus, &GlobalConnector::sigSetRoot, this,
            [add](QList<DataEntry> list) { add("sigSetRoot").entries = list; });
    // first is the open's success and second is whether the target is encrypted; the open tests
    // check both, for example a wrong password gives first false and second true.
    connect(bus, &GlobalConnector::sigOpenDBDone, this, [add](bool valid, bool encrypted) {
        Answer& a = add("sigOpenDBDone");
        a.first = valid;
        a.second = encrypted;
    });
    connect(bus, &GlobalConnector::sigDateSelectValid, this, [add](QDate date, bool valid) {
        Answer& a = add("sigDateSelectValid");
        a.date = date;
        a.first = valid;
    });
    connect(bus, &GlobalConnector::sigSetCalendarPage, this, [add](QList<QDate> dates, QDate month) {
        Answer& a = add("sigSetCalendarPage");
        a.dates = dates;
        a.date = month;
    });
    connect(bus, &GlobalConnector::sigSetSelectedDate, this,
            [add](QDate date) { add("sigSetSelectedDate").date = date; });
    connect(bus, &GlobalConnector::sigRaiseError, this, [add](QString text, int code) {
        Answer& a = add("sigRaiseError");
        a.text = text;
        a.index = code;  // the error code the text was made from
    });
    connect(bus, &GlobalConnector::sigChangeStackedWidget, this,
            [add](int index) { add("sigChangeStackedWidget").index = index; });
    connect(bus, &GlobalConnector::sigSetTypeButtons, this,
            [add](QString type) { add("sigSetTypeButtons").text = type; });
    connect(bus, &GlobalConnector::sigSetCloudAccount, this,
            [add](QString account) { add("sigSetCloudAccount").text = account; });
    connect(bus, &GlobalConnector::sigRequestDBPassword, this,
            [add](QString path) { add("sigRequestDBPassword").text = path; });
    connect(bus, &GlobalConnector::sigRequestCloudPassword, this,
            [add](AuthInfo, TargetInfo) { add("sigRequestCloudPassword"); });
    connect(bus, &GlobalConnector::sigLaunchTargetWizard, this, [add](AuthInfo auth) {
        Answer& a = add("sigLaunchTargetWizard");
        a.text = auth.region;
        // first is true only when the wizard gets neither a project id nor an access token, as
        // after a log-out.
        a.first = auth.projectId.isEmpty() && auth.accessToken.isEmpty();
    });
    connect(bus, &GlobalConnector::sigCopyFile, this, [add](QString path, BackupFile file, bool overwrite) {
        Answer& a = add("sigCopyFile");
        a.text = path;
        a.file = file;
        a.first = overwrite;
    });
    connect(bus, &GlobalConnector::sigQuestionOverWrite, this, [add](QString path, BackupFile file) {
        Answer& a = add("sigQuestionOverWrite");
        a.text = path;
        a.file = file;
    });
}

std::vector<Answer> BusRecorder::named(const std::string& signal, size_t from) const
{
    std::vector<Answer> out;
    // A linear scan from `from` to the end; with `from` 0 it covers every answer recorded since
    // the recorder was made.
    for (size_t i = from; i < answers.size(); ++i) {
        if (answers[i].signal == signal) {
            out.push_back(answers[i]);
        }
    }
    return out;
}

std::vector<std::string> BusRecorder::signalsSince(size_t from) const
{
    std::vector<std::string> out;
    for (size_t i = from; i < answers.size(); ++i) {
        out.push_back(answers[i].signal);
    }
    return out;
}

namespace {

// A marker queued on the controller thread that comes back to `here` behind
// every answer of the requests before it. A portal call waits in a local
// loop of that thread, which would run the marker in the middle of the
// request: there it waits until the thread is back in its own loop.
void postMarker(QObject* controller, QObject* here, std::shared_ptr<bool> done)
{
    // First hop: the lambda runs on the controller thread, behind every request already queued
    // there.
    QMetaObject::invokeMethod(
        controller,
        [controller, here, done] {
            // Above level 1 the thread is inside a nested loop, such as a portal call waiting for
            // its reply, so the request is not finished yet. A timer on the controller retries
            // every 10 ms until the thread is back in its own loop.
            if (QThread::currentThread()->loopLevel() > 1) {
                QTimer::singleShot(10, controller, [controller, here, done] { postMarker(controller, here, done); });
                return;
            }
            // Second hop, queued to the recorder's thread, so the flag is set only after the
            // answers the controller queued there before it.
            QMetaObject::invokeMethod(
                here, [done] { *done = true; }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace

bool BusRecorder::caughtUpWith(QObject* controller, int timeoutMs)
{
    // Shared so the marker can still write it if this call times out and returns first.
    auto done = std::make_shared<bool>(false);
    postMarker(controller, this, done);
    QElapsedTimer timer;
    timer.start();
    // Spinning this thread delivers both the queued answers and the marker's return; after
    // timeoutMs it gives false.
    while (!*done && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return *done;
}

void ControllerTestBase::SetUp()
{
    StrTable::InitStrTable();
    // Clears an error code left in the global state by an earlier test, so it cannot show up in
    // this test's answers.
    OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
    // write() puts every target of the test under this folder.
    repo = dir.path() + "/repo";
    recorder = std::make_unique<BusRecorder>();
    manager = std::make_unique<ControllerThreadManager>();
    manager->startThread();
}

void ControllerTestBase::TearDown()
{
    manager.reset();
    recorder.reset();
}

QString ControllerTestBase::write(const TargetLayout& target)
{
    return QString::fromStdString(ImageWriter(repo).writeTarget(target));
}

void ControllerTestBase::request(const std::function<void(GlobalConnector*)>& emitRequest, bool startsWait)
{
    // The mark is taken before the emit, so last() and lastSignals() see only this request's
    // answers.
    mark = recorder->answers.size();
    emitRequest(GlobalConnector::getInstance());
    // A failed ASSERT returns from request alone; the calling test goes on with whatever was
    // recorded.
    ASSERT_TRUE(recorder->caughtUpWith(manager->getController())) << "the controller did not finish the request";
    if (startsWait) {
        bool ended = false;
        // Any one answer in kEndsWait is enough. Callers pass startsWait false for requests that
        // do not raise the sheet, such as a log-out.
        for (const std::string& s : lastSignals()) {
            ended = ended || kEndsWait.count(s) != 0;
        }
        EXPECT_TRUE(ended) << "a request that starts the wait sheet got no answer that ends it";
    }
}

Answer ControllerTestBase::only(const std::string& signal) const
{
    // Goes through last(), so it looks only at the answers since the mark of the last request.
    const std::vector<Answer> found = last(signal);
    EXPECT_EQ(found.size(), 1u) << signal;
    // A default Answer is returned when none was found, so callers can still read its fields after
    // the failure is recorded.
    return found.empty() ? Answer() : found.front();
}

QStringList ControllerTestBase::lastErrors() const
{
    QStringList out;
    for (const Answer& a : last("sigRaiseError")) {
        out << a.text;
    }
    return out;
}

void ControllerTestBase::open(const QString& folder)
{
    request([folder](GlobalConnector* bus) { emit bus->sigOpenDB(folder); });
}

QDateTime ControllerTestBase::shownVersion() const
{
    // Reads from mark 0, so this gives the newest version shown by any request so far, not only by
    // the last one.
    const std::vector<Answer> changes = recorder->named("sigVersionChanged");
    return changes.empty() ? QDateTime() : changes.back().entry.versionTime;
}

std::vector<std::string> names(const ListFileResult& result)
{
    std::vector<std::string> out;
    for (const BackupFile& f : result.files) {
        out.push_back(f.getName().toStdString());
    }
    return out;
}

std::string iso(const QDateTime& time)
{
    return time.toString(Qt::ISODate).toStdString();
}

std::vector<std::string> iso(const QList<QDate>& days)
{
    std::vector<std::string> out;
    for (const QDate& day : days) {
        out.push_back(day.toString(Qt::ISODate).toStdString());
    }
    return out;
}

// With three times the walk is step(true) to index 1, then 0, then step(false) to 1 and 2: four
// steps in all. Twelve times take 22 steps.
void expectStepsThroughEveryVersion(const std::vector<QDateTime>& times,
                                    const std::function<DataEntry(bool previous)>& step)
{
    // For an empty list last is -1 and both loops are skipped; for one time both loops are skipped
    // as well, so step is never called.
    const int last = static_cast<int>(times.size()) - 1;
    const auto expectShown = [&](const DataEntry& shown, int index) {
        EXPECT_EQ(iso(shown.versionTime), iso(times[index]));
        EXPECT_EQ(shown.hasPreviousVersion, index > 0);
        EXPECT_EQ(shown.hasNextVersion, index < last);
    };
    for (int index = last - 1; index >= 0; --index) {
        SCOPED_TRACE("previous to " + iso(times[index]));
        expectShown(step(true), index);
    }
    for (int index = 1; index <= last; ++index) {
        SCOPED_TRACE("next to " + iso(times[index]));
        expectShown(step(false), index);
    }
}

}  // namespace ControllerTest
