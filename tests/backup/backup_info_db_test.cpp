/*
 * Exercises BackupInfoDb against stores written by the test-image writer and against stores it
 * creates itself: path joining, one getter per key, read-only opening, reopening, damaged files
 * and schema creation. Each fixture test writes a target folder under a fresh temporary directory
 * and opens that folder's ovrebkpinfo.db. Raw SQL through StatsFixture::query then checks the
 * tables directly, without going through the class under test. Getter outputs are preset to
 * "stale" so that a getter which returns without writing is caught. Each LogTail is created just
 * before the call whose log line is expected.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "backup/backup_info_db.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"
#include "statistics_fixture.h"

using namespace OVRE::Backup;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The first two columns of every row of a query ("" for a missing second one).
Rows readRows(const std::string& path, const char* sql)
{
    Rows rows;
    for (const std::vector<std::string>& row : StatsFixture::query(path, sql)) {
        // The pair shape lets whole result sets be compared with one EXPECT_EQ, and a one-column
        // query such as the task_id select gets an empty second member; at(0) throws on a row with
        // no columns.
        rows.emplace_back(row.at(0), row.size() > 1 ? row[1] : std::string());
    }
    return rows;
}

class BackupInfoDbTest : public ::testing::Test {
protected:
    // A target folder written by the test-image writer; returns its store's path.
    std::string writeStore(const TestSupport::TargetLayout& target)
    {
        // writeLayout lays out the target folder before writeBkpInfoDb fills its store; the
        // returned path must use the same file name that getBkpInfoDbPath joins.
        TestSupport::ImageWriter writer(dir_.path() + "/repo");
        writer.writeLayout(target);
        writer.writeBkpInfoDb(target);
        return writer.targetPath(target) + "/ovrebkpinfo.db";
    }

    TestSupport::TempDir dir_;
};

}  // namespace

TEST(BackupInfoDbPath, JoinsTheFileName)
{
    EXPECT_EQ(BackupInfoDb::getBkpInfoDbPath("/v/t"), "/v/t/ovrebkpinfo.db");
    // A trailing slash is not doubled, so "/v/t/" and "/v/t" give the same store path.
    EXPECT_EQ(BackupInfoDb::getBkpInfoDbPath("/v/t/"), "/v/t/ovrebkpinfo.db");
    TestSupport::LogTail log;
    // An empty folder yields an empty path and an error log line instead of a bare
    // "/ovrebkpinfo.db".
    EXPECT_EQ(BackupInfoDb::getBkpInfoDbPath(""), "");
    EXPECT_TRUE(log.has("Invalid input :")) << log.mine();
}

TEST_F(BackupInfoDbTest, ReadsEveryKeyOfAWrittenStore)
{
    TestSupport::TargetLayout target;
    target.encrypted = true;
    target.bkpInfo.bkpVersion = "3.0.0-2058";
    target.bkpInfo.hostName = "nas";
    target.bkpInfo.bkpAuthUser = "admin";
    target.bkpInfo.enableXattr = true;
    const std::string path = writeStore(target);

    BackupInfoDb db;
    ASSERT_TRUE(db.open(path));
    // Pointers to member functions let one loop drive all ten getters; the key text only labels
    // failure messages.
    struct Case { const char* key; bool (BackupInfoDb::*get)(std::string&); std::string value; };
    // Flags are stored as the text T; comp reads T although this test never sets compression.
    const Case cases[] = {
        {"uni", &BackupInfoDb::getUniKey, target.uniKey},
        {"version", &BackupInfoDb::getBKPVersion, "3.0.0-2058"},
        {"type", &BackupInfoDb::getBKPType, "image"},
        {"format", &BackupInfoDb::getFormatType, "image"},
        {"enc", &BackupInfoDb::getDataEnc, "T"},
        {"comp", &BackupInfoDb::getDataComp, "T"},
        {"xattr", &BackupInfoDb::getEnableXattr, "T"},
        {"host", &BackupInfoDb::getHostName, "nas"},
        {"user", &BackupInfoDb::getBKPAuthUser, "admin"},
        {"link", &BackupInfoDb::getLinkKey, target.linkKey},
    };
    for (const Case& c : cases) {
        // Reset before every case so each getter must write its own value.
        std::string value = "stale";
        EXPECT_TRUE((db.*c.get)(value)) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    std::string value = "stale";
    // A key with no row is not an error: getValue succeeds and clears the output to empty text.
    EXPECT_TRUE(db.getValue("noSuchKey", value));
    EXPECT_EQ(value, "") << "a missing key reads as the empty text";
    EXPECT_TRUE(db.close());
}

TEST_F(BackupInfoDbTest, EmptyLinkTableAndMissingKeys)
{
    TestSupport::TargetLayout target;
    target.bkpInfo.omit = {"task_id", "hostName", "enableXattr"};
    const std::string path = writeStore(target);
    BackupInfoDb db;
    ASSERT_TRUE(db.open(path));
    std::string link = "stale";
    // With task_id omitted the link table has no row, yet getLinkKey still succeeds and clears the
    // output, just as a missing key does.
    EXPECT_TRUE(db.getLinkKey(link));
    EXPECT_EQ(link, "");
    std::string host = "stale";
    EXPECT_TRUE(db.getHostName(host));
    EXPECT_EQ(host, "");
}

TEST_F(BackupInfoDbTest, OpenedStoreIsReadOnly)
{
    const std::string path = writeStore(TestSupport::TargetLayout());
    // The bytes are captured before opening, so any write is detected afterwards, even one that
    // leaves the values unchanged.
    const std::string before = TestSupport::readFileBytes(path);

    BackupInfoDb db;
    ASSERT_TRUE(db.open(path));
    // Writes through this open fail and leave SQLite's SQLITE_READONLY as the last error.
    EXPECT_FALSE(db.insertKeyValue("hostName", "changed"));
    EXPECT_EQ(db.getError(), SQLITE_READONLY);
    EXPECT_FALSE(db.removeKeyValue("dataUnique"));
    EXPECT_FALSE(db.setBKPType("netbkp"));
    db.close();
    EXPECT_EQ(TestSupport::readFileBytes(path), before);
    // No rollback journal beside the file means no write transaction was ever started.
    EXPECT_FALSE(TestSupport::pathExists(path + "-journal"));

    TestSupport::LogTail log;
    // Opening a path with no file fails instead of creating an empty database, and the log names
    // the path in brackets.
    EXPECT_FALSE(db.open(dir_.path() + "/ovrebkpinfo.db"));
    EXPECT_FALSE(TestSupport::pathExists(dir_.path() + "/ovrebkpinfo.db")) << "open never creates the store";
    EXPECT_TRUE(log.has("info db open [" + dir_.path() + "/ovrebkpinfo.db] failed")) << log.mine();
}

TEST_F(BackupInfoDbTest, ReopeningReadsTheNewFile)
{
    TestSupport::TargetLayout first;
    TestSupport::TargetLayout second;
    second.id = "target2";
    second.uniKey = "uni-second";
    const std::string a = writeStore(first);
    const std::string b = writeStore(second);
    BackupInfoDb db;
    std::string uni;
    ASSERT_TRUE(db.open(a));
    ASSERT_TRUE(db.getUniKey(uni));
    EXPECT_EQ(uni, first.uniKey);
    // open on an already open object switches to the new file; no close is needed in between.
    ASSERT_TRUE(db.open(b));
    ASSERT_TRUE(db.getUniKey(uni));
    EXPECT_EQ(uni, "uni-second");
}

TEST_F(BackupInfoDbTest, DamagedFilesFailTheReads)
{
    // Flipped header bytes make the file no database; a zero-length file has no tables.
    const std::string flipped = writeStore(TestSupport::TargetLayout());
    for (off_t offset = 0; offset < 16; ++offset) {
        // Overwriting the first 16 bytes destroys SQLite's header string, so the file is no longer
        // recognised as a database.
        TestSupport::flipByte(flipped, offset);
    }
    const std::string empty = dir_.path() + "/empty.db";
    TestSupport::writeFileBytes(empty, "");
    for (const std::string& path : {flipped, empty}) {
        BackupInfoDb db;
        std::string value = "stale";
        // SQLite reads lazily, so open may still succeed on either file; the read checks apply
        // only then, and in both branches the output must stay untouched.
        if (db.open(path)) {
            EXPECT_FALSE(db.getBKPVersion(value)) << path;
            EXPECT_FALSE(db.getLinkKey(value)) << path;
            // A failed read leaves a nonzero SQLite code as the last error.
            EXPECT_NE(db.getError(), 0) << path;
        }
        EXPECT_EQ(value, "stale") << path;
    }
}

TEST_F(BackupInfoDbTest, CreateWritesTheSchemaAndQuotesTheLinkKey)
{
    // The schema of a created store is the writer's, table for table.
    const std::string written = writeStore(TestSupport::TargetLayout());
    const std::string created = dir_.path() + "/created.db";
    // Quotes and a statement end inside the link key must be stored as one literal value, leaving
    // every table intact and the task_id row identical to the input.
    const std::string hostile = "it's'); DROP TABLE backup_info_tb; --";
    {
        BackupInfoDb db;
        ASSERT_TRUE(db.create(created, hostile, "uni-1"));
        EXPECT_TRUE(db.insertKeyValue("count", 42));
        // 5000000000 does not fit in 32 bits, so this overload must keep the full long long; it
        // reads back as the text "5000000000".
        EXPECT_TRUE(db.insertKeyValue("big", 5000000000LL));
        // A null C string is refused instead of being stored.
        EXPECT_FALSE(db.insertKeyValue("null", static_cast<const char*>(nullptr)));
        EXPECT_TRUE(db.setHostName("nas"));
        // A second set appends another hostName row rather than updating the first one, as the
        // table dump below shows.
        EXPECT_TRUE(db.setHostName("nas2"));
        std::string host;
        EXPECT_TRUE(db.getHostName(host));
        EXPECT_EQ(host, "nas") << "the first row of a key wins";
    }
    const char kSchemaQuery[] = "SELECT name, sql FROM sqlite_master ORDER BY name;";
    // sqlite_master holds each table's CREATE text, so equal rows mean the same tables and column
    // definitions.
    EXPECT_EQ(readRows(created, kSchemaQuery), readRows(written, kSchemaQuery));
    EXPECT_EQ(readRows(created, "SELECT task_id FROM task_id_tb;"), (Rows{{hostile, ""}}));
    // Rows come back in insertion order, with the dataUnique row that create writes first.
    EXPECT_EQ(readRows(created, "SELECT info_name, info_value FROM backup_info_tb;"),
              (Rows{{"dataUnique", "uni-1"}, {"count", "42"}, {"big", "5000000000"}, {"hostName", "nas"},
                    {"hostName", "nas2"}}));

    BackupInfoDb db;
    // An empty unique key makes create skip the dataUnique row.
    ASSERT_TRUE(db.create(dir_.path() + "/nouni.db", "link", ""));
    // Removing a key that has no rows still succeeds.
    EXPECT_TRUE(db.removeKeyValue("absent"));
    EXPECT_TRUE(db.insertKeyValue("k", "1"));
    EXPECT_TRUE(db.insertKeyValue("k", "2"));
    // Removal deletes every row with that key, here both k rows.
    EXPECT_TRUE(db.removeKeyValue("k"));
    db.close();
    EXPECT_EQ(readRows(dir_.path() + "/nouni.db", "SELECT info_name, info_value FROM backup_info_tb;"), Rows{})
        << "no unique key row, and both rows of k removed";

    TestSupport::LogTail log;
    // An empty path fails before any file is touched.
    EXPECT_FALSE(db.create("", "link", "uni"));
    EXPECT_TRUE(log.has("db_path is emtpy")) << log.mine();
    // create refuses an existing store instead of reusing its tables.
    EXPECT_FALSE(db.create(created, "link", "uni")) << "the tables exist already";
    EXPECT_TRUE(log.has("info db create in [" + created + "] failed")) << log.mine();
}
