#pragma once
// The scratch database of one restore schedule: per bucket, how many
// scheduled files still need it. Built while the schedule is written,
// consumed while it is replayed, so that each restored file can hand out the
// buckets no later file needs. Private to one run: created empty at every
// start, one exclusive transaction, deleted at the end.

#include <sqlite3.h>

#include <string>

#include "base/sqlite_stmt.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {
class FileDB;
}
namespace RestoreScheduler {

class ReferenceCountDB {
public:
    ReferenceCountDB() = default;
    // Closes without committing: an unfinished run's counts are not kept.
    ~ReferenceCountDB();
    ReferenceCountDB(const ReferenceCountDB&) = delete;
    ReferenceCountDB& operator=(const ReferenceCountDB&) = delete;

    bool init(const std::string& path, int debugLevel);
    bool open();
    bool openDB();
    // One more reference; `exists` becomes true when the bucket had a row.
    bool insert_or_update_to_db(long long bucketId, bool& exists);
    bool minus_buckets_refercount(const std::string& bucketIdText);
    // Appends (filePath, ids) records of the buckets at zero, at most 1024 ids
    // a record, always ending with one record of fewer; then drops those rows.
    bool find_buckets_to_remove(const std::string& filePath, Utils::FileDB& removeSchedule);
    bool close();
    bool remove(bool strict);

    const std::string& path() const { return path_; }

private:
    bool beginTransaction();
    bool finalizeAll();

    sqlite3* db_ = nullptr;
    OVRE::Backup::SqliteStmt insert_;
    OVRE::Backup::SqliteStmt zeroList_;
    OVRE::Backup::SqliteStmt exists_;
    OVRE::Backup::SqliteStmt increment_;
    OVRE::Backup::SqliteStmt decrement_;
    OVRE::Backup::SqliteStmt deleteZero_;
    bool inTransaction_ = false;
    int debugLevel_ = -1;
    std::string path_;
};

}  // namespace RestoreScheduler
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
