#pragma once
// One guard database: the local guard's two databases, the cloud guard's
// numbered ones and its upload log all have this single table.
//
//   CREATE TABLE file_info (type INTEGER NOT NULL, name TEXT, idx INTEGER,
//       mtime INTEGER, size INTEGER, crc BLOB, status INTEGER,
//       check_status INTEGER, mtime_nsec INTEGER)
//   UNIQUE INDEX file_key_index (type, name, idx); INDEX status_index (status)
//
//   column        meaning                                   checked on read
//   type          FileType of the key (file_key.h)          1 to 10
//   name, idx     the rest of the key
//   mtime         modification time, seconds
//   size          bytes                                     0 or more
//   crc           checksum bytes, NULL when empty
//   status        FileStatus, returned unchanged
//   check_status  time of the last integrity check, seconds
//   mtime_nsec    nanoseconds; older writers lack the column 0 to 999999999
//
// The upload log is written table-only (no indexes), so a key may appear in
// it many times. This program never changes a target: a handle opens its
// database read-only, every writer refuses with a logged line, and a database
// that would have been created empty is kept in memory instead. A database
// that is no SQLite file, lacks the table or one of its columns, or holds a
// record that fails the checks above is a damaged target file
// (IMG_ERR_BAD_FILE with the database path).

#include <sqlite3.h>
#include <time.h>

#include <cstdint>
#include <list>
#include <string>

#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/guard/file_key.h"

namespace ImgGuard {

// The status of a record; other values are stored and returned unchanged.
enum FileStatus : int32_t {
    FILE_STATUS_DELETED = -2,  // a deletion entry of the upload log
    FILE_STATUS_UNKNOWN = -1,  // what get() reports when its query failed
    FILE_STATUS_NONE = 0,      // what get() reports when the key is absent
    FILE_STATUS_UPLOADED = 1,  // an upload entry of the upload log
};

// The time in seconds of a file's last integrity check.
struct CheckStatus {
    long long value = 0;
};

struct DbRecord {
    FileKey key;
    timespec mtime{0, 0};
    long long size = 0;
    std::string crc;
    FileStatus status = FILE_STATUS_NONE;
};

// One finding of checkByDb.
struct BadRecord {
    enum Reason : int32_t {
        MISSING = 3,        // the other database's key has no record in the guard database
        MTIME_DIFFERS = 4,  // whole seconds differ (only when mtimes are compared)
        SIZE_DIFFERS = 6,
    };
    int32_t reason = 0;
    FileKey key;
};

class DbHandle {
public:
    DbHandle() = default;
    ~DbHandle();
    DbHandle(const DbHandle&) = delete;
    DbHandle& operator=(const DbHandle&) = delete;

    // Opens the database read-only and checks its table. With createTable set
    // a missing database stands for an empty one: it is made in memory.
    bool init(SeqIdQueryFunc mapping, const std::string& path, bool createTable, bool tableOnly, bool flag);
    // Refused: the handle is read-only.
    bool createTable(bool tableOnly);
    bool isInit() const { return db_ != nullptr; }
    // Finalizes every statement and closes the database; may init again afterwards.
    bool flush();

    // True with the record when the key is found; false with status 0 when it
    // is absent, false with status -1 when the query failed.
    bool get(const FileKey& key, timespec& mtime, long long& size, std::string& crc, FileStatus& status,
             bool& checkNewer);
    bool get(const FileKey& key, timespec& mtime, long long& size, std::string& crc, FileStatus& status);
    bool get(const FileKey& key, FileStatus& status);

    // The writers of the format: each refuses.
    bool insert(const FileKey& key, timespec mtime, long long size, const std::string& crc, FileStatus status,
                const CheckStatus& check);
    bool update(const FileKey& key, FileStatus status);
    bool update(const FileKey& key, timespec mtime, long long size, const std::string& crc, FileStatus status);
    bool update(const FileKey& key, timespec mtime, long long size);
    bool detectUpdate(const FileKey& key, long checkTime);
    bool detectUpdate(const FileKey& key, timespec mtime, const std::string& crc, FileStatus status, long checkTime);
    bool del(const FileKey& key);
    bool beginTransaction();
    // True when no transaction is open, which is always so on a read-only handle.
    bool endTransaction();

    // Append to `out` (never cleared); a negative count means no limit.
    bool listByStatus(FileStatus status, long long offset, int count, std::list<DbRecord>& out);
    bool listByType(FileType type, long long offset, int count, bool descendingIdx, std::list<DbRecord>& out);

    // -1 on failure.
    long long countByType(FileType type);
    long long countByStatus(FileStatus status);
    // The records of the key's type and name from the key's idx upwards.
    long long countByFileKey(const FileKey& key);
    long long getSizeByType(FileType type);
    long long getSizeByTypeIdx(FileType type, long long idx);
    long long getRangeSizeByType(FileType type, const std::string& name, long long idx);
    bool countAllType(long long& out);
    bool getAllTypeSize(long long& out);

    // The idx of the record `offset` places after the first one of type and
    // name at or above fromIdx: 1 found, 0 none (idx -1), -1 error.
    int findIdx(FileType type, const std::string& name, long long fromIdx, long long offset, long long& idx);

    // Compares every record of size above 0 in `other` with the guard
    // database; findings are appended.
    static bool checkByDb(const std::string& guardDb, const std::string& otherDb, bool compareMtime,
                          std::list<BadRecord>& out);

    const std::string& path() const { return path_; }

private:
    enum Slot {
        SLOT_GET,
        SLOT_LIST_STATUS,
        SLOT_LIST_TYPE,
        SLOT_LIST_TYPE_DESC,
        SLOT_COUNT_TYPE,
        SLOT_COUNT_STATUS,
        SLOT_COUNT_KEY,
        SLOT_SIZE_TYPE,
        SLOT_SIZE_TYPE_IDX,
        SLOT_SIZE_RANGE,
        SLOT_FIND_IDX,
        SLOT_COUNT,
    };

    bool checkInit() const;
    bool openInMemory(bool tableOnly);
    bool checkSchema();
    sqlite3_stmt* statement(Slot slot);
    std::string statementText(Slot slot) const;
    bool refuse(const char* what) const;
    bool listRecords(sqlite3_stmt* stmt, std::list<DbRecord>& out);
    long long countStep(sqlite3_stmt* stmt, bool isSum);
    template <typename Bind>
    long long boundValue(Slot slot, bool isSum, Bind bind);
    bool wholeTableValue(const char* sql, long long& out);
    void recordDamage(const std::string& what) const;
    void recordSqlError(int rc) const;

    sqlite3* db_ = nullptr;
    OVRE::Backup::SqliteStmt stmts_[SLOT_COUNT];
    bool flag_ = false;
    std::string path_;
    bool hasNsec_ = false;
};

// Whether a record's type names a kind of target file (1 to 10).
bool isKnownFileType(long long type);

// total += part for the size totals; false, with a logged line and total
// untouched, when the sum leaves the 64-bit range (only damaged records get there).
bool addGuardSize(long long& total, long long part);

}  // namespace ImgGuard
