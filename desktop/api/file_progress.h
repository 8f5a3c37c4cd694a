#pragma once
// The copy manager's progress sink: turns the restore's byte counts into whole
// percentages and re-emits everything as signals. Within one copy the
// percentage never falls. It lives on the GUI thread;
// update, raiseError and closeProgress are called on the copy's pool thread,
// so the signals reach the GUI queued. The counters are shared with slotCancel
// on the GUI thread and stay under one lock.

#include <mutex>
#include <string>

#include <QObject>
#include <QString>

#include "desktop/api/copy_progress.h"

class FileProgress : public QObject, public CopyProgress {
    Q_OBJECT

public:
    FileProgress();
    ~FileProgress() override;

    // Always true: progress never stops a copy, cancel is separate.
    bool update(const std::string& path, qint64 size, qint64 done, qint64 total) override;
    void raiseError(const QString& text, OVRE::Backup::ErrorCode code) override;
    // 100 unless a percentage of 100 was already sent, then clear counters.
    void closeProgress() override;
    // Clears the counters without a signal.
    void resetProgress();

signals:
    void sigUpdateValue(int current);
    void sigCopyError(QString error_string, int error_code);

public slots:
    // Clears the counters and raises SIGTERM in the process: the running
    // restore, or the next phase of the copy, ends as cancelled.
    void slotCancel();

private:
    void clearLocked();

    std::mutex lock_;
    std::string currentPath_;
    qint64 entryMark_ = 0;
    qint64 runningTotal_ = 0;
    int percent_ = 0;
};
