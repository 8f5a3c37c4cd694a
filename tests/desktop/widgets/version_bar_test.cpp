// The version bar driven through the bus, as the controller's answers reach it.
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "desktop/widgets/kit/strtable.h"

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/logical_size.h"
#include "desktop/widgets/version_bar.h"

namespace {

// The texts the widgets show come from the string table.
[[maybe_unused]] const bool kTextsLoaded = (StrTable::InitStrTable(), true);

// Fills only the three fields these tests vary; every other field of the answer keeps the defaults
// of DataEntry.
DataEntry versionAnswer(const QDateTime& time, bool hasNext, bool hasPrevious)
{
    DataEntry entry;
    entry.versionTime = time;
    entry.hasNextVersion = hasNext;
    entry.hasPreviousVersion = hasPrevious;
    return entry;
}

// bar is declared first, so it is fully built before the three pointer initializers search its
// children by object name; a renamed child leaves its pointer null.
struct Bar {
    VersionBar bar;
    QToolButton* prev = bar.findChild<QToolButton*>("prevVersionBtn");
    QToolButton* next = bar.findChild<QToolButton*>("nextVersionBtn");
    QLabel* label = bar.findChild<QLabel*>("versionLabel");
};

TEST(VersionBar, StartsEmptyWithBothButtonsDisabled)
{
    Bar b;
    // Stops the test before the dereferences below if any of the three children was not found.
    ASSERT_TRUE(b.prev && b.next && b.label);
    EXPECT_FALSE(b.prev->isEnabled());
    EXPECT_FALSE(b.next->isEnabled());
    EXPECT_TRUE(b.label->text().isEmpty());
}

TEST(VersionBar, ButtonsFollowTheFlagsOfEachAnswer)
{
    struct Case {
        const char* what;
        bool hasNext;
        bool hasPrevious;
    };
    // Consecutive answers flip each flag at least once, and the last one turns both off again, so
    // a button that is enabled but never disabled again would fail a case.
    const Case cases[] = {
        {"single version", false, false},
        {"newest of several", false, true},
        {"oldest of several", true, false},
        {"in the middle", true, true},
        {"single again", false, false},
    };
    Bar b;
    for (const Case& c : cases) {
        // The checks right after the emit hold only because the bar handles the signal before emit
        // returns.
        emit GlobalConnector::getInstance()->sigVersionChanged(
            versionAnswer(QDateTime(QDate(2024, 3, 10), QTime(9, 5, 7)), c.hasNext, c.hasPrevious));
        EXPECT_EQ(b.next->isEnabled(), c.hasNext) << c.what;
        EXPECT_EQ(b.prev->isEnabled(), c.hasPrevious) << c.what;
    }
}

TEST(VersionBar, LabelIsOnTheTwentyFourHourClock)
{
    Bar b;
    // Midnight, past noon and the last second of the day: "12:30:01" rather than "00:30:01" shows
    // that hours run from 0 to 23 with seconds included.
    const QTime times[] = {QTime(0, 0, 0), QTime(12, 30, 1), QTime(23, 59, 59)};
    const char* texts[] = {"2024-03-10 00:00:00", "2024-03-10 12:30:01", "2024-03-10 23:59:59"};
    for (int i = 0; i < 3; ++i) {
        emit GlobalConnector::getInstance()->sigVersionChanged(
            versionAnswer(QDateTime(QDate(2024, 3, 10), times[i]), false, false));
        EXPECT_EQ(b.label->text(), QString(texts[i]));
    }
}

TEST(VersionBar, LabelWidthFollowsTheTextBothWays)
{
    Bar b;
    auto widthFor = [&] {
        // The expected width is the current text measured in the label's own font and passed
        // through logicalPx, so it follows the text each time it is called.
        return logicalPx(QFontMetrics(b.label->font()).horizontalAdvance(b.label->text()));
    };
    const QDateTime stamp(QDate(2023, 12, 31), QTime(18, 4, 2));
    emit GlobalConnector::getInstance()->sigVersionChanged(versionAnswer(stamp, false, false));
    const int wide = b.label->width();
    EXPECT_GT(wide, 0);
    EXPECT_EQ(wide, widthFor());
    // Equal minimum and maximum widths mean the label's width is fixed, not merely preferred.
    EXPECT_EQ(b.label->minimumWidth(), b.label->maximumWidth());

    // An answer naming no version empties the label: the width must shrink with it.
    emit GlobalConnector::getInstance()->sigVersionChanged(versionAnswer(QDateTime(), false, false));
    EXPECT_EQ(b.label->maximumWidth(), 0);

    emit GlobalConnector::getInstance()->sigVersionChanged(versionAnswer(stamp, false, false));
    EXPECT_EQ(b.label->maximumWidth(), wide);
}

TEST(VersionBar, ButtonsSendTheStepRequestsToTheBus)
{
    Bar b;
    QSignalSpy nextSpy(GlobalConnector::getInstance(), SIGNAL(sigGoNextVersion()));
    QSignalSpy prevSpy(GlobalConnector::getInstance(), SIGNAL(sigGoPreviousVersion()));
    // Both flags are true so both buttons are enabled; a disabled button would swallow the click
    // and the spy counts would stay at 0.
    emit GlobalConnector::getInstance()->sigVersionChanged(
        versionAnswer(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), true, true));
    b.bar.show();
    QTest::mouseClick(b.next, Qt::LeftButton);
    EXPECT_EQ(nextSpy.count(), 1);
    EXPECT_EQ(prevSpy.count(), 0);
    QTest::mouseClick(b.prev, Qt::LeftButton);
    EXPECT_EQ(prevSpy.count(), 1);
    EXPECT_EQ(nextSpy.count(), 1);
}

}  // namespace
