/*
 * Keeps process-wide portal settings: the request timeout lives in an atomic, and the base URL
 * override is a QString read and written under a mutex, since a QString cannot be held in an
 * atomic. The host label and domains are fixed values chosen by the test flag.
 */
#include "desktop/api/portal_settings.h"

#include <atomic>
#include <mutex>

namespace {
constexpr int kDefaultTimeoutMs = 120000;

std::atomic<int> g_timeoutMs{kDefaultTimeoutMs};
std::mutex g_mutex;
QString g_baseUrlOverride;
}  // namespace

namespace PortalSettings {

QString hostLabel()
{
    return QStringLiteral("portal");
}

QString domain(bool testEnv)
{
    return testEnv ? QStringLiteral("cumulo-test.varnel.net") : QStringLiteral("cumulo.varnel.net");
}

QString baseUrlOverride()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_baseUrlOverride;
}

void setBaseUrlOverride(const QString& url)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_baseUrlOverride = url;
}

int requestTimeoutMs()
{
    return g_timeoutMs.load();
}

void setRequestTimeoutMs(int ms)
{
    // A value of zero or less restores the default: 0 or -5 stores 120000.
    g_timeoutMs.store(ms > 0 ? ms : kDefaultTimeoutMs);
}

}  // namespace PortalSettings
