#include "base/proc/signal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

// Reads the action of `sig`, lets `change` compute new flags from the old
// ones, and installs the action with them.
template <typename Change>
bool changeFlags(int sig, int& oldFlags, Change change)
{
    struct sigaction action;
    if (sigaction(sig, nullptr, &action) != 0) {
        OVRE_LOG_ERR("sigaction get org failed: %m");
        return false;
    }
    oldFlags = action.sa_flags;
    action.sa_flags = change(action.sa_flags);
    if (sigaction(sig, &action, nullptr) != 0) {
        OVRE_LOG_ERR("sigaction set flags failed: %m");
        return false;
    }
    return true;
}

}  // namespace

bool signalHandlerSet(int sig, void (*handler)(int))
{
    if (sig <= 32) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        const int rc = pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        if (rc != 0) {
            errno = rc;
            OVRE_LOG_ERR("sigprocmask [%d]: %m", sig);
            return false;
        }
    }
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(sig, &action, nullptr) != 0) {
        OVRE_LOG_ERR("sigaction [%d]: %m", sig);
        return false;
    }
    return true;
}

bool signalHandlerSetFlags(int sig, int flags)
{
    int old = 0;
    return changeFlags(sig, old, [flags](int) { return flags; });
}

bool signalHandlerAddFlags(int sig, int flags, int& oldFlags)
{
    return changeFlags(sig, oldFlags, [flags](int old) { return old | flags; });
}

bool signalHandlerRemoveFlags(int sig, int flags, int& oldFlags)
{
    return changeFlags(sig, oldFlags, [flags](int old) { return old & ~flags; });
}

bool signalFromThisProcess(const siginfo_t* info)
{
    // Codes up to 0 mark a signal a process sent; only then is si_pid its sender.
    return info != nullptr && info->si_code <= 0 && info->si_pid == getpid();
}

}  // namespace Backup
}  // namespace OVRE
