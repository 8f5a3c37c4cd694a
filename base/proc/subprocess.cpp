#include "base/proc/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <new>

#include "base/filelog.h"
#include "base/logging.h"
#include "base/read_full.h"
#include "base/unique_fd.h"

extern char** environ;

namespace OVRE {
namespace Backup {

struct SubProcessPrivate {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    bool ownGroup = false;
};

namespace {

// Polls of a closing helper: 100 times 5 ms, about half a second.
constexpr int kExitPolls = 100;
constexpr useconds_t kExitPollSleepUs = 5000;

// A step of the child's preparation that failed; the parent logs it.
enum ChildStep : int { STEP_CHDIR = 1, STEP_DEVNULL = 2, STEP_DUP2 = 3, STEP_EXEC = 4 };
struct ChildReport {
    int step;
    int fd;
    int err;
};

// Everything the child needs, built before the fork: after it the child may
// not allocate.
struct LaunchPlan {
    std::vector<std::string> envStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::vector<int> keep;  // sorted; the report pipe stays open up to exec
    int redirectFd = -1;    // becomes descriptors 0 and 1 (the helper's socket)
    int closeFd = -1;       // our end of the socket, not for the child
    int reportFd = -1;
    int maxFd = 1024;  // the close loop's end where close_range is missing
    bool ownGroup = false;
};

bool isKept(const LaunchPlan& plan, int fd)
{
    return std::binary_search(plan.keep.begin(), plan.keep.end(), fd);
}

// The child side. Only async-signal-safe calls from here to exec.
void report(const LaunchPlan& plan, int step, int fd, int err)
{
    const ChildReport r = {step, fd, err};
    (void)!write(plan.reportFd, &r, sizeof(r));
}

void closeFrom(int low, int high, int maxFd)
{
    if (low > high) {
        return;
    }
    if (close_range(static_cast<unsigned>(low), static_cast<unsigned>(high), 0) == 0) {
        return;
    }
    for (int fd = low; fd <= high && fd < maxFd; ++fd) {
        close(fd);
    }
}

[[noreturn]] void runChild(const LaunchPlan& plan)
{
    // Handlers of the parent must not run here, and the helper starts with
    // every signal at its default and none blocked, so that SIGTERM ends it.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction sa;
        if (sigaction(sig, nullptr, &sa) != 0 || sa.sa_handler == SIG_DFL) {
            continue;
        }
        if (sa.sa_handler != SIG_IGN || sig == SIGPIPE) {
            struct sigaction dfl = {};
            dfl.sa_handler = SIG_DFL;
            sigaction(sig, &dfl, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (plan.ownGroup) {
        setpgid(0, 0);
    }

    if (plan.closeFd >= 0) {
        close(plan.closeFd);
    }
    if (plan.redirectFd >= 0) {
        for (int fd = 0; fd <= 1; ++fd) {
            if (dup2(plan.redirectFd, fd) < 0) {
                report(plan, STEP_DUP2, fd, errno);
                _exit(127);
            }
        }
    }
    if (chdir("/") != 0) {
        report(plan, STEP_CHDIR, -1, errno);
    }
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull < 0) {
        report(plan, STEP_DEVNULL, -1, errno);
        _exit(127);
    }
    for (int fd = 0; fd <= 2; ++fd) {
        if (!isKept(plan, fd) && devnull != fd && dup2(devnull, fd) < 0) {
            report(plan, STEP_DUP2, fd, errno);
            _exit(127);
        }
    }
    // Kept descriptors are kept through exec, whatever flag they were opened with.
    for (int fd : plan.keep) {
        if (fd != plan.reportFd) {
            fcntl(fd, F_SETFD, 0);
        }
    }
    int low = 3;
    for (int fd : plan.keep) {
        if (fd >= low) {
            closeFrom(low, fd - 1, plan.maxFd);
            low = fd + 1;
        }
    }
    closeFrom(low, INT_MAX, plan.maxFd);

    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    report(plan, STEP_EXEC, -1, errno);
    _exit(127);
}

bool isEnvName(const std::string& name)
{
    return !name.empty() && name.find('=') == std::string::npos && name.find('\0') == std::string::npos;
}

// The inherited environment with the recorded variables on top.
void buildEnvironment(const std::map<std::string, std::string>& recorded, LaunchPlan& plan)
{
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* eq = strchr(*entry, '=');
        const std::string name = eq ? std::string(*entry, static_cast<size_t>(eq - *entry)) : std::string(*entry);
        if (recorded.count(name) == 0) {
            plan.envStore.emplace_back(*entry);
        }
    }
    for (const auto& var : recorded) {
        if (!isEnvName(var.first)) {
            OVRE_LOG_ERR("bad env name [%s]", printable(var.first).c_str());
            continue;
        }
        plan.envStore.push_back(var.first + "=" + var.second);
    }
    for (std::string& text : plan.envStore) {
        plan.envp.push_back(&text[0]);
    }
    plan.envp.push_back(nullptr);
}

bool buildPlan(const SubProcessPrivate& d, std::set<int> keep, LaunchPlan& plan)
{
    if (d.arguments.empty() || d.arguments[0].empty()) {
        OVRE_LOG_ERR("empty command");
        return false;
    }
    for (const std::string& arg : d.arguments) {
        plan.argv.push_back(const_cast<char*>(arg.c_str()));
    }
    plan.argv.push_back(nullptr);
    buildEnvironment(d.environment, plan);
    plan.ownGroup = d.ownGroup;
    plan.keep.assign(keep.begin(), keep.end());
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        plan.maxFd = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    }
    return true;
}

void logLaunch(const LaunchPlan& plan)
{
    OVRE_LOG_DEBUG("launch command:");
    for (size_t i = 0; plan.argv[i]; ++i) {
        OVRE_LOG_DEBUG("arg[%d] = [%s]", static_cast<int>(i), plan.argv[i]);
    }
}

void logChildFailure(const ChildReport& r, const LaunchPlan& plan)
{
    errno = r.err;
    switch (r.step) {
    case STEP_CHDIR:
        OVRE_LOG_ERR("chdir to / failed %m");
        break;
    case STEP_DEVNULL:
        OVRE_LOG_ERR("open /dev/null failed, %m");
        break;
    case STEP_DUP2:
        OVRE_LOG_ERR("dup2(%d) failed, %m", r.fd);
        if (r.fd == 0) {
            errno = r.err;
            OVRE_LOG_ERR("dup2 %d failed, %m", r.fd);
        }
        break;
    case STEP_EXEC:
        OVRE_LOG_ERR("execv [%s] failed, %m", plan.argv[0]);
        break;
    default:
        break;
    }
}

// The report pipe's write end, never one of 0, 1, 2 (the child replaces those).
bool openReportPipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        OVRE_LOG_ERR("create pipe failed, %m");
        return false;
    }
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    if (writeEnd.get() < 3) {
        const int moved = fcntl(writeEnd.get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0) {
            OVRE_LOG_ERR("create pipe failed, %m");
            return false;
        }
        writeEnd.reset(moved);
    }
    return true;
}

// Forks and runs the child; the parent waits only until the child has
// executed the program or reported why it could not.
int startChild(LaunchPlan& plan)
{
    UniqueFd readEnd, writeEnd;
    if (!openReportPipe(readEnd, writeEnd)) {
        return -1;
    }
    plan.reportFd = writeEnd.get();
    plan.keep.insert(std::upper_bound(plan.keep.begin(), plan.keep.end(), plan.reportFd), plan.reportFd);
    logLaunch(plan);

    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = fork();
    if (pid == 0) {
        runChild(plan);
    }
    const int forkErrno = errno;
    if (pid > 0 && plan.ownGroup) {
        // Also here: the owner may signal the group before the child runs.
        setpgid(pid, pid);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    writeEnd.reset();
    if (pid < 0) {
        errno = forkErrno;
        OVRE_LOG_ERR("fork failed, %m");
        return -1;
    }
    ChildReport r;
    while (readFull(readEnd.get(), &r, sizeof(r)) == static_cast<long long>(sizeof(r))) {
        logChildFailure(r, plan);
    }
    return static_cast<int>(pid);
}

// waitpid without hanging: the child's pid when it has ended, 0 while it
// runs, -1 on an error; interrupted calls are repeated.
pid_t pollChild(int pid, int& status)
{
    pid_t r;
    do {
        r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    return r;
}

pid_t pollChildFor(int pid, int& status, int polls)
{
    for (int i = 0; i < polls; ++i) {
        const pid_t r = pollChild(pid, status);
        if (r != 0) {
            return r;
        }
        usleep(kExitPollSleepUs);
    }
    return 0;
}

// A child that outlived SIGTERM: another half second, then SIGKILL, which it
// cannot ignore; it is waited for so that no zombie stays.
void reapStubborn(int pid)
{
    int status = 0;
    if (pollChildFor(pid, status, kExitPolls) != 0) {
        return;
    }
    OVRE_LOG_ERR("child [%d] ignores SIGTERM, sending SIGKILL", pid);
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// A child started for a pipe that we could not set up: it sees end-of-file.
void reapAbandoned(int pid)
{
    const int saved = errno;
    SubProcess::callPipeClose(nullptr, pid);
    errno = saved;
}

bool nameHoldsSecret(const std::string& name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(toupper(c)); });
    for (const char* word : {"KEY", "SECRET", "TOKEN", "PASS"}) {
        if (upper.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

SubProcess::SubProcess(const std::list<std::string>& args) : d_(new SubProcessPrivate)
{
    d_->arguments.assign(args.begin(), args.end());
}

SubProcess::SubProcess(const std::vector<std::string>& args) : d_(new SubProcessPrivate)
{
    d_->arguments = args;
}

SubProcess::SubProcess(const std::string& program) : d_(new SubProcessPrivate)
{
    d_->arguments.push_back(program);
}

SubProcess::SubProcess(const char* program) : SubProcess(std::string(program ? program : "")) {}

SubProcess::~SubProcess() = default;

void SubProcess::addArg(const std::string& arg)
{
    d_->arguments.push_back(arg);
}

void SubProcess::addArgList(const char* first, ...)
{
    va_list args;
    va_start(args, first);
    for (const char* arg = first; arg; arg = va_arg(args, const char*)) {
        d_->arguments.emplace_back(arg);
    }
    va_end(args);
}

void SubProcess::addFormatArg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    d_->arguments.push_back(vstringf(format, args));
    va_end(args);
}

void SubProcess::setEnv(const std::string& name, const std::string& value)
{
    d_->environment[name] = value;
}

void SubProcess::setOwnProcessGroup()
{
    d_->ownGroup = true;
}

std::string SubProcess::getCmdline() const
{
    std::string line;
    for (const std::string& arg : d_->arguments) {
        if (!line.empty()) {
            line += ' ';
        }
        line += '"';
        for (char c : arg) {
            if (c == '"') {
                line += '\\';
            }
            line += c;
        }
        line += '"';
    }
    return line;
}

void SubProcess::printEnv() const
{
    for (const auto& var : d_->environment) {
        const bool masked = nameHoldsSecret(var.first) && !var.second.empty();
        const std::string text = var.first + "=" + (masked ? std::string("********") : var.second);
        OVRE_LOG_ERR("env: %s", text.c_str());
    }
}

int SubProcess::callNoWait(const std::set<int>& keep)
{
    LaunchPlan plan;
    if (!buildPlan(*d_, keep, plan)) {
        return -1;
    }
    return startChild(plan);
}

int SubProcess::callPipeOpen(PipeFile** out)
{
    if (!out) {
        OVRE_LOG_ERR("bad parameter: no pipe to fill");
        return -1;
    }
    LaunchPlan plan;
    if (!buildPlan(*d_, {0, 1}, plan)) {
        return -1;
    }
    // Close-on-exec from the start: a helper that another thread starts
    // meanwhile must not hold our socket, or ours would never see end-of-file.
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        OVRE_LOG_ERR("create pipe failed, %m");
        return -1;
    }
    UniqueFd ours(sv[0]), theirs(sv[1]);
    plan.closeFd = ours.get();
    plan.redirectFd = theirs.get();
    const int pid = startChild(plan);
    if (pid < 0) {
        return -1;
    }
    theirs.reset();

    PipeFile* file = new (std::nothrow) PipeFile;
    if (!file) {
        OVRE_LOG_ERR("create pipe file io failed");
        ours.reset();
        reapAbandoned(pid);
        return -1;
    }
    const int before = errno;
    file->stream = fdopen(ours.get(), "w+");
    if (!file->stream) {
        OVRE_LOG_ERR("fdopen failed, %m");
        OVRE_LOG_ERR("create file io failed");
        delete file;
        ours.reset();
        reapAbandoned(pid);
        return -1;
    }
    ours.release();
    errno = before;
    setvbuf(file->stream, nullptr, _IONBF, 0);
    *out = file;
    return pid;
}

int SubProcess::callPipeClose(PipeFile* file, int pid)
{
    if (file) {
        if (file->stream) {
            fclose(file->stream);
        }
        delete file;
    }
    // 0 and below would wait for children that are not this helper.
    if (pid <= 0) {
        return -1;
    }
    int status = 0;
    pid_t r = pollChildFor(pid, status, kExitPolls);
    if (r == pid) {
        return status;
    }
    if (r < 0) {
        return -1;
    }
    kill(pid, SIGTERM);
    r = pollChild(pid, status);
    if (r == pid) {
        return status;
    }
    OVRE_LOG_ERR("waitpid [%d] return [%d]", pid, static_cast<int>(r));
    if (r == 0) {
        reapStubborn(pid);
    }
    return -1;
}

size_t SubProcess::readPipe(void* buf, size_t size, size_t count, PipeFile* file)
{
    if (!file || !file->stream || size == 0) {
        return 0;
    }
    clearerr(file->stream);
    return fread(buf, size, count, file->stream);
}

size_t SubProcess::writePipe(const void* buf, size_t size, size_t count, PipeFile* file)
{
    if (!file || !file->stream || size == 0) {
        return 0;
    }
    size_t total;
    if (__builtin_mul_overflow(size, count, &total)) {
        errno = EINVAL;
        return 0;
    }
    // The stream is unbuffered, so writing to its descriptor is what fwrite
    // would do, but with MSG_NOSIGNAL: a helper that has gone gives EPIPE
    // here instead of a SIGPIPE that ends the program.
    const int fd = fileno(file->stream);
    const char* data = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < total) {
        ssize_t n = send(fd, data + done, total - done, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            n = write(fd, data + done, total - done);
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done / size;
}

int SubProcess::flushPipe(PipeFile* file)
{
    if (!file || !file->stream) {
        return 0;
    }
    return fflush(file->stream);
}

int SubProcess::getReadFD(PipeFile* file)
{
    if (!file || !file->stream) {
        return -1;
    }
    return fileno(file->stream);
}

}  // namespace Backup
}  // namespace OVRE
