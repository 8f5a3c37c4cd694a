#pragma once
// The one owner of a prepared SQLite statement, finalized on every path, of a
// text from sqlite3_mprintf, freed on every path, and of a read transaction,
// ended on every path.

#include <sqlite3.h>

#include <memory>

namespace OVRE {
namespace Backup {

struct SqliteStmtFinalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using SqliteStmt = std::unique_ptr<sqlite3_stmt, SqliteStmtFinalize>;

struct SqliteTextFree {
    void operator()(char* text) const { sqlite3_free(text); }
};
using SqliteText = std::unique_ptr<char, SqliteTextFree>;

// Prepares `sql` on `db` into `out`, which gives up what it held first; a null
// text (a failed sqlite3_mprintf) gives SQLITE_NOMEM. The SQLite code.
inline int sqlitePrepare(sqlite3* db, const char* sql, SqliteStmt& out)
{
    out.reset();
    sqlite3_stmt* raw = nullptr;
    const int rc = sql == nullptr ? SQLITE_NOMEM : sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    out.reset(raw);  // null after a failure
    return rc;
}

// Finalizes now, for the owners that report a failed finalize: SQLite's code
// (that of the statement's last failed step), SQLITE_OK when none was held.
inline int sqliteFinalize(SqliteStmt& stmt)
{
    return sqlite3_finalize(stmt.release());
}

// One read of the database for all the statements run while it lives, which
// on their own would each take and drop the file's lock and check its header
// again. Inside a transaction already open it does nothing; when it cannot
// begin, the statements run on their own.
class SqliteReadTransaction {
public:
    explicit SqliteReadTransaction(sqlite3* db)
        : db_(db != nullptr && sqlite3_get_autocommit(db) != 0 &&
                      sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK
                  ? db
                  : nullptr)
    {
    }
    ~SqliteReadTransaction()
    {
        // A read-only transaction writes nothing: ending it only lets go.
        if (db_ != nullptr && sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        }
    }
    SqliteReadTransaction(const SqliteReadTransaction&) = delete;
    SqliteReadTransaction& operator=(const SqliteReadTransaction&) = delete;

private:
    sqlite3* db_;
};

}  // namespace Backup
}  // namespace OVRE
