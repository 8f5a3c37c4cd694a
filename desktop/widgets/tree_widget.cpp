/*
 * Keeps a lazily filled folder tree with the host at the root, whose component is empty, and one
 * node per folder name, stored in Qt::UserRole. Paths are rebuilt by joining the components from
 * the root down and are resolved by walking the children. slotSetRoot rebuilds the tree from a
 * chain of listings. Clicks and expansions ask the bus for a node's listing, and the answers are
 * attached by slotAppendSubFolders. slotPathChanged moves the current node to follow the page.
 */
#include "desktop/widgets/tree_widget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include "base/logging.h"
#include "base/path/path_util.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/plain_text.h"

namespace {

const QColor kSelectionBar(0, 134, 229);

QString joinPath(const QString& parent, const QString& component)
{
    // Path joining is delegated to the backup path utility, so rebuilt paths use its separator
    // rules.
    return QString::fromStdString(OVRE::Backup::Path::join(parent.toStdString(), component.toStdString()));
}

QString componentOf(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toString();
}

}  // namespace

TreeWidget::TreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setFocusPolicy(Qt::NoFocus);
    GlobalConnector* bus = GlobalConnector::getInstance();
    connect(this, SIGNAL(sigUpdatePath(QString)), bus, SIGNAL(sigUpdatePath(QString)));
    connect(this, SIGNAL(sigRequestSubFolderList(QString)), bus, SIGNAL(sigRequestSubFolderList(QString)));
    connect(bus, SIGNAL(sigSetRoot(QList<DataEntry>)), this, SLOT(slotSetRoot(QList<DataEntry>)));
    connect(bus, SIGNAL(sigAppendSubFolder(DataEntry)), this, SLOT(slotAppendSubFolders(DataEntry)));
    connect(bus, SIGNAL(sigPathChanged(DataEntry)), this, SLOT(slotPathChanged(DataEntry)));
    connect(this, SIGNAL(itemClicked(QTreeWidgetItem*, int)), this, SLOT(slotItemClicked(QTreeWidgetItem*, int)));
    connect(this, SIGNAL(itemExpanded(QTreeWidgetItem*)), this, SLOT(slotItemExpanded(QTreeWidgetItem*)));
}

QTreeWidgetItem* TreeWidget::makeNode(const QString& shownName, const QString& component)
{
    auto* node = new QTreeWidgetItem(0);
    node->setData(0, Qt::DisplayRole, shownName);
    node->setData(0, Qt::ToolTipRole, plainToolTip(shownName));
    node->setData(0, Qt::UserRole, component);
    // Not yet listed, a folder may hold folders: the arrow stays until its
    // own listing comes back without any.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return node;
}

// The walk follows the first child whose component matches each part and stops at the first part
// with no match.
QTreeWidgetItem* TreeWidget::getTreeWidgetItem(QString path)
{
    QTreeWidgetItem* node = topLevelItem(0);
    if (node == nullptr) {
        return nullptr;
    }
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && next == nullptr; ++i) {
            if (componentOf(node->child(i)) == part) {
                next = node->child(i);
            }
        }
        if (next == nullptr) {
            break;
        }
        node = next;
    }
    if (parts.isEmpty()) {
        return node;
    }
    // A walk that stopped early ends on an ancestor whose rebuilt path differs, so a partial match
    // gives null. Example: for "S/F/G" with no G, the walk ends at F, and "S/F" does not equal
    // "S/F/G".
    return getCurrentPath(node) == path ? node : nullptr;
}

QString TreeWidget::getCurrentPath(QTreeWidgetItem* item)
{
    if (item == nullptr) {
        item = currentItem();
    }
    QStringList components;
    // The root is included too, and its empty component is the first part passed to joinPath.
    for (; item != nullptr; item = item->parent()) {
        components.prepend(componentOf(item));
    }
    QString path;
    for (const QString& component : components) {
        path = joinPath(path, component);
    }
    return path;
}

void TreeWidget::slotSetRoot(QList<DataEntry> entry_list)
{
    if (entry_list.isEmpty()) {
        filelog(LOG_PRIO_ERR, "%s:%d entry_list is empty", ovreSourceName(__FILE__), __LINE__);
        return;
    }
    // The entries run from the root down. Each level's path must already exist from the children
    // added by an earlier level, and the first level names the host.
    clear();
    addTopLevelItem(makeNode(entry_list.first().fileResult.hostName, QString()));
    for (const DataEntry& level : entry_list) {
        const ListFileResult& listing = level.fileResult;
        QTreeWidgetItem* node = getTreeWidgetItem(listing.path);
        if (node == nullptr) {
            // On a missing level the rebuild stops here and leaves the levels added so far.
            filelog(LOG_PRIO_ERR, "%s:%d item path [%s] is not exist", ovreSourceName(__FILE__), __LINE__,
                    listing.path.toUtf8().constData());
            return;
        }
        for (const BackupFile& file : listing.files) {
            // Every listed entry becomes a child here, whatever its type. appendSubFolder, by
            // contrast, keeps only folders.
            node->addChild(makeNode(file.getName(), file.getName()));
        }
        // A level is its node's own listing: one without folders takes the
        // arrow away.
        if (listing.files.isEmpty()) {
            node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        }
        // The current node moves down level by level and ends on the last listing's node.
        setCurrentItem(node);
    }
}

void TreeWidget::slotItemClicked(QTreeWidgetItem* current, int column)
{
    Q_UNUSED(column);
    resizeColumnToContents(0);
    // The click has already made the node current, so getCurrentPath names it. A childless node is
    // listed before the page is moved to it.
    if (current != nullptr && current->childCount() == 0) {
        emit sigRequestSubFolderList(getCurrentPath());
    }
    emit sigUpdatePath(getCurrentPath());
}

void TreeWidget::slotItemExpanded(QTreeWidgetItem* item)
{
    if (item->childCount() != 0) {
        return;
    }
    // An expanded childless node that is current loses its arrow instead of being listed again.
    // Any other node is listed by its own path.
    if (item == currentItem()) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return;
    }
    emit sigRequestSubFolderList(getCurrentPath(item));
}

void TreeWidget::slotAppendSubFolders(DataEntry entry)
{
    QTreeWidgetItem* node = getTreeWidgetItem(entry.fileResult.path);
    // A listing for a path the tree does not hold is dropped.
    if (node != nullptr) {
        appendSubFolder(node, entry);
    }
}

void TreeWidget::appendSubFolder(QTreeWidgetItem* item, const DataEntry& entry)
{
    const QList<BackupFile>& files = entry.fileResult.files;
    // An empty listing removes the arrow. A listing without folders adds nothing but keeps the
    // arrow.
    if (files.isEmpty()) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        return;
    }
    for (const BackupFile& file : files) {
        // Only the plain "Folder" type becomes a node, so shared folders, symlinks and files in
        // the listing are skipped.
        if (file.getType() == QLatin1String("Folder")) {
            item->addChild(makeNode(file.getName(), file.getName()));
        }
    }
}

void TreeWidget::slotPathChanged(DataEntry entry)
{
    const ListFileResult& listing = entry.fileResult;
    if (!listing.exists) {
        return;
    }
    if (listing.shareDamaged) {
        // The share is the first component. Example: "S/F" gives "S". A path with no slash, or one
        // that begins with a slash, is used whole.
        QString sharePath = listing.path;
        const int slash = sharePath.indexOf('/');
        if (slash > 0) {
            sharePath.truncate(slash);
        }
        QTreeWidgetItem* share = getTreeWidgetItem(sharePath);
        // A share missing from the tree clears the current node.
        setCurrentItem(share);
        if (share != nullptr) {
            share->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        }
        return;
    }
    // No work is done when the tree is already at the page's path.
    if (getCurrentPath() == listing.path) {
        return;
    }
    QTreeWidgetItem* node = getTreeWidgetItem(listing.path);
    if (node == nullptr) {
        return;
    }
    setCurrentItem(node);
    // A node not yet filled is filled from this same listing, so no further request is made.
    if (node->childCount() == 0) {
        appendSubFolder(node, entry);
        node->setExpanded(true);
    }
}

void TreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const
{
    // The blue bar is painted first, and the base class then draws the item over it.
    if (selectionModel()->isSelected(index) && itemFromIndex(index) != nullptr) {
        const double dpi = DPIinfo::getInstance()->getDPI();
        const int inset = static_cast<int>(3 * dpi);
        const QRect row = options.rect;
        const int x = row.left() + inset;
        // The bar is inset by 3 × DPI on both sides. Example: with a DPI of 1 and a row from 0 to
        // 199, the bar starts at 3 and is 194 wide.
        const int width = static_cast<int>(row.right() - x + 1 - 3 * dpi);
        painter->save();
        painter->setPen(Qt::white);
        painter->setBrush(kSelectionBar);
        painter->drawRoundedRect(QRect(x, row.top(), width, row.height()), 0, 0);
        painter->restore();
    }
    QTreeWidget::drawRow(painter, options, index);
}

void TreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
}

void TreeWidget::keyPressEvent(QKeyEvent* event)
{
    Q_UNUSED(event);
}

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize base = QItemDelegate::sizeHint(option, index);
    // Only the height is fixed, at 28 × DPI, and the width comes from the base delegate.
    return QSize(base.width(), static_cast<int>(DPIinfo::getInstance()->getDPI() * 28));
}

bool ItemDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape is reported but not consumed: the base filter still sees it.
        if (key->key() == Qt::Key_Escape) {
            emit sigKeyPressed(key);
        }
    }
    return QItemDelegate::eventFilter(object, event);
}
