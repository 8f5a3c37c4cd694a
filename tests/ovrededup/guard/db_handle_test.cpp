// One guard database read through its handle, from writer-made targets: the
// record queries, lists, counts and sums, the comparison of two databases, the
// refused writers, and damaged or missing databases and records.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "guard_fixture.h"
#include "ovrededup/guard/db_handle.h"

using namespace GuardTesting;
using namespace ImgGuard;
using TestSupport::DbFile;
using TestSupport::EngineLog;
using TestSupport::TargetLayout;

namespace {

class DbHandleTest : public GuardDataTest {
protected:
    // Guard/local_file.db of target1 holding the description.
    std::string writeDb(const GuardDbLayout& db)
    {
        TargetLayout t;
        t.guardData.localFile = db;
        write(t);
        return guardPath("local_file.db");
    }

    std::vector<long long> idxs(const std::list<DbRecord>& records)
    {
        std::vector<long long> out;
        for (const DbRecord& r : records) {
            out.push_back(r.key.idx);
        }
        return out;
    }
};

GuardRecordLayout full(int64_t type, std::string name, int64_t idx, int64_t size, int64_t status)
{
    GuardRecordLayout r = rec(type, std::move(name), idx, size);
    r.status = status;
    r.mtime = 1600000100 + idx;
    r.mtimeNsec = 500 + idx;
    r.crc = std::string("\x01\x00\xff", 3) + std::to_string(idx);
    return r;
}

}  // namespace

TEST_F(DbHandleTest, GetReadsARecordAndTellsAbsentFromFailed)
{
    GuardRecordLayout newer = full(FILE_TYPE_POOL_FILE, "", 7, 4096, 1);
    newer.mtime = 99;
    newer.checkStatus = 100;
    GuardRecordLayout same = rec(FILE_TYPE_POOL_FILE, "", 8, 0);
    same.mtime = 99;
    same.checkStatus = 99;
    const std::string path = writeDb(GuardDbLayout::with({newer, same}));

    DbHandle db;
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, false, false, false));
    EXPECT_TRUE(db.isInit());
    timespec mtime{0, 0};
    long long size = -1;
    std::string crc;
    FileStatus status = FILE_STATUS_NONE;
    bool checkNewer = false;
    ASSERT_TRUE(db.get(FileKey(FILE_TYPE_POOL_FILE, "", 7), mtime, size, crc, status, checkNewer));
    EXPECT_EQ(mtime.tv_sec, 99);
    EXPECT_EQ(mtime.tv_nsec, 507);
    EXPECT_EQ(size, 4096);
    EXPECT_EQ(crc, std::string("\x01\x00\xff", 3) + "7");
    EXPECT_EQ(status, FILE_STATUS_UPLOADED);
    EXPECT_TRUE(checkNewer);

    // An empty checksum is stored as NULL: the caller's text is left alone.
    crc = "keep";
    ASSERT_TRUE(db.get(FileKey(FILE_TYPE_POOL_FILE, "", 8), mtime, size, crc, status, checkNewer));
    EXPECT_EQ(crc, "keep");
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(checkNewer);

    // Another name or kind is another key.
    for (const FileKey& absent : {FileKey(FILE_TYPE_POOL_FILE, "x", 7), FileKey(FILE_TYPE_BUCKET_FILE, "", 7),
                                  FileKey(FILE_TYPE_POOL_FILE, "", 9)}) {
        status = FILE_STATUS_UPLOADED;
        EXPECT_FALSE(db.get(absent, status));
        EXPECT_EQ(status, FILE_STATUS_NONE);
    }
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_NONE);

    EXPECT_TRUE(db.flush());
    EXPECT_FALSE(db.isInit());
    EXPECT_TRUE(db.flush());
    EngineLog log;
    status = FILE_STATUS_NONE;
    EXPECT_FALSE(db.get(FileKey(FILE_TYPE_POOL_FILE, "", 7), status));
    EXPECT_EQ(status, FILE_STATUS_UNKNOWN);
    EXPECT_TRUE(log.has("DbHandle is not initialized"));
    // A flushed handle opens again.
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, false, false, false));
    EXPECT_TRUE(db.get(FileKey(FILE_TYPE_POOL_FILE, "", 7), status));
}

TEST_F(DbHandleTest, OlderTablesWithoutNanosecondsReadZero)
{
    GuardDbLayout description = GuardDbLayout::with({full(FILE_TYPE_VERSION_LOG, "", 3, 10, 0)});
    description.mtimeNsecColumn = false;
    const std::string path = writeDb(description);
    DbHandle db;
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, false, false, false));
    timespec mtime{0, 77};
    long long size = 0;
    std::string crc;
    FileStatus status = FILE_STATUS_NONE;
    ASSERT_TRUE(db.get(FileKey(FILE_TYPE_VERSION_LOG, "", 3), mtime, size, crc, status));
    EXPECT_EQ(mtime.tv_sec, 1600000103);
    EXPECT_EQ(mtime.tv_nsec, 0);
    std::list<DbRecord> out;
    ASSERT_TRUE(db.listByType(FILE_TYPE_VERSION_LOG, 0, -1, false, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.front().mtime.tv_nsec, 0);
    EXPECT_EQ(out.front().size, 10);
}

TEST_F(DbHandleTest, ListsPageThroughOneTypeOrStatusAndExtendTheList)
{
    std::vector<GuardRecordLayout> records;
    for (int idx : {4, 1, 3, 2}) {
        records.push_back(full(FILE_TYPE_BUCKET_INDEX, "", idx, 100 * idx, idx % 2));
    }
    records.push_back(full(FILE_TYPE_FILE_CHUNK, "2", 0, 5, 1));
    records.push_back(full(FILE_TYPE_FILE_CHUNK, "1", 9, 6, 1));
    const std::string path = writeDb(GuardDbLayout::with(records));
    DbHandle db;
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, false, false, false));

    std::list<DbRecord> out;
    ASSERT_TRUE(db.listByType(FILE_TYPE_BUCKET_INDEX, 0, -1, true, out));
    EXPECT_EQ(idxs(out), (std::vector<long long>{4, 3, 2, 1}));
    // Offset 1, count 2: the second and third, appended to what the list held.
    ASSERT_TRUE(db.listByType(FILE_TYPE_BUCKET_INDEX, 1, 2, true, out));
    EXPECT_EQ(idxs(out), (std::vector<long long>{4, 3, 2, 1, 3, 2}));
    out.clear();
    // Key order: by name before idx.
    ASSERT_TRUE(db.listByType(FILE_TYPE_FILE_CHUNK, 0, -1, false, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out.front().key, FileKey(FILE_TYPE_FILE_CHUNK, "1", 9));
    EXPECT_EQ(out.front().crc, std::string("\x01\x00\xff", 3) + "9");
    EXPECT_EQ(out.front().mtime.tv_nsec, 509);
    EXPECT_EQ(out.back().key, FileKey(FILE_TYPE_FILE_CHUNK, "2", 0));
    out.clear();
    ASSERT_TRUE(db.listByStatus(FILE_STATUS_UPLOADED, 0, -1, out));
    EXPECT_EQ(out.size(), 4u);
    out.clear();
    ASSERT_TRUE(db.listByStatus(FILE_STATUS_DELETED, 0, -1, out));
    EXPECT_TRUE(out.empty());
}

TEST_F(DbHandleTest, CountsSumsAndFindIdx)
{
    const std::string path = writeDb(GuardDbLayout::with({
        rec(FILE_TYPE_VIRTUAL_FILE, "", WHOLE_INDEX, 64),
        rec(FILE_TYPE_VIRTUAL_FILE, "", 0, 1000),
        rec(FILE_TYPE_VIRTUAL_FILE, "", 1, 2000),
        rec(FILE_TYPE_FILE_CHUNK, "1", 0, 10),
        rec(FILE_TYPE_FILE_CHUNK, "1", 5, 20),
        rec(FILE_TYPE_FILE_CHUNK, "1", 9, 40),
        rec(FILE_TYPE_FILE_CHUNK, "2", 7, 80),
    }));
    DbHandle db;
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, false, false, false));
    EXPECT_EQ(db.countByType(FILE_TYPE_VIRTUAL_FILE), 3);
    EXPECT_EQ(db.countByType(FILE_TYPE_POOL_FILE), 0);
    EXPECT_EQ(db.getSizeByType(FILE_TYPE_POOL_FILE), 0);
    EXPECT_EQ(db.getSizeByType(FILE_TYPE_VIRTUAL_FILE), 3064);
    EXPECT_EQ(db.getSizeByTypeIdx(FILE_TYPE_VIRTUAL_FILE, 1), 2000);
    EXPECT_EQ(db.getSizeByTypeIdx(FILE_TYPE_VIRTUAL_FILE, WHOLE_INDEX), 64);
    EXPECT_EQ(db.countByStatus(FILE_STATUS_NONE), 7);
    EXPECT_EQ(db.countByFileKey(FileKey(FILE_TYPE_FILE_CHUNK, "1", 5)), 2);
    EXPECT_EQ(db.getRangeSizeByType(FILE_TYPE_FILE_CHUNK, "1", 5), 60);
    EXPECT_EQ(db.getRangeSizeByType(FILE_TYPE_FILE_CHUNK, "3", 0), 0);
    long long value = -5;
    ASSERT_TRUE(db.countAllType(value));
    EXPECT_EQ(value, 7);
    ASSERT_TRUE(db.getAllTypeSize(value));
    EXPECT_EQ(value, 3214);

    long long idx = 0;
    EXPECT_EQ(db.findIdx(FILE_TYPE_FILE_CHUNK, "1", 1, 0, idx), 1);
    EXPECT_EQ(idx, 5);
    EXPECT_EQ(db.findIdx(FILE_TYPE_FILE_CHUNK, "1", 1, 1, idx), 1);
    EXPECT_EQ(idx, 9);
    EXPECT_EQ(db.findIdx(FILE_TYPE_FILE_CHUNK, "1", 1, 2, idx), 0);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(db.findIdx(FILE_TYPE_FILE_CHUNK, "1", 0, 3, idx), 0);
    EXPECT_EQ(idx, -1);
}

TEST_F(DbHandleTest, TheUploadLogKeepsEveryEntryOfAKey)
{
    TargetLayout t;
    GuardDbLayout log = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 3, 10), rec(FILE_TYPE_POOL_FILE, "", 3, 20)});
    t.guardData.uploadLog = log;
    write(t);
    DbHandle db;
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), guardPath("cloud/temp.log"), true, true, false));
    EXPECT_EQ(db.countByFileKey(FileKey(FILE_TYPE_POOL_FILE, "", 3)), 2);
    EXPECT_EQ(db.getSizeByTypeIdx(FILE_TYPE_POOL_FILE, 3), 30);
}

TEST_F(DbHandleTest, WritersAreRefusedAndChangeNothing)
{
    const std::string path = writeDb(GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 3, 10)}));
    const std::string before = TestSupport::readFileBytes(path);
    DbHandle db;
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, false, false, false));
    const FileKey key(FILE_TYPE_POOL_FILE, "", 3);
    const timespec t{5, 6};
    EngineLog log;
    EXPECT_FALSE(db.createTable(false));
    EXPECT_FALSE(db.insert(FileKey(FILE_TYPE_POOL_FILE, "", 4), t, 1, "c", FILE_STATUS_UPLOADED, CheckStatus()));
    EXPECT_FALSE(db.update(key, FILE_STATUS_DELETED));
    EXPECT_FALSE(db.update(key, t, 99, "c", FILE_STATUS_UPLOADED));
    EXPECT_FALSE(db.update(key, t, 99));
    EXPECT_FALSE(db.detectUpdate(key, 7L));
    EXPECT_FALSE(db.detectUpdate(key, t, "c", FILE_STATUS_UPLOADED, 7L));
    EXPECT_FALSE(db.del(key));
    EXPECT_FALSE(db.beginTransaction());
    // Nothing to end: no transaction was ever begun.
    EXPECT_TRUE(db.endTransaction());
    for (const char* what : {"create table", "insert", "update", "delete", "begin transaction"}) {
        EXPECT_TRUE(log.has("is read-only, " + std::string(what) + " refused")) << what;
    }
    long long count = 0;
    ASSERT_TRUE(db.countAllType(count));
    EXPECT_EQ(count, 1);
    long long size = 0;
    ASSERT_TRUE(db.getAllTypeSize(size));
    EXPECT_EQ(size, 10);
    EXPECT_TRUE(db.flush());
    EXPECT_EQ(TestSupport::readFileBytes(path), before);

    // Uninitialised, the writers say so first.
    EngineLog later;
    EXPECT_FALSE(db.del(key));
    EXPECT_TRUE(later.has("DbHandle is not initialized"));
    EXPECT_FALSE(db.endTransaction());
}

TEST_F(DbHandleTest, DamagedOrMissingDatabasesFailInitAsDamagedTargetFiles)
{
    GuardDbLayout noTable;
    noTable.table = false;
    GuardDbLayout noSize;
    noSize.omitColumns = {"size"};
    GuardDbLayout garbage;
    garbage.file = DbFile::Garbage;
    GuardDbLayout empty;
    empty.file = DbFile::Empty;
    GuardDbLayout missing;
    missing.file = DbFile::Missing;
    const struct {
        const char* what;
        GuardDbLayout description;
        ImgErrorCode::Error error;
        const char* line;
    } cases[] = {
        {"no SQLite file", garbage, ImgErrorCode::IMG_ERR_BAD_FILE, "Error: damaged guard database"},
        {"empty file", empty, ImgErrorCode::IMG_ERR_BAD_FILE, "no table file_info"},
        {"no table", noTable, ImgErrorCode::IMG_ERR_BAD_FILE, "no table file_info"},
        {"no size column", noSize, ImgErrorCode::IMG_ERR_BAD_FILE, "no column size in table file_info"},
        {"missing", missing, ImgErrorCode::IMG_ERR_NOT_EXIST, "failed to open Db["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImgErrorCode::clearError();
        const std::string path = writeDb(c.description);
        EngineLog log;
        DbHandle db;
        EXPECT_FALSE(db.init(SeqIdQueryFunc(), path, false, false, false));
        EXPECT_EQ(recordedError(), c.error);
        EXPECT_EQ(recordedPath(), path);
        EXPECT_TRUE(log.has(c.line)) << log.mine();
        EXPECT_EQ(TestSupport::pathExists(path), c.error != ImgErrorCode::IMG_ERR_NOT_EXIST);
    }
}

TEST_F(DbHandleTest, AMissingDatabaseTheWriterWouldCreateIsEmptyAndStaysOffDisk)
{
    TargetLayout t;
    t.guardData.cloudFolder = true;
    write(t);
    for (bool tableOnly : {false, true}) {
        const std::string path = guardPath("cloud/5_file.db");
        DbHandle db;
        ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, true, tableOnly, false));
        FileStatus status = FILE_STATUS_UPLOADED;
        EXPECT_FALSE(db.get(FileKey(FILE_TYPE_POOL_FILE, "", 1), status));
        EXPECT_EQ(status, FILE_STATUS_NONE);
        long long size = -1;
        ASSERT_TRUE(db.getAllTypeSize(size));
        EXPECT_EQ(size, 0);
        EXPECT_FALSE(db.insert(FileKey(FILE_TYPE_POOL_FILE, "", 1), timespec{0, 0}, 1, "", FILE_STATUS_UPLOADED,
                               CheckStatus()));
        EXPECT_TRUE(db.flush());
        EXPECT_FALSE(TestSupport::pathExists(path));
    }
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_NONE);
}

TEST_F(DbHandleTest, DamagedRecordsAreReportedNotPassedOn)
{
    GuardRecordLayout unknownKind = rec(42, "", 1, 10);
    GuardRecordLayout negativeSize = rec(FILE_TYPE_POOL_FILE, "", 2, -10);
    GuardRecordLayout badNsec = rec(FILE_TYPE_POOL_FILE, "", 3, 10);
    badNsec.mtimeNsec = 1000000000;
    GuardRecordLayout hugeA = rec(FILE_TYPE_CHUNK_INDEX, "", 0, 9223372036854775807LL);
    GuardRecordLayout hugeB = rec(FILE_TYPE_CHUNK_INDEX, "", 1, 9223372036854775807LL);
    const std::string path = writeDb(GuardDbLayout::with({unknownKind, negativeSize, badNsec, hugeA, hugeB}));
    DbHandle db;
    ASSERT_TRUE(db.init(SeqIdQueryFunc(), path, false, false, false));

    // SQLite itself refuses a sum beyond 64 bits; the other cases are the
    // checks of the handle, which name the damaged database.
    const struct {
        const char* what;
        bool namedDamage;
        std::function<bool()> query;
    } cases[] = {
        {"record of an unknown kind", true,
         [&] {
             std::list<DbRecord> out;
             return db.listByStatus(FILE_STATUS_NONE, 0, -1, out);
         }},
        {"negative size", true,
         [&] {
             FileStatus status = FILE_STATUS_NONE;
             const bool found = db.get(FileKey(FILE_TYPE_POOL_FILE, "", 2), status);
             EXPECT_EQ(status, FILE_STATUS_UNKNOWN);
             return found;
         }},
        {"nanoseconds out of range", true,
         [&] {
             std::list<DbRecord> out;
             return db.listByType(FILE_TYPE_POOL_FILE, 0, -1, false, out);
         }},
        {"negative size total", true, [&] { return db.getSizeByTypeIdx(FILE_TYPE_POOL_FILE, 2) >= 0; }},
        {"size total beyond 64 bits", false, [&] { return db.getSizeByType(FILE_TYPE_CHUNK_INDEX) >= 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImgErrorCode::clearError();
        EXPECT_FALSE(c.query());
        if (c.namedDamage) {
            EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
            EXPECT_EQ(recordedPath(), path);
        }
    }
    // The sound records stay readable.
    FileStatus status = FILE_STATUS_UNKNOWN;
    EXPECT_TRUE(db.get(FileKey(FILE_TYPE_CHUNK_INDEX, "", 1), status));
}

TEST_F(DbHandleTest, ADamagedPageIsADamagedTargetFile)
{
    std::vector<GuardRecordLayout> records;
    for (int i = 0; i < 200; ++i) {
        records.push_back(rec(FILE_TYPE_BUCKET_FILE, "", i, i));
    }
    const std::string path = writeDb(GuardDbLayout::with(records));
    // Page 2 is the table's root: its page type byte no longer names one.
    TestSupport::flipByte(path, 4096);
    EngineLog log;
    DbHandle db;
    if (db.init(SeqIdQueryFunc(), path, false, false, false)) {
        long long size = 0;
        EXPECT_FALSE(db.getAllTypeSize(size));
    }
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
    EXPECT_EQ(recordedPath(), path);
}

TEST_F(DbHandleTest, CheckByDbComparesTheOtherDatabasesKeys)
{
    TargetLayout t;
    GuardRecordLayout sameMtimeOther = rec(FILE_TYPE_POOL_FILE, "", 1, 10);
    GuardRecordLayout guardOlder = rec(FILE_TYPE_POOL_FILE, "", 2, 10);
    guardOlder.mtime = 5;
    GuardRecordLayout guardBothDiffer = rec(FILE_TYPE_POOL_FILE, "", 3, 11);
    guardBothDiffer.mtime = 5;
    t.guardData.localFile = GuardDbLayout::with({sameMtimeOther, guardOlder, guardBothDiffer});
    // The other database: 1 equal, 2 other mtime, 3 other mtime and size,
    // 4 missing from the guard, 5 missing but of size 0.
    t.guardData.localFileDup = GuardDbLayout::with(
        {rec(FILE_TYPE_POOL_FILE, "", 1, 10), rec(FILE_TYPE_POOL_FILE, "", 2, 10),
         rec(FILE_TYPE_POOL_FILE, "", 3, 12), rec(FILE_TYPE_POOL_FILE, "", 4, 1),
         rec(FILE_TYPE_POOL_FILE, "", 5, 0)});
    write(t);
    const std::string guard = guardPath("local_file.db");
    const std::string other = guardPath("local_file.db_dup");

    std::list<BadRecord> found;
    ASSERT_TRUE(DbHandle::checkByDb(guard, other, true, found));
    std::vector<std::pair<int, long long>> got;
    for (const BadRecord& b : found) {
        got.emplace_back(b.reason, b.key.idx);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, long long>>{{4, 2}, {4, 3}, {6, 3}, {3, 4}}));

    found.clear();
    ASSERT_TRUE(DbHandle::checkByDb(guard, other, false, found));
    got.clear();
    for (const BadRecord& b : found) {
        got.emplace_back(b.reason, b.key.idx);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int, long long>>{{6, 3}, {3, 4}}));

    EngineLog log;
    EXPECT_FALSE(DbHandle::checkByDb(guard, guardPath("nothing.db"), false, found));
    EXPECT_TRUE(log.has("failed to access db["));
}

TEST_F(DbHandleTest, CheckByDbRefusesADamagedOtherDatabase)
{
    TargetLayout t;
    t.guardData.localFile = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 1, 10)});
    t.guardData.localFileDup = GuardDbLayout::with({rec(77, "", 1, 10)});
    t.guardData.localBucketDup = GuardDbLayout();
    t.guardData.localBucketDup->table = false;
    write(t);
    for (const char* other : {"local_file.db_dup", "local_bucket.db_dup"}) {
        SCOPED_TRACE(other);
        ImgErrorCode::clearError();
        std::list<BadRecord> found;
        EXPECT_FALSE(DbHandle::checkByDb(guardPath("local_file.db"), guardPath(other), true, found));
        EXPECT_TRUE(found.empty());
        EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
        EXPECT_EQ(recordedPath(), guardPath(other));
    }
}
