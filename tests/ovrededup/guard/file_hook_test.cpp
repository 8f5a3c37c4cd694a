// The guard front in the mode without a guard that every restore-only load
// uses, and the reading of a target's guard state from writer-made targets.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/guard/file_hook.h"
#include "ovrededup/guard/guard_state.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "../core/engine_log.h"

using namespace TestSupport;
using namespace ImgGuard;

namespace {

// Clearing the engine's recorded error in both SetUp and TearDown keeps one test's failure from
// showing up in another test's checks. repo only names a folder under the temp dir; nothing exists
// there until write runs.
class GuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImgErrorCode::clearError();
        repo = dir.path() + "/repo";
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    // The image writer builds the target on disk under repo, and the tests then read it back under
    // the id "target1".
    std::string write(const TargetLayout& t) { return ImageWriter(repo).writeTarget(t); }

    TempDir dir;
    std::string repo;
};

}  // namespace

// In no-guard mode load succeeds without reading anything. Afterwards every key counts as present
// (1), counting reports -1 with the counted flag cleared, and flush and onUpload succeed.
// parseTargetFile is the exception: it still fails as "not loaded" even though isLoaded is true.
TEST_F(GuardTest, NoGuardModeAnswersAsAnUnguardedTarget)
{
    FileHook hook;
    EXPECT_FALSE(hook.isLoaded());
    // Nothing on disk is looked at: the repository does not even exist.
    ASSERT_TRUE(hook.load(dir.path() + "/nowhere", "target1", SeqIdQueryFunc(), MODE_NO_GUARD));
    EXPECT_TRUE(hook.isLoaded());
    EXPECT_EQ(hook.hasFileKey(FileKey(FILE_TYPE_BUCKET_FILE, "", 3)), 1);
    bool counted = true;
    // counted starts true so the check shows that countByType actively clears it.
    EXPECT_EQ(hook.countByType(FILE_TYPE_BUCKET_FILE, "", counted), -1);
    EXPECT_FALSE(counted);
    EXPECT_TRUE(hook.flush());
    EXPECT_TRUE(hook.onUpload(FileKey(FILE_TYPE_TARGET_FILE, "Config/x", -1), OVRE::Backup::FileInfo("x")));

    EngineLog log;
    // The file starts with the name "keep" so the key check proves the failed parse left it
    // untouched.
    TargetFile file(std::string("keep"));
    EXPECT_FALSE(hook.parseTargetFile(dir.path() + "/nowhere/target1/Config/x", file));
    EXPECT_TRUE(log.has("Error: FileHook is not loaded"));
    EXPECT_EQ(file.getKey(), FileKey(FILE_TYPE_TARGET_FILE, "keep", -1));

    // A second load keeps the first.
    EXPECT_FALSE(hook.load(repo, "other", SeqIdQueryFunc(), MODE_NO_GUARD));
    EXPECT_TRUE(log.has("Error: load twice"));
    EXPECT_TRUE(hook.isLoaded());

    // Once clear resets the hook, a new load is allowed again, even with a repository path that
    // does not exist.
    hook.clear();
    EXPECT_FALSE(hook.isLoaded());
    EXPECT_TRUE(hook.load(repo, "target1", SeqIdQueryFunc(), MODE_NO_GUARD));
}

// Whatever mode is requested, the failed load leaves the hook in mode 0. That is why onUpload
// reports "mode[0]" on every pass, and only MODE_NONE logs its own refusal.
TEST_F(GuardTest, OtherModesAreRefusedAndLeaveTheHookUnloaded)
{
    // The target has a Guard folder but no config.json: no guard state to read.
    write(TargetLayout());
    for (HookMode mode : {MODE_NONE, MODE_GUARD, MODE_GUARD_2, MODE_GUARD_3}) {
        SCOPED_TRACE(static_cast<int>(mode));
        FileHook hook;
        EngineLog log;
        EXPECT_FALSE(hook.load(repo, "target1", SeqIdQueryFunc(), mode));
        EXPECT_FALSE(hook.isLoaded());
        if (mode == MODE_NONE) {
            EXPECT_TRUE(log.has("Invalid file hook mode[MODE_NONE]"));
        }
        EXPECT_FALSE(hook.onUpload(FileKey(), OVRE::Backup::FileInfo()));
        EXPECT_TRUE(log.has("Invalid file hook mode[0]"));
    }
}

// With the Guard folder present the target is ready even with index format 0.3.0. Without the
// folder, readiness starts at 0.3.3, so 0.3.2 is not ready and 0.3.3 and 1.0.0 are. A missing
// index file is not ready, but the call itself still succeeds.
TEST_F(GuardTest, GuardReadinessByFolderAndIndexFormat)
{
    const struct {
        const char* what;
        bool folder;
        VersionFileLayout indexVersion;
        bool ready;
    } cases[] = {
        {"folder", true, VersionFileLayout::of(0, 3, 0), true},
        {"no folder, index 0.3.2", false, VersionFileLayout::of(0, 3, 2), false},
        {"no folder, index 0.3.3", false, VersionFileLayout::of(0, 3, 3), true},
        {"no folder, index 1.0.0", false, VersionFileLayout::of(1, 0, 0), true},
        {"no folder, no index format", false, VersionFileLayout::missing(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetLayout t;
        t.guard.folder = c.folder;
        t.indexVersion = c.indexVersion;
        write(t);
        // ready starts opposite to the expected answer, so the check proves isGuardReady wrote it.
        bool ready = !c.ready;
        EXPECT_TRUE(isGuardReady(repo, "target1", ready));
        EXPECT_EQ(ready, c.ready);
    }
    // An index file that cannot be parsed makes the call fail, and it must still leave ready
    // false.
    TargetLayout t;
    t.guard.folder = false;
    t.indexVersion = VersionFileLayout::raw("not json\n");
    write(t);
    EngineLog log;
    bool ready = true;
    EXPECT_FALSE(isGuardReady(repo, "target1", ready));
    EXPECT_FALSE(ready);
    EXPECT_TRUE(log.has("failed to check index_ver.json"));
}

// Version 0, 1 or missing is accepted and 2 is refused. State names are matched case-sensitively,
// so "Ready" fails. A version given as the text "1" is read as a number, while an array makes the
// whole config fail to load.
TEST_F(GuardTest, GuardStateFromTheConfigFile)
{
    const struct {
        const char* what;
        GuardLayout guard;
        bool ok;
        GuardState state;
        const char* line;
    } cases[] = {
        {"write-begin, version 1", GuardLayout{true, 1, std::string("write-begin"), {}}, true,
         GUARD_STATE_WRITE_BEGIN, nullptr},
        {"committed", GuardLayout{true, 0, std::string("committed"), {}}, true, GUARD_STATE_COMMITTED, nullptr},
        {"save-begin", GuardLayout{true, {}, std::string("save-begin"), {}}, true, GUARD_STATE_SAVE_BEGIN, nullptr},
        {"ready", GuardLayout{true, 1, std::string("ready"), {}}, true, GUARD_STATE_READY, nullptr},
        {"version 2", GuardLayout{true, 2, std::string("ready"), {}}, false, GUARD_STATE_COMMITTED,
         "Invalid guard version[2]"},
        {"state text in another case", GuardLayout{true, 1, std::string("Ready"), {}}, false, GUARD_STATE_COMMITTED,
         "Invalid state [Ready]"},
        {"no state", GuardLayout{true, 1, {}, {}}, false, GUARD_STATE_COMMITTED, "Invalid state []"},
        {"no config file", GuardLayout{true, {}, {}, {}}, false, GUARD_STATE_COMMITTED, "failed to load guard config"},
        {"config not JSON", GuardLayout{true, {}, {}, std::string("{\"state\":")}, false, GUARD_STATE_COMMITTED,
         "failed to load guard config"},
        {"version as text", GuardLayout{true, {}, {}, std::string("{\"version\":\"1\",\"state\":\"ready\"}\n")},
         true, GUARD_STATE_READY, nullptr},
        {"version that is no number", GuardLayout{true, {}, {}, std::string("{\"version\":[1],\"state\":\"ready\"}\n")},
         false, GUARD_STATE_COMMITTED, "failed to load guard config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetLayout t;
        t.guard = c.guard;
        write(t);
        EngineLog log;
        bool ready = false;
        GuardState state = GUARD_STATE_COMMITTED;
        EXPECT_EQ(getGuardState(repo, "target1", ready, state), c.ok);
        // Every case writes the Guard folder, so ready comes out true even when the config is
        // refused; readiness is settled before the config is read.
        EXPECT_TRUE(ready);
        if (c.ok) {
            EXPECT_EQ(state, c.state);
        } else {
            EXPECT_TRUE(log.has(c.line)) << log.mine();
        }
    }

    // A target without a guard needs no config: the state stays as it was.
    TargetLayout t;
    t.guard.folder = false;
    t.indexVersion = VersionFileLayout::of(0, 3, 2);
    write(t);
    bool ready = true;
    GuardState state = GUARD_STATE_WRITE_BEGIN;
    EXPECT_TRUE(getGuardState(repo, "target1", ready, state));
    EXPECT_FALSE(ready);
    EXPECT_EQ(state, GUARD_STATE_WRITE_BEGIN);
}

// With no arguments the helpers give paths relative to the target. A trailing slash on the repo is
// not doubled. A target of ".." or one holding a slash gives "" for the folder and for the
// databases under it.
TEST(GuardPaths, FoldersAndDatabases)
{
    EXPECT_EQ(RepoGuardPath(), "Guard");
    EXPECT_EQ(CloudGuardPath(), "Guard/cloud");
    EXPECT_EQ(RepoGuardPath("/r/", "t"), "/r/t/Guard");
    EXPECT_EQ(CloudGuardPath("/r", "t"), "/r/t/Guard/cloud");
    EXPECT_EQ(LocalFileDbPath("/r", "t", false), "/r/t/Guard/local_file.db");
    EXPECT_EQ(LocalFileDbPath("/r", "t", true), "/r/t/Guard/local_file.db_dup");
    EXPECT_EQ(LocalBucketDbPath("/r", "t", true), "/r/t/Guard/local_bucket.db_dup");
    EXPECT_EQ(LocalFileDetectDbPath("/r", "t"), "/r/t/Guard/local_file.db_det");
    EXPECT_EQ(LocalBucketDetectDbPath("/r", "t"), "/r/t/Guard/local_bucket.db_det");
    EXPECT_EQ(RepoGuardPath("/r", ".."), "");
    EXPECT_EQ(LocalFileDbPath("/r", "a/b", false), "");
}
