#pragma once
// The child processes of this process as /proc shows them, zombies included:
// a test that starts helpers checks that none is left behind.

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

struct ChildProc {
    int pid;
    char state;  // 'Z' for a zombie
};

inline std::vector<ChildProc> childProcesses()
{
    std::vector<ChildProc> out;
    DIR* dir = opendir("/proc");
    if (!dir) {
        return out;
    }
    const int self = static_cast<int>(getpid());
    while (dirent* entry = readdir(dir)) {
        const int pid = atoi(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) {
            continue;
        }
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        const std::string::size_type close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        char state = '?';
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == self) {
            out.push_back({pid, state});
        }
    }
    closedir(dir);
    return out;
}

// "Z" when pid is a zombie, "" when it is gone, else its state letter.
inline std::string procState(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) {
        return std::string();
    }
    const std::string::size_type close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? std::string("?") : stat.substr(close + 2, 1);
}

// A short-lived child sends `signo` to this process, as another program
// (kill, the desktop session) would, and is reaped. False when it could not.
inline bool sendFromAnotherProcess(int signo)
{
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        _exit(kill(getppid(), signo) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace TestSupport
