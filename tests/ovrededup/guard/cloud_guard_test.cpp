// The cloud guard over writer-made Guard/cloud folders: which database a key
// goes to, the listings and size totals, the upload log, and what a damaged,
// missing or out-of-range input gives.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <list>
#include <string>

#include "guard_fixture.h"
#include "ovrededup/guard/cloud_guard.h"
#include "support/as_nobody.h"

using namespace GuardTesting;
using namespace ImgGuard;
using TestSupport::DbFile;
using TestSupport::EngineLog;
using TestSupport::TargetLayout;

namespace {

class CloudGuardTest : public GuardDataTest {
protected:
    long long fileSize(const std::string& path)
    {
        struct stat st;
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return static_cast<long long>(st.st_size);
    }
};

// Names without the folder, in the order given.
std::list<std::string> names(const std::list<std::string>& paths, const std::string& folder)
{
    std::list<std::string> out;
    for (const std::string& p : paths) {
        out.push_back(p.substr(0, folder.size() + 1) == folder + "/" ? p.substr(folder.size() + 1) : "?" + p);
    }
    return out;
}

// The same, sorted: a folder listing comes in the folder's own order.
std::list<std::string> sortedNames(const std::list<std::string>& paths, const std::string& folder)
{
    std::list<std::string> out = names(paths, folder);
    out.sort();
    return out;
}

}  // namespace

TEST(CloudGuardNames, PathsTypesAndIds)
{
    EXPECT_EQ(CloudBucketDbPath(3, false), "Guard/cloud/3_bucket.db");
    EXPECT_EQ(CloudBucketDbPath(3, true), "Guard/cloud/3_bucket.db_det");
    EXPECT_EQ(CloudBucketDbPath("/r", "t", 0, false), "/r/t/Guard/cloud/0_bucket.db");
    EXPECT_EQ(CloudFileDbPath("/r", "t", 12, true), "/r/t/Guard/cloud/12_file.db_det");
    EXPECT_EQ(CloudLogDbPath("/r/", "t"), "/r/t/Guard/cloud/temp.log");
    EXPECT_EQ(CloudGuard::getBucketDbPath(2), "Guard/cloud/2_bucket.db");
    EXPECT_EQ(CloudGuard::getBucketDbPath("/r", "t", 2), "/r/t/Guard/cloud/2_bucket.db");
    EXPECT_EQ(CloudGuard::getBucketDbPostfix(), "_bucket.db");
    // A target id that is no plain folder name builds no path.
    EXPECT_EQ(CloudFileDbPath("/r", "..", 1, false), "");
    EXPECT_EQ(CloudLogDbPath("/r", "a/b"), "");

    for (int type : {6, 7}) {
        EXPECT_EQ(getDbType(static_cast<FileType>(type)), DB_BUCKET) << type;
    }
    for (int type : {0, 1, 2, 3, 4, 5, 8, 9, 10, 42, -1}) {
        EXPECT_EQ(getDbType(static_cast<FileType>(type)), DB_FILE) << type;
    }
    EXPECT_EQ(CloudGuard::getDbId(DB_FILE, 1023), 0);
    EXPECT_EQ(CloudGuard::getDbId(DB_FILE, 1024), 1);
    EXPECT_EQ(CloudGuard::getDbId(DB_FILE, WHOLE_INDEX), 0);
    EXPECT_EQ(CloudGuard::getDbId(DB_BUCKET, 16383), 0);
    EXPECT_EQ(CloudGuard::getDbId(DB_BUCKET, 16384), 1);
    EXPECT_EQ(CloudGuard::getDbId(DB_BUCKET, -3), 0);
    EXPECT_EQ(CloudGuard::getDbId(DB_TEMP, 5), -1);

    CloudGuard guard;
    EXPECT_FALSE(guard.isLoaded());
    EXPECT_EQ(guard.getMtimeTolerance(), 86400);
    EXPECT_TRUE(guard.load("/r", "t", SeqIdQueryFunc(), false));
    EXPECT_TRUE(guard.isLoaded());
}

TEST_F(CloudGuardTest, KeysGoToTheDatabaseOfTheirSeriesAndId)
{
    TargetLayout t;
    t.guardData.cloudFile[0] = GuardDbLayout::with(
        {rec(FILE_TYPE_VIRTUAL_FILE, "", WHOLE_INDEX, 64), rec(FILE_TYPE_POOL_FILE, "", 1023, 7)});
    t.guardData.cloudFile[1] = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 1024, 8)});
    t.guardData.cloudBucket[1] = GuardDbLayout::with(
        {rec(FILE_TYPE_BUCKET_FILE, "", 16384, 9), rec(FILE_TYPE_BUCKET_INDEX, "", 16385, 10)});
    write(t);
    CloudGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    DbHandle* first = guard.getDbHandle(DB_FILE, 1023);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(guard.getDbHandle(DB_FILE, WHOLE_INDEX), first);
    EXPECT_EQ(guard.getDbHandle(DB_FILE, 0), first);
    DbHandle* second = guard.getDbHandle(DB_FILE, 1024);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->path(), guardPath("cloud/0_file.db"));
    EXPECT_EQ(second->path(), guardPath("cloud/1_file.db"));
    DbHandle* bucket = guard.getDbHandle(DB_BUCKET, 16384);
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->path(), guardPath("cloud/1_bucket.db"));
    EXPECT_EQ(guard.getDbHandle(static_cast<DbType>(7), 1), nullptr);

    const struct {
        FileKey key;
        bool exists;
        long long size;
    } cases[] = {
        {FileKey(FILE_TYPE_VIRTUAL_FILE, "", WHOLE_INDEX), true, 64},
        {FileKey(FILE_TYPE_POOL_FILE, "", 1023), true, 7},
        {FileKey(FILE_TYPE_POOL_FILE, "", 1024), true, 8},
        {FileKey(FILE_TYPE_BUCKET_FILE, "", 16384), true, 9},
        {FileKey(FILE_TYPE_BUCKET_INDEX, "", 16385), true, 10},
        // A bucket key is looked for in the bucket series only.
        {FileKey(FILE_TYPE_BUCKET_FILE, "", 1023), false, 0},
        {FileKey(FILE_TYPE_POOL_FILE, "", 5), false, 0},
        // Its database was never written: the empty database the writer would make.
        {FileKey(FILE_TYPE_POOL_FILE, "", 5000), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toString());
        bool exists = !c.exists;
        long long size = -1;
        ASSERT_TRUE(guard.getFileSize(c.key, exists, size));
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(size, c.size);
    }
    EXPECT_FALSE(TestSupport::pathExists(guardPath("cloud/4_file.db")));
    // File series first, each in id order; the empty database kept in memory is open too.
    EXPECT_EQ(names(guard.getMirrorList(), guardPath("cloud")),
              (std::list<std::string>{"0_file.db", "1_file.db", "4_file.db", "0_bucket.db", "1_bucket.db"}));
    EXPECT_TRUE(guard.flush());
    EXPECT_TRUE(guard.getMirrorList().empty());
}

TEST_F(CloudGuardTest, AnIdxBeyondTheDatabaseIdsSizesNothing)
{
    TargetLayout t;
    t.guardData.cloudFolder = true;
    write(t);
    CloudGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    EngineLog log;
    EXPECT_EQ(guard.getDbHandle(DB_FILE, LLONG_MAX), nullptr);
    EXPECT_EQ(guard.getDbHandle(DB_BUCKET, LLONG_MAX), nullptr);
    bool exists = true;
    long long size = 0;
    EXPECT_FALSE(guard.getFileSize(FileKey(FILE_TYPE_POOL_FILE, "", LLONG_MAX), exists, size));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(log.has("Error: invalid idx [9223372036854775807]"));
    EXPECT_TRUE(guard.getMirrorList().empty());
    // The largest id that names a database is taken.
    EXPECT_NE(guard.getDbHandle(DB_FILE, 1024LL * INT_MAX), nullptr);
}

TEST_F(CloudGuardTest, TheUploadLogIsSummedAndItsEntriesAreRefused)
{
    TargetLayout t;
    t.guardData.uploadLog = GuardDbLayout::with(
        {rec(FILE_TYPE_POOL_FILE, "", 1, 10), rec(FILE_TYPE_POOL_FILE, "", 1, 20)});
    const std::string folder = write(t);
    const std::string logPath = guardPath("cloud/temp.log");
    const std::string before = TestSupport::readFileBytes(logPath);

    CloudGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    EXPECT_EQ(guard.getEstimateSize(), 30);
    OVRE::Backup::FileInfo info("Pool/file_pool/1.file");
    info.setSize(5);
    info.setMtime(1600000000L);
    info.setChecksum("abc");
    EngineLog log;
    EXPECT_FALSE(guard.logUpload(FileKey(FILE_TYPE_POOL_FILE, "", 2), info));
    EXPECT_FALSE(guard.logDelete(FileKey(FILE_TYPE_POOL_FILE, "", 1)));
    EXPECT_FALSE(guard.logRebuild(FileKey(FILE_TYPE_POOL_FILE, "", 1), 4, FILE_STATUS_UPLOADED));
    EXPECT_TRUE(log.has("temp.log] is read-only, insert refused"));
    EXPECT_EQ(guard.getEstimateSize(), 30);

    // An empty checksum is refused before the log is asked.
    OVRE::Backup::FileInfo noSum("x");
    noSum.setChecksum("");
    EngineLog log2;
    EXPECT_FALSE(guard.logUpload(FileKey(FILE_TYPE_TARGET_FILE, "Config/x", -1), noSum));
    EXPECT_TRUE(log2.has("Invalid checksum for uploaded file[<1|-1|Config/x>]"));
    EXPECT_FALSE(log2.has("insert refused"));

    // The upload log was open: flush closes it and says so.
    EXPECT_FALSE(guard.flush());
    EXPECT_TRUE(guard.flush());
    EXPECT_EQ(TestSupport::readFileBytes(logPath), before);
}

TEST_F(CloudGuardTest, WithoutAnUploadLogTheEstimateIsZero)
{
    TargetLayout t;
    t.guardData.cloudFolder = true;
    write(t);
    CloudGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    EXPECT_EQ(guard.getEstimateSize(), 0);
    EXPECT_FALSE(TestSupport::pathExists(guardPath("cloud/temp.log")));
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_NONE);

    // A damaged one cannot be summed: 0 again, the damage recorded.
    t.guardData.uploadLog = GuardDbLayout();
    t.guardData.uploadLog->file = DbFile::Garbage;
    write(t);
    CloudGuard again(repo, "target1", SeqIdQueryFunc(), false, false);
    EXPECT_EQ(again.getEstimateSize(), 0);
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
}

TEST_F(CloudGuardTest, DetectFlagAndTransactionModeChooseAndRefuse)
{
    TargetLayout t;
    t.guardData.cloudFile[0] = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 1, 1)});
    t.guardData.cloudOther["0_file.db_det"] = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 1, 2)});
    write(t);
    CloudGuard detect(repo, "target1", SeqIdQueryFunc(), false, true);
    bool exists = false;
    long long size = 0;
    ASSERT_TRUE(detect.getFileSize(FileKey(FILE_TYPE_POOL_FILE, "", 1), exists, size));
    EXPECT_EQ(size, 2);
    // The mirror list names the databases without the detect suffix.
    EXPECT_EQ(names(detect.getMirrorList(), guardPath("cloud")), (std::list<std::string>{"0_file.db"}));
    EXPECT_TRUE(detect.flush());

    CloudGuard writing(repo, "target1", SeqIdQueryFunc(), false, false);
    writing.setTransactionMode();
    EngineLog log;
    EXPECT_EQ(writing.getDbHandle(DB_FILE, 1), nullptr);
    EXPECT_TRUE(log.has("begin transaction refused"));
    EXPECT_TRUE(log.has("failed to begin transaction, ["));
    EXPECT_TRUE(writing.getMirrorList().empty());
    EXPECT_TRUE(writing.flush());
}

TEST_F(CloudGuardTest, ADamagedSeriesDatabaseFailsTheLookupAndIsTriedAgain)
{
    TargetLayout t;
    t.guardData.cloudBucket[0] = GuardDbLayout();
    t.guardData.cloudBucket[0].file = DbFile::Garbage;
    write(t);
    CloudGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        ImgErrorCode::clearError();
        EngineLog log;
        bool exists = true;
        long long size = 0;
        EXPECT_FALSE(guard.getFileSize(FileKey(FILE_TYPE_BUCKET_FILE, "", 3), exists, size));
        EXPECT_FALSE(exists);
        EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
        EXPECT_EQ(recordedPath(), guardPath("cloud/0_bucket.db"));
        EXPECT_TRUE(log.has("failed to get db Handle"));
    }
    EXPECT_TRUE(guard.getMirrorList().empty());
}

TEST_F(CloudGuardTest, ListingsOfTheSeries)
{
    TargetLayout t;
    t.guardData.cloudFile[0] = GuardDbLayout();
    t.guardData.cloudFile[7] = GuardDbLayout();
    t.guardData.cloudBucket[3] = GuardDbLayout();
    t.guardData.uploadLog = GuardDbLayout();
    t.guardData.cloudOther["9_file.db_det"] = GuardDbLayout();
    t.guardData.cloudOther["12_file.db_last_version"] = GuardDbLayout();
    write(t);
    const std::string folder = guardPath("cloud");

    std::list<std::string> paths{"stale"};
    ASSERT_TRUE(CloudGuard::getDBList(repo, "target1", paths));
    EXPECT_EQ(sortedNames(paths, folder), (std::list<std::string>{"0_file.db", "3_bucket.db", "7_file.db"}));
    ASSERT_TRUE(CloudGuard::getDBListByType(repo, "target1", DB_FILE, paths));
    EXPECT_EQ(sortedNames(paths, folder), (std::list<std::string>{"0_file.db", "7_file.db"}));
    ASSERT_TRUE(CloudGuard::getDBListByType(repo, "target1", DB_BUCKET, paths));
    EXPECT_EQ(sortedNames(paths, folder), (std::list<std::string>{"3_bucket.db"}));
    ASSERT_TRUE(CloudGuard::getDBListByVersionType(repo, "target1", CloudGuard::LAST_VERSION, DB_FILE, paths));
    EXPECT_TRUE(paths.empty());
    EngineLog log;
    EXPECT_FALSE(CloudGuard::getDBListByType(repo, "target1", DB_TEMP, paths));
    EXPECT_TRUE(log.has("Error: invalid db type DB_TEMP"));

    long long max = 0;
    ASSERT_TRUE(CloudGuard::getMaxDbId(repo, "target1", DB_FILE, max));
    EXPECT_EQ(max, 7);
    ASSERT_TRUE(CloudGuard::getMaxDbId(repo, "target1", DB_BUCKET, max));
    EXPECT_EQ(max, 3);
    EXPECT_FALSE(CloudGuard::getMaxDbId(repo, "target1", DB_TEMP, max));
    EXPECT_EQ(max, -1);

    std::list<std::string> found;
    ASSERT_TRUE(list_cloud_db(folder, ".log", found));
    EXPECT_EQ(found, (std::list<std::string>{"temp.log"}));
    EXPECT_FALSE(list_cloud_db(folder, nullptr, found));

    // No cloud folder at all: empty lists, no highest id.
    TargetLayout bare;
    bare.id = "bare";
    write(bare);
    ASSERT_TRUE(CloudGuard::getDBList(repo, "bare", paths));
    EXPECT_TRUE(paths.empty());
    ASSERT_TRUE(CloudGuard::getMaxDbId(repo, "bare", DB_FILE, max));
    EXPECT_EQ(max, -1);
}

TEST_F(CloudGuardTest, AnUnreadableCloudFolderFailsTheListing)
{
    TargetLayout t;
    t.guardData.cloudFile[0] = GuardDbLayout();
    write(t);
    TestSupport::handToNobody(dir.path());
    const std::string folder = guardPath("cloud");
    ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    const std::string repoPath = repo;
    const std::string failure = TestSupport::runAsNobody([repoPath]() -> std::string {
        std::list<std::string> paths;
        if (CloudGuard::getDBList(repoPath, "target1", paths)) {
            return "listed an unreadable folder";
        }
        long long size = 0;
        if (CloudGuard::getTargetSize(repoPath, "target1", size)) {
            return "summed an unreadable folder";
        }
        return std::string();
    });
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(failure, "");
}

TEST_F(CloudGuardTest, TargetSizeCountsRecordsAndDatabaseFiles)
{
    TargetLayout t;
    t.guardData.cloudFile[0] = GuardDbLayout::with(
        {rec(FILE_TYPE_POOL_FILE, "", 1, 100), rec(FILE_TYPE_POOL_FILE, "", 2, 200)});
    t.guardData.cloudBucket[2] = GuardDbLayout::with({rec(FILE_TYPE_BUCKET_FILE, "", 40000, 5000)});
    t.guardData.uploadLog = GuardDbLayout::with(
        {rec(FILE_TYPE_POOL_FILE, "", 3, 7), rec(FILE_TYPE_POOL_FILE, "", 3, 7)});
    write(t);
    long long size = -1;
    ASSERT_TRUE(CloudGuard::getTargetSize(repo, "target1", size));
    // The upload log's records count, not its file.
    EXPECT_EQ(size,
              14 + 300 + fileSize(guardPath("cloud/0_file.db")) + 5000 + fileSize(guardPath("cloud/2_bucket.db")));

    t.guardData.cloudBucket[2].records.push_back(rec(FILE_TYPE_BUCKET_FILE, "", 40001, -6000));
    write(t);
    EngineLog log;
    EXPECT_FALSE(CloudGuard::getTargetSize(repo, "target1", size));
    EXPECT_TRUE(log.has("failed to get cloud ["));
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
}
