#include "desktop/widgets/kit/strtable.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

#include "support_qt/catalogue.h"
#include "support_qt/screenshot.h"

namespace {

using ovre_test::catalogueCodes;
using ovre_test::InstalledCatalogue;

constexpr unsigned long kWelcomeWidth = 40;

// The welcome page wraps its cloud button's text by counting bytes, so a language written
// without blanks between words (Thai) must keep blanks where a line may end:
// every line feed the wrap adds then stands where a blank stood, and no line
// is empty.
TEST(LongTextsTest, CloudButtonWrapsOnlyAtBlanksInEveryLanguage)
{
    StrTable::InitStrTable();
    for (const QString& code : catalogueCodes()) {
        InstalledCatalogue catalogue(code);
        ASSERT_TRUE(catalogue.loaded()) << code.toStdString();
        const QString text = StrTable::LoadStr(kStrBrowseCloudButton);
        const QString wrapped = StrTable::LoadStrWordWrap(kStrBrowseCloudButton, kWelcomeWidth);
        QString unwrapped = wrapped;
        unwrapped.replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_EQ(unwrapped, text) << code.toStdString();
        for (const QString& line : wrapped.split(QLatin1Char('\n'))) {
            EXPECT_FALSE(line.isEmpty()) << code.toStdString() << ": " << wrapped.toStdString();
        }
    }
}

// A small window with the cloud button's text wrapped as the welcome page wraps it and a few
// of the longest messages in a word-wrapping label, for a person to check that
// the glyphs of each script show and the lines break sensibly.
QWidget* longTextsWindow()
{
    auto* window = new QWidget;
    window->setStyleSheet(QStringLiteral("background-color: white; color: #323C46;"));
    auto* layout = new QVBoxLayout(window);
    auto* cloud = new QLabel(StrTable::LoadStrWordWrap(kStrBrowseCloudButton, kWelcomeWidth));
    cloud->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold; border: 1px solid #C8CDD2; padding: 6px;"));
    layout->addWidget(cloud);
    for (const char* key : {"welcome_title", "welcome_description", "error_cumulo_backup_destination_no_response",
                            "error_target_busy_protect_rollback", "msg_copy_partial_v2"}) {
        QString text = StrTable::LoadStr(StrTable::LookupStrID(key));
        if (text.contains(QLatin1String("%2"))) {
            text = text.arg(QStringLiteral("Q3_report.xlsx"), QStringLiteral("/tmp/Varnel/copy.log"));
        }
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        label->setFixedWidth(420);
        layout->addWidget(label);
    }
    return window;
}

TEST(LongTextsTest, ScreenshotsOfLongTexts)
{
    StrTable::InitStrTable();
    for (const char* code : {"jpn", "tha", "rus", "deu"}) {
        InstalledCatalogue catalogue(QString::fromLatin1(code));
        ASSERT_TRUE(catalogue.loaded()) << code;
        std::unique_ptr<QWidget> window(longTextsWindow());
        window->adjustSize();
        EXPECT_TRUE(ovre_test::saveScreenshot(window.get(), QStringLiteral("long_texts_") + QLatin1String(code)))
            << code;
    }
}

}  // namespace
