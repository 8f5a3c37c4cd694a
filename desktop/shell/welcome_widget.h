#pragma once
// Page 0 of the main window: open a local target through a file dialog, or
// (once the cloud road exists) sign in to the cloud service. It also carries
// the about and help buttons of the start page, and serves the browse page's
// requests for the same open dialog and sign-in.

#include <QString>
#include <QWidget>

#include "desktop/api/auth_info.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class OvreIconButton;

class WelcomeWidget : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeWidget(QWidget* parent = nullptr);

    QPushButton* localButton() const { return localBtn; }
    QPushButton* cloudButton() const { return cloudBtn; }
    OvreIconButton* helpButton() const { return helpBtn; }
    OvreIconButton* infoButton() const { return infoBtn; }

signals:
    void sigChangeStackedWidget(int index);
    void sigOpenDB(QString path);
    void sigRaiseError(QString error_string, int error_code);

public slots:
    void slotBtnPressed();
    void slotCloudBtnPressed();
    void slotLaunchTargetWizard(AuthInfo auth_info);
    void slotOpenDBDone(bool valid);

private:
    void buildRows();
    void connectAll();
    // The cloud road is not in this build: say so instead of signing in.
    void refuseCloud();

    QVBoxLayout* mainLayout;
    QLabel* titleLabel;
    QLabel* descriptionLabel;
    QPushButton* localBtn;
    QPushButton* cloudBtn;
    OvreIconButton* infoBtn;
    OvreIconButton* helpBtn;
};
