/*
 * Maps a version_list row's status letter and mode to a change status, telling folders from files
 * by the mode's file-type bits.
 */
#include "ovrededup/filelist/version_file_info.h"

int32_t VersionListChangeStatus(const std::string& letter, int32_t mode)
{
    const bool folder = (mode & 0xF000) == 0x4000;
    if (letter == "U") {
        return folder ? 4 : 0;
    }
    if (letter == "N") {
        return folder ? 5 : 1;
    }
    if (letter == "C") {
        return folder ? -1 : 2;
    }
    if (letter == "M") {
        return folder ? 6 : 3;
    }
    return -1;
}
