#pragma once
// The program's name, what it does, its version, the maker's terms and
// privacy links and the notice line.

#include <QDialog>

class AboutWindow : public QDialog {
    Q_OBJECT

public:
    static const char kVersion[];
    static const char kNoticeYear[];

    AboutWindow();
};
