#pragma once
// The restore caches of a cloud target: below the local cache image,
// <repo>/<target>/.restore_dir is the root of all of them (mode 01777: any
// user's restore may put its folder there, nobody may remove another's), and
// each cloud restore keeps its downloads in <root>/<name> (mode 01700).
//
// A cache folder is private: one that already exists must be a real folder
// (never a link), owned by this user and of mode 0700 (or 01700), else it is
// refused; the root must be a real folder too. Nothing is created through a
// link planted in the shared root.

#include <string>

#include "ovrededup/cloud/result.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

struct PathRestoreCache {
    std::string absPath;  // <repo>/<target>/.restore_dir/<name>
    std::string relPath;  // .restore_dir/<name>, relative to the target folder
};

extern const char* const kRestoreCacheRootName;  // ".restore_dir"

// Fills both paths; no file-system access. `name` must be one folder name.
Result getRestoreCacheDir(const std::string& repoPath, const std::string& targetId, const std::string& name,
                          PathRestoreCache& out);
// Creates the root (or takes the existing one) and sets 01777.
Result createRestoreCacheRoot(const std::string& repoPath, const std::string& targetId);
// Creates the cache folder below an existing root (or takes a private existing
// one) and sets 01700.
Result createRestoreCacheDir(const std::string& repoPath, const std::string& targetId, const std::string& name);

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
