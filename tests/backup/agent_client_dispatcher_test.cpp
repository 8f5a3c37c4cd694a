// Jobs over a pool of real stand-in helpers.

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <thread>
#include <vector>

#include "backup/agent_client_dispatcher.h"
#include "backup/agent_client_job.h"
#include "base/error_code.h"
#include "base/proc/signal.h"
#include "stand_in_agent.h"
#include "support/log_tail.h"
#include "support/proc_children.h"

using namespace OVRE::Backup;
using TestSupport::childProcesses;

namespace {

using JobPtr = std::shared_ptr<AgentClientJob>;

// Does nothing. It is installed for SIGTERM so the signals the cancel test sends do not end the
// test process.
void noteSignal(int) {}

// A job whose request never goes out.
class UnstartableJob : public AgentClientJob {
public:
    // Fails every time, so the dispatcher has to report the failure and hand the client back.
    bool startJob() override { return false; }
};

// Connects n clients in order. A failed connect is recorded as a test failure, but the client
// still joins the pool, so indexes stay aligned.
std::vector<std::shared_ptr<StandInClient>> startPool(size_t n)
{
    std::vector<std::shared_ptr<StandInClient>> pool;
    for (size_t i = 0; i < n; ++i) {
        auto client = std::make_shared<StandInClient>();
        EXPECT_TRUE(client->connect());
        pool.push_back(client);
    }
    return pool;
}

// The dispatcher takes base-class pointers. Each StandInClient pointer converts and shares
// ownership with the pool.
std::vector<std::shared_ptr<AgentClient>> asAgents(const std::vector<std::shared_ptr<StandInClient>>& pool)
{
    return std::vector<std::shared_ptr<AgentClient>>(pool.begin(), pool.end());
}

// "fn" picks what the helper does. "sec" is added only when positive, so job("echo") sends just
// {"fn":"echo"}.
JobPtr job(const std::string& fn, double sec = 0)
{
    Json::Value request;
    request["fn"] = fn;
    if (sec > 0) {
        request["sec"] = sec;
    }
    return std::make_shared<AgentClientJob>(request);
}

}  // namespace

// Client 0 takes the 0.8 s job. Client 1 takes each echo as it frees, which gives client indexes
// 0,1,1,1,1.
TEST(AgentClientDispatcher, FiveJobsOverTwoClients)
{
    auto pool = startPool(2);
    const int pid0 = pool[0]->helperPid(), pid1 = pool[1]->helperPid();
    AgentClientDispatcher dispatcher(asAgents(pool), nullptr);
    // The first job is slow: the second client carries the rest as it frees.
    std::list<JobPtr> jobs = {job("slow", 0.8), job("echo"), job("echo"), job("echo"), job("echo")};
    bool ok = false;
    JobPtr failed;
    ASSERT_TRUE(dispatcher.execRequest(jobs, ok, failed));
    EXPECT_TRUE(ok);
    EXPECT_EQ(nullptr, failed);
    std::vector<int> indexes;
    for (const JobPtr& j : jobs) {
        EXPECT_TRUE(Json::asBool(j->getResponse()["success"]));
        indexes.push_back(j->getClientIndex());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1, 1}), indexes);
    // "count" is how many requests the helper behind client 1 has answered. It answered four
    // echoes, so the last reply reads 4.
    EXPECT_EQ(4, Json::asInt(jobs.back()->getResponse()["count"]));
    // No client was closed.
    EXPECT_EQ(pid0, pool[0]->helperPid());
    EXPECT_EQ(pid1, pool[1]->helperPid());
    // Once the run ends, every client is free again.
    EXPECT_FALSE(dispatcher.hasUsedClient());
}

TEST(AgentClientDispatcher, JobThatCannotStartLeavesItsClientFree)
{
    auto pool = startPool(1);
    AgentClientDispatcher dispatcher(asAgents(pool), nullptr);
    TestSupport::LogTail log;
    int fd = -1;
    // The failed start comes back as ERR_GENERAL, and the client is not left taken.
    EXPECT_FALSE(dispatcher.addJob(std::make_shared<UnstartableJob>(), fd));
    EXPECT_EQ(ERR_GENERAL, getError());
    EXPECT_TRUE(log.contains("start job failed"));
    EXPECT_FALSE(dispatcher.hasUsedClient());

    // A null job is refused with ERR_INVALID_PARAM before any client is picked.
    EXPECT_FALSE(dispatcher.addJob(nullptr, fd));
    EXPECT_EQ(ERR_INVALID_PARAM, getError());
    EXPECT_TRUE(log.contains("BUG: job is NULL"));
    EXPECT_TRUE(dispatcher.hasFreeClient());

    std::list<JobPtr> jobs = {job("echo"), std::make_shared<UnstartableJob>()};
    bool ok = true;
    JobPtr failed;
    // execRequest still returns true because the run itself finished. The job that could not start
    // is reported through `ok` and `failed`.
    ASSERT_TRUE(dispatcher.execRequest(jobs, ok, failed));
    EXPECT_FALSE(ok);
    EXPECT_EQ(jobs.back(), failed);
    EXPECT_FALSE(dispatcher.hasUsedClient());
}

TEST(AgentClientDispatcher, RetriedJobFailsTheRunAndRunningClientsAreClosed)
{
    auto pool = startPool(2);
    for (auto& client : pool) {
        // Each client allows two resends, with base pause 0 and a hook that accepts every reply.
        client->setRetryPolicy(2, 0, [](const Json::Value&) { return true; });
    }
    AgentClientDispatcher dispatcher(asAgents(pool), nullptr);
    const int slowHelper = pool[1]->helperPid();
    // The failing job runs on client 0 while the 5 s job holds client 1.
    std::list<JobPtr> jobs = {job("fail"), job("slow", 5)};
    bool ok = true;
    JobPtr failed;
    TestSupport::LogTail log;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(dispatcher.execRequest(jobs, ok, failed));
    // Under 4 s, well short of the slow job's 5 s. The run ended once the first job had used up
    // its resends, without waiting on client 1.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(ok);
    ASSERT_EQ(jobs.front(), failed);
    // Sent three times on its own client, pausing by the job's rule.
    EXPECT_EQ(3, Json::asInt(failed->getResponse()["count"]));
    EXPECT_EQ(500, Json::asInt(failed->getResponse()["error_code"]));
    // One pause entry per resend: two resends give two entries.
    EXPECT_EQ((std::vector<unsigned>{0, 1}), pool[0]->pauses);
    EXPECT_TRUE(log.has("need retry #2, code[500], msg[failure 2]"));
    // The slow job's reply was never read: its client is closed and its helper reaped.
    EXPECT_TRUE(pool[0]->isConnected());
    EXPECT_FALSE(pool[1]->isConnected());
    EXPECT_EQ("", TestSupport::procState(slowHelper));
    EXPECT_FALSE(dispatcher.hasUsedClient());
}

TEST(AgentClientDispatcher, HelperDyingDuringAJobFailsThatJob)
{
    auto pool = startPool(2);
    AgentClientDispatcher dispatcher(asAgents(pool), nullptr);
    // The helper serving the second job exits in the middle of its answer, and that job is the one
    // named as failed.
    std::list<JobPtr> jobs = {job("echo"), job("die"), job("echo")};
    bool ok = true;
    JobPtr failed;
    ASSERT_TRUE(dispatcher.execRequest(jobs, ok, failed));
    EXPECT_FALSE(ok);
    EXPECT_EQ(*std::next(jobs.begin()), failed);
    for (auto& client : pool) {
        client->close();
    }
    // Closing both clients leaves no child process behind, the helper that died included.
    EXPECT_TRUE(childProcesses().empty());
}

TEST(AgentClientDispatcher, PoolNotReadyRefusesTheRun)
{
    auto pool = startPool(2);
    AgentClientDispatcher dispatcher(asAgents(pool), nullptr);
    int fd = -1;
    JobPtr taken = job("echo");
    // The first free client, index 0, takes the job. Its descriptor is the key that
    // checkProgressByFd needs later.
    ASSERT_TRUE(dispatcher.addJob(taken, fd));
    EXPECT_EQ(pool[0]->getFileDescriptor(), fd);

    TestSupport::LogTail log;
    std::list<JobPtr> jobs = {job("echo")};
    bool ok = true;
    JobPtr failed;
    // A run needs every client free. With client 0 taken, it is refused before anything is sent,
    // so the job never gets a response.
    EXPECT_FALSE(dispatcher.execRequest(jobs, ok, failed));
    EXPECT_EQ(ERR_GENERAL, getError());
    EXPECT_TRUE(log.contains("Error: not all agent client is free"));
    EXPECT_TRUE(jobs.front()->getResponse().isNull());

    bool done = false;
    JobPtr advanced;
    // Reading client 0's reply completes the taken job and frees the client.
    ASSERT_TRUE(dispatcher.checkProgressByFd(fd, ok, done, advanced));
    EXPECT_TRUE(ok && done);
    EXPECT_EQ(taken, advanced);
    EXPECT_FALSE(dispatcher.hasUsedClient());

    pool[1]->close();
    // With client 1 closed, the run is refused again. getAgentFds keeps that client's slot and
    // shows -1 for it.
    EXPECT_FALSE(dispatcher.execRequest(jobs, ok, failed));
    EXPECT_TRUE(log.contains("Error: client is not connected"));
    EXPECT_EQ((std::list<int>{pool[0]->getFileDescriptor(), -1}), dispatcher.getAgentFds());
}

TEST(AgentClientDispatcher, UnknownDescriptorIsABadParameter)
{
    auto pool = startPool(1);
    AgentClientDispatcher dispatcher(asAgents(pool), nullptr);
    bool ok = true, done = true;
    JobPtr j;
    TestSupport::LogTail log;
    // No client owns descriptor 12345. `done` comes back false even though it went in true.
    EXPECT_FALSE(dispatcher.checkProgressByFd(12345, ok, done, j));
    EXPECT_EQ(ERR_INVALID_PARAM, getError());
    EXPECT_FALSE(done);
    EXPECT_TRUE(log.contains("fd[12345] not found in queue"));
}

TEST(AgentClientDispatcher, GrownPoolKeepsTakenClientsTaken)
{
    auto pool = startPool(3);
    // Built empty; setAgentClient supplies the clients afterwards.
    AgentClientDispatcher dispatcher;
    dispatcher.setAgentClient({pool[0], pool[1]});
    int fd0 = -1, fd1 = -1;
    ASSERT_TRUE(dispatcher.addJob(job("echo"), fd0));
    ASSERT_TRUE(dispatcher.addJob(job("echo"), fd1));
    EXPECT_FALSE(dispatcher.hasFreeClient());
    bool ok = false, done = false;
    JobPtr j;
    // Frees client 0. Client 1's reply is never read, so it stays taken.
    ASSERT_TRUE(dispatcher.checkProgressByFd(fd0, ok, done, j));

    // Passing the grown pool keeps client 1 taken. The next two jobs go to the free clients in
    // index order, 0 and then 2.
    dispatcher.setAgentClient(asAgents(pool));
    JobPtr next = job("echo"), last = job("echo");
    int fd = -1;
    ASSERT_TRUE(dispatcher.addJob(next, fd));
    ASSERT_TRUE(dispatcher.addJob(last, fd));
    EXPECT_EQ(0, next->getClientIndex());
    EXPECT_EQ(2, last->getClientIndex());
    EXPECT_FALSE(dispatcher.hasFreeClient());
}

TEST(AgentClientDispatcher, RetryJobOnATakenClientFailsAndLeavesItTaken)
{
    auto pool = startPool(1);
    AgentClientDispatcher dispatcher(asAgents(pool), nullptr);
    int fd = -1;
    JobPtr owner = job("echo");
    ASSERT_TRUE(dispatcher.addJob(owner, fd));
    JobPtr other = job("echo");
    // `other` is bound to client 0 directly, bypassing addJob, while `owner` holds that client.
    ASSERT_TRUE(other->setClient(pool[0], 0));
    TestSupport::LogTail log;
    // Retrying on a client that another job holds fails and leaves the owner's hold in place.
    EXPECT_FALSE(dispatcher.retryJob(other));
    EXPECT_TRUE(log.contains("client already used, index: 0"));
    EXPECT_TRUE(dispatcher.hasUsedClient());
    bool ok = false, done = false;
    JobPtr advanced;
    ASSERT_TRUE(dispatcher.checkProgressByFd(fd, ok, done, advanced));
    EXPECT_EQ(owner, advanced);
    // This is the first request this helper has answered.
    EXPECT_EQ(1, Json::asInt(owner->getResponse()["count"]));

    // Free again: the retry goes out on the same client.
    ASSERT_TRUE(dispatcher.retryJob(other));
    ASSERT_TRUE(dispatcher.checkProgressByFd(fd, ok, done, advanced));
    EXPECT_EQ(other, advanced);
    // Count 2: the owner's echo and then this retry, both on the same helper.
    EXPECT_EQ(2, Json::asInt(other->getResponse()["count"]));
}

// With no clients, a non-empty job list cannot run. An empty list succeeds with `ok` true.
TEST(AgentClientDispatcher, JobsWithoutClientsEndTheRun)
{
    AgentClientDispatcher dispatcher;
    std::list<JobPtr> jobs = {job("echo")};
    bool ok = true;
    JobPtr failed;
    EXPECT_FALSE(dispatcher.execRequest(jobs, ok, failed));
    EXPECT_EQ(ERR_GENERAL, getError());
    std::list<JobPtr> none;
    EXPECT_TRUE(dispatcher.execRequest(none, ok, failed));
    EXPECT_TRUE(ok);
}

TEST(AgentClientDispatcher, CancelDuringTheWaitEndsTheRun)
{
    // The current SIGTERM action is saved here and restored after the run, since the test replaces
    // it.
    struct sigaction saved;
    sigaction(SIGTERM, nullptr, &saved);
    ASSERT_TRUE(signalHandlerSet(SIGTERM, noteSignal));

    auto pool = startPool(1);
    const int helper = pool[0]->helperPid();
    std::atomic<bool> cancel{false}, finished{false};
    // The cancel hook is the dispatcher's second argument; the other tests pass nullptr.
    AgentClientDispatcher dispatcher(asAgents(pool), [&cancel] { return cancel.load(); });
    const pthread_t runner = pthread_self();
    // Sets the cancel flag after 300 ms, then signals the running thread every 50 ms until
    // execRequest returns, in case one signal lands before the wait begins.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
        while (!finished) {
            pthread_kill(runner, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::list<JobPtr> jobs = {job("slow", 20)};
    bool ok = true;
    JobPtr failed;
    const bool ran = dispatcher.execRequest(jobs, ok, failed);
    finished = true;
    canceller.join();
    sigaction(SIGTERM, &saved, nullptr);

    // The run ends long before the 20 s job would answer. It fails with ERR_CANCEL, and the client
    // is closed with its helper reaped.
    EXPECT_FALSE(ran);
    EXPECT_EQ(ERR_CANCEL, getError());
    EXPECT_FALSE(pool[0]->isConnected());
    EXPECT_EQ("", TestSupport::procState(helper));
}
