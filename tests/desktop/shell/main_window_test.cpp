// The main window end to end on writer-made targets, as a user drives it:
// open by the file dialog, the newest version's shares, folders by the table,
// the tree and the path bar, back and forward, versions by the bar and the
// calendar, the keyword filter, paging, copies with their bytes and times,
// the overwrite question, cancel, damaged data, encrypted targets, and the
// page the window shows after an error.

#include <sys/stat.h>

#include <QCalendarWidget>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidgetItem>

#include <algorithm>
#include <functional>
#include <type_traits>

#include "base/error_code.h"
#include "desktop/shell/about_window.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/help_window.h"
#include "desktop/shell/password_window.h"
#include "desktop/widgets/calendar_button.h"
#include "desktop/widgets/calendar_view.h"
#include "desktop/widgets/clickable_path.h"
#include "desktop/widgets/filter_bar.h"
#include "desktop/widgets/paging_bar.h"
#include "desktop/widgets/tree_widget.h"
#include "desktop/widgets/version_bar.h"
#include "main_window_fixture.h"
#include "support/file_util.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

using namespace shell_test;
using namespace TestSupport;

namespace {

// Drives the main window end to end against targets that ImageWriter writes from TargetLayout
// descriptions, checking what the table, tree, path bar, version bar, calendar, filter, paging bar
// and message sheets show. Each test writes a target through writeTarget, which also records the
// folder and the WrittenData that the damage tests later use to find bytes to corrupt, and then
// opens it through the file dialog. Message sheets and prompts are answered by watchers such as
// answerSheet and whenShown, and each watcher is kept in a block so that it covers only the action
// inside it. The language tests call TearDown and SetUp around an InterfaceLanguage, so that each
// language gets a freshly built window. kPassword is the password of the encrypted target.
const char kPassword[] = "Blue-Kettle-42";
// Thirty days of 86400 seconds before kTimeBase, plus 17 seconds. The copy test expects this exact
// mtime on the copied report.txt, and sub/inner.txt and sub use offsets of 3600 and 7200 so that
// each of the three times is different.
const int64_t kReportTime = kTimeBase - 86400 * 30 + 17;

int64_t versionTime(int id)
{
    // Version ids map linearly to times: id 3 gives kTimeBase + 3 * kVersionTimeStep. Version
    // layouts and expected labels both use this, so they agree.
    return kTimeBase + id * kVersionTimeStep;
}

QString versionText(int id)
{
    // fromSecsSinceEpoch works in local time, in the same format that the version label is
    // compared with.
    return QDateTime::fromSecsSinceEpoch(versionTime(id)).toString("yyyy-MM-dd hh:mm:ss");
}

std::string reportText()
{
    std::string text;
    for (int i = 0; text.size() < 30000; ++i) {
        text += "line " + std::to_string(i) + " of the report\n";
    }
    return text;
}

// Three versions a day apart; the newest has two shares and a few folders.
TargetLayout browseTarget(bool encrypted = false, const std::string& large = std::string())
{
    TargetLayout t;
    // The id becomes the file name in writeTarget, so plain and encrypted targets get different
    // files.
    t.id = encrypted ? "secret" : "plain";
    t.encrypted = encrypted;
    t.data = DataLayout();
    VersionLayout v1 = VersionLayout::make(1, "Complete", versionTime(1));
    v1.shares = {ShareLayout::make("docs", {EntryLayout::file("first.txt", "one")})};
    VersionLayout v2 = VersionLayout::make(2, "Complete", versionTime(2));
    v2.shares = {ShareLayout::make("docs", {EntryLayout::file("old.txt", "two")})};
    VersionLayout v3 = VersionLayout::make(3, "Complete", versionTime(3));
    EntryLayout report = EntryLayout::file("report.txt", reportText());
    report.mtimeSec = kReportTime;
    // The entry list names each folder before the entries under it. inner.txt's 70000 bytes come
    // from deterministicBytes with seed 5, and the copy tests rebuild the same bytes to compare.
    EntryLayout inner = EntryLayout::file("sub/inner.txt", deterministicBytes(5, 70000));
    inner.mtimeSec = kReportTime + 3600;
    EntryLayout sub = EntryLayout::folder("sub");
    sub.mtimeSec = kReportTime + 7200;
    std::vector<EntryLayout> docs = {report, sub, inner, EntryLayout::folder("sub/deeper"),
                                   EntryLayout::file("sub/deeper/x.txt", "deep\n"),
                                   EntryLayout::file("other.bin", deterministicBytes(3, 70000))};
    // Only the cancel test passes a large blob. It appears as docs/large.bin in the newest version
    // only.
    if (!large.empty()) {
        docs.push_back(EntryLayout::file("large.bin", large));
    }
    // Only version 3 has sub, other.bin and the media share. Versions 1 and 2 each hold a single
    // file in docs, which is how the version tests tell versions apart.
    v3.shares = {ShareLayout::make("docs", docs), ShareLayout::make("media", {EntryLayout::file("song.ogg", "la")})};
    t.versions = {v1, v2, v3};
    return t;
}

QStringList sorted(QStringList names)
{
    // Takes the list by value and sorts the copy, so the assertions do not depend on the order the
    // table uses.
    names.sort();
    return names;
}

int64_t mtimeOf(const std::string& path)
{
    struct stat st {};
    // lstat reads the entry itself, without following a symlink. A failed call gives -1, and
    // st_mtime holds whole seconds, matching the whole-second times in the layout.
    return lstat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
}

class BrowseTest : public MainWindowTest {
protected:
    QString writeTarget(const TargetLayout& layout)
    {
        // Keeps the target folder and the written-data record, which flipByte and the .db paths in
        // the damage tests are built from. So a test must call writeTarget before using folder or
        // written.
        folder = ImageWriter(dir.path() + "/repo").writeTarget(layout, written);
        return QString::fromStdString(folder + "/" + layout.id + ".bkpi");
    }

    void openPlain(const std::string& large = std::string())
    {
        // Opens the plain browse target, optionally with large.bin, and requires the browse page
        // (page 1). The welcome page is page 0.
        openByDialog(writeTarget(browseTarget(false, large)));
        ASSERT_EQ(page(), 1);
    }

    // Finds the label by object name under the version bar. Tests compare its text with
    // versionText of the expected id.
    QString versionLabel() const { return browser()->versionBar()->findChild<QLabel*>("versionLabel")->text(); }
    // browseTarget with a folder named ".." in docs/sub of the newest version,
    // and the file list of docs in version 2 as `olderList`.
    static TargetLayout withDamage(DbFile olderList)
    {
        // versions[2] is the newest version (id 3) and shares[0] is docs. The extra entry is a
        // folder under sub whose own name is "..".
        TargetLayout t = browseTarget();
        t.versions[2].shares[0].entries.push_back(EntryLayout::named(EntryKind::Folder, "sub", ".."));
        // versions[1] is id 2, the version one step back from the newest, so stepBackAndListen
        // runs into this file list.
        t.versions[1].shares[0].fileList.file = olderList;
        return t;
    }

    // Steps to the previous version and gives back what the window told.
    QStringList stepBackAndListen(const QString& shot)
    {
        QStringList told;
        // The watcher lives until the function returns, so a sheet raised by the step is answered
        // Ok and its text collected in told. The shot string names the screenshot.
        auto ok = answerSheet(QMessageBox::Ok, &told, shot);
        click(browser()->versionBar()->findChild<QToolButton*>("prevVersionBtn"));
        return told;
    }

    // What docs/sub of withDamage's newest version holds.
    static QStringList damagedSub() { return {"..", "deeper", "inner.txt"}; }

    // Runs `body` once for each interface language of `codes`, on a window
    // started in that language that shows docs/sub of withDamage's `file`.
    void inDamagedSubInEach(const QString& file, const QStringList& codes,
                            const std::function<void(const QString& code)>& body)
    {
        // For each code, the current window is torn down before the language object exists, and
        // SetUp builds a new one under it. The language object lives until the end of the
        // iteration, after body has run.
        for (const QString& code : codes) {
            SCOPED_TRACE(code.toStdString());
            TearDown();
            InterfaceLanguage language(code);
            ASSERT_TRUE(language.catalogueLoaded());
            SetUp();
            openByDialog(file);
            ASSERT_EQ(page(), 1);
            doubleClickRow("docs");
            doubleClickRow("sub");
            // Checks the starting state that every body relies on: docs/sub of the newest version,
            // including the ".." folder.
            ASSERT_EQ(sorted(tableNames()), damagedSub());
            body(code);
        }
    }
    QAbstractButton* namedButton(const char* name) const
    {
        // findChild returns nullptr when no child has the name, and callers assert on that.
        return browser()->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // Set by writeTarget: the folder the target was written into, and where each entry's chunks
    // landed.
    std::string folder;
    WrittenData written;
};

}  // namespace

TEST_F(BrowseTest, OpensAPlainTargetByItsFileAndShowsTheNewestVersion)
{
    // Before anything is opened, the window shows the welcome page.
    EXPECT_EQ(page(), 0);
    openPlain();
    EXPECT_FALSE(waitSheetShown());
    EXPECT_EQ(sorted(tableNames()), (QStringList{"docs", "media"}));
    EXPECT_EQ(versionLabel(), versionText(3));
    // Finding docs in the tree shows that the tree was filled from the same listing as the table.
    EXPECT_EQ(browser()->tree()->topLevelItemCount() > 0, true);
    ASSERT_NE(browser()->tree()->getTreeWidgetItem("docs"), nullptr);
    doubleClickRow("docs");
    selectRow("report.txt");
    EXPECT_TRUE(ovre_test::saveScreenshot(window.get(), "browse_page"));
}

TEST_F(BrowseTest, FoldersByTableTreeAndPathBarThenBackAndForward)
{
    openPlain();
    doubleClickRow("docs");
    EXPECT_EQ(sorted(tableNames()), (QStringList{"other.bin", "report.txt", "sub"}));
    doubleClickRow("sub");
    EXPECT_EQ(sorted(tableNames()), (QStringList{"deeper", "inner.txt"}));

    // The path bar's "docs" segment.
    QPushButton* docsSegment = nullptr;
    // Keeps the last segment whose text is "docs". Clicking it goes up from docs/sub to docs.
    for (QPushButton* segment : browser()->pathBar()->buttons()) {
        if (segment->text() == "docs") {
            docsSegment = segment;
        }
    }
    ASSERT_NE(docsSegment, nullptr);
    click(docsSegment);
    EXPECT_EQ(sorted(tableNames()), (QStringList{"other.bin", "report.txt", "sub"}));

    // The tree: the share "media".
    TreeWidget* tree = browser()->tree();
    // The share is expanded and scrolled into view first, so that visualItemRect gives a rectangle
    // inside the viewport for the click.
    tree->expandItem(tree->topLevelItem(0));
    settle();
    QTreeWidgetItem* media = tree->getTreeWidgetItem("media");
    ASSERT_NE(media, nullptr);
    tree->scrollToItem(media);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(media).center());
    settle();
    EXPECT_EQ(tableNames(), (QStringList{"song.ogg"}));

    // Back to docs, back to docs/sub, forward to docs again.
    QAbstractButton* back = namedButton("backBtn");
    QAbstractButton* forward = namedButton("forwardBtn");
    ASSERT_TRUE(back && forward);
    ASSERT_TRUE(back->isEnabled());
    click(back);
    EXPECT_EQ(sorted(tableNames()), (QStringList{"other.bin", "report.txt", "sub"}));
    click(back);
    EXPECT_EQ(sorted(tableNames()), (QStringList{"deeper", "inner.txt"}));
    ASSERT_TRUE(forward->isEnabled());
    click(forward);
    EXPECT_EQ(sorted(tableNames()), (QStringList{"other.bin", "report.txt", "sub"}));
    EXPECT_FALSE(waitSheetShown());
}

TEST_F(BrowseTest, VersionsByTheBarAndTheCalendar)
{
    openPlain();
    auto* previous = browser()->versionBar()->findChild<QToolButton*>("prevVersionBtn");
    ASSERT_NE(previous, nullptr);
    ASSERT_TRUE(previous->isEnabled());
    // From version 3 one step back is version 2. There docs holds only old.txt.
    click(previous);
    EXPECT_EQ(versionLabel(), versionText(2));
    doubleClickRow("docs");
    EXPECT_EQ(tableNames(), (QStringList{"old.txt"}));

    // The first version's day in the calendar.
    const QDate day = QDateTime::fromSecsSinceEpoch(versionTime(1)).date();
    // setSelectedDate alone does not emit clicked, so the test also emits clicked itself, as a
    // mouse click would.
    QCalendarWidget* calendar = browser()->calendarButton()->view()->calendarWidget();
    calendar->setSelectedDate(day);
    QMetaObject::invokeMethod(calendar, "clicked", Q_ARG(QDate, day));
    settle();
    // The folder shown stays open where the other version has it too.
    EXPECT_EQ(versionLabel(), versionText(1));
    EXPECT_EQ(tableNames(), (QStringList{"first.txt"}));
    EXPECT_FALSE(waitSheetShown());
}

// A nightly schedule's versions, taken at exactly midnight: April's page
// stays on April with its days marked, and a day picked shows that day's
// version.
TEST_F(BrowseTest, VersionsTakenAtMidnightShowUnderTheirOwnDay)
{
    // Each version time is the local start of its day, so a version sits exactly on the boundary
    // between two days. May 1 checks that the month change is handled too.
    const QDate apr29(2021, 4, 29), apr30(2021, 4, 30), may1(2021, 5, 1);
    TargetLayout t;
    t.id = "nightly";
    int id = 0;
    for (const QDate& day : {apr29, apr30, may1}) {
        VersionLayout v = VersionLayout::make(++id, "Complete", day.startOfDay().toSecsSinceEpoch());
        // Each version's only file is named after its ISO date, so the table shows which version
        // is open.
        v.shares = {ShareLayout::make("docs", {EntryLayout::file(day.toString(Qt::ISODate).toStdString(), "n")})};
        t.versions.push_back(v);
    }
    openByDialog(writeTarget(t));
    ASSERT_EQ(page(), 1);
    doubleClickRow("docs");

    OvreCalanderView* view = browser()->calendarButton()->view();
    QCalendarWidget* calendar = view->calendarWidget();
    // April's page. The marks are still read for all three days, May 1 included, through
    // dateTextFormat.
    calendar->setCurrentPage(2021, 4);
    settle();
    EXPECT_EQ(calendar->monthShown(), 4);
    for (const QDate& day : {apr29, apr30, may1}) {
        EXPECT_EQ(calendar->dateTextFormat(day).foreground().color(), QColor(Qt::red))
            << day.toString(Qt::ISODate).toStdString();
    }
    shots.emplace_back("calendar_midnight_versions_april", view->grab());

    for (const QDate& day : {apr29, apr30, may1}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        // Picking a day must open the version taken at that day's midnight, and its label must
        // show 00:00:00 of that same day.
        calendar->setSelectedDate(day);
        QMetaObject::invokeMethod(calendar, "clicked", Q_ARG(QDate, day));
        settle();
        EXPECT_EQ(versionLabel(), day.startOfDay().toString("yyyy-MM-dd hh:mm:ss"));
        EXPECT_EQ(tableNames(), QStringList({day.toString(Qt::ISODate)}));
    }
    calendar->setCurrentPage(2021, 4);
    // Back on April's page the test clicks April 29 without selecting it first. Its version must
    // still open.
    QMetaObject::invokeMethod(calendar, "clicked", Q_ARG(QDate, apr29));
    settle();
    shots.emplace_back("calendar_midnight_version_picked", window->grab());
    EXPECT_EQ(versionLabel(), apr29.startOfDay().toString("yyyy-MM-dd hh:mm:ss"));
    EXPECT_FALSE(waitSheetShown());
}

TEST_F(BrowseTest, KeywordFilter)
{
    openPlain();
    doubleClickRow("docs");
    FileFilterBar* filter = browser()->filterBar();
    // Typing alone is not what the test relies on: Return applies the keyword, and after clearing,
    // Return again brings back all three entries of docs.
    QTest::keyClicks(filter, "report");
    QTest::keyClick(filter, Qt::Key_Return);
    settle();
    EXPECT_EQ(tableNames(), (QStringList{"report.txt"}));
    filter->clear();
    QTest::keyClick(filter, Qt::Key_Return);
    settle();
    EXPECT_EQ(sorted(tableNames()), (QStringList{"other.bin", "report.txt", "sub"}));
}

TEST_F(BrowseTest, SecondPageOfATwoThousandEntryFolder)
{
    TargetLayout t;
    t.id = "many";
    VersionLayout v = VersionLayout::make(1, "Complete", versionTime(1));
    std::vector<EntryLayout> entries = manyEntries("crowd", 2000);
    // The folder entry goes before its 2000 children, which fits the parent-first order of the
    // other layouts.
    entries.insert(entries.begin(), EntryLayout::folder("crowd"));
    v.shares = {ShareLayout::make("big", entries)};
    t.versions = {v};
    openByDialog(writeTarget(t));
    ASSERT_EQ(page(), 1);
    doubleClickRow("big");
    doubleClickRow("crowd");
    const QStringList first = tableNames();
    ASSERT_FALSE(first.isEmpty());
    // The first page must hold some entries but not all of them, so there is a second page.
    ASSERT_LT(first.size(), 2000);
    // The page buttons are numbered around the page shown.
    QPushButton* second = nullptr;
    // Keeps the last visible button whose object name starts with pageBtn and whose text is "2".
    for (QPushButton* button : browser()->pagingBar()->findChildren<QPushButton*>()) {
        if (button->objectName().startsWith("pageBtn") && button->text() == "2" && button->isVisible()) {
            second = button;
        }
    }
    ASSERT_NE(second, nullptr);
    click(second);
    const QStringList next = tableNames();
    ASSERT_FALSE(next.isEmpty());
    // The second page is full or holds the rest. For example, a first page of 500 means 500 more,
    // and a first page of 1500 means 500.
    EXPECT_EQ(next.size(), std::min(first.size(), 2000 - first.size()));
    for (const QString& name : next) {
        EXPECT_FALSE(first.contains(name)) << name.toStdString();
        // The test expects every name on the second page to start with "e", and no name from the
        // first page to appear again.
        EXPECT_TRUE(name.startsWith("e")) << name.toStdString();
    }
    EXPECT_TRUE(ovre_test::saveScreenshot(window.get(), "browse_page_2000_entries_page_2"));
}

TEST_F(BrowseTest, CopyToAFileAndAFolder)
{
    openPlain();
    doubleClickRow("docs");
    const std::string to = dir.path() + "/copies";
    makeDirs(to);
    copyTo("report.txt", to);
    // The bytes and the mtime from the layout must both reach the copy, the mtime to the exact
    // second.
    EXPECT_EQ(readFileBytes(to + "/report.txt"), reportText());
    EXPECT_EQ(mtimeOf(to + "/report.txt"), kReportTime);

    // Copying a folder brings its whole subtree along. listTree marks folders with a trailing
    // slash, and the list shows nothing extra was written.
    copyTo("sub", to);
    EXPECT_EQ(readFileBytes(to + "/sub/inner.txt"), deterministicBytes(5, 70000));
    EXPECT_EQ(mtimeOf(to + "/sub/inner.txt"), kReportTime + 3600);
    EXPECT_EQ(readFileBytes(to + "/sub/deeper/x.txt"), "deep\n");
    EXPECT_EQ(listTree(to), (std::vector<std::string>{"report.txt", "sub/", "sub/deeper/", "sub/deeper/x.txt",
                                                       "sub/inner.txt"}));
    EXPECT_FALSE(waitSheetShown());
    EXPECT_FALSE(window->progressSheet()->isVisible());
}

TEST_F(BrowseTest, OverwriteQuestionSkipKeepsOverwriteReplaces)
{
    openPlain();
    doubleClickRow("docs");
    const std::string to = dir.path() + "/mine";
    makeDirs(to);
    writeFileBytes(to + "/report.txt", "the user's own file");

    QStringList asked;
    {
        // Ok means skip. asked collects the text of each question across all three blocks, so it
        // grows by one per copy.
        auto skip = answerSheet(QMessageBox::Ok, &asked);
        copyTo("report.txt", to);
    }
    ASSERT_EQ(asked.size(), 1);
    // The question is the kStrPathExists string filled in with the file's name.
    EXPECT_TRUE(asked.front().contains(StrTable::LoadStr(kStrPathExists).arg("report.txt")))
        << asked.front().toStdString();
    EXPECT_EQ(readFileBytes(to + "/report.txt"), "the user's own file");

    {
        // Discard cancels. The question is still asked, and the user's file stays.
        auto cancel = answerSheet(QMessageBox::Discard, &asked);
        copyTo("report.txt", to);
    }
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(readFileBytes(to + "/report.txt"), "the user's own file");

    {
        // Save overwrites. Afterwards the folder still holds only the one file, so no temporary or
        // extra file is left.
        auto overwrite = answerSheet(QMessageBox::Save, &asked);
        copyTo("report.txt", to);
    }
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(readFileBytes(to + "/report.txt"), reportText());
    EXPECT_EQ(listTree(to), std::vector<std::string>{"report.txt"});
}

// The user asked for the cancel: the progress sheet closes and nothing else
// appears, in English and German; the destination stays as it was.
TEST_F(BrowseTest, CancelDuringALargeCopyEndsQuietly)
{
    // Repeated blocks keep the target small; progress comes every 10 MiB.
    const std::string block = deterministicBytes(21, 1024 * 1024 + 17);
    std::string large;
    // Blocks of 1 MiB + 17 bytes are appended until the blob reaches 48 MiB. That takes 48 blocks,
    // for 50332464 bytes.
    while (large.size() < 48u * 1024 * 1024) {
        large += block;
    }
    const QString file = writeTarget(browseTarget(false, large));
    // Each language gets a new window but the same target file, and its own destination folder.
    for (const QString code : {"enu", "deu"}) {
        SCOPED_TRACE(code.toStdString());
        TearDown();
        InterfaceLanguage language(code);
        SetUp();
        openByDialog(file);
        ASSERT_EQ(page(), 1);
        doubleClickRow("docs");
        const std::string to = dir.path() + "/cancelled_" + code.toStdString();
        // The destination already holds a folder and a file, so that listTree can show the cancel
        // changed nothing.
        makeDirs(to + "/kept");
        writeFileBytes(to + "/notes.txt", "the user's own file");
        const std::vector<std::string> before = listTree(to);

        bool cancelled = false;
        // The first callback finds the visible progress sheet, or gives null while none is shown.
        // The second presses the sheet's first button.
        auto cancel = whenShown<ProgressSheet>(
            [this]() { return window->progressSheet()->isVisible() ? window->progressSheet() : nullptr; },
            [this, &cancelled, code](ProgressSheet* sheet) {
                if (cancelled) {
                    return;  // one press: a second would cancel the next copy
                }
                shots.emplace_back("copy_cancel_progress_" + code, window->grab());
                auto* button = sheet->findChild<QAbstractButton*>();
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
                cancelled = true;
            });
        QStringList told;
        // Any sheet after the cancel would be answered and collected here. The test expects told
        // to stay empty.
        auto ok = answerSheet(QMessageBox::Ok, &told, "copy_cancel_message_" + code);
        copyTo("large.bin", to);
        ASSERT_TRUE(cancelled);
        settle();
        EXPECT_EQ(told, QStringList()) << "no message after a cancel";
        EXPECT_FALSE(window->progressSheet()->isVisible());
        EXPECT_FALSE(waitSheetShown());
        EXPECT_TRUE(ovre_test::saveScreenshot(window.get(), "copy_cancelled_" + code));
        EXPECT_EQ(listTree(to), before) << "no temporary and no partial file";
        EXPECT_EQ(readFileBytes(to + "/notes.txt"), "the user's own file");
        // The cancel request must not stay pending, or it could stop a later copy.
        EXPECT_FALSE(Protocol::CancelSignal::isPending());

        // The program goes on: the next request and the next copy work.
        ok.reset();
        cancel.reset();
        EXPECT_TRUE(window->isVisible());
        doubleClickRow("sub");
        EXPECT_EQ(sorted(tableNames()), (QStringList{"deeper", "inner.txt"}));
        copyTo("inner.txt", to);
        // The destination's notes.txt and kept stay beside the new inner.txt. Only this copy's
        // bytes are checked.
        EXPECT_EQ(readFileBytes(to + "/inner.txt"), deterministicBytes(5, 70000));
    }
}

TEST_F(BrowseTest, ADamagedChunkNamesTheFile)
{
    openByDialog(writeTarget(browseTarget()));
    ASSERT_EQ(page(), 1);
    // The first chunk of docs/other.bin in version 3. One byte just past its start in the bucket
    // file is flipped.
    const WrittenChunk& chunk = written.entry(3, "docs", "other.bin").chunks.front();
    // The corruption happens after the target is open, so opening works and only the copy meets
    // the damage.
    flipByte(folder + "/" + written.bucketDataPath(chunk.bucketId), chunk.bucketOffset + 1);
    doubleClickRow("docs");
    const std::string to = dir.path() + "/damaged";
    makeDirs(to);
    QStringList told;
    {
        auto ok = answerSheet(QMessageBox::Ok, &told);
        copyTo("other.bin", to);
    }
    ASSERT_EQ(told.size(), 1);
    // The message must name the file. Nothing may be left in the destination, and the window stays
    // on the browse page.
    EXPECT_TRUE(told.front().contains("other.bin")) << told.front().toStdString();
    EXPECT_TRUE(listTree(to).empty());
    EXPECT_EQ(page(), 1);
}

// Damage met while browsing is told in the message sheet, in the interface
// language, by what is damaged: a folder the listing marks damaged (one
// named "..") by its path in the share, and an older version whose share's
// file list is gone by that list. The window stays where it was.
TEST_F(BrowseTest, DamageMetWhileBrowsingIsNamedInTheInterfaceLanguage)
{
    const QString file = writeTarget(withDamage(DbFile::Missing));
    inDamagedSubInEach(file, {"enu", "deu", "jpn"}, [&](const QString& code) {
        const QString damaged = StrTable::LoadStr(kStrErrTargetBroken);

        QStringList told;
        {
            auto ok = answerSheet(QMessageBox::Ok, &told, "open_damaged_folder_" + code);
            // Opening the ".." folder is refused with a message naming its path in the share. The
            // table keeps showing docs/sub.
            doubleClickRow("..");
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(shows(told.front(), damaged + line("docs/sub/.."))) << told.front().toStdString();
        EXPECT_EQ(sorted(tableNames()), damagedSub());

        // Version 2's docs file list is missing, so the step back fails, names that .db path, and
        // leaves the label on version 3.
        told = stepBackAndListen("version_file_list_missing_" + code);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(shows(told.front(), damaged + line(QString::fromStdString(folder + "/Config/@Share/docs/2.db"))))
            << told.front().toStdString();
        EXPECT_EQ(versionLabel(), versionText(3));
        EXPECT_EQ(sorted(tableNames()), damagedSub());
        EXPECT_EQ(page(), 1);
        EXPECT_FALSE(waitSheetShown());
    });
}

// Damage met by a version step or a copy is told the same way, in the
// interface language: an older version whose share's file list is no
// database by that list, a copy of an entry the listing marks damaged (one
// named "..") by its path in the share, and a copy out of a folder whose
// file list went after it was shown by that list. Nothing is copied, and the
// window stays where it was.
TEST_F(BrowseTest, DamageMetByAStepOrACopyIsNamedInTheInterfaceLanguage)
{
    const QString file = writeTarget(withDamage(DbFile::Garbage));
    // Version 2's docs file list exists but holds garbage. Version 3's docs list is the one that
    // gets moved away later.
    const std::string garbage = folder + "/Config/@Share/docs/2.db";
    const std::string list = folder + "/Config/@Share/docs/3.db";
    const std::string to = dir.path() + "/out";
    makeDirs(to);
    inDamagedSubInEach(file, {"enu", "deu", "rus"}, [&](const QString& code) {
        const QString damaged = StrTable::LoadStr(kStrErrTargetBroken);

        QStringList told = stepBackAndListen("version_file_list_damaged_" + code);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(shows(told.front(), damaged + line(QString::fromStdString(garbage))))
            << told.front().toStdString();
        EXPECT_EQ(versionLabel(), versionText(3));

        // Copying the ".." entry fails with its path in the share, the same text as opening it.
        told = copyAndListen("..", to, "copy_damaged_entry_" + code);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(shows(told.front(), damaged + line("docs/sub/.."))) << told.front().toStdString();

        ASSERT_EQ(rename(list.c_str(), (list + ".away").c_str()), 0);
        told = copyAndListen("inner.txt", to, "copy_file_list_missing_" + code);
        // The list is moved back before the message is checked, so a failed assertion cannot leave
        // it missing for the next language.
        ASSERT_EQ(rename((list + ".away").c_str(), list.c_str()), 0);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(shows(told.front(), damaged + line(QString::fromStdString(list)))) << told.front().toStdString();

        // After all three failures the destination is still empty, and the window is still on
        // version 3's docs/sub.
        EXPECT_TRUE(listTree(to).empty());
        EXPECT_EQ(versionLabel(), versionText(3));
        EXPECT_EQ(sorted(tableNames()), damagedSub());
        EXPECT_EQ(page(), 1);
        EXPECT_FALSE(waitSheetShown());
    });
}

TEST_F(BrowseTest, AnEncryptedTargetAsksForItsPassword)
{
    const QString file = writeTarget(browseTarget(true));
    // Returns a watcher that types the password into the prompt's line edit and presses its first
    // push button.
    const auto givePassword = [](const QString& password) {
        return whenShown<PassWordWindow>(visibleTopLevel<PassWordWindow>, [password](PassWordWindow* prompt) {
            QTest::keyClicks(prompt->findChild<QLineEdit*>(), password);
            QTest::mouseClick(prompt->findChildren<QPushButton*>().at(0), Qt::LeftButton);
        });
    };

    // A wrong password: the error, and nothing opens.
    QStringList told;
    {
        // Differs from kPassword only in letter case. The test expects it to be refused with one
        // message, and the window stays on the welcome page.
        auto prompt = givePassword("blue-kettle-42");
        auto ok = answerSheet(QMessageBox::Ok, &told);
        openByDialog(file);
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told.front().isEmpty());
    EXPECT_EQ(page(), 0);
    // Either the table has no rows or it lists no names. Both count as nothing shown.
    EXPECT_EQ(table()->rowCount() == 0 || tableNames().isEmpty(), true);
    EXPECT_FALSE(waitSheetShown());

    // A cancelled prompt sends nothing and leaves no wait.
    {
        // Closing the prompt without an answer must leave the welcome page and no wait sheet.
        auto cancel = whenShown<PassWordWindow>(visibleTopLevel<PassWordWindow>,
                                                [](PassWordWindow* prompt) { prompt->close(); });
        openByDialog(file);
    }
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(waitSheetShown());

    {
        auto prompt = givePassword(kPassword);
        openByDialog(file);
    }
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(sorted(tableNames()), (QStringList{"docs", "media"}));
    doubleClickRow("docs");
    EXPECT_EQ(sorted(tableNames()), (QStringList{"other.bin", "report.txt", "sub"}));
}

// The page after an error follows the code that came with it, not the
// process-wide last error another thread may have left.
TEST_F(BrowseTest, OnlyAnExpiredConnectionGoesBackToTheWelcomePage)
{
    openPlain();
    GlobalConnector* bus = GlobalConnector::getInstance();
    // The process-wide last error says expired, but the raised error carries ERR_NOT_SUPPORT. The
    // page must follow the code that comes with the signal and stay on browse.
    OVRE::Backup::setError(OVRE::Backup::ERR_AUTH_EXPIRED);
    {
        auto ok = answerSheet(QMessageBox::Ok, nullptr);
        emit bus->sigRaiseError(getErrorString(OVRE::Backup::ERR_NOT_SUPPORT), OVRE::Backup::ERR_NOT_SUPPORT);
    }
    EXPECT_EQ(page(), 1);
    {
        auto ok = answerSheet(QMessageBox::Ok, nullptr);
        // An error raised with text only also leaves the browse page up.
        emit bus->sigRaiseError(QStringLiteral("a text without a code"));
    }
    EXPECT_EQ(page(), 1);
    // Now the opposite case: the last error is cleared, and only the signal carries
    // ERR_AUTH_EXPIRED. That alone must return to the welcome page.
    OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
    {
        auto ok = answerSheet(QMessageBox::Ok, nullptr);
        emit bus->sigRaiseError(getErrorString(OVRE::Backup::ERR_AUTH_EXPIRED), OVRE::Backup::ERR_AUTH_EXPIRED);
    }
    EXPECT_EQ(page(), 0);
    // Request 2 leaves the page at 0, and request 1 switches to browse.
    emit bus->sigChangeStackedWidget(2);
    EXPECT_EQ(page(), 0);
    emit bus->sigChangeStackedWidget(1);
    EXPECT_EQ(page(), 1);
}

TEST_F(BrowseTest, AboutAndHelpFromBothPages)
{
    // Each window opens centred on the main window; the about window has a
    // title bar of its own with the title and the close button only.
    const auto closeWhenShown = [this](bool* seen, auto* tag) {
        using Window = std::remove_pointer_t<decltype(tag)>;
        return whenShown<Window>(visibleTopLevel<Window>, [this, seen](Window* shown) {
            *seen = true;
            // The centres of the shown window and the main window may differ by at most 2 pixels
            // on each axis.
            const QPoint offset = shown->geometry().center() - window->geometry().center();
            // Whole-pixel halves, and a style that settles on show.
            EXPECT_LE(std::abs(offset.x()), 2) << offset.x() << "," << offset.y();
            EXPECT_LE(std::abs(offset.y()), 2) << offset.x() << "," << offset.y();
            // A plain if, not if constexpr, so the body also compiles for HelpWindow. It only runs
            // for AboutWindow.
            if (std::is_same_v<Window, AboutWindow>) {
                const Qt::WindowFlags flags = shown->windowFlags();
                for (Qt::WindowType hint :
                     {Qt::CustomizeWindowHint, Qt::WindowTitleHint, Qt::WindowCloseButtonHint}) {
                    EXPECT_TRUE(flags.testFlag(hint)) << hint;
                }
                for (Qt::WindowType hint :
                     {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint}) {
                    EXPECT_FALSE(flags.testFlag(hint)) << hint;
                }
                EXPECT_EQ(shown->windowType(), Qt::Dialog);
            }
            shown->close();
        });
    };
    bool about = false;
    bool help = false;
    {
        // The about and help windows are opened from the welcome page first, then from the browse
        // page's own buttons after opening.
        auto a = closeWhenShown(&about, static_cast<AboutWindow*>(nullptr));
        click(window->welcomePage()->infoButton());
    }
    {
        auto h = closeWhenShown(&help, static_cast<HelpWindow*>(nullptr));
        click(window->welcomePage()->helpButton());
    }
    EXPECT_TRUE(about && help);

    openPlain();
    about = help = false;
    {
        auto a = closeWhenShown(&about, static_cast<AboutWindow*>(nullptr));
        click(namedButton("aboutBtn"));
    }
    {
        auto h = closeWhenShown(&help, static_cast<HelpWindow*>(nullptr));
        click(namedButton("helpBtn"));
    }
    EXPECT_TRUE(about && help);
}

TEST_F(BrowseTest, QuittingRemovesTheScratchFolder)
{
    const QString scratch = manager->getController()->tempFolderPath();
    ASSERT_FALSE(scratch.isEmpty());
    ASSERT_TRUE(QDir(scratch).exists());
    // A nested hidden folder with a file in it, so that removal must go through hidden entries and
    // non-empty folders.
    makeDirs(scratch.toStdString() + "/inner/.hidden");
    writeFileBytes(scratch.toStdString() + "/inner/.hidden/f", "x");
    // Destroying the main window is what must remove the scratch folder.
    window.reset();
    EXPECT_FALSE(QDir(scratch).exists());
    // removeDir on a folder that no longer exists reports success.
    EXPECT_TRUE(MainWidget::removeDir(scratch)) << "a missing folder counts as removed";
}

// The welcome page and the browse page in four more languages; the cloud
// button's text wraps.
TEST_F(BrowseTest, ScreenshotsInJapaneseThaiRussianAndGerman)
{
    const QString file = writeTarget(browseTarget());
    // Each language gets its catalogue loaded, then a new window, and screenshots of the welcome
    // page and of docs with report.txt selected.
    for (const QString code : {"jpn", "tha", "rus", "deu"}) {
        SCOPED_TRACE(code.toStdString());
        TearDown();
        InterfaceLanguage language(code);
        ASSERT_TRUE(language.catalogueLoaded());
        SetUp();
        // In each of these languages the cloud button's text must contain a line break.
        EXPECT_TRUE(window->welcomePage()->cloudButton()->text().contains('\n'));
        EXPECT_TRUE(ovre_test::saveScreenshot(window.get(), "welcome_page_window_" + code));
        openByDialog(file);
        ASSERT_EQ(page(), 1);
        doubleClickRow("docs");
        selectRow("report.txt");
        EXPECT_TRUE(ovre_test::saveScreenshot(window.get(), "browse_page_" + code));
    }
}
