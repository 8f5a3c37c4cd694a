/*
 * Serves the target-manager interface for a target in the cloud through a portal client. The
 * two-argument constructor builds the client from a sign-in record. getTarget and verifyEncryptKey
 * each send one request to the target's resource path and copy fields out of the reply's "data"
 * object. verifyEncryptKey fills the SessionInfo whose key, id and password the cloud file manager
 * later puts into its listing queries. getRepoStatus answers 1, and every other method sets
 * ERR_NOT_SUPPORT and returns false, or -1 where it returns an int.
 */
#include "desktop/api/browse_ovre_cloud_tm.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "base/error_code.h"
#include "desktop/api/api_log.h"
#include "desktop/api/backup_api.h"
#include "desktop/api/cloud_portal.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr const char* kUnit = "browse_ovre_cloud_tm";

// Shared body of the refused bool methods, so each of them leaves ERR_NOT_SUPPORT as the last
// error.
bool refuse()
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

// The same refusal for the methods that return an int: -1 with ERR_NOT_SUPPORT.
int refuseInt()
{
    setError(ERR_NOT_SUPPORT);
    return -1;
}

std::string textOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key or a value of another JSON type gives an empty string; a numeric "uni_key",
    // for instance, becomes an empty text.
    return value.isString() ? value.toString().toStdString() : std::string();
}

}  // namespace

// No client is made here, so hasClient stops getTarget and verifyEncryptKey before any request.
TargetManagerBrowseVevaDuvor::TargetManagerBrowseVevaDuvor(const Repository& repo) : TargetManager(repo) {}

TargetManagerBrowseVevaDuvor::TargetManagerBrowseVevaDuvor(const Repository& repo, const AuthInfo& auth)
    : TargetManager(repo), api_(std::make_unique<BackupApi>(auth, nullptr))
{
}

TargetManagerBrowseVevaDuvor::~TargetManagerBrowseVevaDuvor() = default;

// Checks only that a client exists, not that it is valid; the two portal methods rely on it before
// they touch api_.
bool TargetManagerBrowseVevaDuvor::hasClient()
{
    if (api_) {
        return true;
    }
    API_LOG(kUnit, "no portal client");
    setError(ERR_INVALID_PARAM);
    return false;
}

bool TargetManagerBrowseVevaDuvor::isValid()
{
    // Unlike hasClient, this also asks the client itself, so an existing but invalid client fails
    // here as well.
    if (api_ && api_->isValid()) {
        return true;
    }
    API_LOG(kUnit, "_backup_api is invalid");
    setError(ERR_INVALID_PARAM);
    return false;
}

AuthInfo TargetManagerBrowseVevaDuvor::getAuthInfo() const
{
    // Without a client, a default AuthInfo comes back instead of a call through an empty pointer.
    return api_ ? api_->getAuthInfo() : AuthInfo();
}

bool TargetManagerBrowseVevaDuvor::getTarget(const std::string& targetId, BkpInfo& info, bool /*flag*/)
{
    if (!hasClient()) {
        return false;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("target_get"));
    // For project "p" and target "t1", the request goes to "/backup/v1/resource/p/t1" with the
    // query action=target_get.
    const QString path = CloudPortal::resourcePath(api_->getAuthInfo().projectId, {QString::fromStdString(targetId)});
    QJsonObject reply;
    if (!api_->apiRequest(QStringLiteral("GET"), path, query, QByteArray(), QJsonObject(), reply)) {
        API_LOG(kUnit, "get target failed");
        return false;
    }
    // A reply without a "data" object yields an empty object: the text fields become empty, the
    // flags false, and the call still returns true.
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // The id comes from the argument, not from the reply; BkpInfo fields not assigned below keep
    // their values.
    info.targetId = targetId;
    info.uniKey = textOf(data, "uni_key");
    info.formatType = textOf(data, "format_type");
    info.multiVersion = data.value(QStringLiteral("support_multi_version")).toBool(false);
    info.dataEnc = data.value(QStringLiteral("data_enc")).toBool(false);
    info.dataComp = data.value(QStringLiteral("data_comp")).toBool(false);
    info.hostName = textOf(data, "host_name");
    return true;
}

bool TargetManagerBrowseVevaDuvor::verifyEncryptKey(const std::string& targetId, const std::string& password,
                                                    SessionInfo& session)
{
    if (!hasClient()) {
        return false;
    }
    // The password travels in a compact JSON body, not in the query.
    const QJsonObject body{{QStringLiteral("password"), QString::fromStdString(password)}};
    const QString path = CloudPortal::resourcePath(api_->getAuthInfo().projectId,
                                                   {QString::fromStdString(targetId), QStringLiteral("password")});
    QJsonObject reply;
    if (!api_->apiRequest(QStringLiteral("POST"), path, QUrlQuery(),
                          QJsonDocument(body).toJson(QJsonDocument::Compact), QJsonObject(), reply)) {
        API_LOG(kUnit, "post password failed");
        return false;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    session.sessionKey = textOf(data, "sess_key");
    session.sessionId = textOf(data, "sess_id");
    // The password is kept from the argument because the reply supplies only the session key and
    // id.
    session.password = password;
    return true;
}

int TargetManagerBrowseVevaDuvor::getRepoStatus(const std::string& /*id*/, std::string& /*detail*/)
{
    // A fixed 1 for any id, without asking the portal.
    return 1;
}

bool TargetManagerBrowseVevaDuvor::setTransferOption(const Task& /*task*/)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::getTargetStatus(const std::string&, TargetStatus&, TargetIndexVer&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::getTargetResumable(const std::string&, bool&, bool&, int&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::getTargetResumable(const std::string&, bool&, bool&, int&, std::string&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::listTarget(unsigned int, TM_ACT, std::list<TargetProperty>&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::getTargetSpace(const std::string&, long long&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::checkTargetPermission(unsigned int, const std::string&, TM_ACT)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::checkKeys(const std::string&, const std::string&, const std::string&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::checkKeys(const std::string&, const BkpInfo&, const std::string&,
                                             const std::string&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::checkRelinkable(unsigned int, const std::string&, const std::string&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::checkRelinkable(const BkpInfo&, const std::string&)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::getTarget(const std::string&, TargetProperty&, bool)
{
    return refuse();
}
bool TargetManagerBrowseVevaDuvor::checkCapabilities(CAPABILITIES_TYPE, bool&)
{
    return refuse();
}
int TargetManagerBrowseVevaDuvor::verifyPassword(const std::string&, const std::string&, const std::string&, EncInfo&)
{
    return refuseInt();
}
int TargetManagerBrowseVevaDuvor::verifyPrivateKey(const std::string&, const std::string&, EncInfo&)
{
    return refuseInt();
}
bool TargetManagerBrowseVevaDuvor::getStatisticsData(const std::string&, const StatisticTimeRange&,
                                                     std::list<StatisticInfo>&, std::list<StatisticInfo>&)
{
    return refuse();
}

}  // namespace Backup
}  // namespace OVRE
