// Whether the newest version of a writer-made target can be resumed.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "ovrededup/image/img_target.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// Checks ImgTarget::isResumable on targets that ImageWriter writes into a fresh repository. For
// each case, runIsResumable writes the version rows and the target status, loads the target, and
// only then asks whether and which version can be resumed. The cases show that only the version
// with the highest id is looked at. The has-suspend-dup flag makes an Incomplete, Cancel, Failure
// or Nodup-Suspend version resumable even under statuses such as restoring, deleting or unknown. A
// Suspend version without the flag depends on the target status, and status words match with
// letter case. The last two tests take away the status row or the version table and expect -1 with
// both outputs left as they were.
VersionLayout version(int id, const std::string& status, bool suspendDup = false)
{
    // The timestamp is kTimeBase plus id times kVersionTimeStep, so a higher id is also newer in
    // time; only rows built by hand, as in the last case of the first test, break that link.
    VersionLayout v = VersionLayout::make(id, status, kTimeBase + id * kVersionTimeStep);
    v.hasSuspendDup = suspendDup;
    return v;
}

// One scenario: the versions written in id order, the target's status, and the expected outputs,
// where versionId is -1 whenever the version is not resumable.
struct ResumeCase {
    const char* what;
    std::vector<VersionLayout> versions;
    std::string targetStatus;
    bool resumable;
    int versionId;
};

// Returns -2 when the written target does not load, so a caller expecting 0 fails in a way that is
// told apart from isResumable's own -1.
int runIsResumable(const TargetLayout& desc, const std::string& repo, bool& resumable, int& versionId)
{
    ImageWriter writer(repo);
    writer.writeTarget(desc);
    ImgTarget target;
    if (target.Load(repo, desc.id, true) != 0) {
        ADD_FAILURE() << "the writer's target does not load";
        return -2;
    }
    return target.isResumable(resumable, versionId);
}

}  // namespace

TEST(TargetResumable, NewestVersionAndTargetStatus)
{
    // In the last case version 2 has the much later timestamp, yet version 7 wins because the
    // choice goes by id.
    const ResumeCase cases[] = {
        {"no versions", {}, "restoring", false, -1},
        {"incomplete with its duplicate data", {version(1, "Complete"), version(4, "Incomplete", true)}, "restoring",
         true, 4},
        {"incomplete without", {version(4, "Incomplete")}, "ready", false, -1},
        {"cancelled with its duplicate data", {version(2, "Cancel", true)}, "deleting", true, 2},
        {"failed with its duplicate data", {version(2, "Failure", true)}, "unknown", true, 2},
        {"complete with the flag", {version(2, "Complete", true)}, "ready", false, -1},
        {"suspended, ready target", {version(3, "Suspend")}, "ready", true, 3},
        {"suspended, restoring target", {version(3, "Suspend")}, "restoring", false, -1},
        {"suspended, empty status reads ready", {version(3, "Suspend")}, "", true, 3},
        {"suspended, marked for unlink", {version(3, "Suspend")}, "mark-unlink", true, 3},
        {"suspended, occupied", {version(3, "Suspend")}, "occupy", true, 3},
        {"suspended, backup rolling back", {version(3, "Suspend")}, "backup-rolling-back", true, 3},
        {"suspended, backup save point", {version(3, "Suspend")}, "backup-save-point", true, 3},
        {"suspended, backing up", {version(3, "Suspend")}, "backing-up", false, -1},
        {"suspended, broken target", {version(3, "Suspend")}, "bad-vf-count", false, -1},
        {"no-dup suspended, ready target", {version(3, "Nodup-Suspend")}, "ready", true, 3},
        {"suspended with its duplicate data, restoring", {version(3, "Nodup-Suspend", true)}, "restoring", true, 3},
        {"letter case counts", {version(3, "suspend")}, "ready", false, -1},
        {"letter case counts with the flag", {version(3, "SUSPEND", true)}, "ready", false, -1},
        {"only the newest counts", {version(3, "Suspend", true), version(5, "Complete")}, "ready", false, -1},
        {"the newest by id, not by time",
         {VersionLayout::make(2, "Complete", kTimeBase + 999999), VersionLayout::make(7, "Suspend", kTimeBase)}, "ready",
         true, 7},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TargetLayout desc;
        desc.versions = c.versions;
        desc.info.status = c.targetStatus;
        // The outputs start out wrong on purpose: opposite to the expected flag and 12345 for the
        // id, so a call that never writes them fails the checks.
        bool resumable = !c.resumable;
        int versionId = 12345;
        // Each case gets its own TempDir, so no target from an earlier case is in the repository.
        ASSERT_EQ(runIsResumable(desc, dir.path() + "/repo", resumable, versionId), 0);
        EXPECT_EQ(resumable, c.resumable);
        EXPECT_EQ(versionId, c.versionId);
    }
}

TEST(TargetResumable, UnreadableStatusFailsUnlessTheFlagDecides)
{
    struct Case {
        const char* what;
        std::vector<VersionLayout> versions;
        int result;
    };
    // With no status row, reading the status fails with -1 except where there is nothing to read
    // it for. That happens with no versions, or with a flagged resumable version. A flagged
    // Complete version is not resumable, so the status is still read.
    const Case cases[] = {
        {"no versions: the status is not read", {}, 0},
        {"the flag decides for resuming: not read", {version(3, "Suspend", true)}, 0},
        {"the flag decides against resuming: still read", {version(3, "Complete", true)}, -1},
        {"a suspended version needs the status", {version(3, "Suspend")}, -1},
        {"a complete version", {version(3, "Complete")}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TargetLayout desc;
        desc.versions = c.versions;
        desc.info.hasRow = false;  // target_info without its row: the status cannot be read
        bool resumable = true;
        int versionId = 12345;
        LogTail log;
        ASSERT_EQ(runIsResumable(desc, dir.path() + "/repo", resumable, versionId), c.result);
        // Only failing cases check the log and the outputs; for the cases returning 0 the outputs
        // are not compared.
        if (c.result < 0) {
            EXPECT_TRUE(log.has("Error: failed to get status \n")) << log.mine();
            EXPECT_TRUE(log.has("target_version_resume.cpp:")) << log.mine();
            EXPECT_TRUE(resumable) << "outputs untouched on failure";
            EXPECT_EQ(versionId, 12345);
        }
    }
}

TEST(TargetResumable, UnreadableVersionTableFails)
{
    TempDir dir;
    const std::string repo = dir.path() + "/repo";
    TargetLayout desc;
    desc.versions = {version(3, "Suspend")};
    ImageWriter writer(repo);
    // writeTarget returns the target's folder, which is where the catalogue file lives.
    const std::string folder = writer.writeTarget(desc);
    ImgTarget target;
    ASSERT_EQ(target.Load(repo, desc.id, true), 0);
    // The catalogue loses its table behind the loaded target's back.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/Config/version_info.db").c_str(), &db), SQLITE_OK);
    // The table is dropped after Load succeeded, so the -1 below comes from isResumable's own read
    // of the last version.
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE version_info;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    bool resumable = true;
    int versionId = 12345;
    LogTail log;
    EXPECT_EQ(target.isResumable(resumable, versionId), -1);
    EXPECT_TRUE(log.has("Error: get last version failed")) << log.mine();
    EXPECT_TRUE(resumable);
    EXPECT_EQ(versionId, 12345);
}
