#include "desktop/shell/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "base/logging.h"
#include "ovrededup/protocol/cancel_signal.h"

namespace {

// The handler may only write to the pipe; the loop does the rest.
std::atomic<int> writeEnd{-1};

void onQuitSignal(int)
{
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = 'q';
        ssize_t ignored = ::write(fd, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        OVRE_LOG_WARN("no pipe for the quit signals: %m");
        return;
    }
    readEnd_.reset(fds[0]);
    writeEnd.store(fds[1]);
    notifier_ = new QSocketNotifier(readEnd_.get(), QSocketNotifier::Read, this);
    connect(notifier_, SIGNAL(activated(int)), this, SLOT(slotSignalled()));

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    Protocol::CancelSignal::install();
    Protocol::CancelSignal::endOnOutsideTerm(fds[1]);
}

QuitSignals::~QuitSignals()
{
    if (!readEnd_.valid()) {
        return;
    }
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    Protocol::CancelSignal::endOnOutsideTerm(-1);
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
}

void QuitSignals::slotSignalled()
{
    char buffer[16];
    while (::read(readEnd_.get(), buffer, sizeof buffer) > 0) {
    }
    OVRE_LOG_INFO("quit on a signal");
    QCoreApplication::quit();
}
