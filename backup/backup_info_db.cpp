/*
 * Keeps backup information as text rows in a small SQLite file: create builds both tables and
 * writes the link key and an optional unique key, and the named getters and setters forward to
 * getValue and insertKeyValue with fixed key names. The insert, select and delete statements are
 * prepared on first use and cached in the private object until close releases them ahead of the
 * connection. open and create both close any earlier file first, so one object serves one file at
 * a time.
 */
#include "backup/backup_info_db.h"

#include <sqlite3.h>

#include "base/db_util.h"
#include "base/logging.h"
#include "base/path/path_util.h"
#include "base/sqlite_db.h"

// The statement-preparation lines of this store carry no process id or level word.
#define INFO_DB_RAW_LOG(prio, fmt, ...) \
    filelog(prio, "%s:%d " fmt, ovreSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

namespace OVRE {
namespace Backup {

namespace {

// Both tables come from one string passed to create; backup_info_tb has no key constraint, so a
// name can appear in several rows.
const char kSchema[] =
    "CREATE TABLE task_id_tb(task_id TEXT);CREATE TABLE backup_info_tb(info_name TEXT, info_value TEXT);";
// ?1 is the name and ?2 the value, matching the bind indexes used by runKeyStatement.
const char kInsertSql[] = "INSERT INTO backup_info_tb VALUES(?1, ?2);";
const char kSelectSql[] = "SELECT info_value FROM backup_info_tb WHERE info_name=?1;";
const char kDeleteSql[] = "DELETE FROM backup_info_tb WHERE info_name=?1;";

const char kKeyUnique[] = "dataUnique";
const char kKeyBkpVersion[] = "bkpVersion";
const char kKeyBkpType[] = "bkpType";
const char kKeyFormatType[] = "formatType";
const char kKeyDataEnc[] = "dataEnc";
const char kKeyDataComp[] = "dataComp";
const char kKeyEnableXattr[] = "enableXattr";
const char kKeyHostName[] = "hostName";
const char kKeyBkpAuthUser[] = "bkpAuthUser";

}  // namespace

// An empty statement member means it has not been prepared yet; getValue, insertKeyValue and
// removeKeyValue test this before preparing.
class BackupInfoDbPrivate {
public:
    SmallSqliteDb db;
    SqliteStmt insertStmt;
    SqliteStmt selectStmt;
    SqliteStmt deleteStmt;

    // Reset, bind the key (and value), step to the end, reset again.
    bool runKeyStatement(SqliteStmt& stmt, const std::string& key, const std::string* value,
                         int& result)
    {
        if (!db.reset(stmt)) {
            OVRE_LOG_ERR("reset failed");
            return false;
        }
        if (!db.bind(stmt, 1, key) || (value && !db.bind(stmt, 2, *value))) {
            OVRE_LOG_ERR("bind failed");
            return false;
        }
        // Only SQLITE_DONE counts as success, since insert and delete return no rows; result
        // carries the step code out so the caller can log it.
        result = db.step(stmt);
        if (result != SQLITE_DONE) {
            sqlite3_reset(stmt.get());
            return false;
        }
        if (!db.reset(stmt)) {
            OVRE_LOG_ERR("reset failed");
            return false;
        }
        return true;
    }
};

BackupInfoDb::BackupInfoDb() : d_(new BackupInfoDbPrivate) {}

BackupInfoDb::~BackupInfoDb()
{
    close();
}

std::string BackupInfoDb::getBkpInfoDbPath(const std::string& folder)
{
    if (folder.empty()) {
        OVRE_LOG_ERR("Invalid input %s:", folder.c_str());
        return std::string();
    }
    return Path::join(folder, SZF_OVREBKPINFODB_NAME);
}

bool BackupInfoDb::open(const std::string& dbPath)
{
    // Closing first releases the cached statements, so none of them stays tied to an earlier
    // connection.
    close();
    if (!d_->db.open(dbPath)) {
        OVRE_LOG_ERR("info db open [%s] failed", dbPath.c_str());
        return false;
    }
    return true;
}

bool BackupInfoDb::create(const std::string& dbPath, const std::string& linkKey, const std::string& uniKey)
{
    if (dbPath.empty()) {
        OVRE_LOG_ERR("db_path is emtpy");
        return false;
    }
    close();
    if (!d_->db.create(dbPath, kSchema)) {
        OVRE_LOG_ERR("info db create in [%s] failed, %m", dbPath.c_str());
        return false;
    }
    // The link key comes from outside: quoted, so it stays one value.
    if (!d_->db.exec("INSERT INTO task_id_tb (task_id) VALUES ('%q');", linkKey.c_str())) {
        OVRE_LOG_ERR("insert link key failed");
        return false;
    }
    // An empty unique key is skipped and leaves no dataUnique row, so getUniKey later reads empty
    // text.
    if (!uniKey.empty() && !insertKeyValue(kKeyUnique, uniKey)) {
        OVRE_LOG_ERR("insert uni key failed");
        return false;
    }
    return true;
}

bool BackupInfoDb::close()
{
    // Statements first, so the connection closes at once.
    d_->insertStmt.reset();
    d_->selectStmt.reset();
    d_->deleteStmt.reset();
    d_->db.close();
    return true;
}

int BackupInfoDb::getError() const
{
    return d_->db.lastResult();
}

bool BackupInfoDb::getValue(const std::string& key, std::string& value)
{
    // A prepare failure of the select is logged at debug level, while insert and delete log theirs
    // as errors.
    if (!d_->selectStmt && !d_->db.prepare(d_->selectStmt, kSelectSql)) {
        INFO_DB_RAW_LOG(LOG_PRIO_DEBUG, "prepare %s failed\n", kSelectSql);
        return false;
    }
    if (!d_->db.bind(d_->selectStmt, 1, key)) {
        OVRE_LOG_ERR("bind failed");
        return false;
    }
    int result = d_->db.step(d_->selectStmt);
    // SQLITE_DONE means the key has no row; it still counts as success, and value becomes empty
    // text.
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        sqlite3_reset(d_->selectStmt.get());
        return false;
    }
    // The column is copied out before the reset, and value is assigned only after the reset
    // succeeds, so a failing call leaves the caller's value as it was.
    std::string found;
    if (result == SQLITE_ROW) {
        found = getColumnString(d_->selectStmt.get(), 0);
    }
    if (!d_->db.reset(d_->selectStmt)) {
        OVRE_LOG_ERR("reset failed");
        return false;
    }
    value = found;
    return true;
}

bool BackupInfoDb::insertKeyValue(const std::string& key, const std::string& value)
{
    if (!d_->insertStmt && !d_->db.prepare(d_->insertStmt, kInsertSql)) {
        INFO_DB_RAW_LOG(LOG_PRIO_ERR, "prepare %s failed\n", kInsertSql);
        return false;
    }
    int result = SQLITE_OK;
    // result stays SQLITE_OK when reset or bind fail, since those log for themselves; only a
    // failed step is logged here with its code.
    if (!d_->runKeyStatement(d_->insertStmt, key, &value, result)) {
        if (result != SQLITE_OK) {
            OVRE_LOG_ERR("insert key[%s]=%s to info db failed, %d", key.c_str(), value.c_str(), result);
        }
        return false;
    }
    return true;
}

bool BackupInfoDb::insertKeyValue(const std::string& key, const char* value)
{
    // A null pointer fails without touching the database.
    return value ? insertKeyValue(key, std::string(value)) : false;
}

bool BackupInfoDb::insertKeyValue(const std::string& key, int value)
{
    // Numbers are stored as decimal text; for example 42 is written as "42".
    return insertKeyValue(key, std::to_string(value));
}

bool BackupInfoDb::insertKeyValue(const std::string& key, long long value)
{
    return insertKeyValue(key, std::to_string(value));
}

bool BackupInfoDb::removeKeyValue(const std::string& key)
{
    if (!d_->deleteStmt && !d_->db.prepare(d_->deleteStmt, kDeleteSql)) {
        INFO_DB_RAW_LOG(LOG_PRIO_ERR, "prepare %s failed\n", kDeleteSql);
        return false;
    }
    int result = SQLITE_OK;
    if (!d_->runKeyStatement(d_->deleteStmt, key, nullptr, result)) {
        if (result != SQLITE_OK) {
            OVRE_LOG_ERR("remove key[%s] from info db failed, %d", key.c_str(), result);
        }
        return false;
    }
    return true;
}

bool BackupInfoDb::getLinkKey(std::string& linkKey)
{
    SmallSqliteTable table;
    // Only row 0 is read, so with several rows the first one returned wins; a null value gives an
    // empty key and still counts as success.
    if (!d_->db.getTable(table, "SELECT task_id FROM task_id_tb;")) {
        OVRE_LOG_ERR("select from task_id_tb failed");
        return false;
    }
    const char* value = table.getValue(0, "task_id");
    linkKey = value ? value : "";
    return true;
}

bool BackupInfoDb::getUniKey(std::string& value)
{
    // Each named getter reads one fixed key through getValue, so a missing key gives empty text
    // with success.
    return getValue(kKeyUnique, value);
}

bool BackupInfoDb::getBKPVersion(std::string& value)
{
    return getValue(kKeyBkpVersion, value);
}

bool BackupInfoDb::getBKPType(std::string& value)
{
    return getValue(kKeyBkpType, value);
}

bool BackupInfoDb::getFormatType(std::string& value)
{
    return getValue(kKeyFormatType, value);
}

bool BackupInfoDb::getDataEnc(std::string& value)
{
    return getValue(kKeyDataEnc, value);
}

bool BackupInfoDb::getDataComp(std::string& value)
{
    return getValue(kKeyDataComp, value);
}

bool BackupInfoDb::getEnableXattr(std::string& value)
{
    return getValue(kKeyEnableXattr, value);
}

bool BackupInfoDb::getHostName(std::string& value)
{
    return getValue(kKeyHostName, value);
}

bool BackupInfoDb::getBKPAuthUser(std::string& value)
{
    return getValue(kKeyBkpAuthUser, value);
}

bool BackupInfoDb::setBKPVersion(const std::string& value)
{
    // Each setter inserts a new row, so setting a key twice leaves two rows, and getValue reads
    // whichever row the select returns first.
    return insertKeyValue(kKeyBkpVersion, value);
}

bool BackupInfoDb::setBKPType(const std::string& value)
{
    return insertKeyValue(kKeyBkpType, value);
}

bool BackupInfoDb::setFormatType(const std::string& value)
{
    return insertKeyValue(kKeyFormatType, value);
}

bool BackupInfoDb::setDataEnc(const std::string& value)
{
    return insertKeyValue(kKeyDataEnc, value);
}

bool BackupInfoDb::setDataComp(const std::string& value)
{
    return insertKeyValue(kKeyDataComp, value);
}

bool BackupInfoDb::setEnableXattr(const std::string& value)
{
    return insertKeyValue(kKeyEnableXattr, value);
}

bool BackupInfoDb::setHostName(const std::string& value)
{
    return insertKeyValue(kKeyHostName, value);
}

bool BackupInfoDb::setBKPAuthUser(const std::string& value)
{
    return insertKeyValue(kKeyBkpAuthUser, value);
}

}  // namespace Backup
}  // namespace OVRE
