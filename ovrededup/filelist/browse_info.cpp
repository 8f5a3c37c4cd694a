#include "ovrededup/filelist/browse_info.h"

int32_t BROWSE_INFO::typeFromMode(int64_t mode)
{
    switch (mode & 0xF000) {
    case 0x8000:
        return TYPE_FILE;
    case 0x4000:
        return TYPE_DIR;
    case 0xA000:
        return TYPE_LINK;
    default:
        return TYPE_OTHER;
    }
}
