#pragma once
// The restore writer's hold on the destination: every item is reached from the
// destination folder one component at a time, never through a symbolic link, and
// everything after that works on names inside an open parent folder.

#include <sys/types.h>

#include <string>

#include "base/unique_fd.h"

namespace RestoreDest {

// A name of one entry that stays inside its folder: not empty, not "." or
// "..", without "/" and without NUL.
bool isSafeName(const std::string& name);

enum ResolveStatus {
    RESOLVE_OK = 0,
    RESOLVE_OUTSIDE = 1,  // not below the destination, or a name that would leave it
    RESOLVE_FAILED = 2,   // a system call failed; errno tells why
};

// Opens the user's chosen destination once; links in that path are the user's
// own and are followed. -1 with errno when it is no folder.
int openRoot(const std::string& root, OVRE::Backup::UniqueFd& rootFd);

// Splits `path` (below `root`, open as `rootFd`) into its parent folder, opened
// from `rootFd` one name at a time without following any link, and its last
// name. A path equal to `root` is outside: the destination is never an item.
// Depth is bounded only by the file system: no full path reaches a system call.
ResolveStatus openParent(int rootFd, const std::string& root, const std::string& path,
                         OVRE::Backup::UniqueFd& parent, std::string& name);

// What lies at `path` (below `root`, or `root` itself), never following a link
// below `root`. A missing item or folder on the way is an answer (exists =
// false). 0, or -1 with errno (ELOOP for a link on the way); RESOLVE_OUTSIDE
// names are refused with EINVAL.
int probeAt(int rootFd, const std::string& root, const std::string& path, bool& exists, bool& isFolder);

// Permission bits of `name` in `dirFd`, never through a link. 0, or -1 with errno.
int setModeAt(int dirFd, const std::string& name, mode_t mode);

// A new empty file beside `name`: "name.XXXXXX" with six random characters, mode
// 0600; a name too long for that is shortened, and as a last resort "r@XXXXXX"
// is used. Gives the descriptor, or -1 with errno.
int createTempFileAt(int dirFd, const std::string& name, std::string& tempName);

// A new regular file without a name in folder `dirFd`, mode 0600: nothing of it
// is left behind when it is closed unlinked, whatever ends the process. Gives
// the descriptor, or -1 with errno; unnamedRefused(errno) when the file system
// or the kernel has no such files.
int createUnnamedFileAt(int dirFd);
bool unnamedRefused(int err);

// Whether an unnamed file can be given a name here (the process's own /proc
// is how its descriptor is named); asked once per writer.
bool canLinkUnnamed();

// Gives the unnamed file `fd` the name `name` in folder `dirFd`; it never
// replaces anything (EEXIST) and no link at `name` is followed. 0, or -1 with
// errno.
int linkUnnamedAt(int fd, int dirFd, const std::string& name);

// The same under a new temporary name beside `name` (the names of
// createTempFileAt). 0, or -1 with errno.
int linkUnnamedTempAt(int fd, int dirFd, const std::string& name, std::string& tempName);

// For tests: makes this process behave as if unnamed files were refused, or as
// if /proc were not mounted, so that the road without them is taken.
enum UnnamedSupport { UNNAMED_AS_SYSTEM, UNNAMED_REFUSED, UNNAMED_NO_PROC };
void setUnnamedSupportForTests(UnnamedSupport support);

// A new folder "name.restore_XXXXXX", mode 0700. 0, or -1 with errno.
int createTempFolderAt(int dirFd, const std::string& name, std::string& tempName);

// Removes `name` and everything below it without following links; a missing
// name counts as removed. 0, or -1 with errno.
int removeTreeAt(int dirFd, const std::string& name);

// Puts `from` in place of `to`, both in folder `dirFd`. What stood at `to` is
// moved aside first and removed afterwards; when the rename itself fails it is
// put back. 0, or -1 with errno; `step` names the step that failed.
enum RenameStep { RENAME_CHECK, RENAME_ASIDE, RENAME_MOVE, RENAME_CLEANUP };
int replaceAt(int dirFd, const std::string& from, const std::string& to, RenameStep& step, std::string& aside);

}  // namespace RestoreDest
