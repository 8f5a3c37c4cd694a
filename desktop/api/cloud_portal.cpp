/*
 * Reads the portal sign-in record out of a repository's options, converts JSON numbers to int64
 * with clamping at the limits, and builds percent-encoded resource paths.
 */
#include "desktop/api/cloud_portal.h"

#include <QUrl>

#include <cmath>
#include <limits>

using OVRE::Backup::Repository;

namespace CloudPortal {

namespace {

QString option(const Repository& repo, const std::string& key, bool secret)
{
    std::string value;
    if (!repo.getOptions().optGet(key, value, secret)) {
        // A missing option gives an empty text, so the record simply lacks that field.
        return QString();
    }
    return QString::fromStdString(value);
}

}  // namespace

AuthInfo authInfoFromRepository(const Repository& repo)
{
    AuthInfo auth;
    auth.remoteKey = option(repo, Repository::SZK_REMOTE_KEY, false);
    auth.remoteSecret = option(repo, Repository::SZK_REMOTE_SECRET, true);
    auth.projectId = option(repo, Repository::SZK_REMOTE_TENANT_ID, false);
    auth.scopedToken = option(repo, Repository::SZK_REMOTE_ACCESS_TOKEN, true);
    auth.endpointUrl = option(repo, Repository::SZK_REMOTE_ADDR, false);
    std::string region;
    // The region is read without the secret flag and is left at AuthInfo's own default when
    // absent.
    if (repo.getOptions().optGet(Repository::SZK_REMOTE_REGION, region)) {
        auth.region = QString::fromStdString(region);
    }
    return auth;
}

qint64 wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return 0;
    }
    // Truncation goes toward zero: 3.9 gives 3 and -2.7 gives -2.
    const double number = std::trunc(value.toDouble());
    if (std::isnan(number)) {
        return 0;
    }
    // 2^63 is the first double past the range; casting it would be undefined.
    constexpr double kLimit = 9223372036854775808.0;
    if (number >= kLimit) {
        return std::numeric_limits<qint64>::max();
    }
    // -2^63 itself is exactly the int64 minimum and casts without clamping; only values below it
    // clamp.
    if (number < -kLimit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(number);
}

QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString resourcePath(const QString& projectId, const QStringList& ids)
{
    // Project "p 1" with ids {"t/a"} gives "/backup/v1/resource/p%201/t%2Fa".
    QString path = QStringLiteral("/backup/v1/resource/") + percentEncoded(projectId);
    for (const QString& id : ids) {
        path += QLatin1Char('/') + percentEncoded(id);
    }
    return path;
}

}  // namespace CloudPortal
