/*
 * Sets up the keyword line edit with the advanced button drawn inside its left edge. Both are
 * enabled only for a listing that exists, has no damaged share, has a path and is not marked
 * encrypted. Return hands the typed text to the attached menu, which stores it and emits the
 * filter. Path and version changes from the global connector recheck whether the bar is usable.
 */
#include "desktop/widgets/filter_bar.h"

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/filter_menu.h"
#include "desktop/widgets/filter_style.h"
#include "desktop/widgets/kit/ovre_icon_button.h"
#include "desktop/widgets/logical_size.h"

FileFilterBar::FileFilterBar(QWidget* parent) : QLineEdit(parent), advancedBtn(new OvreIconButton(8))
{
    setFixedHeight(logicalPx(28));
    setFixedWidth(logicalPx(212));
    // The text starts right of the advanced button.
    setStyleSheet(scaledSheet(QString(kLineEditStyle) + QString("QLineEdit {padding-left: %1px;}").arg(34)));
    advancedBtn->setObjectName("advancedBtn");
    advancedBtn->setParent(this);
    advancedBtn->setHoverIcon(9);
    advancedBtn->setPressIcon(10);
    advancedBtn->setCursor(Qt::ArrowCursor);
    advancedBtn->setStyleSheet(scaledStyle(11));
    advancedBtn->setFixedSize(logicalPx(34), logicalPx(24));
    advancedBtn->move(logicalPx(1), logicalPx(3));
    // Starts disabled until a path or version change reports a usable listing.
    setValid(false);

    connect(this, SIGNAL(returnPressed()), this, SLOT(slotKeywordChange()));
    GlobalConnector* bus = GlobalConnector::getInstance();
    connect(bus, SIGNAL(sigPathChanged(DataEntry)), this, SLOT(slotCheckValid(DataEntry)));
    connect(bus, SIGNAL(sigVersionChanged(DataEntry)), this, SLOT(slotCheckValid(DataEntry)));
}

void FileFilterBar::setMenu(FileFilterMenu* menu)
{
    filterMenu = menu;
    advancedBtn->setMenu(menu);
}

void FileFilterBar::setEncrypted(bool isEncrypted)
{
    // Only read on the next path or version change; the enabled state is left as it is here.
    encrypted = isEncrypted;
}

void FileFilterBar::setValid(bool valid)
{
    setEnabled(valid);
    advancedBtn->setEnabled(valid);
}

void FileFilterBar::slotKeywordChange()
{
    if (filterMenu != nullptr) {
        filterMenu->setKeyWord(text());
    }
}

void FileFilterBar::slotCheckValid(const DataEntry& entry)
{
    const ListFileResult& listing = entry.fileResult;
    setValid(!encrypted && listing.exists && !listing.shareDamaged && !listing.path.isEmpty());
}
