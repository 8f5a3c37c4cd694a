// The shell's small windows: the password prompt's answers, the about
// window's texts, and the help window finding a page (its own or English) in
// every interface language, read from beside the program as it is installed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>

#include "desktop/shell/about_window.h"
#include "desktop/shell/core/help_page.h"
#include "desktop/shell/help_window.h"
#include "desktop/shell/password_window.h"
#include "shell_fixture.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

using namespace shell_test;

namespace {

// Loads the string table before each test so LoadStr returns the program's texts.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { StrTable::InitStrTable(); }
};

// Runs the dialog modally and lets `act` answer it from inside its loop.
void runAnswered(QDialog& dialog, const std::function<void(QDialog*)>& act)
{
    // The callback returns the dialog only once it is visible, so `act` runs inside exec's own
    // event loop; the handle in `answer` is kept alive until exec returns.
    QDialog* target = &dialog;
    auto answer = whenShown<QDialog>([target]() { return target->isVisible() ? target : nullptr; }, act);
    dialog.exec();
}

}  // namespace

TEST_F(DialogsTest, PasswordWindowTellsConfirmedFromCancelled)
{
    // `typed` is entered first, `leave` ends the dialog in one way, and `canceled` and `input` are
    // what the window must report afterwards.
    struct Case {
        const char* name;
        const char* typed;
        std::function<void(PassWordWindow*)> leave;
        bool canceled;
        const char* input;
    };
    // Button 0 is OK and button 1 is Cancel, the order the look test checks.
    const auto ok = [](PassWordWindow* w) { QTest::mouseClick(w->findChildren<QPushButton*>().at(0), Qt::LeftButton); };
    const Case cases[] = {
        {"OK with a password", "Blue-Kettle-42", ok, false, "Blue-Kettle-42"},
        {"OK with nothing typed", "", ok, false, ""},
        {"Return in the field", "s3cret <b>", [](PassWordWindow* w) { QTest::keyClick(w->findChild<QLineEdit*>(), Qt::Key_Return); },
         false, "s3cret <b>"},
        {"Cancel", "typed", [](PassWordWindow* w) { QTest::mouseClick(w->findChildren<QPushButton*>().at(1), Qt::LeftButton); },
         true, ""},
        {"Escape", "typed", [](PassWordWindow* w) { QTest::keyClick(w->findChild<QLineEdit*>(), Qt::Key_Escape); }, true,
         ""},
        {"the close button", "typed", [](PassWordWindow* w) { w->close(); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so no answer carries over.
        PassWordWindow window;
        QLineEdit* field = window.findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        // A window not yet answered reports itself cancelled, so only an explicit confirm clears
        // it.
        EXPECT_TRUE(window.isCanceled());
        runAnswered(window, [&c, &window](QDialog*) {
            QTest::keyClicks(window.findChild<QLineEdit*>(), QString::fromUtf8(c.typed));
            c.leave(&window);
        });
        EXPECT_EQ(window.isCanceled(), c.canceled);
        // Cancelled cases expect empty input even though "typed" was entered; markup like "<b>"
        // comes back exactly as typed.
        EXPECT_EQ(window.getInput(), QString::fromUtf8(c.input));
    }
}

TEST_F(DialogsTest, PasswordWindowLooksLikeTheProgram)
{
    PassWordWindow window;
    EXPECT_EQ(window.windowTitle(), StrTable::LoadStr(kStrAppName));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    // Closable but not minimisable.
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    const QStringList buttons = {window.findChildren<QPushButton*>().at(0)->text(),
                                 window.findChildren<QPushButton*>().at(1)->text()};
    EXPECT_EQ(buttons, (QStringList{"OK", "Cancel"}));
    window.show();
    ovre_test::saveScreenshot(&window, "password_window");
}

TEST_F(DialogsTest, AboutWindowShowsVersionNoticeAndLinks)
{
    AboutWindow about;
    about.show();
    QString all;
    QStringList links;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        all += label->text() + "\n";
        if (label->text().contains("href")) {
            links << label->text();
            EXPECT_TRUE(label->openExternalLinks());
        }
    }
    EXPECT_TRUE(all.contains("Version: 3.0.1-0156")) << all.toStdString();
    EXPECT_TRUE(all.contains("Browse and Retrieve Backup Files"));
    // The notice gets "2023" for its placeholder and is compared HTML-escaped, the form in which
    // it sits in the label's rich text; the next check rejects any placeholder left unfilled.
    EXPECT_TRUE(all.contains(StrTable::LoadStr(kStrCopyrightNotice).arg("2023").toHtmlEscaped()))
        << all.toStdString();
    EXPECT_FALSE(all.contains("%1"));
    // Exactly two link labels, terms first and privacy second, each pointing at its own legal
    // page.
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].contains("/en-global/company/legal\"") &&
                links[0].contains(StrTable::LoadStr(kStrTermsOfService)));
    EXPECT_TRUE(links[1].contains("/en-global/company/legal/privacy\"") &&
                links[1].contains(StrTable::LoadStr(kStrPrivacyStatement)));
    EXPECT_EQ(about.windowTitle(), StrTable::LoadStr(kStrAppName));
    ovre_test::saveScreenshot(&about, "about_window");
}

// What the user reads in the about window, label by label.
QStringList shownTexts(QWidget* window)
{
    // Each label's rich text goes through QTextDocument so entities are decoded and tags dropped,
    // giving what the user reads.
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        QTextDocument document;
        document.setHtml(label->text());
        texts << document.toPlainText();
    }
    return texts;
}

// Every text of the about window comes from the language's catalogue: the
// description, the version line, the terms and privacy links (which German,
// Spanish and French used to show in English) and the notice line (English in
// Japanese and Korean before).
TEST_F(DialogsTest, AboutWindowSpeaksEveryLanguage)
{
    const StrEntry entries[] = {kStrAboutDescription, kStrAboutVersion, kStrTermsOfService, kStrPrivacyStatement,
                                kStrCopyrightNotice};
    for (const QString& code : ovre_test::catalogueCodes()) {
        SCOPED_TRACE(code.toStdString());
        InterfaceLanguage language(code);
        ASSERT_TRUE(language.catalogueLoaded());
        QTranslator catalogue;
        // A second translator loads the same catalogue from resources to check each source string
        // directly, separately from what the window shows.
        ASSERT_TRUE(catalogue.load(":/" + code + ".qm"));
        AboutWindow about;
        const QStringList shown = shownTexts(&about);
        for (StrEntry entry : entries) {
            // Looked up in the "global" context by the table's source string; an empty result
            // means the entry is missing from this catalogue.
            EXPECT_FALSE(catalogue.translate("global", StrTable::stab[entry]).isEmpty())
                << "not in the catalogue: " << StrTable::stab[entry];
            // The version line takes kVersion as its argument and every other entry takes
            // kNoticeYear, matching what the window fills in.
            const QString text = StrTable::LoadStr(entry).arg(entry == kStrAboutVersion ? AboutWindow::kVersion
                                                                                        : AboutWindow::kNoticeYear);
            EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " not in " << shown.join(" | ").toStdString();
        }
        const QString all = shown.join(" | ");
        for (const char* english :
             {"Browse and Retrieve Backup Files", "Terms of Service", "Privacy Statement", "All rights reserved"}) {
            // No English phrase may remain in any language except English itself.
            EXPECT_TRUE(code == "enu" || !all.contains(english)) << english << " in " << all.toStdString();
        }
        if (code == "deu" || code == "jpn" || code == "krn") {
            about.show();
            ovre_test::saveScreenshot(&about, "about_window_" + code);
        }
    }
}

// The test program runs from the folder of Varnel, where the build puts the
// help pages.
TEST_F(DialogsTest, HelpWindowFindsAPageInEveryLanguage)
{
    const QString program = QCoreApplication::applicationDirPath();
    // The English page must exist, because every language without its own page falls back to it.
    ASSERT_TRUE(QFileInfo(program + "/help/enu/varnel.html").isFile()) << program.toStdString();
    const QStringList ownPage = {"chs", "cht", "csy", "deu", "enu", "esn", "fra", "ita", "jpn", "krn", "nld", "plk",
                                 "rus"};
    for (const QString& code : ovre_test::catalogueCodes()) {
        SCOPED_TRACE(code.toStdString());
        InterfaceLanguage language(code);
        HelpWindow help;
        // Languages in `ownPage` expect their own folder, under its folder name (for example "deu"
        // reads "ger"); all others expect "enu".
        const QString folder = ownPage.contains(code) ? helpFolderForLanguage(code) : QStringLiteral("enu");
        // Canonical paths are compared so differences in spelling of the same file, such as links
        // or "..", do not matter.
        EXPECT_EQ(QFileInfo(help.pagePath()).canonicalFilePath(),
                  QFileInfo(program + "/help/" + folder + "/varnel.html").canonicalFilePath());
        // More than 200 characters shows the page was actually read, not just located.
        EXPECT_GT(help.browser()->toPlainText().size(), 200);
        EXPECT_TRUE(help.browser()->openExternalLinks());
        if (code == "enu" || code == "jpn" || code == "deu" || code == "tha") {
            help.show();
            ovre_test::saveScreenshot(&help, "help_window_" + code);
        }
    }
}
