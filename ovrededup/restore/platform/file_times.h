#pragma once
// What the restore writer needs of the platform beyond POSIX: setting a file's
// creation time, and a rename that never replaces what it finds.

#include <sys/stat.h>

#include <ctime>

namespace RestorePlatform {

// Sets the creation time of an open item, or of `name` in folder `dirFd`
// (without following a final link when `follow` is false). Where the platform
// keeps no settable creation time this does nothing and succeeds.
int setCreationTime(int fd, int dirFd, const char* name, bool follow, const struct stat& current,
                    const struct timespec& crtime);

// Whether setCreationTime looks at `current`: when it does not, times set
// whole from a record need no stat of the item first.
bool creationTimeNeedsCurrent();

// Moves `from` onto `to` in folder `dirFd` only when `to` does not exist;
// otherwise -1 with errno EEXIST.
int renameNoReplaceAt(int dirFd, const char* from, const char* to);

}  // namespace RestorePlatform
