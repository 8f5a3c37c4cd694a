#include "ovrededup/cloud/restore_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/path/path_util.h"
#include "base/unique_fd.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/core/img_layout.h"

using OVRE::Backup::Path::join;

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {

const char* const kRestoreCacheRootName = ".restore_dir";

namespace {

const mode_t kRootMode = 01777;
const mode_t kCacheMode = 01700;

// One folder name: the cache must lie directly in the root.
bool isFolderName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Opens a folder without following a link in its last component.
int openFolderAt(int dirFd, const std::string& path)
{
    return openat(dirFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// An existing cache folder is taken only when it is this user's and nobody
// else's: a folder another user made (or opened up) in the shared root could
// be read or filled by that user.
bool isPrivateFolder(int fd, const std::string& path)
{
    struct stat st;
    if (fstat(fd, &st) != 0) {
        CLOUD_ERR("failed to fstat [%s], errno=[%m]", path.c_str());
        return false;
    }
    if (st.st_uid != geteuid() || (st.st_mode & 0777) != 0700) {
        CLOUD_ERR("restore cache [%s] is not private: owner [%u], mode [%o]", path.c_str(),
                  static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_mode & 07777));
        return false;
    }
    return true;
}

// A failed open of a folder that should be there: a link or a file in its
// place is refused as such.
void refuseOpen(const std::string& path, Result& ret)
{
    const int err = errno;
    if (err == ELOOP || err == ENOTDIR) {
        CLOUD_ERR("restore cache [%s] is not a folder", path.c_str());
        ret.set(Result::RESULT_PERMISSION_DENIED);
        return;
    }
    ret.setErrno(err);
    CLOUD_ERR("failed to open [%s], errno=[%m]", path.c_str());
}

}  // namespace

Result getRestoreCacheDir(const std::string& repoPath, const std::string& targetId, const std::string& name,
                          PathRestoreCache& out)
{
    Result ret;
    const std::string target = RepoTargetPath(repoPath, targetId);
    if (target.empty()) {
        CLOUD_ERR("failed to get target path");
        return ret;
    }
    if (!isFolderName(name)) {
        CLOUD_ERR("BUG: bad param");
        return ret;
    }
    out.absPath = join(target, kRestoreCacheRootName, name);
    out.relPath = join(kRestoreCacheRootName, name);
    ret.set(Result::RESULT_OK);
    return ret;
}

Result createRestoreCacheRoot(const std::string& repoPath, const std::string& targetId)
{
    Result ret;
    const std::string target = RepoTargetPath(repoPath, targetId);
    if (target.empty()) {
        CLOUD_ERR("failed to get target path");
        return ret;
    }
    const std::string root = join(target, kRestoreCacheRootName);
    if (mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        ret.setErrno(errno);
        CLOUD_ERR("failed to mkdir [%s], errno=[%m]", root.c_str());
        return ret;
    }
    OVRE::Backup::UniqueFd fd(openFolderAt(AT_FDCWD, root));
    if (!fd.valid()) {
        refuseOpen(root, ret);
        return ret;
    }
    if (fchmod(fd.get(), kRootMode) != 0) {
        CLOUD_ERR("chmod [%s] failed. %m", root.c_str());
        return ret;
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

Result createRestoreCacheDir(const std::string& repoPath, const std::string& targetId, const std::string& name)
{
    Result ret;
    const std::string target = RepoTargetPath(repoPath, targetId);
    if (target.empty() || !isFolderName(name)) {
        CLOUD_ERR("BUG: bad param: [%s]", name.c_str());
        return ret;
    }
    const std::string root = join(target, kRestoreCacheRootName);
    const std::string folder = join(root, name);
    OVRE::Backup::UniqueFd rootFd(openFolderAt(AT_FDCWD, root));
    if (!rootFd.valid()) {
        refuseOpen(root, ret);
        return ret;
    }
    // Created and checked relative to the opened root, so that nothing swapped
    // in on the way is followed.
    const bool created = mkdirat(rootFd.get(), name.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        ret.setErrno(errno);
        CLOUD_ERR("failed to mkdir [%s], errno=[%m]", folder.c_str());
        return ret;
    }
    OVRE::Backup::UniqueFd fd(openFolderAt(rootFd.get(), name));
    if (!fd.valid()) {
        refuseOpen(folder, ret);
        return ret;
    }
    if (!created && !isPrivateFolder(fd.get(), folder)) {
        ret.set(Result::RESULT_PERMISSION_DENIED);
        return ret;
    }
    if (fchmod(fd.get(), kCacheMode) != 0) {
        CLOUD_ERR("chmod [%s] failed. %m", folder.c_str());
    }
    ret.set(Result::RESULT_OK);
    return ret;
}

}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
