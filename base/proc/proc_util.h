#pragma once
// Liveness and signals of other processes, as the stop of the worker uses them.

#include <string>

namespace OVRE {
namespace Backup {

class Process {
public:
    // kill(pid, 0): alive unless it fails with ESRCH, so a process of another
    // user counts as alive. errno is kept.
    static bool isAlive(int pid);
    // Sets `alive` as above and returns true; `cmd` is not used.
    static bool isAlive(int pid, const std::string& cmd, bool& alive);
    // This platform cannot read another process's command line: false.
    static bool getProcCmd(int pid, std::string& cmd);
    // True at once for a process that is gone; otherwise whether the signal
    // was sent. `cmd` is not used.
    static bool safeKillProc(int pid, const std::string& cmd, int sig);
    static bool KillProc(int pid, int sig);
    // Whether a process of the group is still running: a zombie that no one
    // reaps (an orphan where init does not reap) has ended and does not count.
    static bool groupRunning(int pgid);
    static int getPid();
};

}  // namespace Backup
}  // namespace OVRE
