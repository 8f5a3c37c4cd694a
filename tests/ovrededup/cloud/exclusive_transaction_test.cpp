// The restore's own databases wait out another connection's lock instead of
// failing, and fail at once on anything else.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#include "ovrededup/cloud/exclusive_transaction.h"
#include "support/temp_dir.h"

using OVRE::Dedup::Cloud::BeginExclusiveTransaction;
using TestSupport::TempDir;

namespace {

sqlite3* openDb(const std::string& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    return db;
}

TEST(ExclusiveTransaction, WaitsUntilAnotherConnectionLetsGo)
{
    TempDir dir;
    const std::string path = dir.path() + "/db";
    sqlite3* holder = openDb(path);
    sqlite3* waiter = openDb(path);
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr));

    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(BeginExclusiveTransaction(waiter));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    release.join();

    EXPECT_EQ(SQLITE_OK, sqlite3_exec(waiter, "COMMIT;", nullptr, nullptr, nullptr));
    sqlite3_close(holder);
    sqlite3_close(waiter);
}

TEST(ExclusiveTransaction, OtherFailuresEndAtOnce)
{
    TempDir dir;
    sqlite3* db = openDb(dir.path() + "/db");
    ASSERT_TRUE(BeginExclusiveTransaction(db));
    // A transaction inside a transaction is an error, not a lock to wait for.
    EXPECT_FALSE(BeginExclusiveTransaction(db));
    sqlite3_close(db);
}

}  // namespace
