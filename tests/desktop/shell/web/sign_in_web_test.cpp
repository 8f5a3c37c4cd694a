// The cloud sign-in in a real web engine view, in the real main window over
// the real controller: the sign-in page is an HTTPS stand-in on loopback
// reached through the test host that the marker file selects, the portal is
// the portal stand-in. Both throw-away CAs are trusted for this run only: the
// sign-in page's in the NSS database of the run's own HOME, the portal's in
// the process's default TLS set-up. The page's button is pressed through
// runJavaScript and the page answers through the published object, as the
// service's page does. The copy cases (disabled in the plain run) fetch a
// file of a target in the test Swift, which the swift-labelled CTest fixture
// starts, through the browse page's "Copy to", and see the store refuse the
// storage log-in of an expired sign-in.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWizard>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "base/error_code.h"
#include "desktop/api/cloud_fixture.h"
#include "desktop/api/portal_settings.h"
#include "desktop/shell/cloud_wizard.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/login_view.h"
#include "desktop/shell/main_window_fixture.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/index_writer.h"
#include "support/record_damage.h"
#include "support/writer_sqlite.h"
#include "support_qt/catalogue.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"
#include "transfer/swift_settings.h"

namespace {

using namespace shell_test;

const char kProbe[] =
    "typeof qtObject === 'object' && qtObject !== null && document.getElementById('signin') !== null";
const char kPress[] = "document.getElementById('signin').click();";
const int kWatchdogMs = 90000;

// A stand-in server of tests/support: started with its arguments, it prints
// "PORT <n>" once it listens.
class StandIn {
public:
    bool start(const QString& script, const QStringList& arguments)
    {
        process.setProgram(QStringLiteral("/usr/bin/python3"));
        process.setArguments(QStringList{script} + arguments);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(60000)) {
            return false;
        }
        const QByteArray line = process.readLine().trimmed();
        if (!line.startsWith("PORT ")) {
            return false;
        }
        port = line.mid(5).toInt();
        return port > 0;
    }
    ~StandIn()
    {
        process.kill();
        process.waitForFinished(5000);
    }

    QProcess process;
    int port = 0;
};

QList<QJsonObject> readJournal(const QString& path)
{
    QList<QJsonObject> out;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty()) {
                out.append(QJsonDocument::fromJson(line).object());
            }
        }
    }
    return out;
}

void writeJson(const QString& path, const QJsonDocument& document)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(document.toJson());
}

// What the test does with the sign-in window once its page is up and the
// published object is there.
enum class PageAct {
    Press,           // press "Sign in" on the sign-in page
    Close,           // close the window by hand
    PressElsewhere,  // go to the same page on another origin, press there, then close
};

// Drives the sign-in window from inside whatever loop runs (the main
// window's wait loop): waits for the page and its `qtObject`, then acts once.
// The web engine drops the answer of a script that was running when its page
// navigated: a probe unanswered for a while is given up and sent again, and
// an answer that comes after the driver has gone finds nothing to act on.
class PageDriver {
public:
    PageDriver(PageAct act, QString elsewhere, QString screenshot)
        : act_(act), elsewhere_(std::move(elsewhere)), screenshot_(std::move(screenshot))
    {
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this]() { tick(); });
        timer_.start();
    }

    bool acted() const { return acted_; }
    QString pageHost() const { return pageHost_; }

private:
    void tick()
    {
        LoginView* view = visibleTopLevel<LoginView>();
        if (probing_ && probeClock_.elapsed() > kProbeGiveUpMs) {
            probing_ = false;
            ++probe_;
        }
        if (view == nullptr || acted_ || probing_) {
            return;
        }
        if (shootAtMs_ > 0) {
            if (clock_.elapsed() >= shootAtMs_) {
                shootAtMs_ = 0;
                const QPixmap shot = view->screen()->grabWindow(view->winId());
                EXPECT_TRUE(shot.save(ovre_test::screenshotDir() + "/" + screenshot_ + ".png"));
                act(view);
            }
            return;
        }
        if (closeAtMs_ > 0) {
            if (clock_.elapsed() >= closeAtMs_) {
                acted_ = true;
                view->close();
            }
            return;
        }
        if (act_ == PageAct::PressElsewhere && !navigated_ && ready(view)) {
            navigated_ = true;
            view->load(QUrl(elsewhere_));
            return;
        }
        probing_ = true;
        probeClock_.start();
        QPointer<LoginView> guarded(view);
        QPointer<QObject> alive(&alive_);
        const int probe = probe_;
        view->page()->runJavaScript(QString::fromLatin1(kProbe), [this, alive, probe,
                                                                  guarded](const QVariant& result) {
            if (!alive || probe != probe_) {
                return;  // the driver has gone, or gave this probe up
            }
            probing_ = false;
            if (!guarded || !result.toBool()) {
                return;
            }
            ready_ = guarded->page()->url();
            if (act_ == PageAct::PressElsewhere && !navigated_) {
                return;  // the next tick leaves for the other origin
            }
            if (act_ == PageAct::PressElsewhere && ready_.host() == QUrl(elsewhere_).host()) {
                pageHost_ = ready_.host();
                guarded->page()->runJavaScript(QString::fromLatin1(kPress));
                // Time enough for an answer to come through the channel, were it let through.
                clock_.start();
                closeAtMs_ = 2000;
                return;
            }
            if (act_ == PageAct::PressElsewhere) {
                return;  // still on the sign-in page
            }
            pageHost_ = ready_.host();
            if (!screenshot_.isEmpty()) {
                // The page is drawn by the web engine's own GL surface, which
                // only the display holds: give it time to paint, then read the screen.
                clock_.start();
                shootAtMs_ = 800;
                return;
            }
            act(guarded);
        });
    }

    void act(LoginView* view)
    {
        acted_ = true;
        if (act_ == PageAct::Close) {
            view->close();
        } else {
            view->page()->runJavaScript(QString::fromLatin1(kPress));
        }
    }

    bool ready(LoginView* view) const { return !ready_.isEmpty() && view->page()->url() == ready_; }

    PageAct act_;
    QString elsewhere_;
    QString screenshot_;
    static constexpr qint64 kProbeGiveUpMs = 5000;
    QObject alive_;
    QTimer timer_;
    QElapsedTimer clock_;
    QElapsedTimer probeClock_;
    int probe_ = 0;
    QUrl ready_;
    QString pageHost_;
    qint64 closeAtMs_ = 0;
    qint64 shootAtMs_ = 0;
    bool probing_ = false;
    bool navigated_ = false;
    bool acted_ = false;
};

// What the wizard showed when it came up with its list read.
struct WizardSeen {
    bool shown = false;
    QStringList titles;
    QStringList details;
    QStringList names;
};

class SignInWebTest : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        tls = std::make_unique<TestSupport::TempDir>();
        const QString root = QString::fromStdString(tls->path());
        QDir(root).mkpath("signin");
        QDir(root).mkpath("portal");
        QDir(root).mkpath("work");
        answerFile = root + "/answer.json";
        signInJournal = root + "/signin.jsonl";
        portalState = root + "/portal.json";
        writeJson(answerFile, QJsonDocument(QJsonArray{}));
        writeJson(portalState, QJsonDocument(portalStateObject()));

        signIn = std::make_unique<StandIn>();
        ASSERT_TRUE(signIn->start(QStringLiteral(OVRE_SIGNIN_STANDIN),
                                  {"--tls-dir", root + "/signin", "--answer", answerFile, "--journal", signInJournal}));
        portal = std::make_unique<StandIn>();
        ASSERT_TRUE(portal->start(QStringLiteral(OVRE_PORTAL_STANDIN), {"--tls-dir", root + "/portal", "--state",
                                                                         portalState, "--journal",
                                                                         root + "/portal.jsonl"}));

        // The sign-in page's CA for the web engine, in this run's own NSS database.
        const QString nssdb = QStringLiteral("sql:") + qEnvironmentVariable("HOME") + "/.pki/nssdb";
        ASSERT_EQ(QProcess::execute("certutil", {"-d", nssdb, "-A", "-t", "C,,", "-n", "Varnel sign-in test CA",
                                                 "-i", root + "/signin/ca.crt"}),
                  0);
        // The portal's CA for the network access manager, in this process only.
        savedTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusted = savedTls;
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(root + "/portal/ca.crt");
        ASSERT_EQ(ca.size(), 1);
        trusted.setCaCertificates(trusted.caCertificates() + ca);
        QSslConfiguration::setDefaultConfiguration(trusted);
        PortalSettings::setBaseUrlOverride(QStringLiteral("https://localhost:%1").arg(portal->port));
        PortalSettings::setRequestTimeoutMs(20000);

        // The marker in the working folder sends the sign-in to its test host.
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(root + "/work"));
        QFile marker("@Cumulo_TEST");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        qputenv("VARNEL_SIGNIN_TEST_HOST", QStringLiteral("localhost:%1").arg(signIn->port).toUtf8());
    }

    static void TearDownTestSuite()
    {
        QDir::setCurrent(previousFolder);
        qunsetenv("VARNEL_SIGNIN_TEST_HOST");
        PortalSettings::setBaseUrlOverride(QString());
        PortalSettings::setRequestTimeoutMs(0);
        QSslConfiguration::setDefaultConfiguration(savedTls);
        signIn.reset();
        portal.reset();
        tls.reset();
    }

    static QJsonObject portalStateObject()
    {
        return QJsonObject{
            {"project_id", "proj-7"},
            {"access_token", "access-AAA"},
            {"scoped_token", "scoped-BBB"},
            {"endpoint_url", "http://127.0.0.1:1/v1/AUTH_test"},
            {"account", QJsonObject{{"email", "ann@example.org"}}},
            {"targets",
             QJsonArray{
                 QJsonObject{{"target_name", "Documents.hbk/"}, {"hostname", "nas-01"}, {"state", "normal"},
                             {"start_time", "1700000000"}, {"end_time", "1700003601"}},
                 QJsonObject{{"target_name", "Photos.hbk/"}, {"hostname", "nas-01"}, {"state", "normal"},
                             {"start_time", "0"}, {"end_time", "0"}},
                 QJsonObject{{"target_name", "Mail.hbk/"}, {"hostname", "mail-srv"}, {"state", "broken"},
                             {"start_time", "1700000000"}, {"end_time", "1700000100"}},
             }},
        };
    }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this]() {
            // Something never came: end every window and loop so the test fails instead of hanging.
            timedOut = true;
            if (CloudWizard* wizard = visibleTopLevel<CloudWizard>()) {
                wizard->reject();
            }
            if (LoginView* view = visibleTopLevel<LoginView>()) {
                view->close();
            }
            emit GlobalConnector::getInstance()->sigUnMaskWindow();
        });
        watchdog.start(kWatchdogMs);
    }

    void TearDown() override
    {
        watchdog.stop();
        EXPECT_FALSE(timedOut);
        MainWindowTest::TearDown();
        // Views closed by the test go through deleteLater: all gone before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void setAnswer(const QJsonArray& answer) { writeJson(answerFile, QJsonDocument(answer)); }

    // Answers the wizard once its list is read: keeps what it shows, then
    // `act` (a cancel when none is given).
    std::unique_ptr<ovre_test::ModalAnswer> answerWizard(WizardSeen* seen, std::function<void(CloudWizard*)> act = {})
    {
        return whenShown<CloudWizard>(
            visibleTopLevel<CloudWizard>,
            [seen, act](CloudWizard* wizard) {
                QListWidget* list = wizard->targetPage()->targetList();
                if (seen->shown || list == nullptr) {
                    return;
                }
                seen->shown = true;
                for (int row = 0; row < list->count(); ++row) {
                    seen->titles << list->item(row)->data(kTargetTitleRole).toString();
                    seen->details << list->item(row)->data(kTargetDetailRole).toString();
                    seen->names << list->item(row)->data(kTargetNameRole).toString();
                }
                if (act) {
                    act(wizard);
                } else {
                    wizard->reject();
                }
            },
            kWatchdogMs);  // the wizard waits for its list: the test's own watchdog bounds it
    }

    LoginAppLancher* launcher() const { return window->welcomePage()->loginLauncher(); }

    static std::unique_ptr<TestSupport::TempDir> tls;
    static std::unique_ptr<StandIn> signIn;
    static std::unique_ptr<StandIn> portal;
    static QString answerFile;
    static QString signInJournal;
    static QString portalState;
    static QString previousFolder;
    static QSslConfiguration savedTls;

    QTimer watchdog;
    bool timedOut = false;
};

std::unique_ptr<TestSupport::TempDir> SignInWebTest::tls;
std::unique_ptr<StandIn> SignInWebTest::signIn;
std::unique_ptr<StandIn> SignInWebTest::portal;
QString SignInWebTest::answerFile;
QString SignInWebTest::signInJournal;
QString SignInWebTest::portalState;
QString SignInWebTest::previousFolder;
QSslConfiguration SignInWebTest::savedTls;

TEST_F(SignInWebTest, AFullAnswerLeadsToTheWizardListingTheAccountsTargets)
{
    setAnswer(QJsonArray{"access-AAA", "proj-7", "remote-key", "remote-secret", "eu"});
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy wizards(bus, SIGNAL(sigLaunchTargetWizard(AuthInfo)));
    QSignalSpy errors(bus, SIGNAL(sigRaiseError(QString, int)));
    PageDriver driver(PageAct::Press, QString(), "signin_view");
    WizardSeen seen;
    auto wizard = answerWizard(&seen, [](CloudWizard* shown) {
        ovre_test::saveScreenshot(shown, "cloud_wizard");
        shown->reject();
    });

    click(window->welcomePage()->cloudButton());

    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(driver.pageHost(), QString("localhost"));
    // The marker chose the test host; locale segment, path and version as for the live host.
    const QList<QJsonObject> pages = readJournal(signInJournal);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.first().value("path").toString(), QString("/en-global/wjx/"));
    EXPECT_EQ(pages.first().value("query").toString(), QString("version=Varnel/3.0.0-2072"));
    EXPECT_EQ(pages.first().value("host").toString(), QStringLiteral("localhost:%1").arg(signIn->port));

    ASSERT_EQ(wizards.size(), 1);
    const auto auth = wizards.at(0).at(0).value<AuthInfo>();
    EXPECT_EQ(auth.accessToken, QString("access-AAA"));
    EXPECT_EQ(auth.projectId, QString("proj-7"));
    EXPECT_EQ(auth.remoteKey, QString("remote-key"));
    EXPECT_EQ(auth.remoteSecret, QString("remote-secret"));
    EXPECT_EQ(auth.region, QString("eu"));
    EXPECT_EQ(errors.size(), 0);

    ASSERT_TRUE(seen.shown);
    const QString lastBackup = QDateTime::fromSecsSinceEpoch(1700003601).toString("yyyy-MM-dd hh:mm:ss");
    EXPECT_EQ(seen.titles, (QStringList{"nas-01 : Documents", "nas-01 : Photos", "mail-srv : Mail"}));
    EXPECT_EQ(seen.names, (QStringList{"Documents.hbk", "Photos.hbk", "Mail.hbk"}));
    EXPECT_EQ(seen.details,
              (QStringList{StrTable::LoadStr(kStrLastBackup) + ": " + lastBackup + "  " +
                               StrTable::LoadStr(kStrDuration) + ": 1 " + StrTable::LoadStr(kStrHours),
                           StrTable::LoadStr(kStrNeverBackedUp), StrTable::LoadStr(kStrDestinationCorrupted)}));

    // Cancelling the wizard ends the wait; the sign-in window is gone.
    EXPECT_FALSE(waitSheetShown());
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(launcher()->currentView(), nullptr);
}

TEST_F(SignInWebTest, APickedTargetGoesToTheControllerByItsFullName)
{
    setAnswer(QJsonArray{"access-AAA", "proj-7", "remote-key", "remote-secret", "eu"});
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy picks(bus, SIGNAL(sigTargetSelected(AuthInfo, TargetInfo)));
    PageDriver driver(PageAct::Press, QString(), QString());
    WizardSeen seen;
    auto wizard = answerWizard(&seen, [](CloudWizard* shown) {
        QListWidget* list = shown->targetPage()->targetList();
        QListWidgetItem* photos = list->item(1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(photos).center());
        shown->button(QWizard::FinishButton)->click();
    });
    // The portal stand-in's storage address leads nowhere: the open fails with an error.
    QStringList told;
    auto ok = answerSheet(QMessageBox::Ok, &told);

    click(window->welcomePage()->cloudButton());

    ASSERT_TRUE(seen.shown);
    ASSERT_EQ(picks.size(), 1);
    const auto auth = picks.at(0).at(0).value<AuthInfo>();
    EXPECT_EQ(auth.accessToken, QString("access-AAA"));
    EXPECT_EQ(auth.projectId, QString("proj-7"));
    const auto target = picks.at(0).at(1).value<TargetInfo>();
    EXPECT_EQ(target.targetName, QString("Photos.hbk"));
    EXPECT_EQ(target.hostName, QString());
    EXPECT_EQ(target.endTime, 0u);
    EXPECT_EQ(visibleTopLevel<CloudWizard>(), nullptr);
    EXPECT_EQ(told.size(), 1);
    EXPECT_FALSE(waitSheetShown());
    EXPECT_EQ(page(), 0);
}

TEST_F(SignInWebTest, SignedInThePickedCloudTargetIsBrowsedUntilLogOut)
{
    // The account's first target is a writer-made one that the portal serves,
    // folders and all.
    TestSupport::TargetLayout documents;
    documents.id = "Documents.hbk";
    documents.name = "Documents.hbk";
    for (int id = 1; id <= 2; ++id) {
        TestSupport::VersionLayout version =
            TestSupport::VersionLayout::make(id, "Complete", TestSupport::kTimeBase + id * 86400);
        version.shares = {TestSupport::ShareLayout::make(
            "docs", {TestSupport::EntryLayout::folder("reports"),
                     TestSupport::EntryLayout::file("reports/q3.txt", "third quarter"),
                     TestSupport::EntryLayout::file("notes.txt", "notes")})};
        documents.versions.push_back(version);
    }
    TestSupport::resolveVersions(documents);
    QJsonObject withTargets = portalStateObject();
    withTargets.insert("cloud_targets", QJsonObject{{"Documents.hbk", ApiTest::portalTarget(documents, "nas-01")}});
    writeJson(portalState, QJsonDocument(withTargets));
    setAnswer(QJsonArray{"access-AAA", "proj-7", "remote-key", "remote-secret", "eu"});
    PageDriver driver(PageAct::Press, QString(), QString());
    WizardSeen seen;
    auto wizard = answerWizard(&seen, [](CloudWizard* shown) {
        QListWidget* list = shown->targetPage()->targetList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
        shown->button(QWizard::FinishButton)->click();
    });
    QStringList told;
    auto ok = answerSheet(QMessageBox::Ok, &told);

    click(window->welcomePage()->cloudButton());
    settle();

    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
    ASSERT_EQ(page(), 1);
    // The top bar in cloud mode, the account in its menu, the share listed.
    EXPECT_TRUE(browser()->findChild<QToolButton*>("cloudSourceBtn")->isVisible());
    EXPECT_TRUE(browser()->findChild<QToolButton*>("browseCloudBtn")->isVisible());
    EXPECT_TRUE(browser()->findChild<QToolButton*>("accountBtn")->isVisible());
    EXPECT_FALSE(browser()->findChild<QToolButton*>("localSourceBtn")->isVisible());
    auto* account = browser()->findChild<QMenu*>("accountMenu");
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->actions().first()->text(), QString("ann@example.org"));
    EXPECT_TRUE(tableNames().contains("docs")) << tableNames().join(",").toStdString();
    ovre_test::saveScreenshot(window.get(), "browse_page_cloud_signed_in");

    // Log-out returns to the welcome page, after the requests before it
    // (the tree's and the calendar's may still wait for the portal), and
    // with no message.
    account->actions().last()->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this]() { return page() == 0; }, 60000));
    settle();
    EXPECT_FALSE(waitSheetShown());
    EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
    writeJson(portalState, QJsonDocument(portalStateObject()));
}

// A writer-made target in the test Swift, described to the portal stand-in,
// which passes the storage log-in on to the store.
class WebCloudCopy : public SignInWebTest {
protected:
    void SetUp() override
    {
        SignInWebTest::SetUp();
        settings = TransferTest::swiftSettings();
        ASSERT_FALSE(settings["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
        // vantry's storage helper logs in at the stand-in: it trusts its CA
        // for this test only, beside the system's own.
        const char* saved = getenv("SSL_CERT_FILE");
        hadCertFile = saved != nullptr;
        savedCertFile = saved ? saved : "";
        const std::string tlsRoot = tls->path();
        const std::string bundle = scratch.path() + "/bundle.pem";
        TestSupport::writeFileBytes(bundle, TestSupport::readFileBytes("/etc/ssl/certs/ca-certificates.crt") +
                                                TestSupport::readFileBytes(tlsRoot + "/portal/ca.crt"));
        setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    }

    void TearDown() override
    {
        if (!stored.empty()) {
            EXPECT_EQ(runWithStore({"-c",
                                    "from swiftclient import client as c; import os, sys; "
                                    "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                                    "key=os.environ['ST_KEY']); [k.delete_object('_BACKUP_CONTAINER', o['name']) "
                                    "for o in k.get_container('_BACKUP_CONTAINER', prefix=sys.argv[1] + '/', "
                                    "full_listing=True)[1]]",
                                    QString::fromStdString(stored)}),
                      0);
        }
        if (hadCertFile) {
            setenv("SSL_CERT_FILE", savedCertFile.c_str(), 1);
        } else {
            unsetenv("SSL_CERT_FILE");
        }
        writeJson(portalState, QJsonDocument(portalStateObject()));
        SignInWebTest::TearDown();
    }

    int runWithStore(const QStringList& arguments) const
    {
        QProcess python;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& kv : settings) {
            env.insert(QString::fromStdString(kv.first), QString::fromStdString(kv.second));
        }
        python.setProcessEnvironment(env);
        python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        python.setStandardOutputFile(QProcess::nullDevice());
        python.start(QStringLiteral(OVRE_TEST_PYTHON), arguments);
        if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return python.exitCode();
    }

    // Writes the target, applies `edit` to its folder, puts it into the store
    // and makes it the account's only one.
    using TargetEdit = std::function<void(const std::string& folder, const TestSupport::WrittenData& written)>;

    void storeTarget(const TestSupport::TargetLayout& target, const TargetEdit& edit = {})
    {
        TestSupport::WrittenData written;
        const std::string folder = TestSupport::ImageWriter(scratch.path() + "/repo").writeTarget(target, written);
        if (edit) {
            edit(folder, written);
        }
        ASSERT_EQ(runWithStore({QStringLiteral(OVRE_SWIFT_UPLOAD), "--seq", "5", "--target-id",
                                QString::fromStdString(target.id), QString::fromStdString(folder)}),
                  0);
        stored = target.id;
        describeTarget(target);
    }

    // A target named `prefix` and this process, of one version whose share
    // docs holds `entries`.
    static TestSupport::TargetLayout docsTarget(const std::string& prefix,
                                                std::vector<TestSupport::EntryLayout> entries)
    {
        TestSupport::TargetLayout target;
        target.id = prefix + "-" + std::to_string(getpid()) + ".hbk";
        target.name = target.id;
        target.data = TestSupport::DataLayout();
        TestSupport::VersionLayout version = TestSupport::VersionLayout::make(1, "Complete",
                                                                              TestSupport::kTimeBase + 86400);
        version.shares = {TestSupport::ShareLayout::make("docs", std::move(entries))};
        target.versions.push_back(version);
        TestSupport::resolveVersions(target);
        return target;
    }

    // Makes the target the account's only one at the portal.
    void describeTarget(const TestSupport::TargetLayout& target)
    {
        QJsonObject state = portalStateObject();
        state.insert("storage_auth_url", QString::fromStdString(settings["ST_AUTH"]));
        state.insert("targets", QJsonArray{QJsonObject{{"target_name", QString::fromStdString(target.name) + "/"},
                                                       {"hostname", "nas-01"},
                                                       {"state", "normal"},
                                                       {"start_time", "1700000000"},
                                                       {"end_time", "1700003601"}}});
        state.insert("cloud_targets",
                     QJsonObject{{QString::fromStdString(target.name), ApiTest::portalTarget(target, "nas-01")}});
        writeJson(portalState, QJsonDocument(state));
    }

    // Signs in with the store's user and `storageKey` and picks the account's
    // only target in the wizard, as a user does; what the wizard showed.
    WizardSeen openTheOnlyTarget(const QString& storageKey)
    {
        setAnswer(QJsonArray{"access-AAA", "proj-7", QString::fromStdString(settings["ST_USER"]), storageKey, "eu"});
        PageDriver driver(PageAct::Press, QString(), QString());
        WizardSeen seen;
        auto wizard = answerWizard(&seen, [](CloudWizard* shown) {
            QListWidget* list = shown->targetPage()->targetList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(0)).center());
            shown->button(QWizard::FinishButton)->click();
        });
        click(window->welcomePage()->cloudButton());
        settle();
        return seen;
    }

    void copyFolderHoldingADamagedFile(const std::string& prefix, const TargetEdit& damage, const std::string& shot);

    std::map<std::string, std::string> settings;
    TestSupport::TempDir scratch;
    std::string stored;
    std::string savedCertFile;
    bool hadCertFile = false;
};

TEST_F(WebCloudCopy, DISABLED_AFileCopiedFromTheBrowsedCloudTargetLandsByteIdentical)
{
    // More than one chunk and more than one pool block, with a time of its own.
    const std::string content = TestSupport::deterministicBytes(41, 1536 * 1024 + 7);
    const int64_t mtime = TestSupport::kTimeBase + 12345;
    TestSupport::EntryLayout report = TestSupport::EntryLayout::file("reports/q3.bin", content);
    report.mtimeSec = mtime;
    TestSupport::TargetLayout target = docsTarget("Web", {TestSupport::EntryLayout::folder("reports"), report,
                                                          TestSupport::EntryLayout::file("notes.txt", "notes")});
    target.data->compression = 1;
    const std::string& id = target.id;
    storeTarget(target);
    if (HasFatalFailure()) {
        return;
    }
    QStringList told;
    auto ok = answerSheet(QMessageBox::Ok, &told);
    const WizardSeen seen = openTheOnlyTarget(QString::fromStdString(settings["ST_KEY"]));
    ASSERT_TRUE(seen.shown);
    ASSERT_EQ(seen.names, QStringList{QString::fromStdString(id)});
    ASSERT_EQ(page(), 1) << told.join("\n").toStdString();
    doubleClickRow("docs");
    doubleClickRow("reports");
    ASSERT_GE(waitForRow("q3.bin"), 0) << tableNames().join(",").toStdString();

    // "Copy to" with the whole path typed into the file dialog; the copy runs
    // in vantry, which fetches from the store through its storage helper.
    const std::string to = scratch.path() + "/copies";
    TestSupport::makeDirs(to);
    copyTo("q3.bin", to);
    const std::string copied = to + "/q3.bin";
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !window->progressSheet()->isVisible() && !waitSheetShown(); }, 60000));
    EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
    ASSERT_TRUE(TestSupport::pathExists(copied));
    EXPECT_TRUE(TestSupport::readFileBytes(copied) == content) << "the copy differs from the stored file";
    struct stat st {};
    ASSERT_EQ(lstat(copied.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, mtime);
    EXPECT_EQ(TestSupport::listTree(to), std::vector<std::string>{"q3.bin"}) << "no temporary left behind";

    // Log-out returns to the welcome page.
    auto* account = browser()->findChild<QMenu*>("accountMenu");
    ASSERT_NE(account, nullptr);
    account->actions().last()->trigger();
    settle();
    EXPECT_EQ(page(), 0);
}

// A folder copied from the cloud that holds a damaged file: every other file
// arrives, and the sheet says the copy is partial, for damaged data, naming
// where that file was to go, as a copy from a disk does; in English, then in
// Japanese, whose texts are the widest. `shot` names the screenshots.
void WebCloudCopy::copyFolderHoldingADamagedFile(const std::string& prefix, const TargetEdit& damage,
                                                 const std::string& shot)
{
    const TestSupport::TargetLayout target = docsTarget(
        prefix,
        {TestSupport::EntryLayout::folder("notes"), TestSupport::EntryLayout::file("notes/plan.md", "plan\n"),
         TestSupport::EntryLayout::file("notes/keep.txt", "keep\n"), TestSupport::EntryLayout::folder("notes/2024"),
         TestSupport::EntryLayout::file("notes/2024/jan.md", "january\n")});
    storeTarget(target, damage);
    if (HasFatalFailure()) {
        return;
    }
    openTheOnlyTarget(QString::fromStdString(settings["ST_KEY"]));
    ASSERT_EQ(page(), 1);
    doubleClickRow("docs");
    ASSERT_GE(waitForRow("notes"), 0) << tableNames().join(",").toStdString();

    for (const char* code : {"enu", "jpn"}) {
        const QString language = QString::fromLatin1(code);
        SCOPED_TRACE(language.toStdString());
        std::unique_ptr<ovre_test::InstalledCatalogue> catalogue;
        if (language != "enu") {
            catalogue = std::make_unique<ovre_test::InstalledCatalogue>(language);
            ASSERT_TRUE(catalogue->loaded());
        }
        const std::string to = scratch.path() + "/copies-" + language.toStdString();
        TestSupport::makeDirs(to);
        QStringList told;
        {
            auto ok = answerSheet(QMessageBox::Ok, &told, QString::fromStdString(shot) + "_" + language);
            copyTo("notes", to);
            EXPECT_TRUE(QTest::qWaitFor([&]() { return !told.isEmpty() && shownSheet() == nullptr; }, 120000));
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.front().contains(getErrorString(OVRE::Backup::ERR_TARGET_BROKEN)))
            << told.front().toStdString();
        EXPECT_TRUE(told.front().contains(line(QString::fromStdString(to + "/notes/plan.md"))))
            << told.front().toStdString();
        EXPECT_EQ(TestSupport::listTree(to),
                  (std::vector<std::string>{"notes/", "notes/2024/", "notes/2024/jan.md", "notes/keep.txt"}));
        EXPECT_EQ(TestSupport::readFileBytes(to + "/notes/keep.txt"), "keep\n");
        EXPECT_EQ(TestSupport::readFileBytes(to + "/notes/2024/jan.md"), "january\n");
    }
}

// The file's own row in the share's list.
TEST_F(WebCloudCopy, DISABLED_AFolderHoldingADamagedRowArrivesButForThatFileAndSaysSo)
{
    copyFolderHoldingADamagedFile(
        "Damaged",
        [](const std::string& folder, const TestSupport::WrittenData&) {
            using TestSupport::WriterSqlite::Db;
            Db(folder + "/Config/@Share/docs/1.db", Db::Existing)
                .exec("UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1) WHERE file_name = 'plan.md';");
        },
        "copy_cloud_folder_with_a_damaged_row");
}

// The file's chunk list, whose length runs past its index: the download
// worker reads it to fetch the folder's indexes.
TEST_F(WebCloudCopy, DISABLED_AFolderHoldingADamagedChunkListArrivesButForThatFileAndSaysSo)
{
    copyFolderHoldingADamagedFile(
        "ChunkList",
        [](const std::string& folder, const TestSupport::WrittenData& written) {
            using namespace TestSupport::RecordDamage;
            const FileChunkRecord list(folder, written.entry(1, "docs", "notes/plan.md").chunkListPosition);
            editFile(list.part, [&](std::string& bytes) {
                TestSupport::IndexWriter::putBe32(bytes, static_cast<size_t>(list.lengthAt()), 0x7FFFFFF8);
            });
        },
        "copy_cloud_folder_with_a_damaged_chunk_list");
}

// The store refuses the storage log-in of the sign-in (as it does once the
// sign-in has expired): the copy's error comes with its code, so the window
// tells the user to sign in again and goes back to the welcome page.
TEST_F(WebCloudCopy, DISABLED_ACopyRefusedForAnExpiredSignInReturnsToTheWelcomePage)
{
    const TestSupport::TargetLayout target = docsTarget("Expired",
                                                        {TestSupport::EntryLayout::file("notes.txt", "notes")});
    // Browsing goes through the portal alone; the store is reached only by the copy.
    describeTarget(target);
    openTheOnlyTarget(QStringLiteral("no-longer-the-key"));
    ASSERT_EQ(page(), 1);
    doubleClickRow("docs");

    QStringList told;
    {
        auto ok = answerSheet(QMessageBox::Ok, &told, "copy_cloud_sign_in_expired");
        const std::string to = scratch.path() + "/copies";
        TestSupport::makeDirs(to);
        copyTo("notes.txt", to);
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !told.isEmpty() && shownSheet() == nullptr; }, 60000));
        EXPECT_TRUE(TestSupport::listTree(to).empty());
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(getErrorString(OVRE::Backup::ERR_AUTH_EXPIRED))) << told.front().toStdString();
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(waitSheetShown());
    EXPECT_FALSE(window->progressSheet()->isVisible());
}

TEST_F(SignInWebTest, ShortAndEmptyAnswersShowAnErrorAndTakeTheMaskDown)
{
    for (const QJsonArray& answer : {QJsonArray{"access-AAA", "proj-7", "remote-key"}, QJsonArray{}}) {
        SCOPED_TRACE(QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString());
        setAnswer(answer);
        GlobalConnector* bus = GlobalConnector::getInstance();
        QSignalSpy wizards(bus, SIGNAL(sigLaunchTargetWizard(AuthInfo)));
        PageDriver driver(PageAct::Press, QString(), QString());
        WizardSeen seen;
        auto wizard = answerWizard(&seen);
        QStringList told;
        auto ok = answerSheet(QMessageBox::Ok, &told);

        click(window->welcomePage()->cloudButton());

        EXPECT_TRUE(driver.acted());
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().contains(getErrorString(OVRE::Backup::ERR_INVALID_PARAM))) << told.first().toStdString();
        EXPECT_EQ(wizards.size(), 0);
        EXPECT_FALSE(seen.shown);
        EXPECT_FALSE(waitSheetShown());
        EXPECT_EQ(page(), 0);
        EXPECT_EQ(launcher()->currentView(), nullptr);
    }
    // The page set a session cookie, which its own later requests carry; each
    // new sign-in window still starts without it.
    int pagesLoaded = 0;
    bool cookieSet = false;
    for (const QJsonObject& request : readJournal(signInJournal)) {
        if (request.value("path").toString() == "/en-global/wjx/") {
            ++pagesLoaded;
            EXPECT_EQ(request.value("cookie").toString(), QString());
        } else {
            cookieSet = cookieSet || request.value("cookie").toString() == "cumulo_session=signed-in";
        }
    }
    EXPECT_GE(pagesLoaded, 2);
    EXPECT_TRUE(cookieSet);
}

TEST_F(SignInWebTest, APageOnAnotherOriginGetsNoSay)
{
    setAnswer(QJsonArray{"access-AAA", "proj-7", "remote-key", "remote-secret"});
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy wizards(bus, SIGNAL(sigLaunchTargetWizard(AuthInfo)));
    QSignalSpy errors(bus, SIGNAL(sigRaiseError(QString, int)));
    QSignalSpy answers(launcher(), SIGNAL(authDone(QString)));
    // The same stand-in under its address: another host, so another origin.
    const QString elsewhere = QStringLiteral("https://127.0.0.1:%1/en-global/wjx/").arg(signIn->port);
    PageDriver driver(PageAct::PressElsewhere, elsewhere, QString());
    WizardSeen seen;
    auto wizard = answerWizard(&seen);

    click(window->welcomePage()->cloudButton());

    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(driver.pageHost(), QString("127.0.0.1"));
    EXPECT_EQ(answers.size(), 0);
    EXPECT_EQ(wizards.size(), 0);
    EXPECT_EQ(errors.size(), 0);
    EXPECT_FALSE(seen.shown);
    // Closed by hand without an answer: the mask is down.
    EXPECT_FALSE(waitSheetShown());
    EXPECT_EQ(launcher()->currentView(), nullptr);
}

TEST_F(SignInWebTest, ClosingTheWindowWithoutAnAnswerTakesTheMaskDown)
{
    setAnswer(QJsonArray{"access-AAA", "proj-7", "remote-key", "remote-secret"});
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy unmasks(bus, SIGNAL(sigUnMaskWindow()));
    QSignalSpy errors(bus, SIGNAL(sigRaiseError(QString, int)));
    QSignalSpy answers(launcher(), SIGNAL(authDone(QString)));
    PageDriver driver(PageAct::Close, QString(), QString());

    click(window->welcomePage()->cloudButton());

    EXPECT_TRUE(driver.acted());
    EXPECT_EQ(unmasks.size(), 1);
    EXPECT_EQ(answers.size(), 0);
    EXPECT_EQ(errors.size(), 0);
    EXPECT_FALSE(waitSheetShown());
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(launcher()->currentView(), nullptr);
}

// The sign-in window opens whole on the screen with room for the frame a
// window manager puts around it: at 1024 x 750 a desktop's frame made it
// 1026 x 775, taller than a 768-pixel screen.
TEST_F(SignInWebTest, TheSignInWindowAndItsFrameFitTheScreen)
{
    const QSize seenFrame(2, 25);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    PageDriver driver(PageAct::Close, QString(),
                      QStringLiteral("signin_view_%1x%2").arg(screen.width()).arg(screen.height()));
    QRect shown;
    auto answer = whenShown<LoginView>(visibleTopLevel<LoginView>, [&shown](LoginView* view) {
        if (shown.isNull() && QTest::qWaitForWindowExposed(view)) {
            shown = view->frameGeometry();
        }
    });

    click(window->welcomePage()->cloudButton());
    answer.reset();

    EXPECT_TRUE(driver.acted());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(available.contains(shown))
        << shown.width() << "x" << shown.height() << "+" << shown.x() << "+" << shown.y();
    EXPECT_LE(shown.width() + seenFrame.width(), available.width());
    EXPECT_LE(shown.height() + seenFrame.height(), available.height());
    EXPECT_FALSE(waitSheetShown());
    EXPECT_EQ(launcher()->currentView(), nullptr);
}

}  // namespace
