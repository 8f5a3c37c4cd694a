// The browse page on a real browse controller thread over writer-made targets,
// driven like a user drives it: opening a target by its file, folders by the
// table, the tree and the path bar, back and forward, the version bar and the
// calendar, the keyword box, the second page of a large folder, the copy
// button's state, and the top bar's local and cloud modes.
#include <QApplication>
#include <QCalendarWidget>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "desktop/shell/core/controller_thread_manager.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/browser_widget.h"
#include "desktop/widgets/calendar_button.h"
#include "desktop/widgets/calendar_view.h"
#include "desktop/widgets/clickable_path.h"
#include "desktop/widgets/drag_manager.h"
#include "desktop/widgets/drag_mime_data.h"
#include "desktop/widgets/filter_bar.h"
#include "desktop/widgets/kit/ovre_button.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/local_target_choice.h"
#include "desktop/widgets/paging_bar.h"
#include "desktop/widgets/table_widget.h"
#include "desktop/widgets/tree_widget.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "support_qt/modal_answer.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

using namespace TestSupport;

namespace {

// Seconds in one day. Versions are spaced by it, so each falls on its own calendar date, which the
// calendar check needs to pick version 1 by its day.
constexpr int64_t kDay = 86400;
// With the 1000 rows a page that the large-folder test expects, 2000 entries make exactly two
// pages, so a button labelled "3" must stay disabled.
constexpr int kManyEntries = 2000;

// Shorthand for the connector singleton, the one object through which the page, the controller and
// the tests exchange signals.
GlobalConnector* bus()
{
    return GlobalConnector::getInstance();
}

// The time the writer gives version `id`, the same kTimeBase + v * kDay that browseTarget uses; id
// 2, for example, lies two days after kTimeBase.
QDateTime versionTime(int id)
{
    return QDateTime::fromSecsSinceEpoch(kTimeBase + id * kDay);
}

// Three versions a day apart. Each holds home/docs/reports, home/docs/v<id>.txt
// and a few files; the newest also holds the share "big" with 2000 entries in
// big/many when `withMany`.
TargetLayout browseTarget(bool withMany)
{
    TargetLayout t;
    t.id = "browse";
    for (int v = 1; v <= 3; ++v) {
        // Each version is written as "Complete" at the time versionTime(v) returns, so the
        // expected version label can be computed instead of hard-coded.
        VersionLayout version = VersionLayout::make(v, "Complete", kTimeBase + v * kDay);
        const std::string mark = std::to_string(v);
        // In docs, "reports" and "report-summary.txt" contain the keyword the filter test types,
        // while "photos" and "v<n>.txt" do not; home itself lists just docs and notes.txt.
        ShareLayout home = ShareLayout::make("home", {EntryLayout::folder("docs"), EntryLayout::folder("docs/reports"),
                                                  EntryLayout::folder("docs/photos"),
                                                  EntryLayout::file("docs/v" + mark + ".txt", "version " + mark),
                                                  EntryLayout::file("docs/report-summary.txt", "summary"),
                                                  EntryLayout::file("docs/reports/q1.txt", "q1"),
                                                  EntryLayout::file("notes.txt", "notes " + mark)});
        // Every version has the shares home and media in this order, which is the root listing the
        // tests expect before "big" exists.
        version.shares = {home, ShareLayout::make("media", {EntryLayout::folder("music")})};
        if (withMany && v == 3) {
            // The folder entry is placed ahead of the entries manyEntries returns for it, so the
            // share lists "many" before its contents.
            ShareLayout big = ShareLayout::make("big", manyEntries("many", kManyEntries));
            big.entries.insert(big.entries.begin(), EntryLayout::folder("many"));
            version.shares.push_back(big);
        }
        t.versions.push_back(version);
    }
    t.data = DataLayout();
    return t;
}

// The names in the table's rows, top to bottom.
QStringList tableNames(TableWidget* table)
{
    // Reads the name stored under Qt::UserRole in column 0 rather than the cell's display text, so
    // comparisons use the entry's own name.
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Walks rows in view order, so the result reflects the table's sorting: folders such as
        // "reports" come before files.
        names << table->item(row, 0)->data(Qt::UserRole).toString();
    }
    return names;
}

int rowOf(TableWidget* table, const QString& name)
{
    // -1 when the name is not listed, which the row-clicking helpers assert against; the cast
    // narrows QStringList's index type to int.
    return static_cast<int>(tableNames(table).indexOf(name));
}

// Answers file and folder dialogs with `file` (cancels them when empty)
// while the returned object lives.
std::unique_ptr<ovre_test::ModalAnswer> answerFileDialog(const QString& file, QString* title)
{
    // The returned object answers dialogs only while it lives. `file` is captured by value, but
    // `title`, when given, must outlive it.
    return ovre_test::whenShown<QFileDialog>(ovre_test::visibleTopLevel<QFileDialog>,
                                             [file, title](QFileDialog* dialog) {
                                                 // Records the title before cancelling too, so a test
                                                 // can check which dialog opened even when it chose
                                                 // nothing.
                                                 if (title != nullptr) {
                                                     *title = dialog->windowTitle();
                                                 }
                                                 if (file.isEmpty()) {
                                                     // An empty `file` rejects the dialog, so the page
                                                     // gets no path and sends no request.
                                                     dialog->reject();
                                                     return;
                                                 }
                                                 ovre_test::chooseInFileDialog(dialog, file);
                                             });
}

// Each test builds a fresh temporary repository, a controller running on its own thread, and a
// shown browse page wired to count every request it sends over the bus.
class BrowsePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StrTable::InitStrTable();
        // ImageWriter writes every target under this folder, so each test's targets vanish with
        // `dir`.
        repo = dir.path() + "/repo";
        // As at start-up: the controller connects to the bus before the page.
        controller = std::make_unique<ControllerThreadManager>();
        // The controller handles requests on its own thread, which is why answers must be awaited
        // with settle() instead of being read right after an emit.
        controller->startThread();
        page = std::make_unique<BrowserWidget>();
        // Must come after the page exists, because the page is the context of every counting
        // connection.
        countRequests();
        // Shown at a fixed size so the rows, tree nodes and path buttons that the helpers click
        // have real rectangles on screen.
        page->resize(960, 600);
        page->show();
    }

    void TearDown() override
    {
        // Torn down in reverse order of creation: the page, with its counting connections, goes
        // before the controller.
        page.reset();
        controller.reset();
    }

    // The returned folder is what sigOpenDB takes, the same path a chosen .bkpi file maps to.
    QString write(const TargetLayout& target) { return QString::fromStdString(ImageWriter(repo).writeTarget(target)); }

    // Waits until the controller has handled every request sent so far and
    // all of its answers have reached the page, including the requests that
    // widgets send while they take an answer in (the tree asks for the
    // sub-folders of a folder it is shown).
    void settle()
    {
        // Starting at -1 makes at least one round trip run even when no request was counted.
        // Trace: open sends one request, so before = 1; while that answer is taken in, the tree
        // asks for sub-folders, making 2; the loop runs again with before = 2, sees no new
        // request, and stops after two round trips.
        int before = -1;
        while (before != requestsSent) {
            before = requestsSent;
            roundTrip();
        }
    }

    void roundTrip()
    {
        // A queued call posted to the controller runs after everything already queued there, and
        // the call it queues back to the page runs after the answers posted ahead of it. When
        // `done` flips, the earlier requests have been handled and their answers delivered.
        bool done = false;
        QObject* here = page.get();
        QMetaObject::invokeMethod(
            controller->getController(),
            [here, &done] {
                QMetaObject::invokeMethod(
                    here, [&done] { done = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        QElapsedTimer timer;
        timer.start();
        // Waits at most 60 s, handing events out in 20 ms slices so queued answers, repaints and
        // modal answers all run meanwhile.
        while (!done && timer.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // A fatal assertion here returns only from this helper, but gtest still marks the test as
        // failed.
        ASSERT_TRUE(done) << "the controller did not answer";
    }

    void countRequests()
    {
        GlobalConnector* b = bus();
        // Each connected signal is a request that the controller answers; the counter lets
        // settle() tell whether handling one answer caused another request.
        auto count = [this] { ++requestsSent; };
        // The page is the context: the counters go with it.
        for (const QMetaObject::Connection& c :
             {QObject::connect(b, &GlobalConnector::sigOpenDB, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigUpdateDate, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigGoNextVersion, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigGoPreviousVersion, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigUpdatePath, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigUpdateFilter, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigUpdatePathFromTable, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigCopyTo, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigRequestSubFolderList, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigUpdatePage, page.get(), count),
              QObject::connect(b, &GlobalConnector::sigCalendarPageChange, page.get(), count)}) {
            // A connection that could not be made converts to false, so a renamed signal fails the
            // test instead of silently going uncounted.
            EXPECT_TRUE(c);
        }
    }

    void open(const QString& folder)
    {
        // Sends the open request the way the welcome page does, then waits for the whole chain of
        // answers.
        emit bus()->sigOpenDB(folder);
        settle();
    }

    void doubleClickRow(const QString& name)
    {
        TableWidget* table = page->table();
        const int row = rowOf(table, name);
        // rowOf gives -1 for a missing name; the assertion stops the helper before it touches a
        // null item.
        ASSERT_GE(row, 0) << name.toStdString() << " is not listed";
        // visualItemRect is in viewport coordinates and only useful for a visible row, so a row
        // below the fold is scrolled in first.
        table->scrollToItem(table->item(row, 0));
        const QPoint centre = table->visualItemRect(table->item(row, 0)).center();
        // What the platform sends for a double-click: QTest's own sends no press.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // Releases the button pressed by the double-click, ending the sequence as a real mouse
        // would.
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        settle();
    }

    void clickRow(const QString& name)
    {
        TableWidget* table = page->table();
        const int row = rowOf(table, name);
        ASSERT_GE(row, 0) << name.toStdString() << " is not listed";
        // No settle follows: callers check the selection and the copy button at once after the
        // click.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->item(row, 0)).center());
    }

    void clickTree(const QString& path)
    {
        TreeWidget* tree = page->tree();
        // Looks the node up by its slash-separated path; it is null when the tree has not been
        // given that folder yet.
        QTreeWidgetItem* node = tree->getTreeWidgetItem(path);
        ASSERT_NE(node, nullptr) << path.toStdString() << " is not in the tree";
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
        settle();
    }

    void clickPathSegment(const QString& segment)
    {
        // Matches by button text and clicks the first match, so with repeated segment names the
        // segment nearest the root wins.
        for (QPushButton* button : page->pathBar()->buttons()) {
            if (button->text() == segment) {
                QTest::mouseClick(button, Qt::LeftButton);
                settle();
                return;
            }
        }
        // Reached only when no segment's text matched.
        FAIL() << "no path segment " << segment.toStdString();
    }

    template <class T>
    T* child(const char* name)
    {
        // Searches all descendants of the page by object name, so the widgets need not be direct
        // children.
        T* found = page->findChild<T*>(QLatin1String(name));
        // A missing widget is recorded as a failure by its name, but null is still returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(const char* button)
    {
        QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton);
        // Settles after every click because the back, forward and version buttons all send
        // requests to the controller.
        settle();
    }

    bool backEnabled() { return child<QToolButton>("backBtn")->isEnabled(); }
    bool forwardEnabled() { return child<QToolButton>("forwardBtn")->isEnabled(); }
    QString versionShown() { return child<QLabel>("versionLabel")->text(); }
    // The history's current entry; "" stands for the root, where the shares are listed.
    QString shownFolder() { return page->history().current(); }

    TempDir dir;
    std::string repo;
    std::unique_ptr<ControllerThreadManager> controller;
    std::unique_ptr<BrowserWidget> page;
    // The number of counted bus requests since SetUp; settle() compares it before and after each
    // round trip.
    int requestsSent = 0;
};

QString versionText(int id)
{
    // Built from the same seconds as the writer's version time, in local time as QDateTime gives
    // by default, so it matches the label on any machine.
    return versionTime(id).toString("yyyy-MM-dd hh:mm:ss");
}

TEST(LocalTargetChoice, BkpiFileStandsForItsFolder)
{
    // Each case pairs the path chosen in the dialog with the path that gets opened.
    const struct {
        const char* chosen;
        const char* opened;
    } cases[] = {
        {"/backups/repo/target1/target1.bkpi", "/backups/repo/target1"},
        {"/backups/repo/archive.tsr", "/backups/repo/archive.tsr"},
        {"/backups/repo/target1/target1.BKPI", "/backups/repo/target1/target1.BKPI"},
        {"/backups/my.bkpi.d/t.bkpi", "/backups/my.bkpi.d"},
        {"T.bkpi", "."},         // POSIX dirname of a bare name
        {"sub/T.bkpi", "sub"},   // relative stays relative
        {"/data/T", "/data/T"},  // a folder goes unchanged
        {"/T.bkpi", "/"},
        {"", ""},
        {"/data/\xc3\xa9t\xc3\xa9/T.bkpi", "/data/\xc3\xa9t\xc3\xa9"},
    };
    // The chosen path goes into the failure message, since several cases are alike.
    for (const auto& c : cases) {
        EXPECT_EQ(localTargetPathOf(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.opened)) << c.chosen;
    }
}

TEST_F(BrowsePageTest, BuiltEmptyWithBothModesAndNoHistory)
{
    // Before any open, both the local and the cloud controls of the top bar are shown.
    for (const char* button :
         {"localSourceBtn", "cloudSourceBtn", "browseLocalBtn", "browseCloudBtn", "accountBtn"}) {
        EXPECT_TRUE(child<QToolButton>(button)->isVisible()) << button;
    }
    EXPECT_FALSE(child<OvreButton>("copyBtn")->isVisible());
    EXPECT_FALSE(backEnabled());
    EXPECT_FALSE(forwardEnabled());
    EXPECT_TRUE(page->history().empty());
    EXPECT_TRUE(page->acceptDrops());
    // The source buttons' texts end with a trailing blank after the string.
    EXPECT_EQ(child<QToolButton>("localSourceBtn")->text(), StrTable::LoadStr(kStrLocalBackup) + " ");
    EXPECT_EQ(child<QToolButton>("cloudSourceBtn")->text(), StrTable::LoadStr(kStrCumuloStorage) + " ");
    EXPECT_EQ(child<QToolButton>("browseLocalBtn")->text(), StrTable::LoadStr(kStrBrowseAnotherTask));
    // The column header shows the table's columns.
    QHeaderView* header = page->columnHeader();
    ASSERT_EQ(header->count(), 4);
    EXPECT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(), StrTable::LoadStr(kStrName));
    // The header's section widths and the table's own column widths are checked apart: section 3
    // is 180 px while table column 3 is 170 px.
    EXPECT_EQ(header->sectionSize(0), 230);
    EXPECT_EQ(header->sectionSize(3), 180);
    EXPECT_EQ(page->table()->columnWidth(3), 170);
}

TEST_F(BrowsePageTest, OpeningATargetByItsFileShowsTheNewestVersionsShares)
{
    const QString target = write(browseTarget(false));
    QSignalSpy opens(bus(), SIGNAL(sigOpenDB(QString)));

    // Cancelled: nothing is asked of the controller.
    QString title;
    {
        // The title is captured even though the dialog is cancelled, proving which dialog the
        // button opened.
        auto cancel = answerFileDialog(QString(), &title);
        QTest::mouseClick(child<QToolButton>("browseLocalBtn"), Qt::LeftButton);
    }
    EXPECT_EQ(title, StrTable::LoadStr(kStrBrowseLocalTitle));
    EXPECT_EQ(opens.count(), 0);

    {
        // Choosing the .bkpi file inside the target must open the target's folder, as
        // localTargetPathOf maps it.
        auto choose = answerFileDialog(target + "/browse.bkpi", nullptr);
        QTest::mouseClick(child<QToolButton>("browseLocalBtn"), Qt::LeftButton);
    }
    ASSERT_EQ(opens.count(), 1);
    EXPECT_EQ(opens.at(0).at(0).toString(), target);
    // The click only sent the request; the listing arrives after the controller answers.
    settle();

    // A fresh open lists the shares of the newest version, version 3, so there is no next version
    // and a previous one exists.
    EXPECT_EQ(tableNames(page->table()), QStringList({"home", "media"}));
    EXPECT_EQ(versionShown(), versionText(3));
    EXPECT_FALSE(child<QToolButton>("nextVersionBtn")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("prevVersionBtn")->isEnabled());
    ASSERT_NE(page->tree()->topLevelItem(0), nullptr);
    // The tree's root node holds one child for each share.
    EXPECT_EQ(page->tree()->topLevelItem(0)->childCount(), 2);
    // The history starts with the root; the top bar is in local mode.
    EXPECT_EQ(page->history().size(), 1);
    EXPECT_EQ(shownFolder(), "");
    EXPECT_FALSE(backEnabled());
    EXPECT_FALSE(forwardEnabled());
    EXPECT_TRUE(child<QToolButton>("localSourceBtn")->isVisible());
    EXPECT_TRUE(child<QToolButton>("browseLocalBtn")->isVisible());
    EXPECT_FALSE(child<QToolButton>("cloudSourceBtn")->isVisible());
    EXPECT_FALSE(child<QToolButton>("browseCloudBtn")->isVisible());
    EXPECT_FALSE(child<QToolButton>("accountBtn")->isVisible());
}

TEST_F(BrowsePageTest, FoldersByTableTreeAndPathBarThenBackAndForward)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    EXPECT_EQ(shownFolder(), "home");
    EXPECT_EQ(tableNames(page->table()), QStringList({"docs", "notes.txt"}));
    EXPECT_TRUE(backEnabled());
    EXPECT_FALSE(forwardEnabled());

    clickTree("home/docs");
    EXPECT_EQ(shownFolder(), "home/docs");
    EXPECT_TRUE(tableNames(page->table()).contains("v3.txt"));

    // The history is now root, home, home/docs and home again: a path-bar click counts as a new
    // folder, giving four entries.
    clickPathSegment("home");
    EXPECT_EQ(shownFolder(), "home");
    EXPECT_EQ(page->history().size(), 4);

    // Back walks the folders visited, each listed again.
    QSignalSpy requests(bus(), SIGNAL(sigUpdatePath(QString)));
    click("backBtn");
    EXPECT_EQ(shownFolder(), "home/docs");
    EXPECT_TRUE(tableNames(page->table()).contains("reports"));
    EXPECT_TRUE(forwardEnabled());
    click("backBtn");
    click("backBtn");
    EXPECT_EQ(shownFolder(), "");
    EXPECT_EQ(tableNames(page->table()), QStringList({"home", "media"}));
    EXPECT_FALSE(backEnabled());
    // Three backs ask for home/docs, home and the root in turn, the last one as "".
    ASSERT_EQ(requests.count(), 3);
    EXPECT_EQ(requests.at(2).at(0).toString(), "");
    // Back at the first entry sends nothing, so the count stays at three.
    click("backBtn");  // at the first folder: nothing more
    EXPECT_EQ(requests.count(), 3);

    click("forwardBtn");
    EXPECT_EQ(shownFolder(), "home");
    EXPECT_EQ(tableNames(page->table()), QStringList({"docs", "notes.txt"}));
    EXPECT_TRUE(backEnabled());
    EXPECT_TRUE(forwardEnabled());
    // Back and forward only move within the history; their answers add no entries.
    EXPECT_EQ(page->history().size(), 4) << "answers to back and forward add nothing";

    // A new folder after going back drops the folders ahead.
    doubleClickRow("docs");
    EXPECT_EQ(shownFolder(), "home/docs");
    EXPECT_EQ(page->history().size(), 3);
    EXPECT_FALSE(forwardEnabled());
    EXPECT_TRUE(backEnabled());
    click("backBtn");
    EXPECT_EQ(shownFolder(), "home");
}

TEST_F(BrowsePageTest, VersionBarAndCalendarChangeTheVersionAndRestartTheHistory)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    doubleClickRow("docs");
    ASSERT_EQ(page->history().size(), 3);

    // Stepping to version 2 keeps the shown folder, so its v2.txt is listed, but it clears the
    // history.
    click("prevVersionBtn");
    EXPECT_EQ(versionShown(), versionText(2));
    EXPECT_TRUE(tableNames(page->table()).contains("v2.txt")) << tableNames(page->table()).join(",").toStdString();
    EXPECT_TRUE(page->history().empty());
    EXPECT_FALSE(backEnabled());
    EXPECT_FALSE(forwardEnabled());
    EXPECT_TRUE(child<QToolButton>("nextVersionBtn")->isEnabled());

    // The next listing is the first folder of the new walk.
    doubleClickRow("reports");
    EXPECT_EQ(page->history().size(), 1);
    EXPECT_EQ(shownFolder(), "home/docs/reports");
    EXPECT_FALSE(backEnabled());
    EXPECT_FALSE(forwardEnabled());

    // The oldest version's day, picked in the calendar.
    QCalendarWidget* calendar = page->calendarButton()->view()->calendarWidget();
    const QDate day = versionTime(1).date();
    // Setting the selection alone sends nothing; emitting clicked does what a user's click on the
    // day does.
    calendar->setSelectedDate(day);
    QMetaObject::invokeMethod(calendar, "clicked", Q_ARG(QDate, day));
    settle();
    EXPECT_EQ(versionShown(), versionText(1));
    // The folder stays home/docs/reports across the version change, so version 1's only entry
    // there, q1.txt, is listed.
    EXPECT_EQ(tableNames(page->table()), QStringList({"q1.txt"}));
    EXPECT_TRUE(page->history().empty());
    // Version 1 is the oldest, so the previous-version button is off.
    EXPECT_FALSE(child<QToolButton>("prevVersionBtn")->isEnabled());
    clickPathSegment("docs");
    EXPECT_TRUE(tableNames(page->table()).contains("v1.txt"));
}

TEST_F(BrowsePageTest, KeywordFilterListsOnlyMatchingNames)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    doubleClickRow("docs");
    FileFilterBar* filter = page->filterBar();
    ASSERT_TRUE(filter->isEnabled());
    filter->setFocus();
    // Typing alone sends nothing; Return applies the keyword as a filter request.
    QTest::keyClicks(filter, "report");
    QTest::keyClick(filter, Qt::Key_Return);
    settle();
    // Both names contain "report"; photos and v3.txt drop out, and the folder still sorts before
    // the file.
    EXPECT_EQ(tableNames(page->table()), QStringList({"reports", "report-summary.txt"}));
    EXPECT_EQ(shownFolder(), "home/docs") << "a filter is no new folder";

    // A successful open clears the keyword box.
    open(write(browseTarget(false)));
    EXPECT_TRUE(filter->text().isEmpty());
}

TEST_F(BrowsePageTest, FailedOpenLeavesThePageAsItWas)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    doubleClickRow("docs");
    page->filterBar()->setText("typed");
    // Switches the top bar to cloud mode, so the check below can show that a failed open leaves it
    // there.
    emit bus()->sigSetTypeButtons("cloud");

    // No target exists at this path, so the open fails and the filter text, history and mode must
    // remain as they were.
    open(QString::fromStdString(dir.path() + "/no-target-here"));
    EXPECT_EQ(page->filterBar()->text(), "typed");
    EXPECT_EQ(page->history().size(), 3);
    EXPECT_EQ(shownFolder(), "home/docs");
    EXPECT_TRUE(child<QToolButton>("cloudSourceBtn")->isVisible());

    // An encrypted target's open puts the keyword box out of use.
    emit bus()->sigOpenDBDone(true, true);
    EXPECT_TRUE(page->filterBar()->text().isEmpty());
    DataEntry docs;
    docs.fileResult.exists = true;
    docs.fileResult.path = "home/docs";
    // A listing answer for an existing folder arrives next; after the encrypted open the filter
    // bar stays disabled.
    emit bus()->sigPathChanged(docs);
    EXPECT_FALSE(page->filterBar()->isEnabled());
}

TEST_F(BrowsePageTest, SecondPageOfALargeFolder)
{
    open(write(browseTarget(true)));
    doubleClickRow("big");
    doubleClickRow("many");
    TableWidget* table = page->table();
    // The first page of the folder's 2000 entries holds 1000 rows.
    ASSERT_EQ(table->rowCount(), 1000);
    const QStringList first = tableNames(table);
    QPushButton* secondPage = nullptr;
    // Looks for the page button by its label; if several match, the last one found is used.
    for (QPushButton* button : page->pagingBar()->findChildren<QPushButton*>()) {
        if (button->text() == "2") {
            secondPage = button;
        }
    }
    ASSERT_NE(secondPage, nullptr);
    ASSERT_TRUE(secondPage->isEnabled());
    for (QPushButton* button : page->pagingBar()->findChildren<QPushButton*>()) {
        if (button->text() == "3") {
            EXPECT_FALSE(button->isEnabled()) << "2000 entries make two pages";
        }
    }

    QTest::mouseClick(secondPage, Qt::LeftButton);
    settle();
    ASSERT_EQ(table->rowCount(), 1000);
    const QStringList second = tableNames(table);
    // The second page's names must not repeat any name from the first page.
    for (const QString& name : second) {
        EXPECT_FALSE(first.contains(name)) << name.toStdString() << " on both pages";
    }
    EXPECT_EQ(shownFolder(), "big/many") << "a page is no new folder";
    // The history holds root, big and big/many: switching pages added no entry.
    EXPECT_EQ(page->history().size(), 3);
}

TEST_F(BrowsePageTest, CopyButtonFollowsTheTablesSelectionAndStaysHidden)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    auto* copy = child<OvreButton>("copyBtn");
    clickRow("notes.txt");
    EXPECT_TRUE(copy->isEnabled());
    doubleClickRow("docs");
    // A new listing clears the selection, so copying is off until a row is picked again.
    EXPECT_FALSE(copy->isEnabled()) << "a new listing selects nothing";
    clickRow("v3.txt");
    EXPECT_TRUE(copy->isEnabled());
    // The button follows the selection even though it is never shown.
    EXPECT_FALSE(copy->isVisible());
}

TEST_F(BrowsePageTest, PagesOwnCopyRequestAsksLikeTheTableAndGoesOutOnce)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    QSignalSpy fromPage(page.get(), SIGNAL(sigCopyTo(QStringList, QString)));
    QSignalSpy onBus(bus(), SIGNAL(sigCopyTo(QStringList, QString)));
    // With nothing selected no dialog opens, so no answer object is needed.
    page->slotRequestCopyTo();  // nothing selected: no dialog, nothing sent
    EXPECT_EQ(fromPage.count(), 0);

    clickRow("notes.txt");
    TempDir destination;
    const QString folder = QString::fromStdString(destination.path());
    {
        auto choose = answerFileDialog(folder, nullptr);
        page->slotRequestCopyTo();
    }
    ASSERT_EQ(fromPage.count(), 1);
    // One request from the page reaches the bus exactly once.
    EXPECT_EQ(onBus.count(), 1);
    EXPECT_EQ(fromPage.at(0).at(0).toStringList(), QStringList({"notes.txt"}));
    // Canonical paths are compared so that symlinks in the temporary path do not break the check.
    EXPECT_EQ(QFileInfo(fromPage.at(0).at(1).toString()).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
    // The copy runs on the controller thread; the file exists only after settling.
    settle();
    std::ifstream copied(destination.path() + "/notes.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    // The page copies from the version shown, the newest, so the bytes are "notes 3".
    EXPECT_EQ(bytes, "notes 3");
}

TEST_F(BrowsePageTest, ApprovedCopyRunsThroughThePagesCopyManager)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    doubleClickRow("docs");
    TempDir destination;
    QSignalSpy started(bus(), SIGNAL(sigStartCopy(QString)));
    // Sends the approved request straight to the bus, skipping the page's dialog.
    emit bus()->sigCopyTo({"v3.txt"}, QString::fromStdString(destination.path()));
    settle();
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), "v3.txt");
    std::ifstream copied(destination.path() + "/v3.txt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "version 3");
    // The copy's modification time is kTimeBase, not version 3's time of kTimeBase + 3 * kDay.
    EXPECT_EQ(QFileInfo(QString::fromStdString(destination.path() + "/v3.txt")).lastModified().toSecsSinceEpoch(),
              kTimeBase);
}

TEST_F(BrowsePageTest, TopBarModesMenusAndAccount)
{
    const struct {
        const char* type;
        bool local;
    } modes[] = {{"cloud", false}, {"local", true}, {"Local", false}, {"", false}};
    for (const auto& m : modes) {
        emit bus()->sigSetTypeButtons(m.type);
        SCOPED_TRACE(m.type);
        EXPECT_EQ(child<QToolButton>("localSourceBtn")->isVisible(), m.local);
        EXPECT_EQ(child<QToolButton>("browseLocalBtn")->isVisible(), m.local);
        EXPECT_EQ(child<QToolButton>("cloudSourceBtn")->isVisible(), !m.local);
        EXPECT_EQ(child<QToolButton>("browseCloudBtn")->isVisible(), !m.local);
        EXPECT_EQ(child<QToolButton>("accountBtn")->isVisible(), !m.local);
    }

    // Menu entries and the browse-another-cloud button reach the bus.
    QSignalSpy toCloud(bus(), SIGNAL(sigCloudBtnPressed()));
    QSignalSpy toLocal(bus(), SIGNAL(sigBtnPressed()));
    QSignalSpy logout(bus(), SIGNAL(sigLogoutBtnPressed()));
    QSignalSpy anotherCloud(bus(), SIGNAL(sigBrowseCloudBtnPressed()));
    auto* localMenu = child<QMenu>("localSourceMenu");
    auto* cloudMenu = child<QMenu>("cloudSourceMenu");
    auto* accountMenu = child<QMenu>("accountMenu");
    ASSERT_EQ(localMenu->actions().size(), 2);
    ASSERT_EQ(cloudMenu->actions().size(), 2);
    ASSERT_EQ(accountMenu->actions().size(), 3);
    localMenu->actions()[0]->trigger();  // the mode shown: nothing
    // Like the local menu's first entry, the cloud menu's second entry sends no switch.
    cloudMenu->actions()[1]->trigger();
    EXPECT_EQ(toCloud.count() + toLocal.count(), 0);
    // The other entry of each menu switches mode, and the account menu's third entry logs out.
    localMenu->actions()[1]->trigger();
    cloudMenu->actions()[0]->trigger();
    accountMenu->actions()[2]->trigger();
    QTest::mouseClick(child<QToolButton>("browseCloudBtn"), Qt::LeftButton);
    EXPECT_EQ(toCloud.count(), 1);
    EXPECT_EQ(toLocal.count(), 1);
    EXPECT_EQ(logout.count(), 1);
    EXPECT_EQ(anotherCloud.count(), 1);
    EXPECT_EQ(accountMenu->actions()[2]->text(), StrTable::LoadStr(kStrLogout));
    EXPECT_EQ(child<QToolButton>("localSourceBtn")->menu(), localMenu);
    EXPECT_EQ(child<QToolButton>("accountBtn")->menu(), accountMenu);

    // The account name is cut at 180 pixels.
    QAction* account = accountMenu->actions()[0];
    emit bus()->sigSetCloudAccount("me@example.com");
    EXPECT_EQ(account->text(), "me@example.com");
    const QString longName = QString("someone.with.a.very.long.name").repeated(4) + "@example.com";
    emit bus()->sigSetCloudAccount(longName);
    // A name wider than 180 px is elided and ends in the ellipsis character.
    EXPECT_TRUE(account->text().endsWith(QChar(0x2026))) << account->text().toStdString();
    EXPECT_LE(QFontMetrics(account->font()).horizontalAdvance(account->text()), 180);
    // Back in cloud mode, so the screenshot shows the account controls.
    emit bus()->sigSetTypeButtons("cloud");
    EXPECT_TRUE(ovre_test::saveScreenshot(page.get(), "browse_page_cloud_mode"));

    // A real open switches back to local mode.
    open(write(browseTarget(false)));
    EXPECT_TRUE(child<QToolButton>("localSourceBtn")->isVisible());
    EXPECT_FALSE(child<QToolButton>("accountBtn")->isVisible());
}

TEST_F(BrowsePageTest, AboutAndHelpAreAskedOfTheMainWindow)
{
    QSignalSpy about(page.get(), SIGNAL(sigShowAbout()));
    QSignalSpy help(page.get(), SIGNAL(sigShowHelp()));
    QTest::mouseClick(child<QToolButton>("aboutBtn"), Qt::LeftButton);
    emit bus()->sigAboutBtnPressed();
    QTest::mouseClick(child<QToolButton>("helpBtn"), Qt::LeftButton);
    emit bus()->sigHelpBtnPressed();
    // Each count is 2: one request came from the page's own button and one from the bus.
    EXPECT_EQ(about.count(), 2);
    EXPECT_EQ(help.count(), 2);
}

TEST_F(BrowsePageTest, OwnDragOverThePageIsNoDrop)
{
    DragManager* drags = DragManager::getInstance();
    // Set first, so the check below shows that a drag of another kind leaves it alone.
    drags->setDragAvailable(true);

    QMimeData foreign;
    foreign.setText("x");
    QDragEnterEvent foreignEnter(QPoint(10, 10), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &foreignEnter);
    // Plain text dragged in from elsewhere is refused.
    EXPECT_FALSE(foreignEnter.isAccepted());
    EXPECT_TRUE(drags->getDragAvailable());

    DragMimeData own;
    QDragEnterEvent ownEnter(QPoint(10, 10), Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &ownEnter);
    EXPECT_TRUE(ownEnter.isAccepted());
    EXPECT_EQ(ownEnter.dropAction(), Qt::CopyAction);
    // The page accepts its own drag as a copy, and while that drag is over it the manager's flag
    // is false.
    EXPECT_FALSE(drags->getDragAvailable());

    QDragLeaveEvent leave;
    QApplication::sendEvent(page.get(), &leave);
    // Leaving the page makes drags available again.
    EXPECT_TRUE(drags->getDragAvailable());
    // The manager is a singleton, so the flag is left false for tests run after this one in the
    // same process.
    drags->setDragAvailable(false);
}

TEST_F(BrowsePageTest, ScreenshotOfAFilledPage)
{
    open(write(browseTarget(false)));
    doubleClickRow("home");
    doubleClickRow("docs");
    clickRow("v3.txt");
    page->tree()->expandAll();
    // Lets the expanded tree and the selection be laid out and painted before the image is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ovre_test::saveScreenshot(page.get(), "browse_page"));
}

}  // namespace
