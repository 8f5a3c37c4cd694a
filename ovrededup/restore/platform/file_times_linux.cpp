#include "ovrededup/restore/platform/file_times.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace RestorePlatform {

int setCreationTime(int, int, const char*, bool, const struct stat&, const struct timespec&)
{
    // Linux file systems keep the birth time to themselves.
    return 0;
}

bool creationTimeNeedsCurrent()
{
    return false;
}

int renameNoReplaceAt(int dirFd, const char* from, const char* to)
{
    if (renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the flag: test, then rename.
    struct stat st;
    if (fstatat(dirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT) {
        return -1;
    }
    return renameat(dirFd, from, dirFd, to);
}

}  // namespace RestorePlatform
