/*
 * Lists the versions of one cloud target and the shares of one version by asking the portal
 * through a BackupApi built from the repository's auth info, and refuses every other version
 * operation with ERR_NOT_SUPPORT. listVersion first empties the target's cloud cache folder, then
 * sends a GET built by versionListQuery and turns each reply element into a VersionInfo with
 * versionFrom. listShare sends a GET for the version's root node and turns each element of the
 * reply's data array into a ShareInfo. Failed requests are logged under kUnit.
 */
#include "desktop/api/image_vm_browse_ovre_cloud.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "desktop/api/api_log.h"
#include "desktop/api/backup_api.h"
#include "desktop/api/cloud_cache.h"
#include "desktop/api/cloud_portal.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr const char* kUnit = "image_vm_browse_ovre_cloud";

// Sets ERR_NOT_SUPPORT and returns false, so each refused override is a single call.
bool refuse()
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

// Offset and limit are sent only when positive, and time_from only when zero or more. A negative
// timeTo becomes the current time in whole seconds, so time_to is always sent: 5,999 ms since the
// epoch gives 5. A sortDirection of 1 gives "asc" and any other value gives "desc".
QUrlQuery versionListQuery(const ListOption& option)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("target_type"), QStringLiteral("image"));
    query.addQueryItem(QStringLiteral("transfer_type"), QStringLiteral("browse_local"));
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("version_list"));
    if (option.offset > 0) {
        query.addQueryItem(QStringLiteral("offset"), QString::number(option.offset));
    }
    if (option.limit > 0) {
        query.addQueryItem(QStringLiteral("limit"), QString::number(option.limit));
    }
    // The portal takes in both bounds, as the local road does: a window that
    // starts at a midnight holds the version taken at that second.
    if (option.timeFrom >= 0) {
        query.addQueryItem(QStringLiteral("time_from"), QString::number(option.timeFrom));
    }
    const qint64 timeTo = option.timeTo >= 0 ? option.timeTo : QDateTime::currentMSecsSinceEpoch() / 1000;
    query.addQueryItem(QStringLiteral("time_to"), QString::number(timeTo));
    query.addQueryItem(QStringLiteral("sort_direction"),
                       option.sortDirection == 1 ? QStringLiteral("asc") : QStringLiteral("desc"));
    // Only successful versions are asked for, and versionFrom marks each returned version
    // STATUS_COMPLETE.
    query.addQueryItem(QStringLiteral("filter_name"), QStringLiteral("success"));
    return query;
}

// A version_id that is not a JSON string gives an empty id. locked is true only when the portal
// sends the string "true".
VersionInfo versionFrom(const QJsonObject& element)
{
    VersionInfo info;
    const QJsonValue id = element.value(QStringLiteral("version_id"));
    info.id = VersionId(id.isString() ? id.toString().toStdString() : std::string());
    info.status = VersionInfo::STATUS_COMPLETE;
    info.time = CloudPortal::wholeNumber(element.value(QStringLiteral("timestamp")));
    info.locked = element.value(QStringLiteral("locked")) == QJsonValue(QStringLiteral("true"));
    return info;
}

}  // namespace

// The cache folder comes from the repository's SZK_CLOUD_CACHE option and is empty when that
// option is not set.
VersionManagerImageBrowseVevaDuvor::VersionManagerImageBrowseVevaDuvor(const Repository& repo,
                                                                       const std::string& target)
    : VersionManager(repo, target),
      api_(std::make_unique<BackupApi>(CloudPortal::authInfoFromRepository(repo), nullptr)),
      targetId_(QString::fromStdString(target)),
      cacheFolder_(repo.getOptions().optString(Repository::SZK_CLOUD_CACHE, ""))
{
}

VersionManagerImageBrowseVevaDuvor::~VersionManagerImageBrowseVevaDuvor() = default;

// Logs the failure and sets ERR_INVALID_PARAM when the portal client reports itself invalid.
bool VersionManagerImageBrowseVevaDuvor::isValid() const
{
    if (api_->isValid()) {
        return true;
    }
    API_LOG(kUnit, "_backup_api is invalid");
    setError(ERR_INVALID_PARAM);
    return false;
}

AuthInfo VersionManagerImageBrowseVevaDuvor::getAuthInfo() const
{
    return api_->getAuthInfo();
}

bool VersionManagerImageBrowseVevaDuvor::listVersion(const ListOption& option, std::list<VersionInfo>* versions,
                                                     int& total)
{
    // Rejected before the cache is touched or any request is sent.
    if (versions == nullptr) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // The cache is emptied only where it can be shown to be this target's own.
    if (!CloudCache::clean(cacheFolder_, targetId_.toStdString())) {
        API_LOG(kUnit, "Failed to clean cache [%s]", cacheFolder_.c_str());
        return false;
    }
    QJsonObject reply;
    const QString path = CloudPortal::resourcePath(api_->getAuthInfo().projectId, {targetId_});
    if (!api_->apiRequest(QStringLiteral("GET"), path, versionListQuery(option), QByteArray(), QJsonObject(),
                          reply)) {
        API_LOG(kUnit, "list version failed");
        return false;
    }
    // A reply without data or version_info_list yields an empty array, so the call still succeeds
    // with no versions and a total of 0.
    const QJsonArray list =
        reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("version_info_list")).toArray();
    // The caller's list is cleared only after the request succeeds, so it keeps its old contents
    // on any failure.
    versions->clear();
    for (const QJsonValue& element : list) {
        versions->push_back(versionFrom(element.toObject()));
    }
    // total is the size of this reply's array: a page of 10 entries gives 10, whatever the offset.
    total = list.size();
    return true;
}

bool VersionManagerImageBrowseVevaDuvor::listShare(const VersionId& id, std::list<ShareInfo>& shares, bool& /*flag*/)
{
    QUrlQuery query;
    // Asks for the version's root node; the resource path names both the target and the version.
    query.addQueryItem(QStringLiteral("node"), QStringLiteral("@pathRoot"));
    const QString path = CloudPortal::resourcePath(api_->getAuthInfo().projectId,
                                                   {targetId_, QString::fromStdString(id.id)});
    QJsonObject reply;
    if (!api_->apiRequest(QStringLiteral("GET"), path, query, QByteArray(), QJsonObject(), reply)) {
        API_LOG(kUnit, "list shared failed");
        return false;
    }
    const QJsonArray list = reply.value(QStringLiteral("data")).toArray();
    shares.clear();
    for (const QJsonValue& element : list) {
        const QJsonObject object = element.toObject();
        const QJsonValue name = object.value(QStringLiteral("name"));
        // A name that is not a JSON string gives a share with an empty name, and a missing is_bad
        // counts as false.
        ShareInfo share(name.isString() ? name.toString().toStdString() : std::string());
        share.setBad(object.value(QStringLiteral("is_bad")).toBool(false));
        shares.push_back(share);
    }
    return true;
}

// Every operation from here down is refused, because a cloud target is only browsed.
bool VersionManagerImageBrowseVevaDuvor::setTransferOption(const Task& /*task*/)
{
    return refuse();
}
bool VersionManagerImageBrowseVevaDuvor::getVersion(const VersionId&, VersionInfo&)
{
    return refuse();
}
bool VersionManagerImageBrowseVevaDuvor::getSummary(VersionSummary&)
{
    return refuse();
}
bool VersionManagerImageBrowseVevaDuvor::lockVersion(const VersionId&, bool)
{
    return refuse();
}
bool VersionManagerImageBrowseVevaDuvor::removeVersion(const std::list<VersionId>&, unsigned int)
{
    return refuse();
}
bool VersionManagerImageBrowseVevaDuvor::rotateVersion()
{
    return refuse();
}
bool VersionManagerImageBrowseVevaDuvor::checkCapabilities(CAPABILITIES_TYPE, bool&)
{
    return refuse();
}
bool VersionManagerImageBrowseVevaDuvor::getAppShare(const VersionId&, ShareInfo&)
{
    return refuse();
}

}  // namespace Backup
}  // namespace OVRE
