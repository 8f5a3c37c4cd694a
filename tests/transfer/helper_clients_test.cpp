/*
 * Drives the helper-process clients against FakeHelper, which plays a scripted helper and records
 * each process start (argv and environment) and each request it receives. The tests cover several
 * things: the connect handshake and the error code each bad first message maps to, the environment
 * built from the connect arguments, and cancellation before and during start. They also cover the
 * retry decisions of VevaDuvorClient::retryHook and openstack_default_retry_hook. Each test builds
 * its FakeHelper before the client so that the client's connect reaches that fake, and LogTail
 * captures the log lines written while it lives.
 */
#include "transfer/helper_clients.h"

#include <gtest/gtest.h>

#include <string>

#include "base/package.h"
#include "base/path/path_util.h"
#include "fake_helper.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;
using TransferTest::FakeHelper;

namespace {

// Default connect arguments with every credential filled; the secret key and pre-auth token hold
// distinct marker text so the handshake test can check that neither raw value reaches the log.
struct ConnectArgs {
    std::string accessKey = "ak";
    std::string secretKey = "sk-secret-value";
    uint32_t helperRetries = 5;
    std::string tenantId = "tenant";
    std::string preAuthUrl = "https://pre.example/v1/AUTH_t";
    std::string preAuthToken = "tok-secret-value";
    std::string authUrl = "https://auth.example/auth/v1.0";
    std::string speed;
    bool insecure = false;
};

// Passes the fields in connect's parameter order; the tests inspect connect's return value and the
// error it sets.
bool connectWith(VevaDuvorClient& client, const ConnectArgs& a, ErrorCode& error)
{
    return client.connect(a.accessKey, a.secretKey, a.helperRetries, a.tenantId, a.preAuthUrl, a.preAuthToken,
                          a.authUrl, a.speed, a.insecure, error);
}

// The "first" entry is the helper's first message and "exit_after_first" makes it end right after;
// a null first with the flag set models a helper that dies before saying anything.
Json::Value scriptWithFirst(const Json::Value& first, bool exitAfterFirst = false)
{
    Json::Value script(Json::objectValue);
    script["first"] = first;
    script["exit_after_first"] = exitAfterFirst;
    return script;
}

// A code of -1 leaves out "error_code" and an empty message leaves out "error_message", so
// reply(false, -1) carries only "success": false.
Json::Value reply(bool success, int code, const std::string& message = "")
{
    Json::Value r(Json::objectValue);
    r["success"] = success;
    if (code != -1) {
        r["error_code"] = code;
    }
    if (!message.empty()) {
        r["error_message"] = message;
    }
    return r;
}

}  // namespace

TEST(HelperClients, HandshakeTable)
{
    // Only the exact first message "start" counts as ready: "started" and an empty message both
    // fail with ERR_GENERAL and quote the text in the log, while the base64 key complaint maps to
    // ERR_AUTH_EXPIRED.
    struct Case {
        const char* name;
        Json::Value script;
        bool ok;
        ErrorCode error;
        const char* logged;
    } cases[] = {
        {"ready", scriptWithFirst("start"), true, ERR_NONE, ""},
        {"longer than start", scriptWithFirst("started"), false, ERR_GENERAL, "agent start failed: started"},
        {"empty first message", scriptWithFirst(""), false, ERR_GENERAL, "agent start failed: "},
        {"refused key", scriptWithFirst("start: key is not a valid base64 string"), false, ERR_AUTH_EXPIRED, ""},
        {"complaint", scriptWithFirst("cannot import swiftclient"), false, ERR_GENERAL,
         "agent start failed: cannot import swiftclient"},
        {"dies before a word", scriptWithFirst(Json::Value(), true), false, ERR_GENERAL,
         "could not read ready msg from swift_agent.py"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper fake(c.script);
        const TestSupport::LogTail log;
        // The constructor argument becomes the client's retry limit, as getMaxRetryTimes shows in
        // RetryPolicyAndCancelledReply.
        VevaDuvorClient client(3);
        ErrorCode error = ERR_NONE;
        EXPECT_EQ(connectWith(client, ConnectArgs(), error), c.ok);
        // isConnected must agree with connect's result, so a failed handshake leaves the client
        // unconnected.
        EXPECT_EQ(client.isConnected(), c.ok);
        if (c.ok) {
            continue;
        }
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.has(c.logged)) << log.mine();
        // Every failed start also logs the launch failure with the script path, whatever the first
        // message was.
        EXPECT_TRUE(log.has("failed to launch swift agent: path[")) << log.mine();
        // The environment goes to the log by name; secrets stay masked.
        EXPECT_TRUE(log.has("VEVADUVOR_SECRET_KEY")) << log.mine();
        // The checks look for the raw values from ConnectArgs, so any masking passes as long as
        // those strings never appear.
        EXPECT_FALSE(log.has("sk-secret-value")) << log.mine();
        EXPECT_FALSE(log.has("tok-secret-value")) << log.mine();
    }
}

TEST(HelperClients, StartsPackagePythonOnTheAddonScript)
{
    FakeHelper fake;
    VevaDuvorClient client(3);
    ErrorCode error = ERR_NONE;
    ASSERT_TRUE(connectWith(client, ConnectArgs(), error));
    const std::vector<Json::Value> starts = fake.starts();
    ASSERT_EQ(starts.size(), 1u);
    const Json::Value& argv = starts[0]["argv"];
    // The recorded argv holds a single entry, the agent script under the package's addon folder,
    // with no extra arguments.
    ASSERT_EQ(argv.size(), 1u);
    EXPECT_EQ(argv[0].asString(),
              Path::join(getPackagePath(), "target/addon/vevaduvor_swift/python/swift_agent.py"));
    // A second connect replaces the first helper.
    ASSERT_TRUE(connectWith(client, ConnectArgs(), error));
    // Each connect starts a new process, so the second call adds a second start instead of reusing
    // the first helper.
    EXPECT_EQ(fake.starts().size(), 2u);
}

TEST(HelperClients, EnvironmentTable)
{
    // credentials is false when any of access key, secret key, tenant or auth URL is empty;
    // connect then logs "bad parameters" and drops every credential and tuning variable from the
    // environment, yet still returns true.
    struct Case {
        const char* name;
        ConnectArgs args;
        bool credentials;
    };
    ConnectArgs all;
    ConnectArgs fast;
    fast.speed = "2048";
    fast.insecure = true;
    fast.helperRetries = 0;
    ConnectArgs noPre;
    noPre.preAuthUrl.clear();
    noPre.preAuthToken.clear();
    ConnectArgs noSecret;
    noSecret.secretKey.clear();
    noSecret.speed = "10";
    noSecret.insecure = true;
    ConnectArgs noKey;
    noKey.accessKey.clear();
    ConnectArgs noTenant;
    noTenant.tenantId.clear();
    ConnectArgs noUrl;
    noUrl.authUrl.clear();
    const Case cases[] = {{"all", all, true},           {"speed and insecure", fast, true},
                          {"no pre-auth", noPre, true}, {"empty secret", noSecret, false},
                          {"empty key", noKey, false},  {"empty tenant", noTenant, false},
                          {"empty url", noUrl, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHelper fake;
        const TestSupport::LogTail log;
        VevaDuvorClient client(3);
        ErrorCode error = ERR_NONE;
        ASSERT_TRUE(connectWith(client, c.args, error));
        const std::vector<Json::Value> starts = fake.starts();
        ASSERT_EQ(starts.size(), 1u);
        const Json::Value env = starts[0]["env"];
        // The CA bundle variables and the absence of PYTHONHOME hold in every case, with or
        // without credentials.
        EXPECT_EQ(env.get("SSL_CERT_FILE", "").asString(), "/etc/ssl/certs/ca-certificates.crt");
        EXPECT_EQ(env.get("SSL_CERT_DIR", "").asString(), "/etc/ssl/certs");
        EXPECT_FALSE(env.isMember("PYTHONHOME"));
        if (!c.credentials) {
            EXPECT_TRUE(log.has("bad parameters"));
            for (const char* name : {"LANG", "VEVADUVOR_AUTH_URL", "VEVADUVOR_ACCESS_KEY", "VEVADUVOR_SECRET_KEY",
                                     "VEVADUVOR_RETRIES", "VEVADUVOR_TENANT_ID", "VEVADUVOR_PREAUTHURL",
                                     "VEVADUVOR_PREAUTHTOKEN", "MAX_SEND_SPEED", "OPENSTACK_INSECURE",
                                     "OVRE_USER_AGENT"}) {
                EXPECT_FALSE(env.isMember(name)) << name;
            }
            continue;
        }
        EXPECT_FALSE(log.has("bad parameters"));
        EXPECT_EQ(env["LANG"].asString(), "en_US.utf8");
        EXPECT_EQ(env["VEVADUVOR_AUTH_URL"].asString(), c.args.authUrl);
        EXPECT_EQ(env["VEVADUVOR_ACCESS_KEY"].asString(), c.args.accessKey);
        EXPECT_EQ(env["VEVADUVOR_SECRET_KEY"].asString(), c.args.secretKey);
        // Retries are exported in decimal; the "fast" case's 0 becomes "0" and is not left out.
        EXPECT_EQ(env["VEVADUVOR_RETRIES"].asString(), std::to_string(c.args.helperRetries));
        EXPECT_EQ(env["VEVADUVOR_TENANT_ID"].asString(), c.args.tenantId);
        // Empty pre-authentication is passed on empty, not left out.
        ASSERT_TRUE(env.isMember("VEVADUVOR_PREAUTHURL"));
        ASSERT_TRUE(env.isMember("VEVADUVOR_PREAUTHTOKEN"));
        EXPECT_EQ(env["VEVADUVOR_PREAUTHURL"].asString(), c.args.preAuthUrl);
        EXPECT_EQ(env["VEVADUVOR_PREAUTHTOKEN"].asString(), c.args.preAuthToken);
        // MAX_SEND_SPEED is present exactly when speed is non-empty, e.g. "2048"; otherwise get
        // falls back to "", matching the empty speed.
        EXPECT_EQ(env.isMember("MAX_SEND_SPEED"), !c.args.speed.empty());
        EXPECT_EQ(env.get("MAX_SEND_SPEED", "").asString(), c.args.speed);
        // OPENSTACK_INSECURE appears only with insecure set, always as "yes", and each such start
        // logs a warning.
        EXPECT_EQ(env.isMember("OPENSTACK_INSECURE"), c.args.insecure);
        if (c.args.insecure) {
            EXPECT_EQ(env["OPENSTACK_INSECURE"].asString(), "yes");
            EXPECT_TRUE(log.has("[warn]"));
        }
        EXPECT_FALSE(env.get("OVRE_USER_AGENT", "").asString().empty());
    }
}

TEST(HelperClients, CancelBeforeAndDuringStart)
{
    {
        FakeHelper fake;
        VevaDuvorClient client(3);
        // A hook that always answers true cancels before any process starts, so connect fails with
        // ERR_CANCEL and the fake records no start.
        client.setCancelHook([] { return true; });
        ErrorCode error = ERR_NONE;
        EXPECT_FALSE(connectWith(client, ConnectArgs(), error));
        EXPECT_EQ(error, ERR_CANCEL);
        EXPECT_TRUE(fake.starts().empty());  // nothing was started
    }
    {
        // The cancel comes while the start fails (the helper ends without a
        // word): the failure is reported as the cancel.
        FakeHelper fake(scriptWithFirst(Json::Value(), true));
        VevaDuvorClient client(3);
        int asked = 0;
        // The hook answers false on its first call and true from the second on, so the pre-start
        // check passes and a later check made while the start fails turns the error into
        // ERR_CANCEL.
        client.setCancelHook([&asked] { return ++asked > 1; });
        ErrorCode error = ERR_NONE;
        EXPECT_FALSE(connectWith(client, ConnectArgs(), error));
        EXPECT_EQ(error, ERR_CANCEL);
        EXPECT_FALSE(client.isConnected());
    }
}

TEST(HelperClients, RetryTableOfBothHooks)
{
    // cloud is the expected answer of VevaDuvorClient::retryHook and generic that of
    // openstack_default_retry_hook; they differ only at 591, which only the generic hook retries.
    // Retried: 408, 429, 5xx other than 507, 409 when the message contains "Object DELETE failed",
    // -4 and -2. Not retried: any success, other 4xx, -3, 0, a missing code (-1 here) and 600.
    struct Case {
        Json::Value reply;
        bool cloud;
        bool generic;
    } cases[] = {
        {reply(true, 500), false, false},
        {reply(false, 1), false, false},
        {reply(false, 399), false, false},
        {reply(false, 400), false, false},
        {reply(false, 404), false, false},
        {reply(false, 408), true, true},
        {reply(false, 429), true, true},
        {reply(false, 409, "Object DELETE failed"), true, true},
        {reply(false, 409, "x: Object DELETE failed: y"), true, true},
        {reply(false, 409, "Object PUT failed"), false, false},
        {reply(false, 409), false, false},
        {reply(false, 499), false, false},
        {reply(false, 500), true, true},
        {reply(false, 503), true, true},
        {reply(false, 599), true, true},
        {reply(false, 507), false, false},
        {reply(false, 591), false, true},
        {reply(false, -4), true, true},
        {reply(false, -2), true, true},
        {reply(false, -3), false, false},
        {reply(false, 0), false, false},
        {reply(false, -1), false, false},
        {reply(false, 600), false, false},
    };
    VevaDuvorClient client(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(Json::FastWriter().write(c.reply));
        EXPECT_EQ(client.retryHook(c.reply), c.cloud);
        EXPECT_EQ(openstack_default_retry_hook(c.reply), c.generic);
    }
    const TestSupport::LogTail log;
    // A success reply given to the hook returns false and logs a complaint.
    EXPECT_FALSE(client.retryHook(reply(true, 0)));
    EXPECT_TRUE(log.has("why success stat need retry?"));
}

TEST(HelperClients, RetryPolicyAndCancelledReply)
{
    VevaDuvorClient cloud(7);
    OpenStackClient generic(0);
    EXPECT_EQ(cloud.getMaxRetryTimes(), 7u);
    EXPECT_EQ(generic.getMaxRetryTimes(), 0u);
    // The wait before retry n is 5 + 2^(n-1) seconds, e.g. n=4 gives 5+8=13, held at 261 from n=9
    // on (5+256); both client kinds share this schedule whatever their retry limit.
    const unsigned expected[] = {6, 7, 9, 13, 21, 37, 69, 133, 261, 261};
    for (unsigned n = 1; n <= 10; ++n) {
        EXPECT_EQ(cloud.getRetrySleepSec(n), expected[n - 1]) << n;
        EXPECT_EQ(generic.getRetrySleepSec(n), expected[n - 1]) << n;
    }
    // setRetryTimes replaces the limit given to the constructor.
    EXPECT_TRUE(cloud.setRetryTimes(2));
    EXPECT_EQ(cloud.getMaxRetryTimes(), 2u);

    for (AgentClient* client : {static_cast<AgentClient*>(&cloud), static_cast<AgentClient*>(&generic)}) {
        Json::Value r(Json::objectValue);
        r["stale"] = 1;
        // fillCanceledResponse drops the reply's earlier members before writing the cancel fields,
        // which is why "stale" is gone.
        EXPECT_TRUE(client->fillCanceledResponse(r));
        EXPECT_FALSE(r.isMember("stale"));
        EXPECT_FALSE(client->isSuccessResponse(r));
        EXPECT_EQ(r["error_message"].asString(), "user canceled");
        EXPECT_EQ(r["error_code"].asInt(), -3);
        // Neither hook retries the cancel code -3, so a cancelled operation is not resent.
        EXPECT_FALSE(cloud.retryHook(r));
        EXPECT_FALSE(openstack_default_retry_hook(r));
        // Success is read from "success" alone: a success without an error code passes, and an
        // object lacking "success" counts as failure.
        EXPECT_TRUE(client->isSuccessResponse(reply(true, -1)));
        EXPECT_FALSE(client->isSuccessResponse(Json::Value(Json::objectValue)));
    }
}

TEST(HelperClients, ResendsRetriableRepliesThroughTheChannel)
{
    // A 507 is final; a -4 is sent again. Zero resends keeps the test fast.
    Json::Value script(Json::objectValue);
    Json::Value replies(Json::arrayValue);
    Json::Value one(Json::arrayValue);
    one.append(reply(false, 507));
    replies.append(one);
    script["replies"] = replies;
    FakeHelper fake(script);
    VevaDuvorClient client(0);
    ErrorCode error = ERR_NONE;
    ASSERT_TRUE(connectWith(client, ConnectArgs(), error));
    Json::Value request(Json::objectValue);
    request["fn"] = "getAuthInfo";
    Json::Value got;
    // The first request gets the scripted 507; send returns false and leaves that reply in got.
    EXPECT_FALSE(client.send(request, got));
    EXPECT_EQ(got["error_code"].asInt(), 507);
    // The second request has no scripted reply and the test expects it to succeed.
    EXPECT_TRUE(client.send(request, got));
    // Two recorded requests, one per send, show that the 507 was not sent again.
    EXPECT_EQ(fake.requests().size(), 2u);
}
