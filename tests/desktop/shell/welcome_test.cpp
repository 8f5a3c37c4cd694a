// The welcome page on its own: the open dialog and the request it sends, the
// page switch after a good open, the sign-in answers and the target wizard,
// the about and help buttons reaching the bus; and how it looks in English,
// Japanese, Thai, Russian and German.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

#include "base/error_code.h"
#include "desktop/api/portal_settings.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/cloud_wizard.h"
#include "desktop/shell/login_view.h"
#include "desktop/shell/welcome_widget.h"
#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "shell_fixture.h"
#include "support/temp_dir.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

using namespace shell_test;

namespace {

class WelcomeTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }

    // Clicks the local button and answers the open dialog: the file `choose`,
    // or cancel when it is empty.
    void chooseInDialog(WelcomeWidget& page, const QString& choose)
    {
        auto answer = whenShown<QFileDialog>(visibleTopLevel<QFileDialog>, [choose](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), StrTable::LoadStr(kStrBrowseLocalTitle));
            EXPECT_TRUE(dialog->nameFilters().join(";").contains("*.bkpi *.tsr"));
            if (choose.isEmpty()) {
                dialog->reject();
                return;
            }
            chooseInFileDialog(dialog, choose);
        });
        QTest::mouseClick(page.localButton(), Qt::LeftButton);
    }

    TestSupport::TempDir dir;
};

void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

}  // namespace

TEST_F(WelcomeTest, TheOpenDialogSendsTheTargetFolder)
{
    WelcomeWidget page;
    page.show();
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy opens(bus, SIGNAL(sigOpenDB(QString)));
    const std::string folder = dir.path() + "/T";
    QDir().mkpath(QString::fromStdString(folder));
    touch(folder + "/T.bkpi");
    touch(folder + "/task.tsr");

    chooseInDialog(page, QString::fromStdString(folder + "/T.bkpi"));
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.takeFirst().at(0).toString(), QString::fromStdString(folder));

    chooseInDialog(page, QString::fromStdString(folder + "/task.tsr"));
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.takeFirst().at(0).toString(), QString::fromStdString(folder + "/task.tsr"));

    chooseInDialog(page, QString());
    EXPECT_EQ(opens.size(), 0);

    // The browse page asks for the same dialog over the bus.
    auto answer = whenShown<QFileDialog>(visibleTopLevel<QFileDialog>, [&folder](QFileDialog* dialog) {
        chooseInFileDialog(dialog, QString::fromStdString(folder + "/T.bkpi"));
    });
    emit bus->sigBtnPressed();
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.takeFirst().at(0).toString(), QString::fromStdString(folder));
}

TEST_F(WelcomeTest, OnlyAGoodOpenShowsTheBrowsePage)
{
    WelcomeWidget page;
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy pages(bus, SIGNAL(sigChangeStackedWidget(int)));
    emit bus->sigOpenDBDone(false, true);
    emit bus->sigOpenDBDone(false, false);
    EXPECT_EQ(pages.size(), 0);
    emit bus->sigOpenDBDone(true, false);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);
}

TEST_F(WelcomeTest, ShortOrEmptySignInAnswersShowAnErrorAndDropTheMask)
{
    WelcomeWidget page;
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy errors(bus, SIGNAL(sigRaiseError(QString, int)));
    QSignalSpy unmasks(bus, SIGNAL(sigUnMaskWindow()));
    QSignalSpy wizards(bus, SIGNAL(sigLaunchTargetWizard(AuthInfo)));
    const QStringList answers = {"", "token", "token;project;key", "t;p;k;s;evil.example.com"};
    for (const QString& answer : answers) {
        emit page.loginLauncher()->authDone(answer);
    }
    ASSERT_EQ(errors.size(), answers.size());
    for (const QList<QVariant>& error : errors) {
        EXPECT_EQ(error.at(0).toString(), getErrorString(OVRE::Backup::ERR_INVALID_PARAM));
    }
    EXPECT_EQ(unmasks.size(), answers.size());
    EXPECT_EQ(wizards.size(), 0);
}

TEST_F(WelcomeTest, AGoodAnswerGoesToThePortalWhoseFailureShowsItsErrorAndNoWizard)
{
    // Nothing listens there: the token exchange fails at once.
    PortalSettings::setBaseUrlOverride(QStringLiteral("https://127.0.0.1:1"));
    WelcomeWidget page;
    page.show();
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy wizards(bus, SIGNAL(sigLaunchTargetWizard(AuthInfo)));
    QSignalSpy errors(bus, SIGNAL(sigRaiseError(QString, int)));
    bool wizardShown = false;
    auto answerWizard = whenShown<CloudWizard>(visibleTopLevel<CloudWizard>, [&wizardShown](CloudWizard* wizard) {
        wizardShown = true;
        wizard->reject();
    });
    emit page.loginLauncher()->authDone("tok;proj;key;secret;us-west");
    PortalSettings::setBaseUrlOverride(QString());
    ASSERT_EQ(wizards.size(), 1);
    const auto auth = wizards.at(0).at(0).value<AuthInfo>();
    EXPECT_EQ(auth.accessToken, QString("tok"));
    EXPECT_EQ(auth.projectId, QString("proj"));
    EXPECT_EQ(auth.remoteKey, QString("key"));
    EXPECT_EQ(auth.remoteSecret, QString("secret"));
    EXPECT_EQ(auth.region, QString("us-west"));
    EXPECT_TRUE(auth.scopedToken.isEmpty());
    ASSERT_EQ(errors.size(), 1);
    const int code = errors.at(0).at(1).toInt();
    EXPECT_NE(code, 0);
    EXPECT_EQ(errors.at(0).at(0).toString(), getErrorString(static_cast<OVRE::Backup::ErrorCode>(code)));
    EXPECT_FALSE(wizardShown);
}

TEST_F(WelcomeTest, TheWizardOfAnExchangedSignInWantsATargetOnApply)
{
    // The record already holds the exchange's tokens, so no exchange runs;
    // the target list cannot be read from a port where nothing listens.
    PortalSettings::setBaseUrlOverride(QStringLiteral("https://127.0.0.1:1"));
    WelcomeWidget page;
    page.show();
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy unmasks(bus, SIGNAL(sigUnMaskWindow()));
    QSignalSpy picks(bus, SIGNAL(sigTargetSelected(AuthInfo, TargetInfo)));
    QString shownError;
    bool applied = false;
    // Apply on a wizard whose list could not be read shows an error and keeps it open.
    auto answerSheet = whenShown<OvreMessageSheet>(
        []() -> OvreMessageSheet* {
            CloudWizard* wizard = visibleTopLevel<CloudWizard>();
            return wizard ? visibleChild<OvreMessageSheet>(wizard) : nullptr;
        },
        [&shownError](OvreMessageSheet* sheet) {
            for (QLabel* label : sheet->findChildren<QLabel*>()) {
                shownError += label->text();
            }
            sheet->done(OvreMessageSheet::kOkOrSkip);
        });
    auto answerWizard = whenShown<CloudWizard>(visibleTopLevel<CloudWizard>, [&applied](CloudWizard* wizard) {
        if (!applied) {
            applied = true;
            wizard->button(QWizard::FinishButton)->click();
            return;
        }
        wizard->reject();
    });
    AuthInfo auth;
    auth.accessToken = QStringLiteral("tok");
    auth.projectId = QStringLiteral("proj");
    auth.scopedToken = QStringLiteral("scoped");
    auth.endpointUrl = QStringLiteral("https://127.0.0.1:1/v1/AUTH_proj");
    emit bus->sigLaunchTargetWizard(auth);
    PortalSettings::setBaseUrlOverride(QString());
    EXPECT_TRUE(applied);
    EXPECT_TRUE(shownError.contains(getErrorString(OVRE::Backup::ERR_GENERAL))) << shownError.toStdString();
    EXPECT_EQ(picks.size(), 0);
    // The wizard's end takes the wait mask down.
    EXPECT_GE(unmasks.size(), 1);
}

TEST_F(WelcomeTest, AboutAndHelpButtonsAskTheBus)
{
    WelcomeWidget page;
    page.show();
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy about(bus, SIGNAL(sigAboutBtnPressed()));
    QSignalSpy help(bus, SIGNAL(sigHelpBtnPressed()));
    QTest::mouseClick(page.infoButton(), Qt::LeftButton);
    EXPECT_EQ(about.size(), 1);
    EXPECT_EQ(help.size(), 0);
    QTest::mouseClick(page.helpButton(), Qt::LeftButton);
    EXPECT_EQ(help.size(), 1);
}

TEST_F(WelcomeTest, TheCloudButtonWrapsItsTextInEveryLanguage)
{
    for (const QString& code : ovre_test::catalogueCodes()) {
        SCOPED_TRACE(code.toStdString());
        InterfaceLanguage language(code);
        WelcomeWidget page;
        const QString text = page.cloudButton()->text();
        EXPECT_EQ(text, StrTable::LoadStrWordWrap(kStrBrowseCloudButton, 40));
        // Breaks go at blanks, or between characters inside a word longer
        // than the width: nothing is lost and every line is whole text.
        EXPECT_EQ(QString(text).remove('\n').remove(' '), StrTable::LoadStr(kStrBrowseCloudButton).remove(' '));
        EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text);
        for (const QString& line : text.split('\n')) {
            EXPECT_FALSE(line.trimmed().isEmpty()) << text.toStdString();
        }
        // Longer than the width (English is not): at least one break.
        if (StrTable::LoadStr(kStrBrowseCloudButton).toUtf8().size() > 40) {
            EXPECT_GT(text.count('\n'), 0) << text.toStdString();
        }
    }
}

// The choice buttons draw their picture (128 px) at the top of a 184-px content
// box and the text at the bottom: in every language each line must fit the
// width and the lines must stay below the picture.
TEST_F(WelcomeTest, TheChoiceTextsFitTheirButtonsInEveryLanguage)
{
    const int contentWidth = 382;
    const int roomBelowPicture = 184 - 128;
    for (const QString& code : ovre_test::catalogueCodes()) {
        SCOPED_TRACE(code.toStdString());
        InterfaceLanguage language(code);
        WelcomeWidget page;
        for (QPushButton* button : {page.localButton(), page.cloudButton()}) {
            button->ensurePolished();
            const QFontMetrics metrics = button->fontMetrics();
            const QStringList lines = button->text().split('\n');
            for (const QString& line : lines) {
                EXPECT_LE(metrics.horizontalAdvance(line), contentWidth) << line.toStdString();
            }
            EXPECT_LE(lines.size() * metrics.height(), roomBelowPicture) << button->text().toStdString();
        }
    }
}

TEST_F(WelcomeTest, ScreenshotsInFiveLanguages)
{
    for (const QString code : {"enu", "jpn", "tha", "rus", "deu"}) {
        InterfaceLanguage language(code);
        ASSERT_TRUE(code == "enu" || language.catalogueLoaded()) << code.toStdString();
        WelcomeWidget page;
        page.setFixedSize(960, 600);
        page.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
        EXPECT_TRUE(ovre_test::saveScreenshot(&page, "welcome_page_" + code));
    }
}
