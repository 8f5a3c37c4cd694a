/*
 * Tests the guards from sqlite_stmt.h: SqliteStmt finalizes its statement when it leaves scope or
 * is prepared again, SqliteText frees sqlite3_mprintf text, and SqliteReadTransaction keeps one
 * read open across several statements. Each fixture test runs on a fresh in-memory database.
 * TearDown closes it with sqlite3_close, which fails while any statement is left, so a statement
 * left unfinalized fails the test. openStatements counts the unfinalized statements, so the tests
 * can check what each guard has released.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "base/sqlite_stmt.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

// sqlite3_next_stmt walks the connection's list of unfinalized statements; null starts the walk
// and ends it.
int openStatements(sqlite3* db)
{
    int count = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s)) {
        ++count;
    }
    return count;
}

class SqliteStmtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        // UNIQUE on a makes a second insert of 1 fail with SQLITE_CONSTRAINT.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(a UNIQUE); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    void TearDown() override
    {
        // sqlite3_close (not _v2) refuses while a statement is left: every test
        // ends with none.
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    }

    sqlite3* db = nullptr;
};

}  // namespace

TEST_F(SqliteStmtTest, GuardFinalizesOnEveryPath)
{
    {
        SqliteStmt stmt;
        ASSERT_EQ(sqlitePrepare(db, "SELECT a FROM t;", stmt), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_ROW);
        EXPECT_EQ(openStatements(db), 1);
        // The refused close leaves the connection open, so TearDown can still close it.
        EXPECT_EQ(sqlite3_close(db), SQLITE_BUSY) << "the statement still holds the connection";
    }
    // Leaving scope finalized the statement even though it stopped mid-result.
    EXPECT_EQ(openStatements(db), 0);

    SqliteStmt stmt;
    ASSERT_EQ(sqlitePrepare(db, "SELECT 1;", stmt), SQLITE_OK);
    ASSERT_EQ(sqlitePrepare(db, "SELECT 2;", stmt), SQLITE_OK);
    EXPECT_EQ(openStatements(db), 1) << "preparing again finalizes the statement held before";
    EXPECT_EQ(sqlitePrepare(db, "SELEC nothing", stmt), SQLITE_ERROR);
    // A failed prepare leaves the guard empty.
    EXPECT_EQ(stmt, nullptr);
    EXPECT_EQ(sqlitePrepare(db, nullptr, stmt), SQLITE_NOMEM) << "a failed sqlite3_mprintf";
    EXPECT_EQ(sqlitePrepare(db, "", stmt), SQLITE_OK);
    EXPECT_EQ(stmt, nullptr) << "no statement in an empty text";
    EXPECT_EQ(openStatements(db), 0);
}

TEST_F(SqliteStmtTest, ExplicitFinalizeReportsTheLastFailedStep)
{
    SqliteStmt stmt;
    EXPECT_EQ(sqliteFinalize(stmt), SQLITE_OK) << "nothing held";
    ASSERT_EQ(sqlitePrepare(db, "INSERT INTO t VALUES(1);", stmt), SQLITE_OK);
    // The insert repeats the fixture's value 1 and breaks the UNIQUE rule.
    EXPECT_EQ(sqlite3_step(stmt.get()), SQLITE_CONSTRAINT);
    // sqlite3_finalize returns the code of the last failed step, and sqliteFinalize passes it on
    // while emptying the guard.
    EXPECT_EQ(sqliteFinalize(stmt), SQLITE_CONSTRAINT);
    EXPECT_EQ(stmt, nullptr);
    EXPECT_EQ(openStatements(db), 0);

    ASSERT_EQ(sqlitePrepare(db, "SELECT a FROM t;", stmt), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(stmt.get()), SQLITE_ROW);
    // After a successful step, finalizing reports SQLITE_OK.
    EXPECT_EQ(sqliteFinalize(stmt), SQLITE_OK);
}

TEST_F(SqliteStmtTest, TextGuardFreesTheText)
{
    // sqlite3_memory_used counts bytes currently held by SQLite's allocator.
    const sqlite3_int64 before = sqlite3_memory_used();
    {
        // Width 100000 pads 7 with zeros to a text of 100000 characters, large enough to show in
        // the memory count.
        SqliteText text(sqlite3_mprintf("%0*d", 100000, 7));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text.get()).size(), 100000u);
        EXPECT_GE(sqlite3_memory_used(), before + 100000);
    }
    // The count returns to its old value, so the guard freed the text when it left scope.
    EXPECT_EQ(sqlite3_memory_used(), before);
}

TEST(SqliteReadTransaction, HoldsOneReadAcrossStatementsAndLetsGoAtItsEnd)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "/list.db";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE t(a); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3* reader = nullptr;
    // The reader is read-only, so it can only ever hold a read lock.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The guard finalizes the statement when each call returns, so any read still held afterwards
    // belongs to the transaction.
    auto readOnce = [reader]() {
        SqliteStmt stmt;
        return sqlitePrepare(reader, "SELECT a FROM t;", stmt) == SQLITE_OK && sqlite3_step(stmt.get()) == SQLITE_ROW;
    };
    // Whether another connection may write now; it waits for no one.
    auto writable = [writer]() {
        const int rc = sqlite3_exec(writer, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        return rc == SQLITE_OK && sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    };

    {
        const SqliteReadTransaction read(reader);
        EXPECT_TRUE(writable()) << "nothing read yet";
        ASSERT_TRUE(readOnce());
        // The statement is gone, but the read lock stays until the guard ends.
        EXPECT_FALSE(writable()) << "the read goes on after its first statement";
        ASSERT_TRUE(readOnce());
    }
    // Autocommit is back, so the guard ended the transaction it began.
    EXPECT_NE(sqlite3_get_autocommit(reader), 0);
    EXPECT_TRUE(writable());

    // Inside a transaction the caller began, the caller ends it.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        const SqliteReadTransaction read(reader);
        ASSERT_TRUE(readOnce());
    }
    // The guard left open the transaction the caller began.
    EXPECT_EQ(sqlite3_get_autocommit(reader), 0);
    EXPECT_FALSE(writable());
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(writable());

    // A guard on a null connection can be built and destroyed without effect.
    const SqliteReadTransaction none(nullptr);
    EXPECT_EQ(sqlite3_close(reader), SQLITE_OK);
    EXPECT_EQ(sqlite3_close(writer), SQLITE_OK);
}
