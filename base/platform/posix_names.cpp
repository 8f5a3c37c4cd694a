/*
 * Both wrappers pass a lambda to onCopy, which gives dirname or basename a NUL-terminated copy of
 * the text and builds a std::string from what comes back, empty for null.
 */
#include "base/platform/posix_names.h"

#include <libgen.h>

#include <new>
#include <vector>

namespace OVRE {
namespace Backup {
namespace Platform {

namespace {

template <typename Fn>
std::string onCopy(const std::string& path, Fn fn)
{
    std::vector<char> copy(path.begin(), path.end());
    copy.push_back('\0');
    // The result may point into copy, so the string is built before copy is destroyed.
    const char* out = fn(copy.data());
    return out ? std::string(out) : std::string();
}

}  // namespace

std::string posixDirname(const std::string& path)
{
    return onCopy(path, [](char* p) { return dirname(p); });
}

std::string posixBasename(const std::string& path)
{
    return onCopy(path, [](char* p) { return basename(p); });
}

}  // namespace Platform
}  // namespace Backup
}  // namespace OVRE
