#pragma once
// The keyword box of the browse page. Return searches with the typed keyword
// and the advanced settings last applied; the button at its left opens the
// advanced filter menu.

#include <QLineEdit>

#include "desktop/shell/core/data_entry.h"

class FileFilterMenu;
class OvreIconButton;

class FileFilterBar : public QLineEdit {
    Q_OBJECT

public:
    explicit FileFilterBar(QWidget* parent = nullptr);

    void setMenu(FileFilterMenu* menu);
    void setEncrypted(bool encrypted);
    void setValid(bool valid);

public slots:
    void slotKeywordChange();
    void slotCheckValid(const DataEntry& entry);

private:
    OvreIconButton* advancedBtn;
    FileFilterMenu* filterMenu = nullptr;
    bool encrypted = false;
};
