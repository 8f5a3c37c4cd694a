// The portal client and the account repository against the HTTPS stand-in.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <cstdlib>

#include "desktop/api/backup_api.h"
#include "desktop/api/backup_repo_impl.h"
#include "portal_standin.h"

namespace ApiTest {
namespace {

using OVRE::Backup::ErrorCode;

// Signs in once and then sends two identical GETs. The journal must hold exactly one token
// exchange ahead of them. That shows the scoped token from the first call is kept on the client
// and reused, not exchanged again.
TEST_F(PortalTest, TokenExchangeSendsExactHeadersAndBodyOnce)
{
    BackupApi api(signIn(), nullptr);
    QJsonObject reply;
    // The first request has to run the exchange, since the journal's first entry is the token POST
    // and not this GET.
    ASSERT_TRUE(api.apiRequest("GET", "/core/v1/account/info", QUrlQuery(), QByteArray(), QJsonObject(), reply));
    EXPECT_EQ(reply.value("data").toObject().value("email").toString(), "ann@example.org");
    ASSERT_TRUE(api.apiRequest("GET", "/core/v1/account/info", QUrlQuery(), QByteArray(), QJsonObject(), reply));

    // After the exchange the client holds the scoped token and endpoint that the test server
    // handed back.
    EXPECT_EQ(api.getAuthInfo().scopedToken, "scoped-BBB");
    EXPECT_EQ(api.getAuthInfo().endpointUrl, "http://127.0.0.1:1/v1/AUTH_test");

    const QList<QJsonObject> requests = journal();
    // Index 0 is the exchange and indices 1 and 2 are the GETs. A fourth entry would mean the
    // second request ran the exchange again.
    ASSERT_EQ(requests.size(), 3);  // one exchange, two requests
    const QJsonObject& exchange = requests[0];
    EXPECT_EQ(exchange.value("method").toString(), "POST");
    EXPECT_EQ(exchange.value("path").toString(), "/backup/v1/token");
    EXPECT_EQ(header(exchange, "X-Auth-Token"), "access-AAA");
    EXPECT_EQ(header(exchange, "Content-Type"), "application/json");
    // The exchange goes out without the version header that ordinary requests carry. header()
    // reports "<absent>" for a header that was not sent.
    EXPECT_EQ(header(exchange, "PORTAL-VERSION"), "<absent>");
    const QJsonObject body = QJsonDocument::fromJson(exchange.value("body").toString().toUtf8()).object();
    // The body is compared as a parsed object, so the key order and spacing of the sent JSON do
    // not matter.
    EXPECT_EQ(body, (QJsonObject{{"source", "token"}, {"project_id", "proj-7"}}));

    // Both GETs use the scoped token in place of the access token. Because they pass an empty
    // QByteArray as body, no Content-Type is sent.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(header(requests[i], "X-Auth-Token"), "scoped-BBB");
        EXPECT_EQ(header(requests[i], "PORTAL-VERSION"), "CumuloPortal/1.5");
        EXPECT_EQ(header(requests[i], "Content-Type"), "<absent>");  // empty body
    }
}

// The extra-headers object is applied after the fixed headers. A key that names a fixed header
// replaces its value, an unknown key is added, and the non-empty "{}" body brings a Content-Type.
TEST_F(PortalTest, ExtraHeadersReplaceFixedOnesAndBodyGetsContentType)
{
    BackupApi api(signIn(), nullptr);
    QJsonObject reply;
    ASSERT_TRUE(api.apiRequest("POST", "/test/echo", QUrlQuery(), "{}",
                               QJsonObject{{"PORTAL-VERSION", "X/2"}, {"X-Extra", "yes"}}, reply));
    // last() is the echo request; the exchange that ran before it is not inspected here.
    const QJsonObject request = journal().last();
    EXPECT_EQ(header(request, "PORTAL-VERSION"), "X/2");
    EXPECT_EQ(header(request, "X-Extra"), "yes");
    EXPECT_EQ(header(request, "Content-Type"), "application/json");
}

// Each failure path uses a fresh client, so a scoped token cached by one block cannot carry into
// the next.
TEST_F(PortalTest, ExchangeAndMethodFailures)
{
    {  // an unknown access token is answered 404, which means the sign-in expired
        AuthInfo auth = signIn();
        // The server answers an unknown access token with 404. For the exchange this maps to
        // ERR_AUTH_EXPIRED, not the ERR_NOT_EXIST that an ordinary request gets in the third
        // block, and no scoped token is kept.
        auth.accessToken = "stale";
        BackupApi api(auth, nullptr);
        EXPECT_FALSE(api.checkAndAuth());
        EXPECT_EQ(lastError(), OVRE::Backup::ERR_AUTH_EXPIRED);
        EXPECT_TRUE(api.getAuthInfo().scopedToken.isEmpty());
    }
    {  // lower-case method: refused after the exchange ran
        BackupApi api(signIn(), nullptr);
        QJsonObject reply{{"kept", 1}};
        // The method check comes after the exchange, which is why a scoped token is present
        // afterwards. The refused call leaves the caller's reply object as it was.
        EXPECT_FALSE(api.apiRequest("get", "/core/v1/account/info", QUrlQuery(), QByteArray(), QJsonObject(), reply));
        EXPECT_EQ(lastError(), OVRE::Backup::ERR_INVALID_PARAM);
        EXPECT_EQ(api.getAuthInfo().scopedToken, "scoped-BBB");
        EXPECT_EQ(reply, (QJsonObject{{"kept", 1}}));
    }
    {  // a request answered 404 stays "not exist"
        BackupApi api(signIn(), nullptr);
        QJsonObject reply;
        // Unlike the exchange, a 404 on an ordinary request keeps ERR_NOT_EXIST.
        EXPECT_FALSE(api.apiRequest("GET", "/nowhere", QUrlQuery(), QByteArray(), QJsonObject(), reply));
        EXPECT_EQ(lastError(), OVRE::Backup::ERR_NOT_EXIST);
    }
}

// This record already holds a scoped token and endpoint and has no access token. The client skips
// the exchange, so the journal holds only the GET.
TEST_F(PortalTest, AlreadyExchangedRecordSendsOneRequest)
{
    AuthInfo auth = signIn();
    auth.accessToken.clear();
    auth.scopedToken = "scoped-BBB";
    auth.endpointUrl = "http://127.0.0.1:1/v1/AUTH_test";
    BackupApi api(auth, nullptr);
    QJsonObject reply;
    ASSERT_TRUE(api.apiRequest("GET", "/core/v1/account/info", QUrlQuery(), QByteArray(), QJsonObject(), reply));
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(journal()[0].value("path").toString(), "/core/v1/account/info");
}

// The route answers with a body that does not parse as JSON. The call fails with ERR_SERVER_ERROR
// and leaves the caller's reply untouched.
TEST_F(PortalTest, ReplyThatIsNotJsonIsAServerError)
{
    BackupApi api(signIn(), nullptr);
    QJsonObject reply{{"kept", 1}};
    EXPECT_FALSE(api.apiRequest("GET", "/test/notjson", QUrlQuery(), QByteArray(), QJsonObject(), reply));
    EXPECT_EQ(lastError(), OVRE::Backup::ERR_SERVER_ERROR);
    EXPECT_EQ(reply, (QJsonObject{{"kept", 1}}));
}

TEST_F(PortalTest, SlowReplyTimesOutWhileDataStillArrives)
{
    // The limit is set low for the slow route. The expected ERR_TIMEOUT shows the limit still
    // fires while bytes keep arriving, rather than being reset by each read.
    PortalSettings::setRequestTimeoutMs(1500);
    BackupApi api(signIn(), nullptr);
    // Running the exchange first means the timeout applies only to the slow GET.
    ASSERT_TRUE(api.checkAndAuth());
    QJsonObject reply;
    EXPECT_FALSE(api.apiRequest("GET", "/test/slow", QUrlQuery(), QByteArray(), QJsonObject(), reply));
    EXPECT_EQ(lastError(), OVRE::Backup::ERR_TIMEOUT);
}

// Each row asks the status route to answer with a given status and description text. The expected
// code shows how the client combines the two.
TEST_F(PortalTest, EveryStatusMapsToItsErrorCode)
{
    struct Case {
        int status;
        const char* description;
        ErrorCode expected;
    };
    // A 403 splits on whether the description contains RequestTimeTooSkewedException. A 500 is
    // resolved from markers in its description, and a 503 with TARGET_BUSY stays general.
    // "TARGET_NOT_EXIST and CLIENT_NOT_EXIST" yields the local code, and TARGET_BUSY_UNLINK and
    // TARGET_BUSY_DELETE keep their own codes rather than falling back to TARGET_BUSY. The
    // password text matches only in lower case: "Failed to verify password" stays general.
    const Case cases[] = {
        {400, "", OVRE::Backup::ERR_INVALID_PATH},
        {401, "", OVRE::Backup::ERR_AUTH_EXPIRED},
        {403, "x RequestTimeTooSkewedException y", OVRE::Backup::ERR_TIME_SKEWED},
        {403, "denied", OVRE::Backup::ERR_PERMISSION},
        {404, "", OVRE::Backup::ERR_NOT_EXIST},
        {406, "", OVRE::Backup::ERR_GENERAL},
        {408, "", OVRE::Backup::ERR_TIMEOUT},
        {411, "", OVRE::Backup::ERR_INVALID_PARAM},
        {413, "", OVRE::Backup::ERR_TOO_LARGE},
        {422, "", OVRE::Backup::ERR_UNPROCESSABLE},
        {429, "", OVRE::Backup::ERR_TOO_MANY_REQUESTS},
        {507, "", OVRE::Backup::ERR_QUOTA},
        {591, "", OVRE::Backup::ERR_SERVER_MAINTENANCE},
        {503, "TARGET_BUSY", OVRE::Backup::ERR_GENERAL},
        {500, "nothing known", OVRE::Backup::ERR_GENERAL},
        {500, "CLIENT_PERM_DENIED", OVRE::Backup::ERR_LOCAL_PERMISSION},
        {500, "TARGET_NOT_EXIST and CLIENT_NOT_EXIST", OVRE::Backup::ERR_LOCAL_NOT_EXIST},
        {500, "CLIENT_NOT_REGULAR", OVRE::Backup::ERR_LOCAL_NOT_REGULAR},
        {500, "CLIENT_NOT_DIR", OVRE::Backup::ERR_LOCAL_NOT_DIR},
        {500, "ENCRYPT_VERIFY_FAIL", OVRE::Backup::ERR_PASSWORD_INVALID},
        {500, "error: failed to verify password", OVRE::Backup::ERR_PASSWORD_INVALID},
        {500, "Failed to verify password", OVRE::Backup::ERR_GENERAL},
        {500, "SERVER_NOT_EXIST", OVRE::Backup::ERR_NOT_EXIST},
        {500, "DEST_FILE_NOT_EXIST", OVRE::Backup::ERR_DEST_FILE_NOT_EXIST},
        {500, "OFFLINE", OVRE::Backup::ERR_DEST_OFFLINE},
        {500, "REPO_NOT_EXIST", OVRE::Backup::ERR_REPO_NOT_EXIST},
        {500, "REPO_PERM_DENIED", OVRE::Backup::ERR_REPO_PERMISSION},
        {500, "REPO_BUSY_REMOVE", OVRE::Backup::ERR_REPO_BUSY},
        {500, "TARGET_NOT_EXIST", OVRE::Backup::ERR_TARGET_NOT_EXIST},
        {500, "TARGET_PERM_DENIED", OVRE::Backup::ERR_TARGET_PERMISSION},
        {500, "TARGET_BROKEN", OVRE::Backup::ERR_TARGET_BROKEN},
        {500, "TARGET_BUSY_UNLINK", OVRE::Backup::ERR_TARGET_BUSY_UNLINK},
        {500, "TARGET_BUSY_DELETE", OVRE::Backup::ERR_TARGET_BUSY_DELETE},
        {500, "TARGET_BUSY", OVRE::Backup::ERR_TARGET_BUSY},
        {500, "TARGET_INVALID_OWNER", OVRE::Backup::ERR_TARGET_INVALID_OWNER},
        {500, "TARGET_NOT_SUPPORT", OVRE::Backup::ERR_TARGET_NOT_SUPPORT},
        {500, "TARGET_KEY_MISMATCH", OVRE::Backup::ERR_TARGET_KEY_MISMATCH},
        {500, "VERSION_NOT_EXIST", OVRE::Backup::ERR_VERSION_NOT_EXIST},
    };
    BackupApi api(signIn(), nullptr);
    for (const Case& c : cases) {
        // The error is reset per row, so the code read afterwards comes from this row and not from
        // the one before it.
        OVRE::Backup::setError(OVRE::Backup::ERR_NONE);
        QUrlQuery query;
        query.addQueryItem("description", c.description);
        QJsonObject reply;
        EXPECT_FALSE(api.apiRequest("GET", QStringLiteral("/test/status/%1").arg(c.status), query, QByteArray(),
                                    QJsonObject(), reply));
        // Streaming the status and description labels the failing row in the test output.
        EXPECT_EQ(lastError(), static_cast<int>(c.expected)) << c.status << " " << c.description;
    }
}

// The query values must reach the server, yet the log file must name only the path. Both values
// share the suffix that is searched for in the log.
TEST_F(PortalTest, FailedRequestLogsNoQueryValues)
{
    BackupApi api(signIn(), nullptr);
    QUrlQuery query;
    query.addQueryItem("session_key", "SESSIONKEY-4f1c9e");
    query.addQueryItem("session_id", "SESSIONID-4f1c9e");
    QJsonObject reply;
    EXPECT_FALSE(api.apiRequest("GET", "/test/status/500", query, QByteArray(), QJsonObject(), reply));
    // Confirms the values were really sent, so their absence from the log cannot be because the
    // client dropped them.
    ASSERT_EQ(journal().last().value("query").toObject().value("session_key").toArray().at(0).toString(),
              "SESSIONKEY-4f1c9e");
    // The log location comes from the environment. The test fails if the variable is unset rather
    // than passing without looking.
    const char* logPath = std::getenv("OVRE_LOGFILE");
    ASSERT_NE(logPath, nullptr);
    QFile log(QString::fromLocal8Bit(logPath));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("/test/status/500"));
    EXPECT_FALSE(text.contains("4f1c9e"));
}

// Same fixture, but with the test CA left untrusted, so the server's certificate cannot be
// verified.
class UntrustedPortalTest : public PortalTest {
protected:
    UntrustedPortalTest() { trustTestCa = false; }
};

TEST_F(UntrustedPortalTest, CertificateOfUnknownCaIsRefused)
{
    BackupApi api(signIn(), nullptr);
    // The handshake fails before any request reaches the server, which is why the journal stays
    // empty. The failure is reported as ERR_GENERAL.
    EXPECT_FALSE(api.checkAndAuth());
    EXPECT_EQ(lastError(), OVRE::Backup::ERR_GENERAL);
    EXPECT_TRUE(journal().isEmpty());
}

// A default AuthInfo yields an https address with the region as one label. A region that is not a
// single DNS label yields an empty URL: dots, a slash, a port, user info, a leading hyphen or an
// empty string.
TEST(PortalAddress, RegionMustBeOneDnsLabel)
{
    AuthInfo auth;
    EXPECT_EQ(auth.getUrl().left(8), "https://");
    EXPECT_TRUE(auth.getUrl().contains(".eu."));
    for (const char* region : {"evil.com/x", "a.b", "", "-eu", "eu:443", "eu@x"}) {
        auth.region = region;
        EXPECT_TRUE(auth.getUrl().isEmpty()) << region;
    }
    auth.region = "eu";
    auth.projectId = "p";
    auth.accessToken = "t";
    // The region is broken after the other fields are filled in, so the checkAndAuth failure comes
    // only from the empty URL and reports ERR_INVALID_PARAM.
    auth.region = "x.example.org";
    BackupApi api(auth, nullptr);
    EXPECT_FALSE(api.checkAndAuth());
    EXPECT_EQ(static_cast<int>(OVRE::Backup::getError()), OVRE::Backup::ERR_INVALID_PARAM);
}

// A project id plus either a scoped token together with an endpoint, or a remote key together with
// a secret, makes the client valid. A scoped token alone does not.
TEST(PortalAddress, ValidityNeedsProjectAndACredential)
{
    AuthInfo auth;
    EXPECT_FALSE(BackupApi(auth, nullptr).isValid());
    auth.projectId = "p";
    EXPECT_FALSE(BackupApi(auth, nullptr).isValid());
    auth.scopedToken = "s";
    EXPECT_FALSE(BackupApi(auth, nullptr).isValid());
    auth.endpointUrl = "e";
    EXPECT_TRUE(BackupApi(auth, nullptr).isValid());
    AuthInfo keys;
    keys.projectId = "p";
    keys.remoteKey = "k";
    keys.remoteSecret = "s";
    EXPECT_TRUE(BackupApi(keys, nullptr).isValid());
    // A client built without any auth data refuses every request.
    BackupApi unbuilt(nullptr);
    QJsonObject reply;
    EXPECT_FALSE(unbuilt.apiRequest("GET", "/x", QUrlQuery(), QByteArray(), QJsonObject(), reply));
}

TEST_F(PortalTest, ListTargetReadsTheListLeniently)
{
    // The list mixes a well-formed entry, odd names and times, and a value that is not an object.
    // Each one still becomes a TargetInfo, so four entries in gives four out.
    state["targets"] = QJsonArray{
        QJsonObject{{"target_name", "host-a.ovre/"}, {"hostname", "host-a"}, {"state", "normal"},
                    {"start_time", "1700000000"}, {"end_time", "1700003600"}},
        QJsonObject{{"target_name", "b//"}, {"start_time", 1700000000}, {"end_time", "99999999999"}},
        QJsonObject{{"target_name", "//"}, {"state", "broken"}},
        QJsonValue("not an object"),
    };
    writeState();
    BackupRepoImpl repo(signIn(), nullptr);
    QList<TargetInfo> targets;
    ASSERT_TRUE(repo.listTarget(targets));
    ASSERT_EQ(targets.size(), 4);
    // Trailing slashes are trimmed from target names: "b//" becomes "b" and "//" becomes empty.
    EXPECT_EQ(targets[0].targetName, "host-a.ovre");
    EXPECT_EQ(targets[0].hostName, "host-a");
    EXPECT_EQ(targets[0].state, "normal");
    // Times are read from decimal strings only. A JSON number gives 0, and so does a digit string
    // too large for the field.
    EXPECT_EQ(targets[0].startTime, 1700000000u);
    EXPECT_EQ(targets[0].endTime, 1700003600u);
    EXPECT_EQ(targets[1].targetName, "b");
    EXPECT_EQ(targets[1].startTime, 0u);  // a number, not a string of digits
    EXPECT_EQ(targets[1].endTime, 0u);    // out of range
    EXPECT_EQ(targets[2].targetName, "");
    EXPECT_EQ(targets[2].state, "broken");
    // The non-object value becomes a default TargetInfo with an empty name.
    EXPECT_EQ(targets[3].targetName, "");
    EXPECT_EQ(journal().last().value("path").toString(), "/backup/v1/resource/proj-7");

    // A reply without a target list counts as success and yields an empty list.
    state["target_list_reply"] = QJsonObject{{"data", QJsonObject{}}};
    writeState();
    ASSERT_TRUE(repo.listTarget(targets));
    EXPECT_TRUE(targets.isEmpty());

    // A leftover entry is placed in the list to show that a failed call clears it rather than
    // returning old data.
    targets.append(TargetInfo());
    state["scoped_token"] = "rotated";  // the portal no longer takes ours
    writeState();
    EXPECT_FALSE(repo.listTarget(targets));
    // The server no longer accepts the cached scoped token, and that rejection surfaces as
    // ERR_AUTH_EXPIRED.
    EXPECT_EQ(lastError(), OVRE::Backup::ERR_AUTH_EXPIRED);
    EXPECT_TRUE(targets.isEmpty());
}

// getAccountInfo overwrites only what the reply carries. The quota set beforehand stays 42, and
// meta gains "language" while keeping "theme".
TEST_F(PortalTest, AccountInfoKeepsOtherFields)
{
    BackupRepoImpl repo(signIn(), nullptr);
    OVRE::Backup::AccountInfo info;
    info.quota = 42;
    info.meta["theme"] = "dark";
    ASSERT_TRUE(repo.getAccountInfo(info));
    EXPECT_EQ(info.account, "ann@example.org");
    EXPECT_EQ(info.fullName, "Ann Example");
    EXPECT_EQ(info.quota, 42u);
    EXPECT_EQ(info.meta["language"], Json::Value("de"));
    EXPECT_EQ(info.meta["theme"], Json::Value("dark"));
    EXPECT_EQ(journal().last().value("path").toString(), "/core/v1/account/info");
}

}  // namespace
}  // namespace ApiTest
