#include "desktop/shell/dialog_frame.h"

#include <QDialog>
#include <QIcon>

#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/strtable.h"

namespace {
const int kAppNameEntry = 150;
const int kProgramIconImage = 63;
}  // namespace

void setUpShellDialog(QDialog* dialog)
{
    dialog->setWindowTitle(StrTable::LoadStr(kAppNameEntry));
    dialog->setWindowIcon(QIcon(DPIinfo::getInstance()->getScaledPixmap(kProgramIconImage)));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}
