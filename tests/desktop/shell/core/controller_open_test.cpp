// Opening targets on a real controller thread: plain, encrypted with the
// right and a wrong password, a folder without a target, a target without
// versions, the cloud road with a portal that cannot be reached, an open that fails
// after the target itself opened, and logout.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include "base/error_code.h"
#include "controller_fixture.h"
#include "desktop/api/portal_settings.h"
#include "desktop/shell/core/error_messages.h"

using namespace ControllerTest;
using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

TargetLayout oneVersion(const std::string& id, const std::string& file, bool encrypted = false)
{
    TargetLayout t;
    t.id = id;
    t.encrypted = encrypted;
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::file(file, "x")})};
    t.versions = {v};
    return t;
}

class OpenTest : public ControllerTestBase {
protected:
    void decrypt(const QString& path, const QString& password)
    {
        request([path, password](GlobalConnector* bus) { emit bus->sigDecryptDB(path, password, true); });
    }
};

const std::vector<std::string> kOpened = {"sigOpenDBDone",      "sigSetRoot",        "sigSetSelectedDate",
                                          "sigSetCalendarPage", "sigVersionChanged", "sigPathChanged",
                                          "sigSetTypeButtons"};

}  // namespace

TEST_F(OpenTest, AnEncryptedTargetAsksForItsPasswordFirst)
{
    const QString folder = write(oneVersion("secret", "hidden.txt", true));
    open(folder);
    EXPECT_EQ(lastSignals(), std::vector<std::string>{"sigRequestDBPassword"});
    EXPECT_EQ(only("sigRequestDBPassword").text, folder);

    decrypt(folder, QStringLiteral("blue-kettle-42"));
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError", "sigOpenDBDone"}));
    EXPECT_FALSE(lastErrors().front().isEmpty());
    // The text travels with the code it was made from.
    EXPECT_EQ(lastErrors().front(), getErrorString(static_cast<OVRE::Backup::ErrorCode>(only("sigRaiseError").index)));
    EXPECT_NE(only("sigRaiseError").index, 0);
    EXPECT_FALSE(only("sigOpenDBDone").first);
    EXPECT_TRUE(only("sigOpenDBDone").second);

    decrypt(folder, QStringLiteral("Blue-Kettle-42"));
    EXPECT_EQ(lastSignals(), kOpened);
    EXPECT_TRUE(only("sigOpenDBDone").first);
    EXPECT_TRUE(only("sigOpenDBDone").second);
    updatePath(QStringLiteral("docs"));
    EXPECT_EQ(names(only("sigPathChanged").entry.fileResult), std::vector<std::string>{"hidden.txt"});
}

TEST_F(OpenTest, FailedOpensReportAndAnnounceTheFailure)
{
    TargetLayout empty = oneVersion("empty", "x");
    empty.versions.clear();
    struct Case {
        const char* name;
        QString folder;
        std::vector<std::string> answers;
        QString error;
    };
    const std::vector<Case> cases = {
        {"a folder without a target",
         QString::fromStdString(dir.path()),
         {"sigRaiseError", "sigOpenDBDone"},
         QString()},
        {"a target without versions",
         write(empty),
         {"sigRaiseError", "sigChangeStackedWidget", "sigOpenDBDone"},
         getErrorString(ERR_VERSION_NOT_EXIST)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.folder);
        EXPECT_EQ(lastSignals(), c.answers);
        EXPECT_FALSE(only("sigOpenDBDone").first);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(lastErrors(), QStringList{c.error});
        }
    }
    EXPECT_EQ(only("sigChangeStackedWidget").index, 0);
}

TEST_F(OpenTest, TheCloudRoadReportsAPortalThatCannotBeReached)
{
    PortalSettings::setBaseUrlOverride(QStringLiteral("https://127.0.0.1:1"));
    const std::string cacheHome = dir.path() + "/cache";
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    AuthInfo auth;
    auth.projectId = QStringLiteral("p1");
    TargetInfo target;
    target.targetName = QStringLiteral("remote");
    // A portal request waits in a local event loop of the controller thread,
    // where the request's end marker is handled too: wait for the end answer.
    auto untilDone = [this] {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            const std::vector<std::string> got = lastSignals();
            if (std::find(got.begin(), got.end(), "sigOpenDBDone") != got.end()) {
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };
    // Without a credential the exchange fails, and so does the open.
    request([auth, target](GlobalConnector* bus) { emit bus->sigTargetSelected(auth, target); }, false);
    untilDone();
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError", "sigOpenDBDone"}));
    EXPECT_EQ(lastErrors(), QStringList{getErrorString(ERR_INVALID_PARAM)});
    request([auth, target](GlobalConnector* bus) { emit bus->sigDecryptCloud(auth, target, "pw", true); }, false);
    untilDone();
    EXPECT_EQ(lastErrors(), QStringList{getErrorString(ERR_INVALID_PARAM)});
    EXPECT_TRUE(only("sigOpenDBDone").second);
    unsetenv("XDG_CACHE_HOME");
    PortalSettings::setBaseUrlOverride(QString());
}

TEST_F(OpenTest, ASecondTargetReplacesTheFirst)
{
    open(write(oneVersion("first", "one.txt")));
    open(write(oneVersion("second", "two.txt")));
    EXPECT_EQ(lastSignals(), kOpened);
    updatePath(QStringLiteral("docs"));
    EXPECT_EQ(names(only("sigPathChanged").entry.fileResult), std::vector<std::string>{"two.txt"});
}

// The second target opens, but its newest version cannot be listed: no
// "opened", no page of it, and the first target is still the one served.
TEST_F(OpenTest, ALateFailureLeavesThePreviousTarget)
{
    open(write(oneVersion("first", "one.txt")));
    updatePath(QStringLiteral("docs"));
    TargetLayout broken = oneVersion("late", "two.txt");
    // Two shares whose stored metadata cannot be split between them.
    broken.versions[0].shares.push_back(ShareLayout::make("more", {}));
    broken.versions[0].shareInfo = std::string("abc");
    open(write(broken));
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigRaiseError", "sigOpenDBDone"}));
    EXPECT_FALSE(only("sigOpenDBDone").first);

    request([](GlobalConnector* bus) { emit bus->sigUpdatePage(0, 1000); });
    const Answer page = only("sigPageChanged");
    EXPECT_EQ(page.entry.fileResult.path, QStringLiteral("docs"));
    EXPECT_EQ(names(page.entry.fileResult), std::vector<std::string>{"one.txt"});
}

TEST_F(OpenTest, LogoutEmptiesTheBrowseState)
{
    open(write(oneVersion("first", "one.txt")));
    request([](GlobalConnector* bus) { emit bus->sigLogoutBtnPressed(); }, false);
    EXPECT_EQ(lastSignals(), std::vector<std::string>{"sigChangeStackedWidget"});
    EXPECT_EQ(only("sigChangeStackedWidget").index, 0);

    request([](GlobalConnector* bus) { emit bus->sigBrowseCloudBtnPressed(); }, false);
    const Answer wizard = only("sigLaunchTargetWizard");
    EXPECT_EQ(wizard.text, QStringLiteral("eu"));
    EXPECT_TRUE(wizard.first);

    // Nothing is open any more: a stray request still ends the wait.
    goPrevious();
    EXPECT_EQ(lastErrors(), QStringList{getErrorString(ERR_VERSION_NOT_EXIST)});
}
