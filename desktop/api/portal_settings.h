#pragma once
// Where the portal lives and how long one request may take. Process-wide
// values with the product's defaults; a private deployment or a test run sets
// them before the first client is built.

#include <QString>

namespace PortalSettings {

// First host label, production and test domains of the base URL.
QString hostLabel();
QString domain(bool testEnv);

// A full "https://host[:port]" that replaces the computed base URL when set.
QString baseUrlOverride();
void setBaseUrlOverride(const QString& url);

// The limit on one whole portal request, sending to last byte.
int requestTimeoutMs();
void setRequestTimeoutMs(int ms);

}  // namespace PortalSettings
