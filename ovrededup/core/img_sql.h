#pragma once
// Scoped SQLite statements and sqlite3_mprintf texts for the engine's queries:
// finalized and freed on every path.

#include <sqlite3.h>

#include <memory>

struct ImgSqlStmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using ImgSqlStmt = std::unique_ptr<sqlite3_stmt, ImgSqlStmtFinalizer>;

struct ImgSqlTextFree {
    void operator()(char* text) const { sqlite3_free(text); }
};
using ImgSqlText = std::unique_ptr<char, ImgSqlTextFree>;

// Prepares `sql` on `db` into `out`; a null text (a failed sqlite3_mprintf)
// gives SQLITE_NOMEM. Returns the SQLite code.
inline int ImgSqlPrepare(sqlite3* db, const char* sql, ImgSqlStmt& out)
{
    sqlite3_stmt* raw = nullptr;
    const int rc = sql == nullptr ? SQLITE_NOMEM : sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    out.reset(raw);
    return rc;
}
