#pragma once
// A GUI test program that crashes must end at once. Left alone, the helpers
// it started (stand-in servers, the web engine's processes, Varnel, vantry)
// outlive it and keep the test runner's output pipes open, and the runner
// waits for its time-out. The mains call guardTestRun() first: the process
// forks, the child returns and runs the tests, and the parent stays behind as
// the guard. The guard adopts every process the run leaves behind (it is the
// child subreaper), ends them all once the run has ended, however it ended,
// and then ends as the run did: the same exit code, or the same signal.
//
// Under a debugger the guard stays out of the way (the run is the process
// being debugged); a run started by another guarded run is not guarded twice.

#include <execinfo.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/proc_children.h"
#include "support_qt/asan.h"

namespace ovre_test {

namespace crash_guard_detail {

constexpr const char* kGuardedMark = "OVRE_TEST_RUN_GUARDED";
inline pid_t runPid = -1;

inline bool underDebugger()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            return std::atoi(line.c_str() + 10) != 0;
        }
    }
    return false;
}

inline void forwardToRun(int sig)
{
    if (runPid > 0) {
        kill(runPid, sig);
    }
}

// Ends every child of the guard: the run's orphans, and theirs in turn as
// each one's parent goes.
inline void endLeftovers()
{
    for (;;) {
        const std::vector<TestSupport::ChildProc> children = TestSupport::childProcesses();
        if (children.empty()) {
            return;
        }
        for (const TestSupport::ChildProc& child : children) {
            kill(child.pid, SIGKILL);
        }
        for (const TestSupport::ChildProc& child : children) {
            while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

// The guard ends as the run did; a run killed by a signal gets that signal
// passed on, without a core file of the guard.
[[noreturn]] inline void endAsTheRunDid(int status)
{
    if (WIFEXITED(status)) {
        _exit(WEXITSTATUS(status));
    }
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    std::fprintf(stderr, "test program ended by signal %d (%s); its leftover processes were ended\n", sig,
                 strsignal(sig));
    std::fflush(stderr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

[[noreturn]] inline void guard()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        ::signal(sig, forwardToRun);
    }
    int status = 0;
    while (waitpid(runPid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = 0;
            break;
        }
    }
    endLeftovers();
    endAsTheRunDid(status);
}

#ifndef OVRE_TEST_ASAN
// Writes the crashing thread's stack to stderr, then dies of the signal as
// before. AddressSanitizer builds print their own report instead.
inline void printStackAndDie(int sig)
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    const char header[] = "\ntest program crashed; stack:\n";
    (void)!write(STDERR_FILENO, header, sizeof(header) - 1);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    ::signal(sig, SIG_DFL);
    raise(sig);
}

inline void printStackOnCrash()
{
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside the handler
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        ::signal(sig, printStackAndDie);
    }
}
#else
inline void printStackOnCrash() {}
#endif

}  // namespace crash_guard_detail

inline void guardTestRun()
{
    namespace d = crash_guard_detail;
    if (std::getenv(d::kGuardedMark) != nullptr || d::underDebugger()) {
        return;
    }
    setenv(d::kGuardedMark, "1", 1);
    const pid_t guardPid = getpid();
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    d::runPid = fork();
    if (d::runPid < 0) {
        std::perror("fork of the guarded test run");
        return;  // run unguarded
    }
    if (d::runPid > 0) {
        d::guard();
    }
    // The run: it ends with its guard, should the guard be killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != guardPid) {
        _exit(1);
    }
    d::printStackOnCrash();
}

}  // namespace ovre_test
