// The filter bar and the advanced filter menu driven like a user does, with the
// records they send spied on the bus.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/current_day.h"
#include "desktop/widgets/date_selector.h"
#include "desktop/widgets/filter_bar.h"
#include "desktop/widgets/filter_menu.h"
#include "desktop/widgets/kit/strtable.h"
#include "../../support_qt/screenshot.h"

namespace {

// The texts the widgets show come from the string table.
[[maybe_unused]] const bool kTextsLoaded = (StrTable::InitStrTable(), true);

GlobalConnector* bus()
{
    return GlobalConnector::getInstance();
}

// By default the folder exists and its share is not damaged.
DataEntry folderListing(const QString& path, bool exists = true, bool damaged = false)
{
    DataEntry entry;
    entry.fileResult.path = path;
    entry.fileResult.exists = exists;
    entry.fileResult.shareDamaged = damaged;
    return entry;
}

struct FixedToday {
    explicit FixedToday(const QDate& day) { setCurrentDayForTests(day); }
    ~FixedToday() { setCurrentDayForTests(QDate()); }
};

// The spy records the record only once the type is known by name.
const int kFilterStatusType = qRegisterMetaType<FilterStatus>("FilterStatus");

// The menu is declared before the bar, so it is destroyed after the bar that was given a pointer
// to it. A fresh spy per fixture makes the counts start at zero.
struct Filter {
    FileFilterMenu menu;
    FileFilterBar bar;
    QSignalSpy sent{bus(), SIGNAL(sigUpdateFilter(FilterStatus))};

    Filter() { bar.setMenu(&menu); }
    template <typename T>
    T* in(const char* name)
    {
        // Looks the widget up by object name among the menu's children. A missing name gives null.
        return menu.findChild<T*>(name);
    }
    QComboBox* box(const char* name) { return in<QComboBox>(name); }
    OvreDateSelector* selector(const char* name) { return in<OvreDateSelector>(name); }
    // The entry is chosen by its item data, not by its row. A value that no entry has makes
    // findData return -1, which clears the selection.
    void choose(const char* boxName, int value)
    {
        box(boxName)->setCurrentIndex(box(boxName)->findData(value));
    }
    // Takes the first argument of the i-th emission out of its QVariant.
    FilterStatus sentAt(int i) { return qvariant_cast<FilterStatus>(sent.at(i).at(0)); }
    FilterStatus lastSent() { return sentAt(sent.count() - 1); }
    void openMenu()
    {
        // The wait of zero lets pending events run, so the menu has reacted to being shown before
        // the test reads it.
        menu.popup(QPoint(0, 0));
        QTest::qWait(0);
    }
};

// The bar is enabled only for an existing, undamaged folder below the root of a target that is not
// encrypted. It starts disabled, and answers to filter requests leave its state alone.
TEST(FileFilterBar, EnabledOnlyInReadableFoldersOfPlainTargets)
{
    const struct {
        const char* what;
        bool encrypted;
        DataEntry entry;
        bool enabled;
    } cases[] = {
        {"normal folder", false, folderListing("share/docs"), true},
        {"encrypted target", true, folderListing("share/docs"), false},
        {"missing folder", false, folderListing("share/docs", false), false},
        {"damaged share", false, folderListing("share/docs", true, true), false},
        {"root of the listing", false, folderListing(""), false},
    };
    for (const auto& c : cases) {
        Filter f;
        auto* button = f.bar.findChild<QToolButton*>("advancedBtn");
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(f.bar.isEnabled()) << "before any listing";
        f.bar.setEncrypted(c.encrypted);
        // Start enabled where possible so that a disabling answer shows.
        emit bus()->sigPathChanged(folderListing("share/other"));
        emit bus()->sigVersionChanged(c.entry);
        EXPECT_EQ(f.bar.isEnabled(), c.enabled) << c.what;
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.what;
        emit bus()->sigPathChanged(c.entry);
        EXPECT_EQ(f.bar.isEnabled(), c.enabled) << c.what;
        // Filter answers do not change it.
        emit bus()->sigFilterChanged(folderListing("share/docs"));
        EXPECT_EQ(f.bar.isEnabled(), c.enabled) << c.what;
    }
}

// Return sends the typed keyword together with the settings last applied through the search
// button. Typing alone sends nothing.
TEST(FileFilterBar, ReturnSendsTheKeywordWithTheAppliedSettings)
{
    FixedToday today(QDate(2024, 3, 13));
    Filter f;
    emit bus()->sigPathChanged(folderListing("share/docs"));
    f.choose("typeBox", 2);
    f.choose("sizeTypeBox", 2);
    f.in<QLineEdit>("sizeEdit")->setText("512");
    f.choose("dateRangeBox", 1);
    QTest::mouseClick(f.in<QPushButton>("searchBtn"), Qt::LeftButton);
    ASSERT_EQ(f.sent.count(), 1);

    // Unapplied edits in the menu do not travel with Return.
    f.choose("typeBox", 1);
    f.bar.setFocus();
    QTest::keyClicks(&f.bar, "report");
    EXPECT_EQ(f.sent.count(), 1) << "typing alone sends nothing";
    QTest::keyClick(&f.bar, Qt::Key_Return);
    ASSERT_EQ(f.sent.count(), 2);
    const FilterStatus status = f.lastSent();
    EXPECT_EQ(status.keyWord, "report");
    EXPECT_EQ(status.filterType, 2);
    EXPECT_EQ(status.sizeLimit, 2);
    EXPECT_EQ(status.size, "512");
    EXPECT_EQ(status.dateRange, 1);
    // Preset 1 makes both bounds the pinned today, 13 March 2024.
    EXPECT_EQ(status.beginDate, QDate(2024, 3, 13));
    EXPECT_EQ(status.endDate, QDate(2024, 3, 13));
    // The keyword sent from the bar is also written into the menu's keyword box.
    EXPECT_EQ(f.in<QLineEdit>("keywordEdit")->text(), "report");

    // An empty keyword is sent as none, the rest kept.
    f.bar.clear();
    QTest::keyClick(&f.bar, Qt::Key_Return);
    ASSERT_EQ(f.sent.count(), 3);
    EXPECT_TRUE(f.lastSent().keyWord.isEmpty());
    EXPECT_EQ(f.lastSent().filterType, 2);
    // Each request carries a copy: what was sent earlier stays as it was.
    EXPECT_TRUE(f.sentAt(0).keyWord.isEmpty());
    EXPECT_EQ(f.sentAt(1).keyWord, "report");
}

// The menu sends its own keyword and the size text as typed, with no check. Dates picked by hand
// go with range 0. The bar's text is left as it was.
TEST(FileFilterMenu, SearchSendsWhatIsSetAndLeavesTheBarText)
{
    Filter f;
    f.bar.setText("untouched");
    f.in<QLineEdit>("keywordEdit")->setText("*.txt");
    f.choose("typeBox", 1);
    f.choose("sizeTypeBox", 1);
    f.in<QLineEdit>("sizeEdit")->setText("abc");
    f.selector("fromSelector")->dateSelect(QDate(2024, 1, 2));
    f.selector("toSelector")->dateSelect(QDate(2024, 1, 9));
    QTest::mouseClick(f.in<QPushButton>("searchBtn"), Qt::LeftButton);
    ASSERT_EQ(f.sent.count(), 1);
    const FilterStatus status = f.lastSent();
    EXPECT_EQ(status.keyWord, "*.txt");
    EXPECT_EQ(status.filterType, 1);
    EXPECT_EQ(status.sizeLimit, 1);
    EXPECT_EQ(status.size, "abc") << "sent as typed";
    EXPECT_EQ(status.beginDate, QDate(2024, 1, 2));
    EXPECT_EQ(status.endDate, QDate(2024, 1, 9));
    EXPECT_EQ(status.dateRange, 0);
    EXPECT_EQ(f.bar.text(), "untouched");

    // Return in the menu's keyword box searches as well.
    QTest::keyClick(f.in<QLineEdit>("keywordEdit"), Qt::Key_Return);
    EXPECT_EQ(f.sent.count(), 2);
}

TEST(FileFilterMenu, ResetClearsEverythingAndSendsNothing)
{
    Filter f;
    f.in<QLineEdit>("keywordEdit")->setText("x");
    f.choose("typeBox", 2);
    f.choose("sizeTypeBox", 3);
    f.in<QLineEdit>("sizeEdit")->setText("10");
    f.choose("dateRangeBox", 2);
    QTest::mouseClick(f.in<QPushButton>("searchBtn"), Qt::LeftButton);
    ASSERT_EQ(f.sent.count(), 1);

    // Reset brings the selectors back to their placeholders from the string table and disables the
    // size box. Neither reset nor closing the menu sends a request.
    QTest::mouseClick(f.in<QPushButton>("resetBtn"), Qt::LeftButton);
    EXPECT_EQ(f.sent.count(), 1);
    EXPECT_TRUE(f.menu.getKeyWord().isEmpty());
    EXPECT_EQ(f.menu.getFilterType(), 0);
    EXPECT_EQ(f.menu.getSizeLimit(), 0);
    EXPECT_TRUE(f.menu.getBeginDate().isNull());
    EXPECT_TRUE(f.menu.getEndDate().isNull());
    EXPECT_EQ(f.box("dateRangeBox")->currentData().toInt(), 0);
    EXPECT_EQ(f.selector("fromSelector")->currentText(), StrTable::LoadStr(kStrFrom));
    EXPECT_EQ(f.selector("toSelector")->currentText(), StrTable::LoadStr(kStrTo));
    EXPECT_TRUE(f.in<QLineEdit>("keywordEdit")->text().isEmpty());
    EXPECT_FALSE(f.in<QLineEdit>("sizeEdit")->isEnabled());
    f.menu.close();
    EXPECT_EQ(f.sent.count(), 1);
}

// Any change of the condition empties the size box, and condition 0 also disables it. The last
// case comes after 0 to show the box being enabled again.
TEST(FileFilterMenu, AnySizeEmptiesAndDisablesTheSizeBox)
{
    Filter f;
    auto* sizeEdit = f.in<QLineEdit>("sizeEdit");
    EXPECT_FALSE(sizeEdit->isEnabled());
    const struct {
        int condition;
        bool enabled;
    } cases[] = {{1, true}, {2, true}, {3, true}, {0, false}, {3, true}};
    for (const auto& c : cases) {
        sizeEdit->setText("123");
        f.choose("sizeTypeBox", c.condition);
        EXPECT_EQ(sizeEdit->isEnabled(), c.enabled) << c.condition;
        EXPECT_TRUE(sizeEdit->text().isEmpty()) << c.condition;
    }
}

// Weeks run Sunday to Saturday, and "last week" is the whole week before the one that holds today.
// On Wednesday 13 March 2024, that is 3 to 9 March, the same as on Sunday the 10th and Saturday
// the 16th. "Last month" is the previous calendar month, and in January that is December of the
// year before.
TEST(FileFilterMenu, DatePresetsOnFixedDays)
{
    const struct {
        const char* what;
        QDate today;
        int preset;
        QDate from;
        QDate to;
    } cases[] = {
        {"today", QDate(2024, 3, 13), 1, QDate(2024, 3, 13), QDate(2024, 3, 13)},
        {"yesterday over a month end", QDate(2024, 3, 1), 2, QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"last week on a Sunday", QDate(2024, 3, 10), 3, QDate(2024, 3, 3), QDate(2024, 3, 9)},
        {"last week on a Wednesday", QDate(2024, 3, 13), 3, QDate(2024, 3, 3), QDate(2024, 3, 9)},
        {"last week on a Saturday", QDate(2024, 3, 16), 3, QDate(2024, 3, 3), QDate(2024, 3, 9)},
        {"last month on a month's last day", QDate(2024, 3, 31), 4, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"last month in mid-January", QDate(2024, 1, 15), 4, QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {"customize clears", QDate(2024, 3, 13), 0, QDate(), QDate()},
    };
    for (const auto& c : cases) {
        FixedToday today(c.today);
        Filter f;
        // A preset first, so that Customize has something to clear.
        f.choose("dateRangeBox", c.preset == 1 ? 2 : 1);
        f.choose("dateRangeBox", c.preset);
        EXPECT_EQ(f.selector("fromSelector")->date(), c.from) << c.what;
        EXPECT_EQ(f.selector("toSelector")->date(), c.to) << c.what;
        EXPECT_EQ(f.sent.count(), 0) << c.what << ": a preset alone sends nothing";
        QTest::mouseClick(f.in<QPushButton>("searchBtn"), Qt::LeftButton);
        EXPECT_EQ(f.lastSent().beginDate, c.from) << c.what;
        EXPECT_EQ(f.lastSent().endDate, c.to) << c.what;
        EXPECT_EQ(f.lastSent().dateRange, c.preset) << c.what;
    }
}

// Opening the menu restores the last applied range, type, dates and keyword. The keyword comes
// back empty here because it was empty when the search was applied.
TEST(FileFilterMenu, ReopeningShowsTheAppliedSettings)
{
    FixedToday today(QDate(2024, 3, 13));
    Filter f;
    f.choose("dateRangeBox", 3);
    f.choose("typeBox", 1);
    QTest::mouseClick(f.in<QPushButton>("searchBtn"), Qt::LeftButton);
    f.menu.hide();

    // Edits that were not applied are dropped on the next opening.
    f.choose("dateRangeBox", 4);
    f.choose("typeBox", 2);
    f.in<QLineEdit>("keywordEdit")->setText("never sent");
    f.openMenu();
    EXPECT_EQ(f.box("dateRangeBox")->currentData().toInt(), 3);
    EXPECT_EQ(f.box("typeBox")->currentData().toInt(), 1);
    EXPECT_EQ(f.selector("fromSelector")->date(), QDate(2024, 3, 3));
    EXPECT_EQ(f.selector("toSelector")->date(), QDate(2024, 3, 9));
    EXPECT_TRUE(f.in<QLineEdit>("keywordEdit")->text().isEmpty());
    f.menu.hide();

    // An applied Customize range comes back with its own dates.
    f.choose("dateRangeBox", 0);
    f.selector("fromSelector")->dateSelect(QDate(2023, 5, 1));
    f.selector("toSelector")->dateSelect(QDate(2023, 5, 20));
    QTest::mouseClick(f.in<QPushButton>("searchBtn"), Qt::LeftButton);
    f.menu.hide();
    f.choose("dateRangeBox", 1);
    f.openMenu();
    EXPECT_EQ(f.box("dateRangeBox")->currentData().toInt(), 0);
    EXPECT_EQ(f.selector("fromSelector")->date(), QDate(2023, 5, 1));
    EXPECT_EQ(f.selector("toSelector")->date(), QDate(2023, 5, 20));
    EXPECT_TRUE(ovre_test::saveScreenshot(&f.menu, "filter_menu_open"));
    f.menu.hide();
}

}  // namespace
