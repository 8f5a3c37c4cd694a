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
