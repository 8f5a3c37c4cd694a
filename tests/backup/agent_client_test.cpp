// The helper channel against a real helper process: the stand-in script of
// tests/backup/helpers echoes, answers slowly, dies in the middle of an answer,
// answers garbage and shows its environment, as each request asks.

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backup/agent_client.h"
#include "base/package.h"
#include "base/proc/signal.h"
#include "stand_in_agent.h"
#include "support/log_tail.h"
#include "support/proc_children.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using TestSupport::childProcesses;
using TestSupport::procState;

namespace {

using Clock = std::chrono::steady_clock;

// Does nothing. It is installed for SIGTERM so the signals the cancel test sends do not end the
// test process.
void noteSignal(int) {}

// Puts a signal's action back when the test ends.
struct SavedAction {
    // Saves the action in the constructor and restores it in the destructor, so a failed ASSERT
    // that leaves the test early still restores it.
    explicit SavedAction(int s) : sig(s) { sigaction(sig, nullptr, &saved); }
    ~SavedAction() { sigaction(sig, &saved, nullptr); }
    int sig;
    struct sigaction saved;
};

// A client that keeps the channel's own pauses.
class PlainClient : public AgentClient {
public:
    // Only the two response hooks are overridden, both answering true. The retry settings read
    // later are therefore AgentClient's own defaults.
    bool isSuccessResponse(const Json::Value&) const override { return true; }
    bool fillCanceledResponse(Json::Value&) const override { return true; }
};

// Builds a JSON object from name/value pairs. A repeated name keeps its last value.
Json::Value members(std::initializer_list<std::pair<const char*, Json::Value>> list)
{
    Json::Value out(Json::objectValue);
    for (const auto& m : list) {
        out[m.first] = m.second;
    }
    return out;
}

// Reads in binary mode so the comparisons see every byte exactly as written.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

// Only the default greeting lets connect succeed. A different, truncated, empty or JSON greeting
// fails, and so do no greeting at all and a program that cannot start.
TEST(AgentClient, HandshakeWantsExactlyStart)
{
    struct Case {
        std::vector<std::string> options;
        std::string program;
        bool connected;
    };
    const Case cases[] = {
        {{}, StandInClient::kPython, true},
        {{"--hello", "started"}, StandInClient::kPython, false},
        {{"--hello", "sta"}, StandInClient::kPython, false},
        {{"--hello", ""}, StandInClient::kPython, false},
        {{"--hello", "{\"success\": true}"}, StandInClient::kPython, false},
        {{"--no-hello"}, StandInClient::kPython, false},
        {{}, "/nonexistent/python3", false},
    };
    for (const Case& c : cases) {
        // Labels each case with its program and last option, so a failure names the row.
        SCOPED_TRACE(c.program + (c.options.empty() ? "" : " " + c.options.back()));
        StandInClient client;
        EXPECT_EQ(c.connected, client.connect(c.options, {}, c.program));
        EXPECT_EQ(c.connected, client.isConnected());
        EXPECT_EQ(c.connected, client.getFileDescriptor() >= 0);
        client.close();
        EXPECT_FALSE(client.isConnected());
        // close reaps the helper whether or not the handshake passed.
        EXPECT_TRUE(childProcesses().empty());
    }
}

TEST(AgentClient, EchoBigAndEmptyMessages)
{
    StandInClient client;
    ASSERT_TRUE(client.connect());
    Json::Value reply;
    // The echo reply carries the request it received back under "request".
    const Json::Value request = agentRequest("echo", members({{"name", "Pool/0/0/1.bucket"}, {"n", 7}}));
    ASSERT_TRUE(client.send(request, reply));
    EXPECT_EQ(request, reply["request"]);

    // Read in 1024-byte pieces: a reply of several pieces and an odd tail.
    ASSERT_TRUE(client.send(agentRequest("big", members({{"size", 5000}})), reply));
    // 5000 bytes is four full pieces of 1024 plus a tail of 904.
    EXPECT_EQ(std::string(5000, 'x'), Json::asString(reply["data"]));

    // A message of length 0 is the empty text.
    ASSERT_TRUE(client.sendRequest(agentRequest("empty"), reply));
    // sendRequest only writes. readString then reads the empty reply, which must overwrite "old".
    std::string text = "old";
    ASSERT_TRUE(client.readString(text));
    EXPECT_EQ("", text);

    // writeString and readString frame raw text directly, without the JSON request layer.
    ASSERT_TRUE(client.writeString(Json::toString(agentRequest("echo"))));
    ASSERT_TRUE(client.readString(text));
    Json::Value parsed;
    ASSERT_TRUE(Json::fromString(parsed, text));
    // This is the helper's fourth request: echo, big, empty, echo.
    EXPECT_EQ(4, Json::asInt(parsed["count"]));
}

TEST(AgentClient, SlowAnswerIsWaitedFor)
{
    StandInClient client;
    ASSERT_TRUE(client.connect());
    Json::Value reply;
    const auto start = Clock::now();
    ASSERT_TRUE(client.send(agentRequest("slow", members({{"sec", 0.5}})), reply));
    // The send must have blocked for at least 450 ms of the helper's 0.5 s sleep.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(450));
    EXPECT_TRUE(Json::asBool(reply["success"]));
}

TEST(AgentClient, UnconnectedClientRefusesEveryExchange)
{
    StandInClient client;
    TestSupport::LogTail log;
    std::string text = "unchanged";
    // A read before connect fails and leaves the target string unchanged.
    EXPECT_FALSE(client.readString(text));
    EXPECT_EQ("unchanged", text);
    EXPECT_TRUE(log.has("invalid read before connect"));

    Json::Value reply = "old";
    bool needRetry = true;
    // readResponse fails through readString and sets needRetry to false.
    EXPECT_FALSE(client.readResponse(reply, needRetry));
    EXPECT_FALSE(needRetry);
    EXPECT_TRUE(log.has("read_string failed"));

    EXPECT_FALSE(client.writeString("x"));
    EXPECT_TRUE(log.has("invalid write before connect"));
    EXPECT_FALSE(client.sendRequest(agentRequest("echo"), reply));
    EXPECT_FALSE(client.send(agentRequest("echo"), reply));
    EXPECT_TRUE(log.has("invalid send command before connect"));
    // There is no descriptor before connect, yet close on the unconnected client still reports
    // success.
    EXPECT_EQ(-1, client.getFileDescriptor());
    EXPECT_TRUE(client.close());
}

TEST(AgentClient, HelperDyingIsAnErrorThatDoesNotEndTheProgram)
{
    // With SIGPIPE at its default a write to the dead helper would end us.
    SavedAction saved(SIGPIPE);
    // Sets SIGPIPE to its default for the loop. SavedAction restores the previous action when the
    // test ends.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);

    // Two ways for the helper to go. Either log line is accepted as the first failure, and both
    // must be followed by the read_string failure.
    for (const char* fn : {"die", "vanish"}) {
        SCOPED_TRACE(fn);
        StandInClient client;
        ASSERT_TRUE(client.connect());
        const int helper = client.helperPid();
        TestSupport::LogTail log;
        Json::Value reply;
        EXPECT_FALSE(client.send(agentRequest(fn), reply));
        EXPECT_TRUE(log.has("protocal failed: unexpect EOF") || log.has("fread return 0"));
        EXPECT_TRUE(log.has("read_string failed"));
        // Formally connected until closed; the next exchange fails too.
        EXPECT_TRUE(client.isConnected());
        EXPECT_FALSE(client.send(agentRequest("echo"), reply));
        // A 1 MiB write to the dead helper must fail without SIGPIPE ending the process.
        EXPECT_FALSE(client.writeString(std::string(1 << 20, 'x')));
        client.close();
        // After close, procState finds nothing for the helper's pid, so it was reaped.
        EXPECT_EQ("", procState(helper));
    }
    EXPECT_TRUE(childProcesses().empty());
}

TEST(AgentClient, GarbageRepliesFail)
{
    StandInClient client;
    ASSERT_TRUE(client.connect());
    TestSupport::LogTail log;
    Json::Value reply;
    // The reply arrives framed but is not valid JSON, so only the parse fails.
    EXPECT_FALSE(client.send(agentRequest("garbage"), reply));
    EXPECT_TRUE(log.has("protocol parsing failed"));
    // The framing held: the next request is answered.
    EXPECT_TRUE(client.send(agentRequest("echo"), reply));

    bool needRetry = true;
    // The helper's reply to "unframed" hits end of file in the middle of a frame. readResponse
    // fails and sets needRetry to false.
    ASSERT_TRUE(client.sendRequest(agentRequest("unframed"), reply));
    EXPECT_FALSE(client.readResponse(reply, needRetry));
    EXPECT_FALSE(needRetry);
    EXPECT_TRUE(log.has("protocal failed: unexpect EOF"));
    client.close();
    EXPECT_TRUE(childProcesses().empty());
}

TEST(AgentClient, SendResendsWhileTheRetryHookAccepts)
{
    // Each row gives the resend limit, how many replies fail before success (-1 means every reply
    // fails), whether a retry hook is set, the expected result, the sends the helper counted, and
    // the pauses.
    struct Case {
        unsigned maxRetry;
        int failTimes;  // -1: every reply fails
        bool hook;
        bool ok;
        int sends;
        std::vector<unsigned> pauses;
    };
    const Case cases[] = {
        {10, 3, true, true, 4, {1, 2, 3}},                           // the fourth send succeeds
        {10, -1, true, false, 11, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // 11 sends, then the failed reply
        {0, -1, true, false, 1, {}},                                 // no resend allowed, no pause
        {10, 3, false, false, 1, {}},                                // no hook: nothing is resent
        {2, 2, true, true, 3, {1, 2}},                               // the last allowed resend succeeds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxRetry) + " retries, fail " + std::to_string(c.failTimes));
        StandInClient client;
        ASSERT_TRUE(client.connect());
        // The base pause is 5. An empty RetryHook means no reply is ever judged worth resending.
        client.setRetryPolicy(c.maxRetry, 5,
                              c.hook ? [](const Json::Value&) { return true; } : AgentClient::RetryHook());
        TestSupport::LogTail log;
        Json::Value reply;
        const Json::Value request = c.failTimes < 0 ? agentRequest("fail", members({{"code", 503}}))
                                                    : agentRequest("flaky", members({{"fail_times", c.failTimes}}));
        EXPECT_EQ(c.ok, client.send(request, reply));
        // The final reply's count gives the number of sends. For example, a limit of 10 with every
        // reply failing gives 1 + 10 = 11.
        EXPECT_EQ(c.sends, Json::asInt(reply["count"]));
        // One pause per resend, so the list always has one entry fewer than the sends.
        EXPECT_EQ(c.pauses, client.pauses);
        // The first resend logs "need retry #1"; a case without resends logs no such line.
        EXPECT_EQ(!c.pauses.empty(), log.has("need retry #1, code[503], msg["));
    }
}

TEST(AgentClient, RetryPausesGrowFromTheBase)
{
    PlainClient client;
    // With base 5, entry n equals 5 + 2^(n-1) for n from 1; for example, n=4 gives 5 + 8 = 13.
    // From n=10 the value stays at 261, and n=30 confirms it.
    const unsigned expected[] = {5, 6, 7, 9, 13, 21, 37, 69, 133, 261, 261};
    for (unsigned n = 0; n < 11; ++n) {
        EXPECT_EQ(expected[n], client.getRetrySleepSec(n)) << n;
    }
    EXPECT_EQ(261u, client.getRetrySleepSec(30));
    EXPECT_EQ(10u, client.getMaxRetryTimes());
    // With base 0, n=0 gives 0 and n=9 gives 2^8 = 256.
    client.setRetryPolicy(3, 0, nullptr);
    EXPECT_EQ(0u, client.getRetrySleepSec(0));
    EXPECT_EQ(256u, client.getRetrySleepSec(9));
    EXPECT_EQ(3u, client.getMaxRetryTimes());
}

TEST(AgentClient, VariadicSendBuildsTheRequestOrRefusesAMissingValue)
{
    StandInClient client;
    ASSERT_TRUE(client.connect());
    Json::Value reply;
    // Arguments alternate name and value and end with a null. The repeated "k" keeps its last
    // value, "w".
    ASSERT_TRUE(client.send(&reply, "fn", "echo", "k", "v", "k", "w", static_cast<const char*>(nullptr)));
    EXPECT_EQ(members({{"fn", "echo"}, {"k", "w"}}), reply["request"]);

    TestSupport::LogTail log;
    // A name followed straight by the null has no value, so the call is refused before anything is
    // written.
    EXPECT_FALSE(
        client.send(&reply, "fn", "echo", "k", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)));
    EXPECT_TRUE(log.has("AgentClient.send: bad param"));
    // Nothing reached the helper: its next request is its second.
    ASSERT_TRUE(client.send(&reply, "fn", "echo", static_cast<const char*>(nullptr)));
    // Count 2 shows the refused call sent nothing to the helper.
    EXPECT_EQ(2, Json::asInt(reply["count"]));
}

TEST(AgentClient, CancelWhileWaitingEndsTheHelperWithACancelledReply)
{
    SavedAction saved(SIGTERM);
    ASSERT_TRUE(signalHandlerSet(SIGTERM, noteSignal));  // with SA_RESTART

    StandInClient client;
    ASSERT_TRUE(client.connect());
    const int helper = client.helperPid();
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    // The client checks this hook while it waits for the reply.
    client.setCancelHook([&cancel] { return cancel.load(); });
    const pthread_t reader = pthread_self();
    // A cancel raises SIGTERM; signals until the exchange has seen it, as one
    // may land just before the read starts.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
        while (!finished) {
            pthread_kill(reader, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    Json::Value reply;
    const auto start = Clock::now();
    // The helper would sleep for 20 s; the cancel must end the exchange long before that.
    const bool sent = client.send(agentRequest("slow", members({{"sec", 20}})), reply);
    finished = true;
    canceller.join();

    EXPECT_FALSE(sent);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(client.isConnected());
    // The client fills the reply with the cancel code and message, closes the channel and reaps
    // the helper.
    EXPECT_EQ(-3, Json::asInt(reply["error_code"]));
    EXPECT_EQ("user canceled", Json::asString(reply["error_message"]));
    EXPECT_EQ("", procState(helper));
    EXPECT_TRUE(childProcesses().empty());

    // The exchange put SA_RESTART back.
    struct sigaction now;
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(0, now.sa_flags & SA_RESTART);
    // The hook still answers true, so the cancel is reported even though the client is already
    // closed.
    EXPECT_TRUE(client.checkCancelAndClose());
}

TEST(AgentClient, CheckCancelAndCloseEndsAHelperOnlyOnCancel)
{
    StandInClient client;
    ASSERT_TRUE(client.connect());
    // Without a hook, checkCancelAndClose counts as not cancelled, and the helper keeps running.
    EXPECT_FALSE(client.checkCancelAndClose());
    client.setCancelHook([] { return false; });
    EXPECT_FALSE(client.checkCancelAndClose());
    EXPECT_TRUE(client.isConnected());
    const int helper = client.helperPid();
    client.setCancelHook([] { return true; });
    EXPECT_TRUE(client.checkCancelAndClose());
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ("", procState(helper));
}

TEST(AgentClient, HelperSeesItsEnvironmentAndTheLogNoSecretValue)
{
    // Test values. The helper must receive each one exactly, including the empty one.
    const std::string secret = "sk-9f3e1d27c4b8";
    const std::string access = "ak-51c0e2a9d7";
    const std::string token = "tok-0d4c7a93e1";
    const std::map<std::string, std::string> env = {{"VEVADUVOR_SECRET_KEY", secret},
                                                    {"VEVADUVOR_ACCESS_KEY", access},
                                                    {"VEVADUVOR_PREAUTHTOKEN", token},
                                                    {"VEVADUVOR_PREAUTHURL", ""},
                                                    {"LANG", "en_US.utf8"}};
    TestSupport::LogTail log;
    StandInClient client;
    ASSERT_TRUE(client.connect({}, env));
    Json::Value reply;
    ASSERT_TRUE(client.send(agentRequest("env"), reply));
    for (const auto& var : env) {
        EXPECT_EQ(var.second, Json::asString(reply["env"][var.first])) << var.first;
    }
    // PATH is inherited from the test process when it is set, and compared as empty when it is
    // not.
    const char* path = getenv("PATH");
    EXPECT_EQ(path ? path : "", Json::asString(reply["env"]["PATH"]));
    // The helper runs with / as its working directory and stderr sent to /dev/null.
    EXPECT_EQ("/", Json::asString(reply["cwd"]));
    EXPECT_EQ("/dev/null", Json::asString(reply["stderr"]));
    client.close();

    // A failed start logs the environment: the names, never the values.
    StandInClient refused;
    // The greeting "no" makes connect fail, and that failure logs the environment.
    EXPECT_FALSE(refused.connect({"--hello", "no"}, env));
    for (const auto& var : env) {
        EXPECT_TRUE(log.has("env: " + var.first + "=")) << var.first;
    }
    const std::string all = log.all();
    // None of the three key values appears anywhere in the log, while LANG's value does.
    EXPECT_EQ(std::string::npos, all.find(secret));
    EXPECT_EQ(std::string::npos, all.find(access));
    EXPECT_EQ(std::string::npos, all.find(token));
    EXPECT_TRUE(log.has("env: LANG=en_US.utf8"));
}

TEST(AgentClient, HelpersStartedFromSeveralThreadsAtOnce)
{
    // 8 threads times 3 rounds makes 24 helpers started and used concurrently.
    constexpr int kThreads = 8;
    constexpr int kRounds = 3;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                StandInClient client;
                Json::Value reply;
                const Json::Value request = agentRequest("echo", members({{"thread", t}, {"round", round}}));
                // Comparing the echoed request catches a reply that came from another thread's
                // helper.
                if (!client.connect() || !client.send(request, reply) || reply["request"] != request) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(0, failures.load());
    // All 24 helpers have been reaped.
    EXPECT_TRUE(childProcesses().empty());
}

TEST(AgentClient, CopyPartToFileTakesExactlyTheSize)
{
    TestSupport::TempDir dir;
    FILE* from = tmpfile();
    ASSERT_NE(nullptr, from);
    std::string data;
    // 10000 bytes cycling from a to z, so any wrong offset changes the content.
    for (int i = 0; i < 10000; ++i) {
        data += static_cast<char>('a' + i % 26);
    }
    fwrite(data.data(), 1, data.size(), from);
    rewind(from);
    ErrorCode err = ERR_NONE;
    const std::string part = dir.path() + "/part";

    // Size 0 writes an empty part and leaves the read position at 0.
    ASSERT_TRUE(AgentClient::copyPartToFile(from, part, 0, nullptr, err));
    EXPECT_EQ("", readFile(part));
    EXPECT_EQ(0, ftell(from));

    // Copies from the current position and leaves it just past the copied bytes, at 5000.
    ASSERT_TRUE(AgentClient::copyPartToFile(from, part, 5000, nullptr, err));
    EXPECT_EQ(data.substr(0, 5000), readFile(part));
    EXPECT_EQ(5000, ftell(from));

    // Fewer bytes left than asked for.
    EXPECT_FALSE(AgentClient::copyPartToFile(from, part, 6000, nullptr, err));
    // Only 5000 bytes remain when 6000 are asked for, so the copy fails.
    EXPECT_EQ(ERR_GENERAL, err);

    err = ERR_NONE;
    // A part path whose folder does not exist also fails with ERR_GENERAL.
    EXPECT_FALSE(AgentClient::copyPartToFile(from, dir.path() + "/no/such/folder/part", 1, nullptr, err));
    EXPECT_EQ(ERR_GENERAL, err);
    fclose(from);
}

TEST(AgentClient, AppendFileToFpJoinsPartsAndStopsOnCancel)
{
    TestSupport::TempDir dir;
    const std::string first = dir.path() + "/0", second = dir.path() + "/1";
    std::ofstream(first) << std::string(6000, 'a');
    std::ofstream(second) << "tail";
    const std::string joined = dir.path() + "/joined";
    FILE* to = fopen(joined.c_str(), "w");
    ASSERT_NE(nullptr, to);
    ErrorCode err = ERR_NONE;
    ASSERT_TRUE(AgentClient::appendFileToFp(first, to, nullptr, err));
    // A cancel hook answering false lets the append run.
    ASSERT_TRUE(AgentClient::appendFileToFp(
        second, to, [] { return false; }, err));
    // A missing source file fails with ERR_LOCAL_NOT_EXIST.
    EXPECT_FALSE(AgentClient::appendFileToFp(dir.path() + "/missing", to, nullptr, err));
    EXPECT_EQ(ERR_LOCAL_NOT_EXIST, err);
    EXPECT_FALSE(AgentClient::appendFileToFp(
        second, to, [] { return true; }, err));
    EXPECT_EQ(ERR_CANCEL, err);
    fclose(to);
    // The expected text holds "tail" twice, so the call that returned ERR_CANCEL had already
    // appended its bytes.
    EXPECT_EQ(std::string(6000, 'a') + "tail" + "tail", readFile(joined));
}

TEST(AgentClient, UserAgentNamesPackageAndSystem)
{
    struct utsname name;
    ASSERT_EQ(0, uname(&name));
    const std::string agent = AgentClient::getOvreUserAgent();
    // The user agent starts with the package name and version, then " (" and the machine name
    // followed by "; ", and ends with ")".
    EXPECT_EQ(0u, agent.find(getPackageName() + "/" + getPackageVersion() + " (" + name.machine + "; "));
    EXPECT_EQ(')', agent.back());
}
