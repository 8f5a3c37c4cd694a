#include "managers/image_fm_local.h"

#include "base/error_code.h"
#include "managers/fm_util.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/session/error_conversion.h"

namespace OVRE {
namespace Backup {

namespace {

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
    if (browser.init(repoPath, target, StrToInt(version.id)) >= 0) {
        return true;
    }
    return versionLoadFailed(repoPath, target, version, browser, true);
}

bool FileManagerImageLocal::listFolder(const std::string& path, const ListOptions& options,
                                       std::list<FileInfo>& entries, long long& total)
{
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
    if (!Dedup::Cloud::isCloudImageInLocal(repoPath, target, isCloudImage)) {
        setError(ERR_GENERAL);
        IMGERR(0, "Error: check cloud type [%s:%s] failed", repoPath.c_str(), target.c_str());
        return false;
    }
    if (isCloudImage) {
        browser.setSeqIdQueryFunc(repoPath, target);
    }
    ImgErrorCode::clearError();  // as above: this load's failure only
    if (browser.init(repoPath, target, StrToInt(version.id)) < 0) {
        return versionLoadFailed(repoPath, target, version, browser, false);
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
