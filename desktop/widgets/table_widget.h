#pragma once
// The file table of the browse page: one page of the listed folder with name,
// size, type and modification time; a double-click opens a folder, the context
// menu copies an entry out, and a drag can be started from a row.

#include <QHash>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include "desktop/shell/core/data_entry.h"
#include "desktop/widgets/kit/strtable.h"

class QLabel;

// "1023 B", "1 KB" ... "1024 TB": whole units of 1024, remainders dropped.
QString fileSizeText(quint64 size);
// The part of a name after its last "." (the whole name without one).
QString fileTypeExtension(const QString& name);

class TableWidget : public QTableWidget {
    Q_OBJECT
public:
    // Logical column widths: name, size, type, modification time.
    static constexpr int kColumnWidths[] = {230, 140, 140, 170};

    explicit TableWidget(QWidget* parent);

    void execDrag();
    // The selected entry's name and the folder the user picks to copy it
    // into; false when nothing is selected or the dialog was cancelled.
    // The browse page's own copy request asks the same way.
    bool chooseCopyDestination(QString& name, QString& folder);

    QLabel* noDirLabel() const { return noDirLabel_; }
    QLabel* badShareLabel() const { return badShareLabel_; }

signals:
    void sigUpdatePathFromTable(QString folderName);
    void sigCopyTo(QStringList files_name, QString save_path);
    void sigCurrentItemChanged(bool clickable);
    void sigCleanTempFolder(QString path);

public slots:
    void slotRefreshTable(DataEntry entry);
    void slotCellDoubleClicked(int row, int column);
    void slotCurrentItemChanged(QTableWidgetItem* current, QTableWidgetItem* prev);
    void slotShowContextMenu(QPoint pos);
    void slotRequestCopyTo();
    void slotAboutToDrop(QString destination);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUpView();
    QLabel* makeMessageLabel(const char* objectName, StrEntry entry);
    void fillRow(int row, const BackupFile& file);
    QIcon iconOf(const BackupFile& file);
    // The name in the first selected row; empty when nothing is selected.
    QString selectedName() const;

    QLabel* noDirLabel_ = nullptr;
    QLabel* badShareLabel_ = nullptr;
    QIcon folderIcon_;
    QIcon damagedFolderIcon_;
    QIcon linkIcon_;
    // Looked up once per extension: a page of 1000 rows needs only a few.
    QHash<QString, QIcon> fileTypeIcons_;
};
