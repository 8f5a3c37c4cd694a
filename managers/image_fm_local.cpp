/*
 * Implements two file managers that read an image from a local disk. FileManagerImageLocal reloads
 * browser_ through the virtual loadImgVersion before every listFolder and statFile. Because of
 * that, the browse-local override, which checks whether the folder holds a cloud image and then
 * gives the browser a sequence-id query, acts through the same calls. The browse-local manager
 * also turns a restore failure that names no path into a precise one. It probes, in order, whether
 * the share's file list and then the repository and target folders have vanished. These probes
 * save the engine's error first and restore it when they find nothing.
 */
#include "managers/image_fm_local.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "managers/fm_util.h"
#include "managers/image_vm_browse_local.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/session/error_conversion.h"

namespace OVRE {
namespace Backup {

namespace {

// Maps the browser's error into the manager's error and logs it. The local flag selects the
// mapping: the plain loader passes true and the browse-local loader passes false. It always
// returns false, so callers can return its result directly.
bool versionLoadFailed(const std::string& repoPath, const std::string& targetId, const VersionId& versionId,
                       const VersionBrowser& browser, bool local)
{
    setError(static_cast<ErrorCode>(getErrorCodeByVersionError(browser.getError(), local)));
    IMGERR(0, "Error: load version [%s:%s:%s] failed, version error %d", repoPath.c_str(), targetId.c_str(),
           versionId.id.c_str(), static_cast<int>(browser.getError()));
    return false;
}

}  // namespace

FileManagerImageLocal::FileManagerImageLocal(const Repository& repo, const std::string& target,
                                             const std::string& version)
    : FileManagerImage(repo, target, version)
{
}

FileManagerImageLocal::~FileManagerImageLocal() = default;

bool FileManagerImageLocal::loadImgVersion(const std::string& repoPath, const std::string& target,
                                           const VersionId& version, VersionBrowser& browser)
{
    // The engine keeps the first error it records: one left by an earlier
    // request must not decide how this load's failure reads.
    ImgErrorCode::clearError();
    // A negative init result is the only failure.
    if (browser.init(repoPath, target, StrToInt(version.id)) >= 0) {
        return true;
    }
    return versionLoadFailed(repoPath, target, version, browser, true);
}

bool FileManagerImageLocal::listFolder(const std::string& path, const ListOptions& options,
                                       std::list<FileInfo>& entries, long long& total)
{
    // Reloaded on every call, so a listing always reads the version as the folder holds it now.
    if (!loadImgVersion(getRepoPath(), getTargetId(), getVersionId(), browser_)) {
        IMGERR(0, "Error: load image version failed");
        return false;
    }
    return listFolderUtil(browser_, isDataEnc(), browseKey, path, options, entries, total);
}

bool FileManagerImageLocal::statFile(const std::string& path, FileInfo& info)
{
    if (!loadImgVersion(getRepoPath(), getTargetId(), getVersionId(), browser_)) {
        IMGERR(0, "Error: load image version failed");
        return false;
    }
    return statFileUtil(browser_, isDataEnc(), browseKey, path, info);
}

FileManagerImageBrowseLocal::FileManagerImageBrowseLocal(const Repository& repo, const std::string& target,
                                                         const std::string& version)
    : FileManagerImageLocal(repo, target, version)
{
}

FileManagerImageBrowseLocal::~FileManagerImageBrowseLocal() = default;

std::string FileManagerImageBrowseLocal::getRepoPath() const
{
    return repository.getOptions().optString(Repository::SZK_REMOTE_ABS_PATH);
}

bool FileManagerImageBrowseLocal::loadImgVersion(const std::string& repoPath, const std::string& target,
                                                 const VersionId& version, VersionBrowser& browser)
{
    bool isCloudImage = false;
    // When the image's type cannot be determined, the result is ERR_GENERAL and no load is
    // attempted.
    if (!Dedup::Cloud::isCloudImageInLocal(repoPath, target, isCloudImage)) {
        setError(ERR_GENERAL);
        IMGERR(0, "Error: check cloud type [%s:%s] failed", repoPath.c_str(), target.c_str());
        return false;
    }
    if (isCloudImage) {
        // Set before init runs. A non-cloud image leaves the browser without a query function.
        browser.setSeqIdQueryFunc(repoPath, target);
    }
    ImgErrorCode::clearError();  // as above: this load's failure only
    if (browser.init(repoPath, target, StrToInt(version.id)) < 0) {
        // The mapping is asked for with local set to false, unlike the base loader.
        return versionLoadFailed(repoPath, target, version, browser, false);
    }
    return true;
}

bool FileManagerImageBrowseLocal::nameWhatIsGone(const std::string& share)
{
    // Asked after a failure: unless something is gone, its error stands.
    const ErrorCode code = getError();
    // The code, message and path are saved because the probes below run listings and version
    // queries that overwrite the error. When nothing is found gone, they are put back, so the
    // caller still sees the failure that triggered the question.
    const std::string message = getErrorMsg();
    const std::string path = getErrorPath();
    // The share's list is checked first, so a missing list is named as ERR_TARGET_BROKEN before
    // any folder is.
    if (listOfListedShareGone(share) || targetFolderGone()) {
        return true;
    }
    setError(code, message, path);
    return false;
}

bool FileManagerImageBrowseLocal::targetFolderGone() const
{
    // The repository folder is checked before the target folder, so when both are gone the outer
    // one is named. For example, a removed repository folder gives ERR_NOT_EXIST with that
    // folder's path.
    for (const std::string& folder : {getRepoPath(), RepoTargetPath(getRepoPath(), getTargetId())}) {
        struct stat st {};
        // Only ENOENT counts as gone. A permission error, or an empty folder path, counts as
        // present. lstat lets a dangling link count as present.
        if (!folder.empty() && lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
            IMGERR(0, "[%s] is gone", folder.c_str());
            setError(ERR_NOT_EXIST, "", folder);
            return true;
        }
    }
    return false;
}

bool FileManagerImageBrowseLocal::listOfListedShareGone(const std::string& share)
{
    // The share's own root is in every file list: when it cannot be found
    // either, the list is what is missing.
    ListOptions first;
    // A single entry is enough, since only success or the error matters.
    first.setLimit(1);
    std::list<FileInfo> entries;
    long long total = 0;
    // A listing that works, or one that fails for any reason other than ERR_NOT_EXIST, means the
    // file list is not what is missing.
    if (listDirEx(share, first, entries, total) || getError() != ERR_NOT_EXIST) {
        return false;
    }
    // A share this version does not list is only missing from it.
    VersionManagerImageBrowseLocal versions(repository, getTargetId());
    std::list<ShareInfo> shares;
    bool hasMeta = false;
    // When listing the shares fails, this also returns false, so nothing is named.
    if (!versions.listShare(getVersionId(), shares, hasMeta) ||
        std::none_of(shares.begin(), shares.end(), [&share](const ShareInfo& s) { return s.getName() == share; })) {
        return false;
    }
    const std::string list = VersionListDbPath(getRepoPath(), getTargetId(), share, StrToInt(getVersionId().id));
    IMGERR(0, "file list [%s] of a listed share is missing", list.c_str());
    setError(ERR_TARGET_BROKEN, "file list missing", list);
    return true;
}

bool FileManagerImageBrowseLocal::recvEx(const std::string& remote, const std::string& localDir,
                                         const std::list<std::string>& patterns, const RecvOptions& options,
                                         const RestoreKey& key)
{
    // The base receive is tried first. Only its failure leads to the probing below.
    if (FileManagerImageLocal::recvEx(remote, localDir, patterns, options, key)) {
        return true;
    }
    const ErrorCode code = getError();
    // Only failures that name no path and carry ERR_NOT_EXIST or ERR_GENERAL are probed. Token 0
    // of remote is passed as the share. The probe's result is ignored, because the receive has
    // already failed.
    if (getErrorPath().empty() && (code == ERR_NOT_EXIST || code == ERR_GENERAL)) {
        nameWhatIsGone(Path::token(remote, 0));
    }
    return false;
}

}  // namespace Backup
}  // namespace OVRE
