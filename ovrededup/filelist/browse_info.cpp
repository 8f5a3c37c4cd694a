/*
 * Maps the file-type bits of a stored mode to a listing type; any type but regular, folder or link
 * becomes TYPE_OTHER.
 */
#include "ovrededup/filelist/browse_info.h"

#include "ovrededup/filelist/entry_mode.h"

int32_t BROWSE_INFO::typeFromMode(int64_t mode)
{
    switch (mode & EntryMode::kTypeMask) {
    case EntryMode::kRegular:
        return TYPE_FILE;
    case EntryMode::kFolder:
        return TYPE_DIR;
    case EntryMode::kLink:
        return TYPE_LINK;
    default:
        return TYPE_OTHER;
    }
}
