#pragma once
// The local half of a target's integrity guard: two guard databases
// (db_handle.h) in the target's Guard folder (guard_state.h),
//
//   Guard/local_file.db[_dup]     records of every key whose type is not a bucket type
//   Guard/local_bucket.db[_dup]   records of bucket index and data files
//
// and the size queries over them. The databases are opened read-only on first
// use and never created: a missing one fails the query that needed it.

#include <list>
#include <memory>
#include <string>

#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/guard/cloud_guard.h"
#include "ovrededup/guard/db_handle.h"

namespace ImgGuard {

class TargetGuard {
public:
    TargetGuard(const std::string& repoPath, const std::string& targetId, SeqIdQueryFunc mapping, bool openFlag,
                bool dup);
    ~TargetGuard() = default;
    TargetGuard(const TargetGuard&) = delete;
    TargetGuard& operator=(const TargetGuard&) = delete;

    // DB_FILE or DB_BUCKET, opened on first use and kept; null on failure
    // (the next call tries again) and for DB_TEMP.
    DbHandle* getDbHandle(DbType type);
    // Refused by the read-only handle.
    bool createTable(DbType type);
    int getMtimeTolerance();
    // Closes both databases; the next use opens them again.
    bool flush();
    // The two database paths, without "_dup".
    static std::list<std::string> getDBList(const std::string& repoPath, const std::string& targetId);

    // 1 same size, 6 another size, 2 no record, 0 failure.
    int checkFileSize(const FileKey& key, long long size);
    // 1 recorded, 0 not recorded (or no database), -1 query failed.
    int hasFileKey(const FileKey& key);
    // Both databases' records, the keys' records once more (the duplicate
    // copies) and twice the guard's own files.
    bool getTargetSize(const std::list<FileKey>& keys, long long& size);
    // The keys' records and the guard's own files (the guard's dup copies when set).
    bool getTargetDupSize(const std::list<FileKey>& keys, long long& size);
    // The records of a type, of one name when the name is not empty; -1 on failure.
    long long countByType(FileType type, const std::string& name);

private:
    std::string repoPath_;
    std::string targetId_;
    std::unique_ptr<DbHandle> fileDb_;
    std::unique_ptr<DbHandle> bucketDb_;
    SeqIdQueryFunc mapping_;
    bool openFlag_ = false;
    int mtimeTolerance_ = -1;
    bool dup_ = false;
};

// A handle on an existing guard database, table not created; null on failure.
DbHandle* new_db_handle(SeqIdQueryFunc mapping, const std::string& path, bool openFlag);
// Adds the sizes recorded for the keys (idx -1: every idx of the kind) to
// size; kind-0 keys are skipped, a key with a name is refused.
bool get_dup_size(DbHandle* db, const std::list<FileKey>& keys, long long& size);
// The file sizes of the guard's own databases, local and cloud.
bool get_guard_size(const std::string& repoPath, const std::string& targetId, bool dup, long long& size);
// The size the guard accounts for a target; hasGuard false (size untouched)
// for a target without a guard.
bool getTargetSize(const std::string& repoPath, const std::string& targetId, bool cloud, bool withVersion,
                   int versionId, long long& size, bool& hasGuard);

}  // namespace ImgGuard
