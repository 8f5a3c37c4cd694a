#pragma once
// The folder tree of the browse page: the source's host at the root, the shared
// folders under it and their folders below, filled lazily from the controller's
// answers; clicks ask the controller, through the bus, to list a folder.

#include <QItemDelegate>
#include <QList>
#include <QString>
#include <QTreeWidget>

#include "desktop/shell/core/data_entry.h"

class QKeyEvent;

class TreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeWidget(QWidget* parent);

    // The node of a path ("S/F", no leading "/"); null when the tree has none.
    QTreeWidgetItem* getTreeWidgetItem(QString path);
    // The path of a node; without one, of the current node ("" when none).
    QString getCurrentPath(QTreeWidgetItem* item = nullptr);
    // Adds the folders of a listing under a node.
    void appendSubFolder(QTreeWidgetItem* item, const DataEntry& entry);

signals:
    void sigUpdatePath(QString path);
    void sigRequestSubFolderList(QString path);

public slots:
    void slotSetRoot(QList<DataEntry> entry_list);
    void slotAppendSubFolders(DataEntry entry);
    void slotPathChanged(DataEntry entry);
    void slotItemClicked(QTreeWidgetItem* current, int column);
    void slotItemExpanded(QTreeWidgetItem* item);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options, const QModelIndex& index) const override;
    // Drags do not move the selection and keys do not walk the tree.
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A node with its expand arrow.
    static QTreeWidgetItem* makeNode(const QString& shownName, const QString& component);
};

// The tree's rows: 28 logical pixels high.
class ItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    ItemDelegate() = default;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void sigKeyPressed(QKeyEvent* event);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};
