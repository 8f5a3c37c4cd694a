#pragma once
// The file managers of a version of an image on a local disk. The version is
// loaded into the manager's own browser again before every listing and stat.
//
// FileManagerImageLocal answers an empty repository folder; the system builds
// it only as the base of FileManagerImageBrowseLocal, whose folder is the
// repository option "remote_abs_path" and which reads a cloud image kept on
// the disk through its sequence-id names.

#include <list>
#include <string>

#include "managers/image_fm.h"
#include "ovrededup/image/version_browser.h"

namespace OVRE {
namespace Backup {

class FileManagerImageLocal : public FileManagerImage {
public:
    FileManagerImageLocal(const Repository& repo, const std::string& target, const std::string& version);
    ~FileManagerImageLocal() override;

    bool listFolder(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                    long long& total) override;
    bool statFile(const std::string& path, FileInfo& info) override;
    // Binds the browser to the version; a failure sets the error of the browser's kind.
    virtual bool loadImgVersion(const std::string& repoPath, const std::string& target, const VersionId& version,
                                VersionBrowser& browser);

private:
    VersionBrowser browser_;
};

class FileManagerImageBrowseLocal : public FileManagerImageLocal {
public:
    FileManagerImageBrowseLocal(const Repository& repo, const std::string& target, const std::string& version);
    ~FileManagerImageBrowseLocal() override;

    std::string getRepoPath() const override;
    bool loadImgVersion(const std::string& repoPath, const std::string& target, const VersionId& version,
                        VersionBrowser& browser) override;
    // The file list of a share the version lists, named as damage of the
    // target ("file list missing"); or the target's folder, or the
    // repository's holding it, the outermost named as not existing.
    bool nameWhatIsGone(const std::string& share) override;
    using FileManagerImageLocal::recvEx;
    // As FileManagerImage's; a failure that names nothing is told by what is gone.
    bool recvEx(const std::string& remote, const std::string& localDir, const std::list<std::string>& patterns,
                const RecvOptions& options, const RestoreKey& key) override;

private:
    bool listOfListedShareGone(const std::string& share);
    bool targetFolderGone() const;
};

}  // namespace Backup
}  // namespace OVRE
