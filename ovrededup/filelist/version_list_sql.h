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

// A column's bytes; NULL gives the empty string.
inline std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column));
}

inline std::string columnBlob(sqlite3_stmt* stmt, int column)
{
    const void* blob = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return blob == nullptr || size <= 0 ? std::string() : std::string(static_cast<const char*>(blob), size);
}
