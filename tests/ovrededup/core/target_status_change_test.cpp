// What a target's status admits: restores from a version, status changes, and
// the status writers that refuse, on writer-made targets.

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "engine_log.h"
#include "ovrededup/core/img_target.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

using Err = ImgTarget::TARGET_ERR;

// Version ids written by load(). kMissing is never written.
const int kComplete = 1;
const int kIncomplete = 2;
const int kLowerCase = 3;
const int kMissing = 99;

class TargetStatusChangeTest : public ::testing::Test {
protected:
    // Loads a writer-made target; versions default to one of each kind the rules tell apart.
    void load(TargetSpec spec)
    {
        if (spec.versions.empty()) {
            // One version each with the exact text "Complete", another status text, and a
            // lower-case "complete", ten time units apart.
            spec.versions = {VersionSpec::make(kComplete, "Complete", kTimeBase),
                             VersionSpec::make(kIncomplete, "Incomplete", kTimeBase + 10),
                             VersionSpec::make(kLowerCase, "complete", kTimeBase + 20)};
        }
        repo_ = dir_.path() + "/repo";
        ImageWriter writer(repo_);
        targetPath_ = writer.writeTarget(spec);
        ASSERT_EQ(target_.Load(repo_, spec.id, true), 0);
    }

    TempDir dir_;
    std::string repo_;
    std::string targetPath_;
    ImgTarget target_;
};

// -1: the version decides (0 for "Complete", else 8).
const int kByVersion = -1;

// Expected result of is_allow_to_restore for one status. kByVersion means the status passes the
// decision to the version's status text.
struct AdmissionCase {
    int status;
    int admission;
};

// Covers statuses 0 to 35 in order, plus -1 and 1000 outside that range, both of which give 1.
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
    load(TargetSpec());
    for (const AdmissionCase& c : kAdmissions) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        const ImgTargetStatus status = static_cast<ImgTargetStatus>(c.status);
        // These statuses decide alone: even the missing version gives the same answer, and nothing
        // is logged.
        if (c.admission != kByVersion) {
            // Decided by the status alone: the version is never read, even a missing one.
            EngineLog log;
            EXPECT_EQ(is_allow_to_restore(target_, status, kComplete), c.admission);
            EXPECT_EQ(is_allow_to_restore(target_, status, kMissing), c.admission);
            EXPECT_EQ(log.mine(), "");
            continue;
        }
        EXPECT_EQ(is_allow_to_restore(target_, status, kComplete), 0);
        // The row reader reports a stored "Incomplete" of a target not being backed up as "Failure".
        EXPECT_EQ(is_allow_to_restore(target_, status, kIncomplete), 8);
        EXPECT_EQ(is_allow_to_restore(target_, status, kLowerCase), 8) << "the text is compared exactly";
        EngineLog log;
        // For a version-decided status, a missing version gives 1 and logs its id along with the
        // source file that logged it.
        EXPECT_EQ(is_allow_to_restore(target_, status, kMissing), 1);
        EXPECT_TRUE(log.has("target_status_change.cpp:")) << log.mine();
        EXPECT_TRUE(log.has("Error: failed to get version info for 99")) << log.mine();
    }
}

TEST_F(TargetStatusChangeTest, StatusWritersRefuseAndLeaveTheTargetAlone)
{
    load(TargetSpec());
    const std::string before = readFileBytes(targetPath_ + "/Config/target_info.db");
    EngineLog log;
    // Both StatusChange overloads refuse each of statuses 1, 7 and 30 with -1. They leave the
    // preset error code, log nothing, and leave target_info.db byte for byte unchanged.
    for (int status : {1, 7, 30}) {
        Err err = ImgTarget::TARGET_ERR_CANCEL;
        EXPECT_EQ(target_.StatusChange(static_cast<ImgTargetStatus>(status), err), -1);
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_CANCEL);
        EXPECT_EQ(target_.StatusChange(static_cast<ImgTargetStatus>(status), std::list<int>{kComplete}, err), -1);
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_CANCEL);
    }
    EXPECT_EQ(log.mine(), "");
    EXPECT_EQ(readFileBytes(targetPath_ + "/Config/target_info.db"), before);
}
