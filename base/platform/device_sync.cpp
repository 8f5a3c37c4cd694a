/*
 * Each platform flush that is defined is tried in turn and a failure falls through to the next, so
 * when all fail the caller gets fsync's result and errno.
 */
#include "base/platform/device_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace OVRE {
namespace Backup {
namespace Platform {

int deviceSync(int fd)
{
#ifdef F_FULLFSYNC
    if (fcntl(fd, F_FULLFSYNC) == 0) {
        return 0;
    }
#endif
#ifdef F_BARRIERFSYNC
    if (fcntl(fd, F_BARRIERFSYNC) == 0) {
        return 0;
    }
#endif
    return fsync(fd);
}

}  // namespace Platform
}  // namespace Backup
}  // namespace OVRE
