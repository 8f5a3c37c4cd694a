/*
 * Lists one folder of a cloud version through the portal. The constructor makes a portal client
 * from the repository's sign-in record and keeps the target, version and session from
 * verifyEncryptKey. listDirEx turns the listing options into query items with listQuery, sends one
 * GET to the version's file resource and turns each returned element into a FileInfo. listFolder
 * is refused with ERR_NOT_SUPPORT, and statFile goes to the inherited oldstat.
 */
#include "desktop/api/image_fm_browse_ovre_cloud.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <cstdint>
#include <limits>

#include "base/error_code.h"
#include "desktop/api/api_log.h"
#include "desktop/api/backup_api.h"
#include "desktop/api/cloud_portal.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr const char* kUnit = "image_fm_browse_ovre_cloud";
// An upper size bound equal to this counts as no upper bound.
constexpr long long kNoUpperBound = std::numeric_limits<long long>::max();
// Cap for the upper end of the date filter: the largest signed 32-bit count of seconds.
constexpr long long kLastTime = 2147483647;

QString utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The portal takes one comparison and one size, so a range collapses. Lower 10 with upper 100
// sends "equal" 100; lower 10 with no upper bound sends "greater" 10; upper 50 alone sends "less"
// 50; no bounds send "any" 0.
void addSizeFilter(const FileManager::ListOptions& options, QUrlQuery& query)
{
    const long long lower = options.getFilterSizeLower();
    const long long upper = options.getFilterSizeUpper();
    QString kind = QStringLiteral("any");
    long long size = 0;
    if (lower > 0 && upper > 0 && upper < kNoUpperBound) {
        kind = QStringLiteral("equal");
        size = upper;
    } else if (lower > 0) {
        kind = QStringLiteral("greater");
        size = lower;
    } else if (upper > 0) {
        kind = QStringLiteral("less");
        size = upper;
    }
    query.addQueryItem(QStringLiteral("filter_size_option"), kind);
    query.addQueryItem(QStringLiteral("filter_size"), QString::number(size));
}

void addDateFilter(const FileManager::ListOptions& options, QUrlQuery& query)
{
    const long long upper = options.getFilterModifyTimeUpper();
    const long long lower = options.getFilterModifyTimeLower();
    // A bound of 0 or less sends 0; an upper end of 5000000000 is cut to 2147483647.
    const long long to = upper <= 0 ? 0 : (upper <= kLastTime ? upper : kLastTime);
    query.addQueryItem(QStringLiteral("filter_date_to"), QString::number(to));
    query.addQueryItem(QStringLiteral("filter_date_from"), QString::number(lower <= 0 ? 0 : lower));
}

QString typeFilter(FileManager::ListOptions::TYPE type)
{
    if (type == FileManager::ListOptions::TYPE_DIR) {
        return QStringLiteral("folder");
    }
    if (type == FileManager::ListOptions::TYPE_FILE) {
        return QStringLiteral("file");
    }
    // Any other type value sends "any".
    return QStringLiteral("any");
}

FileInfo entryFrom(const QJsonObject& element)
{
    FileInfo info;
    const QJsonValue name = element.value(QStringLiteral("name"));
    // A missing or non-string name leaves an empty relative path.
    info.setRpath(name.isString() ? name.toString().toStdString() : std::string());
    // Size and mtime go through wholeNumber, so missing or non-numeric values become 0.
    info.setSize(CloudPortal::wholeNumber(element.value(QStringLiteral("size"))));
    info.setMtime(static_cast<long>(CloudPortal::wholeNumber(element.value(QStringLiteral("mtime")))));
    const QJsonValue type = element.value(QStringLiteral("type"));
    // The type match is exact and case-sensitive; anything other than "Folder" or "Symlink",
    // including a missing type, becomes a regular file.
    if (type == QJsonValue(QStringLiteral("Folder"))) {
        info.setDirType();
    } else if (type == QJsonValue(QStringLiteral("Symlink"))) {
        info.setSymlinkType();
    } else {
        info.setRegType();
    }
    info.setBad(element.value(QStringLiteral("is_bad")).toBool(false));
    return info;
}

}  // namespace

// The client is made here in every case, so the methods below use api_ without a null check,
// unlike the target manager.
FileManagerImageBrowseVevaDuvor::FileManagerImageBrowseVevaDuvor(const Repository& repo, const std::string& target,
                                                                 const std::string& version,
                                                                 const SessionInfo& session)
    : FileManagerImage(repo, target, version),
      api_(std::make_unique<BackupApi>(CloudPortal::authInfoFromRepository(repo), nullptr)),
      targetId_(utf8(target)),
      versionId_(utf8(version)),
      sessionKey_(session.sessionKey),
      sessionId_(session.sessionId),
      password_(session.password)
{
}

FileManagerImageBrowseVevaDuvor::~FileManagerImageBrowseVevaDuvor() = default;

bool FileManagerImageBrowseVevaDuvor::isValid() const
{
    if (api_->isValid()) {
        return true;
    }
    API_LOG(kUnit, "_backup_api is invalid");
    setError(ERR_INVALID_PARAM);
    return false;
}

AuthInfo FileManagerImageBrowseVevaDuvor::getAuthInfo() const
{
    return api_->getAuthInfo();
}

QUrlQuery FileManagerImageBrowseVevaDuvor::listQuery(const std::string& path, const ListOptions& options) const
{
    using CloudPortal::percentEncoded;
    const std::list<std::string> patterns = options.getFilterNamePatternList();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("target_type"), QStringLiteral("image"));
    query.addQueryItem(QStringLiteral("transfer_type"), QStringLiteral("browse_local"));
    query.addQueryItem(QStringLiteral("abs_path"), QString());
    query.addQueryItem(QStringLiteral("target_id"), percentEncoded(targetId_));
    query.addQueryItem(QStringLiteral("version_id"), versionId_);
    query.addQueryItem(QStringLiteral("sess_id"), percentEncoded(utf8(sessionId_)));
    query.addQueryItem(QStringLiteral("sess_key"), percentEncoded(utf8(sessionKey_)));
    query.addQueryItem(QStringLiteral("node"), percentEncoded(utf8(path)));
    // Only the first name pattern reaches the portal as the keyword; with no pattern the keyword
    // is empty.
    query.addQueryItem(QStringLiteral("filter_keyword"),
                       patterns.empty() ? QString() : percentEncoded(utf8(patterns.front())));
    query.addQueryItem(QStringLiteral("filter_type"), typeFilter(options.getFilterType()));
    // Offset and limit go out only when they are positive, so 0 sends no paging item.
    if (options.getOffset() > 0) {
        query.addQueryItem(QStringLiteral("start"), QString::number(options.getOffset()));
    }
    if (options.getLimit() > 0) {
        query.addQueryItem(QStringLiteral("limit"), QString::number(options.getLimit()));
    }
    addSizeFilter(options, query);
    addDateFilter(options, query);
    return query;
}

bool FileManagerImageBrowseVevaDuvor::listDirEx(const std::string& path, const ListOptions& options,
                                                std::list<FileInfo>& entries, long long& total)
{
    // The resource is "/backup/v1/resource/<project>/<target>/<version>/file", with each part
    // percent-encoded.
    const QString resource = CloudPortal::resourcePath(api_->getAuthInfo().projectId,
                                                       {targetId_, versionId_, QStringLiteral("file")});
    QJsonObject reply;
    if (!api_->apiRequest(QStringLiteral("GET"), resource, listQuery(path, options), QByteArray(), QJsonObject(),
                          reply)) {
        API_LOG(kUnit, "list file failed");
        return false;
    }
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // Entries are replaced only after a successful request; on failure the caller's list and total
    // are left as they were.
    entries.clear();
    const QJsonArray files = data.value(QStringLiteral("files")).toArray();
    for (const QJsonValue& element : files) {
        entries.push_back(entryFrom(element.toObject()));
    }
    // A missing or non-numeric total reads as 0.
    total = CloudPortal::wholeNumber(data.value(QStringLiteral("total")));
    return true;
}

bool FileManagerImageBrowseVevaDuvor::listFolder(const std::string& /*path*/, const ListOptions& /*options*/,
                                                 std::list<FileInfo>& /*entries*/, long long& /*total*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool FileManagerImageBrowseVevaDuvor::statFile(const std::string& path, FileInfo& info)
{
    // Goes to the inherited oldstat, not to the portal client.
    return oldstat(path, info);
}

}  // namespace Backup
}  // namespace OVRE
