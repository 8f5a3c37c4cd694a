#pragma once
// Runs a list of helper jobs over a pool of connected helper clients in the
// caller's thread: each job goes to a free client, and poll() over the running
// jobs' descriptors decides whose reply is read next. The first job that fails
// ends the run. The dispatcher never starts or connects a helper; the pool
// belongs to the transfer agent. Not for sharing between threads.

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "backup/agent_client.h"
#include "backup/agent_client_job.h"

namespace OVRE {
namespace Backup {

class AgentClientDispatcher {
public:
    AgentClientDispatcher();
    AgentClientDispatcher(std::vector<std::shared_ptr<AgentClient>> clients, std::function<bool()> cancel);
    // Closes the clients still taken by a job.
    ~AgentClientDispatcher();
    AgentClientDispatcher(const AgentClientDispatcher&) = delete;
    AgentClientDispatcher& operator=(const AgentClientDispatcher&) = delete;

    // Indexes that existed before keep their taken state; new ones are free.
    void setAgentClient(const std::vector<std::shared_ptr<AgentClient>>& clients);
    void setCancel(std::function<bool()> cancel);

    // Every client free, connected and with a descriptor.
    bool isValid() const;
    bool hasUsedClient() const;
    bool hasFreeClient() const;
    // Each pool client's descriptor in pool order, -1 for an unconnected one.
    std::list<int> getAgentFds() const;

    // Starts the job on the first free client; fd gets its descriptor.
    bool addJob(std::shared_ptr<AgentClientJob> job, int& fd);
    // Starts the job again on its own client, which must be free.
    bool retryJob(std::shared_ptr<AgentClientJob> job);
    // Advances one job; frees its client when it is done or failed.
    bool checkProgress(const std::shared_ptr<AgentClientJob>& job, bool& ok, bool& done);
    // Advances the running job that reads from fd and drops it when it ends.
    bool checkProgressByFd(int fd, bool& ok, bool& done, std::shared_ptr<AgentClientJob>& job);

    // Runs the jobs to their end. False: the run broke down (cancel, a failed
    // wait, a pool not ready; the last error says which). True with ok: every
    // job succeeded. True without ok: failedJob could not start or failed.
    // Clients whose replies were never read are closed before it returns.
    // Jobs appended to the list while it runs (by a job's progress) run too.
    bool execRequest(std::list<std::shared_ptr<AgentClientJob>>& jobs, bool& ok,
                     std::shared_ptr<AgentClientJob>& failedJob);
    void closeAllUsedClient();

private:
    int getFreeClient();
    bool setFreeClient(int index);
    bool setUsedClient(int index);
    bool releaseClient(int index);
    int waitReadOrTimeout(std::set<int>& ready, int sec, int usec);
    bool checkProgressByFdSet(const std::set<int>& ready, bool& ok, std::shared_ptr<AgentClientJob>& failedJob);
    bool execJobList(std::list<std::shared_ptr<AgentClientJob>>& jobs, bool& ok,
                     std::shared_ptr<AgentClientJob>& failedJob);

    std::vector<std::shared_ptr<AgentClient>> clients;
    std::function<bool()> cancelHook;
    std::vector<bool> used;
    std::list<std::shared_ptr<AgentClientJob>> running;
};

}  // namespace Backup
}  // namespace OVRE
