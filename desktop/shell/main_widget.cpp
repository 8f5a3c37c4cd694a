/*
 * Builds the main window from a two-page stack and modal sheets, and carries every exchange with
 * the controller through the GlobalConnector bus. A request on the bus shows the wait sheet
 * modally over the window, and each answer ends it with done(0). The password prompts and the
 * overwrite question first close the open sheets, then ask, then emit the answer to the bus. After
 * a password is sent, the wait sheet shows again until the controller replies. Errors close both
 * sheets and show a message, unless the code is a cancel. After an expired-authorisation error the
 * window returns to page 0.
 */
#include "desktop/shell/main_widget.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/error_code.h"
#include "desktop/shell/about_window.h"
#include "desktop/shell/core/global_connector.h"
#include "desktop/shell/core/program_temp_folder.h"
#include "desktop/shell/dialog_frame.h"
#include "desktop/shell/help_window.h"
#include "desktop/shell/password_window.h"
#include "desktop/shell/welcome_widget.h"
#include "desktop/widgets/browser_widget.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/ovre_mask.h"
#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/progress_sheet.h"
#include "desktop/widgets/kit/screen_fit.h"
#include "desktop/widgets/kit/strtable.h"

namespace {

int scaled(int logical)
{
    // getDPI() acts as a scale factor: a logical 800 at 1.25 gives 1000, and the result is
    // truncated toward zero.
    return static_cast<int>(logical * DPIinfo::getInstance()->getDPI());
}

}  // namespace

MainWidget::MainWidget(const QString& tempFolder)
    : QWidget(nullptr),
      tempFolderPath(tempFolder),
      mainLayout(new QVBoxLayout(this)),
      waitSheet_(new OvreMessageSheet(OvreMessageSheet::TypeWait, StrTable::LoadStr(kStrLoading), this)),
      progressSheet_(new ProgressSheet(this))
{
    // Both sheets last as long as the window and are reused; runOnMask shows them and done(0)
    // hides them.
    waitSheet_->hide();
    progressSheet_->hide();
    setObjectName(QStringLiteral("mainwidget"));
    setStyleSheet(DPIinfo::getInstance()->getScaledStyleSheet(QStringLiteral("#mainwidget{background-color: #F4F8FA;}")));
    // The browse page before the welcome page: their bus connections follow
    // this order.
    stackedWidget = new QStackedWidget();
    browserWidget = new BrowserWidget(nullptr);
    welcomeWidget = new WelcomeWidget(nullptr);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    // Index 0 is the welcome page and index 1 the browse page; slotChangeStackedWidget and the
    // expired-authorisation case rely on these indices.
    stackedWidget->addWidget(welcomeWidget);
    stackedWidget->addWidget(browserWidget);
    mainLayout->addWidget(stackedWidget);
    connectBus();
    // A fixed size, so the user cannot resize the window.
    setFixedSize(scaled(kMainWindowWidth), scaled(kMainWindowHeight));
}

MainWidget::~MainWidget()
{
    removeDir(tempFolderPath);
}

void MainWidget::connectBus()
{
    GlobalConnector* bus = GlobalConnector::getInstance();
    connect(bus, SIGNAL(sigRequestDBPassword(QString)), this, SLOT(slotDecryptDB(QString)));
    connect(bus, SIGNAL(sigRequestCloudPassword(AuthInfo, TargetInfo)), this,
            SLOT(slotDecryptCloud(AuthInfo, TargetInfo)));
    connect(this, SIGNAL(sigDecryptDB(QString, QString, bool)), bus, SIGNAL(sigDecryptDB(QString, QString, bool)));
    connect(this, SIGNAL(sigDecryptCloud(AuthInfo, TargetInfo, QString, bool)), bus,
            SIGNAL(sigDecryptCloud(AuthInfo, TargetInfo, QString, bool)));
    connect(bus, SIGNAL(sigChangeStackedWidget(int)), this, SLOT(slotChangeStackedWidget(int)));
    connect(bus, SIGNAL(sigStartCopy(QString)), this, SLOT(slotStartCopy(QString)));
    connect(progressSheet_, SIGNAL(sigCancel()), bus, SIGNAL(sigProgressCancel()));
    connect(bus, SIGNAL(sigUpdateValue(int)), progressSheet_, SLOT(updateValue(int)));
    connect(bus, SIGNAL(sigQuestionOverWrite(QString, BackupFile)), this,
            SLOT(slotQuestionOverWrite(QString, BackupFile)));
    connect(this, SIGNAL(sigCopyFile(QString, BackupFile, bool)), bus, SIGNAL(sigCopyFile(QString, BackupFile, bool)));
    connect(bus, SIGNAL(sigRaiseError(QString, int)), this, SLOT(slotHandleError(QString, int)));
    connect(bus, SIGNAL(sigCleanTempFolder(QString)), this, SLOT(slotCleanTempFolder(QString)));

    // Each of these is a request the controller works on, so the window stays masked until an
    // answer arrives.
    for (const char* request :
         {SIGNAL(sigTargetSelected(AuthInfo, TargetInfo)), SIGNAL(sigOpenDB(QString)), SIGNAL(sigUpdateDate(QDate)),
          SIGNAL(sigRequestSubFolderList(QString)), SIGNAL(sigUpdatePath(QString)),
          SIGNAL(sigUpdatePathFromTable(QString)), SIGNAL(sigUpdateFilter(FilterStatus)), SIGNAL(sigGoNextVersion()),
          SIGNAL(sigGoPreviousVersion()), SIGNAL(sigCopyTo(QStringList, QString)), SIGNAL(sigUpdatePage(int, int)),
          SIGNAL(sigCalendarPageChange(int, int)), SIGNAL(sigMaskWindow())}) {
        // The wait sheet's exec() runs a nested event loop, so this slot returns only when an
        // answer's done(0) ends it.
        connect(bus, request, this, SLOT(slotMaskWindow()));
    }
    for (const char* answer :
         {SIGNAL(sigVersionChanged(DataEntry)), SIGNAL(sigAppendSubFolder(DataEntry)), SIGNAL(sigPathChanged(DataEntry)),
          SIGNAL(sigFilterChanged(DataEntry)), SIGNAL(sigPageChanged(DataEntry)),
          SIGNAL(sigDateSelectValid(QDate, bool)), SIGNAL(sigSetCalendarPage(QList<QDate>, QDate)),
          SIGNAL(sigUnMaskWindow())}) {
        // Every answer closes the wait sheet opened by a request.
        connect(bus, answer, this, SLOT(slotUnmaskWindow()));
    }
    // The browse page cannot reach the shell's windows: it asks, we show.
    connect(browserWidget, SIGNAL(sigShowAbout()), this, SLOT(slotShowAbout()));
    connect(browserWidget, SIGNAL(sigShowHelp()), this, SLOT(slotShowHelp()));
}

int MainWidget::runOnMask(QWidget* sheet)
{
    // The mask covers the top-level window, not only this widget.
    OvreMask::createMask(sheet, window());
    if (sheet == waitSheet_) {
        return waitSheet_->exec();
    }
    if (sheet == progressSheet_) {
        return progressSheet_->exec();
    }
    // Any other sheet must be an OvreMessageSheet, because the cast is not checked.
    return static_cast<OvreMessageSheet*>(sheet)->exec();
}

void MainWidget::slotMaskWindow()
{
    runOnMask(waitSheet_);
}

void MainWidget::slotUnmaskWindow()
{
    waitSheet_->done(0);
}

bool MainWidget::askPassword(QString& password)
{
    PassWordWindow dialog;
    centreOn(&dialog, window());
    dialog.exec();
    if (dialog.isCanceled()) {
        return false;
    }
    password = dialog.getInput();
    return true;
}

void MainWidget::slotDecryptDB(QString path)
{
    // The wait sheet shown for the request is closed first, so the prompt is the only modal on
    // screen.
    waitSheet_->done(0);
    QString password;
    if (!askPassword(password)) {
        // A cancel sends nothing: the controller gets no decrypt request and the window stays
        // unmasked.
        return;
    }
    emit sigDecryptDB(path, password, true);
    // Masked again until the controller answers the decrypt request.
    runOnMask(waitSheet_);
}

void MainWidget::slotDecryptCloud(AuthInfo auth_info, TargetInfo target_info)
{
    waitSheet_->done(0);
    QString password;
    if (!askPassword(password)) {
        return;
    }
    emit sigDecryptCloud(auth_info, target_info, password, true);
    runOnMask(waitSheet_);
}

void MainWidget::slotStartCopy(QString file_name)
{
    waitSheet_->done(0);
    // Copy progress takes the wait sheet's place; the progress sheet's cancel is wired to
    // sigProgressCancel on the bus.
    progressSheet_->setText(StrTable::LoadStr(kStrCopyingFile) + QStringLiteral(": ") + file_name);
    runOnMask(progressSheet_);
}

void MainWidget::slotQuestionOverWrite(QString path, BackupFile file)
{
    waitSheet_->done(0);
    // Both sheets close, because the question can come in the middle of a copy.
    progressSheet_->done(0);
    // The sheet shows rich text: the name goes in as text.
    const QString text = StrTable::LoadStr(kStrPathExists).arg(file.getName().toHtmlEscaped());
    auto* question = new OvreMessageSheet(OvreMessageSheet::TypeOverwrite, text, this);
    runOnMask(question);
    // Read before the sheet is deleted; any button other than skip or overwrite sends nothing, so
    // that file is not copied.
    const int answer = question->getClickedButton();
    delete question;
    if (answer == OvreMessageSheet::kOkOrSkip) {
        emit sigCopyFile(path, file, false);
    } else if (answer == OvreMessageSheet::kOverwrite) {
        emit sigCopyFile(path, file, true);
    }
}

void MainWidget::slotHandleError(QString error_string, int error_code)
{
    waitSheet_->done(0);
    progressSheet_->done(0);
    if (error_code == OVRE::Backup::ERR_CANCEL) {
        // The user asked for it: the sheets close and nothing more is said.
        return;
    }
    auto* sheet = new OvreMessageSheet(OvreMessageSheet::TypeError, error_string, this);
    runOnMask(sheet);
    delete sheet;
    // Decided on the code that came with this error, not on whatever another
    // thread left as the last error meanwhile.
    if (error_code == OVRE::Backup::ERR_AUTH_EXPIRED) {
        // Back to page 0, the welcome page.
        stackedWidget->setCurrentIndex(0);
    }
}

void MainWidget::slotChangeStackedWidget(int index)
{
    // Only indices 0 and 1 hold pages, so a larger index is ignored.
    if (index <= 1) {
        stackedWidget->setCurrentIndex(index);
    }
}

bool MainWidget::slotCleanTempFolder(QString path)
{
    // The return value reaches a caller only through a direct call, not through a queued
    // connection.
    return removeDir(path);
}

bool MainWidget::removeDir(const QString& path)
{
    return ProgramTempFolder::removeTree(path);
}

void MainWidget::slotShowAbout()
{
    // Created on the stack and run with exec(), so it is destroyed as soon as it closes.
    AboutWindow about;
    // A title bar of its own: the title and the close button, nothing else.
    about.setWindowFlags((about.windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
    centreOn(&about, window());
    about.exec();
}

void MainWidget::slotShowHelp()
{
    HelpWindow help;
    centreOn(&help, window());
    help.exec();
}
