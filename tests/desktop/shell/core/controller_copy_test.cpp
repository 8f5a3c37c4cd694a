// A copy from start to end as the program runs it: the controller approves
// the request, the bus hands the approval to the copy manager (connected the
// way the browse page connects it), and the file lands in the destination.

#include <QCoreApplication>

#include <fstream>
#include <sstream>

#include "controller_fixture.h"
#include "desktop/api/copy_manager.h"

using namespace ControllerTest;
using namespace TestSupport;

namespace {

class CopyTest : public ControllerTestBase {};

std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(CopyTest, AnApprovedCopyLandsInTheDestination)
{
    TargetLayout t;
    t.id = "stored";
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::folder("a"), EntryLayout::file("a/note.txt", "the stored bytes")})};
    t.versions = {v};
    open(write(t));
    updatePath(QStringLiteral("docs/a"));

    GlobalConnector* bus = GlobalConnector::getInstance();
    CopyManager copies(nullptr, bus);
    QObject::connect(bus, SIGNAL(sigCopyFile(QString, BackupFile, bool)), &copies,
                     SLOT(slotProcessCopy(QString, BackupFile, bool)));
    QStringList started;
    QObject::connect(bus, &GlobalConnector::sigStartCopy, recorder.get(),
                     [&started](QString name) { started << name; });

    const std::string destination = dir.path();
    request([destination](GlobalConnector* b) {
        emit b->sigCopyTo({QStringLiteral("note.txt")}, QString::fromStdString(destination));
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(lastSignals(), std::vector<std::string>{"sigCopyFile"});
    EXPECT_EQ(started, QStringList{QStringLiteral("note.txt")});
    EXPECT_TRUE(lastErrors().isEmpty());
    EXPECT_EQ(contentOf(destination + "/note.txt"), "the stored bytes");

    // The same name again is a question now, and nothing is copied.
    request([destination](GlobalConnector* b) {
        emit b->sigCopyTo({QStringLiteral("note.txt")}, QString::fromStdString(destination));
    });
    EXPECT_EQ(lastSignals(), std::vector<std::string>{"sigQuestionOverWrite"});
    EXPECT_EQ(started.size(), 1);
}
