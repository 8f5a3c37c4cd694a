// The file table: cells of every kind of row, damaged rows, the two message
// labels, double-clicks, the current-entry value, the context menu and the copy
// dialog, driven like a user drives them.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/drag_manager.h"
#include "desktop/widgets/drag_mime_data.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/table_widget.h"
#include "listing_fixture.h"
#include "support_qt/modal_answer.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

namespace {

using widgets_test::entryOf;
using widgets_test::listingOf;

// The singleton connector: answers reach the table through it, and the table's requests leave
// through it.
GlobalConnector* bus()
{
    return GlobalConnector::getInstance();
}

// Rendering at 20x20 in one fixed format lets two icons compare pixel by pixel. The size matches
// the table's icon size asserted in RowsOfEveryKind.
QImage pictureOf(const QIcon& icon)
{
    return icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The expected picture for an extension, taken from the same DPIinfo source the table uses.
QImage fileTypePicture(const QString& extension)
{
    return pictureOf(QIcon(DPIinfo::getInstance()->getFileTypePixmap(extension)));
}

QImage imagePicture(int id)
{
    return pictureOf(QIcon(DPIinfo::getInstance()->getScaledPixmap(id)));
}

// A fixed local time. The time column shows it as year-month-day hours:minutes:seconds.
const QDateTime kNoon(QDate(2024, 3, 9), QTime(12, 30, 5));

// Start-up fills the string table before any widget is built.
struct StringTableFilled {
    // The `strings` member is declared before `table`, so this runs before the TableWidget
    // constructor reads any text. SetUp runs too late for that.
    StringTableFilled() { StrTable::InitStrTable(); }
};

struct TableWidgetTest : ::testing::Test {
    StringTableFilled strings;
    TableWidget table{nullptr};
    // The size and the first column's width give the rows room, so centreOf points land inside
    // cells. The widget must be shown for visualItemRect and mouse events to work.
    void SetUp() override
    {
        StrTable::InitStrTable();
        table.resize(700, 400);
        table.setColumnWidth(0, 250);
        table.show();
    }
    void show(const QList<BackupFile>& files) { emit bus()->sigPathChanged(listingOf("S1/F", files)); }
    // Centre of the name cell in viewport coordinates, because the mouse events below go to the
    // viewport.
    QPoint centreOf(int row) { return table.visualItemRect(table.item(row, 0)).center(); }
    // A point just above the viewport's bottom edge. It lies below the few rows these tests list,
    // so it hits no row.
    QPoint emptySpace() { return QPoint(10, table.viewport()->height() - 5); }
    // What the platform sends for a double-click: QTest's own sends no press.
    void doubleClick(QPoint at)
    {
        // The leading click supplies the press that makes the row current. The tests then drop the
        // "copy:on" it causes.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
};

// Sizes are divided by 1024 with truncation, up to TB: 1536 gives 1 KB and 1048575 gives 1023 KB.
// Past TB the number keeps growing, so 2^50 gives 1024 TB and the largest quint64 gives 16777215
// TB.
TEST_F(TableWidgetTest, SizeTexts)
{
    const std::pair<quint64, const char*> sizes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "1 KB"},
        {1048575, "1023 KB"},
        {1048576, "1 MB"},
        {1ULL << 30, "1 GB"},
        {1ULL << 40, "1 TB"},
        {1ULL << 50, "1024 TB"},
        {~0ULL, "16777215 TB"},
    };
    QList<BackupFile> files;
    for (const auto& size : sizes) {
        files << entryOf("f", "File", false, size.first);
    }
    // Folders and shares show an empty size even with 4096, while a symlink shows its own size.
    files << entryOf("d", "Folder", false, 4096) << entryOf("s", "SharedFolder", false, 4096)
          << entryOf("l", "Symlink", false, 12);
    show(files);
    ASSERT_EQ(table.rowCount(), files.size());
    for (int row = 0; row < int(std::size(sizes)); ++row) {
        EXPECT_EQ(table.item(row, 1)->text(), sizes[row].second) << sizes[row].first;
    }
    const int size = int(std::size(sizes));
    EXPECT_EQ(table.item(size, 1)->text(), "");
    EXPECT_EQ(table.item(size + 1, 1)->text(), "");
    EXPECT_EQ(table.item(size + 2, 1)->text(), "12 B");
}

TEST_F(TableWidgetTest, RowsOfEveryKind)
{
    // Time zero shows no time text, like the default invalid QDateTime passed for the other rows.
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0);
    show({entryOf("Share", "SharedFolder"), entryOf("Dir", "Folder", false, 0, kNoon),
          entryOf("link", "Symlink", false, 3, kNoon), entryOf("a.txt", "File", false, 5, epoch),
          entryOf("odd", "Fifo", false, 7, kNoon), entryOf("<b>bold</b> & co", "File")});
    struct Row {
        QString name, type, time;
    };
    const Row rows[] = {
        {"Share", StrTable::LoadStr(kStrSharedFolder), ""},
        {"Dir", StrTable::LoadStr(kStrFolder), "2024-03-09 12:30:05"},
        {"link", StrTable::LoadStr(kStrSymbolicLink), "2024-03-09 12:30:05"},
        {"a.txt", StrTable::LoadStr(kStrFile), ""},  // the epoch shows no date
        {"odd", "", "2024-03-09 12:30:05"},          // an unknown type has no type text
        {"<b>bold</b> & co", StrTable::LoadStr(kStrFile), ""},
    };
    for (int row = 0; row < int(std::size(rows)); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table.item(row, 0)->text(), rows[row].name);
        // Qt::UserRole holds the raw name as well as the shown text.
        EXPECT_EQ(table.item(row, 0)->data(Qt::UserRole).toString(), rows[row].name);
        EXPECT_EQ(table.item(row, 2)->text(), rows[row].type);
        EXPECT_EQ(table.item(row, 3)->text(), rows[row].time);
        EXPECT_TRUE(table.item(row, 0)->flags() & Qt::ItemIsEnabled);
    }
    EXPECT_EQ(table.item(1, 0)->toolTip(), "Dir");
    // A name is never read as markup, not even in its tool tip.
    EXPECT_TRUE(table.item(5, 0)->toolTip().contains("&lt;b&gt;bold&lt;/b&gt; &amp; co"));
    // Shares and folders get the same picture, symlinks another, and files a picture looked up by
    // extension.
    EXPECT_EQ(pictureOf(table.item(0, 0)->icon()), imagePicture(23));
    EXPECT_EQ(pictureOf(table.item(1, 0)->icon()), imagePicture(23));
    EXPECT_EQ(pictureOf(table.item(2, 0)->icon()), imagePicture(25));
    EXPECT_EQ(pictureOf(table.item(3, 0)->icon()), fileTypePicture("txt"));
    EXPECT_EQ(table.iconSize(), QSize(20, 20));
    // Saves a picture of the widget for inspection; it asserts nothing.
    ovre_test::saveScreenshot(&table, "file_table");
}

// The extension is the text after the last dot. A name without a dot is its own extension, a
// trailing dot gives an empty one, and case is kept.
TEST_F(TableWidgetTest, IconsByTheLastExtension)
{
    const std::pair<const char*, const char*> names[] = {
        {"archive.tar.gz", "gz"}, {"txt", "txt"}, {"notes.txt.", ""}, {"REPORT.TXT", "TXT"}, {"Makefile", "Makefile"},
    };
    QList<BackupFile> files;
    for (const auto& name : names) {
        EXPECT_EQ(fileTypeExtension(name.first), name.second);
        files << entryOf(name.first, "File");
    }
    show(files);
    for (int row = 0; row < int(std::size(names)); ++row) {
        EXPECT_EQ(pictureOf(table.item(row, 0)->icon()), fileTypePicture(names[row].second)) << names[row].first;
    }
    // The pictures that tell the lookups apart really differ.
    EXPECT_NE(fileTypePicture("gz"), fileTypePicture("tar.gz"));
    // Proves that the trailing-dot name really uses the empty lookup and not "txt".
    EXPECT_NE(fileTypePicture("txt"), fileTypePicture(""));
}

// Damaged shares and folders stay enabled and carry their own reasons. Damaged rows of other types
// are disabled and grey in all four columns. The tool tip is "(reason) name".
TEST_F(TableWidgetTest, DamagedRowsPerType)
{
    show({entryOf("Share", "SharedFolder", true), entryOf("Dir", "Folder", true), entryOf("link", "Symlink", true),
          entryOf("a.txt", "File", true), entryOf("odd", "Fifo", true)});
    struct Row {
        bool enabled;
        StrEntry reason;
    };
    const Row rows[] = {{true, kStrShareCorrupted},
                        {true, kStrFolderCorrupted},
                        {false, kStrFileCorrupted},
                        {false, kStrFileCorrupted},
                        {false, kStrFileCorrupted}};
    for (int row = 0; row < int(std::size(rows)); ++row) {
        SCOPED_TRACE(row);
        const QString name = table.item(row, 0)->text();
        EXPECT_EQ(table.item(row, 0)->toolTip(), "(" + StrTable::LoadStr(rows[row].reason) + ") " + name);
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(bool(table.item(row, column)->flags() & Qt::ItemIsEnabled), rows[row].enabled);
            EXPECT_EQ(table.item(row, column)->foreground().color() == QColor(Qt::gray), !rows[row].enabled);
        }
    }
    // Damaged shares and folders use a picture of their own.
    EXPECT_EQ(pictureOf(table.item(0, 0)->icon()), imagePicture(24));
    EXPECT_EQ(pictureOf(table.item(1, 0)->icon()), imagePicture(24));

    // A damaged file cannot be made current by a click.
    QSignalSpy current(&table, SIGNAL(sigCurrentItemChanged(bool)));
    // Row 3 is a disabled damaged file, so the click selects nothing. Row 1, a damaged folder,
    // becomes current.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(3));
    EXPECT_TRUE(table.selectedItems().isEmpty());
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    EXPECT_EQ(table.currentRow(), 1);
    ovre_test::saveScreenshot(&table, "file_table_damaged");
}

// Each answer shows at most one label and hides the other. A missing folder or a damaged share
// clears the rows even when files came along. An empty listing shows neither label.
TEST_F(TableWidgetTest, MessageLabelsAreExclusiveAcrossRefreshes)
{
    EXPECT_EQ(table.noDirLabel()->objectName(), "NoDirLabel");
    EXPECT_EQ(table.badShareLabel()->objectName(), "BadShareLabel");
    EXPECT_EQ(table.noDirLabel()->text(), StrTable::LoadStr(kStrNoFoldersFound));
    EXPECT_EQ(table.badShareLabel()->text(), StrTable::LoadStr(kStrShareCorrupted));

    DataEntry missing = listingOf("S1/gone", {entryOf("x", "File")});
    missing.fileResult.exists = false;
    DataEntry damaged = listingOf("S2/F", {entryOf("x", "File")});
    damaged.fileResult.shareDamaged = true;
    const DataEntry listed = listingOf("S1", {entryOf("x", "File")});
    const DataEntry empty = listingOf("S1", {});
    struct Step {
        const char* what;
        DataEntry entry;
        bool noDir, badShare;
        int rows;
    };
    const Step steps[] = {
        {"listed", listed, false, false, 1},       {"damaged", damaged, false, true, 0},
        {"missing", missing, true, false, 0},      {"damaged again", damaged, false, true, 0},
        {"empty", empty, false, false, 0},         {"missing again", missing, true, false, 0},
        {"listed again", listed, false, false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Only version answers are used here; the next test shows the other answers refresh the
        // same way.
        emit bus()->sigVersionChanged(step.entry);
        EXPECT_EQ(table.noDirLabel()->isVisible(), step.noDir);
        EXPECT_EQ(table.badShareLabel()->isVisible(), step.badShare);
        EXPECT_EQ(table.rowCount(), step.rows);
    }
    emit bus()->sigFilterChanged(missing);
    ovre_test::saveScreenshot(&table, "file_table_no_folder");
}

// Each of the four answer signals replaces the rows with the entries it carries.
TEST_F(TableWidgetTest, EveryAnswerRefreshes)
{
    const DataEntry two = listingOf("S", {entryOf("a", "File"), entryOf("b", "File")});
    const DataEntry one = listingOf("S", {entryOf("c", "File")});
    emit bus()->sigPathChanged(two);
    emit bus()->sigPageChanged(one);
    EXPECT_EQ(table.rowCount(), 1);
    emit bus()->sigFilterChanged(two);
    EXPECT_EQ(table.rowCount(), 2);
    emit bus()->sigVersionChanged(one);
    EXPECT_EQ(table.item(0, 0)->text(), "c");
}

// Files, links and fifos give no open request. Folders, shares and damaged folders send their name
// and then turn the copy button off, leaving nothing current or selected. The double-click lands
// on the type cell, so any cell of the row will do.
TEST_F(TableWidgetTest, DoubleClickOpensOnlyFolders)
{
    show({entryOf("file.txt", "File"), entryOf("link", "Symlink"), entryOf("odd", "Fifo"), entryOf("Dir", "Folder"),
          entryOf("Share", "SharedFolder"), entryOf("Bad", "Folder", true)});
    QStringList events;
    QObject::connect(bus(), &GlobalConnector::sigUpdatePathFromTable, &table,
                     [&events](const QString& name) { events << "open:" + name; });
    QObject::connect(bus(), &GlobalConnector::sigSetCopyButtonClickable, &table,
                     [&events](bool clickable) { events << (clickable ? "copy:on" : "copy:off"); });
    for (int row = 0; row < 3; ++row) {
        doubleClick(centreOf(row));
    }
    events.removeAll("copy:on");  // the press makes the row current
    EXPECT_TRUE(events.isEmpty()) << events.join(",").toStdString();
    for (int row = 3; row < 6; ++row) {
        events.clear();
        const QRect typeCell = table.visualItemRect(table.item(row, 2));
        doubleClick(typeCell.center());
        events.removeAll("copy:on");
        EXPECT_EQ(events, QStringList({"open:" + table.item(row, 0)->text(), "copy:off"}));
        EXPECT_EQ(table.currentItem(), nullptr);
        EXPECT_TRUE(table.selectedItems().isEmpty());
    }
}

// The copy signal fires only when whether anything is current changes. Two row clicks and the up
// key give one true. A right-click on empty space gives false, and a left click there adds
// nothing. A click followed by a new listing gives true, then false.
TEST_F(TableWidgetTest, CurrentEntryDrivesTheCopyButton)
{
    show({entryOf("a", "File"), entryOf("b", "File")});
    QSignalSpy copyButton(bus(), SIGNAL(sigSetCopyButtonClickable(bool)));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    QTest::keyClick(&table, Qt::Key_Up);
    EXPECT_EQ(table.currentRow(), 0);
    ASSERT_EQ(copyButton.count(), 1);
    EXPECT_TRUE(copyButton.at(0).at(0).toBool());

    QTest::mouseClick(table.viewport(), Qt::RightButton, Qt::NoModifier, emptySpace());
    ASSERT_EQ(copyButton.count(), 2);
    EXPECT_FALSE(copyButton.at(1).at(0).toBool());
    EXPECT_EQ(table.currentRow(), -1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, emptySpace());  // nothing current
    EXPECT_EQ(copyButton.count(), 2);

    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    show({entryOf("c", "File")});
    ASSERT_EQ(copyButton.count(), 4);
    EXPECT_TRUE(copyButton.at(2).at(0).toBool());
    EXPECT_FALSE(copyButton.at(3).at(0).toBool());
}

// Runs `action`; any popup menu it opens is recorded and closed.
QStringList menuOpenedBy(const std::function<void()>& action)
{
    QStringList entries;
    // The watcher is held in `close`, so it lives while action() runs.
    auto close = ovre_test::whenShown<QMenu>([]() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                                             [&entries](QMenu* menu) {
                                                 for (QAction* entry : menu->actions()) {
                                                     entries << entry->text();
                                                 }
                                                 // Closing the menu lets the call that opened it
                                                 // return to action().
                                                 menu->close();
                                             });
    action();
    return entries;
}

// Enabled rows, including a damaged folder, get a single "Copy To" entry. A damaged file and empty
// space get no menu at all.
TEST_F(TableWidgetTest, ContextMenuOnlyOnEnabledRows)
{
    show({entryOf("a.txt", "File"), entryOf("bad.txt", "File", true), entryOf("Bad", "Folder", true)});
    const struct {
        const char* what;
        QPoint where;
        bool menu;
    } cases[] = {
        {"file", centreOf(0), true},
        {"damaged file", centreOf(1), false},
        {"damaged folder", centreOf(2), true},
        {"empty space", emptySpace(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emits the signal directly with a viewport point, as a right-click there would.
        const QStringList entries = menuOpenedBy([&]() { emit table.customContextMenuRequested(c.where); });
        EXPECT_EQ(entries, c.menu ? QStringList({StrTable::LoadStr(kStrCopyTo)}) : QStringList());
    }
}

// Answers directory dialogs with `folder` (cancels them when empty) while
// the returned object lives.
std::unique_ptr<ovre_test::ModalAnswer> answerDirectoryDialog(const QString& folder, QString* title)
{
    return ovre_test::whenShown<QFileDialog>(ovre_test::visibleTopLevel<QFileDialog>,
                                             [folder, title](QFileDialog* dialog) {
                                                 *title = dialog->windowTitle();
                                                 // The copy target must be a folder, so the dialog
                                                 // may show only directories.
                                                 EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
                                                 if (folder.isEmpty()) {
                                                     // An empty folder stands for Cancel.
                                                     dialog->reject();
                                                     return;
                                                 }
                                                 ovre_test::chooseInFileDialog(dialog, folder);
                                             });
}

TEST_F(TableWidgetTest, CopyToAsksForAFolderAndSendsTheName)
{
    QTemporaryDir destination;
    ASSERT_TRUE(destination.isValid());
    show({entryOf("a.txt", "File"), entryOf("Dir", "Folder")});
    QSignalSpy copies(bus(), SIGNAL(sigCopyTo(QStringList, QString)));

    // With no row selected there is no dialog and no signal.
    table.slotRequestCopyTo();  // nothing selected: no dialog
    EXPECT_EQ(copies.count(), 0);

    // Selects the folder row, whose name the copy must carry.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(1));
    QString title;
    {
        // The block ends the answerer's life, so it cannot answer the next dialog.
        auto cancel = answerDirectoryDialog(QString(), &title);
        table.slotRequestCopyTo();
    }
    EXPECT_EQ(title, StrTable::LoadStr(kStrCopyToTitle));
    EXPECT_EQ(copies.count(), 0);

    {
        auto choose = answerDirectoryDialog(destination.path(), &title);
        table.slotRequestCopyTo();
    }
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).toStringList(), QStringList({"Dir"}));
    // Canonical paths are compared because the dialog may name the same folder by another
    // spelling.
    EXPECT_EQ(QFileInfo(copies.at(0).at(1).toString()).canonicalFilePath(),
              QFileInfo(destination.path()).canonicalFilePath())
        << copies.at(0).at(1).toString().toStdString();
}

TEST_F(TableWidgetTest, DropAnnouncementCopiesOnlyWhileDragIsAvailable)
{
    show({entryOf("a.txt", "File")});
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0));
    QSignalSpy copies(&table, SIGNAL(sigCopyTo(QStringList, QString)));
    // The drop copies only while the drag manager reports a drag as available.
    DragManager::getInstance()->setDragAvailable(false);
    table.slotAboutToDrop("/tmp/x");
    EXPECT_EQ(copies.count(), 0);
    DragManager::getInstance()->setDragAvailable(true);
    table.slotAboutToDrop("/tmp/x");
    // DragManager is a singleton, so the flag is put back for later tests.
    DragManager::getInstance()->setDragAvailable(false);
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(1).toString(), "/tmp/x");

    DragMimeData payload;
    // A default-built payload offers no formats.
    EXPECT_TRUE(payload.formats().isEmpty());
}

}  // namespace
