#include "desktop/api/file_progress.h"

#include <csignal>

#include "ovrededup/protocol/cancel_signal.h"

CopyProgress::~CopyProgress() = default;

FileProgress::FileProgress() : QObject(nullptr) {}

FileProgress::~FileProgress() = default;

bool FileProgress::update(const std::string& path, qint64 /*size*/, qint64 done, qint64 total)
{
    int value = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (path != currentPath_) {
            // A new entry: its first report is usually 0 bytes, which repeats
            // the current percentage.
            currentPath_ = path;
            runningTotal_ += done;
            entryMark_ = 0;
        } else {
            runningTotal_ += done - entryMark_;
            entryMark_ = done;
        }
        percent_ = 100;
        if (total > 0) {
            percent_ = static_cast<int>(runningTotal_ * 100 / total);
        }
        value = percent_;
        // The counters stay until the copy ends (closeProgress, a cancel or
        // the next copy): the restore repeats its last report after the total
        // is reached, and counting it afresh would send the percentage back.
    }
    emit sigUpdateValue(value);
    return true;
}

void FileProgress::raiseError(const QString& text, OVRE::Backup::ErrorCode code)
{
    emit sigCopyError(text, static_cast<int>(code));
}

void FileProgress::closeProgress()
{
    bool finish = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        finish = percent_ < 100;
        clearLocked();
    }
    if (finish) {
        emit sigUpdateValue(100);
    }
}

void FileProgress::resetProgress()
{
    std::lock_guard<std::mutex> guard(lock_);
    clearLocked();
}

void FileProgress::slotCancel()
{
    resetProgress();
    // The handler only records the cancel: without it SIGTERM would end the program.
    Protocol::CancelSignal::install();
    raise(SIGTERM);
}

void FileProgress::clearLocked()
{
    currentPath_.clear();
    entryMark_ = 0;
    runningTotal_ = 0;
    percent_ = 0;
}
