#pragma once
// The restore schedule of a cloud restore: what to download and restore, in
// traversal order, and which buckets may leave the restore cache once a file
// is restored. Three files in the run's cache folder:
//
//   "restore"      record file, shape 4: (text, text, action)
//   "remove"       record file, shape 2: (internal share path, bucket ids)
//   "refer_count"  SQLite scratch counts (reference_count_db.h)
//
// Restore records by action (first text, second text):
//   1 download bucket (id, "")          2 download image file (relative path, "")
//   3 restore parent dir (path, dest)   4 restore dir (path, dest)
//   5 restore file (path, dest), then remove what "remove" lists for it
//   6 restore a whole pool file (path, dest), no remove records
//   7 bucket needed again (id, "")      8 delete fetched pool file (path, "")
//   9 restore EA file (path, dest)      10 restore EA dir (path, dest)
// A remove record holds at most 1024 comma-separated ids; a file's records
// end with exactly one record of fewer.

#include <list>
#include <memory>
#include <set>
#include <string>

#include "ovrededup/cloud/filedb.h"
#include "ovrededup/cloud/reference_count_db.h"
#include "ovrededup/cloud/result.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/core/browse_key.h"
#include "ovrededup/core/img_local_db_info.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

extern const char* const RESTORE_SCHEDULE_FILE_NAME;
extern const char* const REMOVE_SCHEDULE_FILE_NAME;
extern const char* const REFER_COUNT_FILE_NAME;

struct SCHEDULE_CONTEXT {
    std::string repoPath;
    std::string targetId;
    std::string cacheFolder;
    int versionId = -1;
    int debugLevel = -1;
    bool encrypted = false;
    BrowseKey browseKey;
    // The target belongs to no local task: the image files the lack queries
    // name besides the data are scheduled for download too.
    bool restoreFromOther = false;
};

void to_internal_share_path(const IMG_LOCAL_DB_INFO& db, const std::string& path, std::string& out);

namespace RestoreScheduler {

enum MIRROR_ACTION : int {
    ACTION_NONE = 0,
    ACTION_DOWNLOAD_BUCKET = 1,
    ACTION_DOWNLOAD_FILE = 2,
    ACTION_RESTORE_PARENT_DIR = 3,
    ACTION_RESTORE_DIR = 4,
    ACTION_RESTORE_FILE = 5,
    ACTION_RESTORE_FILE_NO_REMOVE = 6,
    ACTION_REPEAT_DOWNLOAD = 7,
    ACTION_DELETE_CACHE = 8,
    ACTION_RESTORE_EA_FILE = 9,
    ACTION_RESTORE_EA_DIR = 10,
};

enum SCHEDULE_FILE_TYPE : int {
    SCHEDULE_FILE = 0,
    SCHEDULE_WHOLE_FILE = 1,
    SCHEDULE_DIR = 2,
    SCHEDULE_PARENT_DIR = 3,
    SCHEDULE_EA_FILE = 4,
    SCHEDULE_EA_DIR = 5,
};

std::string StrAction(int action);
bool toSharePath(const std::string& internalPath, IMG_LOCAL_DB_INFO& db, std::string& path);

class RestoreSchedulerWriter {
public:
    static constexpr int kLackBatch = 256;

    RestoreSchedulerWriter() = default;
    RestoreSchedulerWriter(const RestoreSchedulerWriter&) = delete;
    RestoreSchedulerWriter& operator=(const RestoreSchedulerWriter&) = delete;

    // The version lives a floor above: its owner hands in the lack queries.
    void setVersionLackQuery(std::unique_ptr<VersionLackQuery> query) { version_ = std::move(query); }

    Result init(const SCHEDULE_CONTEXT& ctx, bool loadVersion);
    bool startSchedule();
    bool add(const IMG_LOCAL_DB_INFO& db, const std::string& path, const std::string& destination,
             SCHEDULE_FILE_TYPE type);
    long long bucketCount() const { return bucketCount_; }
    // The dry replay: consumes the references and writes the remove schedule.
    bool endSchedule();

private:
    // The downloads of one data entry: the count of new downloads, or -1.
    // `type` becomes SCHEDULE_WHOLE_FILE for a file in the pool.
    long long addDownloads(const IMG_LOCAL_DB_INFO& db, const std::string& path, SCHEDULE_FILE_TYPE& type,
                           std::string& lackFile);
    long long addPoolFile(std::string& lackFile);
    long long addBuckets(const IMG_LOCAL_DB_INFO& db, const std::string& path, int& cursor);
    bool addOtherFiles(const std::list<std::string>& paths, const char* failure);
    bool replayRecord(const std::string& first, int action);

    bool inited_ = false;
    long long bucketCount_ = 0;
    Utils::FileDB restoreSchedule_;
    Utils::FileDB removeSchedule_;
    ReferenceCountDB referCount_;
    SCHEDULE_CONTEXT ctx_;
    std::unique_ptr<VersionLackQuery> version_;
    std::set<std::string> scheduledFiles_;
};

class RestoreSchedulerReader {
public:
    bool init(const std::string& cacheFolder, int debugLevel);
    bool startRestore();
    // 1 a record, 0 the end, -1 an error.
    int readSchedule(int& action, std::string& first, std::string& second);
    // The buckets the next remove record frees for the file; `more` when a
    // full record says another follows.
    bool readBucketRemove(const IMG_LOCAL_DB_INFO& db, const std::string& path, std::set<int>& ids, bool& more);
    bool endRestore();
    Result openSchedule();
    Result closeSchedule();

private:
    bool inited_ = false;
    int debugLevel_ = -1;
    Utils::FileDB restoreSchedule_;
    Utils::FileDB removeSchedule_;
};

}  // namespace RestoreScheduler
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
