#pragma once
// Page 0 of the main window: open a local target through a file dialog, or
// sign in to the cloud service and pick a target in the wizard. It also carries
// the about and help buttons of the start page, and serves the browse page's
// requests for the same open dialog and sign-in.

#include <QString>
#include <QWidget>

#include <memory>

#include "desktop/api/auth_info.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class OvreIconButton;
class LoginAppLancher;

class WelcomeWidget : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeWidget(QWidget* parent = nullptr);
    ~WelcomeWidget() override;

    QPushButton* localButton() const { return localBtn; }
    QPushButton* cloudButton() const { return cloudBtn; }
    OvreIconButton* helpButton() const { return helpBtn; }
    OvreIconButton* infoButton() const { return infoBtn; }
    LoginAppLancher* loginLauncher() const { return loginLauncher_.get(); }

signals:
    void sigChangeStackedWidget(int index);
    void sigOpenDB(QString path);
    void sigRaiseError(QString error_string, int error_code);
    void sigLaunchTargetWizard(AuthInfo auth_info);

public slots:
    void slotBtnPressed();
    void slotCloudBtnPressed();
    void slotLaunchTargetWizard(AuthInfo auth_info);
    void slotOpenDBDone(bool valid);
    void slotCloudAuthDone(QString resp);

private:
    void buildRows();
    void connectAll();
    // Shows `text` and drops the wait mask the sign-in put up.
    void cloudFailed(const QString& text, int error_code);

    QVBoxLayout* mainLayout;
    QLabel* titleLabel;
    QLabel* descriptionLabel;
    QPushButton* localBtn;
    QPushButton* cloudBtn;
    OvreIconButton* infoBtn;
    OvreIconButton* helpBtn;
    std::unique_ptr<LoginAppLancher> loginLauncher_;
};
