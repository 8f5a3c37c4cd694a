#pragma once
// The cloud half of a target's integrity guard: guard databases (db_handle.h)
// in numbered series below {repo}/{target}/Guard/cloud, and the upload log.
//
//   {id}_file.db     records of every key whose type is not a bucket type;
//                    id = idx / 1024
//   {id}_bucket.db   records of bucket index and data files (types 6, 7);
//                    id = idx / 16384
//   temp.log         the upload log: table only, one key may appear often
//
// The id is decimal; a negative idx gives id 0. With the detect flag both
// series use their names with "_det" appended. Copies of the last version end
// in ".db_last_version" and are never matched to a series.
//
// This program never changes a target: the databases are opened read-only,
// a database the writer would create is an empty one in memory, and the
// upload log's entries are refused with a logged line.

#include <list>
#include <map>
#include <memory>
#include <string>

#include "backup/file_info.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/guard/db_handle.h"

namespace ImgGuard {

enum DbType : int {
    DB_FILE = 0,    // the file series; the local guard's file database
    DB_BUCKET = 1,  // the bucket series; the local guard's bucket database
    DB_TEMP = 2,    // the upload log
};

extern const std::string FILE_DB_POSTFIX;
extern const std::string BUCKET_DB_POSTFIX;

// DB_BUCKET for bucket index and data files, DB_FILE for every other value.
DbType getDbType(FileType type);

// Relative to the target folder, and absolute (empty for an invalid pair).
std::string CloudBucketDbPath(int id, bool detect);
std::string CloudBucketDbPath(const std::string& repoPath, const std::string& targetId, int id, bool detect);
std::string CloudFileDbPath(const std::string& repoPath, const std::string& targetId, int id, bool detect);
std::string CloudLogDbPath(const std::string& repoPath, const std::string& targetId);

// A handle with the table checked (tableOnly: the upload log); null on failure.
DbHandle* new_db_handle(SeqIdQueryFunc mapping, const std::string& path, bool tableOnly, bool beginTransaction,
                        bool flag);
// The names (not paths) in the folder that end with the suffix; a missing folder is empty.
bool list_cloud_db(const std::string& folder, const char* suffix, std::list<std::string>& names);
// The sum of the sizes of all records of one guard database.
bool get_cloud_size(const std::string& dbPath, long long& sum);

class CloudGuard {
public:
    enum CLOUD_GUARD_VERSION_TYPE : int {
        CURRENT = 0,       // names ending ".db"
        LAST_VERSION = 1,  // names ending ".db_last_version"
    };

    CloudGuard() = default;
    CloudGuard(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping, bool flag,
               bool detect);
    ~CloudGuard();
    CloudGuard(const CloudGuard&) = delete;
    CloudGuard& operator=(const CloudGuard&) = delete;

    // Replaces paths, mapping and flag; open databases stay open. Always true.
    bool load(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping, bool flag);
    bool isLoaded() const { return !repoPath_.empty() && !targetId_.empty(); }
    // Closes every open database; false when a transaction did not end or the
    // upload log was open.
    bool flush();
    void setTransactionMode() { transactionMode_ = true; }

    // The database of the type and idx, opened on first use and kept by the
    // guard; null on failure (the next call tries again).
    DbHandle* getDbHandle(DbType type, long long idx);

    // The upload log's writers; the log refuses every entry (db_handle.h).
    bool logUpload(const FileKey& key, const OVRE::Backup::FileInfo& info);
    bool logDelete(const FileKey& key);
    bool logRebuild(const FileKey& key, long long size, FileStatus status);
    // The sizes of all upload-log entries; 0 when there is none or it cannot be read.
    long long getEstimateSize();
    // The size recorded for the key; exists false and size 0 without a record.
    bool getFileSize(const FileKey& key, bool& exists, long long& size);
    // The paths of the open series databases, file series first, in id order.
    std::list<std::string> getMirrorList() const;
    int getMtimeTolerance();

    static std::string getBucketDbPostfix();
    static std::string getBucketDbPath(int id);
    static std::string getBucketDbPath(const std::string& repoPath, const std::string& targetId, int id);
    // idx / 1024 (file series) or idx / 16384 (bucket series), 0 for a negative idx; -1 for another type.
    static long long getDbId(DbType type, long long idx);
    static bool getDBList(const std::string& repoPath, const std::string& targetId, std::list<std::string>& paths);
    static bool getDBListByVersionType(const std::string& repoPath, const std::string& targetId,
                                       CLOUD_GUARD_VERSION_TYPE versionType, DbType type,
                                       std::list<std::string>& paths);
    static bool getDBListByType(const std::string& repoPath, const std::string& targetId, DbType type,
                                std::list<std::string>& paths);
    static bool getMaxDbId(const std::string& repoPath, const std::string& targetId, DbType type, long long& max);
    static bool getTargetSize(const std::string& repoPath, const std::string& targetId, long long& size);

private:
    using Series = std::map<int, std::unique_ptr<DbHandle>>;

    DbHandle* seriesHandle(Series& series, DbType type, long long idx);
    DbHandle* uploadLog();
    bool appendLogEntry(const FileKey& key, timespec mtime, long long size, const std::string& crc, FileStatus status,
                        long long check);

    std::string repoPath_;
    std::string targetId_;
    // By database id; a map, so that a key's idx never sizes anything.
    Series fileDbs_;
    Series bucketDbs_;
    std::unique_ptr<DbHandle> logDb_;
    SeqIdQueryFunc mapping_;
    bool transactionMode_ = false;
    bool flag_ = false;
    int mtimeTolerance_ = -1;
    bool detect_ = false;
};

}  // namespace ImgGuard
