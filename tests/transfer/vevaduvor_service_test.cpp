// The cloud agent's service, quota, metadata and account calls against the
// scripted fake helper: the request each one sends, and how its answer is read.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "fake_helper.h"
#include "support/log_tail.h"
#include "upload_agent.h"

using namespace OVRE::Backup;
using TransferTest::FakeHelper;
using TransferTest::UploadAgent;

namespace {

Json::Value parse(const std::string& text)
{
    // Fails the test on bad JSON but still returns the reader's result.
    Json::Value v;
    EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
    return v;
}

Repository serviceRepo()
{
    Json::Value o(Json::objectValue);
    o["remote_key"] = "tester";
    o["remote_tenant_id"] = "test";
    o["remote_url"] = "https://auth.example/auth/v1.0";
    o["retry_connect_times"] = 0;
    Repository repo;
    repo.loadFromJsonString(Json::FastWriter().write(o));
    repo.setOption("remote_secret", "testing", true);
    return repo;
}

// What a call left in its out value, as JSON, for the table below.
struct Outcome {
    Json::Value service = "untouched";
    Json::Value meta = "untouched";
    AccountInfo account;
};

}  // namespace

TEST(CloudServiceCalls, RequestShapesAndAnswers)
{
    using Call = std::function<bool(UploadAgent&, Outcome&)>;
    // Each lambda wraps one agent call in the common Call signature. The ones with no out value
    // ignore the Outcome.
    const Call service = [](UploadAgent& a, Outcome& o) { return a.getServiceInfo(o.service); };
    // The quota request names _BACKUP_CONTAINER and "T1/ovrebkpinfo.db", and sends the size 1000
    // as the string "1000".
    const Call quota = [](UploadAgent& a, Outcome&) { return a.checkQuota("T1", 1000ULL); };
    const Call setMeta = [](UploadAgent& a, Outcome&) {
        return a.setMeta("T1", parse(R"({"lang":"de","n":[1,2]})"));
    };
    const Call getMeta = [](UploadAgent& a, Outcome& o) { return a.getMeta("T1", o.meta); };
    const Call account = [](UploadAgent& a, Outcome& o) {
        return a.getAccountInfo({{"X-A", "1"}, {"X-B", "two"}}, o.account);
    };
    const Call noHeaders = [](UploadAgent& a, Outcome& o) { return a.getAccountInfo({}, o.account); };
    const Call removeRobot = [](UploadAgent& a, Outcome&) { return a.removeAccount("robot-7"); };
    // One table row: the call, the helper's single reply, the exact request expected, the result
    // and error, an optional log fragment and an optional check on the Outcome.
    struct Case {
        const char* name;
        Call call;
        const char* reply;
        const char* request;  // the request sent, without "fn" when compared below
        bool ok;
        ErrorCode error;
        const char* log;  // nullptr: no check
        std::function<void(const Outcome&)> check;
    } cases[] = {
        {"service info", service, R"({"success":true,"service_meta":{"v":3}})", R"({"fn":"headBackupService"})", true,
         ERR_NONE, nullptr, [](const Outcome& o) { EXPECT_EQ(o.service, parse(R"({"v":3})")); }},
        {"service info without meta", service, R"({"success":true})", R"({"fn":"headBackupService"})", false,
         ERR_GENERAL, "get service meta failed, no meta to get",
         [](const Outcome& o) { EXPECT_EQ(o.service, Json::Value("untouched")); }},
        {"service info refused", service, R"({"success":false,"error_code":591})", R"({"fn":"headBackupService"})",
         false, ERR_SERVER_MAINTENANCE, nullptr, nullptr},
        {"quota", quota, R"({"success":true})",
         R"({"fn":"checkQuota","container":"_BACKUP_CONTAINER","name":"T1/ovrebkpinfo.db","sourceSize":"1000"})",
         true, ERR_NONE, nullptr, nullptr},
        {"quota exceeded", quota, R"({"success":false,"error_code":507})",
         R"({"fn":"checkQuota","container":"_BACKUP_CONTAINER","name":"T1/ovrebkpinfo.db","sourceSize":"1000"})",
         false, ERR_QUOTA, nullptr, nullptr},
        {"set meta", setMeta, R"({"success":true})",
         R"({"fn":"setMeta","targetId":"T1","meta":{"lang":"de","n":[1,2]}})", true, ERR_NONE, nullptr, nullptr},
        {"get meta", getMeta, R"({"success":true,"meta":{"k":"v"}})", R"({"fn":"getMeta","targetId":"T1"})", true,
         ERR_NONE, nullptr, [](const Outcome& o) { EXPECT_EQ(o.meta, parse(R"({"k":"v"})")); }},
        {"get meta without meta", getMeta, R"({"success":true})", R"({"fn":"getMeta","targetId":"T1"})", false,
         ERR_GENERAL, "get meta failed, no meta to get",
         [](const Outcome& o) { EXPECT_EQ(o.meta, Json::Value("untouched")); }},
        {"account", account, R"({"success":true,"account_meta":{"ovreaccount":"a@b.example","quota":5000}})",
         R"({"fn":"headBackupAccount","headers":{"X-A":"1","X-B":"two"}})", true, ERR_NONE, nullptr,
         [](const Outcome& o) {
             // The account name comes from the ovreaccount key of account_meta and the quota from
             // its quota key. The whole object is kept as meta.
             EXPECT_EQ(o.account.account, "a@b.example");
             EXPECT_EQ(o.account.quota, 5000u);
             EXPECT_EQ(o.account.meta["ovreaccount"].asString(), "a@b.example");
         }},
        {"account without quota keeps the former", noHeaders, R"({"success":true,"account_meta":{"x":1}})",
         R"({"fn":"headBackupAccount","headers":{}})", true, ERR_NONE, nullptr,
         [](const Outcome& o) {
             // With no quota or ovreaccount in the reply, the preset 77 and "former" survive.
             // fullName stays "kept", while meta is replaced by the reply's account_meta.
             EXPECT_EQ(o.account.quota, 77u);
             EXPECT_EQ(o.account.account, "former");
             EXPECT_EQ(o.account.fullName, "kept");
             EXPECT_EQ(o.account.meta, parse(R"({"x":1})"));
         }},
        {"account without meta", noHeaders, R"({"success":true})", R"({"fn":"headBackupAccount","headers":{}})",
         false, ERR_GENERAL, "get account meta failed, no meta to get", nullptr},
        {"remove robot", removeRobot, R"({"success":true})", R"({"fn":"deleteRobot","robotId":"robot-7"})", true,
         ERR_NONE, nullptr, nullptr},
        {"remove robot refused", removeRobot, R"({"success":false,"error_code":403})",
         R"({"fn":"deleteRobot","robotId":"robot-7"})", false, ERR_PERMISSION, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake and agent per row, scripted with one conversation holding just this row's
        // reply.
        FakeHelper fake(parse(std::string(R"({"replies":[[)") + c.reply + "]]}"));
        UploadAgent agent(serviceRepo());
        Outcome outcome;
        // Presets the account fields so the checks can tell which ones the call overwrote.
        outcome.account.account = "former";
        outcome.account.fullName = "kept";
        outcome.account.quota = 77;
        const TestSupport::LogTail log;
        // Clears the error so an ERR_NONE expectation reflects this call alone.
        setError(ERR_NONE);
        EXPECT_EQ(c.call(agent, outcome), c.ok);
        EXPECT_EQ(getError(), c.error);
        if (c.log) {
            EXPECT_TRUE(log.has(c.log)) << log.mine();
        }
        if (c.check) {
            c.check(outcome);
        }
        // The call, then the auth-info refresh, on one helper.
        const std::vector<Json::Value> requests = fake.requests();
        ASSERT_EQ(requests.size(), 2u);
        // Compares the whole first request, fn included, with the row's request.
        EXPECT_EQ(requests[0], parse(c.request));
        // Even a failed or refused call is followed by a getAuthInfo refresh on the same single
        // helper.
        EXPECT_EQ(requests[1]["fn"].asString(), "getAuthInfo");
        EXPECT_EQ(fake.starts().size(), 1u);
    }
}

TEST(CloudServiceCalls, BadArgumentsSendNothing)
{
    const std::vector<std::pair<const char*, std::function<bool(UploadAgent&)>>> calls = {
        {"quota without name", [](UploadAgent& a) { return a.checkQuota("", 1ULL); }},
        {"meta without target", [](UploadAgent& a) { return a.setMeta("", parse(R"({"a":1})")); }},
        {"empty object as meta", [](UploadAgent& a) { return a.setMeta("T1", Json::Value(Json::objectValue)); }},
        {"null meta", [](UploadAgent& a) { return a.setMeta("T1", Json::Value()); }},
        {"read meta without target",
         [](UploadAgent& a) {
             Json::Value out;
             return a.getMeta("", out);
         }},
        {"remove without robot", [](UploadAgent& a) { return a.removeAccount(""); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        FakeHelper fake;
        UploadAgent agent(serviceRepo());
        EXPECT_FALSE(call.second(agent));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
        // Arguments are checked before any helper is started, so the fake records no start.
        EXPECT_TRUE(fake.starts().empty());
    }
}

TEST(CloudServiceCalls, CancelBeforeTheRequestStillRefreshes)
{
    FakeHelper fake;
    UploadAgent agent(serviceRepo());
    // Starts the helper first, so the later refresh has somewhere to go once the cancel predicate
    // stops the call.
    ASSERT_TRUE(agent.checkAndCreateClient(1u));
    agent.setAgentCancel([] { return true; });
    // The predicate answers true before the quota request is sent, so the call fails with
    // ERR_CANCEL. The getAuthInfo refresh is still the one request the helper sees.
    EXPECT_FALSE(agent.checkQuota("T1", 5ULL));
    EXPECT_EQ(getError(), ERR_CANCEL);
    const std::vector<Json::Value> requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["fn"].asString(), "getAuthInfo");
}
