#pragma once
// The path bar of the browse page: the host of the listing and each folder of
// the listed path as a row of clickable segments, with a menu for the segments
// scrolled out of view on the left.

#include <QList>
#include <QString>
#include <QTableWidget>

#include "desktop/shell/core/data_entry.h"

class QPushButton;
class QSignalMapper;
class QToolButton;

class ClickablePath : public QTableWidget {
    Q_OBJECT
public:
    explicit ClickablePath(QWidget* parent);

    // Rebuilds the row from a "/"-separated path whose first part is the host.
    void refresh(QString path);
    // The folder a click on `column` stands for, relative to the listing's root.
    QString getPath(int column);
    void updateColumnSize();
    void setChangeFolderBtn(int totalWidth);
    void updateScrollArea();

    // For the browse page's tests: the overflow button and the row's buttons.
    QToolButton* changeFolderButton() const { return changeFolderBtn; }
    const QList<QPushButton*>& buttons() const { return pathButtons; }

signals:
    void sigUpdatePath(QString path);

public slots:
    void slotRefresh(const DataEntry& entry);
    void slotPathBarClicked(int column);

private:
    void appendButton(QPushButton* button);
    // The row starts right of the folder button while the button is shown, so
    // that no segment lies under it.
    void keepRoomForFolderButton(bool keep);
    QPushButton* makeSegmentButton(const QString& segment);
    QPushButton* makeSeparatorButton();
    // The segment a button in an even column stands for, unescaped.
    QString segmentAt(int column) const;

    QList<QPushButton*> pathButtons;
    QToolButton* changeFolderBtn = nullptr;
    QSignalMapper* buttonMapper = nullptr;
    QSignalMapper* menuMapper = nullptr;
    int visibleWidth = 0;
    bool roomKept_ = false;
};
