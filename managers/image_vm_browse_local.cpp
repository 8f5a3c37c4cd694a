#include "managers/image_vm_browse_local.h"

#include "base/error_code.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_target.h"
#include "ovrededup/session/error_conversion.h"

namespace OVRE {
namespace Backup {

namespace {

// A target that does not load names the file or folder the engine could not
// read, with the reason the engine found (not there, not readable, damaged);
// without one, the destination as a whole could not be reached.
void setLoadError()
{
    std::string unreadable;
    ErrorCode code = static_cast<ErrorCode>(getTargetErrorByImgRecord(unreadable));
    if (code == ERR_NONE || code == ERR_GENERAL) {
        code = ERR_DEST_OFFLINE;
    }
    setError(code, "target not loadable", unreadable);
}

}  // namespace

VersionManagerImageBrowseLocal::VersionManagerImageBrowseLocal(const Repository& repo, const std::string& target)
    : VersionManagerImageLocal(repo, target)
{
}

VersionManagerImageBrowseLocal::~VersionManagerImageBrowseLocal() = default;

bool VersionManagerImageBrowseLocal::isValid() const
{
    std::string absPath;
    if (!repository.getOptions().optGet(Repository::SZK_REMOTE_ABS_PATH, absPath)) {
        IMGERR(0, "get abs_path failed.");
        return false;
    }
    if (!repository.isMultiVersion() || !repository.isBrowseLocalRepo()) {
        IMGERR(0, "not multi version or browse local target.");
        return false;
    }
    return true;
}

bool VersionManagerImageBrowseLocal::lockVersion(const VersionId& /*id*/, bool /*lock*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool VersionManagerImageBrowseLocal::removeVersion(const std::list<VersionId>& /*ids*/, unsigned int /*flags*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool VersionManagerImageBrowseLocal::rotateVersion()
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

std::string VersionManagerImageBrowseLocal::getRepoPath() const
{
    return repository.getOptions().optString(Repository::SZK_REMOTE_ABS_PATH);
}

bool VersionManagerImageBrowseLocal::loadImgTarget(Repository& repo, const std::string& id, ImgTarget& target,
                                                   bool bindSeqId, bool restoreOnly)
{
    const std::string repoPath = repo.getOptions().optString(Repository::SZK_REMOTE_ABS_PATH);
    bool inLocal = false;
    const Dedup::Cloud::Result probe = Dedup::Cloud::isCloudImageInLocal(repoPath, id, inLocal);
    if (!probe) {
        IMGERR(0, "Error: failed to get is cloud image in local: ret[%d]", probe.get());
        setError(ERR_GENERAL);
        return false;
    }
    if (inLocal && bindSeqId) {
        target.setSeqIdQueryFunc(repoPath, id);
    }
    // The engine keeps the first error it records: this load's failure only.
    ImgErrorCode::clearError();
    if (target.Load(repoPath, id, restoreOnly) < 0) {
        setLoadError();
        IMGERR(0, "Error: load target [%s:%s] failed", repoPath.c_str(), id.c_str());
        return false;
    }
    return true;
}

}  // namespace Backup
}  // namespace OVRE
