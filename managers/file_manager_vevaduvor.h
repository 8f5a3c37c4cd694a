#pragma once
// The file manager that restores (copies) entries of a version of a cloud
// target to the local disk; listing a cloud target's folders is the job of
// FileManagerImageBrowseVevaDuvor (image_fm_browse_ovre_cloud.h), whose name
// differs by one word. It is the cloud-cache file manager with an
// object-storage agent of its own, which the restore controller borrows to
// fetch the image's files while it restores.
// For a target with encrypted data the key files are fetched into the cache
// first and the password unlocks the restore keys; a wrong one restores nothing.

#include <list>
#include <memory>
#include <string>

#include "managers/image_fm_cloud.h"
#include "ovrededup/cloud/cloud_context.h"

namespace OVRE {
namespace Backup {

class FileManagerVevaDuvor : public FileManagerImageCloud {
public:
    FileManagerVevaDuvor(const Repository& repo, const std::string& target, const std::string& version);
    ~FileManagerVevaDuvor() override;

    using FileManagerImageCloud::recvEx;
    bool recvEx(const std::string& remote, const std::string& localDir, const RecvOptions& options,
                const RestoreKey& key) override;
    // The restore context shares the manager's agent, also when the base fails.
    bool initDownloadContext(const RecvOptions& options, std::shared_ptr<Protocol::ProgressHelper> progress,
                             Protocol::RestoreContext& context, Protocol::RestoreParameter& parameter,
                             const RestoreKey& key) override;
    // Cloud listings go through the portal's browse manager.
    bool listFolder(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                    long long& total) override;

    // The entry point of a cloud copy: `uniKey` and `password` unlock the
    // keys of a target with encrypted data and are not read otherwise.
    bool recvEx(const std::string& remote, const std::string& localDir, const RecvOptions& options,
                const std::string& uniKey, const std::string& password);

private:
    bool unlockRestoreKey(const std::string& uniKey, const std::string& password, RestoreKey& key);
    Dedup::Cloud::CLOUD_CONTEXT cloudContext(const std::string& targetDir) const;
};

// One file of the remote image, `remoteDir`/`name` relative to the target, to
// `localDir`/`name` through "<name>.tmp"; a file already there is kept as it is.
bool download_file(const Dedup::Cloud::CLOUD_CONTEXT& ctx, const std::string& remoteDir, const std::string& name,
                   const std::string& localDir);

}  // namespace Backup
}  // namespace OVRE
