/*
 * Implements the file manager for a cloud image that is browsed through a local cache folder,
 * which getRepoPath reads from the repository options. Each listing and stat first has
 * downloadLackFileForListDir fetch the share's browse files from the cloud into that cache, and
 * then rebinds browser_ to the version found there. The shared fm_util helpers then read the cache
 * exactly as they would read a local image. The transfer agent is shared with the caller and must
 * be present and valid for the manager to count as valid. A stat failure is reported with the
 * target's cloud naming rather than a cache path.
 */
#include "managers/image_fm_cloud.h"

#include <vector>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "managers/fm_util.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/relink.h"
#include "ovrededup/session/error_conversion.h"

namespace OVRE {
namespace Backup {

namespace {

// Binds browser to the version in the cache. On failure it sets the mapped error, logs it and
// returns false. The mapping is asked for with its local flag set to true, so a failure reads as a
// local version error.
bool loadImgVersion(const std::string& repoPath, const std::string& targetId, const VersionId& versionId,
                    VersionBrowser& browser)
{
    // The engine keeps the first error it records: one left by an earlier
    // request must not decide how this load's failure reads.
    ImgErrorCode::clearError();
    // The version id is parsed as an integer. Any non-negative result from init counts as loaded.
    if (browser.init(repoPath, targetId, StrToInt(versionId.id)) >= 0) {
        return true;
    }
    setError(static_cast<ErrorCode>(getErrorCodeByVersionError(browser.getError(), true)));
    IMGERR(0, "Error: load version [%s:%s:%s] failed, version error %d", repoPath.c_str(), targetId.c_str(),
           versionId.id.c_str(), static_cast<int>(browser.getError()));
    return false;
}

}  // namespace

FileManagerImageCloud::FileManagerImageCloud(const Repository& repo, const std::string& target,
                                             const std::string& version, std::shared_ptr<TransferAgent> agentIn)
    : FileManagerImage(repo, target, version), agent(std::move(agentIn))
{
    // Construction cannot fail here: a missing or unusable agent is only logged, and isValid is
    // what reports it.
    if (!agent || !agent->isValid()) {
        IMGERR(0, "create ta failed");
    }
}

FileManagerImageCloud::~FileManagerImageCloud() = default;

bool FileManagerImageCloud::isValid() const
{
    return FileManagerImage::isValid() && agent && agent->isValid();
}

bool FileManagerImageCloud::setTransferOption(const Task& newTask)
{
    // The agent gets the task first. When it refuses, the base class's task is left untouched and
    // false is returned.
    if (!agent || !agent->setTransferOption(newTask)) {
        return false;
    }
    return FileManagerImage::setTransferOption(newTask);
}

std::string FileManagerImageCloud::getRepoPath() const
{
    // An unset option yields an empty folder path.
    return repository.getOptions().optString(Repository::SZK_CLOUD_CACHE, "");
}

bool FileManagerImageCloud::downloadLackFileForListDir(const std::string& path)
{
    // Any task id above zero skips the fetch and reports success. An id of zero or below always
    // fetches.
    if (task.getId() > 0) {
        return true;
    }
    std::vector<std::string> parts;
    // The first component names the share, e.g. "share1/dir/a.txt" gives "share1". An empty split
    // fails with ERR_INVALID_PARAM.
    if (!Path::split(path, parts) || parts.empty()) {
        IMGERR(0, "split remote path failed [%s]", path.c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    IMG_LOCAL_DB_INFO db;
    if (!getLocalDBByShareName(parts.front(), db)) {
        IMGERR(0, "get local db by share [%s] failed", parts.front().c_str());
        return false;
    }
    if (!Dedup::Cloud::Utils::downloadBrowseDirFiles(db, agent, getRepoPath(), getTargetId(), getVersionId(), task,
                                                     repository)) {
        IMGERR(0, "Error: download browse files failed, share: [%s], repo [%s], target[%s], version[%s]",
               db.share.getName().c_str(), getRepoPath().c_str(), getTargetId().c_str(), getVersionId().id.c_str());
        return false;
    }
    return true;
}

bool FileManagerImageCloud::prepareBrowser(const std::string& path)
{
    if (!downloadLackFileForListDir(path)) {
        IMGERR(0, "failed to download lack files: [%s]", path.c_str());
        return false;
    }
    if (!loadImgVersion(getRepoPath(), getTargetId(), getVersionId(), browser_)) {
        IMGERR(0, "Error: load image version failed");
        return false;
    }
    return true;
}

bool FileManagerImageCloud::listFolder(const std::string& path, const ListOptions& options,
                                       std::list<FileInfo>& entries, long long& total)
{
    // The fetch must come before the version load, so the browser opens a cache that already holds
    // the share's files.
    if (!prepareBrowser(path)) {
        return false;
    }
    return listFolderUtil(browser_, isDataEnc(), browseKey, path, options, entries, total);
}

bool FileManagerImageCloud::statFile(const std::string& path, FileInfo& info)
{
    // Same order as prepareBrowser: statFetched performs the version load after this fetch.
    if (!downloadLackFileForListDir(path)) {
        IMGERR(0, "failed to download lack files: [%s]", path.c_str());
        return false;
    }
    return statFetched(path, browseKey, info);
}

bool FileManagerImageCloud::statFetched(const std::string& path, BrowseKey& key, FileInfo& info)
{
    if (!loadImgVersion(getRepoPath(), getTargetId(), getVersionId(), browser_)) {
        IMGERR(0, "Error: load image version failed");
        return false;
    }
    if (statFileUtil(browser_, isDataEnc(), key, path, info)) {
        return true;
    }
    // On failure the code and message are kept, and only the error path is rewritten into the name
    // it has in the cloud, built from the cache folder and the target id.
    Dedup::Cloud::Utils::Path names;
    names.init({getRepoPath(), getTargetId(), -1});
    setError(getError(), getErrorMsg(), names.nameInCloud(getErrorPath()));
    return false;
}

}  // namespace Backup
}  // namespace OVRE
