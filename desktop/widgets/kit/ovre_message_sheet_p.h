#pragma once
// The message sheet's parts and its layout rules.

#include <QMessageBox>
#include <QObject>

#include "desktop/widgets/kit/ovre_message_sheet.h"
#include "desktop/widgets/kit/sheet_loop.h"

class OvreMessageSheetPrivate : public QObject {
public:
    OvreMessageSheetPrivate(OvreMessageSheet* sheet, OvreMessageSheet::MessageType type);

    void setIconPixmap(const QPixmap& pixmap);
    void setStandardButtons(QDialogButtonBox::StandardButtons buttons);
    QPushButton* button(QDialogButtonBox::StandardButton which) const;
    void setIcon(QMessageBox::Icon icon);
    // 480, or the parent's width less 40 when that is below 520 (logical pixels).
    int getPreferredWidth() const;
    void buildLayout();

    OvreMessageSheet* sheet;
    MessageLabel* label;
    MessageLabel* informativeLabel = nullptr;
    QLabel* iconLabel;
    OvreMessageSheet::MessageType type;
    QDialogButtonBox* buttonBox;
    SheetLoop loop;
    int clickedButton = 0;

private:
    void styleButtons();
};
