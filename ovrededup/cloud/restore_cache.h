#pragma once
// A restore-cache folder of a cloud restore: <repo>/<target>/.restore_dir/<name>,
// absolute and relative to the target folder.

#include <string>

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

struct PathRestoreCache {
    std::string absPath;
    std::string relPath;
};

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
