/*
 * Wraps one SQLite connection that writes test databases. The constructor opens the file, first
 * unlinking it under Replace. exec runs plain SQL. run and runMany prepare a statement once, then
 * bind each row of Values by position and step it. close ends the connection with a checked
 * result. Every failure throws std::runtime_error naming the SQL or the path.
 */
#include "support/writer_sqlite.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace TestSupport {
namespace WriterSqlite {

Db::Db(const std::string& path, Open how) : path_(path)
{
    // ENOENT only means there was no file to remove; any other unlink error throws.
    if (how == Replace && unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw std::runtime_error("cannot replace " + path);
    }
    // Existing leaves out CREATE, so a missing file fails to open instead of becoming an empty
    // database.
    const int flags = how == Replace ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A handle returned alongside an error carries the message and still has to be closed;
        // without one, the text comes from the code.
        std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("sqlite open " + path + ": " + msg);
    }
}

Db::~Db()
{
    if (db_) {
        sqlite3_close(db_);
    }
}

void Db::exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("sqlite exec [" + sql + "] on " + path_ + ": " + msg);
    }
}

void Db::run(const std::string& sql, const std::vector<Value>& values)
{
    runMany(sql, {values});
}

void Db::runMany(const std::string& sql, const std::vector<std::vector<Value>>& rows)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        throw std::runtime_error("sqlite prepare [" + sql + "]: " + sqlite3_errmsg(db_));
    }
    for (const std::vector<Value>& values : rows) {
        const int rc = bindAndStep(stmt, values);
        // Only SQLITE_DONE passes, so a failed bind, or a statement that yields a row, finalizes
        // and throws.
        if (rc != SQLITE_DONE) {
            sqlite3_finalize(stmt);
            throw std::runtime_error("sqlite run [" + sql + "] on " + path_ + ": " + sqlite3_errmsg(db_));
        }
        // Resetting and clearing between rows makes a short row bind NULL to the remaining
        // placeholders instead of the previous row's values.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    sqlite3_finalize(stmt);
}

int Db::bindAndStep(sqlite3_stmt* stmt, const std::vector<Value>& values)
{
    int rc = SQLITE_OK;
    // Values are 1-based placeholders: values[0] binds ?1. The first failing bind stops the loop,
    // and the step is skipped.
    for (size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i) {
        const Value& v = values[i];
        int idx = static_cast<int>(i) + 1;
        switch (v.kind) {
        case Value::TEXT:
            // SQLITE_TRANSIENT makes SQLite copy the bytes before the Value goes away.
            rc = sqlite3_bind_text(stmt, idx, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        case Value::BLOB:
            rc = sqlite3_bind_blob(stmt, idx, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        case Value::INT:
            rc = sqlite3_bind_int64(stmt, idx, v.number);
            break;
        case Value::NUL:
            rc = sqlite3_bind_null(stmt, idx);
            break;
        }
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
    }
    return rc;
}

void Db::close()
{
    // A refused close keeps db_ set and throws; a second call after a successful close does
    // nothing.
    if (db_ && sqlite3_close(db_) != SQLITE_OK) {
        throw std::runtime_error("sqlite close " + path_ + ": " + sqlite3_errmsg(db_));
    }
    db_ = nullptr;
}

}  // namespace WriterSqlite
}  // namespace TestSupport
