/*
 * Places and empties the per-target cloud cache folders under a private root. root resolves the
 * user's cache location, creates the root and insists that it is a real folder of this user with
 * mode 0700. prepare and clean check names with isSafeComponent and the resulting folder with
 * isBelowRoot before they create or remove anything.
 */
#include "desktop/api/cloud_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "desktop/api/api_log.h"

namespace CloudCache {

namespace {

constexpr const char* kUnit = "cloud_cache";
const char kRootName[] = "Varnel_cache";

std::string canonical(const std::string& path)
{
    char buffer[PATH_MAX];
    // Any realpath failure gives an empty result, so a later comparison against the root then
    // fails.
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// A folder of this user, no link, nobody else let in.
bool isPrivateFolder(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder is not a folder here and is
    // refused.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    // Other mode bits are tightened to 0700 rather than refused; only a failed chmod rejects the
    // folder.
    return (st.st_mode & 07777) == 0700 || chmod(path.c_str(), 0700) == 0;
}

bool makeFolder(const std::string& path)
{
    // An existing entry counts as made; whether it is a folder is left to the later checks.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// `folder` names an entry directly below the canonical root, by a plain name.
bool isBelowRoot(const std::string& folder)
{
    const std::string top = root();
    const std::string name = OVRE::Backup::Path::basename(folder);
    if (top.empty() || !isSafeComponent(name) || canonical(OVRE::Backup::Path::dirname(folder)) != top) {
        return false;
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        // A folder not yet created passes, so prepare can check it before creating it; any other
        // lstat failure refuses.
        return errno == ENOENT;
    }
    return S_ISDIR(st.st_mode) && canonical(folder) == top + "/" + name;
}

}  // namespace

std::string root()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty() || !QDir().mkpath(base)) {
        API_LOG(kUnit, "no cache folder for this user");
        return std::string();
    }
    const std::string path = OVRE::Backup::Path::join(canonical(base.toStdString()), kRootName);
    // A result equal to the bare root name means no base folder was joined, so it is refused
    // instead of being made as a relative path.
    if (path == kRootName || !makeFolder(path) || !isPrivateFolder(path)) {
        API_LOG(kUnit, "cache root [%s] is not a private folder", path.c_str());
        return std::string();
    }
    return path;
}

bool isSafeComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool prepare(const std::string& projectId, const std::string& targetName, std::string& folder)
{
    if (!isSafeComponent(projectId) || !isSafeComponent(targetName)) {
        API_LOG(kUnit, "project id or target name is no plain folder name");
        return false;
    }
    const std::string top = root();
    if (top.empty()) {
        return false;
    }
    // For project "p1" and target "t" this is "<root>/p1_t", with "<root>/p1_t/t" made below it.
    folder = OVRE::Backup::Path::join(top, projectId + "_" + targetName);
    if (!isBelowRoot(folder)) {
        API_LOG(kUnit, "cache folder [%s] is not below the cache root", folder.c_str());
        return false;
    }
    // Creation failures surface when the cache is first written.
    makeFolder(folder);
    makeFolder(OVRE::Backup::Path::join(folder, targetName));
    return true;
}

bool clean(const std::string& folder, const std::string& targetName)
{
    if (folder.empty()) {
        return true;
    }
    if (!isSafeComponent(targetName) || !isBelowRoot(folder)) {
        API_LOG(kUnit, "cache folder [%s] is not below the cache root", folder.c_str());
        OVRE::Backup::setError(OVRE::Backup::ERR_INVALID_PARAM);
        return false;
    }
    if (!OVRE::Backup::removeAll(folder)) {
        return false;
    }
    makeFolder(folder);
    makeFolder(OVRE::Backup::Path::join(folder, targetName));
    return true;
}

}  // namespace CloudCache
