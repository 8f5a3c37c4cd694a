#pragma once
// Ctrl-C in the terminal that started the program (SIGINT), the terminal
// going away (SIGHUP), and a SIGTERM that another process sends (`kill`, the
// end of the desktop session) quit the event loop like closing the window
// does, so the controller stops and the scratch folder, which may hold
// restored data, is removed. Each also cancels a running copy, which then
// leaves nothing half-written. A SIGTERM the program raises itself stays the
// copy's cancel (cancel_signal.h tells the two apart).

#include <QObject>

#include "base/unique_fd.h"

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; one object for the program's life.
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

private slots:
    void slotSignalled();

private:
    OVRE::Backup::UniqueFd readEnd_;
    OVRE::Backup::UniqueFd writeEnd_;
    QSocketNotifier* notifier_ = nullptr;
};
