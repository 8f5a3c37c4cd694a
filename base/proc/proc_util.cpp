/*
 * Checks whether processes and process groups still exist, and sends signals. The probes use kill
 * with signal 0, which tests existence without delivering anything, and keep errno as it was.
 * groupRunning first asks the kernel whether any member of the group exists, then scans /proc for
 * a member that is not a zombie.
 */
#include "base/proc/proc_util.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

bool existsNow(int pid)
{
    const int saved = errno;
    // Only ESRCH means gone; EPERM means the process exists under another user, so it counts as
    // alive.
    const bool gone = kill(pid, 0) != 0 && errno == ESRCH;
    errno = saved;
    return !gone;
}

// "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses.
bool runsInGroup(const char* pid, int pgid)
{
    std::ifstream in(std::string("/proc/") + pid + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) {
        return false;
    }
    // The last ')' ends comm. For example, "12 (a) b) S 1 12" leaves " S 1 12": state S, ppid 1,
    // group 12.
    const std::string::size_type close = stat.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream rest(stat.substr(close + 1));
    char state = '?';
    int ppid = 0;
    int group = 0;
    rest >> state >> ppid >> group;
    // A failed parse leaves rest false; Z and X are ended processes.
    return rest && group == pgid && state != 'Z' && state != 'X';
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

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
        // A process that is already gone counts as success.
        return true;
    }
    return KillProc(pid, sig);
}

bool Process::KillProc(int pid, int sig)
{
    OVRE_LOG_DEBUG("kill process [%u], signal: [%d]", static_cast<unsigned>(pid), sig);
    return kill(pid, sig) == 0;
}

bool Process::groupRunning(int pgid)
{
    const int saved = errno;
    // A negative pid addresses the whole group.
    const bool none = kill(-pgid, 0) != 0 && errno == ESRCH;
    errno = saved;
    if (none) {
        return false;
    }
    std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc) {
        // Without /proc the kernel's answer that members exist is all there is, so the group
        // counts as running.
        return true;
    }
    while (const dirent* entry = readdir(proc.get())) {
        // atoi gives 0 for names that are not pids, such as "." or "self", so those are skipped.
        if (atoi(entry->d_name) > 0 && runsInGroup(entry->d_name, pgid)) {
            return true;
        }
    }
    return false;
}

int Process::getPid()
{
    return static_cast<int>(getpid());
}

}  // namespace Backup
}  // namespace OVRE
