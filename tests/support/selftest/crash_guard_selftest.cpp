// The crash guard of the GUI test mains: however a run ends, the guarded
// program ends with it at once, as it did, and no process the run left
// behind keeps the output pipe open or stays alive.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support_qt/asan.h"

namespace {

struct Ended {
    std::string output;
    int status = 0;
    bool eof = false;
};

// Runs the probe with its output on a pipe and reads until the pipe ends;
// a pipe still open after a minute means something was left holding it.
Ended runProbe(const char* how, int n)
{
    Ended ended;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe: " << errno;
        return ended;
    }
    const pid_t probe = fork();
    if (probe == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const std::string number = std::to_string(n);
        execl(OVRE_CRASH_GUARD_PROBE, OVRE_CRASH_GUARD_PROBE, how, number.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    pollfd readable{pipeFds[0], POLLIN, 0};
    char buffer[256];
    while (poll(&readable, 1, 60000) > 0) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got <= 0) {
            ended.eof = got == 0;
            break;
        }
        ended.output.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    if (!ended.eof) {
        kill(probe, SIGKILL);
    }
    waitpid(probe, &ended.status, 0);
    return ended;
}

TEST(CrashGuard, TheProgramEndsAsItsRunDidAndTakesItsLeftoversAlong)
{
    struct Case {
        const char* how;
        int n;
    };
    std::vector<Case> cases = {{"exit", 0}, {"exit", 3}, {"signal", SIGKILL}};
#ifndef OVRE_TEST_ASAN
    cases.push_back({"signal", SIGSEGV});  // AddressSanitizer would report it as a finding
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.n));
        const Ended ended = runProbe(c.how, c.n);
        ASSERT_TRUE(ended.eof) << "the output pipe stayed open";
        if (std::string(c.how) == "exit") {
            ASSERT_TRUE(WIFEXITED(ended.status));
            EXPECT_EQ(WEXITSTATUS(ended.status), c.n);
        } else {
            ASSERT_TRUE(WIFSIGNALED(ended.status));
            EXPECT_EQ(WTERMSIG(ended.status), c.n);
        }
        int child = 0;
        ASSERT_EQ(std::sscanf(ended.output.c_str(), "child %d", &child), 1) << ended.output;
        EXPECT_EQ(kill(child, 0), -1) << "the run's child " << child << " still runs";
        EXPECT_EQ(errno, ESRCH);
    }
}

}  // namespace
