#pragma once
// The abstract interface to a remote backup store: send and receive files,
// stat, list and remove entries, create folders, asynchronous sends, account,
// service, quota and metadata queries. An agent is bound to one repository and
// addresses everything below one target id.
//
// The order of the virtual operations is fixed (implementations add theirs
// after the last one here). Convenience forms forward to the form an
// implementation must provide; operations that not every store supports set
// the last error ERR_NOT_SUPPORT with empty message and path and answer false.

#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>

#include <json/json.h>

#include "backup/file_info.h"
#include "backup/manager_types.h"
#include "backup/repository.h"
#include "backup/task.h"
#include "backup/version_info.h"

namespace OVRE {
namespace Backup {

// Extra settings of a folder send; nothing in this system reads them.
struct SendExtraSetting {
    int32_t uploadThreadNum = 0;
    int32_t batchUploadLimit = 0;
};

class TransferAgent {
public:
    // Called with byte counts as data moves; empty: no reports.
    using ProgressCallback = std::function<bool(long long)>;

    TransferAgent();
    // debugOn follows the repository option "debug_ta".
    explicit TransferAgent(const Repository& repo);

    // Slots 0 and 1.
    virtual ~TransferAgent();
    // 2, 3
    virtual bool isValid() const = 0;
    virtual bool setTransferOption(const Task& task) = 0;
    // 4 to 8
    virtual bool setTargetId(const std::string& id);
    virtual std::string getTargetId() const;
    virtual bool setVersionId(const VersionId& id);
    virtual VersionId getVersionId() const;
    virtual bool setCancelHook(std::function<bool()> hook);
    // 9 to 14: every send form ends in slot 13.
    virtual bool sendFile(const std::string& local, const std::string& remote);
    virtual bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress);
    virtual bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress,
                          bool flag);
    virtual bool sendFileSync(const std::string& local, const std::string& remote, ProgressCallback progress,
                              bool flag, FileInfo& info);
    virtual bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress,
                          bool flag, FileInfo& info) = 0;
    virtual bool sendFile(const std::string& local, const std::string& remote, ProgressCallback progress,
                          bool flag, FileInfo& info, const std::map<std::string, std::string>& extra);
    // 15 to 18: every receive form ends in slot 17.
    virtual bool recvFile(const std::string& remote, const std::string& local);
    virtual bool recvFile(const std::string& remote, const std::string& local, ProgressCallback progress);
    virtual bool recvFile(const std::string& remote, const std::string& local, ProgressCallback progress,
                          FileInfo& info) = 0;
    // Pairs of (remote, local), one after another; the first failure ends it.
    // `infos` gets one record per received pair and is not cleared first.
    virtual bool recvFileList(const std::list<std::pair<std::string, std::string>>& pairs,
                              ProgressCallback progress, std::list<FileInfo>& infos);
    // 19 to 25
    virtual bool isExist(const std::string& remote) = 0;
    virtual bool isFileExist(const std::string& remote) = 0;
    virtual bool stat(const std::string& remote, FileInfo& info) = 0;
    virtual bool removeFile(const std::string& remote) = 0;
    virtual bool removeFileList(const std::list<std::string>& paths);
    virtual bool createDir(const std::string& remote) = 0;
    virtual bool removeDirRecursive(const std::string& remote) = 0;
    // 26 to 28
    virtual bool listDir(const std::string& remote, std::list<FileInfo>& entries) = 0;
    // The relative paths of slot 26's listing, in its order.
    virtual bool listDir(const std::string& remote, std::list<std::string>& names);
    virtual bool listDirRecursive(const std::string& remote, std::function<bool(const FileInfo&, void*)> visit,
                                  void* data) = 0;
    // 29 to 31: every folder send ends in slot 30.
    virtual bool sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                                  const std::map<std::string, std::string>& extra);
    virtual bool sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                                  const std::map<std::string, std::string>& extra, std::list<FileInfo>& sent);
    virtual bool sendDirRecursive(const std::string& local, const std::string& remote, ProgressCallback progress,
                                  const std::map<std::string, std::string>& extra, std::list<FileInfo>& sent,
                                  const SendExtraSetting& setting);
    // 32 to 36
    virtual bool sendFileAsyncStart(unsigned int count, std::list<int>& fds);
    virtual bool sendFileAsync(const std::string& local, const std::string& remote, ProgressCallback progress,
                               bool flag, int& fd);
    virtual bool sendFileAsyncCB(int fd, bool& done, FileInfo& info);
    virtual bool sendFileAsyncFinish();
    virtual bool getFileAsyncStatus(bool& a, bool& b);
    // 37 to 43
    virtual bool copyFile(const std::string& remoteFrom, const std::string& remoteTo);
    virtual bool getAccountInfo(const std::map<std::string, std::string>& options, AccountInfo& info);
    virtual bool getServiceInfo(Json::Value& info);
    virtual bool checkQuota(const std::string& id, const unsigned long long& bytes);
    virtual bool setMeta(const std::string& name, const Json::Value& meta);
    virtual bool getMeta(const std::string& name, Json::Value& meta);
    virtual bool removeAccount(const std::string& id);
    // 44, 45
    virtual bool checkCache();
    virtual bool flushCache();

    // With debugOn: "(<pid>_<agent>) <transfer type> - <text>", cut at 1024 bytes.
    void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool isDebug() const;
    // Helper clients side by side: the online processors, at least 2.
    static int getDefaultAgentNum();

protected:
    Repository repository;
    std::function<bool()> cancelHook;
    std::string targetId;
    VersionId versionId;
    bool debugOn = false;
};

}  // namespace Backup
}  // namespace OVRE
