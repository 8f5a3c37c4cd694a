/*
 * Shows one page of a listed backup folder as rows of name, size, type and modification time,
 * rebuilt from scratch each time the bus reports a new path, version, filter or page. Requests go
 * out to the bus as signals: opening a folder, copying the selected entry to a folder, enabling or
 * disabling the copy button. Two hidden message labels stand in for the rows when the folder is
 * missing or its share is damaged. The name column keeps each entry's name in Qt::UserRole, and
 * the double-click, copy and drop paths all read it from there. Damaged entries that are not
 * folders get disabled cells, which block both dragging and the context menu.
 */
#include "desktop/widgets/table_widget.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/drag_manager.h"
#include "desktop/widgets/drag_mime_data.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/file_dialogs.h"
#include "desktop/widgets/kit/strtable.h"
#include "desktop/widgets/logical_size.h"
#include "desktop/widgets/plain_text.h"

namespace {

// String-table entries.

// Images and built-in style sheets.
constexpr int kFolderImage = 23;
// The image ids are keys into DPIinfo's scaled pixmaps, and the style ids are keys into its
// original style sheets.
constexpr int kDamagedFolderImage = 24;
constexpr int kLinkImage = 25;
constexpr int kTableStyle = 9;
constexpr int kScrollBarStyle = 14;

// The enum order is the column order, and it must match TableWidget::kColumnWidths and the header
// labels. kColumnCount sizes the model and bounds the width loop.
enum Column { kNameColumn = 0, kSizeColumn, kTypeColumn, kTimeColumn, kColumnCount };

// This sheet is passed through the DPI scaling before each menu uses it.
const char kMenuStyle[] =
    "QMenu { \n     background-color: white; \n} \nQMenu::item { \n     color: #505A64;} \n"
    "QMenu::item:selected { \n     background-color: #0086E5; \n     color: white; \n}";

// These are the type strings that BackupFile::getType() is compared against. Any other type gets
// an empty type cell and the file damage reason.
const QLatin1String kSharedFolderType("SharedFolder");
const QLatin1String kFolderType("Folder");
const QLatin1String kSymlinkType("Symlink");
const QLatin1String kFileType("File");

// Shared folders count as folders wherever this is used: they get a blank size cell, a folder
// icon, and they stay enabled when damaged.
bool isFolderType(const QString& type)
{
    return type == kFolderType || type == kSharedFolderType;
}

QString typeText(const QString& type)
{
    if (type == kSharedFolderType) {
        return StrTable::LoadStr(kStrSharedFolder);
    }
    if (type == kFolderType) {
        return StrTable::LoadStr(kStrFolder);
    }
    if (type == kSymlinkType) {
        return StrTable::LoadStr(kStrSymbolicLink);
    }
    if (type == kFileType) {
        return StrTable::LoadStr(kStrFile);
    }
    // The type cell stays empty for an unknown type, and slotCellDoubleClicked then refuses to
    // open the row.
    return QString();
}

// Every type that is not a folder, symlinks included, gets the file damage text.
QString damageReason(const QString& type)
{
    if (type == kSharedFolderType) {
        return StrTable::LoadStr(kStrShareCorrupted);
    }
    if (type == kFolderType) {
        return StrTable::LoadStr(kStrFolderCorrupted);
    }
    return StrTable::LoadStr(kStrFileCorrupted);
}

QString timeText(const QDateTime& time)
{
    // A time of exactly the epoch shows as an empty cell rather than as the epoch's date.
    if (time.toSecsSinceEpoch() == 0) {
        return QString();
    }
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QIcon imageIcon(int id)
{
    return QIcon(DPIinfo::getInstance()->getScaledPixmap(id));
}

}  // namespace

// Each step divides by 1024 and drops the remainder. Example: 5,905,580,032 bytes becomes
// 5,767,168 KB, then 5,632 MB, then 5 GB, so the text is "5 GB". The unit bound stops at TB, so
// larger sizes stay in TB.
QString fileSizeText(quint64 size)
{
    static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB"};
    size_t unit = 0;
    while (size > 1023 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
        ++unit;
        size >>= 10;
    }
    return QString::number(size) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

// Examples: "a.tar.gz" gives "gz", ".bashrc" gives "bashrc", "name." gives an empty string, and
// "README" gives "README".
QString fileTypeExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

TableWidget::TableWidget(QWidget* parent) : QTableWidget(parent)
{
    // The view is set up before the labels are made, and the icons are loaded once here rather
    // than once per row.
    setUpView();
    noDirLabel_ = makeMessageLabel("NoDirLabel", kStrNoFoldersFound);
    badShareLabel_ = makeMessageLabel("BadShareLabel", kStrShareCorrupted);
    folderIcon_ = imageIcon(kFolderImage);
    damagedFolderIcon_ = imageIcon(kDamagedFolderImage);
    linkIcon_ = imageIcon(kLinkImage);

    connect(this, SIGNAL(cellDoubleClicked(int, int)), this, SLOT(slotCellDoubleClicked(int, int)));
    connect(this, SIGNAL(currentItemChanged(QTableWidgetItem*, QTableWidgetItem*)), this,
            SLOT(slotCurrentItemChanged(QTableWidgetItem*, QTableWidgetItem*)));
    connect(this, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(slotShowContextMenu(QPoint)));

    // Requests are relayed from this widget's signals to the bus's signals of the same purpose, so
    // listeners connect only to the bus.
    GlobalConnector* bus = GlobalConnector::getInstance();
    connect(this, SIGNAL(sigUpdatePathFromTable(QString)), bus, SIGNAL(sigUpdatePathFromTable(QString)));
    connect(this, SIGNAL(sigCopyTo(QStringList, QString)), bus, SIGNAL(sigCopyTo(QStringList, QString)));
    connect(this, SIGNAL(sigCurrentItemChanged(bool)), bus, SIGNAL(sigSetCopyButtonClickable(bool)));
    connect(this, SIGNAL(sigCleanTempFolder(QString)), bus, SIGNAL(sigCleanTempFolder(QString)));
    // All four kinds of controller answer carry a DataEntry and refresh the whole table in the
    // same way.
    for (const char* answer : {SIGNAL(sigPathChanged(DataEntry)), SIGNAL(sigVersionChanged(DataEntry)),
                               SIGNAL(sigFilterChanged(DataEntry)), SIGNAL(sigPageChanged(DataEntry))}) {
        connect(bus, answer, this, SLOT(slotRefreshTable(DataEntry)));
    }
}

void TableWidget::setUpView()
{
    setColumnCount(kColumnCount);
    // The horizontal header is hidden, but these labels stay on the model for any view that shows
    // it.
    setHorizontalHeaderLabels({StrTable::LoadStr(kStrName), StrTable::LoadStr(kStrSize), StrTable::LoadStr(kStrType),
                               StrTable::LoadStr(kStrModifiedDate)});
    // The page shows its own header view over this model.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false);
    // The table keeps its own column widths: the page's header copies them.
    for (int column = 0; column < kColumnCount; ++column) {
        setColumnWidth(column, logicalPx(kColumnWidths[column]));
    }
    // The inner rounding makes a whole logical size and the outer one applies the device pixel
    // ratio. Example: a DPI factor of 1.5 and a ratio of 2 give qRound(30) × 2 = 60 pixels.
    const int side = qRound(DPIinfo::getInstance()->getDPR() * qRound(20 * DPIinfo::getInstance()->getDPI()));
    setIconSize(QSize(side, side));
    setContextMenuPolicy(Qt::CustomContextMenu);
    DPIinfo* info = DPIinfo::getInstance();
    // The table and scroll bar sheets are joined first and then scaled as one sheet.
    setStyleSheet(info->getScaledStyleSheet(info->getOrigStyleSheet(kTableStyle, 0) +
                                            info->getOrigStyleSheet(kScrollBarStyle, 0)));
}

// The label is a child of the table and starts hidden. Its geometry covers the middle half of the
// table's size at the time it is made.
QLabel* TableWidget::makeMessageLabel(const char* objectName, StrEntry entry)
{
    auto* label = new QLabel(StrTable::LoadStr(entry), this);
    label->setObjectName(QLatin1String(objectName));
    label->setAlignment(Qt::AlignHCenter);
    const int w = width();
    const int h = height();
    label->setGeometry(w / 4, h / 4, w / 2, h / 2);
    label->hide();
    return label;
}

void TableWidget::slotRefreshTable(DataEntry entry)
{
    // Dropping all rows at once: removing row 0 a thousand times costs a
    // thousand shifts of the rest.
    setRowCount(0);
    // With the rows gone, nothing is selected, so copying is disabled until a row becomes current
    // again.
    emit sigCurrentItemChanged(false);
    const ListFileResult& listing = entry.fileResult;
    // A missing folder shows only the no-folder label. A damaged share shows only the
    // damaged-share label. In both cases the table stays empty.
    if (!listing.exists) {
        badShareLabel_->hide();
        noDirLabel_->show();
        return;
    }
    noDirLabel_->hide();
    if (listing.shareDamaged) {
        badShareLabel_->show();
        return;
    }
    badShareLabel_->hide();
    // Setting the row count first lets fillRow place cells with setItem without inserting rows.
    setRowCount(listing.files.size());
    for (int row = 0; row < listing.files.size(); ++row) {
        fillRow(row, listing.files[row]);
    }
}

void TableWidget::fillRow(int row, const BackupFile& file)
{
    const QString name = file.getName();
    const QString type = file.getType();
    const bool damaged = file.isBad();

    // The name goes into UserRole as well, so readers of the name do not depend on the cell's
    // display text.
    auto* nameCell = new QTableWidgetItem(name);
    nameCell->setData(Qt::UserRole, name);
    // A damaged entry's tool tip is prefixed with its reason, as in "(reason) name". The whole
    // text is made literal so the name is never read as markup.
    nameCell->setToolTip(plainToolTip(damaged ? "(" + damageReason(type) + ") " + name : name));
    nameCell->setIcon(iconOf(file));
    // Folders show no size, and every other type is formatted by fileSizeText.
    auto* sizeCell = new QTableWidgetItem(isFolderType(type) ? QString() : fileSizeText(file.getSize()));
    auto* typeCell = new QTableWidgetItem(typeText(type));
    auto* timeCell = new QTableWidgetItem(timeText(file.getMTime()));

    // Damaged folders stay usable; their icon and tool tip tell the damage.
    const bool greyedOut = damaged && !isFolderType(type);
    int column = 0;
    // Cells are placed in Column order, and column counts 0 to 3 as they go.
    for (QTableWidgetItem* cell : {nameCell, sizeCell, typeCell, timeCell}) {
        if (greyedOut) {
            // A cell without ItemIsEnabled cannot be selected, dragged or given a context menu.
            cell->setFlags(cell->flags() & ~Qt::ItemIsEnabled);
            cell->setForeground(QBrush(Qt::gray));
        }
        setItem(row, column++, cell);
    }
}

// Folders and symlinks use the icons loaded in the constructor. Every other entry uses an icon
// chosen by its lowercased extension and cached in fileTypeIcons_.
QIcon TableWidget::iconOf(const BackupFile& file)
{
    const QString type = file.getType();
    if (isFolderType(type)) {
        return file.isBad() ? damagedFolderIcon_ : folderIcon_;
    }
    if (type == kSymlinkType) {
        return linkIcon_;
    }
    // The icon table compares extensions without regard to case.
    const QString extension = fileTypeExtension(file.getName()).toLower();
    auto found = fileTypeIcons_.constFind(extension);
    if (found == fileTypeIcons_.constEnd()) {
        // A cache miss asks DPIinfo for the extension's pixmap once. insert returns an iterator to
        // the new entry, so the lookup result below is always valid.
        found = fileTypeIcons_.insert(extension, QIcon(DPIinfo::getInstance()->getFileTypePixmap(extension)));
    }
    return found.value();
}

void TableWidget::slotCellDoubleClicked(int row, int column)
{
    Q_UNUSED(column);
    // The row's cells may be absent, for example while the table is being refilled, so both are
    // checked before use.
    const QTableWidgetItem* typeCell = item(row, kTypeColumn);
    const QTableWidgetItem* nameCell = item(row, kNameColumn);
    if (typeCell == nullptr || nameCell == nullptr) {
        return;
    }
    const QString shownType = typeCell->text();
    // The type is recognised by its shown text, so only folders and shared folders open. Files,
    // symlinks and unknown types are ignored.
    if (shownType.isEmpty() ||
        (shownType != StrTable::LoadStr(kStrFolder) && shownType != StrTable::LoadStr(kStrSharedFolder))) {
        return;
    }
    const QString name = nameCell->data(Qt::UserRole).toString();
    // The selection is dropped before the new path is requested, because the refresh that follows
    // replaces every row.
    clearSelection();
    setCurrentItem(nullptr);
    emit sigUpdatePathFromTable(name);
    emit sigCurrentItemChanged(false);
}

// Copying is enabled only on the step from no current item to one. Moving between rows keeps it
// enabled, and the places that clear the current item disable it themselves.
void TableWidget::slotCurrentItemChanged(QTableWidgetItem* current, QTableWidgetItem* prev)
{
    Q_UNUSED(current);
    if (prev == nullptr) {
        emit sigCurrentItemChanged(true);
    }
}

void TableWidget::mousePressEvent(QMouseEvent* event)
{
    // A press on empty space drops the current row and disables copying. The base class then
    // handles the press as usual.
    if (itemAt(event->pos()) == nullptr && currentRow() >= 0) {
        clearSelection();
        setCurrentItem(nullptr);
        emit sigCurrentItemChanged(false);
    }
    QTableWidget::mousePressEvent(event);
}

void TableWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Any move with the left button held starts a drag, provided a row is selected and the pointer
    // is over an enabled cell.
    if ((event->buttons() & Qt::LeftButton) && !selectedItems().isEmpty() && rowCount() > 0) {
        const QTableWidgetItem* under = itemAt(event->pos());
        if (under != nullptr && (under->flags() & Qt::ItemIsEnabled)) {
            execDrag();
        }
    }
    QTableWidget::mouseMoveEvent(event);
}

void TableWidget::keyPressEvent(QKeyEvent* event)
{
    QTableWidget::keyPressEvent(event);
}

void TableWidget::slotShowContextMenu(QPoint pos)
{
    const QModelIndex index = indexAt(pos);
    // No menu is shown over empty space or over a disabled, damaged entry.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled)) {
        return;
    }
    // exec blocks until the menu closes, so the stack-held menu and its action outlive the
    // triggered slot.
    QMenu menu;
    menu.setStyleSheet(DPIinfo::getInstance()->getScaledStyleSheet(QLatin1String(kMenuStyle)));
    QAction* copyTo = menu.addAction(StrTable::LoadStr(kStrCopyTo));
    connect(copyTo, SIGNAL(triggered(bool)), this, SLOT(slotRequestCopyTo()));
    // The request position is in viewport coordinates, so it is mapped from the viewport to place
    // the menu.
    menu.exec(viewport()->mapToGlobal(pos));
}

QString TableWidget::selectedName() const
{
    // With whole-row single selection there is at most one row, and the name comes from its
    // UserRole.
    const QModelIndexList rows = selectionModel()->selectedRows(kNameColumn);
    if (rows.isEmpty()) {
        return QString();
    }
    return rows.first().data(Qt::UserRole).toString();
}

bool TableWidget::chooseCopyDestination(QString& name, QString& folder)
{
    name = selectedName();
    if (name.isEmpty()) {
        return false;
    }
    // An empty result means the dialog was cancelled, and nothing is copied.
    folder = chooseExistingFolder(this, StrTable::LoadStr(kStrCopyToTitle), name);
    return !folder.isEmpty();
}

void TableWidget::slotRequestCopyTo()
{
    QString name;
    QString folder;
    if (chooseCopyDestination(name, folder)) {
        emit sigCopyTo(QStringList(name), folder);
    }
}

void TableWidget::execDrag()
{
    // The drag is parented to the table and takes ownership of the mime data. exec blocks until
    // the drop or cancel.
    auto* drag = new QDrag(this);
    auto* payload = new DragMimeData();
    drag->setMimeData(payload);
    // The drop target's destination arrives through aboutToDrop and is handled by slotAboutToDrop.
    connect(payload, SIGNAL(aboutToDrop(QString)), this, SLOT(slotAboutToDrop(QString)));
    drag->exec(Qt::CopyAction);
}

void TableWidget::slotAboutToDrop(QString destination)
{
    // Drops are ignored while DragManager reports dragging as unavailable.
    if (!DragManager::getInstance()->getDragAvailable()) {
        return;
    }
    // The copy uses whichever row is selected when the drop happens.
    const QString name = selectedName();
    if (!name.isEmpty()) {
        emit sigCopyTo(QStringList(name), destination);
    }
}
