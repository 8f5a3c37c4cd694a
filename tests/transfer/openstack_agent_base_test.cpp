// What every operation of the object-storage agent shares: the pool and its
// options, the cancel hook, re-authentication, the auth-info refresh that runs
// when an operation ends, and the readers of an object reply.

#include <gtest/gtest.h>

#include <string>

#include "backup/task.h"
#include "base/error_code.h"
#include "fake_helper.h"
#include "support/log_tail.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Backup;
using TransferTest::FakeHelper;

namespace {

// The generic agent with the operations its other parts provide left out.
class PlainAgent : public TransferAgentOpenStack {
public:
    using TransferAgentOpenStack::TransferAgentOpenStack;
    // Exposes the size of the inherited client pool, which setTransferOption is expected to fill
    // to getClientNum entries.
    size_t poolSize() const { return openstackClients.size(); }
};

// Opens up refreshAuthInfo and the cached pre-auth endpoint and token so tests can see what each
// auth reply leaves behind.
class CloudAgent : public TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::refreshAuthInfo;
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;
    std::string cachedEndpoint() const { return preAuthEndpoint; }
    std::string cachedToken() const { return preAuthToken; }
};

// Loads the options as a repository, then sets "remote_secret" again through setOption with its
// flag argument true.
Repository repoFrom(Json::Value options)
{
    Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(options));
    if (options.isMember("remote_secret")) {
        repo.setOption("remote_secret", options["remote_secret"].asString(), true);
    }
    return repo;
}

Json::Value cloudOptions()
{
    Json::Value o(Json::objectValue);
    o["remote_key"] = "tester";
    o["remote_secret"] = "testing";
    o["remote_tenant_id"] = "test";
    o["remote_url"] = "https://auth.example/auth/v1.0";
    o["retry_connect_times"] = 0;
    return o;
}

Task taskFrom(const Json::Value& options)
{
    Task task;
    task.loadFromJsonString(Json::FastWriter().write(options));
    return task;
}

Json::Value ok(Json::Value extra = Json::Value(Json::objectValue))
{
    extra["success"] = true;
    return extra;
}

Json::Value failed(int code, const std::string& message = "")
{
    Json::Value r(Json::objectValue);
    r["success"] = false;
    r["error_code"] = code;
    r["error_message"] = message;
    return r;
}

Json::Value authInfo(const std::string& endpoint, const std::string& token)
{
    Json::Value r = ok();
    r["endpoint"] = endpoint;
    r["token"] = token;
    return r;
}

// A script whose n-th request is answered by the n-th reply.
Json::Value scriptOf(std::initializer_list<Json::Value> replies)
{
    Json::Value script(Json::objectValue);
    Json::Value all(Json::arrayValue);
    for (const Json::Value& r : replies) {
        Json::Value steps(Json::arrayValue);
        steps.append(r);
        all.append(steps);
    }
    script["replies"] = all;
    return script;
}

}  // namespace

TEST(OpenStackAgentBase, ContainerValidityAndPoolOptions)
{
    // The processor-based default pool size, used when trans_client_num is absent or not positive.
    const unsigned processors = static_cast<unsigned>(TransferAgent::getDefaultAgentNum());
    Json::Value o = cloudOptions();
    {
        PlainAgent agent(repoFrom(o));
        EXPECT_EQ(agent.getContainer(), "");
        setError(ERR_NONE);
        EXPECT_FALSE(agent.isValid());
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    }
    o["remote_bucket"] = "bucket-1";
    PlainAgent agent(repoFrom(o));
    EXPECT_EQ(agent.getContainer(), "bucket-1");
    EXPECT_TRUE(agent.isValid());

    // Absent, zero and negative counts fall back to the default, while the string "3" is read as
    // 3.
    struct Case {
        Json::Value count;  // null: absent
        unsigned clients;
    } cases[] = {{Json::Value(), processors}, {Json::Value(0), processors}, {Json::Value(-3), processors},
                 {Json::Value(1), 1},         {Json::Value(5), 5},          {Json::Value("3"), 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Json::FastWriter().write(c.count));
        Json::Value t(Json::objectValue);
        if (!c.count.isNull()) {
            t["trans_client_num"] = c.count;
        }
        PlainAgent sized(repoFrom(o));
        EXPECT_TRUE(sized.setTransferOption(taskFrom(t)));
        EXPECT_EQ(sized.getClientNum(), c.clients);
        EXPECT_EQ(sized.poolSize(), c.clients);
        EXPECT_EQ(sized.getClientVec(c.clients).size(), c.clients);
        setError(ERR_NONE);
        // Asking for one client more than the pool holds returns an empty vector with
        // ERR_INVALID_PARAM, and checkAndCreateClient refuses the same count the same way.
        EXPECT_TRUE(sized.getClientVec(c.clients + 1).empty());
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
        EXPECT_FALSE(sized.checkAndCreateClient(c.clients + 1));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    }
    // No connection road for the plain agent: its helpers are never started.
    setError(ERR_NONE);
    // Zero clients need no connection and succeed; one client needs a start the plain agent lacks,
    // so it fails with ERR_NOT_SUPPORT.
    EXPECT_TRUE(agent.checkAndCreateClient(0u));
    EXPECT_FALSE(agent.checkAndCreateClient(1u));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
}

TEST(OpenStackAgentBase, EmptyContainerFailsBeforeAnyHelperStarts)
{
    FakeHelper fake;
    Json::Value o = cloudOptions();
    o["debug_ta"] = true;
    PlainAgent agent(repoFrom(o));
    const TestSupport::LogTail log;
    // ERR_QUOTA is preset so the test can see get_auth replace it with the container error instead
    // of keeping or clearing it.
    setError(ERR_QUOTA);
    EXPECT_FALSE(agent.get_auth());
    // With no bucket in the options, get_auth fails before any helper is started.
    EXPECT_TRUE(fake.starts().empty());
    EXPECT_TRUE(log.contains("create client failed")) << log.text();
    // Never a failure with the cleared error: the trace shows the code.
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_NE(log.all().find("get_auth() [3]"), std::string::npos) << log.all();
}

TEST(OpenStackAgentBase, CancelHookSetAndCleared)
{
    FakeHelper fake;
    CloudAgent agent(repoFrom(cloudOptions()));
    ASSERT_TRUE(agent.setCancelHook([] { return true; }));
    // With a hook that always cancels, creating a client fails with ERR_CANCEL.
    EXPECT_FALSE(agent.checkAndCreateClient(1u));
    EXPECT_EQ(getError(), ERR_CANCEL);
    // An empty hook takes the predicate off the agent and every client.
    ASSERT_TRUE(agent.setCancelHook(std::function<bool()>()));
    EXPECT_TRUE(agent.checkAndCreateClient(2u)) << getError();
    PlainAgent plain(repoFrom(cloudOptions()));
    // The plain agent also accepts an empty hook.
    EXPECT_TRUE(plain.setCancelHook(std::function<bool()>()));
}

TEST(OpenStackAgentBase, GetAuthAndTheRefreshAfterIt)
{
    // Replies in request order: the explicit refresh, getAuth, the refresh after it, a refused
    // getAuth (401), then a failed refresh (500).
    FakeHelper fake(
        scriptOf({authInfo("https://s.example/v1/AUTH_t", "tk-1"), ok(),
                  authInfo("https://s2.example/v1/AUTH_t", "tk-1"), failed(401, "no"), failed(500, "down")}));
    CloudAgent agent(repoFrom(cloudOptions()));
    ASSERT_TRUE(agent.checkAndCreateClient(1u));
    // Seeds the cache from the first reply: endpoint on s.example, token tk-1.
    agent.refreshAuthInfo();
    ASSERT_EQ(agent.cachedToken(), "tk-1");

    // A new endpoint with the same token replaces both.
    EXPECT_TRUE(agent.get_auth()) << getError();
    EXPECT_EQ(agent.cachedEndpoint(), "https://s2.example/v1/AUTH_t");
    EXPECT_EQ(agent.cachedToken(), "tk-1");

    // A refused log-in is mapped; the failed refresh after it leaves the
    // error and the cached values alone.
    EXPECT_FALSE(agent.get_auth());
    // The 401 of getAuth maps to ERR_AUTH_EXPIRED, and the 500 from the refresh after it does not
    // replace that.
    EXPECT_EQ(getError(), ERR_AUTH_EXPIRED);
    EXPECT_EQ(agent.cachedEndpoint(), "https://s2.example/v1/AUTH_t");

    std::vector<std::string> fns;
    for (const Json::Value& r : fake.requests()) {
        fns.push_back(r["fn"].asString());
    }
    // Each get_auth is followed by a getAuthInfo refresh, even when getAuth failed.
    EXPECT_EQ(fns, (std::vector<std::string>{"getAuthInfo", "getAuth", "getAuthInfo", "getAuth", "getAuthInfo"}));
}

TEST(OpenStackAgentBase, ObjectReplyReaders)
{
    Json::Value full = Json::objectValue;
    full["Properties"]["LastModified"] = "1700000000";
    // 5368709120 bytes is 5 GiB, beyond 32 bits, so the size must survive as a 64-bit value.
    full["Properties"]["ContentLength"] = Json::Int64(5368709120LL);
    full["Properties"]["ETag"] = "abc";
    full["Properties"]["ContentType"] = "application/directory";
    FileInfo info("kept/rpath");
    // LastModified is read from a string of seconds, the rpath given to the FileInfo is kept, and
    // a directory content type leaves the type unknown instead of setting a folder.
    EXPECT_TRUE(TransferAgentOpenStack::properties_to_finfo(full, info));
    EXPECT_EQ(info.getRpath(), "kept/rpath");
    EXPECT_EQ(info.getMtime(), 1700000000);
    EXPECT_EQ(info.getSize(), 5368709120LL);
    EXPECT_EQ(info.getChecksum(), "abc");
    EXPECT_TRUE(info.isUnknowType());

    FileInfo none;
    Json::Value bare = ok();
    // A reply without Properties still succeeds and leaves size, mtime and checksum unset.
    EXPECT_TRUE(TransferAgentOpenStack::properties_to_finfo(bare, none));
    EXPECT_FALSE(none.hasSize() || none.hasMtime() || none.hasChecksum());

    // Only the exact string "application/directory" marks a placeholder; a parameter suffix, other
    // letter case, another type or no type do not.
    struct Case {
        const char* contentType;  // null: no "ContentType"
        bool placeholder;
    } cases[] = {{"application/directory", true},
                 {"application/directory; charset=utf-8", false},
                 {"Application/Directory", false},
                 {"application/octet-stream", false},
                 {nullptr, false}};
    for (const Case& c : cases) {
        Json::Value reply = ok();
        reply["Properties"]["ContentLength"] = 0;
        if (c.contentType) {
            reply["Properties"]["ContentType"] = c.contentType;
        }
        EXPECT_EQ(TransferAgentOpenStack::is_placeholder_object(reply), c.placeholder)
            << (c.contentType ? c.contentType : "(none)");
    }
    // A reply without Properties is never a placeholder.
    EXPECT_FALSE(TransferAgentOpenStack::is_placeholder_object(bare));
}
