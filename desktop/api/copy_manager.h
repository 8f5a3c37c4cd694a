#pragma once
// Runs the copy of one backed-up entry as one task on Qt's global thread
// pool while the GUI thread shows the progress sheet. The program makes one
// manager, on the GUI thread, and hands it the signal bus: the manager's
// signals go out to the bus and the bus's cancel comes in, connected by
// signature, so this library needs nothing of the user interface.
//
// Bus signals used: sigUpdateValue(int), sigProgressCancel(),
// sigStartCopy(QString), sigRaiseError(QString, int).

#include <QObject>
#include <QString>

#include "desktop/api/backup_file.h"
#include "desktop/api/file_progress.h"

class CopyManager : public QObject {
    Q_OBJECT

public:
    explicit CopyManager(QObject* parent = nullptr, QObject* bus = nullptr);
    ~CopyManager() override;

    FileProgress* progress() { return &progress_; }

signals:
    void sigStartCopy(QString file_name);

public slots:
    // Starts the copy task, announces the copy (the progress sheet runs its
    // own event loop inside that emission), then waits for the task to end.
    void slotProcessCopy(QString path, BackupFile file, bool isOverWrite);

private:
    FileProgress progress_;
};
