/*
 * Tests SmallSqliteDb, its SmallSqliteTable results and the db_util helpers against real SQLite
 * files in a temporary folder. Most tests use SqliteFixture, which creates store.db with a table t
 * holding rows ('a', 1) and ('b', NULL) before each test. Across the tests, lastResult() keeps the
 * SQLite code of the last failure, and a success or SQLITE_DONE leaves it unchanged. open() is
 * read-only and never creates a file, while hasDbColumn and AddDbColumn answer 0, 1 or -1. The
 * DbUtil tests drive raw sqlite3 handles to check closeDb, syncDb and the column readers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/db_util.h"
#include "base/sqlite_db.h"
#include "support/temp_dir.h"

using OVRE::Backup::SmallSqliteDb;
using OVRE::Backup::SmallSqliteTable;
using OVRE::Backup::SqliteStmt;

namespace {

// lstat also succeeds on a symbolic link whose target is missing, so any entry at the path counts
// as present.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class SqliteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.path() + "/store.db";
        // The schema is a script of several statements run by one call; a failing ASSERT in SetUp
        // stops the test before its body runs.
        ASSERT_TRUE(db.create(path, "CREATE TABLE t(name TEXT, value INTEGER);"
                                    "INSERT INTO t VALUES('a', 1);"
                                    "INSERT INTO t VALUES('b', NULL);"));
    }

    // Members are destroyed in reverse order, so db closes its connection before dir removes the
    // folder that holds the file.
    TestSupport::TempDir dir;
    std::string path;
    SmallSqliteDb db;
};

}  // namespace

TEST_F(SqliteFixture, TableCellsByNameAndPositionWithBounds)
{
    SmallSqliteTable table;
    // ORDER BY name fixes row 0 as 'a' and row 1 as 'b', so the checks by position below do not
    // depend on storage order.
    ASSERT_TRUE(db.getTable(table, "SELECT name, value FROM t ORDER BY name;"));
    ASSERT_EQ(table.rows(), 2);
    ASSERT_EQ(table.columns(), 2);
    EXPECT_STREQ(table.getValue(0, "name"), "a");
    // Cells come back as text, so the stored integer 1 reads as "1".
    EXPECT_STREQ(table.getValue(0, std::string("value")), "1");
    EXPECT_STREQ(table.getValue(1, 0), "b");
    EXPECT_EQ(table.getValue(1, "value"), nullptr);  // SQL NULL
    EXPECT_EQ(table.getValue(0, "Name"), nullptr);   // names match exactly
    EXPECT_EQ(table.getValue(0, "missing"), nullptr);
    // An index out of range on either side gives nullptr rather than reading past the result.
    EXPECT_EQ(table.getValue(-1, 0), nullptr);
    // Column 2 is one past the last of the two columns.
    EXPECT_EQ(table.getValue(0, 2), nullptr);
    EXPECT_EQ(table.getRow(2), nullptr);
    EXPECT_STREQ(table.getRow(1)[0], "b");

    // After clear() the table has no rows, so even row 0 is out of range.
    table.clear();
    EXPECT_EQ(table.rows(), 0);
    EXPECT_EQ(table.getRow(0), nullptr);
}

TEST_F(SqliteFixture, QuotedValuesStayValues)
{
    const char* hostile = "o'brien'); DROP TABLE t; --";
    // %Q quotes the argument and adds the surrounding single quotes itself.
    ASSERT_TRUE(db.exec("INSERT INTO t VALUES(%Q, 3);", hostile));
    SmallSqliteTable table;
    // %q only doubles the quotes inside the value, so the format must supply the surrounding
    // quotes.
    ASSERT_TRUE(db.getTable(table, "SELECT value FROM t WHERE name = '%q';", hostile));
    ASSERT_EQ(table.rows(), 1);
    EXPECT_STREQ(table.getValue(0, 0), "3");
    ASSERT_TRUE(db.getTable(table, "SELECT COUNT(*) FROM t;"));
    // Two fixture rows plus the one insert make 3, so the DROP in the text was stored as data and
    // never run.
    EXPECT_STREQ(table.getValue(0, 0), "3");
}

TEST_F(SqliteFixture, FailuresKeepTheSqliteCode)
{
    SmallSqliteTable table;
    EXPECT_FALSE(db.getTable(table, "SELECT * FROM nowhere;"));
    EXPECT_EQ(db.lastResult(), SQLITE_ERROR);
    // A failed getTable leaves the table empty rather than holding a partial result.
    EXPECT_EQ(table.rows(), 0);

    SqliteStmt stmt;
    ASSERT_TRUE(db.prepare(stmt, "SELECT name FROM t WHERE value = ?1;"));
    // The statement has only ?1, so index 5 is out of range.
    EXPECT_FALSE(db.bind(stmt, 5, 1));
    EXPECT_EQ(db.lastResult(), SQLITE_RANGE);
    // Row 'a' holds 1, so exactly one row matches and the second step ends the statement.
    ASSERT_TRUE(db.bind(stmt, 1, 1LL));
    EXPECT_EQ(db.step(stmt), SQLITE_ROW);
    EXPECT_EQ(db.step(stmt), SQLITE_DONE);
    EXPECT_EQ(db.lastResult(), SQLITE_RANGE);  // DONE leaves it alone

    // Empty text holds no statement, so prepare reports false and leaves stmt null.
    EXPECT_FALSE(db.prepare(stmt, ""));
    EXPECT_EQ(stmt, nullptr);
    EXPECT_EQ(db.lastResult(), SQLITE_RANGE);  // no statement is not an error
    EXPECT_FALSE(db.prepare(stmt, "SELEC nothing"));
    // The syntax error does record a code, replacing the SQLITE_RANGE kept so far.
    EXPECT_EQ(db.lastResult(), SQLITE_ERROR);
}

TEST_F(SqliteFixture, TextBindsCopyTheWholeString)
{
    SqliteStmt stmt;
    ASSERT_TRUE(db.prepare(stmt, "SELECT length(CAST(?1 AS BLOB));"));
    {
        // Four bytes with a NUL at index 1: length(CAST AS BLOB) counts bytes, so 4 shows that the
        // bind used size() and not strlen.
        std::string value("a\0bc", 4);
        ASSERT_TRUE(db.bind(stmt, 1, value));
        value.assign("zzzzzzzz");  // the bound copy is SQLite's own
    }
    ASSERT_EQ(db.step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt.get(), 0), 4);
    // The statement must be reset before it takes a new binding and runs again.
    ASSERT_TRUE(db.reset(stmt));
    ASSERT_TRUE(db.bind(stmt, 1, "xyz"));
    ASSERT_EQ(db.step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt.get(), 0), 3);
}

TEST(SmallSqliteDb, OpenIsReadOnlyAndCreatesNothing)
{
    TestSupport::TempDir dir;
    std::string missing = dir.path() + "/ovrebkpinfo.db";
    SmallSqliteDb db;
    // Opening a missing path fails with SQLITE_CANTOPEN and leaves no file behind.
    EXPECT_FALSE(db.open(missing));
    EXPECT_EQ(db.lastResult(), SQLITE_CANTOPEN);
    EXPECT_FALSE(exists(missing));

    std::string path = dir.path() + "/x.db";
    {
        // The writer is scoped so that its connection is closed before db opens the file.
        SmallSqliteDb writer;
        ASSERT_TRUE(writer.create(path, "CREATE TABLE t(a);"));
    }
    ASSERT_TRUE(db.open(path));
    EXPECT_FALSE(db.exec("INSERT INTO t VALUES(1);"));
    EXPECT_EQ(db.lastResult(), SQLITE_READONLY);
    // sync() still succeeds on a read-only connection.
    EXPECT_TRUE(db.sync());
}

TEST(SmallSqliteDb, BadSchemaLeavesConnectionOpen)
{
    TestSupport::TempDir dir;
    SmallSqliteDb db;
    // The file opens, then the schema fails; the connection made before the schema ran stays open.
    EXPECT_FALSE(db.create(dir.path() + "/x.db", "CREATE TABLE (;"));
    EXPECT_EQ(db.lastResult(), SQLITE_ERROR);
    EXPECT_TRUE(db.isOpen());
}

TEST(SmallSqliteDb, NoBusyTimeoutMeansBusyAtOnce)
{
    TestSupport::TempDir dir;
    std::string path = dir.path() + "/x.db";
    SmallSqliteDb holder;
    ASSERT_TRUE(holder.create(path, "CREATE TABLE t(a);"));
    // The exclusive transaction locks out every other connection until it ends.
    ASSERT_TRUE(holder.exec("BEGIN EXCLUSIVE TRANSACTION;"));

    SmallSqliteDb other;
    ASSERT_TRUE(other.open(path));
    SmallSqliteTable table;
    EXPECT_FALSE(other.getTable(table, "SELECT * FROM t;"));
    // With no busy timeout, the read fails at once instead of waiting for the lock.
    EXPECT_EQ(other.lastResult(), SQLITE_BUSY);
    ASSERT_TRUE(holder.exec("END TRANSACTION;"));
    EXPECT_TRUE(other.getTable(table, "SELECT * FROM t;"));
}

TEST_F(SqliteFixture, ColumnProbeAndAddition)
{
    // handle() gives the raw connection that the db_util functions take.
    sqlite3* h = db.handle();
    bool has = true;
    int result = -1;
    EXPECT_EQ(hasDbColumn(h, "t", "value", has, result), 0);
    EXPECT_TRUE(has);
    EXPECT_EQ(hasDbColumn(h, "t", "VALUE", has, result), 0);  // byte for byte
    EXPECT_FALSE(has);

    // The column already exists, so nothing is added and the answer is 0; an added column gives 1.
    EXPECT_EQ(AddDbColumn(h, "t", "value", "INTEGER", "DEFAULT 0", result), 0);
    EXPECT_EQ(AddDbColumn(h, "t", "locked", "INTEGER", "NOT NULL default 0", result), 1);
    EXPECT_EQ(hasDbColumn(h, "t", "locked", has, result), 0);
    EXPECT_TRUE(has);
    SmallSqliteTable table;
    ASSERT_TRUE(db.getTable(table, "SELECT locked FROM t WHERE name='a';"));
    // The row added before the column exists reads the default 0.
    EXPECT_STREQ(table.getValue(0, 0), "0");

    // A failure gives -1 and leaves the SQLite code in result.
    EXPECT_EQ(AddDbColumn(h, "nowhere", "c", "INTEGER", "", result), -1);
    EXPECT_EQ(result, SQLITE_ERROR);

    // A table name is an identifier, never SQL.
    EXPECT_EQ(hasDbColumn(h, "t\"); DROP TABLE t; --", "value", has, result), 0);
    EXPECT_FALSE(has);
    ASSERT_TRUE(db.getTable(table, "SELECT COUNT(*) FROM t;"));
    // The count is still the fixture's 2, so table t was neither dropped nor changed.
    EXPECT_STREQ(table.getValue(0, 0), "2");

    // A null handle gives -1.
    EXPECT_EQ(hasDbColumn(nullptr, "t", "value", has, result), -1);
}

TEST_F(SqliteFixture, AddColumnByPathNeedsAnExistingFile)
{
    // The fixture connection is closed so that the path form can open the file on its own.
    db.close();
    int result = 0;
    EXPECT_EQ(AddDbColumn(path, "t", "extra", "TEXT", "", result), 1);
    EXPECT_EQ(AddDbColumn(path, "t", "extra", "TEXT", "", result), 0);
    std::string missing = dir.path() + "/missing.db";
    // A missing file gives -1 with SQLITE_CANTOPEN, and no file is created.
    EXPECT_EQ(AddDbColumn(missing, "t", "extra", "TEXT", "", result), -1);
    EXPECT_EQ(result, SQLITE_CANTOPEN);
    EXPECT_FALSE(exists(missing));
}

TEST(DbUtil, CloseWithOpenStatementFallsBackAndSyncNeedsAHandle)
{
    TestSupport::TempDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() + "/x.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES('v');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // syncDb needs a live handle: 0 here, -1 for null.
    EXPECT_EQ(syncDb(db), 0);
    EXPECT_EQ(syncDb(nullptr), -1);

    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT a FROM t;", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(getColumnString(stmt, 0), "v");
    // closeDb answers -1 while a statement is still unfinalized.
    EXPECT_EQ(closeDb(db), -1);
    // The connection is a zombie now and goes with its last statement.
    EXPECT_EQ(sqlite3_finalize(stmt), SQLITE_OK);
    EXPECT_EQ(closeDb(nullptr), -1);
}

TEST(DbUtil, ColumnTextAndBlobKeepEveryByteAndGiveEmptyForNull)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT CAST(x'610062' AS TEXT), x'00ff01', NULL, x'';", -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The reader takes the column's byte count, so the embedded NUL is kept and all 3 bytes come
    // back.
    EXPECT_EQ(getColumnString(stmt, 0), std::string("a\0b", 3));
    EXPECT_EQ(getColumnBlob(stmt, 1), std::string("\x00\xff\x01", 3));
    // NULL gives an empty string from both readers, and so does a zero-length blob.
    EXPECT_EQ(getColumnString(stmt, 2), "");
    EXPECT_EQ(getColumnBlob(stmt, 2), "");
    EXPECT_EQ(getColumnBlob(stmt, 3), "");
    EXPECT_EQ(sqlite3_finalize(stmt), SQLITE_OK);
    EXPECT_EQ(closeDb(db), 0);
}
