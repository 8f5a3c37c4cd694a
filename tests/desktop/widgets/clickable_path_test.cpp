// The path bar: segments and the paths their clicks stand for, the overflow
// button at the exact width boundary, and rebuilds from the bus.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/clickable_path.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

namespace {

// Only the fields the bar reads are set. Everything else in the entry keeps its default.
DataEntry listing(const QString& host, const QString& folder)
{
    DataEntry entry;
    entry.fileResult.exists = true;
    entry.fileResult.hostName = host;
    entry.fileResult.path = folder;
    return entry;
}

// The texts of the segment buttons, in column order (separators left out).
QStringList segmentTexts(const ClickablePath& bar)
{
    // Segments sit at even indices and separators at odd ones, so the loop steps by 2.
    QStringList texts;
    for (int column = 0; column < bar.buttons().size(); column += 2) {
        texts << bar.buttons()[column]->text();
    }
    return texts;
}

// What the clicks on each segment emit, in column order.
QStringList clickedPaths(ClickablePath& bar)
{
    // The spy is on the bar's own signal. Each segment is clicked in column order, and each
    // emission's path is collected.
    QSignalSpy spy(&bar, SIGNAL(sigUpdatePath(QString)));
    for (int column = 0; column < bar.buttons().size(); column += 2) {
        QTest::mouseClick(bar.buttons()[column], Qt::LeftButton);
    }
    QStringList paths;
    for (const QList<QVariant>& call : spy) {
        paths << call.at(0).toString();
    }
    return paths;
}

// Sums the widths of all columns, separators included, to give the full width of the row.
int rowWidth(const ClickablePath& bar)
{
    int total = 0;
    for (int column = 0; column < bar.columnCount(); ++column) {
        total += bar.columnWidth(column);
    }
    return total;
}

// Leading, repeated and trailing slashes are dropped from both the host and the folder. The host
// segment sends an empty path. Every later segment sends the folders up to and including itself,
// joined with single slashes. For example, "A//B///C/" gives A, A/B and A/B/C. An empty host with
// an empty folder gives no columns at all.
TEST(ClickablePathTest, SegmentsOfAListingAndThePathsTheirClicksSend)
{
    struct Case {
        QString host;
        QString folder;
        QStringList segments;
        QStringList paths;
    };
    const Case cases[] = {
        {"H", "/A/B", {"H", "A", "B"}, {"", "A", "A/B"}},
        {"H", "", {"H"}, {""}},
        {"H", "A//B///C/", {"H", "A", "B", "C"}, {"", "A", "A/B", "A/B/C"}},
        {"H/", "//A", {"H", "A"}, {"", "A"}},
        {"", "", {}, {}},
    };
    ClickablePath bar(nullptr);
    // At 2000 pixels wide, none of these rows overflow, so the folder button must stay hidden.
    bar.resize(2000, bar.height());
    bar.show();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.host + "|" + c.folder).toStdString());
        emit GlobalConnector::getInstance()->sigPathChanged(listing(c.host, c.folder));
        EXPECT_EQ(segmentTexts(bar), c.segments);
        // Separators sit only between segments, so n segments take 2n−1 columns. For example, 3
        // segments take 5.
        EXPECT_EQ(bar.columnCount(), c.segments.isEmpty() ? 0 : 2 * c.segments.size() - 1);
        EXPECT_EQ(clickedPaths(bar), c.paths);
        EXPECT_FALSE(bar.changeFolderButton()->isVisible());
    }
    emit GlobalConnector::getInstance()->sigPathChanged(listing("host", "/share/folder"));
    ovre_test::saveScreenshot(&bar, "path_bar");
}

// Indices 1 and 3 are separators and emit nothing. Index 4 is segment B, and a click on it must
// reach the global connector as "A/B".
TEST(ClickablePathTest, ClicksReachTheBusAndSeparatorsDoNothing)
{
    ClickablePath bar(nullptr);
    bar.show();
    bar.slotRefresh(listing("H", "A/B"));
    QSignalSpy bus(GlobalConnector::getInstance(), SIGNAL(sigUpdatePath(QString)));
    QTest::mouseClick(bar.buttons()[1], Qt::LeftButton);
    QTest::mouseClick(bar.buttons()[3], Qt::LeftButton);
    EXPECT_EQ(bus.count(), 0);
    QTest::mouseClick(bar.buttons()[4], Qt::LeftButton);
    ASSERT_EQ(bus.count(), 1);
    EXPECT_EQ(bus.at(0).at(0).toString(), "A/B");
}

// The ampersand is doubled in the button text so that Qt shows it literally instead of taking it
// as a mnemonic. The tooltip escapes the angle brackets, so the name is not read as rich text.
// Emitted paths keep the raw names.
TEST(ClickablePathTest, NamesShowLiterallyAndTravelUnchanged)
{
    ClickablePath bar(nullptr);
    bar.show();
    bar.slotRefresh(listing("H", "R&D/<b>x"));
    ASSERT_EQ(bar.buttons().size(), 5);
    EXPECT_EQ(bar.buttons()[2]->text(), "R&&D");  // shown as "R&D", no shortcut
    EXPECT_NE(bar.buttons()[4]->toolTip(), "<b>x");
    EXPECT_TRUE(bar.buttons()[4]->toolTip().contains("&lt;b&gt;x"));
    EXPECT_EQ(clickedPaths(bar), QStringList({"", "R&D", "R&D/<b>x"}));
}

// The controller's answer may rebuild the bar inside the click that asked for it.
TEST(ClickablePathTest, RebuildInsideTheClickThatAskedForIt)
{
    ClickablePath bar(nullptr);
    bar.show();
    bar.slotRefresh(listing("H", "A/B"));
    QObject::connect(&bar, &ClickablePath::sigUpdatePath,
                     [&bar](const QString& path) { bar.slotRefresh(listing("H", path)); });
    // Clicking "A" rebuilds the bar from inside its own click handler.
    QTest::mouseClick(bar.buttons()[2], Qt::LeftButton);
    // Flushing deferred deletions here removes any button scheduled for deletion before the bar is
    // read again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(segmentTexts(bar), QStringList({"H", "A"}));
}

TEST(ClickablePathTest, OverflowButtonFromOnePixelWiderThanTheBar)
{
    ClickablePath bar(nullptr);
    bar.resize(600, bar.height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const DataEntry entry = listing("host", "share/one/two/three");
    bar.slotRefresh(entry);
    const int total = rowWidth(bar);
    // This is the part of the bar's width that the scroll area cannot use for the row.
    const int frame = bar.width() - bar.horizontalScrollBar()->pageStep();
    // Room kept beside the folder button moves the row's start to the right.
    const int start = bar.viewport()->geometry().left();
    // Measures how far the viewport's left edge has moved right since the bar was first shown.
    auto room = [&bar, start]() { return bar.viewport()->geometry().left() - start; };

    struct Case {
        int visible;
        bool overflow;
    };
    // The cases are a row that fits exactly, a row one pixel too wide, and a row three times the
    // visible width. For example, with a total of 420, the widths tried are 420, 419 and 140.
    for (const Case& c : {Case{total, false}, Case{total - 1, true}, Case{total / 3, true}}) {
        SCOPED_TRACE(c.visible);
        // The bar is sized so that the page step plus any kept room equals the wanted visible
        // width.
        bar.resize(c.visible + frame, bar.height());
        QCoreApplication::processEvents();
        ASSERT_EQ(bar.horizontalScrollBar()->pageStep() + room(), c.visible);
        // The bar is refreshed after the resize because resizing alone does not rebuild the bar,
        // as the last test shows.
        bar.slotRefresh(entry);
        EXPECT_EQ(bar.changeFolderButton()->isVisible(), c.overflow);
        const QList<QAction*> entries = bar.changeFolderButton()->menu()->actions();
        if (!c.overflow) {
            EXPECT_TRUE(entries.isEmpty());
            EXPECT_EQ(room(), 0);
            continue;
        }
        ASSERT_FALSE(entries.isEmpty());
        // The row starts right of the folder button: no segment lies under it.
        EXPECT_LT(bar.changeFolderButton()->geometry().right(), bar.viewport()->geometry().left());
        const int shown = bar.horizontalScrollBar()->pageStep();
        // The row is scrolled to its end, so the last segment is in view.
        EXPECT_EQ(bar.horizontalScrollBar()->value(), total - shown);
        EXPECT_EQ(entries.first()->text(), "host");
        QSignalSpy spy(&bar, SIGNAL(sigUpdatePath(QString)));
        entries.last()->trigger();
        ASSERT_EQ(spy.count(), 1);
        // The last entry is the first segment that reaches into view.
        const int column = 2 * (entries.size() - 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), bar.getPath(column));
        int before = 0;
        for (int k = 0; k < column; ++k) {
            before += bar.columnWidth(k);
        }
        // This segment starts at or before the scroll position and ends past it, so it is the one
        // cut by the left edge.
        EXPECT_LE(before, total - shown);
        EXPECT_GT(before + bar.columnWidth(column), total - shown);
    }
    ovre_test::saveScreenshot(&bar, "path_bar_overflow");
}

// The button objects are kept through a shrink to 40 pixels, and the folder button stays hidden
// without a refresh.
TEST(ClickablePathTest, ResizingDoesNotRebuild)
{
    ClickablePath bar(nullptr);
    bar.resize(800, bar.height());
    bar.show();
    bar.slotRefresh(listing("host", "share/one"));
    QPushButton* first = bar.buttons().first();
    bar.resize(40, bar.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.buttons().first(), first);
    EXPECT_FALSE(bar.changeFolderButton()->isVisible());
}

}  // namespace
