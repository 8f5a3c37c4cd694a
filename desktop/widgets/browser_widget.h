#pragma once
// The browse page: the top bar with the source, browse-another, about, help
// and account buttons; back and forward, the path bar and the filter bar; the
// folder tree beside the file table and its paging bar; the calendar and the
// version bar at the bottom. It wires them to the signal bus and keeps only
// the history of visited folders and the top bar's local/cloud mode: every
// other piece of browse state lives in the controller.
//
// The about and help windows belong to the main window, which sits above this
// page: the page asks for them with sigShowAbout() and sigShowHelp().

#include <memory>

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "desktop/shell/core/data_entry.h"
#include "desktop/widgets/folder_history.h"

class CalendarBtn;
class ClickablePath;
class CopyManager;
class FileFilterBar;
class FileFilterMenu;
class OvreButton;
class OvreIconButton;
class PagingBar;
class PagingModel;
class QAction;
class QHeaderView;
class QHBoxLayout;
class QMenu;
class TableWidget;
class TreeWidget;
class VersionBar;

class BrowserWidget : public QWidget {
    Q_OBJECT

public:
    explicit BrowserWidget(QWidget* parent = nullptr);
    ~BrowserWidget() override;

    // The page's widgets, for the main window's and the tests' use.
    TableWidget* table() const { return tableWidget; }
    TreeWidget* tree() const { return treeWidget; }
    ClickablePath* pathBar() const { return pathBar_; }
    FileFilterBar* filterBar() const { return filterBar_; }
    FileFilterMenu* filterMenu() const { return filterMenu_; }
    PagingBar* pagingBar() const { return pagingBar_; }
    CalendarBtn* calendarButton() const { return calendarBtn; }
    VersionBar* versionBar() const { return versionBar_; }
    QHeaderView* columnHeader() const { return columnHeader_; }
    CopyManager* copyManager() const { return copyManager_.get(); }
    const FolderHistory& history() const { return history_; }

signals:
    void sigOpenDB(QString path);
    void sigUpdatePath(QString path);
    void sigCopyTo(QStringList files_name, QString save_path);
    // The user asked for the about or the help window (from this page or,
    // through the bus, from the welcome page). The main window shows it.
    void sigShowAbout();
    void sigShowHelp();

public slots:
    void slotSetCopyButton(bool clickable);
    void slotSetTypeButtons(QString type);
    void slotSetCloudAccont(QString account);
    void slotHistoryChanged(DataEntry entry);
    void slotOpenDB();
    void slotOpenDBDone(bool valid, bool encrypted);
    void slotRequestCopyTo();
    void slotPrevBtnClicked();
    void slotNextBtnClicked();
    void slotVersionChanged();
    void slotAbout();
    void slotHelp();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    QHBoxLayout* buildTopBar();
    QHBoxLayout* buildNavigationRow();
    QHBoxLayout* buildMiddleRow();
    QWidget* buildRightPanel();
    QHBoxLayout* buildBottomRow();
    void buildMenus();
    void connectSignals();
    // Back and forward follow the history: enabled exactly where it leads on.
    void showHistoryButtons();

    // Row 1.
    OvreIconButton* localSourceBtn = nullptr;
    OvreIconButton* cloudSourceBtn = nullptr;
    OvreIconButton* browseLocalBtn = nullptr;
    OvreIconButton* browseCloudBtn = nullptr;
    OvreButton* copyBtn = nullptr;
    OvreIconButton* aboutBtn = nullptr;
    OvreIconButton* helpBtn = nullptr;
    OvreIconButton* accountBtn = nullptr;
    QMenu* localSourceMenu = nullptr;
    QMenu* cloudSourceMenu = nullptr;
    QMenu* accountMenu = nullptr;
    QAction* localToCloudAction = nullptr;
    QAction* cloudToLocalAction = nullptr;
    QAction* accountAction = nullptr;
    QAction* logoutAction = nullptr;
    // Row 2.
    OvreIconButton* backBtn = nullptr;
    OvreIconButton* forwardBtn = nullptr;
    ClickablePath* pathBar_ = nullptr;
    FileFilterBar* filterBar_ = nullptr;
    FileFilterMenu* filterMenu_ = nullptr;
    // Row 3.
    TreeWidget* treeWidget = nullptr;
    QHeaderView* columnHeader_ = nullptr;
    TableWidget* tableWidget = nullptr;
    PagingModel* pagingModel = nullptr;
    PagingBar* pagingBar_ = nullptr;
    // Row 4.
    CalendarBtn* calendarBtn = nullptr;
    VersionBar* versionBar_ = nullptr;

    QFrame verticalLine;
    QFrame upperLine;
    QFrame lowerLine;
    std::unique_ptr<CopyManager> copyManager_;
    FolderHistory history_;
};
