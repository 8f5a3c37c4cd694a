#include "ovrededup/session/restore_util.h"

#include "ovrededup/core/img_error_code.h"

int getNavosVersion(const SoftVersion& version)
{
    const int major = version.version_major();
    const int minor = version.version_minor();
    if (major > 0) {
        return 1;
    }
    if (major == 0 && minor > 11) {
        return 1;
    }
    if (major < 0 || minor <= 0) {
        IMGERR(0, "Error: unknown ver. number %d.%d.%d", major, minor, version.version_sub_minor());
        return 0;
    }
    // 0.1 and 0.2 share a generation; from 0.3 on each minor is its own.
    return minor == 1 ? 2 : minor;
}

namespace Protocol {

int GetMaxWorkers(int cores)
{
    return cores;
}

}  // namespace Protocol
