/*
 * A path bar drawn as a one-row table. Even columns hold folder buttons, with the host in column
 * 0, and odd columns hold chevron separators. refresh rebuilds the row and scrolls it to the right
 * end. When the row is wider than what shows, a folder button appears at the left with a menu of
 * the segments scrolled out of view. Clicks on a segment or on a menu entry both reach
 * slotPathBarClicked with a column number, and getPath turns that column into a path that goes out
 * on the bus as sigUpdatePath.
 */
#include "desktop/widgets/clickable_path.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalMapper>
#include <QToolButton>

#include "base/path/path_util.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/plain_text.h"

namespace {

constexpr int kSegmentStyle = 18;
constexpr int kSeparatorStyle = 19;
constexpr int kOverflowStyle = 20;
constexpr int kChevronImage = 53;
const char* const kSegmentProperty = "segment";
// Left padding of the row; beside the folder button (x 1, 27 wide) the row
// starts right of it.
constexpr int kPadding = 5;
constexpr int kPaddingBesideButton = 30;

// Scales a logical size by the DPI factor, dropping the fraction.
int scaled(double logical)
{
    return static_cast<int>(logical * DPIinfo::getInstance()->getDPI());
}

QString rowStyle(int padding)
{
    return DPIinfo::getInstance()->getScaledStyleSheet(
        QString("border: 1px solid #C8D2DC; padding-left: %1px;").arg(padding));
}

QString scaledStyle(int id)
{
    DPIinfo* info = DPIinfo::getInstance();
    return info->getScaledStyleSheet(info->getOrigStyleSheet(id, 0));
}

}  // namespace

ClickablePath::ClickablePath(QWidget* parent) : QTableWidget(parent)
{
    // The bar always has exactly one row; refresh only changes its columns.
    insertRow(0);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(scaled(30));
    setStyleSheet(rowStyle(kPadding));

    // The images hold no folder.png; bt_folder.png is the folder picture nothing else uses.
    changeFolderBtn = new QToolButton(this);
    changeFolderBtn->setIcon(QIcon(":/images/bt_folder.png"));
    changeFolderBtn->setIconSize(QSize(25, 25));
    changeFolderBtn->setPopupMode(QToolButton::InstantPopup);
    changeFolderBtn->setStyleSheet(scaledStyle(kOverflowStyle));
    changeFolderBtn->setFixedSize(scaled(27), scaled(27));
    changeFolderBtn->move(scaled(1), scaled(2));
    changeFolderBtn->setMenu(new QMenu(changeFolderBtn));
    changeFolderBtn->hide();

    buttonMapper = new QSignalMapper(this);
    menuMapper = new QSignalMapper(this);
    connect(buttonMapper, SIGNAL(mapped(int)), this, SLOT(slotPathBarClicked(int)));
    connect(menuMapper, SIGNAL(mapped(int)), this, SLOT(slotPathBarClicked(int)));
    GlobalConnector* bus = GlobalConnector::getInstance();
    connect(this, SIGNAL(sigUpdatePath(QString)), bus, SIGNAL(sigUpdatePath(QString)));
    connect(bus, SIGNAL(sigPathChanged(DataEntry)), this, SLOT(slotRefresh(DataEntry)));
}

// An empty folder shows only the host; otherwise the host is joined in front, so host "srv" and
// folder "a/b" give segments srv, a and b.
void ClickablePath::slotRefresh(const DataEntry& entry)
{
    const QString& folder = entry.fileResult.path;
    const QString& host = entry.fileResult.hostName;
    if (folder.isEmpty()) {
        refresh(host);
        return;
    }
    refresh(QString::fromStdString(OVRE::Backup::Path::join(host.toStdString(), folder.toStdString())));
}

void ClickablePath::refresh(QString path)
{
    // The room kept beside the folder button is part of the row's width.
    visibleWidth = horizontalScrollBar()->pageStep() +
                   (roomKept_ ? scaled(kPaddingBesideButton) - scaled(kPadding) : 0);
    keepRoomForFolderButton(false);
    changeFolderBtn->hide();
    changeFolderBtn->menu()->clear();
    // A click's own answer may rebuild the bar while that button is still
    // emitting clicked(): the buttons go once control is back in the event loop.
    while (!pathButtons.isEmpty()) {
        QPushButton* button = pathButtons.takeFirst();
        button->hide();
        button->deleteLater();
    }
    clear();
    setColumnCount(0);

    // Empty parts are skipped, so "srv//a/" gives two segments. Segment i sits in column 2*i with
    // a separator before it, for example srv in 0, a chevron in 1, a in 2.
    const QStringList parts = path.split('/', Qt::SkipEmptyParts, Qt::CaseSensitive);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            appendButton(makeSeparatorButton());
        }
        QPushButton* segment = makeSegmentButton(parts[i]);
        connect(segment, SIGNAL(clicked(bool)), buttonMapper, SLOT(map()));
        // The mapping value is the segment's own column, the same number the menu actions use.
        buttonMapper->setMapping(segment, 2 * i);
        appendButton(segment);
        setColumnWidth(columnCount() - 1, segment->width());
    }
    updateColumnSize();
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

QPushButton* ClickablePath::makeSegmentButton(const QString& segment)
{
    auto* button = new QPushButton(plainButtonText(segment));
    button->setProperty(kSegmentProperty, segment);
    button->setToolTip(plainToolTip(segment));
    button->setFlat(true);
    button->setFixedHeight(scaled(30));
    button->setStyleSheet(scaledStyle(kSegmentStyle));
    // Measured in the style's own (already scaled) font: the application's
    // font differs between platforms and would clip the name.
    button->ensurePolished();
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(" " + segment + " "));
    return button;
}

QPushButton* ClickablePath::makeSeparatorButton()
{
    auto* button = new QPushButton();
    button->setFlat(true);
    button->setIcon(QIcon(DPIinfo::getInstance()->getScaledPixmap(kChevronImage)));
    button->setStyleSheet(scaledStyle(kSeparatorStyle));
    return button;
}

void ClickablePath::appendButton(QPushButton* button)
{
    pathButtons.append(button);
    const int column = columnCount();
    insertColumn(column);
    setCellWidget(0, column, button);
}

// Separators take a fixed 12 logical pixels. If the row overflows, the padding is widened first
// and the visible width is measured again, so the menu reflects the narrower view.
void ClickablePath::updateColumnSize()
{
    int total = 0;
    for (int column = 0; column < columnCount(); ++column) {
        if (column % 2 == 1) {
            setColumnWidth(column, scaled(12));
        }
        total += columnWidth(column);
    }
    if (total > visibleWidth) {
        keepRoomForFolderButton(true);
        visibleWidth = horizontalScrollBar()->pageStep();
        setChangeFolderBtn(total);
    }
}

void ClickablePath::keepRoomForFolderButton(bool keep)
{
    if (keep == roomKept_) {
        return;
    }
    roomKept_ = keep;
    setStyleSheet(rowStyle(keep ? kPaddingBesideButton : kPadding));
    // The page step and the scroll range follow now, not at the next show.
    updateGeometries();
}

// The menu lists segments from the left up to and including the first one that reaches past the
// hidden width. For example, with 50 hidden, a 40-wide host and a 12-wide separator give x = 52.
// The next segment is then listed and ends the loop, so the menu holds the host and that partly
// hidden segment.
void ClickablePath::setChangeFolderBtn(int totalWidth)
{
    changeFolderBtn->show();
    const int hidden = totalWidth - visibleWidth;
    QMenu* menu = changeFolderBtn->menu();
    int x = 0;
    for (int column = 0; column < columnCount(); ++column) {
        if (column % 2 == 1) {
            x += columnWidth(column);
            continue;
        }
        auto* action = new QAction(plainButtonText(segmentAt(column)), menu);
        menu->addAction(action);
        connect(action, SIGNAL(triggered(bool)), menuMapper, SLOT(map()));
        menuMapper->setMapping(action, column);
        if (x + columnWidth(column) > hidden) {
            return;
        }
        x += columnWidth(column);
    }
}

void ClickablePath::updateScrollArea()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

// An out-of-range column gives a null pointer from value(), so the result is an empty string.
QString ClickablePath::segmentAt(int column) const
{
    return pathButtons.value(column) ? pathButtons.value(column)->property(kSegmentProperty).toString() : QString();
}

// Column 0 (the host) and column 1 give an empty path, the listing's root. For columns 2, a, 3,
// separator, 4, b, getPath(4) builds "a" + "/" + "b" = "a/b".
QString ClickablePath::getPath(int column)
{
    QString path;
    if (column < 2) {
        return path;
    }
    for (int k = 2; k <= column && k < pathButtons.size(); ++k) {
        path += (k % 2 == 1) ? QStringLiteral("/") : segmentAt(k);
    }
    return path;
}

void ClickablePath::slotPathBarClicked(int column)
{
    emit sigUpdatePath(getPath(column));
}
