// The names of the writer's stages and statuses, both ways.

#include <gtest/gtest.h>

#include <string>

#include "ovrededup/cloud/control.h"
#include "support/log_tail.h"

using OVRE::Dedup::Cloud::Control;

namespace {

Control::STAGE stage(int value)
{
    return static_cast<Control::STAGE>(value);
}

Control::CLOUD_STATUS status(int value)
{
    return static_cast<Control::CLOUD_STATUS>(value);
}

}  // namespace

TEST(ControlNames, Stages)
{
    const char* names[] = {
        "none",
        "chunking",
        "only_upload",
        "remove_conflict",
        "download_restore",
        "compact_index",
        "upload_index_compact",
        "upload_bucket_compact",
        "upload_after_bucket_compact",
        "remove_compact_conflict_v2",
        "rollback_mark_version_delete",
        "rollback_compact_index",
        "rollback_remove_bucket",
        "start",
        "commit",
        "give-up",
        "delete-control",
        "sync_target",
    };
    TestSupport::LogTail tail;
    for (int value = 0; value < 18; ++value) {
        EXPECT_STREQ(Control::ToStrStage(stage(value)), names[value]) << value;
        Control::STAGE read = stage(-7);
        EXPECT_TRUE(Control::StrStageToNum(names[value], read)) << names[value];
        EXPECT_EQ(read, value) << names[value];
    }
    Control::STAGE read = stage(-7);
    EXPECT_TRUE(Control::StrStageToNum("remove_compact_conflict", read));
    EXPECT_EQ(read, Control::STAGE_REMOVE_COMPACT_CONFLICT_V2);
    EXPECT_EQ(tail.mine(), "") << "known names log nothing";

    for (int outside : {18, -1, 1000}) {
        EXPECT_STREQ(Control::ToStrStage(stage(outside)), "") << outside;
    }
}

TEST(ControlNames, Statuses)
{
    struct Row {
        const char* name;
        int readsBackAs;  // -1: the name is not read back at all
    };
    const Row rows[] = {
        {"none", 0},
        {"create_target", 1},
        {"backup", 2},
        {"restore", 3},
        {"delete_version", 4},
        {"delete_target", 5},
        {"rollback_full_link", 6},
        {"error_detect", 7},
        {"relink_browsing", 8},
        {"backup", 2},
        {"rollback_backup", 12},
        {"", -1},
        {"rollback_backup", 12},
        {"rollback_restore", 13},
        {"rollback_delete_version", 14},
        {"rollback_control_only", 15},
    };
    for (int value = 0; value < 16; ++value) {
        const Row& row = rows[value];
        EXPECT_STREQ(Control::ToStrStatus(status(value)), row.name) << value;
        TestSupport::LogTail tail;
        Control::CLOUD_STATUS read = status(-7);
        EXPECT_EQ(Control::StrStatusToNum(row.name, read), row.readsBackAs >= 0) << value;
        EXPECT_EQ(read, row.readsBackAs >= 0 ? row.readsBackAs : -7) << value;
        EXPECT_EQ(tail.has("Error: unknown status: []"), row.readsBackAs < 0) << value;
    }
    for (int outside : {16, -1, 1000}) {
        EXPECT_STREQ(Control::ToStrStatus(status(outside)), "") << outside;
    }
}

// The whole text is the name: a line end or another case is unknown.
TEST(ControlNames, UnknownNamesLogAndKeepTheValue)
{
    for (const char* text : {"Commit", "commit ", "give_up", "remove_compact_conflict_v3", ""}) {
        TestSupport::LogTail tail;
        Control::STAGE read = Control::STAGE_SYNC_TARGET;
        EXPECT_FALSE(Control::StrStageToNum(text, read)) << text;
        EXPECT_EQ(read, Control::STAGE_SYNC_TARGET) << text;
        const std::string line = tail.mine();
        EXPECT_NE(line.find("ovrededup/cloud/control.cpp:"), std::string::npos) << line;
        EXPECT_NE(line.find("Error: unknown stage: [" + std::string(text) + "]"), std::string::npos) << line;
    }
    for (const char* text : {"remove", "Backup", "backup\n", "rollback"}) {
        TestSupport::LogTail tail;
        Control::CLOUD_STATUS read = Control::STATUS_RELINK_BROWSING;
        EXPECT_FALSE(Control::StrStatusToNum(text, read)) << text;
        EXPECT_EQ(read, Control::STATUS_RELINK_BROWSING) << text;
        EXPECT_TRUE(tail.has("Error: unknown status: [" + std::string(text) + "]")) << text;
    }
}
