#pragma once
// The file manager of one version of a backup image, read-only: listing and
// stat of share paths ("share/dir/file", no leading "/"), and the restore of
// entries to the local disk through one restore session (prepare, run,
// finish) of a local restore controller. Every writing operation refuses with
// ERR_NOT_SUPPORT.
//
// The concrete managers (image_fm_local.h) supply the repository folder and
// the two reading steps, listFolder and statFile.
//
// An encrypted target stores its names encrypted: listings take exact-name
// filters only (matched in encrypted form) and hand back decrypted names,
// sorted and paged in memory for folders of up to 99999 matching entries;
// stat hands back the stored name.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "header.pb.h"

#include "backup/file_manager.h"
#include "ovrededup/core/browse_key.h"
#include "ovrededup/core/restore_key.h"

namespace Protocol {
struct LeftOutEntries;
struct FoldersWithoutAttributes;
class ProgressHelper;
class RestoreController;
struct RestoreContext;
struct RestoreParameter;
}  // namespace Protocol

namespace OVRE {
namespace Backup {

class FileManagerImagePrivate;

class FileManagerImage : public FileManager {
public:
    // How recvFileList reports progress: 0 refused, 1 through the options'
    // progress hook, anything else not at all.
    enum PROGRESS_TYPE : int {
        PROGRESS_TYPE_REFUSED = 0,
        PROGRESS_TYPE_HOOK = 1,
        PROGRESS_TYPE_NONE = 2,
    };

    FileManagerImage(const Repository& repo, const std::string& target, const std::string& version);
    ~FileManagerImage() override;

    bool isValid() const override;
    // Takes the task; data encryption follows its "enable_data_encrypt".
    bool setTransferOption(const Task& task) override;
    bool setCancelHook(std::function<bool()> hook) override;
    bool sendFile(const std::string& local, const std::string& remote) override;
    bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress) override;
    // One regular file of the version to the file path `local`, replacing a
    // regular file there; the callback gets the restore's byte counts.
    bool recvFile(const std::string& remote, const std::string& local) override;
    bool recvFile(const std::string& remote, const std::string& local, ProgressCallback progress) override;
    bool isExist(const std::string& path) override;
    // A regular file; anything else ERR_NOT_REGULAR.
    bool isFileExist(const std::string& path) override;
    bool stat(const std::string& path, FileInfo& info) override;
    bool removeFile(const std::string& path) override;
    bool createDir(const std::string& path) override;
    bool removeDirRecursive(const std::string& path) override;
    // Every entry of the folder, folders first, then names in order.
    bool listDir(const std::string& path, std::list<FileInfo>& entries) override;

    virtual bool recvFile(const std::string& remote, const std::string& local, const RestoreKey& key);
    virtual bool recvFile(const std::string& remote, const std::string& local, const RestoreKey& key,
                          ProgressCallback progress);
    // The stat of an entry found by listing its parent.
    virtual bool oldstat(const std::string& path, FileInfo& info);
    // Restores the entry `remote` (file or folder) into the existing folder
    // `localDir`. A whole share goes into a folder of its name.
    virtual bool recvEx(const std::string& remote, const std::string& localDir, const RecvOptions& options,
                        const RestoreKey& key);
    virtual bool recvEx(const std::string& remote, const std::string& localDir,
                        const std::list<std::string>& patterns, const RecvOptions& options, const RestoreKey& key);
    // Several entries, each into its destination folder, in one session.
    virtual bool recvFileList(const std::map<std::string, std::string>& files, const RecvOptions& options,
                              const RestoreKey& key, PROGRESS_TYPE progress);
    virtual bool recvFileList(const std::map<std::string, std::pair<std::string, std::list<std::string>>>& files,
                              const RecvOptions& options, const RestoreKey& key, PROGRESS_TYPE progress);
    // One page of a folder; `total` counts every matching entry.
    virtual bool listDirEx(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                           long long& total);
    virtual bool setDataEnc(bool enabled);
    virtual bool isDataEnc() const;
    // The file-name key `key` with the IV derived from `uniKey`; only with data encryption on.
    virtual bool setBrowseKey(const std::string& uniKey, const std::string& key);
    // The file-name part of a restore key; only with data encryption on.
    virtual bool setBrowseKey(const std::string& unused, const RestoreKey& key);
    // The progress of the last session; empty without one.
    virtual std::shared_ptr<Protocol::ProgressHelper> getProgress() const;
    // How many entries the last session restored and what it left out; false without one.
    bool getSessionOutcome(uint64_t& restored, Protocol::LeftOutEntries& leftOut) const;
    // The folders of the last session whose own attributes could not be set; false without one.
    bool getFoldersWithoutAttributes(Protocol::FoldersWithoutAttributes& folders) const;
    // The folder that holds the target folder.
    virtual std::string getRepoPath() const;
    // After a lookup or a copy of an entry of `share` found nothing: whether
    // what is gone is the target itself or the share's file list, which the
    // last error then names. Otherwise false, the last error as it was. A
    // cloud target's place is the store's, whose copy names what is gone:
    // false by default.
    virtual bool nameWhatIsGone(const std::string& share);
    virtual bool initDownloadContext(const RecvOptions& options, std::shared_ptr<Protocol::ProgressHelper> progress,
                                     Protocol::RestoreContext& context, Protocol::RestoreParameter& parameter,
                                     const RestoreKey& key);
    // The three session steps; false unless the restore succeeded or was partial.
    // `afterStart` runs once the session has started (its checks passed) and
    // before anything is restored; its failure ends the session.
    virtual bool startDownload(const Protocol::RestoreContext& context, const Protocol::RestoreParameter& parameter,
                               const std::function<bool()>& afterStart = {});
    virtual bool downloadSessionStart(const Protocol::RestoreContext& context);
    virtual bool downloadSessionEx(const Protocol::RestoreParameter& parameter);
    virtual bool downloadSessionFinish();
    virtual bool listFolder(const std::string& path, const ListOptions& options, std::list<FileInfo>& entries,
                            long long& total) = 0;
    virtual bool statFile(const std::string& path, FileInfo& info) = 0;

    // The result of the last session step and whether it came from the serving side.
    Header_Result getHeaderResult(bool& resultInServer);

protected:
    // Bound: a target id and a version id.
    bool isBound() const;

    Header_Result lastResult = Header::ST_UNKNOWN;
    bool resultInServer = true;
    Task task;
    BrowseKey browseKey;
    bool dataEnc = false;

private:
    std::unique_ptr<FileManagerImagePrivate> d;
};

// The progress hook recvFile installs: the receive callback with the entry's size.
bool recvIncreaseSize(const std::string& name, long long size, long long done, long long total);

}  // namespace Backup
}  // namespace OVRE
