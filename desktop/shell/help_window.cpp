/*
 * Builds a 700 by 500 dialog that shows the help page as rich text in a text browser, with links
 * opening outside it.
 */
#include "desktop/shell/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

#include "desktop/shell/core/help_page.h"
#include "desktop/shell/dialog_frame.h"

HelpWindow::HelpWindow() : QDialog(nullptr), textBrowser(new QTextBrowser()), layout(new QVBoxLayout(this))
{
    setUpShellDialog(this);
    resize(700, 500);

    const QString path = helpPagePath();
    // Pictures of the page are found beside it.
    textBrowser->setSearchPaths(QStringList() << QFileInfo(path).absolutePath());
    QFile page(path);
    // If the page is missing or unreadable, the browser stays empty and pagePath_ is not set.
    if (page.open(QIODevice::ReadOnly)) {
        textBrowser->setOpenExternalLinks(true);
        QTextStream in(&page);
        in.setCodec("UTF-8");
        textBrowser->setText(in.readAll());
        pagePath_ = path;
    }
    layout->addWidget(textBrowser);
}
