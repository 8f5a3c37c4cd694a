#pragma once
// The browse controller. Built on the GUI thread, where it connects itself to
// the signal bus, then moved to a thread of its own: every slot runs there,
// one request at a time, and every answer goes back through the bus as a
// copied value. It holds the open target, the version window around the
// version the user sees, the current folder and the filters.
//
// A request is worked out on private copies first; the controller takes the
// new state over only when the whole answer is built, so a failure leaves it
// serving exactly what the user sees. Every request that starts the wait
// sheet gets an answer or an error message.

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/error_code.h"
#include "desktop/api/auth_info.h"
#include "desktop/api/backup_file.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/backup_version.h"
#include "desktop/api/target_info.h"
#include "desktop/shell/core/data_entry.h"
#include "desktop/shell/core/filter_status.h"
#include "desktop/shell/core/program_temp_folder.h"

class GlobalConnector;

class Controller : public QObject {
    Q_OBJECT

public:
    explicit Controller(QObject* parent = nullptr);
    ~Controller() override;

    // This controller's scratch folder (empty when it could not be made).
    QString tempFolderPath() const;

signals:
    void sigRequestDBPassword(QString path);
    void sigRequestCloudPassword(AuthInfo auth_info, TargetInfo target_info);
    void sigSetValidDate(QStringList valid_date);
    void sigFilterChanged(DataEntry entry);
    void sigPathChanged(DataEntry entry);
    void sigVersionChanged(DataEntry entry);
    void sigAppendSubFolder(DataEntry entry);
    void sigPageChanged(DataEntry entry);
    void sigOpenDBDone(bool valid, bool encypted);
    void sigDateSelectValid(QDate date, bool valid);
    void sigSetCalendarPage(QList<QDate> dates, QDate page_month);
    void sigSetSelectedDate(QDate date);
    void sigCopyFile(QString path, BackupFile file, bool isOverWrite);
    void sigSetRoot(QList<DataEntry> entry_list);
    void sigRaiseError(QString error_string, int error_code = 0);
    void sigChangeStackedWidget(int index);
    void sigQuestionOverWrite(QString path, BackupFile file);
    void sigSetTypeButtons(QString type);
    void sigSetCloudAccount(QString account);
    void sigLaunchTargetWizard(AuthInfo auth_info);

public slots:
    void slotDBDecrypt(QString path, QString password, bool isEncryptionTarget);
    void slotCloudDecrypt(AuthInfo auth_info, TargetInfo target_info, QString password, bool isEncryptionTarget);
    void slotCalendarPageChanged(int year, int month);
    void slotUpdateDate(QDate date);
    void slotUpdateFilter(const FilterStatus& status);
    void slotUpdatePath(QString path);
    void slotUpdatePathFromTable(QString folder_name);
    void slotGoNextVersion();
    void slotGoPreviousVersion();
    void slotRequestSubFolderList(QString path);
    void slotUpdatePage(int from, int range);
    void slotOpenDB(QString path);
    void slotTargetSelected(AuthInfo auth_info, TargetInfo target_info);
    void slotCopyTo(QStringList files_name, QString save_path);
    void slotLogout();
    void slotBrowseCloudBtnPressed();

private:
    using ErrorCode = OVRE::Backup::ErrorCode;
    struct OpenRequest;
    struct OpenedState;

    // A version window with the position of the version shown.
    struct VersionWindow {
        QList<BackupVersion> versions;
        int currentIndex = 0;
    };

    // One version's answer, built before anything is taken over.
    struct VersionAnswer {
        DataEntry record;
        std::set<std::string> badShares;
        QList<DataEntry> treeLevels;
    };

    void connectBus();
    template <typename... Args>
    void request(void (GlobalConnector::*signal)(Args...), void (Controller::*slot)(Args...));
    void runInTurn(std::function<void()> next);
    // Back to no target: empty window, cleared filters, a fresh handle.
    void resetBrowseState();
    void reportError(ErrorCode code);
    QList<QDate> requestCalendarPage(int year, int month);

    // The open sequence shared by the local and the cloud road.
    void openTarget(const OpenRequest& request);
    ErrorCode buildOpenedState(const OpenRequest& request, OpenedState& state);
    void takeOver(OpenedState& state);

    // The version window: candidates are answered before they are taken over.
    ErrorCode queryVersions(const ListVersionFilter& filter, QList<BackupVersion>& out);
    ErrorCode extendOlder(QList<BackupVersion>& window);
    ErrorCode prependNewer(VersionWindow& window);
    ErrorCode answerVersion(VersionWindow& window, bool missingIsEmpty, VersionAnswer& answer);
    void showVersion(VersionWindow& window, VersionAnswer& answer);

    // Listing steps on the version shown.
    bool requireTarget();
    ErrorCode listCurrent(const ListFileFilter& filter, ListFileResult& out);
    // Lists `filter` on the version shown and answers with `answer`; the
    // filter becomes the browse position only when `takeOver` and the listing
    // succeeded.
    void answerFolder(const ListFileFilter& filter, bool withTime, void (Controller::*answer)(DataEntry),
                      bool takeOver);
    ErrorCode calendarDays(BackupTarget& handle, int year, int month, QList<QDate>& days);
    ErrorCode treeLevels(BackupVersion& version, const std::set<std::string>& shares, const QString& path,
                         QList<DataEntry>& levels);

    std::unique_ptr<BackupTarget> target;
    AuthInfo authInfo;
    ListVersionFilter versionFilter;
    ListFileFilter fileFilter;
    QList<BackupVersion> versions;
    int currentIndex = 0;
    std::set<std::string> badShares;
    ProgramTempFolder tempFolder_;
    // Bus requests not yet run, and whether one is under way.
    std::deque<std::function<void()>> pending_;
    bool running_ = false;
};
