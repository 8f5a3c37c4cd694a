// The local guard and the guarded file hook over writer-made targets: record
// lookups per class of key, counts, the size totals, the guard state read at
// load, and damaged or missing guard files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <list>
#include <string>

#include "guard_fixture.h"
#include "ovrededup/guard/file_hook.h"
#include "ovrededup/guard/target_guard.h"

using namespace GuardTesting;
using namespace ImgGuard;
using TestSupport::DbFile;
using TestSupport::EngineLog;
using TestSupport::TargetLayout;
using TestSupport::VersionFileLayout;

namespace {

// Fixture over the guard data base: adds an on-disk size reader and one reference layout that each
// test writes as it is or edits first.
class TargetGuardTest : public GuardDataTest {
protected:
    // Byte size from lstat, so a symbolic link is measured itself and not followed; a failed lstat
    // fails the test and names the path.
    long long fileSize(const std::string& path)
    {
        struct stat st;
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return static_cast<long long>(st.st_size);
    }

    // One record of every class of key: the file database holds all but the
    // bucket kinds, the bucket database those.
    static TargetLayout guardedTarget()
    {
        // The guard config the guard reads at load: version 1 with state "committed".
        TargetLayout t;
        t.guard.version = 1;
        t.guard.state = "committed";
        // Each rec gives type, name, number and recorded size; the sizes are all distinct, so a
        // lookup or a sum below shows which records it took, and the version lists carry photo 1,
        // photo 2 and music 2 for the counts by name.
        t.guardData.localFile = GuardDbLayout::with({
            rec(FILE_TYPE_TARGET_FILE, "Config/target_info.db", -1, 11),
            rec(FILE_TYPE_TARGET_FILE, "Config/version_info.db", -1, 12),
            rec(FILE_TYPE_VERSION_LIST, "photo", 1, 21),
            rec(FILE_TYPE_VERSION_LIST, "photo", 2, 22),
            rec(FILE_TYPE_VERSION_LIST, "music", 2, 23),
            rec(FILE_TYPE_VIRTUAL_FILE, "", 0, 31),
            rec(FILE_TYPE_FILE_CHUNK, "1", 0, 41),
            rec(FILE_TYPE_CHUNK_INDEX, "", WHOLE_INDEX, 51),
            rec(FILE_TYPE_POOL_FILE, "", 5, 81),
            rec(FILE_TYPE_OTHER, "", -1, 91),
            rec(FILE_TYPE_VERSION_LOG, "", 1, 101),
        });
        // Both bucket records share number 3, so BucketIndex(3) and BucketFile(3) each find their
        // own row while BucketFile(4) finds none.
        t.guardData.localBucket = GuardDbLayout::with({
            rec(FILE_TYPE_BUCKET_INDEX, "", 3, 61),
            rec(FILE_TYPE_BUCKET_FILE, "", 3, 71),
        });
        return t;
    }
};

}  // namespace

TEST_F(TargetGuardTest, EveryClassOfKeyIsFoundInItsDatabase)
{
    write(guardedTarget());
    // An empty query function and both flags false; every guard in these tests is built the same
    // way.
    TargetGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    EXPECT_EQ(guard.getMtimeTolerance(), 86400);
    // Each case pairs a key with the expected hasFileKey answer, 1 found or 0 absent, and its
    // stored size; an absent key differs from a stored one in a single part, e.g. photo version 3
    // against 1 and 2, chunk name 2 against 1, bucket 4 against 3.
    const struct {
        FileKey key;
        int has;
        long long size;
    } cases[] = {
        {TargetFile(std::string("Config/target_info.db")).getKey(), 1, 11},
        {VersionList("photo", 2).getKey(), 1, 22},
        {VersionList("photo", 3).getKey(), 0, 0},
        {VirtualFile(0).getKey(), 1, 31},
        {VirtualFile(WHOLE_INDEX).getKey(), 0, 0},
        {FileChunk(1, 0).getKey(), 1, 41},
        {FileChunk(2, 0).getKey(), 0, 0},
        {ChunkIndex(WHOLE_INDEX).getKey(), 1, 51},
        {BucketIndex(3).getKey(), 1, 61},
        {BucketFile(3).getKey(), 1, 71},
        {BucketFile(4).getKey(), 0, 0},
        {PoolFile(5).getKey(), 1, 81},
        {FileKey(FILE_TYPE_OTHER, "", -1), 1, 91},
        {VersionLogFile(1).getKey(), 1, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toString());
        // checkFileSize answers 1 when the stored size matches, 6 when the key exists with another
        // size, and 2 when the key is absent, so a found key is checked both ways.
        EXPECT_EQ(guard.hasFileKey(c.key), c.has);
        if (c.has) {
            EXPECT_EQ(guard.checkFileSize(c.key, c.size), 1);
            EXPECT_EQ(guard.checkFileSize(c.key, c.size + 1), 6);
        } else {
            EXPECT_EQ(guard.checkFileSize(c.key, 0), 2);
        }
    }
    // Each key class maps to one of two files under the guard folder; DB_TEMP has no handle in the
    // local guard and gives null.
    EXPECT_EQ(guard.getDbHandle(DB_FILE)->path(), guardPath("local_file.db"));
    EXPECT_EQ(guard.getDbHandle(DB_BUCKET)->path(), guardPath("local_bucket.db"));
    EXPECT_EQ(guard.getDbHandle(DB_TEMP), nullptr);

    // An empty name counts every record of the type: photo 1, photo 2 and music 2 make 3, and
    // naming photo leaves 2.
    EXPECT_EQ(guard.countByType(FILE_TYPE_VERSION_LIST, ""), 3);
    EXPECT_EQ(guard.countByType(FILE_TYPE_VERSION_LIST, "photo"), 2);
    EXPECT_EQ(guard.countByType(FILE_TYPE_BUCKET_FILE, ""), 1);
    EXPECT_EQ(guard.countByType(FILE_TYPE_POOL_FILE, "nothing"), 0);
    EXPECT_TRUE(guard.flush());
    // Flushed, the next use opens again.
    EXPECT_EQ(guard.hasFileKey(BucketFile(3).getKey()), 1);
    // Misses and the reopen after flush record no error; only databases that fail to open or read
    // do, as the next test shows.
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_NONE);

    // Static: the paths come from repository and target alone, with no disk access, the file
    // database listed before the bucket one.
    EXPECT_EQ(TargetGuard::getDBList("/r", "t"),
              (std::list<std::string>{"/r/t/Guard/local_file.db", "/r/t/Guard/local_bucket.db"}));
    // The log collects lines from here on; createTable on the file database returns false and logs
    // both the refusal and the guard's own failure line.
    EngineLog log;
    EXPECT_FALSE(guard.createTable(DB_FILE));
    EXPECT_TRUE(log.has("create table refused"));
    EXPECT_TRUE(log.has("failed to create local guard Db table"));
}

TEST_F(TargetGuardTest, MissingOrDamagedDatabasesAnswerWithTheirFailure)
{
    TargetLayout t = guardedTarget();
    // The file database holds bytes that are not a database, and the bucket database is not
    // written at all.
    t.guardData.localFile->file = DbFile::Garbage;
    t.guardData.localBucket.reset();
    write(t);
    TargetGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    EngineLog log;
    // A database that cannot open makes hasFileKey answer 0 like an absent key; only the recorded
    // code BAD_FILE and its path tell them apart, and type[0] in the log is the file database.
    EXPECT_EQ(guard.hasFileKey(PoolFile(5).getKey()), 0);
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
    EXPECT_EQ(recordedPath(), guardPath("local_file.db"));
    EXPECT_TRUE(log.has("failed to get DB Handle, type[0]"));
    // Cleared so the next check shows its own code and not the one above.
    ImgErrorCode::clearError();
    // checkFileSize gives 0 on an unopenable database, distinct from 2 for an absent key; the
    // missing bucket database records NOT_EXIST and logs type[1].
    EXPECT_EQ(guard.checkFileSize(BucketFile(3).getKey(), 71), 0);
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_NOT_EXIST);
    EXPECT_TRUE(log.has("failed to get DB Handle, type[1]"));
    // Counting gives -1 when its database fails, not a count of 0.
    EXPECT_EQ(guard.countByType(FILE_TYPE_POOL_FILE, ""), -1);
    long long size = 5;
    // Both totals fail with an empty key list and leave the out value at 5 untouched.
    EXPECT_FALSE(guard.getTargetSize({}, size));
    EXPECT_FALSE(guard.getTargetDupSize({}, size));
    EXPECT_EQ(size, 5);
    // Nothing was created in their place.
    EXPECT_FALSE(TestSupport::pathExists(guardPath("local_bucket.db")));

    // A record that fails its checks: -1 from the query, the damage recorded.
    TargetLayout bad = guardedTarget();
    // A pool record whose size is -1: the database opens, but this row fails its checks.
    bad.guardData.localFile->records.push_back(rec(FILE_TYPE_POOL_FILE, "", 6, -1));
    write(bad);
    ImgErrorCode::clearError();
    // A new guard over the rewritten files.
    TargetGuard again(repo, "target1", SeqIdQueryFunc(), false, false);
    // hasFileKey gives -1 for the damaged row, against 0 for an absent key; checkFileSize gives 0
    // as for an unopenable database and records BAD_FILE.
    EXPECT_EQ(again.hasFileKey(PoolFile(6).getKey()), -1);
    EXPECT_EQ(again.checkFileSize(PoolFile(6).getKey(), 1), 0);
    EXPECT_EQ(recordedError(), ImgErrorCode::IMG_ERR_BAD_FILE);
}

TEST_F(TargetGuardTest, SizeTotals)
{
    TargetLayout t = guardedTarget();
    // Cloud database 0 goes to cloud/0_file.db with one record of 1000; the dup copy of the file
    // database holds one record of 1.
    t.guardData.cloudFile[0] = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 1, 1000)});
    t.guardData.localFileDup = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 1, 1)});
    write(t);
    // The database files' byte sizes depend on how they were written, so they are read back rather
    // than fixed.
    const long long localFile = fileSize(guardPath("local_file.db"));
    const long long localBucket = fileSize(guardPath("local_bucket.db"));
    const long long cloudFile = fileSize(guardPath("cloud/0_file.db"));
    const long long dupFile = fileSize(guardPath("local_file.db_dup"));
    // All record sizes of the file database add to 485; the bucket ones to 132.
    const long long fileRecords = 11 + 12 + 21 + 22 + 23 + 31 + 41 + 51 + 81 + 91 + 101;
    const long long bucketRecords = 61 + 71;

    long long size = 0;
    ASSERT_TRUE(get_guard_size(repo, "target1", false, size));
    // Without dup the total is the file sizes of the local file, local bucket and cloud databases;
    // the dup copy and record sizes take no part.
    EXPECT_EQ(size, localFile + localBucket + cloudFile);
    // The dup copies: only the file database has one; a missing copy counts 0.
    ASSERT_TRUE(get_guard_size(repo, "target1", true, size));
    EXPECT_EQ(size, dupFile);

    TargetGuard guard(repo, "target1", SeqIdQueryFunc(), false, false);
    // A version-list key with empty name and -1 takes every list, 21+22+23=66; number 2 takes
    // version 2's lists, 22+23=45; the FILE_TYPE_NONE key adds nothing, so dupRecords is 111.
    const std::list<FileKey> keys{FileKey(FILE_TYPE_VERSION_LIST, "", -1), FileKey(FILE_TYPE_VERSION_LIST, "", 2),
                                  FileKey(FILE_TYPE_NONE, "", 5)};
    ASSERT_TRUE(guard.getTargetSize(keys, size));
    const long long dupRecords = (21 + 22 + 23) + (22 + 23);
    // getTargetSize adds to the keys' records every record of both local databases and the three
    // database files twice: 111 + 485 + 132 + 2 × files.
    EXPECT_EQ(size, dupRecords + fileRecords + bucketRecords + 2 * (localFile + localBucket + cloudFile));
    ASSERT_TRUE(guard.getTargetDupSize(keys, size));
    // The dup total is the keys' records plus the database files once, with no other records.
    EXPECT_EQ(size, dupRecords + localFile + localBucket + cloudFile);

    long long dup = 7;
    // An empty list and a FILE_TYPE_NONE key both succeed and leave dup at 7.
    ASSERT_TRUE(get_dup_size(guard.getDbHandle(DB_FILE), {}, dup));
    ASSERT_TRUE(get_dup_size(guard.getDbHandle(DB_FILE), {FileKey(FILE_TYPE_NONE, "x", 1)}, dup));
    EXPECT_EQ(dup, 7);
    EngineLog log;
    // A key that carries a name is refused with false.
    EXPECT_FALSE(get_dup_size(guard.getDbHandle(DB_FILE), {FileKey(FILE_TYPE_VERSION_LIST, "photo", -1)}, dup));
    EXPECT_TRUE(log.has("failed to not support name filter"));

    // The whole target: every kind but bucket and version lists once more,
    // version 2's lists once more when asked.
    bool hasGuard = false;
    ASSERT_TRUE(getTargetSize(repo, "target1", false, false, -1, size, hasGuard));
    EXPECT_TRUE(hasGuard);
    // again counts the file-database records other than the version lists and the pool file:
    // 11+12+31+41+51+91+101 = 338, added to base.
    const long long again = 11 + 12 + 31 + 41 + 51 + 91 + 101;
    const long long base = fileRecords + bucketRecords + 2 * (localFile + localBucket + cloudFile);
    EXPECT_EQ(size, again + base);
    // With the second flag set and version 2, that version's lists, 22+23, come in once more.
    ASSERT_TRUE(getTargetSize(repo, "target1", false, true, 2, size, hasGuard));
    EXPECT_EQ(size, again + 22 + 23 + base);
    // With the first flag set, only the cloud record 1000 and the cloud database's file size
    // count, with no local part.
    ASSERT_TRUE(getTargetSize(repo, "target1", true, true, 2, size, hasGuard));
    EXPECT_EQ(size, 1000 + cloudFile);
}

TEST_F(TargetGuardTest, ATargetWithoutAGuardHasNoGuardSize)
{
    TargetLayout t;
    // No guard folder, with a readable index version 0.3.2.
    t.guard.folder = false;
    t.indexVersion = VersionFileLayout::of(0, 3, 2);
    write(t);
    long long size = 42;
    bool hasGuard = true;
    // A target without a guard succeeds with hasGuard false and size left at 42.
    ASSERT_TRUE(getTargetSize(repo, "target1", false, false, -1, size, hasGuard));
    EXPECT_FALSE(hasGuard);
    EXPECT_EQ(size, 42);

    // An index version that is not valid JSON makes the readiness check fail and the call return
    // false.
    t.indexVersion = VersionFileLayout::raw("{");
    write(t);
    EngineLog log;
    EXPECT_FALSE(getTargetSize(repo, "target1", true, false, -1, size, hasGuard));
    EXPECT_TRUE(log.has("failed to check guard is ready or not"));
}

TEST_F(TargetGuardTest, AGuardedHookReadsTheStateAndAsksTheLocalGuard)
{
    TargetLayout t = guardedTarget();
    // State write-begin, with one upload-log record of size 9.
    t.guard.state = "write-begin";
    t.guardData.uploadLog = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 1, 9)});
    write(t);
    // All three guard modes load and answer lookups the same way; they differ only at onUpload.
    for (HookMode mode : {MODE_GUARD, MODE_GUARD_2, MODE_GUARD_3}) {
        SCOPED_TRACE(static_cast<int>(mode));
        FileHook hook;
        ASSERT_TRUE(hook.load(repo, "target1", SeqIdQueryFunc(), mode));
        EXPECT_TRUE(hook.isLoaded());
        // With a guard folder and a readable state the guard is ready and its state is read at
        // load.
        EXPECT_TRUE(hook.guardReady());
        EXPECT_EQ(hook.guardState(), GUARD_STATE_WRITE_BEGIN);
        // Lookups go to the local guard: bucket 3 is stored, bucket 9 is not.
        EXPECT_EQ(hook.hasFileKey(BucketFile(3).getKey()), 1);
        EXPECT_EQ(hook.hasFileKey(BucketFile(9).getKey()), 0);
        bool counted = false;
        // counted reports that a guard gave the count; it is false with -1 when no guard answers,
        // as in the next test.
        EXPECT_EQ(hook.countByType(FILE_TYPE_VERSION_LIST, "photo", counted), 2);
        EXPECT_TRUE(counted);
        // The estimate equals the single upload-log record's size, 9.
        EXPECT_EQ(hook.getEstimateSize(), 9);
        EXPECT_TRUE(hook.flush());

        TargetFile file(std::string("keep"));
        // A path below repo/target1 becomes a target-file key holding the path relative to the
        // target folder, number -1, not temp.
        ASSERT_TRUE(hook.parseTargetFile(repo + "/target1/Pool/0/0/3.bucket", file));
        EXPECT_EQ(file.getKey(), FileKey(FILE_TYPE_TARGET_FILE, "Pool/0/0/3.bucket", -1));
        EXPECT_FALSE(file.isTemp());
        // Not below the target folder, or back out of it: no key.
        EngineLog log;
        EXPECT_FALSE(hook.parseTargetFile(repo + "/target2/Pool/x", file));
        EXPECT_FALSE(hook.parseTargetFile(repo + "/target1", file));
        EXPECT_FALSE(hook.parseTargetFile(repo + "/target1/../target2/x", file));
        EXPECT_TRUE(log.has("Error: invalid target file path ["));
        // Each refused path leaves the key as the last success set it.
        EXPECT_EQ(file.getKey(), FileKey(FILE_TYPE_TARGET_FILE, "Pool/0/0/3.bucket", -1));

        // An upload on a ready guard goes to the upload log, which refuses it.
        OVRE::Backup::FileInfo info("Pool/0/0/3.bucket");
        info.setChecksum("sum");
        EngineLog upload;
        // Only MODE_GUARD gets as far as the upload log's insert; the other two modes stop at the
        // mode check, and all three return false.
        EXPECT_FALSE(hook.onUpload(BucketFile(3).getKey(), info));
        if (mode == MODE_GUARD) {
            EXPECT_TRUE(upload.has("insert refused"));
        } else {
            EXPECT_TRUE(upload.has("Invalid file hook mode[" + std::to_string(static_cast<int>(mode)) + "]"));
        }
        // Rereading the state leaves it write-begin, so the refused upload did not move it.
        ASSERT_TRUE(hook.loadGuardState());
        EXPECT_EQ(hook.guardState(), GUARD_STATE_WRITE_BEGIN);

        EngineLog twice;
        // A loaded hook refuses a second load, even in another mode, until clear; clear unloads it
        // and the estimate drops to -1.
        EXPECT_FALSE(hook.load(repo, "target1", SeqIdQueryFunc(), MODE_NO_GUARD));
        EXPECT_TRUE(twice.has("Error: load twice"));
        hook.clear();
        EXPECT_FALSE(hook.isLoaded());
        EXPECT_EQ(hook.getEstimateSize(), -1);
    }
}

TEST_F(TargetGuardTest, AGuardedHookOnATargetWithoutAGuardPassesUploads)
{
    TargetLayout t;
    t.guard.folder = false;
    t.indexVersion = VersionFileLayout::of(0, 3, 2);
    write(t);
    FileHook hook;
    // Without a guard folder the load still succeeds, but the guard is not ready.
    ASSERT_TRUE(hook.load(repo, "target1", SeqIdQueryFunc(), MODE_GUARD));
    EXPECT_FALSE(hook.guardReady());
    // With no guard every key is reported present, and counts give -1 with counted false.
    EXPECT_EQ(hook.hasFileKey(PoolFile(1).getKey()), 1);
    bool counted = true;
    EXPECT_EQ(hook.countByType(FILE_TYPE_POOL_FILE, "", counted), -1);
    EXPECT_FALSE(counted);
    OVRE::Backup::FileInfo info("x");
    // Uploads pass for any key, and flushing creates no Guard folder.
    EXPECT_TRUE(hook.onUpload(PoolFile(1).getKey(), info));
    EXPECT_TRUE(hook.onUpload(PoolFile(2).getKey(), info));
    EXPECT_TRUE(hook.flush());
    EXPECT_FALSE(TestSupport::pathExists(repo + "/target1/Guard"));
}

TEST_F(TargetGuardTest, AGuardedLoadThatCannotReadTheStateLeavesTheHookUnloaded)
{
    const struct {
        const char* what;
        // config is the guard config text written as it stands, or none at all; line is the log
        // line its failure gives.
        std::optional<std::string> config;
        const char* line;
    } cases[] = {
        {"no config", std::nullopt, "failed to load guard config"},
        {"unknown state", std::string("{\"version\":1,\"state\":\"Ready\"}\n"), "Invalid state [Ready]"},
        {"version 2", std::string("{\"version\":2,\"state\":\"ready\"}\n"), "Invalid guard version[2]"},
        {"damaged config", std::string("\xff\xfe{\"state"), "failed to load guard config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetLayout t = guardedTarget();
        // Clearing version and state lets configText stand as the whole config.
        t.guard.version.reset();
        t.guard.state.reset();
        t.guard.configText = c.config;
        write(t);
        FileHook hook;
        EngineLog log;
        // Every case fails the load, logs its own line and then the getGuardState failure, and
        // leaves the hook unloaded.
        EXPECT_FALSE(hook.load(repo, "target1", SeqIdQueryFunc(), MODE_GUARD));
        EXPECT_TRUE(log.has(c.line)) << log.mine();
        EXPECT_TRUE(log.has("failed to getGuardState"));
        EXPECT_FALSE(hook.isLoaded());
        // An unloaded hook answers lookups with 1, as a hook on a target without a guard does.
        EXPECT_EQ(hook.hasFileKey(PoolFile(5).getKey()), 1);
        // Unloaded, it loads again.
        EXPECT_TRUE(hook.load(repo, "target1", SeqIdQueryFunc(), MODE_NO_GUARD));
    }
}
