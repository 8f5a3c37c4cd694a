// Every guard operation leaves the target exactly as written: after each one
// every file keeps its bytes, size and modification time, and no file appears
// (no SQLite journal, WAL or shared-memory file, no database created).

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <string>

#include "guard_fixture.h"
#include "ovrededup/guard/cloud_guard.h"
#include "ovrededup/guard/db_handle.h"
#include "ovrededup/guard/file_hook.h"
#include "ovrededup/guard/target_guard.h"
#include "support/tree_snapshot.h"

using namespace GuardTesting;
using namespace ImgGuard;
using TestSupport::DbFile;
using TestSupport::TargetLayout;

namespace {

// Pairs a label for the failure trace with a closure over the test's shared objects.
struct Operation {
    const char* name;
    std::function<void()> run;
};

// Fills in every guard database kind so each operation meets real data. The set includes dup
// copies, a dup bucket database without the mtime-nsec column, a cloud bucket database of garbage
// bytes, an upload log and an extra cloud "_det" file.
TargetLayout richGuardedTarget()
{
    TargetLayout t;
    t.guard.version = 1;
    t.guard.state = "ready";
    t.guardData.localFile = GuardDbLayout::with({rec(FILE_TYPE_TARGET_FILE, "Config/target_info.db", -1, 10),
                                               rec(FILE_TYPE_VERSION_LIST, "photo", 1, 20),
                                               rec(FILE_TYPE_POOL_FILE, "", 4, 30)});
    t.guardData.localBucket = GuardDbLayout::with({rec(FILE_TYPE_BUCKET_FILE, "", 3, 40)});
    t.guardData.localFileDup = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 4, 31)});
    t.guardData.localBucketDup = GuardDbLayout();
    t.guardData.localBucketDup->mtimeNsecColumn = false;
    t.guardData.cloudFile[0] = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 4, 30)});
    t.guardData.cloudBucket[0] = GuardDbLayout::with({rec(FILE_TYPE_BUCKET_INDEX, "", 3, 5)});
    t.guardData.cloudBucket[1] = GuardDbLayout();
    t.guardData.cloudBucket[1].file = DbFile::Garbage;
    t.guardData.uploadLog = GuardDbLayout::with({rec(FILE_TYPE_POOL_FILE, "", 4, 30)});
    t.guardData.cloudOther["0_file.db_det"] = GuardDbLayout();
    return t;
}

}  // namespace

TEST_F(GuardDataTest, NoGuardOperationChangesTheTarget)
{
    write(richGuardedTarget());
    const std::string r = repo;
    const std::string id = "target1";
    const FileKey pool(FILE_TYPE_POOL_FILE, "", 4);
    const FileKey bucket(FILE_TYPE_BUCKET_FILE, "", 3);
    // far (idx 20000) and the later 1<<50 key ask for indexes far past any record in the cloud
    // databases.
    const FileKey far(FILE_TYPE_BUCKET_FILE, "", 20000);
    OVRE::Backup::FileInfo info("Pool/file_pool/4.file");
    info.setSize(30);
    info.setChecksum("sum");

    DbHandle handle;
    // local and localDup differ only in the last constructor argument, and the dup size and dup
    // lookups below go through localDup.
    TargetGuard local(r, id, SeqIdQueryFunc(), false, false);
    TargetGuard localDup(r, id, SeqIdQueryFunc(), false, true);
    CloudGuard cloud(r, id, SeqIdQueryFunc(), false, false);
    CloudGuard cloudWriting(r, id, SeqIdQueryFunc(), false, false);
    // cloudWriting is switched to transaction mode before any operation, so its getDbHandle and
    // flush run in that mode.
    cloudWriting.setTransactionMode();
    FileHook hook;
    FileHook noGuard;
    long long n = 0;
    bool flag = false;
    std::list<DbRecord> records;
    std::list<BadRecord> bad;
    std::list<std::string> paths;
    TargetFile file(std::string("x"));
    const timespec t{1, 2};

    // The steps run in this order and share handle, hook, noGuard and the output lists. So handle
    // init comes before the other handle calls, the hook loads are followed by the queries and
    // upload, and flush and clear come last.
    const Operation operations[] = {
        {"handle init", [&] { handle.init(SeqIdQueryFunc(), guardPath("local_file.db"), false, false, false); }},
        {"handle init creating",
         [&] {
             DbHandle h;
             // Init with the creating flag set on "cloud/9_file.db", which the layout never
             // writes, must still leave no new file behind.
             h.init(SeqIdQueryFunc(), guardPath("cloud/9_file.db"), true, false, false);
         }},
        {"handle get",
         [&] {
             FileStatus s;
             handle.get(pool, s);
         }},
        {"handle lists",
         [&] {
             handle.listByStatus(FILE_STATUS_NONE, 0, -1, records);
             handle.listByType(FILE_TYPE_POOL_FILE, 0, -1, true, records);
         }},
        {"handle counts",
         [&] {
             handle.countByType(FILE_TYPE_POOL_FILE);
             handle.countByStatus(FILE_STATUS_NONE);
             handle.countByFileKey(pool);
             handle.getSizeByType(FILE_TYPE_POOL_FILE);
             handle.getSizeByTypeIdx(FILE_TYPE_POOL_FILE, 4);
             handle.getRangeSizeByType(FILE_TYPE_POOL_FILE, "", 0);
             handle.countAllType(n);
             handle.getAllTypeSize(n);
             handle.findIdx(FILE_TYPE_POOL_FILE, "", 0, 0, n);
         }},
        {"handle writers",
         [&] {
             // The writer calls on the same handle are held to the same rule: table creation,
             // inserts, updates, deletes and a transaction must not change a byte or a
             // modification time.
             handle.createTable(false);
             handle.insert(FileKey(FILE_TYPE_POOL_FILE, "", 5), t, 1, "c", FILE_STATUS_UPLOADED, CheckStatus());
             handle.update(pool, FILE_STATUS_DELETED);
             handle.update(pool, t, 1, "c", FILE_STATUS_UPLOADED);
             handle.update(pool, t, 1);
             handle.detectUpdate(pool, 5L);
             handle.detectUpdate(pool, t, "c", FILE_STATUS_UPLOADED, 5L);
             handle.del(pool);
             handle.beginTransaction();
             handle.endTransaction();
         }},
        {"handle flush", [&] { handle.flush(); }},
        {"check by db",
         [&] { DbHandle::checkByDb(guardPath("local_file.db"), guardPath("local_file.db_dup"), true, bad); }},
        {"local queries",
         [&] {
             local.hasFileKey(pool);
             local.checkFileSize(bucket, 40);
             local.countByType(FILE_TYPE_VERSION_LIST, "photo");
             local.createTable(DB_BUCKET);
             local.getTargetSize({FileKey(FILE_TYPE_POOL_FILE, "", -1)}, n);
             localDup.getTargetDupSize({FileKey(FILE_TYPE_POOL_FILE, "", 4)}, n);
             localDup.hasFileKey(bucket);
             local.flush();
             localDup.flush();
         }},
        {"guard sizes",
         [&] {
             get_guard_size(r, id, false, n);
             get_guard_size(r, id, true, n);
             getTargetSize(r, id, false, true, 1, n, flag);
             getTargetSize(r, id, true, true, 1, n, flag);
         }},
        {"cloud lookups",
         [&] {
             cloud.getFileSize(pool, flag, n);
             cloud.getFileSize(bucket, flag, n);
             cloud.getFileSize(far, flag, n);
             cloud.getFileSize(FileKey(FILE_TYPE_POOL_FILE, "", 1LL << 50), flag, n);
             cloud.getMirrorList();
             cloud.getEstimateSize();
         }},
        {"cloud log entries",
         [&] {
             cloud.logUpload(pool, info);
             cloud.logDelete(pool);
             cloud.logRebuild(pool, 3, FILE_STATUS_UPLOADED);
         }},
        {"cloud transaction mode", [&] { cloudWriting.getDbHandle(DB_FILE, 4); }},
        {"cloud flush",
         [&] {
             cloud.flush();
             cloudWriting.flush();
         }},
        {"cloud listings",
         [&] {
             CloudGuard::getDBList(r, id, paths);
             CloudGuard::getDBListByType(r, id, DB_BUCKET, paths);
             CloudGuard::getDBListByVersionType(r, id, CloudGuard::LAST_VERSION, DB_FILE, paths);
             CloudGuard::getMaxDbId(r, id, DB_FILE, n);
             CloudGuard::getTargetSize(r, id, n);
             list_cloud_db(guardPath("cloud"), ".log", paths);
             get_cloud_size(guardPath("cloud/temp.log"), n);
         }},
        {"guard state",
         [&] {
             GuardState state;
             getGuardState(r, id, flag, state);
             isGuardReady(r, id, flag);
         }},
        {"hook load",
         [&] {
             // The hook loads in MODE_GUARD against real guard data, while noGuard loads the same
             // target in no-guard mode for comparison.
             hook.load(r, id, SeqIdQueryFunc(), MODE_GUARD);
             noGuard.load(r, id, SeqIdQueryFunc(), MODE_NO_GUARD);
         }},
        {"hook queries",
         [&] {
             hook.loadGuardState();
             hook.hasFileKey(pool);
             hook.countByType(FILE_TYPE_POOL_FILE, "", flag);
             hook.parseTargetFile(r + "/target1/Pool/file_pool/4.file", file);
             hook.getEstimateSize();
             noGuard.hasFileKey(pool);
         }},
        {"hook upload",
         [&] {
             hook.onUpload(pool, info);
             noGuard.onUpload(pool, info);
         }},
        {"hook flush and clear",
         [&] {
             hook.flush();
             hook.clear();
             noGuard.clear();
         }},
    };

    // The snapshot is taken once, before any step. Each step is compared with that original state,
    // not with the step before it, so a change at any point fails every later comparison too. The
    // name check then catches SQLite journal, WAL or shared-memory files left behind.
    const std::map<std::string, TestSupport::FileState> before = TestSupport::snapshot(dir.path());
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        op.run();
        const auto after = TestSupport::snapshot(dir.path());
        EXPECT_EQ(after, before);
        for (const auto& entry : after) {
            EXPECT_FALSE(TestSupport::isSqliteSideFile(entry.first)) << entry.first;
        }
    }
}
