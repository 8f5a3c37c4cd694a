/*
 * Builds the portal address from the sign-in record. getUrl checks the region first, so a bad
 * region gives an empty address even when the settings hold an override.
 */
#include "desktop/api/auth_info.h"

#include <sys/stat.h>

#include "desktop/api/portal_settings.h"

void AuthInfo::clear()
{
    *this = AuthInfo();
}

QString AuthInfo::getUrl() const
{
    if (!isDnsLabel(region)) {
        return QString();
    }
    const QString override = PortalSettings::baseUrlOverride();
    if (!override.isEmpty()) {
        return override;
    }
    return QStringLiteral("https://%1.%2.%3")
        .arg(PortalSettings::hostLabel(), region, PortalSettings::domain(isTestEnv()));
}

bool isTestEnv()
{
    struct stat st {};
    return ::lstat("@Cumulo_TEST", &st) == 0;
}

bool isDnsLabel(const QString& text)
{
    if (text.isEmpty() || text.size() > 63 || text.startsWith('-') || text.endsWith('-')) {
        return false;
    }
    // Only ASCII letters, digits and '-' pass; accented letters and dots fail.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}
