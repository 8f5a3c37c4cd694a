// The welcome page on its own: the open dialog and the request it sends, the
// page switch after a good open, the cloud choice saying it is not available,
// the about and help buttons reaching the bus; and how it looks in English,
// Japanese, Thai, Russian and German.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>

#include "base/error_code.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/welcome_widget.h"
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
            EXPECT_EQ(dialog->windowTitle(), StrTable::LoadStr(122));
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

TEST_F(WelcomeTest, TheCloudChoiceSaysItIsNotAvailable)
{
    WelcomeWidget page;
    page.show();
    GlobalConnector* bus = GlobalConnector::getInstance();
    QSignalSpy errors(bus, SIGNAL(sigRaiseError(QString, int)));
    QSignalSpy masks(bus, SIGNAL(sigMaskWindow()));
    QTest::mouseClick(page.cloudButton(), Qt::LeftButton);
    emit bus->sigCloudBtnPressed();
    emit bus->sigLaunchTargetWizard(AuthInfo());
    ASSERT_EQ(errors.size(), 3);
    for (const QList<QVariant>& error : errors) {
        EXPECT_EQ(error.at(0).toString(), getErrorString(OVRE::Backup::ERR_NOT_SUPPORT));
        EXPECT_EQ(error.at(1).toInt(), static_cast<int>(OVRE::Backup::ERR_NOT_SUPPORT));
    }
    // No wait is started for a sign-in that cannot come.
    EXPECT_EQ(masks.size(), 0);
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
        EXPECT_EQ(text, StrTable::LoadStrWordWrap(155, 40));
        // Breaks go at blanks, or between characters inside a word longer
        // than the width: nothing is lost and every line is whole text.
        EXPECT_EQ(QString(text).remove('\n').remove(' '), StrTable::LoadStr(155).remove(' '));
        EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text);
        for (const QString& line : text.split('\n')) {
            EXPECT_FALSE(line.trimmed().isEmpty()) << text.toStdString();
        }
        // Longer than the width (English is not): at least one break.
        if (StrTable::LoadStr(155).toUtf8().size() > 40) {
            EXPECT_GT(text.count('\n'), 0) << text.toStdString();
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
        QTest::qWait(10);
        EXPECT_TRUE(ovre_test::saveScreenshot(&page, "welcome_page_" + code));
    }
}
