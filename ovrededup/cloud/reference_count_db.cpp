/*
 * Keeps per-bucket reference counts for one restore schedule in an SQLite file that is deleted and
 * recreated on every open. open() creates the table and indexes, prepares six statements and
 * begins one exclusive transaction. insert_or_update_to_db() counts each file's buckets,
 * minus_buckets_refercount() takes them back one record at a time, and find_buckets_to_remove()
 * moves the buckets that reached zero into the remove schedule. close() ends the transaction,
 * finalizes the statements, syncs and closes; remove() also deletes the file. Every statement is
 * reset after each use, so calls can follow one another in any order while open.
 */
#include "ovrededup/cloud/reference_count_db.h"

#include <unistd.h>

#include <cerrno>

#include "base/db_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/exclusive_transaction.h"
#include "ovrededup/cloud/filedb.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/img_db_util.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace RestoreScheduler {

namespace {

// Ids per remove-schedule record: with 2500 buckets at zero, find_buckets_to_remove() writes
// records of 1024, 1024 and 452 ids.
constexpr int kIdsPerRecord = 1024;

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS bucket_reference_count (bucket_id INTEGER,reference_count INTEGER,PRIMARY KEY "
    "(bucket_id));";
const char* const kCreateIndexes[] = {
    "CREATE INDEX IF NOT EXISTS count_index ON bucket_reference_count (bucket_id);",
    "CREATE INDEX IF NOT EXISTS refer_count_index ON bucket_reference_count (reference_count);",
};
// A bucket's first reference inserts its row with a count of 1; later references go through
// kIncrement.
const char* const kInsert = "INSERT INTO bucket_reference_count (bucket_id, reference_count) VALUES (?1, 1);";
const char* const kZeroList = "SELECT bucket_id FROM bucket_reference_count WHERE reference_count=0;";
// bucket_id is the primary key, so this count is 0 or 1 and decides between insert and increment.
const char* const kExists = "SELECT COUNT(*) FROM bucket_reference_count WHERE bucket_id=?1;";
const char* const kIncrement =
    "UPDATE bucket_reference_count SET reference_count = reference_count + 1 WHERE bucket_id=?1";
const char* const kDecrement =
    "UPDATE bucket_reference_count SET reference_count = reference_count - 1 WHERE bucket_id=?1";
// Run after the zero list was written out, so the next file's listing does not repeat these
// buckets.
const char* const kDeleteZero = "DELETE from bucket_reference_count WHERE reference_count=0";

// Resets a statement however the step that used it ends.
struct Reset {
    explicit Reset(sqlite3_stmt* s) : stmt(s) {}
    // Resetting on every exit, error returns included, leaves the statement ready for its next
    // bind and step; the bound values stay until rebound.
    ~Reset() { sqlite3_reset(stmt); }
    sqlite3_stmt* stmt;
};

// Runs SQL that returns no rows; on failure it logs the given text with SQLite's message, frees
// that message and returns false.
bool execChecked(sqlite3* db, const char* sql, const char* failure)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) {
        return true;
    }
    CLOUD_ERR("%s (%s)", failure, error ? error : "");
    sqlite3_free(error);
    return false;
}

}  // namespace

ReferenceCountDB::~ReferenceCountDB()
{
    // The statements are released before the connection is closed, so none of them outlives it.
    insert_.reset();
    zeroList_.reset();
    exists_.reset();
    increment_.reset();
    decrement_.reset();
    deleteZero_.reset();
    if (db_ && closeDb(db_) != 0) {
        IMGERR(0, "Error: close db %s", path_.c_str());
    }
}

bool ReferenceCountDB::init(const std::string& path, int debugLevel)
{
    // Only records the settings; nothing is opened until openDB(), and the result is always true.
    path_ = path;
    debugLevel_ = debugLevel;
    return true;
}

bool ReferenceCountDB::openDB()
{
    if (db_) {
        // Reopened without a close: the old run's counts go with its connection.
        finalizeAll();
        closeDb(db_);
        db_ = nullptr;
        inTransaction_ = false;
    }
    // Removing the file first means every run starts with an empty table.
    unlink(path_.c_str());  // a leftover of an earlier run is discarded
    const int rc = sqlite3_open(path_.c_str(), &db_);
    if (rc != SQLITE_OK) {
        CLOUD_ERR("Error: db open [%s] failed, err = %s", path_.c_str(), sqlite3_errstr(rc));
        return false;
    }
    // Synchronous writes stay off while the counts are built; close() does one full sync before
    // closing.
    if (setDbSync(db_, IMG_DB_SYNC_OFF) != 0) {
        CLOUD_ERR("Error: set db no sync");
        return false;
    }
    if (!execChecked(db_, kCreateTable, "Error: creating table failed")) {
        return false;
    }
    for (const char* sql : kCreateIndexes) {
        if (!execChecked(db_, sql, "Error: creating index of 'bucket_reference_count' failed")) {
            return false;
        }
    }
    // Each statement to prepare, paired with its SQL and a name for the failure line; a null name
    // gives the generic message.
    const struct {
        OVRE::Backup::SqliteStmt* stmt;
        const char* sql;
        const char* name;  // named in the failure line, or none
    } statements[] = {
        {&increment_, kIncrement, "update"},
        {&decrement_, kDecrement, "update"},
        {&deleteZero_, kDeleteZero, "delete-zero"},
        {&insert_, kInsert, "insert"},
        {&exists_, kExists, nullptr},
        {&zeroList_, kZeroList, nullptr},
    };
    for (const auto& s : statements) {
        // The first statement that fails to prepare stops the open; those prepared before it are
        // left for close() or a later openDB() to finalize.
        if (OVRE::Backup::sqlitePrepare(db_, s.sql, *s.stmt) != SQLITE_OK) {
            if (s.name) {
                CLOUD_ERR("Error: sqlite3_prepare_v2 for %s statement failed %s", s.name, sqlite3_errmsg(db_));
            } else {
                CLOUD_ERR("Error: sqlite3_prepare_v2 error %s", sqlite3_errmsg(db_));
            }
            return false;
        }
    }
    return true;
}

bool ReferenceCountDB::beginTransaction()
{
    return BeginExclusiveTransaction(db_);
}

bool ReferenceCountDB::open()
{
    if (!openDB()) {
        return false;
    }
    // A transaction still marked open is kept; otherwise one exclusive transaction begins here and
    // lasts until close(), so all later changes go in one commit.
    if (inTransaction_) {
        return true;
    }
    if (!beginTransaction()) {
        return false;
    }
    inTransaction_ = true;
    return true;
}

bool ReferenceCountDB::insert_or_update_to_db(long long bucketId, bool& exists)
{
    // Usable only between open() and close(); a null connection or statement means the database is
    // not open.
    if (!db_ || !exists_) {
        CLOUD_ERR("BUG: reference counts of [%s] are not open", path_.c_str());
        return false;
    }
    Reset resetExists(exists_.get()), resetInsert(insert_.get()), resetIncrement(increment_.get());
    if (sqlite3_bind_int64(exists_.get(), 1, bucketId) != SQLITE_OK) {
        CLOUD_ERR("Error: binding info failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    if (sqlite3_step(exists_.get()) != SQLITE_ROW) {
        CLOUD_ERR("Error: check bucket exists (%s)", sqlite3_errmsg(db_));
        return false;
    }
    const int count = sqlite3_column_int(exists_.get(), 0);
    const bool known = count > 0;
    sqlite3_stmt* change = known ? increment_.get() : insert_.get();
    // exists is only ever set to true here, so the caller starts it at false.
    if (known) {
        exists = true;
    }
    // The debug line shows the count before this call: a bucket counted twice logs totalCount =
    // [2] and ends at 3.
    if (debugLevel_ >= 0) {
        if (known) {
            CLOUD_ERR(
                "UPDATE bucket_reference_count SET reference_count = reference_count + 1 WHERE "
                "bucket_id=%d.  totalCount = [%d]",
                static_cast<int>(bucketId), count);
        } else {
            CLOUD_ERR("INSERT INTO bucket_reference_count (bucket_id, reference_count) VALUES (%d, %d);",
                      static_cast<int>(bucketId), 1);
        }
    }
    // The chosen statement takes the same id as parameter 1.
    if (sqlite3_bind_int64(change, 1, bucketId) != SQLITE_OK) {
        CLOUD_ERR("Error: binding info failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    if (sqlite3_step(change) != SQLITE_DONE) {
        CLOUD_ERR("Error: %s failed (%s)", known ? "update" : "insert", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool ReferenceCountDB::minus_buckets_refercount(const std::string& bucketIdText)
{
    if (!db_ || !decrement_) {
        CLOUD_ERR("BUG: reference counts of [%s] are not open", path_.c_str());
        return false;
    }
    Reset reset(decrement_.get());
    // The id arrives as text from the restore schedule and is bound as an int; an id with no row
    // updates nothing and the call still succeeds.
    if (sqlite3_bind_int(decrement_.get(), 1, StrToInt(bucketIdText)) != SQLITE_OK) {
        CLOUD_ERR("Error: binding info failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    if (sqlite3_step(decrement_.get()) != SQLITE_DONE) {
        CLOUD_ERR("Error: update failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool ReferenceCountDB::find_buckets_to_remove(const std::string& filePath, Utils::FileDB& removeSchedule)
{
    if (!db_ || !zeroList_) {
        CLOUD_ERR("BUG: reference counts of [%s] are not open", path_.c_str());
        return false;
    }
    // Both statements are reset on every return, including a failed flush in the middle of the
    // listing.
    Reset resetList(zeroList_.get()), resetDelete(deleteZero_.get());
    std::string ids;
    int inText = 0;
    bool listed = false;
    // Appends the ids gathered so far as one record under filePath.
    auto flush = [&]() {
        if (removeSchedule.append_to_file(filePath, ids)) {
            return true;
        }
        CLOUD_ERR("failed to append to file ([%s]) with value [%s]", filePath.c_str(), ids.c_str());
        return false;
    };
    int rc;
    while ((rc = sqlite3_step(zeroList_.get())) == SQLITE_ROW) {
        // A comma goes between ids, none before the first id of a record.
        if (inText > 0) {
            ids += ",";
        }
        ids += std::to_string(sqlite3_column_int64(zeroList_.get(), 0));
        listed = true;
        // A full record is written at once and a new one begun; exactly 1024 ids give one full
        // record followed by an empty final one.
        if (++inText == kIdsPerRecord) {
            if (!flush()) {
                return false;
            }
            ids.clear();
            inText = 0;
        }
    }
    if (rc != SQLITE_DONE) {
        CLOUD_ERR("Error: version-list DB file-info query failed %d", rc);
        return false;
    }
    // The last record is written even when empty, so each restored file gets at least one record
    // and the reader can match records to files in order.
    if (!flush()) {
        return false;
    }
    // Rows are deleted only after the listing ran to SQLITE_DONE, and only if it found any.
    if (listed && sqlite3_step(deleteZero_.get()) != SQLITE_DONE) {
        CLOUD_ERR("Error: delete failed (%s)", sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

bool ReferenceCountDB::finalizeAll()
{
    // All six are finalized even after a failure, so none stays prepared; only the first error is
    // logged, and the result is false if any failed.
    OVRE::Backup::SqliteStmt* order[] = {&insert_, &exists_, &zeroList_, &increment_, &decrement_, &deleteZero_};
    bool ok = true;
    for (OVRE::Backup::SqliteStmt* stmt : order) {
        const int rc = OVRE::Backup::sqliteFinalize(*stmt);
        if (rc != SQLITE_OK && ok) {
            CLOUD_ERR("Error: sqlite3_finalize error [%d]", rc);
            ok = false;
        }
    }
    return ok;
}

bool ReferenceCountDB::close()
{
    // END TRANSACTION is sent only while SQLite reports a transaction open (autocommit off); a
    // failure leaves the database open and returns false.
    if (db_ && inTransaction_) {
        if (!sqlite3_get_autocommit(db_) &&
            sqlite3_exec(db_, "END TRANSACTION;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            log_db_error(db_);
            IMGERR(0, "Error: End transaction failed (%s)\n", sqlite3_errmsg(db_));
            return false;
        }
        inTransaction_ = false;
    }
    if (!finalizeAll()) {
        return false;
    }
    if (!db_) {
        return true;
    }
    // A full sync makes the counts durable, since openDB() turned syncing off.
    if (doDbSync(db_, IMG_DB_SYNC_FULL) != 0) {
        CLOUD_ERR("Error: do db sync %s", path_.c_str());
        return false;
    }
    const int closed = closeDb(db_);
    // The handle is dropped even when closing fails, so a later close() does not try again.
    db_ = nullptr;
    if (closed != 0) {
        CLOUD_ERR("Error: close db %s", path_.c_str());
        return false;
    }
    return true;
}

bool ReferenceCountDB::remove(bool strict)
{
    // An empty path means init() was never called or the file was already removed, since the path
    // is cleared on success below; a second remove() does nothing.
    if (path_.empty()) {
        return true;
    }
    if (!close()) {
        CLOUD_ERR("failed to close [%s]", path_.c_str());
        return false;
    }
    // The file is deleted only at debug level -1 and stays on disk at any other level; a missing
    // file is accepted unless strict is set.
    if (debugLevel_ == -1 && unlink(path_.c_str()) != 0 && (errno != ENOENT || strict)) {
        CLOUD_ERR("failed to unlink [%s], err=[%m]", path_.c_str());
        return false;
    }
    path_.clear();
    return true;
}

}  // namespace RestoreScheduler
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
