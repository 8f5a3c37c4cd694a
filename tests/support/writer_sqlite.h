#pragma once
// The writer's own thin hold on SQLite: a database created from scratch, plain
// statements, and inserts with bound values. Failures throw: a test image that
// cannot be written is a broken test, not a case to handle.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {
namespace WriterSqlite {

// One value to bind: text, blob, 64-bit integer or NULL.
struct Value {
    enum Kind { TEXT, BLOB, INT, NUL };
    Kind kind = NUL;
    std::string bytes;
    int64_t number = 0;

    static Value text(std::string s) { return Value{TEXT, std::move(s), 0}; }
    static Value blob(std::string s) { return Value{BLOB, std::move(s), 0}; }
    static Value integer(int64_t n) { return Value{INT, std::string(), n}; }
    static Value null() { return Value{}; }
};

class Db {
public:
    enum Open {
        Replace,   // any file at the path is removed first: the database holds only what is written
        Existing,  // the database written before, for a test's damaging edit
    };
    explicit Db(const std::string& path, Open how = Replace);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    void exec(const std::string& sql);
    // Runs one statement with the values bound to ?1, ?2, ... in order.
    void run(const std::string& sql, const std::vector<Value>& values);
    // Runs one statement once per row of values, prepared once.
    void runMany(const std::string& sql, const std::vector<std::vector<Value>>& rows);
    // Closes now; throws when SQLite refuses, so the file is complete afterwards.
    void close();

private:
    int bindAndStep(sqlite3_stmt* stmt, const std::vector<Value>& values);

    std::string path_;
    sqlite3* db_ = nullptr;
};

}  // namespace WriterSqlite
}  // namespace TestSupport
