// Child processes started for real: /bin/sh commands stand in for the helpers.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/proc/proc_util.h"
#include "base/proc/subprocess.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/proc_children.h"

using namespace OVRE::Backup;
using TestSupport::childProcesses;

namespace {

using Clock = std::chrono::steady_clock;

SubProcess shell(const std::string& script)
{
    return SubProcess(std::vector<std::string>{"/bin/sh", "-c", script});
}

// Reads up to the end of the pipe.
std::string readAll(PipeFile* pipe)
{
    std::string out;
    char buf[256];
    size_t n;
    while ((n = SubProcess::readPipe(buf, 1, sizeof(buf), pipe)) > 0) {
        out.append(buf, n);
    }
    return out;
}

// What a command started with callNoWait writes to descriptor `fd`, and its status.
std::string runNoWait(SubProcess& proc, int fd, std::set<int> keep, int& status)
{
    int p[2];
    EXPECT_EQ(0, pipe(p));
    EXPECT_EQ(fd, dup2(p[1], fd));
    close(p[1]);
    keep.insert(fd);
    const int pid = proc.callNoWait(keep);
    close(fd);
    std::string out = TestSupport::readToEnd(p[0]);
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    return out;
}

// What each open descriptor of `pid` points at, by number.
std::map<int, std::string> openDescriptors(int pid)
{
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    std::map<int, std::string> links;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        return links;
    }
    while (dirent* entry = readdir(d)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink((dir + "/" + entry->d_name).c_str(), target, sizeof(target));
        if (n > 0) {
            links[atoi(entry->d_name)] = std::string(target, static_cast<size_t>(n));
        }
    }
    closedir(d);
    return links;
}

// The name /proc gives the socket under `fd`.
std::string socketName(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? "socket:[" + std::to_string(st.st_ino) + "]" : "no socket";
}

struct EchoHelper {
    int pid = -1;
    PipeFile* pipe = nullptr;
    bool echoed = false;
};

// `rounds` cats from each of `threads` threads at once, each left running
// once it has echoed a text of its own: one on another's socket would not.
std::vector<EchoHelper> startEchoHelpers(int threads, int rounds)
{
    std::vector<EchoHelper> helpers(static_cast<size_t>(threads * rounds));
    std::vector<std::thread> starters;
    for (int t = 0; t < threads; ++t) {
        starters.emplace_back([t, rounds, &helpers] {
            for (int round = 0; round < rounds; ++round) {
                EchoHelper& h = helpers[static_cast<size_t>(t * rounds + round)];
                SubProcess proc(std::vector<std::string>{"/bin/cat"});
                proc.setEnv("ROUND", std::to_string(round));
                h.pid = proc.callPipeOpen(&h.pipe);
                if (h.pid <= 0) {
                    continue;
                }
                const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(round);
                std::string back(text.size(), '\0');
                h.echoed = SubProcess::writePipe(text.data(), 1, text.size(), h.pipe) == text.size() &&
                           SubProcess::readPipe(&back[0], 1, back.size(), h.pipe) == back.size() && back == text;
            }
        });
    }
    for (std::thread& th : starters) {
        th.join();
    }
    return helpers;
}

// Gives the helper its end-of-file and waits, without reaping, until it has
// exited by itself before the close collects it: the close's half-second poll
// is no measure of how soon a loaded machine runs the helper.
int closeAfterItsExit(PipeFile* pipe, int pid)
{
    EXPECT_EQ(0, shutdown(SubProcess::getReadFD(pipe), SHUT_WR));
    siginfo_t info = {};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    return SubProcess::callPipeClose(pipe, pid);
}

}  // namespace

TEST(SubProcess, MissingProgramStillGivesAPidThatExitsWith127)
{
    TestSupport::LogTail log;
    SubProcess proc("/nonexistent/helper");
    PipeFile* pipe = nullptr;
    const int pid = proc.callPipeOpen(&pipe);
    ASSERT_GT(pid, 0);
    ASSERT_NE(nullptr, pipe);
    char c;
    EXPECT_EQ(0u, SubProcess::readPipe(&c, 1, 1, pipe));
    EXPECT_TRUE(feof(pipe->stream));
    const int status = SubProcess::callPipeClose(pipe, pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(127, WEXITSTATUS(status));
    EXPECT_TRUE(log.has("execv [/nonexistent/helper] failed, No such file or directory"));
    EXPECT_TRUE(childProcesses().empty());
}

TEST(SubProcess, PipeCarriesBothWaysAndHelperThatExitsOnEofIsCollected)
{
    SubProcess proc = shell("read line; echo \"got $line\"; cat >/dev/null; exit 3");
    PipeFile* pipe = nullptr;
    const int pid = proc.callPipeOpen(&pipe);
    ASSERT_GT(pid, 0);
    const char text[] = "hello\n";
    EXPECT_EQ(strlen(text), SubProcess::writePipe(text, 1, strlen(text), pipe));
    EXPECT_EQ(0, SubProcess::flushPipe(pipe));
    char buf[16] = {};
    EXPECT_EQ(10u, SubProcess::readPipe(buf, 1, 10, pipe));
    EXPECT_EQ("got hello\n", std::string(buf, 10));
    // Our end is closed on exec: other programs we start do not hold it.
    EXPECT_EQ(FD_CLOEXEC, fcntl(SubProcess::getReadFD(pipe), F_GETFD) & FD_CLOEXEC);

    const int status = closeAfterItsExit(pipe, pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(3, WEXITSTATUS(status));
    EXPECT_TRUE(childProcesses().empty());
}

TEST(SubProcess, HelperThatIgnoresEofGetsSigtermAndIsReaped)
{
    struct Case {
        const char* script;
        const char* expectLine;
        bool mayEndOnSigterm;
    };
    const Case cases[] = {
        {"exec sleep 30", "waitpid [", true},
        // SIGTERM ignored: SIGKILL follows, and no zombie stays either way.
        {"trap '' TERM; exec sleep 30", "ignores SIGTERM, sending SIGKILL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TestSupport::LogTail log;
        SubProcess proc = shell(c.script);
        PipeFile* pipe = nullptr;
        const int pid = proc.callPipeOpen(&pipe);
        ASSERT_GT(pid, 0);
        const auto start = Clock::now();
        const int status = SubProcess::callPipeClose(pipe, pid);
        const auto took = Clock::now() - start;
        // It waits its poll, but not for the helper's own end 30 s later,
        // however slow the machine.
        EXPECT_GE(took, std::chrono::milliseconds(400));
        EXPECT_LT(took, std::chrono::seconds(25));
        if (c.mayEndOnSigterm && status != -1) {
            // A child that dies of the SIGTERM before the check after it is
            // reaped there, and its status is the answer.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        } else {
            EXPECT_EQ(-1, status);
            EXPECT_TRUE(log.has(c.expectLine));
        }
        EXPECT_EQ("", TestSupport::procState(pid));
        EXPECT_TRUE(childProcesses().empty());
    }
}

TEST(SubProcess, CloseWithoutPipeOrPid)
{
    EXPECT_EQ(-1, SubProcess::callPipeClose(nullptr, -1));
    EXPECT_EQ(-1, SubProcess::callPipeClose(nullptr, 0));
    EXPECT_EQ(0u, SubProcess::readPipe(nullptr, 1, 1, nullptr));
    EXPECT_EQ(0u, SubProcess::writePipe("x", 1, 1, nullptr));
    EXPECT_EQ(0, SubProcess::flushPipe(nullptr));
    EXPECT_EQ(-1, SubProcess::getReadFD(nullptr));
}

TEST(SubProcess, WriteToHelperThatHasGoneFailsWithoutSigpipe)
{
    // The default action of SIGPIPE would end this test program.
    struct sigaction dfl = {}, old;
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &old);

    SubProcess proc = shell("exit 0");
    PipeFile* pipe = nullptr;
    const int pid = proc.callPipeOpen(&pipe);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    const std::string block(1 << 16, 'x');
    size_t written = 0;
    for (int i = 0; i < 8 && written == block.size() * static_cast<size_t>(i); ++i) {
        written += SubProcess::writePipe(block.data(), 1, block.size(), pipe);
    }
    EXPECT_LT(written, block.size() * 8);
    EXPECT_EQ(EPIPE, errno);
    SubProcess::callPipeClose(pipe, -1);
    sigaction(SIGPIPE, &old, nullptr);
}

TEST(SubProcess, ChildStartsInRootWithRecordedVariablesOnTopOfInherited)
{
    SubProcess proc = shell("pwd; printf '%s|%s|%s|' \"$K\" \"${EMPTY-unset}\" \"$HOME\"");
    proc.setEnv("K", "1");
    proc.setEnv("K", "2");
    proc.setEnv("EMPTY", "");
    PipeFile* pipe = nullptr;
    const int pid = proc.callPipeOpen(&pipe);
    ASSERT_GT(pid, 0);
    const char* home = getenv("HOME");
    EXPECT_EQ("/\n2||" + std::string(home ? home : "") + "|", readAll(pipe));
    const int status = SubProcess::callPipeClose(pipe, pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SubProcess, HelperErrorGoesToDevNullAndOnlyItsSocketStaysOpen)
{
    SubProcess proc = shell("readlink /proc/self/fd/2; ls /proc/self/fd | tr '\\n' ' '");
    PipeFile* pipe = nullptr;
    const int pid = proc.callPipeOpen(&pipe);
    ASSERT_GT(pid, 0);
    // ls itself holds 0, 1, 2 and the folder it reads (3).
    EXPECT_EQ("/dev/null\n0 1 2 3 ", readAll(pipe));
    SubProcess::callPipeClose(pipe, pid);
}

TEST(SubProcess, NoWaitKeepsTheKeptDescriptorAndClosesTheRest)
{
    const int kept = 57;
    const int leaked = 58;
    // An inheritable descriptor that is not kept must not reach the child.
    ASSERT_EQ(leaked, dup2(STDERR_FILENO, leaked));
    // bash: dash redirects only descriptors below 10.
    SubProcess proc(std::vector<std::string>{"/bin/bash", "-c",
                                             "for fd in 0 1 2; do readlink /proc/$$/fd/$fd >&57; done;"
                                             "[ -e /proc/self/fd/58 ] && echo leaked >&57; echo done >&57"});
    int status = 0;
    const std::string out = runNoWait(proc, kept, {}, status);
    close(leaked);
    EXPECT_EQ("/dev/null\n/dev/null\n/dev/null\ndone\n", out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(SubProcess, NoWaitMissingProgramExitsWith127)
{
    SubProcess proc("/nonexistent/worker");
    const int pid = proc.callNoWait({});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(127, WEXITSTATUS(status));
}

TEST(SubProcess, CommandLineQuotesEveryArgument)
{
    SubProcess proc(std::vector<std::string>{"/bin/tool", "a\"b"});
    EXPECT_EQ("\"/bin/tool\" \"a\\\"b\"", proc.getCmdline());
    proc.addArgList("c d", "", static_cast<const char*>(nullptr));
    proc.addFormatArg("--n=%d", 7);
    proc.addArgList(static_cast<const char*>(nullptr), static_cast<const char*>(nullptr));
    EXPECT_EQ("\"/bin/tool\" \"a\\\"b\" \"c d\" \"\" \"--n=7\"", proc.getCmdline());
}

TEST(SubProcess, PrintEnvNamesEveryVariableAndMasksSecretValues)
{
    struct Case {
        const char* name;
        const char* value;
        bool shown;
    };
    const Case cases[] = {
        {"LANG", "en_US.utf8", true},
        {"VEVADUVOR_AUTH_URL", "https://auth.example/v3", true},
        {"VEVADUVOR_ACCESS_KEY", "ak-6e1f0c2b", false},
        {"VEVADUVOR_SECRET_KEY", "sk-93ad71fe", false},
        {"VEVADUVOR_PREAUTHTOKEN", "tok-4b8e2d10", false},
        {"db_password", "pw-77c1e9", false},
        {"api_key", "lower-5a9d3", false},
    };
    SubProcess proc("/bin/true");
    for (const Case& c : cases) {
        proc.setEnv(c.name, c.value);
    }
    TestSupport::LogTail log;
    proc.printEnv();
    const std::string lines = log.mine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::string::npos, lines.find(std::string("env: ") + c.name + "="));
        EXPECT_EQ(c.shown, lines.find(c.value) != std::string::npos);
    }
}

TEST(SubProcess, LaunchLinesAreWrittenByTheParent)
{
    TestSupport::LogTail log;
    SubProcess proc(std::vector<std::string>{"/bin/true", "one"});
    const int pid = proc.callNoWait({});
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(log.has("launch command:"));
    EXPECT_TRUE(log.has("arg[1] = [one]"));
}

// Helpers started from several threads at once: each must hold only its own
// socket, or a sibling's end-of-file would never come and its close would
// have to terminate it. All are looked at while all run, so that a leaked
// descriptor is still there to be seen.
TEST(SubProcess, ConcurrentStartsFromSeveralThreads)
{
    std::vector<EchoHelper> helpers = startEchoHelpers(8, 6);
    const auto unstarted = std::remove_if(helpers.begin(), helpers.end(),
                                          [](const EchoHelper& h) { return h.pid <= 0; });
    EXPECT_EQ(0, helpers.end() - unstarted) << "helpers that did not start";
    helpers.erase(unstarted, helpers.end());

    std::map<std::string, std::string> owner;  // socket -> whose end it is
    std::vector<std::map<int, std::string>> fds;
    std::vector<std::string> ownEnds;
    for (const EchoHelper& h : helpers) {
        EXPECT_TRUE(h.echoed) << h.pid;
        owner[socketName(SubProcess::getReadFD(h.pipe))] = "our end for " + std::to_string(h.pid);
        fds.push_back(openDescriptors(h.pid));
        ownEnds.push_back(fds.back().count(0) ? fds.back()[0] : std::string());
        const std::string& own = ownEnds.back();
        EXPECT_EQ(0u, own.rfind("socket:[", 0)) << h.pid << " reads from " << own;
        EXPECT_TRUE(owner.emplace(own, "the end of " + std::to_string(h.pid)).second) << own << " is " << owner[own];
    }
    for (size_t i = 0; i < helpers.size(); ++i) {
        // cat opens nothing of its own: 0 and 1 are its end of the pair, 2 /dev/null.
        const std::string& own = ownEnds[i];
        const std::map<int, std::string> expected = {{0, own}, {1, own}, {2, "/dev/null"}};
        EXPECT_EQ(expected, fds[i]) << helpers[i].pid;
        std::string others;
        for (const auto& fd : fds[i]) {
            if (fd.second != own && owner.count(fd.second)) {
                others += " " + std::to_string(fd.first) + "=" + owner[fd.second];
            }
        }
        EXPECT_EQ("", others) << helpers[i].pid << " holds the socket of another";
    }

    for (const EchoHelper& h : helpers) {
        const int status = closeAfterItsExit(h.pipe, h.pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << h.pid << " status " << status;
    }
    EXPECT_TRUE(childProcesses().empty());
}

TEST(Process, LivenessAndSignals)
{
    EXPECT_TRUE(Process::isAlive(getpid()));
    // Init belongs to root: alive even where it may not be signalled.
    errno = 1234;
    EXPECT_TRUE(Process::isAlive(1));
    EXPECT_EQ(1234, errno);
    bool alive = false;
    EXPECT_TRUE(Process::isAlive(1, "ignored", alive));
    EXPECT_TRUE(alive);
    std::string cmd = "kept";
    EXPECT_FALSE(Process::getProcCmd(getpid(), cmd));
    EXPECT_EQ("kept", cmd);
    EXPECT_EQ(static_cast<int>(getpid()), Process::getPid());

    SubProcess proc(std::vector<std::string>{"/bin/sleep", "30"});
    const int pid = proc.callNoWait({});
    ASSERT_GT(pid, 0);
    TestSupport::LogTail log;
    EXPECT_TRUE(Process::safeKillProc(pid, "sleep", SIGTERM));
    EXPECT_TRUE(log.has("kill process ["));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    // Gone: true at once, nothing sent, nothing logged.
    TestSupport::LogTail after;
    EXPECT_TRUE(Process::safeKillProc(pid, "sleep", SIGTERM));
    EXPECT_FALSE(after.has("kill process"));
    EXPECT_FALSE(Process::isAlive(pid));
    EXPECT_FALSE(Process::KillProc(pid, SIGTERM));
}

TEST(Process, AnOwnGroupEndsWithWhatItStartedEvenAsUnreapedOrphans)
{
    // The child starts a grandchild in the background and waits: the pair
    // stands for the worker and a storage helper.
    SubProcess proc(std::vector<std::string>{"/bin/sh", "-c", "/bin/sleep 30 & wait"});
    proc.setOwnProcessGroup();
    const int pid = proc.callNoWait({});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(pid, getpgid(pid));
    EXPECT_TRUE(Process::groupRunning(pid));
    EXPECT_NE(getpgid(0), pid) << "we stay in our own group";

    ASSERT_EQ(0, kill(-pid, SIGKILL));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    // The grandchild is reaped by whoever adopted it, or stays a zombie where
    // no one does: either way nothing of the group runs any more.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Process::groupRunning(pid) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(Process::groupRunning(pid));
    EXPECT_FALSE(Process::groupRunning(pid + 1000000)) << "a group that never was";
}
