// Against the test Swift on loopback, started for these cases by the CTest
// fixture (tests/CMakeLists.txt), which hands its auth settings over in the
// file named by OVRE_SWIFT_AUTH_ENV. The cases are disabled in the plain run
// and run only under that fixture, where a Swift is up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "base/error_code.h"
#include "support/log_tail.h"
#include "swift_settings.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Backup;
using TransferTest::swiftRepo;
using TransferTest::swiftSettings;

namespace {

class SwiftAgent : public TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;
    using TransferAgentVevaDuvor::refreshAuthInfo;
    std::string cachedEndpoint() const { return preAuthEndpoint; }
    std::string cachedToken() const { return preAuthToken; }
};

}  // namespace

TEST(RealSwift, DISABLED_AuthenticationAndAuthInfo)
{
    ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
    SwiftAgent agent(swiftRepo(""));
    ASSERT_TRUE(agent.isValid());
    ASSERT_TRUE(agent.checkAndCreateClient(1u)) << getError();

    Json::Value request(Json::objectValue);
    request["fn"] = "getAuth";
    Json::Value reply;
    const bool ok = agent.getClient()->send(request, reply);
    EXPECT_TRUE(agent.convertTransferResponse(ok, reply, true, __FILE__, __LINE__, "getAuth")) << reply;

    agent.refreshAuthInfo();
    EXPECT_NE(agent.cachedEndpoint().find("/v1/AUTH_"), std::string::npos) << agent.cachedEndpoint();
    EXPECT_FALSE(agent.cachedToken().empty());

    // The next helper starts on the handed-on token.
    ASSERT_TRUE(agent.checkAndCreateClient(2u)) << getError();
    Json::Value info(Json::objectValue);
    info["fn"] = "getAuthInfo";
    ASSERT_TRUE(agent.getClientVec(2)[1]->send(info, reply)) << reply;
    EXPECT_EQ(reply["token"].asString(), agent.cachedToken());
}

TEST(RealSwift, DISABLED_WrongCredentialsFailWithAuthExpired)
{
    ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
    const std::string wrong = "not-the-key-" + std::to_string(getpid());
    SwiftAgent agent(swiftRepo(wrong));
    const TestSupport::LogTail log;
    EXPECT_FALSE(agent.checkAndCreateClient(1u));
    EXPECT_EQ(getError(), ERR_AUTH_EXPIRED);
    EXPECT_TRUE(log.has("failed to launch swift agent")) << log.mine();
    for (const char* name : {"VEVADUVOR_AUTH_URL", "VEVADUVOR_ACCESS_KEY", "VEVADUVOR_SECRET_KEY",
                             "VEVADUVOR_TENANT_ID", "SSL_CERT_FILE"}) {
        EXPECT_TRUE(log.has(name)) << name;
    }
    EXPECT_FALSE(log.all().find(wrong) != std::string::npos) << "the secret reached the log";
}
