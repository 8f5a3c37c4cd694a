#include "base/proc/proc_util.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

bool existsNow(int pid)
{
    const int saved = errno;
    const bool gone = kill(pid, 0) != 0 && errno == ESRCH;
    errno = saved;
    return !gone;
}

}  // namespace

bool Process::isAlive(int pid)
{
    return existsNow(pid);
}

bool Process::isAlive(int pid, const std::string& /*cmd*/, bool& alive)
{
    alive = existsNow(pid);
    return true;
}

bool Process::getProcCmd(int /*pid*/, std::string& /*cmd*/)
{
    return false;
}

bool Process::safeKillProc(int pid, const std::string& /*cmd*/, int sig)
{
    if (!existsNow(pid)) {
        return true;
    }
    return KillProc(pid, sig);
}

bool Process::KillProc(int pid, int sig)
{
    OVRE_LOG_DEBUG("kill process [%u], signal: [%d]", static_cast<unsigned>(pid), sig);
    return kill(pid, sig) == 0;
}

int Process::getPid()
{
    return static_cast<int>(getpid());
}

}  // namespace Backup
}  // namespace OVRE
