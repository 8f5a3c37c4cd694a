#pragma once
// The browse controller on its own thread, driven through the signal bus the
// way the widgets drive it, with every answer recorded on the test's (GUI)
// thread. Targets come from the test-image writer.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/api/backup_file.h"
#include "desktop/shell/core/controller_thread_manager.h"
#include "desktop/shell/core/data_entry.h"
#include "desktop/shell/core/global_connector.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

namespace ControllerTest {

// One answer as it reached the GUI thread.
struct Answer {
    std::string signal;
    DataEntry entry;
    QList<DataEntry> entries;
    QString text;
    QDate date;
    QList<QDate> dates;
    bool first = false;
    bool second = false;
    int index = 0;
    BackupFile file;
};

// Records the bus's answers; lives on the GUI thread.
class BusRecorder : public QObject {
public:
    BusRecorder();

    std::vector<Answer> answers;

    // The answers since `from` under one signal name.
    std::vector<Answer> named(const std::string& signal, size_t from = 0) const;
    std::vector<std::string> signalsSince(size_t from) const;

    // Waits until the controller has handled everything it was asked before
    // this call, portal calls included, and every answer of it is recorded:
    // an answer such as sigOpenDBDone comes before the rest of its request's.
    bool caughtUpWith(QObject* controller, int timeoutMs = 60000);
};

class ControllerTestBase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString write(const TestSupport::TargetLayout& target);

    // Emits a request on the bus as a widget would, then waits until the
    // controller has handled it and every answer has arrived. A request that
    // starts the wait sheet must end it: the test fails otherwise.
    void request(const std::function<void(GlobalConnector*)>& emitRequest, bool startsWait = true);

    // Answers of the last request.
    std::vector<Answer> last(const std::string& signal) const { return recorder->named(signal, mark); }
    std::vector<std::string> lastSignals() const { return recorder->signalsSince(mark); }
    // The one answer of the last request under `signal` (fails the test otherwise).
    Answer only(const std::string& signal) const;
    // The messages shown for the last request.
    QStringList lastErrors() const;

    // Convenience requests.
    void open(const QString& folder);
    void goPrevious()
    {
        request([](GlobalConnector* bus) { emit bus->sigGoPreviousVersion(); });
    }
    void goNext()
    {
        request([](GlobalConnector* bus) { emit bus->sigGoNextVersion(); });
    }
    void pickDate(const QDate& date)
    {
        request([date](GlobalConnector* bus) { emit bus->sigUpdateDate(date); });
    }
    void updatePath(const QString& path)
    {
        request([path](GlobalConnector* bus) { emit bus->sigUpdatePath(path); });
    }
    // Asks to copy `names` of the current folder into `destination`.
    void copyTo(const QStringList& names, const QString& destination)
    {
        request([names, destination](GlobalConnector* bus) { emit bus->sigCopyTo(names, destination); });
    }
    // The version time of the last sigVersionChanged.
    QDateTime shownVersion() const;

    TestSupport::TempDir dir;
    std::string repo;
    std::unique_ptr<ControllerThreadManager> manager;
    std::unique_ptr<BusRecorder> recorder;
    size_t mark = 0;
};

// Local time of a writer time stamp, as the handles give it.
inline QDateTime timeOf(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

std::vector<std::string> names(const ListFileResult& result);

// Times and days as text, for failures that show them.
std::string iso(const QDateTime& time);
std::vector<std::string> iso(const QList<QDate>& days);

// From the newest of `times` (oldest first), shown, steps back to the oldest
// and forward to the newest again through `step` (true: the previous version),
// which gives the version the step showed; each step must show the next time
// in the list, with both buttons set as the list says.
void expectStepsThroughEveryVersion(const std::vector<QDateTime>& times,
                                    const std::function<DataEntry(bool previous)>& step);

}  // namespace ControllerTest
