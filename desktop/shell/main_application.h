#pragma once
// The program's QApplication. The first command-line argument and every
// open-file event of the desktop become an open request on the signal bus,
// exactly as if the user had chosen the target in the open dialog.

#include <QApplication>
#include <QString>

class MainApplication : public QApplication {
    Q_OBJECT

public:
    MainApplication(int& argc, char** argv);

    bool event(QEvent* e) override;
    // Sends the open request for `path`: a ".bkpi" file stands for its folder;
    // an empty path is ignored.
    void openDB(const QString& path);

signals:
    void sigOpenDB(QString path);
};
