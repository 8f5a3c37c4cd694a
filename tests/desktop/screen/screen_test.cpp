// The program as start-up builds it, on a real X server of a given size and
// dpi: the window, the calendar button and the version bar lie on the screen,
// and so do the advanced filter menu with its Reset button and the calendar
// when they drop down. Screenshots of the whole screen go to
// build/screenshots/screen_<width>x<height>_<dpi>dpi_*.png.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QtMath>

#include <algorithm>
#include <map>
#include <memory>

#include <signal.h>
#include <sys/stat.h>

#include "desktop/shell/about_window.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/main_widget.h"
#include "desktop/shell/startup.h"
#include "desktop/shell/welcome_widget.h"
#include "desktop/widgets/browser_widget.h"
#include "desktop/widgets/calendar_button.h"
#include "desktop/widgets/calendar_view.h"
#include "desktop/widgets/date_selector.h"
#include "desktop/widgets/filter_bar.h"
#include "desktop/widgets/filter_menu.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/table_widget.h"
#include "desktop/widgets/tree_widget.h"
#include "desktop/widgets/version_bar.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "support_qt/catalogue.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

#include "desktop/shell/shell_fixture.h"

using namespace TestSupport;

// Failures show a size as "640x420".
inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << "x" << size.height();
}

namespace {

const int kAnswerMs = 60000;
const QString kProgram = QStringLiteral(OVRE_VARNEL_PROGRAM);

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

std::string str(const QRect& r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// "1366x768_96dpi", and "1366x768_96dpi_ja_JP" in a locale environment of
// a language.
QString screenName()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QString locale = QLocale::system().name();
    return QString("%1x%2_%3dpi")
               .arg(screen->geometry().width())
               .arg(screen->geometry().height())
               .arg(qRound(screen->logicalDotsPerInchX())) +
           (locale == QLatin1String("C") ? QString() : "_" + locale);
}

bool saveScreen(const QString& what)
{
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    return shot.save(ovre_test::screenshotDir() + "/screen_" + screenName() + "_" + what + ".png");
}

TargetLayout twoVersionTarget()
{
    TargetLayout t;
    for (int id : {1, 2}) {
        VersionLayout v = VersionLayout::make(id, "Complete", kTimeBase + id * kVersionTimeStep);
        v.shares = {ShareLayout::make("docs", {EntryLayout::file("readme.txt", "hello"), EntryLayout::folder("sub"),
                                               EntryLayout::file("sub/notes.txt", "notes")})};
        t.versions.push_back(v);
    }
    return t;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A message sheet or dialog that no answer of the test closes fails
        // the test, named, and is closed, instead of holding the run until its
        // time limit. Tests answer what they expect with answers of their own.
        unanswered = shell_test::whenShown<QWidget>(
            [this]() { return windows == nullptr ? nullptr : unansweredWindow(); }, [](QWidget*) {});
        windows = std::make_unique<VarnelWindows>();
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }

    void TearDown() override
    {
        windows.reset();
        unanswered.reset();
    }

    QWidget* unansweredWindow() const
    {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
            return modal;
        }
        for (OvreMessageSheet* sheet : window().findChildren<OvreMessageSheet*>()) {
            // Not hidden rather than visible: a sheet runs its loop under a
            // window that is not shown yet too.
            if (sheet != window().waitSheet() && !sheet->isHidden()) {
                return sheet;
            }
        }
        return nullptr;
    }

    MainWidget& window() const { return windows->mainWindow(); }
    BrowserWidget* browser() const { return window().browserPage(); }

    // Opens a writer-made target and lists its share, as a user does from the
    // welcome page and the tree; each request waits in the window's wait sheet
    // until the controller has answered.
    void openTargetAndShare()
    {
        const std::string folder = ImageWriter(dir.path() + "/repo").writeTarget(twoVersionTarget());
        emit GlobalConnector::getInstance()->sigOpenDB(QString::fromStdString(folder));
        ASSERT_TRUE(QTest::qWaitFor([this]() { return window().pages()->currentIndex() == 1; }, kAnswerMs));
        auto* filterBar = browser()->findChild<FileFilterBar*>();
        ASSERT_NE(filterBar, nullptr);
        emit GlobalConnector::getInstance()->sigUpdatePath(QStringLiteral("docs"));
        // The share's listing enables the filter bar too: the folder is there
        // once its own entry is listed and the wait sheet has gone.
        ASSERT_TRUE(QTest::qWaitFor(
            [this, filterBar]() {
                return filterBar->isEnabled() && !window().waitSheet()->isVisible() &&
                       !browser()->table()->findItems(QStringLiteral("readme.txt"), Qt::MatchExactly).isEmpty();
            },
            kAnswerMs));
    }

    // Opens a writer-made target as a user does from the welcome page; the
    // folder tree once the open has been answered (null when it never is).
    TreeWidget* openInTree(const TargetLayout& target)
    {
        const std::string folder = ImageWriter(dir.path() + "/repo").writeTarget(target);
        emit GlobalConnector::getInstance()->sigOpenDB(QString::fromStdString(folder));
        auto* tree = browser()->findChild<TreeWidget*>();
        const bool opened = QTest::qWaitFor(
            [this, tree]() {
                return window().pages()->currentIndex() == 1 && tree->topLevelItem(0) != nullptr &&
                       !window().waitSheet()->isVisible();
            },
            kAnswerMs);
        return opened ? tree : nullptr;
    }

    // Selects the row of `name` in the file table with a click.
    void selectInTable(const QString& name)
    {
        TableWidget* table = browser()->table();
        const QList<QTableWidgetItem*> items = table->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << name.toStdString();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(items.first()).center());
        ASSERT_TRUE(
            QTest::qWaitFor([this]() { return browser()->findChild<QAbstractButton*>("copyBtn")->isEnabled(); },
                            kAnswerMs));
    }

    // Puts the window into the bottom-right corner of the screen's free area,
    // where a window manager may well put it: what drops down from its right
    // or bottom edge has no room to spare there.
    void moveToBottomRight()
    {
        const QRect screen = available();
        const QRect frame = window().frameGeometry();
        window().move(screen.right() + 1 - frame.width(), screen.bottom() + 1 - frame.height());
        ASSERT_TRUE(QTest::qWaitFor(
            [this, screen]() { return window().frameGeometry().bottomRight() == screen.bottomRight(); }, kAnswerMs));
    }

    // Presses `button`, whose menu runs a loop of its own until `look` has
    // seen it and closed it.
    void dropDown(QToolButton* button, std::function<void(QMenu*)> look)
    {
        ASSERT_NE(button, nullptr);
        QMenu* menu = button->menu();
        ASSERT_NE(menu, nullptr);
        bool seen = false;
        auto answer = shell_test::whenShown<QMenu>([menu]() { return menu->isVisible() ? menu : nullptr; },
                                                   [&seen, look](QMenu* shown) {
                                                       seen = true;
                                                       // Drawn on the screen before it is looked at.
                                                       EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
                                                       QCoreApplication::processEvents();
                                                       look(shown);
                                                       shown->close();
                                                   });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&seen]() { return seen; }, kAnswerMs));
    }

    TempDir dir;
    std::unique_ptr<ovre_test::ModalAnswer> unanswered;
    std::unique_ptr<VarnelWindows> windows;
};

TEST_F(ScreenTest, TheWindowAndItsBottomRowLieOnTheScreen)
{
    const double scale = DPIinfo::getInstance()->getDPI();
    if (qEnvironmentVariableIsSet("OVRE_EXPECTED_SCALE")) {
        EXPECT_NEAR(scale, qEnvironmentVariable("OVRE_EXPECTED_SCALE").toDouble(), 0.001);
    }
    EXPECT_EQ(window().size(), QSize(int(960 * scale), int(600 * scale)));
    openTargetAndShare();

    const QRect screen = available();
    EXPECT_TRUE(screen.contains(window().frameGeometry())) << str(window().frameGeometry()) << " " << str(screen);
    auto* calendar = browser()->findChild<CalendarBtn*>();
    auto* versions = browser()->findChild<VersionBar*>();
    ASSERT_NE(calendar, nullptr);
    ASSERT_NE(versions, nullptr);
    for (const QWidget* part : {static_cast<const QWidget*>(calendar), static_cast<const QWidget*>(versions)}) {
        EXPECT_TRUE(part->isVisible()) << part->metaObject()->className();
        EXPECT_TRUE(screen.contains(onScreen(part))) << part->metaObject()->className() << " " << str(onScreen(part));
    }
    EXPECT_TRUE(saveScreen("browse"));
}

TEST_F(ScreenTest, TheFilterMenuAndItsResetButtonOpenOnTheScreen)
{
    openTargetAndShare();
    moveToBottomRight();
    auto* advanced = browser()->findChild<QToolButton*>("advancedBtn");
    dropDown(advanced, [](QMenu* menu) {
        const QRect screen = available();
        EXPECT_TRUE(screen.contains(menu->frameGeometry())) << str(menu->frameGeometry()) << " " << str(screen);
        for (const char* name : {"resetBtn", "searchBtn", "toSelector", "fromSelector"}) {
            auto* part = menu->findChild<QWidget*>(name);
            ASSERT_NE(part, nullptr) << name;
            EXPECT_TRUE(screen.contains(onScreen(part))) << name << " " << str(onScreen(part));
        }
        EXPECT_TRUE(saveScreen("filter_menu"));
        // The To field's calendar drops down from the menu's right edge.
        auto* to = menu->findChild<OvreDateSelector*>("toSelector");
        to->showPopup();
        QWidget* popup = to->view()->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
        EXPECT_TRUE(screen.contains(popup->frameGeometry())) << str(popup->frameGeometry()) << " " << str(screen);
        EXPECT_TRUE(saveScreen("filter_menu_to_calendar"));
        to->hidePopup();
    });
}

TEST_F(ScreenTest, TheCalendarDropsDownOnTheScreen)
{
    openTargetAndShare();
    moveToBottomRight();
    dropDown(browser()->findChild<CalendarBtn*>(), [](QMenu* menu) {
        const QRect screen = available();
        EXPECT_TRUE(screen.contains(menu->frameGeometry())) << str(menu->frameGeometry()) << " " << str(screen);
        EXPECT_TRUE(saveScreen("calendar"));
    });
}

// A column of a calendar table on the screen, over the rows it draws, and a
// row over the columns.
QRect columnOnScreen(const QTableView* table, int column)
{
    const QPoint origin = table->viewport()->mapToGlobal(QPoint(table->columnViewportPosition(column), 0));
    return QRect(origin, QSize(table->columnWidth(column), table->viewport()->height()));
}

QRect rowOnScreen(const QTableView* table, int row)
{
    const QPoint origin = table->viewport()->mapToGlobal(QPoint(0, table->rowViewportPosition(row)));
    return QRect(origin, QSize(table->viewport()->width(), table->rowHeight(row)));
}

// Each of the seven day columns of the calendar and of its weekday header,
// and each of its weeks, lies whole inside the pop-up and inside the
// calendar view that clips it, and is wide enough for its widest text.
void expectTheWholeWeek(const OvreCalanderView* view, QWidget* popup, const QString& what)
{
    ASSERT_NE(view, nullptr) << what.toStdString();
    const QRect inside = onScreen(popup) & onScreen(view);
    for (const char* name : {"qt_calendar_calendarview", "weekdayHeader"}) {
        auto* table = view->findChild<QTableView*>(name);
        ASSERT_NE(table, nullptr) << name;
        const QAbstractItemModel* model = table->model();
        ASSERT_EQ(model->columnCount(), 7) << name;
        const QRect clip = inside & onScreen(table->viewport());
        for (int column = 0; column < 7; ++column) {
            const QRect cell = columnOnScreen(table, column);
            EXPECT_TRUE(cell.isValid() && clip.contains(cell))
                << what.toStdString() << " " << name << " column " << column << " " << str(cell) << " outside "
                << str(clip);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, column).data().toString();
                EXPECT_LE(table->fontMetrics().horizontalAdvance(text), table->columnWidth(column))
                    << what.toStdString() << " " << name << " \"" << text.toStdString() << "\"";
            }
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            const QRect week = rowOnScreen(table, row);
            EXPECT_TRUE(week.isValid() && clip.contains(week)) << what.toStdString() << " " << name << " row " << row
                                                               << " " << str(week) << " outside " << str(clip);
        }
    }
}

// What a reader of each language expects over the days, Monday first: the
// first letter of the day's name, or, where every name starts alike, the
// language's usual short names.
const std::map<QString, QString> kWeekdayHeaders = {
    {"chs", "一 二 三 四 五 六 日"}, {"cht", "一 二 三 四 五 六 日"}, {"csy", "P Ú S Č P S N"},
    {"dan", "M T O T F L S"},        {"deu", "M D M D F S S"},        {"enu", "M T W T F S S"},
    {"esn", "L M M J V S D"},        {"fra", "L M M J V S D"},        {"hun", "H K S C P S V"},
    {"ita", "L M M G V S D"},        {"jpn", "月 火 水 木 金 土 日"}, {"krn", "월 화 수 목 금 토 일"},
    {"nld", "M D W D V Z Z"},        {"nor", "M T O T F L S"},        {"plk", "P W Ś C P S N"},
    {"ptb", "S T Q Q S S D"},        {"ptg", "S T Q Q S S D"},        {"rus", "П В С Ч П С В"},
    {"sve", "M T O T F L S"},        {"tha", "จ อ พ พฤ ศ ส อา"},      {"trk", "P S Ç P C C P"},
};

// The seven texts over the days, from the calendar's first day of the week on.
void expectTheWeekdayNames(const OvreCalanderView* view, const QString& code, const QString& what)
{
    ASSERT_NE(view, nullptr) << what.toStdString();
    auto* header = view->findChild<QTableView*>("weekdayHeader");
    ASSERT_NE(header, nullptr) << what.toStdString();
    QStringList expected = kWeekdayHeaders.at(code).split(' ');
    const int first = static_cast<int>(view->calendarWidget()->firstDayOfWeek());
    std::rotate(expected.begin(), expected.begin() + (first - 1), expected.end());
    QStringList shown;
    for (int column = 0; column < header->model()->columnCount(); ++column) {
        shown << header->model()->index(0, column).data().toString();
    }
    EXPECT_EQ(shown, expected) << what.toStdString();
}

// The version calendar and the filter's From and To calendars show all seven
// days of the week, whole and each by its own name, in every interface language.
TEST_F(ScreenTest, EveryCalendarShowsTheWholeWeekInEveryLanguage)
{
    windows.reset();
    for (const QString& code : ovre_test::catalogueCodes()) {
        SCOPED_TRACE(code.toStdString());
        shell_test::InterfaceLanguage language(code);
        windows = std::make_unique<VarnelWindows>();
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        openTargetAndShare();

        auto* calendar = browser()->findChild<CalendarBtn*>();
        ASSERT_NE(calendar, nullptr);
        dropDown(calendar, [code](QMenu* menu) {
            expectTheWholeWeek(menu->findChild<OvreCalanderView*>(), menu, "version calendar " + code);
            expectTheWeekdayNames(menu->findChild<OvreCalanderView*>(), code, "version calendar");
            EXPECT_TRUE(menu->grab().save(ovre_test::screenshotDir() + "/screen_" + screenName() + "_calendar_" +
                                          code + ".png"));
        });
        dropDown(browser()->findChild<QToolButton*>("advancedBtn"), [code](QMenu* menu) {
            for (const char* name : {"fromSelector", "toSelector"}) {
                auto* selector = menu->findChild<OvreDateSelector*>(name);
                ASSERT_NE(selector, nullptr) << name;
                selector->showPopup();
                QWidget* popup = selector->view()->window();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
                expectTheWholeWeek(qobject_cast<OvreCalanderView*>(selector->view()), popup,
                                   QString(name) + " " + code);
                expectTheWeekdayNames(qobject_cast<OvreCalanderView*>(selector->view()), code, name);
                if (QLatin1String(name) == QLatin1String("toSelector")) {
                    EXPECT_TRUE(popup->grab().save(ovre_test::screenshotDir() + "/screen_" + screenName() +
                                                   "_filter_calendar_" + code + ".png"));
                }
                selector->hidePopup();
            }
        });
        windows.reset();
    }
}

// Each column of the file dialog's detail view lies inside the view.
void expectWholeColumns(QFileDialog* dialog, const QString& what)
{
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr) << what.toStdString();
    // Shown once the dialog has read its folder.
    ASSERT_TRUE(QTest::qWaitFor([view]() { return view->isVisible(); }, kAnswerMs)) << what.toStdString();
    const QHeaderView* header = view->header();
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section)) {
            continue;
        }
        const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
        EXPECT_LE(right, view->viewport()->width())
            << what.toStdString() << " column "
            << header->model()->headerData(section, Qt::Horizontal).toString().toStdString();
    }
}

// Qt's file dialogs, the one behind "Browse Local Backup" and the folder
// dialog of "Copy to...", open at the main window's scale with every column
// of their file list in view.
TEST_F(ScreenTest, QtsFileDialogsShowEveryColumnAtTheWindowsScale)
{
    const double scale = DPIinfo::getInstance()->getDPI();
    const QSize expected(int(640 * scale), int(420 * scale));
    QStringList seen;
    auto answer =
        shell_test::whenShown<QFileDialog>(shell_test::visibleTopLevel<QFileDialog>, [&](QFileDialog* dialog) {
            const QString what = dialog->windowTitle();
            if (!seen.contains(what)) {
                seen << what;
                EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog)) << what.toStdString();
                QCoreApplication::processEvents();
                EXPECT_EQ(dialog->size(), expected) << what.toStdString();
                EXPECT_TRUE(available().contains(dialog->frameGeometry())) << what.toStdString();
                expectWholeColumns(dialog, what);
                EXPECT_TRUE(saveScreen(seen.size() == 1 ? "file_dialog_open" : "file_dialog_copy_to"));
            }
            dialog->reject();
        });
    QTest::mouseClick(window().welcomePage()->localButton(), Qt::LeftButton);
    EXPECT_EQ(seen, QStringList{StrTable::LoadStr(kStrBrowseLocalTitle)});

    openTargetAndShare();
    selectInTable(QStringLiteral("readme.txt"));
    QTest::mouseClick(browser()->findChild<QAbstractButton*>("copyBtn"), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{StrTable::LoadStr(kStrBrowseLocalTitle), StrTable::LoadStr(kStrCopyToTitle)}));
}

// The visible message sheet that asks or tells something (not the wait).
OvreMessageSheet* shownSheet(MainWidget* window)
{
    for (OvreMessageSheet* sheet : window->findChildren<OvreMessageSheet*>()) {
        if (sheet != window->waitSheet() && sheet->isVisible()) {
            return sheet;
        }
    }
    return nullptr;
}

// Answers the next message sheet with `answer` once it has checked that each
// of its buttons shows its text alone, as the program's own buttons do: the
// desktop's theme would give them stock icons. `seen` counts the sheets.
std::unique_ptr<ovre_test::ModalAnswer> answerPlainSheet(MainWidget* window, QMessageBox::StandardButton answer,
                                                         const QString& shot, int* seen)
{
    return shell_test::whenShown<OvreMessageSheet>([window]() { return shownSheet(window); },
                                                   [answer, shot, seen](OvreMessageSheet* sheet) {
                                                       // Once: the picture's own events may hand the sheet over again.
                                                       if (++*seen > 1) {
                                                           return;
                                                       }
                                                       auto* box = sheet->findChild<QDialogButtonBox*>();
                                                       ASSERT_NE(box, nullptr);
                                                       EXPECT_FALSE(box->buttons().isEmpty());
                                                       for (QAbstractButton* button : box->buttons()) {
                                                           EXPECT_TRUE(button->icon().isNull())
                                                               << button->text().toStdString() << " carries an icon";
                                                       }
                                                       QCoreApplication::processEvents();
                                                       EXPECT_TRUE(saveScreen(shot));
                                                       QPushButton* which = sheet->button(answer);
                                                       ASSERT_NE(which, nullptr);
                                                       QTest::mouseClick(which, Qt::LeftButton);
                                                   });
}

// The overwrite question and an error message draw their buttons as the
// program's own: no hand on "OK", no trash can on "Cancel".
TEST_F(ScreenTest, MessageButtonsShowTheirTextsWithoutTheThemesIcons)
{
    openTargetAndShare();
    const QString into = QString::fromStdString(dir.path() + "/into");
    ASSERT_TRUE(QDir().mkpath(into));
    QFile existing(into + "/readme.txt");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    int questions = 0;
    {
        auto folder = shell_test::whenShown<QFileDialog>(shell_test::visibleTopLevel<QFileDialog>,
                                                         [into](QFileDialog* dialog) {
                                                             shell_test::chooseInFileDialog(dialog, into);
                                                         });
        auto question = answerPlainSheet(&window(), QMessageBox::Discard, "overwrite_question", &questions);
        selectInTable(QStringLiteral("readme.txt"));
        QTest::mouseClick(browser()->findChild<QAbstractButton*>("copyBtn"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&questions]() { return questions > 0; }, kAnswerMs));
    }
    EXPECT_EQ(questions, 1);

    int errors = 0;
    {
        auto error = answerPlainSheet(&window(), QMessageBox::Ok, "error_message", &errors);
        emit GlobalConnector::getInstance()->sigRaiseError(StrTable::LoadStr(kStrErrPermissionDenied), 0);
        ASSERT_TRUE(QTest::qWaitFor([&errors]() { return errors > 0; }, kAnswerMs));
    }
    EXPECT_EQ(errors, 1);
}

// Version 1 has docs/sub/deep and a docs/plain without folders; version 2
// has docs/plain/inner and a docs/sub without folders.
TargetLayout foldersChangingTarget()
{
    TargetLayout t;
    const std::pair<const char*, const char*> deeper[] = {{"sub/deep", "plain"}, {"plain/inner", "sub"}};
    for (int id : {1, 2}) {
        VersionLayout v = VersionLayout::make(id, "Complete", kTimeBase + id * kVersionTimeStep);
        v.shares = {
            ShareLayout::make("docs", {EntryLayout::file("readme.txt", "hello"), EntryLayout::folder("sub"),
                                       EntryLayout::folder("plain"), EntryLayout::folder(deeper[id - 1].first)})};
        t.versions.push_back(v);
    }
    return t;
}

// Whether the tree draws an expand arrow at the node.
bool showsArrow(const QTreeWidgetItem* node)
{
    return node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator ||
           (node->childIndicatorPolicy() == QTreeWidgetItem::DontShowIndicatorWhenChildless &&
            node->childCount() > 0);
}

QStringList childNames(const QTreeWidgetItem* node)
{
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) {
        names << node->child(i)->text(0);
    }
    return names;
}

// The middle of the place where the tree draws a row's arrow, left of its text.
QRect arrowPlace(QTreeWidget* tree, const QTreeWidgetItem* node)
{
    const QRect row = tree->visualItemRect(node);
    const int indent = tree->indentation();
    return QRect(row.left() - indent + indent / 4, row.top() + row.height() / 4, indent / 2, row.height() / 2);
}

// Pixels of the place that stand out, light, from the blue selection bar.
int lightPixels(QTreeWidget* tree, const QRect& place)
{
    const QImage shot = tree->viewport()->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    int light = 0;
    for (int y = qFloor(place.top() * ratio); y < qCeil((place.bottom() + 1) * ratio); ++y) {
        for (int x = qFloor(place.left() * ratio); x < qCeil((place.right() + 1) * ratio); ++x) {
            const QColor c = shot.pixelColor(x, y);
            light += c.red() > 160 && c.green() > 160 && c.blue() > 160 ? 1 : 0;
        }
    }
    return light;
}

// At open the root is the selected node: it shows its arrow, white on the
// selection bar, and a click on the arrow opens it like any other node.
TEST_F(ScreenTest, TheRootShowsItsArrowAtOpenAndOpensOnAClick)
{
    TreeWidget* tree = openInTree(foldersChangingTarget());
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(tree->currentItem(), root);
    EXPECT_TRUE(root->isSelected());
    EXPECT_TRUE(showsArrow(root));
    EXPECT_FALSE(root->isExpanded());
    EXPECT_GT(lightPixels(tree, arrowPlace(tree, root)), 4) << "no arrow drawn on the selection bar";
    EXPECT_TRUE(ovre_test::saveScreenshot(tree, QStringLiteral("screen_%1_tree_open").arg(screenName())));

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, arrowPlace(tree, root).center());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(childNames(root), QStringList({"docs"}));
    EXPECT_TRUE(showsArrow(root->child(0))) << "a share comes with its arrow";
    EXPECT_TRUE(ovre_test::saveScreenshot(tree, QStringLiteral("screen_%1_tree_open_root").arg(screenName())));
}

// The folder tree after a change of version holds that version's nodes
// alone: each comes with its arrow, whatever the version shown before said
// of it, and keeps it until its own listing comes back without folders.
TEST_F(ScreenTest, TheTreesArrowsFollowTheVersionShown)
{
    TreeWidget* tree = openInTree(foldersChangingTarget());
    ASSERT_NE(tree, nullptr);
    emit GlobalConnector::getInstance()->sigUpdatePath(QStringLiteral("docs"));
    ASSERT_TRUE(QTest::qWaitFor(
        [tree]() { return tree->getTreeWidgetItem("docs/sub") != nullptr && tree->getCurrentPath() == "docs"; },
        kAnswerMs));

    // Each version from the version bar, with the folders its folders hold.
    const struct {
        int id;
        std::map<QString, QStringList> folders;
    } shown[] = {
        {1, {{"docs/sub", {"deep"}}, {"docs/plain", {}}}},
        {2, {{"docs/sub", {}}, {"docs/plain", {"inner"}}}},
        {1, {{"docs/sub", {"deep"}}, {"docs/plain", {}}}},
    };
    for (const auto& version : shown) {
        SCOPED_TRACE("version " + std::to_string(version.id));
        QSignalSpy listed(GlobalConnector::getInstance(), SIGNAL(sigAppendSubFolder(DataEntry)));
        const QDate day = QDateTime::fromSecsSinceEpoch(kTimeBase + version.id * kVersionTimeStep).date();
        QSignalSpy changed(GlobalConnector::getInstance(), SIGNAL(sigVersionChanged(DataEntry)));
        emit GlobalConnector::getInstance()->sigUpdateDate(day);
        ASSERT_TRUE(
            QTest::qWaitFor([&changed, this]() { return changed.count() > 0 && !window().waitSheet()->isVisible(); },
                            kAnswerMs));
        // Fresh nodes: no arrow lost, nor folder listed, in the version before.
        EXPECT_TRUE(showsArrow(tree->getTreeWidgetItem("docs")));
        for (const auto& [path, inside] : version.folders) {
            const QTreeWidgetItem* node = tree->getTreeWidgetItem(path);
            ASSERT_NE(node, nullptr) << path.toStdString();
            EXPECT_TRUE(showsArrow(node)) << path.toStdString();
            EXPECT_EQ(node->childCount(), 0) << path.toStdString();
        }
        // Opened as a user opens them, by their arrows: docs, already listed,
        // at once; each of its folders with one listing of its own.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          arrowPlace(tree, tree->getTreeWidgetItem("docs")).center());
        ASSERT_TRUE(tree->getTreeWidgetItem("docs")->isExpanded());
        EXPECT_EQ(listed.count(), 0);
        for (const auto& [path, inside] : version.folders) {
            const int before = listed.count();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                              arrowPlace(tree, tree->getTreeWidgetItem(path)).center());
            ASSERT_TRUE(
                QTest::qWaitFor([&]() { return listed.count() == before + 1 && !window().waitSheet()->isVisible(); },
                                kAnswerMs));
            const QTreeWidgetItem* node = tree->getTreeWidgetItem(path);
            EXPECT_EQ(childNames(node), inside) << path.toStdString();
            EXPECT_EQ(showsArrow(node), !inside.isEmpty()) << path.toStdString();
        }
        EXPECT_TRUE(
            ovre_test::saveScreenshot(tree,
                                      QStringLiteral("screen_%1_tree_version_%2").arg(screenName()).arg(version.id)));
    }
}

// An answer the controller left on the bus as its windows went (a version
// change's error, say) reaches no window made after them: it would open a
// message sheet over a window that asked nothing.
TEST_F(ScreenTest, AnswersLeftOnTheBusGoWithTheirWindows)
{
    windows.reset();
    {
        VarnelWindows gone;
        QMetaObject::invokeMethod(GlobalConnector::getInstance(), "sigRaiseError", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("stale")), Q_ARG(int, 2400));
    }
    QSignalSpy raised(GlobalConnector::getInstance(), &GlobalConnector::sigRaiseError);
    windows = std::make_unique<VarnelWindows>();
    // Where the answer does get through, its sheet is closed, not waited on.
    auto sheet = shell_test::whenShown<OvreMessageSheet>([this]() { return shownSheet(&window()); },
                                                         [](OvreMessageSheet* shown) {
                                                             ovre_test::endModalRun(shown);
                                                         });
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    EXPECT_EQ(raised.count(), 0);
}

// The program itself, started as a user starts it on this display: its
// window, as the X server has it, lies on the screen at the fitted size.
// The largest window of that title and program (its X class) on the X
// server, at its place on the screen. Qt names a 1x1 leader window after the
// program too, and this test program's own windows carry the same title.
QRect xWindowGeometry(const QString& title, const QString& program)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0) {
        return QRect();
    }
    // 0x20000a "Title": ("Varnel" "Varnel")  960x600+0+0  +0+0
    const QRegularExpression line("\"" + QRegularExpression::escape(title) + "\": \\(\"" +
                                  QRegularExpression::escape(program) +
                                  "\".*\\s(\\d+)x(\\d+)[+-]-?\\d+[+-]-?\\d+\\s+\\+?(-?\\d+)\\+?(-?\\d+)");
    QRect largest;
    for (const QString& text : QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = line.match(text);
        const QRect found(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
        if (m.hasMatch() && found.width() * found.height() > largest.width() * largest.height()) {
            largest = found;
        }
    }
    return largest;
}

TEST(VarnelOnScreen, TheProgramsWindowFitsTheScreen)
{
    TempDir dir;
    const QString runtime = QString::fromStdString(dir.path() + "/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(chmod(runtime.toUtf8().constData(), 0700), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("OVRE_LOGFILE", QString::fromStdString(dir.path() + "/varnel.log"));
    // The X and font libraries keep caches to the end: not leaks of ours.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    QProcess varnel;
    varnel.setProcessEnvironment(env);
    varnel.setProcessChannelMode(QProcess::ForwardedChannels);
    varnel.start(kProgram, QStringList());
    ASSERT_TRUE(varnel.waitForStarted(10000));

    StrTable::InitStrTable();
    const QString title = StrTable::LoadStr(kStrAppName);
    QRect frame;
    QElapsedTimer clock;
    clock.start();
    while ((frame = xWindowGeometry(title, QFileInfo(kProgram).fileName())).width() <= 1 &&
           clock.elapsed() < kAnswerMs && varnel.state() == QProcess::Running) {
        QThread::msleep(100);
    }
    DPIinfo::getInstance()->fitMainWindowToScreen();
    const double scale = DPIinfo::getInstance()->getDPI();
    EXPECT_EQ(frame.size(), QSize(int(960 * scale), int(600 * scale))) << str(frame);
    EXPECT_TRUE(available().contains(frame)) << str(frame) << " " << str(available());

    ASSERT_EQ(kill(static_cast<pid_t>(varnel.processId()), SIGINT), 0);
    ASSERT_TRUE(varnel.waitForFinished(kAnswerMs));
    EXPECT_EQ(varnel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(varnel.exitCode(), 0);
}

}  // namespace
