#pragma once
// The cloud cache: one folder per opened cloud target, below a root that
// belongs to the user alone (mode 0700, in the user's cache folder, never a
// shared temporary folder). Names from the portal become folders only when
// each is one plain path component, and a folder is emptied only once its
// canonical path is shown to lie directly below the canonical root.

#include <string>

namespace CloudCache {

// The root, created when missing; empty when it cannot be made or is not a
// folder of this user (then nothing may be cached).
std::string root();

// True when `name` can be one folder name: not empty, not "." or "..", no
// "/" and no NUL.
bool isSafeComponent(const std::string& name);

// The target's cache folder "<root>/<project>_<target>" (the value of the
// repository option "cloud_cache"), with "<folder>/<target>" created below it.
// False, with nothing created, when a name is unsafe or the root is unusable.
bool prepare(const std::string& projectId, const std::string& targetName, std::string& folder);

// Empties the cache folder and creates "<folder>/<target>" again. An empty
// folder text removes and creates nothing. False, with nothing removed, when
// the folder does not lie directly below the root or cannot be emptied.
bool clean(const std::string& folder, const std::string& targetName);

}  // namespace CloudCache
