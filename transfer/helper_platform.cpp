#include "transfer/helper_platform.h"

namespace OVRE {
namespace Backup {

HelperPlatformPaths helperPlatformPaths(const std::string& /*packagePath*/)
{
    HelperPlatformPaths paths;
    paths.certFile = "/etc/ssl/certs/ca-certificates.crt";
    paths.certDir = "/etc/ssl/certs";
    return paths;
}

}  // namespace Backup
}  // namespace OVRE
