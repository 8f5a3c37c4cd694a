#pragma once
// Fetches the image files that a local cache image of a cloud target lacks.
// The remote image keeps each file as <target id>/<relative path>.<seq>; the
// cache image <repo path>/<target id> holds them under their plain names.
// It lives beside the version because the engine tells which files are
// missing; the remote side is the cloud library's.

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>

#include "backup/repository.h"
#include "backup/task.h"
#include "backup/transfer_agent.h"
#include "backup/version_info.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/result.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/cloud/utils.h"
#include "ovrededup/cloud/virtual_dir.h"
#include "ovrededup/core/browse_key.h"
#include "ovrededup/core/img_local_db_info.h"

class Version;

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Relink {

// The lack queries of a version loaded from the cache image, for the
// schedule writer and the sequence-id generator.
std::unique_ptr<VersionLackQuery> makeVersionLackQuery();

struct Param {
    int versionId = -1;
    // Null: the reader id of versionId with the placeholder uuid. Read by init only.
    const Control::ControlID* readerId = nullptr;
};

using Progress = std::function<bool(long long)>;

class Relink {
public:
    Relink();
    ~Relink();
    Relink(const Relink&) = delete;
    Relink& operator=(const Relink&) = delete;

    Result init(const CLOUD_CONTEXT& ctx, const Param& param);

    // The resolution pass of a restore driven by the desktop program.
    Result startPrepareBucket(bool encrypted, const BrowseKey& key);
    Result prepareBucket(const IMG_LOCAL_DB_INFO& entry, const std::string& path);
    Result endPrepareBucket();

    // Reads the remote writer's control info; creates Control/@writer locally.
    Result prepare(Control::ControlInfo& info);
    // One file, or a bucket and its index, following the writer to a newer
    // sequence id when the objects vanished. An empty local path means the
    // file's place in the cache image; a null mapping the fetcher's own.
    Result robustDownload(const std::string& cloud1, const std::string& local1, const std::string& cloud2,
                          const std::string& local2, SeqIDMapping* mapping, Progress progress);

    Result downloadBucketList(const std::list<int>& ids, const std::string& folder, Progress progress,
                              SeqIDMapping* mapping);
    Result downloadBucket(int id, const std::string& folder, Progress progress, SeqIDMapping* mapping);
    Result downloadFile(const std::string& path, Progress progress, SeqIDMapping* mapping);
    Result downloadFileList(const std::list<std::string>& paths, Progress progress, SeqIDMapping* mapping);
    Result downloadLackFile(int commitSeqId, const std::set<std::string>& files, bool presentAllowed);
    Result lockAndDownload(const std::set<std::string>& files);

    Result downloadForListShare();
    Result downloadForVersionBrowsing(const IMG_LOCAL_DB_INFO& entry);
    Result downloadVersionIndex(bool dataEncrypted, int& commitSeqId);
    Result downloadFileIndex(const std::list<IMG_LOCAL_DB_INFO>& entries, bool dataEncrypted, int commitSeqId);
    Result downloadFileIndex(const IMG_LOCAL_DB_INFO& entry, const std::string& path, bool recursive,
                             bool dataEncrypted, int commitSeqId);

private:
    // A file of the image the cloud does not hold, named by its place in the
    // cloud: the file, its target when the cloud holds nothing of it, or the
    // container when the store has no such container.
    Result missingOnCloud(const std::string& localPath);
    Result mapLackFiles(int commitSeqId, const std::set<std::string>& files);
    Result lackDownloadPairs(const std::set<std::string>& files, bool presentAllowed,
                             std::list<FileTransfer::DownloadPair>& pairs);
    struct RetryState;
    // The writer's newer sequence id than `tried`, when its status allows one.
    Result checkRetry(const std::string& tried, std::string& newer);
    Result downloadByLatest(const std::string& cloud1, const std::string& local1, const std::string& cloud2,
                            const std::string& local2, const std::string& seqId, Progress progress);
    Result firstAttempt(const std::string& cloud, const std::string& local, SeqIDMapping& mapping,
                        Progress progress);
    // After the first file of a pair was found missing for good: the second,
    // then `missing`, or the second's own failure when it is no missing file.
    Result withOtherOfPair(const Result& missing, const std::string& cloud, const std::string& local,
                           SeqIDMapping& mapping, Progress progress);
    // Control, the reader's folder and Control/lock, with the cache image's folder when missing.
    Result prepareReaderFolder();
    // The writer's committed sequence id, then the files against it.
    Result prepareAndDownload(const std::set<std::string>& files);
    // A cancel reports the keep-alive error of the reader's folder, when one is recorded.
    Result withKeepAliveError(Result result) const;
    Result listThenEach(const std::list<FileTransfer::DownloadPair>& pairs, Progress progress,
                        const std::function<Result()>& each, const char* what);
    // Each bucket on its own, all of them: the first one the cloud no longer
    // holds is the result, any other failure ends the downloads.
    Result downloadEachBucket(const std::list<int>& ids, const std::string& folder, Progress progress,
                              SeqIDMapping* mapping);
    Result downloadIndexStages(::Version& version, bool dataEncrypted, int commitSeqId);

    CLOUD_CONTEXT ctx_;
    Control reader_;
    Control writer_;
    Utils::Path path_;
    FileTransfer transfer_;
    SeqIDMapping mapping_;
    SeqIDMappingGenerator generator_;
    Param param_;
    bool bound_ = false;
};

}  // namespace Relink

namespace Utils {
// One-call wrappers of the version-browsing downloads; failures become the
// process-wide last error.
bool downloadBrowseFiles(std::shared_ptr<OVRE::Backup::TransferAgent> agent, const std::string& repoPath,
                         const std::string& targetId, const OVRE::Backup::Task& task,
                         const OVRE::Backup::Repository& repository);
bool downloadBrowseDirFiles(const IMG_LOCAL_DB_INFO& entry, std::shared_ptr<OVRE::Backup::TransferAgent> agent,
                            const std::string& repoPath, const std::string& targetId,
                            const OVRE::Backup::VersionId& versionId, const OVRE::Backup::Task& task,
                            const OVRE::Backup::Repository& repository);
}  // namespace Utils

namespace TargetFileTransfer {
// One file of the remote image by its target-relative path, through a
// temporary path to its final one.
Result downloadFileWithSeqID(const CLOUD_CONTEXT& ctx, const std::string& rel, const std::string& tempPath,
                             const std::string& finalPath);
}  // namespace TargetFileTransfer

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
