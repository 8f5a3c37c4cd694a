/*
 * Turns quit signals into an event-loop quit through a self-pipe. The handler writes to the write
 * end, a socket notifier watches the read end, and the slot drains the pipe and quits.
 */
#include "desktop/shell/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "base/logging.h"
#include "ovrededup/protocol/cancel_signal.h"

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    // Non-blocking, so the draining read stops on an empty pipe; without a pipe no handler is
    // installed here.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        OVRE_LOG_WARN("no pipe for the quit signals: %m");
        return;
    }
    readEnd_.reset(fds[0]);
    writeEnd_.reset(fds[1]);
    notifier_ = new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, SIGNAL(activated(int)), this, SLOT(slotSignalled()));
    // The handler only writes to the pipe; the loop does the rest.
    Protocol::CancelSignal::endOnOutsideSignals(writeEnd_.get());
}

QuitSignals::~QuitSignals()
{
    if (writeEnd_.valid()) {
        Protocol::CancelSignal::endOnOutsideSignals(-1);
    }
}

void QuitSignals::slotSignalled()
{
    char buffer[16];
    // Every byte is read, so the notifier does not fire again for signals already handled.
    while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
    }
    OVRE_LOG_INFO("quit on a signal");
    QCoreApplication::quit();
}
