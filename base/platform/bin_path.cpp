// The running executable's own path, from the kernel's view of this process.

#include <limits.h>
#include <unistd.h>

#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {
namespace Path {

std::string getBinPath()
{
    char buf[4096];
    ssize_t len = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (len <= 0) {
        return std::string();
    }
    return std::string(buf, static_cast<size_t>(len));
}

}  // namespace Path
}  // namespace Backup
}  // namespace OVRE
