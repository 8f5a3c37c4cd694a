#pragma once
// SQLite helpers shared by every database owner: column text, probing and
// adding a column of an older schema, forcing the file to disk, sure close.
// Failures are logged here; the SQLite code goes to the `result` out argument.

#include <sqlite3.h>

#include <string>

// The text of a column of the current row; empty for NULL.
std::string getColumnString(sqlite3_stmt* stmt, int column);

// The bytes of a blob column of the current row; empty for NULL or no bytes.
std::string getColumnBlob(sqlite3_stmt* stmt, int column);

// Whether `table` has a column named exactly `column`. 0, or -1 on error;
// `result` receives the last SQLite code.
int hasDbColumn(sqlite3* db, const std::string& table, const std::string& column, bool& has,
                int& result);

// Adds the column when it is missing: 1 added, 0 already there, -1 on error.
// `type` and `constraint` are SQL text written by our own code ("INTEGER",
// "DEFAULT 0"); the table and column names are quoted as identifiers.
int AddDbColumn(sqlite3* db, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint, int& result);
// The same on a database file that must already exist.
int AddDbColumn(const std::string& path, const std::string& table, const std::string& column,
                const std::string& type, const std::string& constraint, int& result);

// Flushes the main database file to stable storage. 0, or -1.
int syncDb(sqlite3* db);

// Closes the connection; with statements still open it falls back to
// sqlite3_close_v2 (closed when the last one is finalized) and gives -1.
int closeDb(sqlite3* db);
