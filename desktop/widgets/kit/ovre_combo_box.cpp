#include "desktop/widgets/kit/ovre_combo_box.h"

#include <QStyledItemDelegate>

#include "desktop/widgets/kit/dpi_info.h"

namespace {
constexpr int kDropDownHeight = 28;
}  // namespace

OvreComboBox::OvreComboBox(QWidget* parent) : QComboBox(parent)
{
    DPIinfo* info = DPIinfo::getInstance();
    setStyleSheet(info->getScaledStyleSheet(info->getOrigStyleSheet(13, 0) + info->getOrigStyleSheet(14, 0)));
    // The default delegate of a styled combo box ignores the QListView::item rules.
    setItemDelegate(new QStyledItemDelegate(this));
    // The drop-down picture is 28 px tall; a box sized by its font alone
    // would cut it and the text.
    setMinimumHeight(static_cast<int>(kDropDownHeight * info->getDPI()));
}
