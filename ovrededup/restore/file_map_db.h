#pragma once
// The map database of the file pool, Pool/file_pool/file_pool_map.db:
//
//   CREATE TABLE IF NOT EXISTS file_pool_map(id INTEGER UNIQUE,
//       checksum BLOB PRIMARY KEY NOT NULL, count INTEGER);
//
//   id        pool file id
//   checksum  checksum of the file's content (bytes)
//   count     reference count of the pool file
//
// Opened read-only: the lookups are prepared when it opens, the count when it
// is first asked; the write operations refuse without preparing anything.

#include <sqlite3.h>

#include <string>

#include "base/sqlite_stmt.h"
#include "ovrededup/core/img_open_manager.h"

class FileMapDb {
public:
    static const char* const CREATE_SQL;

    FileMapDb() = default;
    ~FileMapDb();
    FileMapDb(const FileMapDb&) = delete;
    FileMapDb& operator=(const FileMapDb&) = delete;

    int open(const SeqIdQueryFunc& func, const std::string& path);
    // Finalises the statements and closes; a failed close is logged. 0 or -1.
    int free();
    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    // 1 found, 0 not found, -1 on error.
    int query(const std::string& checksum, long long& id, long long& count);
    int query(long long id, std::string& checksum, long long& count);
    // Steps through every row: 1 with a row, 0 at the end, -1 on error.
    int selectAll(long long& id, std::string& checksum, long long& count);
    int countTotal(long long& total);

    // The writer's side of the format: each refuses.
    int insert(long long id, const std::string& checksum, long long count);
    int addRefCount(long long id, long long delta);
    int remove(long long id);
    static int createTable(const std::string& path);

private:
    enum Stmt : int { STMT_BY_CHECKSUM, STMT_BY_ID, STMT_ALL_ROWS, STMT_TOTAL, STMT_NUM };

    bool openedOrLog() const;
    int refuseWrite() const;
    sqlite3_stmt* statement(Stmt which);
    // Steps a bound lookup; 1 row, 0 none, -1 with the SQLite error recorded.
    int stepOne(sqlite3_stmt* stmt);

    sqlite3* db_ = nullptr;
    OVRE::Backup::SqliteStmt stmts_[STMT_NUM];
    std::string path_;
};
