#pragma once
// The program's message box as a sheet: the application's picture, a rich-text
// message and up to three buttons, run modally inside the window.

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include "desktop/widgets/kit/ovre_sheet.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class MessageLabel;
class OvreMessageSheetPrivate;

class OvreMessageSheet : public OvreSheet {
    Q_OBJECT

public:
    // The kind of sheet; it picks the buttons. Any other value (the type is
    // fixed to int, so every int is one): no buttons and no picture.
    enum MessageType : int {
        TypeWait = 0,         // no buttons
        TypeInformation = 1,  // "OK"
        TypeError = 2,        // "OK"
        TypeConfirm = 3,      // "OK", "Cancel"
        TypeOverwrite = 4,    // "Skip", "Overwrite", "Cancel"
    };

    // What exec returns and getClickedButton reports for each button.
    static constexpr int kOkOrSkip = QDialogButtonBox::Ok;
    static constexpr int kOverwrite = QDialogButtonBox::Save;
    static constexpr int kCancel = QDialogButtonBox::Discard;

    // `parent` must not be null: the sheet's width follows the parent's.
    OvreMessageSheet(MessageType type, QWidget* parent);
    OvreMessageSheet(MessageType type, const QString& text, QWidget* parent);
    ~OvreMessageSheet() override;

    // The message, rich text allowed; names and paths in it must come escaped.
    void setText(const QString& text);
    void setInformativeText(const QString& text);
    QPushButton* button(QMessageBox::StandardButton which) const;
    void setDefaultButton(QPushButton* which);

    // Shows the sheet and waits for `done`; -1 at once when it already waits.
    int exec();
    // The standard-button value of the last button clicked, 0 if none was.
    int getClickedButton() const;

signals:
    void finished(int ret);

public slots:
    void done(int ret);
    void quit();
    void buttonClick(QAbstractButton* which);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OvreMessageSheetPrivate* d;
};
