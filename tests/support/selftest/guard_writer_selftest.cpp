// The writer's guard databases checked from the outside: the stored schema
// texts and the rows, read with plain sqlite3 calls.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// Every cell of a query as text, row after row; NULL as "<NULL>".
std::vector<std::string> cells(const std::string& path, const std::string& sql)
{
    // Opens the database read-only and throws runtime_error if it cannot be opened or the query
    // fails. sqlite3_get_table returns the column names first and then the rows, all in one
    // row-major array. The loop starts at index `columns` to skip the names and flattens every
    // row, turning a NULL cell into "<NULL>".
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("open " + path);
    }
    char** table = nullptr;
    int rows = 0;
    int columns = 0;
    if (sqlite3_get_table(db, sql.c_str(), &table, &rows, &columns, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(sql + ": " + msg);
    }
    std::vector<std::string> out;
    for (int i = columns; i < (rows + 1) * columns; ++i) {
        out.push_back(table[i] ? table[i] : "<NULL>");
    }
    sqlite3_free_table(table);
    sqlite3_close(db);
    return out;
}

// The exact CREATE text expected in sqlite_master. kOlderTable is the same table without
// mtime_nsec, expected when mtimeNsecColumn is false.
const char kTable[] =
    "CREATE TABLE file_info (type INTEGER NOT NULL, name TEXT, idx INTEGER, mtime INTEGER, size INTEGER, "
    "crc BLOB, status INTEGER, check_status INTEGER, mtime_nsec INTEGER)";
const char kOlderTable[] =
    "CREATE TABLE file_info (type INTEGER NOT NULL, name TEXT, idx INTEGER, mtime INTEGER, size INTEGER, "
    "crc BLOB, status INTEGER, check_status INTEGER)";

}  // namespace

// Ordering by type DESC puts r (type 4) before the Config/x record. For Config/x, the test expects
// mtime 1600000000, a NULL crc (quote gives the text "NULL"), and zero for status, check_status
// and mtime_nsec. The upload log holds r twice and has no unique index, so both rows stay.
TEST(GuardWriter, DatabasesHoldTheTableItsIndexesAndTheRecords)
{
    TempDir dir;
    TargetLayout t;
    GuardRecordLayout r = GuardRecordLayout::make(4, "2", 7, 4096);
    r.mtime = 1600000001;
    r.mtimeNsec = 9;
    r.crc = "ab";
    r.status = 1;
    r.checkStatus = 1600000002;
    t.guardData.localFile = GuardDbLayout::with({r, GuardRecordLayout::make(1, "Config/x", -1, 0)});
    t.guardData.cloudBucket[3] = GuardDbLayout();
    t.guardData.cloudBucket[3].mtimeNsecColumn = false;
    t.guardData.uploadLog = GuardDbLayout::with({r, r});
    const std::string guard = ImageWriter(dir.path()).writeTarget(t) + "/Guard";

    EXPECT_EQ(cells(guard + "/local_file.db", "SELECT type, name, sql FROM sqlite_master ORDER BY name;"),
              (std::vector<std::string>{"table", "file_info", kTable, "index", "file_key_index",
                                        "CREATE UNIQUE INDEX file_key_index ON file_info (type, name, idx)", "index",
                                        "status_index", "CREATE INDEX status_index ON file_info (status)"}));
    EXPECT_EQ(cells(guard + "/local_file.db",
                    "SELECT type, name, idx, mtime, size, quote(crc), status, check_status, mtime_nsec FROM file_info "
                    "ORDER BY type DESC;"),
              (std::vector<std::string>{"4", "2", "7", "1600000001", "4096", "X'6162'", "1", "1600000002", "9", "1",
                                        "Config/x", "-1", "1600000000", "0", "NULL", "0", "0", "0"}));
    EXPECT_EQ(cells(guard + "/cloud/3_bucket.db", "SELECT sql FROM sqlite_master WHERE name = 'file_info';"),
              (std::vector<std::string>{kOlderTable}));
    // The upload log: the table alone, every entry kept.
    EXPECT_EQ(cells(guard + "/cloud/temp.log", "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index';"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(cells(guard + "/cloud/temp.log", "SELECT COUNT(*) FROM file_info;"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(listFolder(guard), (std::vector<std::string>{"cloud", "local_file.db"}));
    EXPECT_EQ(listFolder(guard + "/cloud"), (std::vector<std::string>{"3_bucket.db", "temp.log"}));
}

// Writing any guard database with guard.folder turned off must throw invalid_argument.
TEST(GuardWriter, DatabasesNeedTheGuardFolder)
{
    TempDir dir;
    TargetLayout t;
    t.guard.folder = false;
    t.guardData.cloudFolder = true;
    EXPECT_THROW(ImageWriter(dir.path()).writeTarget(t), std::invalid_argument);
}
