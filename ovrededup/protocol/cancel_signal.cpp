#include "ovrededup/protocol/cancel_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "base/logging.h"

namespace Protocol {
namespace CancelSignal {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

std::atomic<int> gPending{0};
std::atomic<int> gWakeRead{-1};
std::atomic<int> gWakeWrite{-1};
std::once_flag gInstallOnce;
bool gInstalled = false;

void onTerm(int)
{
    const int savedErrno = errno;
    gPending.store(1);
    const int fd = gWakeWrite.load();
    if (fd >= 0) {
        const char byte = 'T';
        // A full pipe already wakes the loop; nothing to do then.
        (void)!write(fd, &byte, 1);
    }
    errno = savedErrno;
}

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

    struct sigaction term = {};
    term.sa_handler = onTerm;
    sigemptyset(&term.sa_mask);
    term.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &term, nullptr) != 0) {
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
    return gPending.load() != 0;
}

bool takePending()
{
    return gPending.exchange(0) != 0;
}

void clearPending()
{
    drainWake();
    gPending.store(0);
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
