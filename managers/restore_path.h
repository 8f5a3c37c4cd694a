#pragma once
// The restore paths of the image file manager: a remote share path and a
// local folder become one RestorePathInfo, and a whole share gets a folder of
// its own name in the local folder first.

#include <sys/stat.h>
#include <sys/types.h>

#include <list>
#include <string>
#include <vector>

#include "ovrededup/protocol/restore_paths.h"

namespace OVRE {
namespace Backup {

using MakeDirFunc = int (*)(const char* path, mode_t mode);

// The folder a whole share is restored into, `dest`: made when missing,
// reused when it is a folder. A non-folder there (a link counts as one) stays
// and sets `skip` unless `overwrite`; then it is moved aside, the folder made,
// and the item removed only once the folder stands. When the folder cannot be
// made the item is put back. `makeDir` stands in for mkdir(2) in tests.
bool prepareShareFolder(const std::string& share, const std::string& dest, bool overwrite, bool& skip,
                        MakeDirFunc makeDir = ::mkdir);

// Appends the restore path of `remote` (a share path) into `localDir`. With
// `createShareFolder` a whole share goes into a folder of its name; none is
// appended when a non-folder of that name stays. With `deferredShareFolder`
// the folder is not made here: its path goes there, for prepareShareFolder
// once the restore has checked its version, so that a refused restore leaves
// nothing behind.
bool restore_path_parse(const std::string& remote, const std::string& localDir,
                        const std::list<std::string>& patterns, bool createShareFolder, bool overwrite,
                        std::vector<Protocol::RestorePathInfo>& out, std::string* deferredShareFolder = nullptr);

}  // namespace Backup
}  // namespace OVRE
