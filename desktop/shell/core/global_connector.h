#pragma once
// The one signal bus of the desktop program. Widgets, the browse controller
// and the copy manager never hold pointers to one another: each connects its
// own signals and slots to the bus signals of the same meaning, by signature.
// The bus is created on first use, which must be on the GUI thread: requests
// then reach the controller queued, and its answers come back queued.
//
// The declaration order fixes the meta-object indexes; keep it.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "desktop/api/auth_info.h"
#include "desktop/api/backup_file.h"
#include "desktop/api/target_info.h"
#include "desktop/shell/core/data_entry.h"
#include "desktop/shell/core/filter_status.h"

class GlobalConnector : public QObject {
    Q_OBJECT

public:
    static GlobalConnector* getInstance();

signals:
    // Requests of the GUI to the controller.
    void sigOpenDB(QString path);
    void sigUpdateDate(QDate date);
    void sigGoNextVersion();
    void sigGoPreviousVersion();
    void sigUpdatePath(QString path);
    void sigUpdateFilter(const FilterStatus& filter);
    void sigUpdatePathFromTable(QString folder_name);
    void sigCopyTo(QStringList files_name, QString save_path);
    void sigRequestSubFolderList(QString path);
    void sigUpdatePage(int from, int range);
    void sigCalendarPageChange(int year, int month);
    void sigDecryptDB(QString path, QString password, bool isEncryptionTarget);
    void sigDecryptCloud(AuthInfo auth_info, TargetInfo target_info, QString password, bool isEncryptionTarget);
    void sigLogoutBtnPressed();
    void sigBrowseCloudBtnPressed();
    // Answers of the controller, and the GUI's own traffic.
    void sigLaunchTargetWizard(AuthInfo auth_info);
    void sigSetTypeButtons(QString type);
    void sigSetCopyButtonClickable(bool clickable);
    void sigSetCloudAccount(QString account);
    void sigFilterChanged(DataEntry entry);
    void sigPathChanged(DataEntry entry);
    void sigAppendSubFolder(DataEntry entry);
    void sigVersionChanged(DataEntry entry);
    void sigSetRoot(QList<DataEntry> entry_list);
    void sigOpenDBDone(bool valid, bool encrypted);
    void sigHistoryChanged(QString path);
    void sigPageChanged(DataEntry entry);
    void sigDateSelectValid(QDate date, bool valid);
    void sigSetCalendarPage(QList<QDate> dates, QDate page_month);
    void sigAboutBtnPressed();
    void sigHelpBtnPressed();
    void sigChangeStackedWidget(int index);
    void sigQuit();
    void sigCopyFile(QString path, BackupFile file, bool isOverWrite);
    void sigMaskBrowser();
    void sigUnMaskBrowser();
    void sigSetSelectedDate(QDate date);
    void sigRequestDBPassword(QString path);
    void sigRequestCloudPassword(AuthInfo auth_info, TargetInfo target_info);
    // The copy manager and its progress hook.
    void sigStartCopy(QString file_name);
    void sigUpdateValue(int value);
    void sigProgressCancel();
    // The code is the error the text was made from (0 when the text has
    // none): the window decides on it, never on the process-wide last error.
    void sigRaiseError(QString error_string, int error_code = 0);
    void sigQuestionOverWrite(QString path, BackupFile file);
    void sigCleanTempFolder(QString path);
    void sigBtnPressed();
    void sigCloudBtnPressed();
    void sigTargetSelected(AuthInfo auth_info, TargetInfo target_info);
    void sigMaskWindow();
    void sigUnMaskWindow();

private:
    GlobalConnector() = default;
};
