#pragma once
// The restore writer's hold on the destination: every item is reached from the
// destination folder one component at a time, never through a symbolic link, and
// everything after that works on names inside an open parent folder.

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

// Splits `path` (below `root`) into its parent folder, opened without following
// any link below `root`, and its last name. `root` itself is followed: the user
// chose it. A path equal to `root` is outside: the destination is never an item.
ResolveStatus openParent(const std::string& root, const std::string& path, OVRE::Backup::UniqueFd& parent,
                         std::string& name);

// A new empty file beside `name`: "name.XXXXXX" with six random characters, mode
// 0600; a name too long for that is shortened, and as a last resort "r@XXXXXX"
// is used. Gives the descriptor, or -1 with errno.
int createTempFileAt(int dirFd, const std::string& name, std::string& tempName);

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
