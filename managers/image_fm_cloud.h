#pragma once
// The file manager of a version of a cloud image browsed through the local
// cloud cache: before each listing or stat it fetches the share databases the
// cache lacks through the cloud's transfer agent, then reads the cache image
// like a local one. The repository option "cloud_cache" names the cache folder.

#include <list>
#include <memory>
#include <string>

#include "backup/transfer_agent.h"
#include "managers/image_fm.h"
#include "ovrededup/image/version_browser.h"

namespace OVRE {
namespace Backup {

class FileManagerImageCloud : public FileManagerImage {
public:
    // An empty or unusable agent is logged and leaves the manager invalid.
    FileManagerImageCloud(const Repository& repo, const std::string& target, const std::string& version,
                          std::shared_ptr<TransferAgent> agent);
    ~FileManagerImageCloud() override;

    bool isValid() const override;
    // The agent takes the task first; when it refuses, the manager keeps its own.
    bool setTransferOption(const Task& task) override;
    std::string getRepoPath() const override;
    bool listFolder(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                    long long& total) override;
    bool statFile(const std::string& path, FileInfo& info) override;
    // Fetches what browsing the share of `path` needs into the cache. A task
    // bound to a configuration section has its cache kept up by others.
    virtual bool downloadLackFileForListDir(const std::string& path);

protected:
    // The entry at `path` in the cache image as it stands, found as a local
    // browser finds it; a failure names the target's files by their place
    // in the cloud, never in the user's cache.
    bool statFetched(const std::string& path, BrowseKey& key, FileInfo& info);

    std::shared_ptr<TransferAgent> agent;

private:
    // The fetch and the version load that precede every listing and stat.
    bool prepareBrowser(const std::string& path);

    VersionBrowser browser_;
};

}  // namespace Backup
}  // namespace OVRE
