#pragma once
// The local help page of the interface language (or the English one), read
// from "help/<folder>/varnel.html" beside the program while the window is built.

#include <QDialog>
#include <QString>

class QTextBrowser;
class QVBoxLayout;

class HelpWindow : public QDialog {
    Q_OBJECT

public:
    HelpWindow();

    // The page shown; empty when none could be read.
    QString pagePath() const { return pagePath_; }
    QTextBrowser* browser() const { return textBrowser; }

private:
    QTextBrowser* textBrowser;
    QVBoxLayout* layout;
    QString pagePath_;
};
