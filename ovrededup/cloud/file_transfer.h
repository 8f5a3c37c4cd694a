#pragma once
// The cloud image cache's one doorway to the object storage. Bound to a cloud
// context, it hands the agent full object names (<target id>/<relative
// path>.<seq>) and runs every agent call as a guarded action: meanwhile the
// agent has a cancel predicate and SIGTERM and SIGINT mark the action
// cancelled (from another process they also keep their usual effect). An
// agent failure becomes a Result through the agent's last error; an action
// that completed although a signal asked to cancel it returns RESULT_SUSPEND
// (SIGTERM) or RESULT_CANCEL (SIGINT), its work left in place.
//
// Guarded actions run from one thread at a time: one started while another is
// in progress runs without a signal capture of its own.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "backup/file_info.h"
#include "backup/transfer_agent.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/cloud/filedb.h"
#include "ovrededup/cloud/result.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "ovrededup/cloud/utils.h"
#include "ovrededup/guard/file_hook.h"
#include "ovrededup/guard/file_key.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

class FileTransfer {
public:
    using ProgressCallback = std::function<bool(long long)>;
    using DownloadPair = std::pair<std::string, std::string>;  // (remote name, local path)

    // Hot data: the agent's send gets data-hot true for 1 only.
    enum STORAGE_CLASS : int {
        STORAGE_CLASS_NONE = 0,
        STORAGE_CLASS_HOT = 1,
    };

    struct FilePath {
        std::string localPath;  // below the local cache image
        bool removeAfterUpload = false;
        ImgGuard::FileKey key;  // type 0: no key
    };

    // The traversal's handlers; RESULT_SKIP goes on with the next entry.
    using FileHandler = Result (*)(const CLOUD_CONTEXT& ctx, FileTransfer& ft, const Utils::Path& path,
                                   const std::string& dir, const OVRE::Backup::FileInfo& entry,
                                   const std::string& name, int seqId, void* user);
    using DirHandler = Result (*)(const CLOUD_CONTEXT& ctx, const Utils::Path& path, const std::string& dir,
                                  const std::string& name, void* user);

    FileTransfer();
    ~FileTransfer();
    // Copies the bound context, the path mapping and the bound flag; the async
    // mode, the known folders and the guard hook stay as they were.
    FileTransfer(const FileTransfer& other);
    FileTransfer& operator=(const FileTransfer& other);

    Result init(const CLOUD_CONTEXT& ctx);
    std::string getTransferType() const;
    static void toCloudErr(OVRE::Backup::ErrorCode code, Result& out);

    // ---- downloads, stat and listing ----
    static std::string getSeqIDByPath(const std::string& rel, SeqIDMapping& mapping);
    Result download(const std::string& remoteName, int mode, const std::string& localPath, ProgressCallback progress);
    // The relative path's recorded sequence id names the object; the file
    // lands in the local cache image.
    Result download(const std::string& rel, int mode, SeqIDMapping& mapping, ProgressCallback progress);
    // Through a temporary on the final path's file system, then a rename.
    Result download(const std::string& rel, const std::string& tempPath, const std::string& finalPath, int mode,
                    SeqIDMapping& mapping, ProgressCallback progress);
    Result download(const std::string& rel, const std::string& tempPath, int mode, SeqIDMapping& mapping,
                    ProgressCallback progress);
    // One guarded action for the whole list.
    Result download(const std::list<DownloadPair>& pairs, int mode, ProgressCallback progress);
    Result stat(const std::string& remoteName, OVRE::Backup::FileInfo& info);
    Result fileExist(const std::string& remoteName, bool& exists);
    // Answers from the folders this object created or saw created.
    Result isDirExist(const std::string& name, bool& exists);
    Result listDir(const std::string& remoteName, std::list<OVRE::Backup::FileInfo>& entries);
    Result traverse(const std::string& dir, FileHandler fileHandler, DirHandler dirHandler, bool oneLevel,
                    void* user);
    Result traverse(const std::string& dir, FileHandler fileHandler, DirHandler dirHandler, void* user);
    Result traverseOneLevel(const std::string& dir, FileHandler fileHandler, DirHandler dirHandler, void* user);

    // ---- uploads ----
    Result createDir(const std::string& name, bool guarded);
    Result createDir(const std::string& name);
    // Every folder above a target-relative object name, outermost first.
    Result prepareRemoteDir(const std::string& rel);
    Result upload(const std::string& src, const std::string& dst, STORAGE_CLASS storageClass, bool synchronous,
                  OVRE::Backup::FileInfo& info, const ImgGuard::FileKey& key);
    Result upload(const std::string& src, const std::string& dst, STORAGE_CLASS storageClass,
                  const ImgGuard::FileKey& key);
    Result upload(const std::string& rel, const std::string* seqId, STORAGE_CLASS storageClass,
                  const ImgGuard::FileKey& key);
    Result upload(const std::string& localFile, const std::string& rel, const std::string& seqId,
                  bool removeAfterUpload, STORAGE_CLASS storageClass, SeqIDMapping& mapping,
                  Utils::FileDB& conflictFile, const ImgGuard::FileKey& key);
    Result preUpload(const std::string& rel, const std::string& seqId, SeqIDMapping& mapping,
                     Utils::FileDB& conflictFile);
    Result postUpload(const std::string& path, bool remove);
    Result beginAsync(unsigned processes, std::list<int>& descriptors);
    Result asyncUpload(const std::string& localPath, const std::string& rel, const std::string& seqId,
                       STORAGE_CLASS storageClass, SeqIDMapping& mapping, Utils::FileDB& conflictFile, int& handle);
    Result asyncUploadCB(int descriptor, const std::string& localPath, bool remove, const ImgGuard::FileKey& key,
                         bool& done);
    Result endAsync();
    Result beforeBatchUpload(const std::vector<FilePath>& files, const std::string& seqId, SeqIDMapping& mapping,
                             Utils::FileDB& conflictFile, std::map<std::string, std::string>& renameMap,
                             std::map<std::string, ImgGuard::FileKey>& keyMap);
    Result batchUpload(const std::string& src, const std::string& dst, std::string seqId, ProgressCallback progress,
                       SeqIDMapping& mapping, Utils::FileDB& conflictFile, std::vector<FilePath> files,
                       const OVRE::Backup::SendExtraSetting& extra);
    void checkCache(const Utils::Path& path);
    void flushCache();
    void unloadGuard();

    // ---- removal, quota, metadata, service information ----
    Result remove(const std::string& rel, const std::string& seqId);
    Result remove(const std::string& remoteName);
    Result remotePathAppendSeqID(const std::string& rel, const std::string& seqId, std::string& out);
    Result removeFileList(const std::list<std::string>& names);
    Result sendFileList(const std::string& src, const std::string& dst, ProgressCallback progress,
                        const std::map<std::string, std::string>& renameMap);
    Result removeDir(const std::string& name);
    Result checkQuota(const std::string& name, const unsigned long long& size);
    Result setMeta(const std::string& name, const Json::Value& value);
    // {"bkpTargetSize": size + the loaded guard hook's estimate}; refused
    // without a loaded hook.
    Result setEstimateSize(const std::string& name, long long size);
    Result getServiceInfo(Json::Value& value);

private:
    // One guarded action around `call`; the two report the operation's own
    // lines when the pre-step or the post-step fails.
    Result guarded(const std::function<Result()>& call, const std::function<void(const Result&)>& preFailed,
                   const std::function<void(const Result&)>& postFailed);
    bool relativeToTransferPath(const std::string& rel, const std::string& seqId, std::string& localPath,
                                std::string& remoteName) const;
    Result getDownloadPath(const std::string& rel, SeqIDMapping& mapping, std::string& remoteName,
                           std::string& localPath) const;
    Result sendOnce(const std::string& src, const std::string& dst, bool dataHot, bool synchronous,
                    OVRE::Backup::FileInfo& info);
    Result onUploaded(const ImgGuard::FileKey& key, const OVRE::Backup::FileInfo& info);
    bool debugOn(int level) const;
    // traverse's step for a file of dir's listing: its name split from its
    // sequence id and handed to fileHandler; a skip counts as done.
    Result handleListedFile(const std::string& dir, const OVRE::Backup::FileInfo& entry, FileHandler fileHandler,
                            void* user);

    CLOUD_CONTEXT ctx_;
    Utils::Path path_;
    bool bound_ = false;
    bool asyncMode_ = false;
    std::set<std::string> knownDirs_;
    ImgGuard::FileHook guardHook_;
};

// Unlinks each file marked for removal after its upload.
Result after_batch_upload(int debugLevel, const std::vector<FileTransfer::FilePath>& files);

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
