#pragma once
// The program's main window: the welcome page (page 0) and the browse page
// (page 1) on a stack, and everything modal over the whole window: the wait
// sheet while the controller works, the password prompts, the copy progress,
// the overwrite question and the error sheets. It meets the rest of the
// program only through the signal bus. Destroying it removes the program's
// scratch folder.

#include <QString>
#include <QWidget>

#include "desktop/api/auth_info.h"
#include "desktop/api/backup_file.h"
#include "desktop/api/target_info.h"

class BrowserWidget;
class OvreMessageSheet;
class ProgressSheet;
class QStackedWidget;
class QVBoxLayout;
class WelcomeWidget;

class MainWidget : public QWidget {
    Q_OBJECT

public:
    // `tempFolder` is the controller's scratch folder, removed at the end.
    explicit MainWidget(const QString& tempFolder);
    ~MainWidget() override;

    WelcomeWidget* welcomePage() const { return welcomeWidget; }
    BrowserWidget* browserPage() const { return browserWidget; }
    QStackedWidget* pages() const { return stackedWidget; }
    OvreMessageSheet* waitSheet() const { return waitSheet_; }
    ProgressSheet* progressSheet() const { return progressSheet_; }

    // Removes a folder tree, links taken as links; a missing folder counts as
    // removed.
    static bool removeDir(const QString& path);

signals:
    void sigDecryptDB(QString path, QString password, bool isEncryptionTarget);
    void sigDecryptCloud(AuthInfo auth_info, TargetInfo target_info, QString password, bool isEncryptionTarget);
    void sigCopyFile(QString path, BackupFile file, bool isOverWrite);

public slots:
    void slotChangeStackedWidget(int index);
    bool slotCleanTempFolder(QString path);

private slots:
    void slotDecryptDB(QString path);
    void slotDecryptCloud(AuthInfo auth_info, TargetInfo target_info);
    void slotStartCopy(QString file_name);
    void slotQuestionOverWrite(QString path, BackupFile file);
    void slotHandleError(QString error_string, int error_code);
    void slotMaskWindow();
    void slotUnmaskWindow();
    void slotShowAbout();
    void slotShowHelp();

private:
    void connectBus();
    // Runs `sheet` on a mask over the top-level window until it is done.
    int runOnMask(QWidget* sheet);
    // Asks for a password, centred on the window; false when cancelled.
    bool askPassword(QString& password);

    QString tempFolderPath;
    QVBoxLayout* mainLayout;
    OvreMessageSheet* waitSheet_;
    ProgressSheet* progressSheet_;
    QStackedWidget* stackedWidget;
    BrowserWidget* browserWidget;
    WelcomeWidget* welcomeWidget;
};
