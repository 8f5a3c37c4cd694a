// The program as start-up builds it, started in a locale environment
// (LANG=de_DE.UTF-8, LANGUAGE=ja): the welcome page greets in that language,
// and so do the buttons of Qt's own file dialog behind "Browse Local Backup".

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>

#include "desktop/shell/core/interface_language.h"
#include "desktop/shell/main_widget.h"
#include "desktop/shell/shell_fixture.h"
#include "desktop/shell/startup.h"
#include "desktop/shell/welcome_widget.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

namespace {

// Checks that the language named in OVRE_EXPECTED_LANGUAGE reaches both the program's own texts
// and Qt's file dialog. The code is looked up in kTexts and compared with the default language.
// Then every welcome-page label is searched for the greeting. The local-backup button is clicked
// while a watcher records the dialog's button texts and rejects the dialog, and those texts are
// checked afterwards.
struct Expected {
    QString welcome;
    QString open;
    QString cancel;
};

// What a user of each language reads, written here by hand: the welcome
// title from our catalogue, the file dialog's buttons from Qt's.
const std::map<QString, Expected> kTexts = {
    {"deu", {"Willkommen bei Ovrelle Varnel", "&Öffnen", "Abbrechen"}},
    {"jpn", {"Ovrelle Varnel へようこそ", "開く(&O)", "キャンセル"}},
};

// Empty when the dialog has no button box, so both button checks then fail and print an empty
// list.
QStringList buttonTexts(QFileDialog* dialog)
{
    QStringList texts;
    if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
        for (QAbstractButton* button : box->buttons()) {
            texts << button->text();
        }
    }
    return texts;
}

TEST(LanguageTest, TheWelcomePageAndQtsFileDialogSpeakTheLocalesLanguage)
{
    // An unset or unknown code stops the test here, before kTexts.at would throw.
    const QString code = qEnvironmentVariable("OVRE_EXPECTED_LANGUAGE");
    ASSERT_TRUE(kTexts.count(code)) << "OVRE_EXPECTED_LANGUAGE names no language of this test: "
                                    << code.toStdString();
    const Expected& expected = kTexts.at(code);
    EXPECT_EQ(getDefaultLanguage(), code) << preferredDesktopLanguages().join(",").toStdString();

    VarnelWindows windows;
    MainWidget& window = windows.mainWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringList labels;
    for (QLabel* label : window.welcomePage()->findChildren<QLabel*>()) {
        labels << label->text();
    }
    // The greeting may sit in any label, so all texts are joined and searched together.
    EXPECT_TRUE(labels.join("\n").contains(expected.welcome)) << labels.join("\n").toStdString();
    EXPECT_TRUE(ovre_test::saveScreenshot(&window, "welcome_page_locale_" + code));

    QStringList buttons;
    // Set up before the click, since the click returns only once the dialog is closed.
    auto answer = shell_test::whenShown<QFileDialog>(shell_test::visibleTopLevel<QFileDialog>,
                                                     [&buttons, code](QFileDialog* dialog) {
                                                         // The watcher may hand over the same dialog more
                                                         // than once; only the first records texts and a
                                                         // screenshot.
                                                         if (buttons.isEmpty()) {
                                                             buttons = buttonTexts(dialog);
                                                             ovre_test::saveScreenshot(dialog,
                                                                                       "file_dialog_locale_" + code);
                                                         }
                                                         dialog->reject();
                                                     });
    QTest::mouseClick(window.welcomePage()->localButton(), Qt::LeftButton);
    // Stops the watcher before the checks, so no later dialog is answered by it.
    answer.reset();
    EXPECT_TRUE(buttons.contains(expected.open)) << buttons.join(" | ").toStdString();
    EXPECT_TRUE(buttons.contains(expected.cancel)) << buttons.join(" | ").toStdString();
}

}  // namespace
