#include "desktop/api/copy_manager.h"

#include <QSemaphore>
#include <QThreadPool>

#include "ovrededup/protocol/cancel_signal.h"

CopyManager::CopyManager(QObject* parent, QObject* bus) : QObject(parent)
{
    // From now on a cancel outside a restore phase is recorded, never fatal.
    Protocol::CancelSignal::install();
    if (!bus) {
        return;
    }
    connect(&progress_, SIGNAL(sigUpdateValue(int)), bus, SIGNAL(sigUpdateValue(int)));
    connect(bus, SIGNAL(sigProgressCancel()), &progress_, SLOT(slotCancel()));
    connect(this, SIGNAL(sigStartCopy(QString)), bus, SIGNAL(sigStartCopy(QString)));
    connect(&progress_, SIGNAL(sigCopyError(QString, int)), bus, SIGNAL(sigRaiseError(QString, int)));
}

CopyManager::~CopyManager() = default;

void CopyManager::slotProcessCopy(QString path, BackupFile file, bool isOverWrite)
{
    // A cancel left over from an earlier copy does not belong to this one.
    Protocol::CancelSignal::clearPending();
    progress_.resetProgress();
    QSemaphore finished;
    CopyProgress* sink = &progress_;
    // The task refers to `file` in place: this slot returns only after it ended.
    QThreadPool::globalInstance()->start([path, isOverWrite, &file, sink, &finished] {
        file.copy(path, isOverWrite, sink);
        finished.release();
    });
    emit sigStartCopy(file.getName());
    finished.acquire();
}
