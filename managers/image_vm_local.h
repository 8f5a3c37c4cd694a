#pragma once
// The version managers of an image target kept on a disk. Every reading
// operation loads the target afresh, read-only, and releases it before it
// returns; the operations that would change a target refuse.
//
// VersionManagerImageLocal is the general form: it has no repository folder
// and cannot load a target, so its listings fail. VersionManagerImageBrowseLocal
// (image_vm_browse_local.h) is the working form, over the repository option
// "remote_abs_path".

#include <list>
#include <memory>
#include <string>

#include "backup/version_manager.h"

class ImgTarget;

namespace OVRE {
namespace Backup {

class FileOutputer;

class VersionManagerImageLocal : public VersionManager {
public:
    VersionManagerImageLocal(const Repository& repo, const std::string& target);
    ~VersionManagerImageLocal() override;

    bool isValid() const override;
    bool setTransferOption(const Task& task) override;
    // `total` counts every version the option's filter matches, without its paging.
    bool listVersion(const ListOption& option, std::list<VersionInfo>* versions, int& total) override;
    using VersionManager::listVersion;
    // `info.locked` keeps the caller's value.
    bool getVersion(const VersionId& id, VersionInfo& info) override;
    bool getSummary(VersionSummary& summary) override;
    // Not offered: false without an error.
    bool lockVersion(const VersionId& id, bool lock) override;
    bool removeVersion(const std::list<VersionId>& ids, unsigned int flags) override;
    bool rotateVersion() override;
    bool checkCapabilities(CAPABILITIES_TYPE type, bool& supported) override;
    // The version's shares in byte order of their names; `hasMeta` tells
    // whether the version stores share metadata.
    bool listShare(const VersionId& id, std::list<ShareInfo>& shares, bool& hasMeta) override;
    bool getAppShare(const VersionId& id, ShareInfo& share) override;

    // The size of the version's change log Versionlog/log_<id>.zip.
    virtual bool checkVersionFileLog(const VersionId& id, long long& size);
    // Inert: true without effect.
    virtual bool getVersionFileLog(const VersionId& id, bool flag, const std::string& a, const std::string& b,
                                   std::shared_ptr<FileOutputer> out, long long offset);
    // The folder that holds the target folder; empty in the general form.
    virtual std::string getRepoPath() const;
    // Loads the target of `repository`; false without effect in the general form.
    virtual bool loadImgTarget(Repository& repository, const std::string& targetId, ImgTarget& target,
                               bool bindSeqId, bool restoreOnly);

protected:
    Task task;
};

}  // namespace Backup
}  // namespace OVRE

// A new general-form manager; the caller owns it. Exported under this plain name.
extern "C" OVRE::Backup::VersionManagerImageLocal* get_version_manager(const OVRE::Backup::Repository& repository,
                                                                      const std::string& targetId);
