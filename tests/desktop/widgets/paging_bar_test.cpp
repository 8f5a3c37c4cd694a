// The paging bar driven by listing answers on the bus and by clicks, with the
// requests it sends spied on the bus.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/paging_bar.h"
#include "desktop/widgets/paging_model.h"

namespace {

// The texts the widgets show come from the string table.
[[maybe_unused]] const bool kTextsLoaded = (StrTable::InitStrTable(), true);

// Rows per page handed to the model. Request offsets are (page - 1) * kRows, so page 12 starts at
// 11000, and 1000 entries fill exactly one page.
constexpr int kRows = 1000;

// Builds an answer with only a total and the folder and share flags, and no files. The cases below
// show that the total is dropped when the folder is missing or the share is damaged.
DataEntry listing(quint32 total, bool exists = true, bool damaged = false)
{
    DataEntry entry;
    entry.fileResult.exists = exists;
    entry.fileResult.shareDamaged = damaged;
    entry.fileResult.path = "share/folder";
    entry.fileResult.total = total;
    return entry;
}

// Members are built in declaration order, so `model` must stay above `bar`, which takes its
// address. The spy watches the process-wide connector, so each Bar counts only the requests sent
// during its own life.
struct Bar {
    PagingModel model{kRows};
    PagingBar bar{&model};
    QSignalSpy requests{GlobalConnector::getInstance(), SIGNAL(sigUpdatePage(int, int))};

    Bar()
    {
        // Leaves the bar with every page and arrow button disabled until a listing answer arrives,
        // which is the state StartsDisabledWithNoData checks.
        bar.setBtnClickable(false);
        bar.show();
    }
    QToolButton* arrow(const char* name) { return bar.findChild<QToolButton*>(name); }
    // The five page buttons are found by object name pageBtn0 to pageBtn4. Index 2 is the middle
    // one, and the tests expect it to show the current page number.
    QPushButton* page(int i) { return bar.findChild<QPushButton*>(QString("pageBtn%1").arg(i)); }
    QString label() { return bar.findChild<QLabel*>("countLabel")->text(); }

    QStringList pageTexts()
    {
        QStringList texts;
        for (int i = 0; i < 5; ++i) {
            texts << page(i)->text();
        }
        return texts;
    }
    QList<bool> pagesEnabled()
    {
        QList<bool> enabled;
        for (int i = 0; i < 5; ++i) {
            enabled << page(i)->isEnabled();
        }
        return enabled;
    }
    // first, previous, next, last
    QList<bool> arrowsEnabled()
    {
        return {arrow("firstBtn")->isEnabled(), arrow("prevBtn")->isEnabled(), arrow("nextBtn")->isEnabled(),
                arrow("lastBtn")->isEnabled()};
    }
    // Emits on the singleton the way an answer for a newly opened folder arrives. Sender and bar
    // share one thread, so the bar has reacted by the time emit returns.
    void answer(const DataEntry& entry) { emit GlobalConnector::getInstance()->sigPathChanged(entry); }
    // Arguments of the last sigUpdatePage: offset first, then row count. For example, page 2 of
    // 1001 entries gives {1000, 1000}.
    QList<int> lastRequest() { return {requests.last().at(0).toInt(), requests.last().at(1).toInt()}; }
};

// The page count is items / kRows rounded up: 11001 gives 11 full pages plus one, so 12, and 0
// items give 0 pages.
TEST(PagingModel, PageCountRoundsUp)
{
    const struct {
        int items;
        int pages;
    } cases[] = {{0, 0}, {1, 1}, {999, 1}, {1000, 1}, {1001, 2}, {12000, 12}, {11001, 12}};
    for (const auto& c : cases) {
        PagingModel model(kRows);
        model.setItemCount(c.items);
        EXPECT_EQ(model.pageCount(), c.pages) << c.items;
    }
}

TEST(PagingBar, StartsDisabledWithNoData)
{
    Bar b;
    EXPECT_EQ(b.label(), StrTable::LoadStr(kStrNoData));
    EXPECT_EQ(b.page(2)->text(), "1");
    EXPECT_EQ(b.pagesEnabled(), QList<bool>({false, false, false, false, false}));
    EXPECT_EQ(b.arrowsEnabled(), QList<bool>({false, false, false, false}));
}

// Only the middle button reads 1, and a button is enabled only if its number lies between 1 and
// the page count. With 1001 entries, "1" and "2" are enabled, along with next and last.
TEST(PagingBar, ListingAnswersSetTotalAndButtons)
{
    const QString items = " " + StrTable::LoadStr(kStrItems);
    const struct {
        const char* what;
        DataEntry entry;
        QString label;
        QStringList texts;
        QList<bool> pages;
        QList<bool> arrows;  // first, previous, next, last
    } cases[] = {
        // clang-format off
        {"empty", listing(0), StrTable::LoadStr(kStrNoData), {"-1", "0", "1", "2", "3"},
         {false, false, false, false, false}, {false, false, false, false}},
        {"one full page", listing(1000), "1000" + items, {"-1", "0", "1", "2", "3"},
         {false, false, true, false, false}, {false, false, false, false}},
        {"one entry over", listing(1001), "1001" + items, {"-1", "0", "1", "2", "3"},
         {false, false, true, true, false}, {false, false, true, true}},
        {"damaged share, missing folder", listing(1001, false, true), StrTable::LoadStr(kStrNoData),
         {"-1", "0", "1", "2", "3"}, {false, false, false, false, false}, {false, false, false, false}},
        {"damaged share", listing(1001, true, true), StrTable::LoadStr(kStrNoData), {"-1", "0", "1", "2", "3"},
         {false, false, false, false, false}, {false, false, false, false}},
        {"missing folder", listing(1001, false, false), StrTable::LoadStr(kStrNoData), {"-1", "0", "1", "2", "3"},
         {false, false, false, false, false}, {false, false, false, false}},
        // clang-format on
    };
    for (const auto& c : cases) {
        Bar b;
        // Start from a later page so that the answer has to bring the bar back.
        b.answer(listing(12000));
        // setPage moves the bar without a request, so the zero count checked below comes from the
        // answer alone.
        b.bar.setPage(7);
        b.answer(c.entry);
        EXPECT_EQ(b.label(), c.label) << c.what;
        EXPECT_EQ(b.pageTexts(), c.texts) << c.what;
        EXPECT_EQ(b.pagesEnabled(), c.pages) << c.what;
        EXPECT_EQ(b.arrowsEnabled(), c.arrows) << c.what;
        // An answer resets the bar to page 1 without asking for a page, since the answer itself
        // carries the first page.
        EXPECT_EQ(b.model.nowPage(), 1) << c.what;
        EXPECT_EQ(b.requests.count(), 0) << c.what;
    }
}

// Button 3 reads "2" before the click. The bar then recentres on page 2, so "3" and "4" lie past
// the last page and "0" before the first, and all three are disabled.
TEST(PagingBar, ClickOnSecondPageOfTwo)
{
    Bar b;
    b.answer(listing(1001));
    QTest::mouseClick(b.page(3), Qt::LeftButton);
    ASSERT_EQ(b.requests.count(), 1);
    EXPECT_EQ(b.lastRequest(), QList<int>({1000, 1000}));
    EXPECT_EQ(b.pageTexts(), QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(b.pagesEnabled(), QList<bool>({false, true, true, false, false}));
    EXPECT_EQ(b.arrowsEnabled(), QList<bool>({true, true, false, false}));

    // The current page's button asks for the same page again.
    QTest::mouseClick(b.page(2), Qt::LeftButton);
    ASSERT_EQ(b.requests.count(), 2);
    EXPECT_EQ(b.lastRequest(), QList<int>({1000, 1000}));
}

// The arrows jump five pages and clamp to 1..12. For example, next from 10 gives 12 rather than
// 15, and previous from 5 gives 1 rather than 0. The offset is (to - 1) * 1000.
TEST(PagingBar, StepsOverTwelvePages)
{
    const struct {
        const char* arrow;
        int from;
        int to;
        int offset;
    } cases[] = {
        {"nextBtn", 3, 8, 7000}, {"nextBtn", 10, 12, 11000}, {"prevBtn", 5, 1, 0},  {"prevBtn", 6, 1, 0},
        {"prevBtn", 7, 2, 1000}, {"firstBtn", 9, 1, 0},      {"lastBtn", 3, 12, 11000},
    };
    for (const auto& c : cases) {
        Bar b;
        b.answer(listing(12000));
        b.bar.setPage(c.from);
        QTest::mouseClick(b.arrow(c.arrow), Qt::LeftButton);
        ASSERT_EQ(b.requests.count(), 1) << c.arrow << " from " << c.from;
        EXPECT_EQ(b.lastRequest(), QList<int>({c.offset, kRows})) << c.arrow << " from " << c.from;
        EXPECT_EQ(b.model.nowPage(), c.to) << c.arrow << " from " << c.from;
        EXPECT_EQ(b.page(2)->text(), QString::number(c.to)) << c.arrow << " from " << c.from;
    }
}

TEST(PagingBar, PageAnswerLeavesTheBarAsItIs)
{
    Bar b;
    b.answer(listing(12000));
    QTest::mouseClick(b.arrow("lastBtn"), Qt::LeftButton);
    DataEntry page = listing(12000);
    // A page answer carries only that page's entries. Its small total must not replace the overall
    // count in the label.
    page.fileResult.total = 5;
    emit GlobalConnector::getInstance()->sigPageChanged(page);
    EXPECT_EQ(b.model.nowPage(), 12);
    EXPECT_EQ(b.label(), "12000 " + StrTable::LoadStr(kStrItems));

    // A filter or version answer puts it back on page 1.
    emit GlobalConnector::getInstance()->sigFilterChanged(listing(3000));
    EXPECT_EQ(b.model.nowPage(), 1);
    // Moves off page 1 so that the version answer has something to reset.
    b.bar.setPage(3);
    emit GlobalConnector::getInstance()->sigVersionChanged(listing(3000));
    EXPECT_EQ(b.model.nowPage(), 1);
}

}  // namespace
