#include "ovrededup/session/restore_util.h"

#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/session/error_conversion.h"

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

void getImgErrPath(Header_Result& result, ImgErrInfo& info)
{
    ImgErrorCode::Error code = ImgErrorCode::IMG_ERR_NONE;
    unsigned int uid = 0;
    std::string text;
    ImgErrorCode::getError(code, uid, text, false);
    result = getHeaderResultByImgErrorCode(code, false);
    info.set_path(text);
}

namespace Protocol {

int GetMaxWorkers(int cores)
{
    return cores;
}

}  // namespace Protocol
