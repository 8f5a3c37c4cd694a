/*
 * Turns a remote share path and a local folder into one Protocol::RestorePathInfo, appended to the
 * caller's vector after trailing slashes are stripped from both. For a whole share with
 * createShareFolder, restore_path_parse either calls prepareShareFolder at once or, given
 * deferredShareFolder, only decides whether a folder is needed and hands its path back for a later
 * prepareShareFolder call. Both routes share one rule: a non-folder at the destination without
 * overwrite means skip, and then nothing is appended.
 */
#include "managers/restore_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "base/temp_manager/scoped_temp_file.h"
#include "ovrededup/core/img_error_code.h"

namespace OVRE {
namespace Backup {

namespace {

const char kAppConfigShare[] = "@app";
const char kAppConfigFolder[] = "@AppConfig";
const char kAppSharePrefix[] = "@AppShare_";

// Strips every trailing slash, so "/" becomes the empty string and "a//" becomes "a".
std::string withoutTrailingSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Logs the share-level failure and returns false, so each failing branch of prepareShareFolder
// ends in one return statement after its own log line.
bool shareFolderFailed(const std::string& share, const std::string& dest)
{
    IMGERR(0, "failed to create folder for share [%s] in [%s]", share.c_str(), dest.c_str());
    return false;
}

}  // namespace

bool prepareShareFolder(const std::string& share, const std::string& dest, bool overwrite, bool& skip,
                        MakeDirFunc makeDir)
{
    // Cleared first so every true return except the kept non-folder reports skip as false.
    skip = false;
    struct stat st;
    if (lstat(dest.c_str(), &st) != 0) {
        // Any lstat failure other than a missing entry fails without trying to create, and errno
        // still holds the lstat error; when creation itself fails it holds the makeDir error.
        if (errno != ENOENT || makeDir(dest.c_str(), 0755) != 0) {
            setError(getErrorCodeByLibcStat(errno, true));
            IMGERR(0, "failed to mkdir [%s] %m", dest.c_str());
            return shareFolderFailed(share, dest);
        }
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        return true;
    }
    // Without overwrite the existing item is left untouched and the caller is told to skip; this
    // still counts as success.
    if (!overwrite) {
        skip = true;
        return true;
    }
    ScopedTempFile aside(dest, true);
    if (!aside.isValid()) {
        setError(getErrorCodeByLibcFileIo(errno, true));
        IMGERR(0, "ScopedTempFile failed: %m");
        return shareFolderFailed(share, dest);
    }
    // The item is moved onto the temporary file's path, which frees dest for makeDir while keeping
    // the item reachable if creation fails.
    if (rename(dest.c_str(), aside.getPath().c_str()) != 0) {
        setError(getErrorCodeByLibcFileIo(errno, true));
        IMGERR(0, "failed to rename form [%s] to [%s] %m", dest.c_str(), aside.getPath().c_str());
        return shareFolderFailed(share, dest);
    }
    if (makeDir(dest.c_str(), 0755) != 0) {
        // errno is copied before the logging and the put-back rename can change it.
        const int err = errno;
        setError(getErrorCodeByLibcFileIo(err, true));
        IMGERR(0, "failed to mkdir [%s] %m", dest.c_str());
        // The user's item goes back, or at least stays under the name it was moved to.
        const std::string movedTo = aside.preserve();
        if (rename(movedTo.c_str(), dest.c_str()) != 0) {
            IMGERR(0, "failed to put [%s] back from [%s] %m", dest.c_str(), movedTo.c_str());
        }
        return shareFolderFailed(share, dest);
    }
    return true;
}

bool restore_path_parse(const std::string& remote, const std::string& localDir,
                        const std::list<std::string>& patterns, bool createShareFolder, bool overwrite,
                        std::vector<Protocol::RestorePathInfo>& out, std::string* deferredShareFolder)
{
    std::string dir = withoutTrailingSlashes(localDir);
    const std::string rem = withoutTrailingSlashes(remote);
    const std::string share = Path::token(rem, 0);
    const std::string inner = Path::relative(rem, share);

    if (createShareFolder && inner.empty()) {
        // A localDir of "/" is stripped to the empty string and rejected here.
        if (dir.empty()) {
            IMGERR(0, "local dir path is empty");
            return false;
        }
        const std::string dest = Path::join(dir, share);
        bool skip = false;
        if (deferredShareFolder) {
            struct stat st;
            // Same skip rule as prepareShareFolder, checked without changing anything; a missing
            // dest or a folder leaves skip false and records dest.
            skip = !overwrite && lstat(dest.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
            if (!skip) {
                *deferredShareFolder = dest;
            }
        } else if (!prepareShareFolder(share, dest, overwrite, skip)) {
            return false;
        }
        if (skip) {
            return true;
        }
        dir = dest;
    }

    Protocol::RestorePathInfo info;
    if (share == kAppConfigShare) {
        info.path.db.type = IMG_LOCAL_DB_INFO::TYPE_APP_CONFIG;
        info.path.db.share = ShareInfo(kAppConfigFolder);
        info.path.appDestination = dir;
    } else {
        // sizeof minus one drops the terminating NUL, so only the prefix characters are compared;
        // a share shorter than the prefix never matches.
        const bool appShare = share.compare(0, sizeof(kAppSharePrefix) - 1, kAppSharePrefix) == 0;
        info.path.db.type = appShare ? IMG_LOCAL_DB_INFO::TYPE_APP_SHARE : IMG_LOCAL_DB_INFO::TYPE_SHARE;
        info.path.db.share = ShareInfo(share);
    }
    // A whole share restores from its root, given as ".".
    info.path.relative_path = inner.empty() ? "." : inner;
    info.path.remotePath = Path::join("/", rem);
    info.destination = dir;
    info.patterns = patterns;
    out.push_back(info);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
