#pragma once
// Where the storage helper's Python finds its certificates, per platform. On
// Linux the interpreter is the system's own: no PYTHONHOME (a home beside the
// package stops it), and Debian's CA bundle and folder.

#include <string>

namespace OVRE {
namespace Backup {

struct HelperPlatformPaths {
    std::string pythonHome;  // empty: leave the variable unset
    std::string certFile;
    std::string certDir;
};

HelperPlatformPaths helperPlatformPaths(const std::string& packagePath);

}  // namespace Backup
}  // namespace OVRE
