#pragma once
// Puts a restored item's times back from its record: access, modification and
// creation time. Nanoseconds are kept to the microsecond.

#include <string>

#include "ovrededup/filelist/file_info.h"

// Which times to set; the creation time only together with the modification time.
enum RestoreTimeMask : unsigned {
    RESTORE_TIME_CRTIME = 1,
    RESTORE_TIME_ATIME = 2,
    RESTORE_TIME_MTIME = 4,
};

// Follows a final link. Times not in the mask keep their current seconds.
bool restoreFileTime(const std::string& path, const FILE_INFO& info, unsigned mask);
// The link itself, never its target. A mask of 0 sets both times to their
// current seconds.
bool restoreSymLinkTime(const std::string& path, const FILE_INFO& info, unsigned mask);

// The same on an open item; `shownPath` only names it in log lines.
bool restoreFdTime(int fd, const std::string& shownPath, const FILE_INFO& info, unsigned mask);
// The same on `name` in the open folder `dirFd`, without following a final link.
bool restoreTimeAt(int dirFd, const std::string& name, const std::string& shownPath, const FILE_INFO& info,
                   unsigned mask);
