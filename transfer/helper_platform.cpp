#include "transfer/helper_platform.h"

#include <cstdlib>

namespace OVRE {
namespace Backup {

HelperPlatformPaths helperPlatformPaths(const std::string& /*packagePath*/)
{
    HelperPlatformPaths paths;
    // The OpenSSL variables of the program's own environment win, as they do
    // for every OpenSSL client of the system.
    const char* file = getenv("SSL_CERT_FILE");
    const char* dir = getenv("SSL_CERT_DIR");
    paths.certFile = file != nullptr && *file != '\0' ? file : "/etc/ssl/certs/ca-certificates.crt";
    paths.certDir = dir != nullptr && *dir != '\0' ? dir : "/etc/ssl/certs";
    return paths;
}

}  // namespace Backup
}  // namespace OVRE
