/*
 * Tests the cloud transfer agent without a real store. A TestAgent subclass exposes the agent's
 * protected repository, pre-authentication cache and client pools. Repositories and tasks are
 * built from JSON options, and a FakeHelper records the environment of each helper start and
 * answers from a script. Each test builds an agent and drives one area: object paths, retry counts
 * and pool sizes, connection settings, transfer options, speed shares, the cancel hook,
 * pre-authentication handed to later helpers, the operation trace, or helper start and end. It
 * then checks the results, the global error from getError and what the fake recorded.
 */
#include "transfer/transfer_agent_vevaduvor.h"

#include <gtest/gtest.h>

#include <string>

#include "backup/task.h"
#include "base/error_code.h"
#include "fake_helper.h"
#include "support/log_tail.h"
#include "transfer/operation_trace.h"

using namespace OVRE::Backup;
using TransferTest::FakeHelper;

namespace {

// The operations that other parts of the agent provide; these tests need none.
class TestAgent : public TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;
    using TransferAgentVevaDuvor::refreshAuthInfo;


    // The repository is returned by reference so a test can reload it inside a live agent.
    Repository& repo() { return repository; }
    std::string cachedEndpoint() const { return preAuthEndpoint; }
    std::string cachedToken() const { return preAuthToken; }
    unsigned openstackPoolSize() const { return static_cast<unsigned>(openstackClients.size()); }
    std::shared_ptr<OpenStackClient> openstackClient(size_t i) const { return openstackClients.at(i); }
    std::shared_ptr<VevaDuvorClient> cloudClient(size_t i) const { return clients.at(i); }
};

// The secret is kept scrambled, as the configuration keeps it.
void loadRepo(Repository& repo, const Json::Value& options)
{
    // Used both for fresh repositories and to reload the one an agent already holds.
    repo.loadFromJsonString(Json::FastWriter().write(options));
    if (options.isMember("remote_secret")) {
        repo.setOption("remote_secret", options["remote_secret"].asString(), true);
    }
}

Repository repoFrom(const Json::Value& options)
{
    Repository repo;
    loadRepo(repo, options);
    return repo;
}

// A complete set of connection options that passes validation; tests remove or change single
// members of it.
Json::Value goodOptions()
{
    Json::Value o(Json::objectValue);
    o["remote_key"] = "tester";
    o["remote_secret"] = "testing";
    o["remote_tenant_id"] = "test";
    o["remote_url"] = "https://auth.example/auth/v1.0";
    return o;
}

Task taskFrom(const Json::Value& options)
{
    Task task;
    task.loadFromJsonString(Json::FastWriter().write(options));
    return task;
}

// A successful getAuthInfo answer in the shape the fake helper sends back.
Json::Value authInfoReply(const std::string& endpoint, const std::string& token)
{
    Json::Value r(Json::objectValue);
    r["success"] = true;
    r["endpoint"] = endpoint;
    r["token"] = token;
    return r;
}

}  // namespace

TEST(TransferAgents, ObjectPathTable)
{
    TestAgent agent(repoFrom(goodOptions()));
    struct Case {
        const char* target;
        const char* rpath;
        bool strip;
        const char* expected;
    } cases[] = {
        {"T1", "a/b/", false, "T1/a/b/"}, {"T1", "a/b/", true, "T1/a/b"}, {"T1", "/a", false, "T1/a"},
        {"T1", "./a", false, "T1/a"},     {"T1", "", false, "T1"},        {"T1/", "a", false, "T1/a"},
        {"", "a/b", false, "a/b"},        {"", "//", true, ""},           {"T1", "a//", true, "T1/a"},
    };
    // Traced: target "T1" with "a/b/" keeps the trailing slash unless strip is set; a leading "/"
    // or "./" is dropped; an empty rpath gives the target alone; a target ending in "/" is not
    // doubled; an empty target gives the rpath alone, and "//" stripped then gives "".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " + " + c.rpath);
        agent.setTargetId(c.target);
        EXPECT_EQ(agent.getObjectPath(c.rpath, c.strip), c.expected);
    }
    agent.setTargetId("T1");
    // getRemoteRpath removes the "<target>/" prefix and leaves the name whole when the target is
    // empty.
    EXPECT_EQ(agent.getRemoteRpath("T1/a/b.0"), "a/b.0");
    agent.setTargetId("");
    EXPECT_EQ(agent.getRemoteRpath("T1/a/b.0"), "T1/a/b.0");
}

TEST(TransferAgents, RetryCountTableAndPools)
{
    // An absent, -1 or -5 retry count falls back to 10, 0 stays 0, and the text "4" is read as 4.
    struct Case {
        Json::Value retries;  // null: absent
        unsigned expected;
    } cases[] = {{Json::Value(), 10}, {Json::Value(-1), 10}, {Json::Value(-5), 10}, {Json::Value(0), 0},
                 {Json::Value(3), 3}, {Json::Value("4"), 4}};
    const unsigned processors = static_cast<unsigned>(TransferAgent::getDefaultAgentNum());
    ASSERT_GE(processors, 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(Json::FastWriter().write(c.retries));
        Json::Value o = goodOptions();
        if (!c.retries.isNull()) {
            o["retry_connect_times"] = c.retries;
        }
        TestAgent agent(repoFrom(o));
        EXPECT_EQ(agent.getRetryCount(), c.expected);
        // Construction sets the client number and both pools to the default agent number and hands
        // the retry count to each client, yet starts no helper, so the first client is
        // unconnected.
        EXPECT_EQ(agent.getClientNum(), processors);
        ASSERT_EQ(agent.getPoolSize(), processors);
        ASSERT_EQ(agent.openstackPoolSize(), processors);
        EXPECT_EQ(agent.cloudClient(0)->getMaxRetryTimes(), c.expected);
        EXPECT_EQ(agent.openstackClient(0)->getMaxRetryTimes(), c.expected);
        EXPECT_FALSE(agent.cloudClient(0)->isConnected());
        EXPECT_EQ(agent.getContainer(), "_BACKUP_CONTAINER");
    }
}

TEST(TransferAgents, AuthCacheKeepsNothing)
{
    TestAgent agent(repoFrom(goodOptions()));
    std::string endpoint = "untouched";
    std::string token = "untouched too";
    // Storing reports success even for a key stored twice, yet a lookup finds nothing and leaves
    // both outputs as they were.
    EXPECT_TRUE(agent.set_auth_cache("k", "e", "t"));
    EXPECT_TRUE(agent.set_auth_cache("k", "e2", "t2"));
    EXPECT_FALSE(agent.find_auth_cache("k", endpoint, token));
    EXPECT_EQ(endpoint, "untouched");
    EXPECT_EQ(token, "untouched too");
}

TEST(TransferAgents, ConnectionSettingsTable)
{
    struct Case {
        const char* name;
        const char* drop;      // option removed
        const char* setKey;    // option set
        Json::Value setValue;
        bool valid;
        const char* authUrlStart;
        bool insecure;
    } cases[] = {
        {"complete", nullptr, nullptr, Json::Value(), true, "https://auth.example", false},
        {"no key", "remote_key", nullptr, Json::Value(), false, "", false},
        {"no secret", "remote_secret", nullptr, Json::Value(), false, "", false},
        {"no tenant", "remote_tenant_id", nullptr, Json::Value(), false, "", false},
        {"no url nor region", "remote_url", nullptr, Json::Value(), false, "", false},
        {"region instead of url", "remote_url", "remote_region", Json::Value("eu1"), true, "https://api.eu1.", false},
        {"region that is not a host label", "remote_url", "remote_region", Json::Value("evil.example/x?"), false, "",
         false},
        {"empty secret accepted here", nullptr, "remote_secret", Json::Value(""), true, "https://auth.example",
         false},
        {"checks off", nullptr, "remote_ssl_verify_cert", Json::Value(false), true, "https://auth.example", true},
        {"checks on", nullptr, "remote_ssl_verify_cert", Json::Value(true), true, "https://auth.example", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value o = goodOptions();
        if (c.drop) {
            o.removeMember(c.drop);
        }
        if (c.setKey) {
            o[c.setKey] = c.setValue;
        }
        const Repository repo = repoFrom(o);
        RemoteConnect connect;
        EXPECT_EQ(getRemoteConnect(repo, connect), c.valid);
        // Cleared first so the check below sees only what the constructor sets, not what
        // getRemoteConnect left.
        setError(ERR_NONE);
        TestAgent agent(repo);
        EXPECT_EQ(agent.isValid(), c.valid);
        EXPECT_EQ(getError(), c.valid ? ERR_NONE : ERR_INVALID_PARAM);
        if (!c.valid) {
            // No settings, no helper.
            FakeHelper fake;
            // An invalid agent refuses to start helpers with ERR_INVALID_PARAM, and the fake
            // records no start.
            EXPECT_FALSE(agent.checkAndCreateClient(1u));
            EXPECT_EQ(getError(), ERR_INVALID_PARAM);
            EXPECT_TRUE(fake.starts().empty());
            continue;
        }
        EXPECT_EQ(connect.authUrl.rfind(c.authUrlStart, 0), 0u) << connect.authUrl;
        EXPECT_EQ(connect.insecure, c.insecure);
    }
}

TEST(TransferAgents, HelperRetriesFollowTheRetryCount)
{
    // The helper receives VEVADUVOR_RETRIES "0" for a retry count of 0 and "5" for both 1 and 10.
    for (const int retries : {0, 1, 10}) {
        SCOPED_TRACE(retries);
        Json::Value o = goodOptions();
        o["retry_connect_times"] = retries;
        FakeHelper fake;
        TestAgent agent(repoFrom(o));
        ASSERT_TRUE(agent.checkAndCreateClient(2u));
        const std::vector<Json::Value> starts = fake.starts();
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0]["env"]["VEVADUVOR_RETRIES"].asString(), retries == 0 ? "0" : "5");
        // Started helpers are kept: another call starts none.
        ASSERT_TRUE(agent.checkAndCreateClient(2u));
        EXPECT_EQ(fake.starts().size(), 2u);
    }
}

TEST(TransferAgents, OptionsTable)
{
    const unsigned processors = static_cast<unsigned>(TransferAgent::getDefaultAgentNum());
    struct Step {
        const char* name;
        Json::Value task;
        bool ok;
        unsigned clientNum;  // 0: processors
        uint64_t speed;
    };
    Json::Value none(Json::objectValue);
    Json::Value three(Json::objectValue);
    three["trans_client_num"] = 3;
    Json::Value zeroClients(Json::objectValue);
    zeroClients["trans_client_num"] = 0;
    Json::Value limit(Json::objectValue);
    limit["trans_bwlimit"] = 10;
    Json::Value zeroLimit(Json::objectValue);
    zeroLimit["trans_bwlimit"] = 0;
    Json::Value textLimit(Json::objectValue);
    textLimit["trans_bwlimit"] = "7";
    Json::Value one(Json::objectValue);
    one["trans_client_num"] = 1;
    // A negative count would be billions of clients; text that is no number cannot be read.
    Json::Value negative(Json::objectValue);
    negative["trans_client_num"] = -1;
    negative["trans_bwlimit"] = 9;
    Json::Value notANumber(Json::objectValue);
    notANumber["trans_client_num"] = "many";
    // One agent through the steps: each keeps what the ones before set.
    const Step steps[] = {
        {"nothing", none, true, 0, 0},
        {"three clients", three, true, 3, 0},
        {"zero keeps", zeroClients, true, 3, 0},
        {"limit", limit, true, 3, 10},
        {"zero limit keeps", zeroLimit, true, 3, 10},
        {"limit as text", textLimit, true, 3, 7},
        {"one client", one, true, 1, 7},
        {"negative keeps the pool", negative, true, 1, 9},
        {"no number keeps the pool", notANumber, true, 1, 9},
    };
    // A client number or bandwidth limit of 0 keeps the earlier value, and "7" as text is read as
    // 7. A negative or non-numeric client number is ignored, while the limit 9 of the same task
    // still applies. setTransferOption answers true throughout.
    TestAgent agent(repoFrom(goodOptions()));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(agent.setTransferOption(taskFrom(s.task)), s.ok);
        // A clientNum of 0 in a step means the default agent number.
        const unsigned expected = s.clientNum ? s.clientNum : processors;
        EXPECT_EQ(agent.getClientNum(), expected);
        EXPECT_EQ(agent.getPoolSize(), expected);
        EXPECT_EQ(agent.getSpeedLimit(), s.speed);
    }
    const TestSupport::LogTail log;
    // Resizing to zero is refused, sets ERR_INVALID_PARAM and logs the size asked for.
    EXPECT_FALSE(agent.resizeClientVec(0));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(log.has("Error: resize client with size [0]"));
    // With the client number left at 1, asking for two clients gives an empty vector and starting
    // two fails, both with ERR_INVALID_PARAM.
    EXPECT_TRUE(agent.getClientVec(2).empty());
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(agent.checkAndCreateClient(2u));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
}

TEST(TransferAgents, ExtraClientsShareTheSpeedLimit)
{
    struct Case {
        int limit;
        const char* each;  // nullptr: no MAX_SEND_SPEED
    } cases[] = {{10, "2"}, {3, "1"}, {0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        FakeHelper fake;
        TestAgent agent(repoFrom(goodOptions()));
        Json::Value task(Json::objectValue);
        task["trans_client_num"] = 2;
        task["trans_bwlimit"] = c.limit;
        ASSERT_TRUE(agent.setTransferOption(taskFrom(task)));
        std::vector<std::shared_ptr<AgentClient>> extra;
        // Only the four extra clients start helpers, since the two pool clients were never
        // started; the pool then counts 6.
        ASSERT_TRUE(agent.getClientVecExtra(4, extra));
        EXPECT_EQ(extra.size(), 4u);
        EXPECT_EQ(agent.getPoolSize(), 6u);
        const std::vector<Json::Value> starts = fake.starts();
        ASSERT_EQ(starts.size(), 4u);
        // Each extra helper gets its own MAX_SEND_SPEED: a limit of 10 gives "2", a limit of 3
        // still gives "1" rather than 0, and a limit of 0 gives no variable.
        for (const Json::Value& s : starts) {
            EXPECT_EQ(s["env"].isMember("MAX_SEND_SPEED"), c.each != nullptr);
            if (c.each) {
                EXPECT_EQ(s["env"]["MAX_SEND_SPEED"].asString(), c.each);
            }
        }
        std::vector<std::shared_ptr<AgentClient>> none;
        // Asking for zero extra clients is refused.
        EXPECT_FALSE(agent.getClientVecExtra(0, none));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    }
}

TEST(TransferAgents, CancelHookReachesEveryClient)
{
    TestAgent agent(repoFrom(goodOptions()));
    // A cancel hook that answers true makes starting fail with ERR_CANCEL before any helper is
    // launched.
    EXPECT_TRUE(agent.setCancelHook([] { return true; }));
    FakeHelper fake;
    EXPECT_FALSE(agent.checkAndCreateClient(1u));
    EXPECT_EQ(getError(), ERR_CANCEL);
    EXPECT_TRUE(fake.starts().empty());
}

TEST(TransferAgents, AuthInfoRefreshReachesTheNextHelper)
{
    // Scripted so that the first refresh is answered with an endpoint and token, and the next with
    // a failure carrying error_code 404.
    Json::Value script(Json::objectValue);
    Json::Value first(Json::arrayValue);
    first.append(authInfoReply("https://store.example/v1/AUTH_test", "tk-1"));
    Json::Value failed(Json::arrayValue);
    Json::Value bad(Json::objectValue);
    bad["success"] = false;
    bad["error_code"] = 404;
    failed.append(bad);
    Json::Value replies(Json::arrayValue);
    replies.append(first);
    replies.append(failed);
    script["replies"] = replies;
    FakeHelper fake(script);

    Json::Value o = goodOptions();
    o["retry_connect_times"] = 0;
    TestAgent agent(repoFrom(o));
    // The first helper starts before any refresh, so it carries an empty pre-authentication token.
    ASSERT_TRUE(agent.checkAndCreateClient(1u));
    agent.refreshAuthInfo();
    EXPECT_EQ(agent.cachedEndpoint(), "https://store.example/v1/AUTH_test");
    EXPECT_EQ(agent.cachedToken(), "tk-1");
    // A failed refresh keeps what was there.
    agent.refreshAuthInfo();
    EXPECT_EQ(agent.cachedToken(), "tk-1");

    // The second helper, started after the refresh, gets the cached endpoint and token as
    // VEVADUVOR_PREAUTHURL and VEVADUVOR_PREAUTHTOKEN.
    ASSERT_TRUE(agent.checkAndCreateClient(2u));
    std::vector<Json::Value> starts = fake.starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0]["env"]["VEVADUVOR_PREAUTHTOKEN"].asString(), "");
    EXPECT_EQ(starts[1]["env"]["VEVADUVOR_PREAUTHURL"].asString(), "https://store.example/v1/AUTH_test");
    EXPECT_EQ(starts[1]["env"]["VEVADUVOR_PREAUTHTOKEN"].asString(), "tk-1");

    // New credentials: the next helper starts without the old pre-authentication.
    Json::Value changed = o;
    changed["remote_secret"] = "other";
    // The secret changes inside the agent's own repository. Raising the client number to 3 lets
    // one more helper start. It carries the new secret and empty pre-authentication values, and
    // the agent's cached token is emptied too.
    loadRepo(agent.repo(), changed);
    Json::Value three(Json::objectValue);
    three["trans_client_num"] = 3;
    ASSERT_TRUE(agent.setTransferOption(taskFrom(three)));
    ASSERT_TRUE(agent.checkAndCreateClient(3u));
    starts = fake.starts();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[2]["env"]["VEVADUVOR_SECRET_KEY"].asString(), "other");
    EXPECT_EQ(starts[2]["env"]["VEVADUVOR_PREAUTHURL"].asString(), "");
    EXPECT_EQ(starts[2]["env"]["VEVADUVOR_PREAUTHTOKEN"].asString(), "");
    EXPECT_EQ(agent.cachedToken(), "");
}

TEST(TransferAgents, OperationTraceOnlyWithTheDebugFlag)
{
    for (const bool debugOn : {false, true}) {
        SCOPED_TRACE(debugOn);
        Json::Value o = goodOptions();
        o["debug_ta"] = debugOn;
        // With debug_ta on, a trace clears the error when it begins and logs "name(args) [code]"
        // when it ends, with the error in force then. An empty second argument is left out: "a/b"
        // and "" give "(a/b)". The second trace logs [0] because its start cleared the error set
        // inside the first one.
        TestAgent agent(repoFrom(o));
        const std::string name = debugOn ? "tracedOp" : "quietOp";
        const TestSupport::LogTail log;
        setError(ERR_QUOTA);
        {
            OperationTrace trace(agent, name.c_str(), "a/b", "");
            // With the flag on the entry cleared the stale error.
            EXPECT_EQ(getError(), debugOn ? ERR_NONE : ERR_QUOTA);
            setError(ERR_NOT_EXIST);
        }
        {
            OperationTrace trace(agent, name.c_str(), "one", "two");
        }
        // The trace names its process as "(pid_agent)", which the tail does not
        // take for a process id; the operation names are this test's own.
        const std::string added = log.all();
        EXPECT_EQ(added.find(name + "(a/b) [2003]") != std::string::npos, debugOn) << added;
        EXPECT_EQ(added.find(name + "(one, two) [0]") != std::string::npos, debugOn) << added;
    }
}

namespace {

// How many records of the fake helpers hold `member`.
size_t recordsWith(const FakeHelper& fake, const char* member)
{
    // Counts records that contain the member, whatever its value.
    size_t n = 0;
    for (const Json::Value& r : fake.records()) {
        n += r.isMember(member) ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(TransferAgents, APoolStartsItsHelpersSideBySideAndEndsThemTogether)
{
    // Each helper says "start" only once all three have started, and ends
    // only once all three have seen end-of-file: one after the other, the
    // first would wait in vain and fail, or be terminated.
    Json::Value script(Json::objectValue);
    script["first_after_starts"] = 3;
    script["end_together"] = 3;
    FakeHelper fake(script);
    {
        Json::Value three(Json::objectValue);
        three["trans_client_num"] = 3;
        TestAgent agent(repoFrom(goodOptions()));
        ASSERT_TRUE(agent.setTransferOption(taskFrom(three)));
        ASSERT_TRUE(agent.checkAndCreateClient(3u)) << getError();
        // Each client ends up connected and no longer in its starting state.
        EXPECT_EQ(fake.starts().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(agent.cloudClient(i)->isConnected());
            EXPECT_FALSE(agent.cloudClient(i)->isStarting());
        }
    }
    // Leaving the block destroyed the agent, and all three helpers recorded their end, which the
    // script allows only once all three see end-of-file.
    EXPECT_EQ(recordsWith(fake, "ended"), 3u);
}

TEST(TransferAgents, HelpersStartedAheadAreAwaitedOnFirstUse)
{
    FakeHelper fake;
    Json::Value two(Json::objectValue);
    two["trans_client_num"] = 2;
    TestAgent agent(repoFrom(goodOptions()));
    ASSERT_TRUE(agent.setTransferOption(taskFrom(two)));
    // At most the client number, whatever is asked for.
    startHelpersAhead(agent, 5);
    // Helpers started ahead leave their clients in the starting state until first use.
    EXPECT_TRUE(agent.cloudClient(0)->isStarting());
    EXPECT_TRUE(agent.cloudClient(1)->isStarting());
    // checkAndCreateClient waits for the helpers already started instead of launching new ones, so
    // the fake still counts two starts.
    ASSERT_TRUE(agent.checkAndCreateClient(2u)) << getError();
    EXPECT_FALSE(agent.cloudClient(0)->isStarting());
    EXPECT_FALSE(agent.cloudClient(1)->isStarting());
    EXPECT_EQ(fake.starts().size(), 2u);

    // A helper that refuses the start fails when it is awaited, with the
    // error a refused start has, and leaves its client unconnected.
    Json::Value refusing(Json::objectValue);
    // The fake answers the start with this refusal text; awaiting it yields ERR_AUTH_EXPIRED.
    refusing["first"] = "authentication refused: is not a valid base64 string";
    FakeHelper refused(refusing);
    TestAgent other(repoFrom(goodOptions()));
    startHelpersAhead(other, 1);
    EXPECT_FALSE(other.checkAndCreateClient(1u));
    EXPECT_EQ(getError(), ERR_AUTH_EXPIRED);
    EXPECT_FALSE(other.cloudClient(0)->isConnected());
}
