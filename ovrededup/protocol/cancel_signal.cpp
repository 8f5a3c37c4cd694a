#include "ovrededup/protocol/cancel_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "base/logging.h"
#include "base/proc/signal.h"

namespace Protocol {
namespace CancelSignal {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

std::atomic<int> gPending{0};
std::atomic<int> gWakeRead{-1};
std::atomic<int> gWakeWrite{-1};
// A signal from outside the process arrived; and, once the program ends on
// one, where to say so and that every phase from then on is cancelled.
std::atomic<int> gFromOutside{0};
std::atomic<int> gEndWrite{-1};
std::atomic<int> gEnding{0};
// SIGINT and SIGHUP have our handler.
std::atomic<int> gTakesQuitSignals{0};
std::once_flag gInstallOnce;
bool gInstalled = false;

// A full pipe already wakes its reader; nothing to do then.
void poke(int fd)
{
    if (fd >= 0) {
        const char byte = 'T';
        (void)!write(fd, &byte, 1);
    }
}

void onSignal(int, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    gPending.store(1);
    if (!OVRE::Backup::signalFromThisProcess(info)) {
        gFromOutside.store(1);
        const int endFd = gEndWrite.load();
        if (endFd >= 0) {
            gEnding.store(1);
            poke(endFd);
        }
    }
    poke(gWakeWrite.load());
    errno = savedErrno;
}

// SA_RESTART: a signal that only cancels must not fail the calls it lands in.
bool catchSignal(int signum)
{
    struct sigaction action = {};
    action.sa_sigaction = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    return sigaction(signum, &action, nullptr) == 0;
}

// Ctrl-C and a hang-up, which a program that ends on them takes itself.
const int kQuitSignals[] = {SIGINT, SIGHUP};

void installOnce()
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        PROTO_LOG("failed to create cancel pipe: %m");
        return;
    }
    gWakeRead.store(fds[0]);
    gWakeWrite.store(fds[1]);

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, nullptr) != 0) {
        PROTO_LOG("failed to ignore SIGPIPE: %m");
    }

    if (!catchSignal(SIGTERM)) {
        PROTO_LOG("failed to install SIGTERM handler: %m");
        return;
    }
    gInstalled = true;
}

}  // namespace

bool install()
{
    std::call_once(gInstallOnce, installOnce);
    return gInstalled;
}

int wakeFd()
{
    return gWakeRead.load();
}

bool isPending()
{
    return gPending.load() != 0 || ending();
}

bool takePending()
{
    const bool had = gPending.exchange(0) != 0;
    return had || ending();
}

void clearPending()
{
    drainWake();
    gPending.store(0);
}

void endOnOutsideSignals(int fd)
{
    gEndWrite.store(fd);
    if (fd < 0) {
        if (gTakesQuitSignals.exchange(0) != 0) {
            for (int signum : kQuitSignals) {
                signal(signum, SIG_DFL);
            }
        }
        return;
    }
    if (install() && gTakesQuitSignals.exchange(1) == 0) {
        for (int signum : kQuitSignals) {
            if (!catchSignal(signum)) {
                PROTO_LOG("failed to install the handler of signal %d: %m", signum);
            }
        }
    }
    if (gFromOutside.load() != 0) {
        // It came before anyone listened: it still counts.
        gEnding.store(1);
        poke(fd);
    }
}

bool takes(int signum)
{
    if (signum == SIGTERM) {
        return install();
    }
    return (signum == SIGINT || signum == SIGHUP) && gTakesQuitSignals.load() != 0;
}

bool ending()
{
    return gEnding.load() != 0;
}

void drainWake()
{
    const int fd = gWakeRead.load();
    if (fd < 0) {
        return;
    }
    char buf[64];
    while (read(fd, buf, sizeof(buf)) > 0) {
    }
}

}  // namespace CancelSignal
}  // namespace Protocol
