/*
 * Maps a repository's kind to a usable path: the stored path for kinds 3 and 4, otherwise an empty
 * string with an error line.
 */
#include "ovrededup/protocol/img_repo_info.h"

#include "ovrededup/core/img_error_code.h"

namespace Protocol {

std::string ImgRepoInfo::getPath() const
{
    switch (kind) {
    case KIND_ABS_PATH:
    case KIND_CLOUD_CACHE:
        return path;
    case KIND_UNKNOWN:
        IMGERR(0, "Error: unknown repo type");
        return std::string();
    case KIND_SHARE:
    case KIND_VOLUME:
        IMGERR(0, "not support repo type %d", kind);
        return std::string();
    // kind is a plain int32_t, so values outside the enum land here.
    default:
        IMGERR(0, "Error: impossible case");
        return std::string();
    }
}

}  // namespace Protocol
