/*
 * Shares a fixed pool of helper clients among a list of jobs. A used flag per pool index marks a
 * client as taken from the job's start until it is done or failed. execRequest checks that the
 * pool is idle, then execJobList starts jobs on free clients and polls the running jobs' read
 * descriptors. It advances each ready job, frees its client and drops it from running when it
 * ends, and stops at the first failure. Afterwards closeAllUsedClient closes any client still
 * waiting on a reply. Errors go through setError; the boolean results report whether the run
 * itself worked.
 */
#include "backup/agent_client_dispatcher.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "base/error_code.h"
#include "base/logging.h"

// The dispatcher's lines: "file:line text\n", without the process id.
#define DISPATCH_LOG(fmt, ...) filelog(LOG_PRIO_ERR, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

namespace OVRE {
namespace Backup {

namespace {

// The wait re-arms every 30 seconds until a reply, a failure or a cancel.
constexpr int kWaitSec = 30;

}  // namespace

AgentClientDispatcher::AgentClientDispatcher() = default;

// used is built from clients.size() and depends on clients being declared before it, which makes
// clients initialised first.
AgentClientDispatcher::AgentClientDispatcher(std::vector<std::shared_ptr<AgentClient>> pool,
                                             std::function<bool()> cancel)
    : clients(std::move(pool)), cancelHook(std::move(cancel)), used(clients.size(), false)
{
}

AgentClientDispatcher::~AgentClientDispatcher()
{
    closeAllUsedClient();
}

void AgentClientDispatcher::setAgentClient(const std::vector<std::shared_ptr<AgentClient>>& pool)
{
    clients = pool;
    // Shrinking the pool drops the flags of removed indexes along with them.
    used.resize(clients.size(), false);
}

void AgentClientDispatcher::setCancel(std::function<bool()> cancel)
{
    cancelHook = std::move(cancel);
}

// Refuses a pool that still holds taken clients, since their unread replies would mix with the new
// run.
bool AgentClientDispatcher::isValid() const
{
    if (hasUsedClient()) {
        DISPATCH_LOG("Error: not all agent client is free\n");
        setError(ERR_GENERAL);
        return false;
    }
    for (const auto& client : clients) {
        if (!client || !client->isConnected()) {
            DISPATCH_LOG("Error: client is not connected\n");
            setError(ERR_GENERAL);
            return false;
        }
        const int fd = client->getFileDescriptor();
        if (fd < 0) {
            DISPATCH_LOG("Error: client fd [%d] < 0\n", fd);
            setError(ERR_GENERAL);
            return false;
        }
    }
    return true;
}

bool AgentClientDispatcher::hasUsedClient() const
{
    // Scans the flags linearly, so cost grows with the pool size.
    return std::find(used.begin(), used.end(), true) != used.end();
}

bool AgentClientDispatcher::hasFreeClient() const
{
    return std::find(used.begin(), used.end(), false) != used.end();
}

std::list<int> AgentClientDispatcher::getAgentFds() const
{
    std::list<int> fds;
    for (const auto& client : clients) {
        fds.push_back(client ? client->getFileDescriptor() : -1);
    }
    return fds;
}

int AgentClientDispatcher::getFreeClient()
{
    // Takes the lowest free index and marks it taken in one step, so two calls never return the
    // same client.
    for (size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) {
            used[i] = true;
            return static_cast<int>(i);
        }
    }
    setError(ERR_GENERAL);
    DISPATCH_LOG("no free client to send request\n");
    return -1;
}

bool AgentClientDispatcher::setFreeClient(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= used.size()) {
        DISPATCH_LOG("bad client index: %d\n", index);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    used[static_cast<size_t>(index)] = false;
    return true;
}

bool AgentClientDispatcher::setUsedClient(int index)
{
    // Refuses a client that is already taken, since another job may own it.
    if (index < 0 || static_cast<size_t>(index) >= used.size()) {
        DISPATCH_LOG("bad client index: %d\n", index);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (used[static_cast<size_t>(index)]) {
        DISPATCH_LOG("client already used, index: %d\n", index);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    used[static_cast<size_t>(index)] = true;
    return true;
}

bool AgentClientDispatcher::releaseClient(int index)
{
    if (setFreeClient(index)) {
        return true;
    }
    DISPATCH_LOG("release client [%d] failed\n", index);
    return false;
}

bool AgentClientDispatcher::addJob(std::shared_ptr<AgentClientJob> job, int& fd)
{
    // A client is taken before the job is checked, so every failure path below has to release it.
    const int index = getFreeClient();
    if (index < 0) {
        DISPATCH_LOG("BUG: no free client to create job\n");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    if (!job) {
        DISPATCH_LOG("BUG: job is NULL\n");
        setError(ERR_INVALID_PARAM);
    } else if (job->setClient(clients[static_cast<size_t>(index)], index) && job->startJob()) {
        fd = job->getReadFileDescriptor();
        running.push_back(std::move(job));
        return true;
    } else {
        DISPATCH_LOG("start job failed\n");
        setError(ERR_GENERAL);
    }
    releaseClient(index);
    return false;
}

bool AgentClientDispatcher::retryJob(std::shared_ptr<AgentClientJob> job)
{
    if (!job) {
        DISPATCH_LOG("BUG: job is NULL\n");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // The job returns to the same pool index it used before.
    const int index = job->getClientIndex();
    // A taken client may belong to another job: nothing is released then.
    if (!setUsedClient(index)) {
        DISPATCH_LOG("set used client faield [%d]\n", index);
        return false;
    }
    if (job->startJob()) {
        running.push_back(std::move(job));
        return true;
    }
    DISPATCH_LOG("start job failed\n");
    setError(ERR_GENERAL);
    releaseClient(index);
    return false;
}

bool AgentClientDispatcher::checkProgress(const std::shared_ptr<AgentClientJob>& job, bool& ok, bool& done)
{
    done = false;
    if (!job) {
        DISPATCH_LOG("BUG: job is NULL\n");
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // This overload frees the client but leaves the running list as it is.
    ok = job->checkProgress(done);
    if (done || !ok) {
        return releaseClient(job->getClientIndex());
    }
    return true;
}

bool AgentClientDispatcher::checkProgressByFd(int fd, bool& ok, bool& done, std::shared_ptr<AgentClientJob>& job)
{
    done = false;
    // Finds the job by its descriptor; each running job sits on a different client, so at most one
    // matches.
    auto it = std::find_if(running.begin(), running.end(), [fd](const std::shared_ptr<AgentClientJob>& j) {
        return j->getReadFileDescriptor() == fd;
    });
    if (it == running.end()) {
        DISPATCH_LOG("fd[%d] not found in queue\n", fd);
        setError(ERR_INVALID_PARAM);
        return false;
    }
    job = *it;
    ok = job->checkProgress(done);
    if (done || !ok) {
        if (!releaseClient(job->getClientIndex())) {
            DISPATCH_LOG("check porgress of fd[%d] failed\n", fd);
            return false;
        }
        // Erased only after its client is freed; if freeing fails the job stays in running.
        running.erase(it);
    }
    return true;
}

int AgentClientDispatcher::waitReadOrTimeout(std::set<int>& ready, int sec, int usec)
{
    // poll, not select: a descriptor number above FD_SETSIZE must not
    // overrun a fixed set.
    std::vector<pollfd> fds;
    for (const auto& job : running) {
        const int fd = job->getReadFileDescriptor();
        if (fd < 0) {
            DISPATCH_LOG("client fd [%d] < 0 \n", fd);
            // A job without a descriptor stops the wait and reports 0, the same result as a
            // timeout, with nothing marked ready.
            return 0;
        }
        fds.push_back({fd, POLLIN, 0});
    }
    // Example: 30 seconds and 0 microseconds give a 30000 millisecond timeout. The result is
    // negative on error, 0 on timeout, else the count of ready descriptors.
    const int result = poll(fds.data(), fds.size(), sec * 1000 + usec / 1000);
    for (const pollfd& p : fds) {
        // A helper that has gone is readable too: its job reads the end of file.
        if (p.revents != 0) {
            ready.insert(p.fd);
        }
    }
    return result;
}

bool AgentClientDispatcher::checkProgressByFdSet(const std::set<int>& ready, bool& ok,
                                                 std::shared_ptr<AgentClientJob>& failedJob)
{
    for (auto it = running.begin(); it != running.end();) {
        const std::shared_ptr<AgentClientJob> job = *it;
        // A negative descriptor here means a job lost its client after it started, and the whole
        // pass stops.
        const int fd = job->getReadFileDescriptor();
        if (fd < 0) {
            DISPATCH_LOG("client fd [%d] < 0 \n", fd);
            return false;
        }
        if (ready.count(fd) == 0) {
            ++it;
            continue;
        }
        bool done = false;
        ok = job->checkProgress(done);
        if (done || !ok) {
            if (!releaseClient(job->getClientIndex())) {
                DISPATCH_LOG("check porgress failed\n");
                return false;
            }
        }
        // The failed job leaves running and goes back to the caller; jobs after it are not checked
        // in this pass.
        if (!ok) {
            failedJob = job;
            running.erase(it);
            return true;
        }
        // A finished job is erased and the returned iterator moves on; a job still running stays.
        it = done ? running.erase(it) : std::next(it);
    }
    return true;
}

bool AgentClientDispatcher::execJobList(std::list<std::shared_ptr<AgentClientJob>>& jobs, bool& ok,
                                        std::shared_ptr<AgentClientJob>& failedJob)
{
    ok = true;
    // The last job started: a job may append more to the list as it goes
    // (the parts of a large object once its size is known), and those start
    // after it.
    auto started = jobs.end();
    for (;;) {
        // std::list iterators stay valid after push_back, so the job after the last started one is
        // found even when jobs were appended. For example, with [A, B, C] and two clients, A and B
        // start; when A ends, C starts next.
        auto next = started == jobs.end() ? jobs.begin() : std::next(started);
        while (next != jobs.end() && hasFreeClient()) {
            int fd = -1;
            if (!addJob(*next, fd)) {
                ok = false;
                failedJob = *next;
                return true;
            }
            started = next++;
        }
        // The run ends only when no job is left to start and none is running.
        if (next == jobs.end() && running.empty()) {
            return true;
        }
        // Jobs left and no client to run them (an empty pool): waiting
        // would never end.
        if (running.empty()) {
            DISPATCH_LOG("no agent client to run jobs\n");
            setError(ERR_GENERAL);
            return false;
        }
        std::set<int> ready;
        // A timeout returns 0 with nothing ready, and the loop simply waits again.
        const int result = waitReadOrTimeout(ready, kWaitSec, 0);
        if (result >= 0) {
            if (!checkProgressByFdSet(ready, ok, failedJob)) {
                setError(ERR_GENERAL);
                return false;
            }
            if (!ok) {
                return true;
            }
            continue;
        }
        // The cancel predicate is asked only when a signal broke the wait, which is how a SIGTERM
        // cancel reaches the loop.
        if (errno == EINTR) {
            if (cancelHook && cancelHook()) {
                setError(ERR_CANCEL);
                return false;
            }
            continue;
        }
        DISPATCH_LOG("select failed, %m\n");
        setError(ERR_GENERAL);
        return false;
    }
}

bool AgentClientDispatcher::execRequest(std::list<std::shared_ptr<AgentClientJob>>& jobs, bool& ok,
                                        std::shared_ptr<AgentClientJob>& failedJob)
{
    if (!isValid()) {
        return false;
    }
    // Also runs after a failed or cancelled run, so a later execRequest starts from an idle pool.
    const bool result = execJobList(jobs, ok, failedJob);
    // A client with a reply outstanding must not carry the next request.
    closeAllUsedClient();
    return result;
}

void AgentClientDispatcher::closeAllUsedClient()
{
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            if (clients[i]) {
                // close also waits for the helper, so a run that ended early does not leave it
                // running.
                clients[i]->close();
            }
            used[i] = false;
        }
    }
    // Every running job held a taken client; their replies are abandoned.
    running.clear();
}

}  // namespace Backup
}  // namespace OVRE
