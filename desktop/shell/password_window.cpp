/*
 * Builds the password dialog with a bold prompt, a masked entry, and OK and Cancel buttons. OK
 * stores the entry and clears the cancelled flag before closing. Cancel, the close button and
 * Escape only close the dialog, so the flag stays set and the input stays empty.
 */
#include "desktop/shell/password_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/shell/dialog_frame.h"
#include "desktop/widgets/kit/dpi_info.h"
#include "desktop/widgets/kit/strtable.h"

namespace {
const int kOkStyle = 2;
const int kCancelStyle = 3;
}  // namespace

PassWordWindow::PassWordWindow()
    : QDialog(nullptr),
      buttonLayout(new QHBoxLayout()),
      mainLayout(new QVBoxLayout(this)),
      okButton(new QPushButton(QStringLiteral("OK"))),
      cancelButton(new QPushButton(QStringLiteral("Cancel"))),
      promptLabel(new QLabel()),
      passwordEdit(new QLineEdit())
{
    setUpShellDialog(this);
    const DPIinfo* dpi = DPIinfo::getInstance();
    // The prompt is rich text of our own; the entry is a fixed table text.
    promptLabel->setTextFormat(Qt::RichText);
    // The table text is escaped because the label reads rich text, so markup in a translation
    // shows as plain characters.
    promptLabel->setText(QStringLiteral("<b><font size=4>") + StrTable::LoadStr(kStrEnterPassword).toHtmlEscaped() +
                         QStringLiteral("</font></b>"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    okButton->setStyleSheet(dpi->getScaledStyleSheet(dpi->getOrigStyleSheet(kOkStyle, 0)));
    cancelButton->setStyleSheet(dpi->getScaledStyleSheet(dpi->getOrigStyleSheet(kCancelStyle, 0)));
    // The default button, so Enter in the entry presses OK.
    okButton->setDefault(true);
    setStyleSheet(dpi->getScaledStyleSheet(QStringLiteral("color: #505A64; background-color: white")));

    buttonLayout->addWidget(okButton);
    buttonLayout->addWidget(cancelButton);
    mainLayout->addWidget(promptLabel);
    mainLayout->addWidget(passwordEdit);
    mainLayout->addLayout(buttonLayout);
    // Only a starting size; the layout keeps the dialog at least large enough for its contents.
    resize(250, 50);

    connect(cancelButton, SIGNAL(clicked(bool)), this, SLOT(close()));
    connect(okButton, SIGNAL(clicked(bool)), this, SLOT(slotPressOK()));
}

void PassWordWindow::slotPressOK()
{
    // Set before close(), so the caller sees the result as soon as exec() returns.
    canceled = false;
    input = passwordEdit->text();
    close();
}
