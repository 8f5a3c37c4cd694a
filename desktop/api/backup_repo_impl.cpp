/*
 * Turns two portal GET requests into typed results: the target list of the signed-in project, and
 * the account information. Each reply's "data" object is read field by field. Fields that are
 * missing or of the wrong type become empty strings or 0 rather than failures, so only a failed
 * request makes a call return false.
 */
#include "desktop/api/backup_repo_impl.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <utility>

#include "desktop/api/api_log.h"

namespace {

constexpr const char* kUnit = "backuprepoimpl";

// A missing key, or a value that is not a string (a number, null), gives an empty string.
QString textOf(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Times come as decimal strings; anything else, or out of range, is 0.
quint32 secondsOf(const QJsonObject& object, const char* key)
{
    bool ok = false;
    // Base 10 only: "-1", "0x10" or a value above 4294967295 fails the conversion, as does an
    // empty string, and each gives 0.
    const quint32 seconds = textOf(object, key).toUInt(&ok, 10);
    return ok ? seconds : 0;
}

TargetInfo targetFrom(const QJsonObject& element)
{
    TargetInfo info;
    info.targetName = textOf(element, "target_name");
    // Trailing slashes are dropped, for example "docs//" becomes "docs"; a name made only of
    // slashes becomes empty.
    while (info.targetName.endsWith('/')) {
        info.targetName.chop(1);
    }
    info.hostName = textOf(element, "hostname");
    info.state = textOf(element, "state");
    info.startTime = secondsOf(element, "start_time");
    info.endTime = secondsOf(element, "end_time");
    return info;
}

}  // namespace

BackupRepoImpl::BackupRepoImpl(QObject* parent) : BackupApi(parent) {}

BackupRepoImpl::BackupRepoImpl(AuthInfo authInfo, QObject* parent) : BackupApi(std::move(authInfo), parent) {}

BackupRepoImpl::~BackupRepoImpl() = default;

bool BackupRepoImpl::listTarget(QList<TargetInfo>& targets)
{
    // Cleared first, so a failed request leaves an empty list rather than stale entries.
    targets.clear();
    // The project id is percent-encoded, so a '/' in it stays within one path segment.
    const QString path = QStringLiteral("/backup/v1/resource/") +
                         QString::fromUtf8(QUrl::toPercentEncoding(getAuthInfo().projectId));
    QJsonObject reply;
    if (!apiRequest(QStringLiteral("GET"), path, QUrlQuery(), QByteArray(), QJsonObject(), reply)) {
        API_LOG(kUnit, "list target failed");
        return false;
    }
    // A reply without "data" or "target_list" gives an empty array, so the call succeeds with no
    // targets. Elements that are not objects become targets with empty fields.
    const QJsonArray list =
        reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("target_list")).toArray();
    for (const QJsonValue& element : list) {
        targets.append(targetFrom(element.toObject()));
    }
    return true;
}

bool BackupRepoImpl::getAccountInfo(OVRE::Backup::AccountInfo& info)
{
    QJsonObject reply;
    if (!apiRequest(QStringLiteral("GET"), QStringLiteral("/core/v1/account/info"), QUrlQuery(), QByteArray(),
                    QJsonObject(), reply)) {
        API_LOG(kUnit, "get account info failed");
        return false;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    info.account = textOf(data, "email").toStdString();
    info.fullName = textOf(data, "full_name").toStdString();
    // Replaced by an empty object only when it is not one already, so existing keys survive and
    // only "language" is overwritten.
    if (!info.meta.isObject()) {
        info.meta = Json::Value(Json::objectValue);
    }
    info.meta["language"] = textOf(data, "language").toStdString();
    return true;
}
