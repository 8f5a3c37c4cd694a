// What a target's status admits: restores from a version, status changes, and
// the status writers that refuse, on writer-made targets.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <list>
#include <string>

#include "ovrededup/image/img_target.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

using Err = ImgTarget::TARGET_ERR;

// Version ids of the default layout. kLowerCase's status is "complete" in lower case, and kMissing
// is an id no layout ever writes.
const int kComplete = 1;
const int kIncomplete = 2;
const int kLowerCase = 3;
const int kMissing = 99;

// Each case writes its target under its own temporary repository and keeps the loaded ImgTarget
// for the checks.
class TargetStatusChangeTest : public ::testing::Test {
protected:
    // Loads a writer-made target; versions default to one of each kind the rules tell apart.
    void load(TargetLayout desc)
    {
        // An empty version list is replaced by the three kinds the admission rules tell apart:
        // "Complete", "Incomplete" and lower-case "complete".
        if (desc.versions.empty()) {
            desc.versions = {VersionLayout::make(kComplete, "Complete", kTimeBase),
                             VersionLayout::make(kIncomplete, "Incomplete", kTimeBase + 10),
                             VersionLayout::make(kLowerCase, "complete", kTimeBase + 20)};
        }
        repo_ = dir_.path() + "/repo";
        ImageWriter writer(repo_);
        targetPath_ = writer.writeTarget(desc);
        // Load must return 0; when the assertion fails, only this helper returns, and the case
        // goes on with an unloaded target.
        ASSERT_EQ(target_.Load(repo_, desc.id, true), 0);
    }

    // The catalogue loses its table behind the loaded target's back.
    void dropVersionTable()
    {
        // Opens the catalogue file directly through sqlite, apart from the loaded target. Each
        // step must return SQLITE_OK, and the handle is closed even after the drop.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((targetPath_ + "/Config/version_info.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE version_info;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    TempDir dir_;
    std::string repo_;
    std::string targetPath_;
    ImgTarget target_;
};

// -1: the version decides (0 for "Complete", else 8).
const int kByVersion = -1;

// One row of the admission table: a raw status value and either the fixed expected result or
// kByVersion.
struct AdmissionCase {
    int status;
    int admission;
};

// Status values 0 through 35 are listed one by one, and -1 and 1000 check values outside that
// range; both of those give 1.
const AdmissionCase kAdmissions[] = {
    {0, 1},           {1, kByVersion},  {2, kByVersion},  {3, kByVersion},  {4, kByVersion},  {5, kByVersion},
    {6, kByVersion},  {7, kByVersion},  {8, kByVersion},  {9, kByVersion},  {10, 8},          {11, 8},
    {12, kByVersion}, {13, kByVersion}, {14, kByVersion}, {15, kByVersion}, {16, 6},          {17, 6},
    {18, 6},          {19, 7},          {20, 7},          {21, 7},          {22, 7},          {23, 2},
    {24, 2},          {25, 2},          {26, 2},          {27, 2},          {28, 2},          {29, kByVersion},
    {30, kByVersion}, {31, kByVersion}, {32, 7},          {33, 7},          {34, 1},          {35, 1},
    {-1, 1},          {1000, 1},
};

}  // namespace

TEST_F(TargetStatusChangeTest, RestoreAdmissionByStatusAndVersion)
{
    load(TargetLayout());
    for (const AdmissionCase& c : kAdmissions) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        // Casts each raw int to the status enum, including the out-of-range -1 and 1000.
        const ImgTargetStatus status = static_cast<ImgTargetStatus>(c.status);
        if (c.admission != kByVersion) {
            // Decided by the status alone: the version is never read, even a missing one.
            LogTail log;
            // The same fixed result must come for an existing version and for kMissing, with
            // nothing logged.
            EXPECT_EQ(is_allow_to_restore(target_, status, kComplete), c.admission);
            EXPECT_EQ(is_allow_to_restore(target_, status, kMissing), c.admission);
            EXPECT_EQ(log.mine(), "");
            continue;
        }
        // By-version statuses give 0 only for a version stored as exactly "Complete".
        EXPECT_EQ(is_allow_to_restore(target_, status, kComplete), 0);
        // The row reader reports a stored "Incomplete" of a target not being backed up as "Failure".
        EXPECT_EQ(is_allow_to_restore(target_, status, kIncomplete), 8);
        EXPECT_EQ(is_allow_to_restore(target_, status, kLowerCase), 8) << "the text is compared exactly";
        LogTail log;
        // A version id missing from the catalogue gives 1 and logs an error that names the id and
        // the source file.
        EXPECT_EQ(is_allow_to_restore(target_, status, kMissing), 1);
        EXPECT_TRUE(log.has("target_status_change.cpp:")) << log.mine();
        EXPECT_TRUE(log.has("Error: failed to get version info for 99")) << log.mine();
    }
}

TEST_F(TargetStatusChangeTest, StatusWritersRefuseAndLeaveTheTargetAlone)
{
    load(TargetLayout());
    // Keeps the exact bytes of target_info.db so the end of the case can show that no refused call
    // wrote to it.
    const std::string before = readFileBytes(targetPath_ + "/Config/target_info.db");
    LogTail log;
    for (int status : {1, 7, 30}) {
        // err starts at TARGET_ERR_CANCEL, so an unchanged value after each call proves the
        // refusing writer left it alone.
        Err err = ImgTarget::TARGET_ERR_CANCEL;
        EXPECT_EQ(target_.StatusChange(static_cast<ImgTargetStatus>(status), err), -1);
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_CANCEL);
        // The overload that takes version ids must refuse in the same way, here with version
        // kComplete.
        EXPECT_EQ(target_.StatusChange(static_cast<ImgTargetStatus>(status), std::list<int>{kComplete}, err), -1);
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_CANCEL);
    }
    EXPECT_EQ(log.mine(), "");
    EXPECT_EQ(readFileBytes(targetPath_ + "/Config/target_info.db"), before);
}

namespace {

// The newest version of each target below, and whether it can be resumed.
TargetLayout plainTarget()
{
    // Four versions; the newest, 4, is "Complete", and nothing in this layout has a suspended
    // duplicate.
    TargetLayout desc;
    desc.versions = {VersionLayout::make(kComplete, "Complete", kTimeBase),
                     VersionLayout::make(kIncomplete, "Incomplete", kTimeBase + 10),
                     VersionLayout::make(kLowerCase, "complete", kTimeBase + 20),
                     VersionLayout::make(4, "Complete", kTimeBase + 30)};
    return desc;
}

const int kSuspended = 5;

// Adds version 5 as the newest, marked "Suspend" and with hasSuspendDup set. The resume and
// discard cases accept only this id.
TargetLayout resumableTarget()
{
    TargetLayout desc = plainTarget();
    VersionLayout suspended = VersionLayout::make(kSuspended, "Suspend", kTimeBase + 40);
    suspended.hasSuspendDup = true;
    desc.versions.push_back(suspended);
    return desc;
}

// One validChangeStatus call: the current and next status, whether the holder is alive, whether
// the caller is the holder, the version ids passed, the expected result, and a log text that must
// appear or null.
struct ChangeCase {
    const char* what;
    bool resumable;  // on resumableTarget(), else plainTarget()
    int current;
    int next;
    bool holderAlive;
    bool callerIsHolder;
    std::list<int> ids;
    int expected;
    const char* line;  // a log text the change must write, or null
};

}  // namespace

TEST_F(TargetStatusChangeTest, ChangesByStatusHolderAndSuspendedVersion)
{
    const ChangeCase cases[] = {
        {"broken by chunk size", false, 16, 1, false, false, {}, 6, "Error: target target1 is broken (bad-file-chunk-size)"},
        {"broken in a share", false, 17, 7, true, true, {kComplete}, 6, "Error: target target1 is broken (bad-in-peta-share)"},
        {"broken by count", false, 18, 33, false, false, {}, 6, "Error: target target1 is broken (bad-vf-count)"},
        {"detected bad, not into a restore", false, 29, 2, false, false, {}, 6, "Error: target target1 is broken (detect-bad)"},
        {"detected bad into a restore", false, 29, 7, false, false, {kComplete}, 0, nullptr},
        {"detected bad into recovery, holder gone", false, 29, 33, false, false, {}, 0, nullptr},
        {"detected bad, restore done", false, 29, 8, true, false, {}, 0, nullptr},
        {"chunk-size scan done", false, 19, 1, true, false, {}, 0, nullptr},
        {"chunk-size scan found damage", false, 19, 16, true, false, {}, 0, nullptr},
        {"chunk-size scan still running", false, 19, 20, true, false, {}, 7,
         "is being scanned for file-chunk-size correctness-check"},
        {"chunk-size scan died: mark again", false, 19, 20, false, false, {}, 0,
         "'s last correctness-check failed. We mark it again."},
        {"chunk-size scan died: nothing else", false, 19, 1, false, false, {}, 7,
         "needs to re-call file-chunk-size correctness-check"},
        {"waiting chunk-size scan starts", false, 20, 19, false, false, {}, 0, nullptr},
        {"waiting chunk-size scan", false, 20, 1, true, true, {}, 7,
         "is being waited for file-chunk-size correctness-check"},
        {"empty-version scan done", false, 21, 1, true, false, {}, 0, nullptr},
        {"empty-version scan still running", false, 21, 22, true, false, {}, 7,
         "is being scanned for version-empty check"},
        {"empty-version scan died: mark again", false, 21, 22, false, false, {}, 0,
         "'s last empty version check failed. We mark it again."},
        {"empty-version scan died: nothing else", false, 21, 1, false, false, {}, 7,
         "needs to re-call empty-version check"},
        {"waiting empty-version scan starts", false, 22, 21, true, false, {}, 0, nullptr},
        {"waiting empty-version scan", false, 22, 2, false, false, {}, 7,
         "is being waited for empty version check"},
        {"ready to backing up, holder gone", false, 1, 2, false, false, {}, 0, nullptr},
        {"backing up to occupy, holder gone", false, 2, 9, false, false, {}, 5, "needs roll-back"},
        {"mark-unlink again, holder gone", false, 3, 3, false, false, {kComplete}, 0, nullptr},
        {"need-unlink to unlink save point, holder gone", false, 4, 15, false, false, {}, 0, nullptr},
        {"compacting again, holder gone", false, 6, 6, false, false, {}, 0, nullptr},
        {"recover again, holder gone", false, 33, 33, false, false, {}, 0, nullptr},
        {"occupied, changed by its holder", false, 9, 2, true, true, {}, 0, nullptr},
        {"occupied, changed by another process", false, 9, 2, true, false, {}, 2, "Target is busy for 9 with process"},
        {"holder returns to ready", false, 2, 1, true, true, {}, 0, nullptr},
        {"holder keeps its status", false, 5, 5, true, true, {}, 0, nullptr},
        {"holder takes occupy", false, 5, 9, true, true, {}, 0, nullptr},
        {"holder to another status", false, 5, 6, true, true, {}, 2, "Target is busy for 5 with process"},
        {"restore with two versions", false, 1, 7, true, false, {kComplete, 4}, 1,
         "changing restore status must have one version ID (2)"},
        {"restore without a version", false, 1, 7, true, false, {}, 1,
         "changing restore status must have one version ID (0)"},
        {"restore of a complete version", false, 1, 7, true, false, {kComplete}, 0, nullptr},
        {"restore of an incomplete version", false, 1, 7, false, false, {kIncomplete}, 8, nullptr},
        {"restore while deleting", false, 10, 7, false, false, {kComplete}, 8, nullptr},
        {"restore done always", false, 23, 8, true, false, {}, 0, nullptr},
        {"mark-unlink needs versions", false, 1, 3, false, false, {}, 16, "new status [3] must have version-ids"},
        {"new status 0", false, 1, 0, false, false, {}, 16, "not allow to change as status[0] in a supsended target [ret=1]"},
        {"new status 34", false, 1, 34, true, false, {}, 2, "not allow to change as status[34] in a supsended target"},
        {"resume needs one id", false, 1, 30, false, false, {}, 16,
         "changing resume/discard status must have one version ID (0)"},
        {"resume without a resumable version", false, 1, 30, false, false, {4}, 16, nullptr},
        {"resumable: need-unlink, holder gone", true, 1, 4, false, false, {}, 16,
         "not allow to change as status[4] in a supsended target [ret=1]"},
        {"resumable: need-unlink, holder alive", true, 1, 4, true, false, {}, 2, nullptr},
        {"resumable: mark-unlink", true, 1, 3, false, false, {kComplete}, 16, nullptr},
        {"resumable: backing up is fine", true, 1, 2, false, false, {}, 0, nullptr},
        {"resumable: resume another version", true, 1, 30, true, false, {kComplete}, 2, nullptr},
        {"resumable: resume the suspended version", true, 1, 30, false, false, {kSuspended}, 0, nullptr},
        {"resumable: discard the suspended version", true, 1, 31, false, false, {kSuspended}, 0, nullptr},
        {"resumable: two ids to discard", true, 1, 31, false, false, {kSuspended, 4}, 16,
         "changing resume/discard status must have one version ID (2)"},
        {"not resumable: need-unlink, holder gone", false, 1, 4, false, false, {}, 0, nullptr},
    };
    // Each pass writes its layout into a fresh scratch repository. Only the cases whose resumable
    // flag matches the pass run on that target.
    for (bool resumable : {false, true}) {
        TempDir scratch;
        repo_ = scratch.path() + "/repo";
        ImageWriter writer(repo_);
        const TargetLayout desc = resumable ? resumableTarget() : plainTarget();
        writer.writeTarget(desc);
        ImgTarget target;
        ASSERT_EQ(target.Load(repo_, desc.id, true), 0);
        for (const ChangeCase& c : cases) {
            if (c.resumable != resumable) {
                continue;
            }
            SCOPED_TRACE(c.what);
            // The holder always has pid 4242 and command "backup --run". callerIsHolder chooses
            // between the same pid and pid 4243, so only the pid decides whether the caller is the
            // holder.
            const int holderPid = 4242;
            const std::string holderCmd = "backup --run";
            LogTail log;
            const int result = target.validChangeStatus(
                static_cast<ImgTargetStatus>(c.current), static_cast<ImgTargetStatus>(c.next), holderPid,
                c.callerIsHolder ? holderPid : holderPid + 1, holderCmd, holderCmd, c.holderAlive, c.ids);
            EXPECT_EQ(result, c.expected);
            // When a case names a log text, both that text and the source file name must appear in
            // the captured log.
            if (c.line) {
                EXPECT_TRUE(log.has(c.line)) << log.mine();
                EXPECT_TRUE(log.has("target_status_change.cpp:")) << log.mine();
            }
        }
    }
}

TEST_F(TargetStatusChangeTest, SameProcessIdWithAnotherCommandIsNotTheHolder)
{
    load(plainTarget());
    LogTail log;
    // The pids match, but the caller's command has a trailing space. The caller is therefore not
    // taken as the holder, and the change is refused as busy.
    EXPECT_EQ(target_.validChangeStatus(TARGET_STATUS_OCCUPY, TARGET_STATUS_BACKING_UP, 77, 77, "backup --run",
                                        "backup --run ", true, {}),
              ImgTarget::TARGET_ERR_BUSY);
    EXPECT_TRUE(log.has("Target is busy for 9 with process 77")) << log.mine();
}

TEST_F(TargetStatusChangeTest, UnreadableVersionsRefuseTheChange)
{
    load(plainTarget());
    dropVersionTable();
    LogTail log;
    // With version_info dropped, the resumable check cannot read versions. The change from ready
    // to backing up is refused as suspended, and both error lines are logged.
    EXPECT_EQ(target_.validChangeStatus(TARGET_STATUS_READY, TARGET_STATUS_BACKING_UP, 1, 2, "a", "b", false, {}),
              ImgTarget::TARGET_ERR_SUSPENDED);
    EXPECT_TRUE(log.has("Error: Error: check resumable failed")) << log.mine();
    EXPECT_TRUE(log.has("not allow to change as status[2] in a supsended target [ret=1]")) << log.mine();
}
