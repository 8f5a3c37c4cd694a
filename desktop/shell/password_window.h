#pragma once
// Asks for the password of an encrypted target. The caller runs it with exec()
// and reads isCanceled() and getInput() before destroying it.

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class PassWordWindow : public QDialog {
    Q_OBJECT

public:
    PassWordWindow();

    // True unless OK was pressed: Cancel, the close button and Escape keep it.
    bool isCanceled() const { return canceled; }
    // The text confirmed with OK; empty when cancelled.
    QString getInput() const { return input; }

public slots:
    void slotPressOK();

private:
    QHBoxLayout* buttonLayout;
    QVBoxLayout* mainLayout;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QLabel* promptLabel;
    QLineEdit* passwordEdit;
    bool canceled = true;
    QString input;
};
