#pragma once
// The version manager the browsing layer builds for a target opened from a
// folder: the repository folder is the option "remote_abs_path", and a cloud
// image kept on the disk is read through its sequence-id names.

#include <list>
#include <string>

#include "managers/image_vm_local.h"

namespace OVRE {
namespace Backup {

class VersionManagerImageBrowseLocal : public VersionManagerImageLocal {
public:
    VersionManagerImageBrowseLocal(const Repository& repo, const std::string& target);
    ~VersionManagerImageBrowseLocal() override;

    // "remote_abs_path" set, and a multi-version browse-local repository.
    bool isValid() const override;
    // Refused with ERR_NOT_SUPPORT.
    bool lockVersion(const VersionId& id, bool lock) override;
    bool removeVersion(const std::list<VersionId>& ids, unsigned int flags) override;
    bool rotateVersion() override;
    std::string getRepoPath() const override;
    // A failure sets ERR_GENERAL (the cloud probe); a failed load names the
    // file or folder that could not be read, with its reason (ERR_PERMISSION,
    // ERR_DEST_FILE_NOT_EXIST, ERR_TARGET_BROKEN), else ERR_DEST_OFFLINE.
    bool loadImgTarget(Repository& repository, const std::string& targetId, ImgTarget& target, bool bindSeqId,
                       bool restoreOnly) override;
};

}  // namespace Backup
}  // namespace OVRE
