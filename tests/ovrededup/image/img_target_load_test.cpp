// Loading writer-made targets: the format version variants, missing and
// damaged catalogue files, repeated loads and the repository handle.

#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_repository.h"
#include "ovrededup/image/img_target.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// Descriptors of this process open on files below the folder.
int openFilesBelow(const std::string& folder)
{
    // Counts entries of /proc/self/fd whose link target lies below the folder, which tells whether
    // a load left database files open.
    int count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (struct dirent* e = readdir(fds)) {
        // Zero-filled and one byte longer than readlink may write, so the link text always ends in
        // a NUL; "." and ".." fail readlink and are skipped.
        char target[PATH_MAX + 1] = {};
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        // The prefix is the folder plus a slash, so a sibling such as target10 is not counted for
        // target1, nor is the folder itself.
        if (readlink(link.c_str(), target, PATH_MAX) > 0 && std::string(target).rfind(folder + "/", 0) == 0) {
            ++count;
        }
    }
    closedir(fds);
    return count;
}

// Each test writes its targets into a fresh temporary repository; the process-wide error record is
// cleared before and after, so no code carries over between tests.
class TargetLoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImgErrorCode::clearError();
        repo = dir.path() + "/repo";
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    // Returns the written target's root folder below repo.
    std::string write(const TargetLayout& t) { return ImageWriter(repo).writeTarget(t); }

    // A copy of the current error record; its code and opt1, the path, are what the tests check.
    static ImgErrorCode::ErrorInfo record()
    {
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        return info;
    }

    TempDir dir;
    std::string repo;
};

}  // namespace

TEST_F(TargetLoadTest, ResultsAcrossVersionFilesAndCatalogueFiles)
{
    // One layout change and everything a load of it must show: return value, old-format flag,
    // error code, the path recorded below the target root, and a log line.
    struct Case {
        const char* what;
        void (*change)(TargetLayout&);
        int result;
        bool oldFormat;
        ImgErrorCode::Error code;
        const char* file;      // the record's path, below the target folder
        const char* logLine;   // one line the failure must log
    };
    // 0 loads, -1 refuses the content, -2 a file that cannot be opened. Version 0.3.x loads as new
    // format while 0.2.9 and 0.3.-1 load as old; 0.4.0 and 1.0.0 refuse with (1), -1.5.0 with (4);
    // a missing index_ver.json still loads.
    const Case cases[] = {
        {"0.3.0", [](TargetLayout&) {}, 0, false, ImgErrorCode::IMG_ERR_NONE, "", ""},
        {"0.3.5", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 3, 5); }, 0, false,
         ImgErrorCode::IMG_ERR_NONE, "", ""},
        {"0.2.9", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 2, 9); }, 0, true,
         ImgErrorCode::IMG_ERR_NONE, "", ""},
        {"0.3.-1", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 3, -1); }, 0, true,
         ImgErrorCode::IMG_ERR_NONE, "", ""},
        {"0.4.0", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 4, 0); }, -1, false,
         ImgErrorCode::IMG_ERR_NONE, "", "target version not support (1)"},
        {"1.0.0", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(1, 0, 0); }, -1, false,
         ImgErrorCode::IMG_ERR_NONE, "", "target version not support (1)"},
        {"-1.5.0", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(-1, 5, 0); }, -1, false,
         ImgErrorCode::IMG_ERR_NONE, "", "target version not support (4)"},
        {"0.3000000.0 wraps in 32 bits",
         [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 3000000, 0); }, -1, false,
         ImgErrorCode::IMG_ERR_NONE, "", "target version not support (1)"},
        {"target_ver.json missing", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::missing(); }, -2, false,
         ImgErrorCode::IMG_ERR_NOT_EXIST, "Config/target_ver.json", "is unloadable, has _pFuncSeqId[0]"},
        {"major \"x\"", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::raw("{\"major\":\"x\",\"minor\":3}\n"); },
         -1, false, ImgErrorCode::IMG_ERR_BAD_FILE, "Config/target_ver.json", "target DB version check failed"},
        {"major an array", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::raw("{\"major\":[0],\"minor\":3}"); },
         -1, false, ImgErrorCode::IMG_ERR_BAD_FILE, "Config/target_ver.json", "target DB version check failed"},
        {"an array", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::raw("[0,3,0]\n"); }, -1, false,
         ImgErrorCode::IMG_ERR_BAD_FILE, "Config/target_ver.json", "target DB version check failed"},
        {"no JSON", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::raw("0.3.0\n"); }, -1, false,
         ImgErrorCode::IMG_ERR_BAD_FILE, "Config/target_ver.json", "invalid target version in Target.Load"},
        {"empty target_ver.json", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::raw(""); }, -1, false,
         ImgErrorCode::IMG_ERR_BAD_FILE, "Config/target_ver.json", "target DB version check failed"},
        {"version_info.db missing", [](TargetLayout& t) { t.versionDb = DbFile::Missing; }, -2, false,
         ImgErrorCode::IMG_ERR_NOT_EXIST, "Config/version_info.db", "is unloadable"},
        {"target_info.db missing", [](TargetLayout& t) { t.targetDb = DbFile::Missing; }, -2, false,
         ImgErrorCode::IMG_ERR_NOT_EXIST, "Config/target_info.db", "is unloadable"},
        {"target_info.db empty", [](TargetLayout& t) { t.targetDb = DbFile::Empty; }, -2, false,
         ImgErrorCode::IMG_ERR_BAD_FILE, "Config/target_info.db", "is unloadable"},
        {"index_ver.json missing", [](TargetLayout& t) { t.indexVersion = VersionFileLayout::missing(); }, 0, false,
         ImgErrorCode::IMG_ERR_NONE, "", ""},
    };
    // Each case starts from a default layout, a clear error record and a fresh target object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImgErrorCode::clearError();
        TargetLayout t;
        c.change(t);
        const std::string root = write(t);
        LogTail log;
        ImgTarget target;
        EXPECT_EQ(target.Load(repo, "target1", true), c.result);
        EXPECT_EQ(target.isOldFormat(), c.oldFormat);
        EXPECT_EQ(record().code, c.code);
        // The recorded path is the absolute path of the failing file, or empty when nothing was
        // recorded.
        EXPECT_EQ(record().opt1, *c.file ? root + "/" + c.file : std::string());
        if (*c.logLine) {
            EXPECT_TRUE(log.has(c.logLine)) << log.mine();
        }
        // A -2 load logs the repository line naming both the target folder and the file it could
        // not read.
        if (c.result == -2) {
            // The target folder and the file it lacks, as paths.
            EXPECT_TRUE(log.has("repository " + root + " is unloadable, has _pFuncSeqId[0]: cannot read " + root +
                                "/" + c.file))
                << log.mine();
        }
        // Only a successful load keeps the target id; a failed one leaves it empty and closes
        // every file it opened below the root.
        if (c.result == 0) {
            EXPECT_EQ(target.TargetIDGet(), "target1");
        } else {
            EXPECT_EQ(target.TargetIDGet(), "");
            EXPECT_EQ(openFilesBelow(root), 0);
        }
    }
}

TEST_F(TargetLoadTest, InvalidTargetIdsFailBeforeTheDisk)
{
    // Empty, dot, dot-dot and slashed ids are refused with -1 before the repository path is
    // touched: the folder is never created and no error code is recorded.
    for (const char* id : {"", ".", "..", "a/b"}) {
        SCOPED_TRACE(id);
        LogTail log;
        ImgTarget target;
        EXPECT_EQ(target.Load(dir.path() + "/nowhere", id, true), -1);
        EXPECT_TRUE(log.has("Error: invalid input"));
        EXPECT_FALSE(pathExists(dir.path() + "/nowhere"));
        EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);
    }
}

TEST_F(TargetLoadTest, RepositoryPathLosesTrailingSlashes)
{
    write(TargetLayout());
    ImgTarget target;
    // Trailing slashes are stripped from the repository path, and the target path joins the
    // stripped path and the id.
    ASSERT_EQ(target.Load(repo + "///", "target1", true), 0);
    std::string path;
    ASSERT_EQ(target.PathGet(path), 0);
    EXPECT_EQ(path, repo);
    EXPECT_EQ(target.TargetAbsPathGet(), repo + "/target1");
}

TEST_F(TargetLoadTest, ReloadClosesTheFirstTargetAndAFailureEmptiesTheNames)
{
    TargetLayout first;
    first.info.name = "first";
    const std::string firstRoot = write(first);
    TargetLayout second;
    second.id = "target2";
    second.versionDb = DbFile::Missing;
    write(second);

    ImgTarget target;
    ASSERT_EQ(target.Load(repo, "target1", true), 0);
    // A loaded target holds two files open below its root.
    EXPECT_EQ(openFilesBelow(firstRoot), 2);
    // Loading another target first closes the loaded one; when that load fails with -2 the id,
    // path and name are all empty and NameGet gives -1.
    EXPECT_EQ(target.Load(repo, "target2", true), -2);
    EXPECT_EQ(openFilesBelow(firstRoot), 0);
    EXPECT_EQ(target.TargetIDGet(), "");
    EXPECT_EQ(target.TargetAbsPathGet(), "");
    std::string name;
    EXPECT_EQ(target.NameGet(name), -1);

    ASSERT_EQ(target.Load(repo, "target1", true), 0);
    ASSERT_EQ(target.NameGet(name), 0);
    EXPECT_EQ(name, "first");
    // Loading the loaded target again keeps two handles, not four.
    ASSERT_EQ(target.Load(repo, "target1", true), 0);
    EXPECT_EQ(openFilesBelow(firstRoot), 2);
}

TEST_F(TargetLoadTest, FreeAllClosesAndKeepsTheNames)
{
    ImgTarget never;
    // FreeAll on a target never loaded does nothing and returns 0.
    EXPECT_EQ(never.FreeAll(), 0);

    const std::string root = write(TargetLayout());
    ImgTarget target;
    ASSERT_EQ(target.Load(repo, "target1", true), 0);
    // FreeAll closes every file but keeps the target path; calls needing the databases then fail
    // with TARGET_ERR_GENERAL and log that the target is unloaded, and a second FreeAll still
    // returns 0.
    EXPECT_EQ(target.FreeAll(), 0);
    EXPECT_EQ(openFilesBelow(root), 0);
    EXPECT_EQ(target.TargetAbsPathGet(), root);
    LogTail log;
    VERSION_INFO info;
    ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_NONE;
    EXPECT_EQ(target.VersionInfoGet(1, info, err), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);
    EXPECT_TRUE(log.has("Error: the target is un-loaded"));
    EXPECT_EQ(target.FreeAll(), 0);
}

TEST_F(TargetLoadTest, WritingModeRefusesWhatItWouldChange)
{
    // A schema that already has what a writing loader adds loads as it is.
    const std::string root = write(TargetLayout());
    ImgTarget target;
    EXPECT_EQ(target.Load(repo, "target1", false), 0);

    // Without the locked column the read-only handle refuses the upgrade.
    TargetLayout old;
    old.id = "old";
    // The oldest version columns and no time index: the schema a writing load would have to
    // extend.
    old.versionColumns = VersionColumns::oldest();
    old.timeIndex = false;
    const std::string oldRoot = write(old);
    const std::string before = readFileBytes(oldRoot + "/Config/version_info.db");
    LogTail log;
    ImgTarget oldTarget;
    // The writing load fails with -1 at the locked column, leaves version_info.db byte for byte as
    // it was and clears the id.
    EXPECT_EQ(oldTarget.Load(repo, "old", false), -1);
    EXPECT_TRUE(log.has("failed to add/check column \"locked\" of \"version_info\""));
    EXPECT_EQ(readFileBytes(oldRoot + "/Config/version_info.db"), before);
    EXPECT_EQ(oldTarget.TargetIDGet(), "");
}

TEST_F(TargetLoadTest, ACloudCacheTargetLoadsOnlyThroughItsQueryFunction)
{
    TargetLayout t;
    t.cacheSeqId = 4;
    write(t);

    ImgTarget plain;
    // With cacheSeqId set, a load without a query function cannot find the databases: -2 and
    // NOT_EXIST.
    EXPECT_EQ(plain.Load(repo, "target1", true), -2);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NOT_EXIST);

    // Without a committed sequence id the cache refuses every lookup.
    ImgErrorCode::clearError();
    LogTail log;
    ImgTarget cached;
    // With the query function set the load still returns -2; the log shows _pFuncSeqId[1] and a
    // bad-parameter line with -1 and the version database path.
    cached.setSeqIdQueryFunc(repo, "target1");
    EXPECT_EQ(cached.Load(repo, "target1", true), -2);
    EXPECT_TRUE(log.has("is unloadable, has _pFuncSeqId[1]"));
    EXPECT_TRUE(log.has("BUG: bad parameter: [-1], [" + repo + "/target1/Config/version_info.db]"));
}

TEST_F(TargetLoadTest, IsImageTargetLooksAtTheTargetDatabase)
{
    write(TargetLayout());
    std::string path = "stale";
    // A null query function works for a plain target; success clears the out path from "stale" to
    // empty.
    EXPECT_TRUE(ImgTarget::IsImageTarget(nullptr, repo, "target1", path));
    EXPECT_EQ(path, "");

    TargetLayout empty;
    empty.id = "empty";
    empty.targetDb = DbFile::Empty;
    write(empty);
    // An empty target database is no image target and leaves the path empty.
    EXPECT_FALSE(ImgTarget::IsImageTarget(nullptr, repo, "empty", path));
    EXPECT_EQ(path, "");

    // Only a missing database fills the path, with the target_info.db that was looked for; the
    // overload without a path answers the same.
    EXPECT_FALSE(ImgTarget::IsImageTarget(nullptr, repo, "absent", path));
    EXPECT_EQ(path, repo + "/absent/Config/target_info.db");
    EXPECT_FALSE(ImgTarget::IsImageTarget(nullptr, repo, "absent"));

    TargetLayout cached;
    cached.id = "cached";
    cached.cacheSeqId = 3;
    write(cached);
    int calls = 0;
    // The function reports sequence id 3 and the real path with .3 added; IsImageTarget calls it
    // exactly once for the cached target.
    SeqIdQueryFunc func = [&calls](const std::string& p, std::string& real, bool&) {
        ++calls;
        real = p + ".3";
        return 3;
    };
    EXPECT_TRUE(ImgTarget::IsImageTarget(func, repo, "cached", path));
    EXPECT_EQ(calls, 1);
}

TEST_F(TargetLoadTest, RepositoryHandle)
{
    write(TargetLayout());
    writeFileBytes(dir.path() + "/plainfile", "x");

    ImgRepository::REPO_ERR err = ImgRepository::REPO_ERR_GENERAL;
    // IsExist gives 1 for a directory, even with trailing slashes, 0 for an absent path, both with
    // REPO_ERR_NONE, and -1 with REPO_ERR_NOT_DIR for a plain file.
    EXPECT_EQ(ImgRepository::IsExist(repo + "//", err), 1);
    EXPECT_EQ(err, ImgRepository::REPO_ERR_NONE);
    err = ImgRepository::REPO_ERR_GENERAL;
    EXPECT_EQ(ImgRepository::IsExist(dir.path() + "/absent", err), 0);
    EXPECT_EQ(err, ImgRepository::REPO_ERR_NONE);
    LogTail log;
    EXPECT_EQ(ImgRepository::IsExist(dir.path() + "/plainfile", err), -1);
    EXPECT_EQ(err, ImgRepository::REPO_ERR_NOT_DIR);
    EXPECT_TRUE(log.has("ImgRepositoryCheck: " + dir.path() + "/plainfile does exist, but it is not a directory"));

    ImgRepository repository;
    // Load accepts a path that need not exist and strips its trailing slashes.
    EXPECT_EQ(repository.Load("/vol/repo///"), 0);
    std::string path;
    repository.PathGet(path);
    EXPECT_EQ(path, "/vol/repo");

    ASSERT_EQ(repository.Load(repo + "/"), 0);
    ImgTarget target;
    // TargetGet loads through the repository path: 0 for a written target, -2 for an absent one;
    // FreeAll then empties the path.
    EXPECT_EQ(repository.TargetGet("target1", target, true), 0);
    EXPECT_EQ(target.TargetIDGet(), "target1");
    EXPECT_EQ(repository.TargetGet("absent", target, true), -2);
    repository.FreeAll();
    repository.PathGet(path);
    EXPECT_EQ(path, "");
}

TEST_F(TargetLoadTest, VersionKeysComeFromTheTargetsKeyDatabase)
{
    TargetLayout t;
    t.encrypted = true;
    t.versions = {VersionLayout::make(1, "Complete", 100), VersionLayout::make(2, "Complete", 200)};
    const std::string root = write(t);

    ImgTarget target;
    ASSERT_EQ(target.Load(repo, "target1", true), 0);
    EXPECT_EQ(openFilesBelow(root), 2);  // the key database waits for its first use
    VKeyPair pair;
    ASSERT_TRUE(target.getDistinctVKey(2, pair));
    EXPECT_EQ(pair.key.size(), 256u);  // RSA-wrapped
    EXPECT_EQ(pair.iv.size(), 256u);
    // The first key request opens the key database as a third file.
    EXPECT_EQ(openFilesBelow(root), 3);
    ASSERT_TRUE(target.getDistinctVKey(2, pair));
    EXPECT_TRUE(pair.empty());  // handed out once per target object
    bool hasIv = false;
    // checkVKeyDB gives 0 and reports that the key database stores IVs.
    EXPECT_EQ(target.checkVKeyDB(hasIv), 0);
    EXPECT_TRUE(hasIv);

    // FreeAll closes the key database along with the other two.
    EXPECT_EQ(target.FreeAll(), 0);
    EXPECT_EQ(openFilesBelow(root), 0);
}

TEST_F(TargetLoadTest, AWritingLoadThatFailsLeavesNothingOpen)
{
    // Each case: a layout change, and the log line, error code and path the failing writing load
    // must give.
    struct Case {
        const char* what;
        void (*change)(TargetLayout&);
        const char* logLine;
        ImgErrorCode::Error code;
        const char* file;  // the record's path, below the target folder
    };
    // A writing load skips the restore-only file checks, so a missing database
    // fails at its open; the read-only handles refuse the schema upgrade.
    const Case cases[] = {
        {"target_info.db missing", [](TargetLayout& t) { t.targetDb = DbFile::Missing; }, "target_info db open failed",
         ImgErrorCode::IMG_ERR_NOT_EXIST, "Config/target_info.db"},
        {"version_info.db missing", [](TargetLayout& t) { t.versionDb = DbFile::Missing; },
         "version_info db open failed", ImgErrorCode::IMG_ERR_NOT_EXIST, "Config/version_info.db"},
        {"no locked column", [](TargetLayout& t) { t.versionColumns = VersionColumns::oldest(); },
         "failed to add/check column \"locked\" of \"version_info\"", ImgErrorCode::IMG_ERR_PERMISSION,
         "Config/version_info.db"},
        {"no time index", [](TargetLayout& t) { t.timeIndex = false; }, "Error: creating time index",
         ImgErrorCode::IMG_ERR_NONE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The repository is removed and rewritten per case, so each starts with one good and one
        // failing target.
        TempDir::removeTree(repo);
        ImgErrorCode::clearError();
        const std::string goodRoot = write(TargetLayout());
        TargetLayout t;
        t.id = "failing";
        c.change(t);
        const std::string root = write(t);
        // A loaded target first: the failing load must close it too.
        ImgTarget target;
        ASSERT_EQ(target.Load(repo, "target1", true), 0);
        ImgErrorCode::clearError();
        LogTail log;
        // A writing load returns -1 in every case, records the case's code and path, clears the id
        // and leaves no file open under either root; the missing time index logs without recording
        // an error.
        EXPECT_EQ(target.Load(repo, "failing", false), -1);
        EXPECT_TRUE(log.has(c.logLine)) << log.mine();
        EXPECT_EQ(record().code, c.code);
        EXPECT_EQ(record().opt1, *c.file ? root + "/" + c.file : std::string());
        EXPECT_EQ(target.TargetIDGet(), "");
        EXPECT_EQ(openFilesBelow(goodRoot), 0);
        EXPECT_EQ(openFilesBelow(root), 0);
    }
}
