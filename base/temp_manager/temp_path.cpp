/*
 * Holds what the temporary file and folder guards share. This is how a name template is built, the
 * Owned record of a guard's single path with a check hash, and moveOwned, which both guards'
 * rename methods go through.
 */
#include "base/temp_manager/temp_path.h"

#include <cstdio>

#include "base/logging.h"
#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {
namespace TempPath {

bool isTemplate(const std::string& path)
{
    static const std::string kXs = "XXXXXX";
    // "dataXXXXXX" ends in the six X's and is used as is; "data" becomes "data.XXXXXX".
    return path.size() >= kXs.size() && path.compare(path.size() - kXs.size(), kXs.size(), kXs) == 0;
}

std::string makeTemplate(const std::string& path, const std::string& defaultTemplate)
{
    if (path.empty()) {
        return defaultTemplate;
    }
    return isTemplate(path) ? path : path + ".XXXXXX";
}

uint64_t Owned::hash(const std::string& text)
{
    // Starts at 5381, then each byte gives h * 33 + byte, wrapping modulo 2^64. owns() recomputes
    // this, so a path_ changed without set() no longer counts as owned.
    uint64_t h = 5381;
    for (char c : text) {
        h = h * 33 + static_cast<unsigned char>(c);
    }
    return h;
}

bool Owned::owns() const
{
    // An empty path never counts as owned, whatever the stored hash is.
    return !path_.empty() && hash(path_) == hash_;
}

void Owned::set(const std::string& absolutePath)
{
    path_ = absolutePath;
    hash_ = hash(absolutePath);
}

void Owned::clear()
{
    path_.clear();
    hash_ = 0;
}

bool plainRename(const std::string& from, const std::string& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool moveOwned(Owned& owned, const std::string& target, const char* kind,
               bool (*move)(const std::string& from, const std::string& to))
{
    if (!owned.owns()) {
        return false;
    }
    // The target is compared in absolute form, so "./x" that names the owned path is refused too.
    if (Path::absPath(target) == owned.path()) {
        OVRE_LOG_ERR("rename temp %s to the same path[%s]", kind, target.c_str());
        return false;
    }
    if (!move(owned.path(), target)) {
        return false;
    }
    // The record is cleared only after a successful move. After a failed move the guard still owns
    // its path and deletes it later.
    owned.clear();
    return true;
}

}  // namespace TempPath
}  // namespace Backup
}  // namespace OVRE
