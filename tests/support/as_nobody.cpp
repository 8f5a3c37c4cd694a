/*
 * Runs test code with fewer rights when the test process is root. The fork helpers run a drop step
 * in a child, then the body, and send the resulting text back through a pipe, which the parent
 * drains before reaping the child. ActingAsNobody changes only the effective ids, for the whole
 * process and while it lives. Without root every drop step does nothing.
 */
#include "support/as_nobody.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace TestSupport {

namespace {

std::string dropRights()
{
    if (geteuid() != 0) {
        return std::string();
    }
    // Supplementary groups and the group id go first, because once the uid is 65534 the process
    // may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyGid) != 0 || setuid(kNobodyUid) != 0) {
        return std::string("dropping to uid 65534 failed: ") + strerror(errno);
    }
    return std::string();
}

// Effective and permitted: the child cannot take it back.
std::string dropChownRight()
{
    if (geteuid() != 0) {
        return std::string();
    }
    // Version 3 with pid 0 reads the calling thread's sets; CAP_CHOWN is bit 0, so it lives in the
    // first word.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return std::string("capget failed: ") + strerror(errno);
    }
    data[0].effective &= ~(1u << CAP_CHOWN);
    data[0].permitted &= ~(1u << CAP_CHOWN);
    if (syscall(SYS_capset, &header, data) != 0) {
        return std::string("dropping CAP_CHOWN failed: ") + strerror(errno);
    }
    return std::string();
}

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    // Loops because a pipe write may take only part of the text; an interrupted write is retried,
    // and any other failure drops the rest.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR) {
            return;
        }
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
}

// Forks; the child runs `drop`, then `body` when `drop` gave no message, and
// hands back what it got.
std::string runInChild(const std::function<std::string()>& drop, const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "fork failed";
    }
    // The child closes the read end and leaves through _exit, so exit handlers and static
    // destructors copied from the parent do not run.
    if (pid == 0) {
        close(fds[0]);
        std::string result = drop();
        if (result.empty()) {
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("exception: ") + e.what();
            }
        }
        writeAll(fds[1], result);
        _exit(0);
    }
    // Closing the parent's write end lets read see end of file once the child exits. The pipe is
    // drained before waitpid, so a long message cannot leave the child blocked.
    close(fds[1]);
    std::string result;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) != 0) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        result.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A crash or a non-zero exit is added to whatever text arrived, so even an empty message then
    // counts as a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result += " (child ended abnormally, status " + std::to_string(status) + ")";
    }
    return result;
}

}  // namespace

std::string runAsNobody(const std::function<std::string()>& body)
{
    return runInChild(dropRights, body);
}

std::string runAsRootWithoutChown(const std::function<std::string()>& body)
{
    return runInChild(dropChownRight, body);
}

// glibc hands seteuid and setegid to every thread of the process.
ActingAsNobody::ActingAsNobody() : wasRoot_(geteuid() == 0)
{
    if (wasRoot_) {
        // The group changes first, while the effective uid is still 0 and allowed to change it.
        ok_ = setegid(kNobodyGid) == 0 && seteuid(kNobodyUid) == 0;
    }
}

ActingAsNobody::~ActingAsNobody()
{
    // The uid comes back first, since setting the group to 0 again needs root.
    if (wasRoot_ && (seteuid(0) != 0 || setegid(0) != 0)) {
        std::abort();  // the rest of the run would test something else
    }
}

void handToNobody(const std::string& path)
{
    // Without root the path is left as it is.
    if (geteuid() == 0 && chown(path.c_str(), kNobodyUid, kNobodyGid) != 0) {
        throw std::runtime_error("chown to 65534 failed: " + path);
    }
}

}  // namespace TestSupport
