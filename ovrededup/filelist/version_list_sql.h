#pragma once
// Small SQLite holders shared by the units of the file-list database.

#include <sqlite3.h>

#include <string>

// Text from sqlite3_mprintf, freed at the end of the scope.
struct SqlText {
    explicit SqlText(char* t) : text(t) {}
    ~SqlText() { sqlite3_free(text); }
    SqlText(const SqlText&) = delete;
    SqlText& operator=(const SqlText&) = delete;
    char* text;
};

// A statement of one call, finalized at the end of the scope.
struct StmtHolder {
    StmtHolder() = default;
    ~StmtHolder() { sqlite3_finalize(stmt); }
    StmtHolder(const StmtHolder&) = delete;
    StmtHolder& operator=(const StmtHolder&) = delete;
    sqlite3_stmt* stmt = nullptr;
};
