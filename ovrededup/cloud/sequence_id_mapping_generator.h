#pragma once
// Resolving the sequence ids of image files. A remote image keeps each file
// as {name}.{seq}, one file possibly under several seqs, and only seqs up to
// the writer's committed one count.
//
// SeqIDMappingGenerator collects the wanted files of an operation into a
// VirtualDir, lists each remote folder holding wanted files once, and records
// for each file the highest committed seq (its text, leading zeros and all)
// in a SeqIDMapping.
//
// SequenceIdMapCache does the same for a cloud image kept on a local disk:
// it turns a plain path into the newest committed file's name by listing the
// path's folder, keeping the listings of the 8 folders used last.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "backup/repository.h"
#include "backup/task.h"
#include "ovrededup/cloud/cloud_context.h"
#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/sequence_id_mapping.h"
#include "ovrededup/cloud/utils.h"
#include "ovrededup/cloud/virtual_dir.h"
#include "ovrededup/core/browse_key.h"
#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/core/img_open_manager.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

// What the generator asks of a loaded version to learn which pool files or
// buckets restoring one file needs. The version lives a floor above this
// library: its owner hands the generator an implementation.
class VersionLackQuery {
public:
    enum LackKind : int {
        LACK_BUCKET = 0,     // chunked into buckets
        LACK_POOL_FILE = 1,  // stored whole in pool files
    };

    virtual ~VersionLackQuery() = default;
    // 0, or negative when the version does not load.
    virtual int load(const std::string& repoPath, const std::string& targetId, int versionId, bool encrypted) = 0;
    // After a failed load: the version's format is one this program does not read.
    virtual bool versionNotSupported() const { return false; }
    virtual int prepareDataRestoreLackQuery(const IMG_LOCAL_DB_INFO& entry, const std::string& path, int batch,
                                            int& cursor, int& kind) = 0;
    virtual int getDataRestoreLackBucket(std::set<int>& ids, int& cursor, std::list<std::string>& paths) = 0;
    virtual int getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>& more) = 0;
    virtual std::string getTargetRelativePath(const std::string& absolutePath) = 0;
};

class SeqIDMappingGenerator {
public:
    static const int lackQueryBatch_ = 256;

    SeqIDMappingGenerator() = default;
    SeqIDMappingGenerator(const SeqIDMappingGenerator&) = delete;
    SeqIDMappingGenerator& operator=(const SeqIDMappingGenerator&) = delete;

    // The wanted-file set lies in `folder`.
    bool init(const CLOUD_CONTEXT& ctx, const std::string& folder);
    // Needed by schedules with a version id above 0.
    void setVersionLackQuery(std::unique_ptr<VersionLackQuery> query) { version_ = std::move(query); }

    // Loads the version when the id is above 0 (one loaded earlier stays),
    // and starts an empty set.
    bool startSchedule(int versionId);
    bool startSchedule(int versionId, bool encrypted, const BrowseKey& key);
    // A target-relative path.
    bool addFile(const std::string& path);
    // What restoring a path of a share entry needs: its pool files, or the
    // ".bucket" and ".index" files of each bucket its chunks lie in.
    bool addFile(const IMG_LOCAL_DB_INFO& entry, const std::string& path);
    // Resolves every wanted file against `committedSeqId` into `mapping`
    // (given its path by SeqIDMapping::init), one listing per folder. A
    // wanted file without a committed object fails the schedule. `set`, when
    // given, receives the closed set of wanted files.
    bool endSchedule(int committedSeqId, SeqIDMapping& mapping, VirtualDir** set);

private:
    struct FolderPass;
    bool resolveFolder(const std::string& folder, int committedSeqId, SeqIDMapping& mapping);
    // The sequence-id text of wanted's newest committed object in a remote
    // folder's listing; empty when there is none.
    std::string latestCommittedSeq(const std::list<OVRE::Backup::FileInfo>& listing, const std::string& wanted,
                                   int committedSeqId) const;
    // A wanted file that has no committed copy on the cloud: named as damaged,
    // the rest is still resolved and endSchedule fails with the set given.
    bool missing_ = false;
    // The first of them, target-relative.
    std::string firstMissing_;

public:
    bool missingOnCloud() const { return missing_; }
    const std::string& firstMissing() const { return firstMissing_; }

private:
    bool addRelativePaths(const std::list<std::string>& paths);
    bool addBuckets(const std::set<int>& ids, const std::string& shareName, const std::string& path);

    VirtualDir vdir_;
    std::unique_ptr<VersionLackQuery> version_;
    std::shared_ptr<OVRE::Backup::TransferAgent> agent_;
    OVRE::Backup::Repository repository_;
    OVRE::Backup::Task task_;
    std::string repoPath_;
    std::string targetId_;
    std::string targetName_;
    int32_t taskId_ = -1;
    int32_t debugLevel_ = -1;
    Utils::Path path_;
    FileTransfer transfer_;
    bool nameEncrypted_ = false;
    BrowseKey browseKey_;
};

// The highest committed seq of one name in a local folder, with the text its
// file name carries ("007" stays "007", so the real path names the file).
struct SeqIdFolderEntry {
    int value;
    std::string text;
};

// File name without suffix -> its highest sequence id not above the committed one.
using SeqIdFolderMap = std::map<std::string, SeqIdFolderEntry>;

class SeqIdLRUCache {
public:
    explicit SeqIdLRUCache(int capacity) : capacity_(capacity) {}

    // The folder's listing, made the most recently used; null when not held.
    std::shared_ptr<SeqIdFolderMap> get(const std::string& folder);
    // Appends at the most recently used end, dropping the least recently used
    // entry when full. An older entry of the same folder is not looked for.
    void put(const std::string& folder, std::shared_ptr<SeqIdFolderMap> map);

private:
    std::list<std::pair<std::string, std::shared_ptr<SeqIdFolderMap>>> entries_;  // LRU first
    int capacity_;
    int count_ = 0;
};

class SequenceIdMapCache {
public:
    // Taken as given: a committed id of 0 or below makes every lookup fail.
    explicit SequenceIdMapCache(int committedSeqId);

    // The SeqIdQueryFunc contract: the sequence id (realPath = {path}.{id}), or
    // -1 with notExist true when no committed generation exists (or the folder
    // is missing) and notExist untouched when the lookup itself failed.
    int getFileSeqID(const std::string& path, std::string& realPath, bool& notExist);

private:
    int committedSeqId_;
    SeqIdLRUCache cache_;
};

// The lookup every reader of one locally kept cloud target takes: a fresh
// cache at the target's committed sequence id, owned by the function itself
// so that each copy handed down to a reader stays valid.
SeqIdQueryFunc makeLocalSeqIdQuery(const std::string& repoPath, const std::string& targetId);

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
