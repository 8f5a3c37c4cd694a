// Loading versions of writer-made targets: a complete version and every
// failure the writer can make, the row queries, the restore-only refusals,
// target-relative paths and the files a cached cloud image must have.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "ovrededup/cloud/restore_scheduler.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/image/relink.h"
#include "ovrededup/image/version.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

using namespace TestSupport;

namespace {

// Checks Version::Load, and the queries on a loaded version, against targets that ImageWriter
// writes into a temporary repository. The fixture writes either loadableTarget, or a fresh copy
// changed by one lambda, and load() runs Version::Load on "target1" read-only by default.
// ImgErrorCode is cleared before and after each test. Failure cases check the return value,
// getError and a log line read through LogTail, and that a failed load leaves the object unloaded.
// Other tests cover row queries on an old catalogue, restore-only refusals, intra-cite support,
// target-relative paths, enumVersionLoadLackFile, a bound cloud cache, RestoreSchedulerWriter init
// and guarded writing loads. kT0 is version 1's timestamp; versions 2 and 3 follow at +10 and +20.
const int64_t kT0 = 1700000000;

// Version 1 has every optional field set, so each row query has a value to read. Its diff size of
// 5000000000 is beyond the 32-bit int range, and it alone holds the "photo" share. Version 2 is
// Incomplete, and version 3 is Complete with has-suspend-dup set.
TargetLayout loadableTarget()
{
    TargetLayout t;
    t.indexFiles = IndexFilesLayout();
    VersionLayout v1 = VersionLayout::make(1, "Complete", kT0);
    v1.name = "first";
    v1.diffSize = 5000000000LL;
    v1.source = "host-a";
    v1.locked = true;
    v1.suspendHistory = "2,3";
    v1.statistics.unchChunkSize = 77;
    v1.shares = {ShareLayout::make("photo")};
    VersionLayout v2 = VersionLayout::make(2, "Incomplete", kT0 + 10);
    VersionLayout v3 = VersionLayout::make(3, "Complete", kT0 + 20);
    v3.hasSuspendDup = true;
    t.versions = {v1, v2, v3};
    return t;
}

class VersionLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImgErrorCode::clearError();
        repo = dir.path() + "/repo";
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    // Also keeps the written target folder in root for tests that read files inside it.
    std::string write(const TargetLayout& t) { return root = ImageWriter(repo).writeTarget(t); }
    // The loadable target with one change, written afresh.
    void writeChanged(const std::function<void(TargetLayout&)>& change)
    {
        TargetLayout t = loadableTarget();
        change(t);
        // The repository is removed first, so files a previous case wrote cannot survive into this
        // one. A case marking the version database Missing would otherwise find the old file.
        TempDir::removeTree(repo);
        write(t);
    }

    // Defaults: the target version check is done, and the load is read-only, not mirrored and with
    // a default TargetEnc.
    int load(int id, bool skipTargetVersionCheck = false, bool readOnly = true)
    {
        return version.Load(repo, "target1", id, IMG_REPO_NOT_MIRROR, TargetEnc(), skipTargetVersionCheck, readOnly);
    }

    TempDir dir;
    std::string repo;
    std::string root;
    Version version;
};

}  // namespace

TEST_F(VersionLoadTest, CompleteVersionLoadsAndAnswersItsRow)
{
    write(loadableTarget());
    ASSERT_EQ(load(1), 0);
    EXPECT_EQ(version.getError(), Version::VERSION_ERR_GENERAL);

    std::string text;
    EXPECT_EQ(version.StatusGet(text), 0);
    EXPECT_EQ(text, "Complete");
    EXPECT_EQ(version.VersionInfoGet("name", &text), 0);
    EXPECT_EQ(text, "first");
    EXPECT_EQ(version.VersionInfoGet("source", &text), 0);
    EXPECT_EQ(text, "host-a");
    EXPECT_EQ(version.VersionInfoGet("statistics", &text), 0);
    EXPECT_EQ(text, ImageWriter::statisticsText(loadableTarget().versions[0].statistics));
    EXPECT_EQ(version.SuspendHistoryGet(text), 0);
    EXPECT_EQ(text, "2,3");
    long long number = 0;
    EXPECT_EQ(version.VersionInfoGet("diff_size", &number), 0);
    EXPECT_EQ(number, 5000000000LL);
    EXPECT_EQ(version.VersionInfoGet("timestamp", &number), 0);
    EXPECT_EQ(number, kT0);
    EXPECT_EQ(version.VersionInfoGet("locked", &number), 0);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(version.VersionInfoGet("has_suspend_dup", &number), 0);
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(version.isSupportChunkIndexIntraCite());

    // An incomplete version loads too; its status says what it is.
    ASSERT_EQ(load(2), 0);
    EXPECT_EQ(version.StatusGet(text), 0);
    EXPECT_EQ(text, "Incomplete");
    EXPECT_EQ(version.VersionInfoGet("has_suspend_dup", &number), 0);
    EXPECT_EQ(number, 0);
    ASSERT_EQ(load(3), 0);
    EXPECT_EQ(version.VersionInfoGet("has_suspend_dup", &number), 0);
    EXPECT_EQ(number, 1);
}

TEST_F(VersionLoadTest, RowQueryFieldsOnAnOldCatalogue)
{
    TargetLayout t = loadableTarget();
    // The oldest column set lacks the newer fields, so the written values are cleared. The queries
    // below must still succeed and read 0 or empty, and the outputs are seeded with -5 and "x" to
    // prove they are written.
    t.versionColumns = VersionColumns::oldest();
    t.versions[0].locked = false;
    t.versions[0].suspendHistory.clear();
    t.versions[2].hasSuspendDup = false;
    write(t);
    ASSERT_EQ(load(1), 0);

    long long number = -5;
    EXPECT_EQ(version.VersionInfoGet("locked", &number), 0);
    EXPECT_EQ(number, 0);
    number = -5;
    EXPECT_EQ(version.VersionInfoGet("has_suspend_dup", &number), 0);
    EXPECT_EQ(number, 0);
    std::string text = "x";
    EXPECT_EQ(version.SuspendHistoryGet(text), 0);
    EXPECT_EQ(text, "");

    // "id" and "share_info" are refused as invalid input before any query runs. An unknown column,
    // and a field with extra SQL, both fail when the statement is prepared. The reload in the next
    // case still succeeds, so the table is intact.
    const struct {
        const char* field;
        Version::VersionError error;
        const char* line;
    } refused[] = {
        {"id", Version::VERSION_ERR_INVALID_INPUT, "Error: invalid query field id"},
        {"share_info", Version::VERSION_ERR_INVALID_INPUT, "Error: invalid query field share_info"},
        {"no_such_column", Version::VERSION_ERR_GENERAL, "Error: sqlite3_prepare_v2 for VersionInfoGeterror (1)"},
        {"name; DROP TABLE version_info", Version::VERSION_ERR_GENERAL, "VersionInfoGeterror"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.field);
        ASSERT_EQ(load(1), 0);
        LogTail log;
        EXPECT_EQ(version.VersionInfoGet(c.field, &text), -1);
        EXPECT_EQ(version.getError(), c.error);
        EXPECT_TRUE(log.has(c.line)) << log.mine();
    }
    LogTail log;
    // A null output pointer is refused as invalid input, with its own log line.
    EXPECT_EQ(version.VersionInfoGet("name", nullptr), -1);
    EXPECT_EQ(version.getError(), Version::VERSION_ERR_INVALID_INPUT);
    EXPECT_TRUE(log.has("Error: the value of VersionInfoGet is NULL"));
}

TEST_F(VersionLoadTest, FailuresTheWriterCanMake)
{
    struct Case {
        const char* what;
        std::function<void(TargetLayout&)> change;
        int versionId;
        Version::VersionError error;
        std::string line;
    };
    // An empty log line means only the return value and the error are checked, as for the negative
    // id.
    const std::vector<Case> cases = {
        {"negative version id", [](TargetLayout&) {}, -1, Version::VERSION_ERR_INVALID_INPUT, ""},
        {"missing version row", [](TargetLayout&) {}, 99, Version::VERSION_ERR_VERSION_INVALID,
         "Error: version 99 has been removed from version_info db"},
        {"missing version database", [](TargetLayout& t) { t.versionDb = DbFile::Missing; }, 1,
         Version::VERSION_ERR_BROKEN_DB, "'s version 1does not exist or has broken database"},
        {"damaged version database", [](TargetLayout& t) { t.versionDb = DbFile::Garbage; }, 1,
         Version::VERSION_ERR_GENERAL, "Error: sqlite3_prepare_v2 for VersionInfoGeterror"},
        {"target format 0.2.0", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 2, 0); }, 1,
         Version::VERSION_ERR_NOT_SUPPORTED, "target version not support (5)"},
        {"missing target format file", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::missing(); }, 1,
         Version::VERSION_ERR_NOT_SUPPORTED, "target version failed"},
        {"index format 1.0.0", [](TargetLayout& t) { t.indexVersion = VersionFileLayout::of(1, 0, 0); }, 1,
         Version::VERSION_ERR_NOT_SUPPORTED, "Error: the index version is not supported"},
        {"missing virtual-file index", [](TargetLayout& t) { t.indexFiles->virtualFileIndex = false; }, 1,
         Version::VERSION_ERR_VERSION_INVALID, "Error: loading file store failed"},
        {"missing chunk index", [](TargetLayout& t) { t.indexFiles->chunkIndex = false; }, 1,
         Version::VERSION_ERR_VERSION_INVALID, "Error: loading the chunk pool for target target1 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeChanged(c.change);
        // Cleared after writing, so only errors raised by the load are seen.
        ImgErrorCode::clearError();
        LogTail log;
        EXPECT_EQ(load(c.versionId), -1);
        EXPECT_EQ(version.getError(), c.error);
        if (!c.line.empty()) {
            EXPECT_TRUE(log.has(c.line)) << log.mine();
        }
        // Unloaded afterwards.
        std::string status;
        // StatusGet failing shows that a failed load leaves nothing loaded.
        EXPECT_EQ(version.StatusGet(status), -1);
    }
}

// RestoreSchedulerWriter::init loads the version. It reports a target or index format it refuses
// as RESULT_VERSION_NOT_SUPPORT, and other load failures such as a missing row or database as
// RESULT_ERROR.
TEST_F(VersionLoadTest, TheRestoreScheduleNamesAVersionFormatItCannotRead)
{
    using OVRE::Dedup::Cloud::Result;
    struct Case {
        const char* what;
        std::function<void(TargetLayout&)> change;
        int versionId;
        Result::RESULT expected;
    };
    const std::vector<Case> cases = {
        {"loadable", [](TargetLayout&) {}, 1, Result::RESULT_OK},
        {"index format 1.0.0", [](TargetLayout& t) { t.indexVersion = VersionFileLayout::of(1, 0, 0); }, 1,
         Result::RESULT_VERSION_NOT_SUPPORT},
        {"target format 0.2.0", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 2, 0); }, 1,
         Result::RESULT_VERSION_NOT_SUPPORT},
        {"missing version row", [](TargetLayout&) {}, 99, Result::RESULT_ERROR},
        {"missing version database", [](TargetLayout& t) { t.versionDb = DbFile::Missing; }, 1, Result::RESULT_ERROR},
    };
    const std::string cache = dir.path() + "/cache";
    makeDirs(cache);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeChanged(c.change);
        OVRE::Dedup::Cloud::SCHEDULE_CONTEXT ctx;
        ctx.repoPath = repo;
        ctx.targetId = "target1";
        ctx.versionId = c.versionId;
        ctx.cacheFolder = cache;
        // The version-lack query is set before init.
        OVRE::Dedup::Cloud::RestoreScheduler::RestoreSchedulerWriter writer;
        writer.setVersionLackQuery(OVRE::Dedup::Cloud::Relink::makeVersionLackQuery());
        EXPECT_EQ(writer.init(ctx, true).get(), c.expected);
    }
}

TEST_F(VersionLoadTest, RefusedIndexFormatLogsTwiceAndMissingIndexFormatPasses)
{
    TargetLayout t = loadableTarget();
    t.indexVersion = VersionFileLayout::of(1, 0, 0);
    write(t);
    LogTail log;
    // A refused index format logs both the target-version line and the index line.
    EXPECT_EQ(load(1), -1);
    EXPECT_TRUE(log.has("target1 target version not support (1)")) << log.mine();
    EXPECT_TRUE(log.has("Error: the index version is not supported"));

    // Without an index format file the load passes; only a present, refused format stops it.
    t.indexVersion = VersionFileLayout::missing();
    write(t);
    EXPECT_EQ(load(1), 0);

    // A target format that the version check refuses loads when the check is skipped.
    t.dbVersion = VersionFileLayout::of(0, 2, 0);
    write(t);
    EXPECT_EQ(load(1), -1);
    EXPECT_EQ(load(1, true), 0);
}

TEST_F(VersionLoadTest, ReloadReleasesAndAFailedLoadLeavesTheObjectUnloaded)
{
    write(loadableTarget());
    // Version 3 has no name, so the empty name after this load shows that version 1's row was
    // released.
    ASSERT_EQ(load(1), 0);
    ASSERT_EQ(load(3), 0);
    std::string name;
    EXPECT_EQ(version.VersionInfoGet("name", &name), 0);
    EXPECT_EQ(name, "");

    LogTail log;
    // The failed load unloads the object: queries and countAll fail, while FreeAll on the unloaded
    // object still returns 0.
    EXPECT_EQ(load(42), -1);
    EXPECT_EQ(version.VersionInfoGet("name", &name), -1);
    EXPECT_TRUE(log.has("Error: the version is un-loaded"));
    EXPECT_EQ(version.countAll("photo", false, false), -1);
    EXPECT_EQ(version.FreeAll(), 0);

    // Invalid pairs are refused before any file is looked at.
    EXPECT_EQ(version.Load(repo, "..", 1, IMG_REPO_NOT_MIRROR, TargetEnc(), false, true), -1);
    EXPECT_EQ(version.getError(), Version::VERSION_ERR_INVALID_INPUT);
    // A negative id is refused even for a repository that does not exist, which shows input is
    // checked before any file.
    EXPECT_EQ(version.Load(dir.path() + "/nowhere", "target1", -1, IMG_REPO_NOT_MIRROR, TargetEnc(), false, true),
              -1);
    EXPECT_EQ(version.getError(), Version::VERSION_ERR_INVALID_INPUT);
}

TEST_F(VersionLoadTest, RestoreOnlyRefusalsAndLoadsThatWouldWrite)
{
    write(loadableTarget());
    ASSERT_EQ(load(1), 0);
    IMG_LOCAL_DB_INFO db;
    db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    db.share = OVRE::Backup::ShareInfo("photo");
    std::list<DoneFileInfo> done;
    std::list<MiddleFileInfo> middle;
    bool more = true;
    bool exists = true;
    LogTail log;
    // A read-only load refuses the done-file and middle-file queries with -1.
    EXPECT_EQ(version.queryDoneFileInfo(&db, done, more), -1);
    EXPECT_EQ(version.queryMiddleFileInfo(db, middle), -1);
    EXPECT_EQ(version.existMiddleFileInfo(db, exists), -1);
    EXPECT_TRUE(log.has("Error: Version is opened for ResotreOnly"));

    // A load that is not read-only needs a guarded hook, which needs the
    // guard state this target's Guard folder lacks.
    const std::string before = readFileBytes(root + "/Config/version_info.db");
    LogTail log2;
    EXPECT_EQ(load(1, false, false), -1);
    EXPECT_TRUE(log2.has("failed to load FileHook"));
    EXPECT_EQ(readFileBytes(root + "/Config/version_info.db"), before);

    // A file list that does not exist cannot be counted.
    ASSERT_EQ(load(1), 0);
    LogTail log3;
    // Version 1 lists only "photo", so "music" has no list to open.
    EXPECT_EQ(version.countAll("music", false, false), -1);
    EXPECT_TRUE(log3.has("Error: opening DB for share(music) verId[1] failed"));
}

TEST_F(VersionLoadTest, IntraCitedChunkIndexNeedsBothTagColumns)
{
    TargetLayout t = loadableTarget();
    // A chunk index format of 1.0 makes the loaded version report intra-cite support.
    t.indexFiles->chunkIndexMajor = 1;
    t.indexFiles->chunkIndexMinor = 0;
    write(t);
    ASSERT_EQ(load(1), 0);
    EXPECT_TRUE(version.isSupportChunkIndexIntraCite());

    // With the tagDb column taken out of the catalogue, the same index no longer counts as
    // supported.
    t.versionColumns.tagDb = false;
    write(t);
    ASSERT_EQ(load(1), 0);
    EXPECT_FALSE(version.isSupportChunkIndexIntraCite());
}

TEST_F(VersionLoadTest, TargetRelativePaths)
{
    write(loadableTarget());
    ASSERT_EQ(load(1), 0);
    // Paths are compared as prefixes of the target folder. The folder itself, with or without a
    // trailing "/", maps to an empty path.
    const std::string target = repo + "/target1";
    EXPECT_EQ(version.getTargetRelativePath(target + "/Pool/vkey.db"), "Pool/vkey.db");
    EXPECT_EQ(version.getTargetRelativePath(target), "");
    EXPECT_EQ(version.getTargetRelativePath(target + "/"), "");
    EXPECT_EQ(version.getTargetRelativePath(target + "/x"), "x");
    // Prefixes only: a sibling target, or the root inside another path, is outside.
    EXPECT_EQ(version.getTargetRelativePath(target + "2/Pool/vkey.db"), "");
    EXPECT_EQ(version.getTargetRelativePath("/elsewhere" + target + "/Pool/vkey.db"), "");

    // Every kind of target file comes back as its target-relative path.
    const std::vector<std::shared_ptr<ImgGuard::TargetFile>> files = {
        std::make_shared<ImgGuard::TargetFile>(std::string("Config/target_info.db")),
        std::make_shared<ImgGuard::VersionList>("photo", 1),
        std::make_shared<ImgGuard::VirtualFile>(0),
        std::make_shared<ImgGuard::FileChunk>(3, ImgGuard::WHOLE_INDEX),
        std::make_shared<ImgGuard::ChunkIndex>(4096),
        std::make_shared<ImgGuard::BucketIndex>(5000),
        std::make_shared<ImgGuard::BucketFile>(5000),
        std::make_shared<ImgGuard::PoolFile>(9),
        std::make_shared<ImgGuard::VersionLogFile>(1),
    };
    // Each file kind's absolute path under repo and "target1" must map back to exactly its own
    // relative path.
    for (const auto& file : files) {
        SCOPED_TRACE(file->getKey().toString());
        ASSERT_FALSE(file->getPath().empty());
        EXPECT_EQ(version.getTargetRelativePath(file->getAbsPath(repo, "target1")), file->getPath());
    }
}

TEST_F(VersionLoadTest, FilesACachedCloudImageNeedsBeforeALoad)
{
    write(loadableTarget());
    // The set is replaced, not added to, so "stale" disappears when nothing is lacking.
    std::set<std::string> lack = {"stale"};
    EXPECT_EQ(Version::enumVersionLoadLackFile(repo, "target1", lack), 0);
    EXPECT_TRUE(lack.empty());

    TargetLayout bare = loadableTarget();
    // Without index files, the four files the load needs are reported as absolute paths under the
    // target.
    bare.indexFiles.reset();
    TempDir::removeTree(repo);
    write(bare);
    EXPECT_EQ(Version::enumVersionLoadLackFile(repo, "target1", lack), 0);
    const std::string target = repo + "/target1";
    EXPECT_EQ(lack, (std::set<std::string>{target + "/Config/virtual_file.index/0.idx",
                                           target + "/Pool/chunk_index/0.idx",
                                           target + "/Pool/file_pool/file_pool_map.db",
                                           target + "/Pool/file_pool/file_id.counter"}));

    // Deleting the catalogue adds it to the four index files, giving five.
    unlink((target + "/Config/version_info.db").c_str());
    EXPECT_EQ(Version::enumVersionLoadLackFile(repo, "target1", lack), 0);
    EXPECT_EQ(lack.count(target + "/Config/version_info.db"), 1u);
    EXPECT_EQ(lack.size(), 5u);

    LogTail log;
    // A target id that climbs out of the repository is refused with -1 and an invalid-input log
    // line.
    EXPECT_EQ(Version::enumVersionLoadLackFile(repo, "../x", lack), -1);
    EXPECT_TRUE(log.has("Error: invalid input"));
}

TEST_F(VersionLoadTest, ABoundCloudCacheMapsEveryFile)
{
    write(loadableTarget());
    // No committed sequence id is known for a plain target: every lookup through
    // the cache fails, so the load stops at the first file it looks for.
    version.setSeqIdQueryFunc(repo, "target1");
    EXPECT_EQ(load(1), -1);
    EXPECT_EQ(version.getError(), Version::VERSION_ERR_BROKEN_DB);
}

TEST_F(VersionLoadTest, AGuardedTargetLoadedForWritingIsStillRefused)
{
    // With a guard state to read the guarded hook loads; the file store then
    // refuses the writing load, and the target stays as written.
    TargetLayout t = loadableTarget();
    // A guard version and state let the guarded hook load, so the refusal below comes from the
    // file store instead.
    t.guard.version = 1;
    t.guard.state = "committed";
    write(t);
    // A snapshot of the whole target tree, compared after the refused load to show no file was
    // created, changed or removed.
    const auto before = snapshot(root);
    LogTail log;
    EXPECT_EQ(load(1, false, false), -1);
    EXPECT_FALSE(log.has("failed to load FileHook"));
    EXPECT_TRUE(log.has("Error: call recovery tool not for restore")) << log.mine();
    EXPECT_EQ(snapshot(root), before);
}
