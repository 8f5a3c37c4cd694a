// The names of the writer's stages and statuses, both ways: every value's name
// reads back as that value (or, for an older number, as the number that owns
// the name now), names spell their enumerators, and unknown names and numbers
// fall back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <map>
#include <string>
#include <utility>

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

// "STAGE_GIVE_UP" -> "give_up": the enumerator without its prefix, lower case.
std::string spelled(const std::string& enumerator, const std::string& prefix)
{
    std::string text = enumerator.substr(prefix.size());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The enumerators as the header spells them, so that a name standing at
// another number's place shows. This restates the enumeration, not the names.
#define ENUMERATOR(name) {Control::name, #name}
const std::pair<int, const char*> kStages[] = {
    ENUMERATOR(STAGE_NONE),
    ENUMERATOR(STAGE_CHUNKING),
    ENUMERATOR(STAGE_ONLY_UPLOAD),
    ENUMERATOR(STAGE_REMOVE_CONFLICT),
    ENUMERATOR(STAGE_DOWNLOAD_RESTORE),
    ENUMERATOR(STAGE_COMPACT_INDEX),
    ENUMERATOR(STAGE_UPLOAD_INDEX_COMPACT),
    ENUMERATOR(STAGE_UPLOAD_BUCKET_COMPACT),
    ENUMERATOR(STAGE_UPLOAD_AFTER_BUCKET_COMPACT),
    ENUMERATOR(STAGE_REMOVE_COMPACT_CONFLICT_V2),
    ENUMERATOR(STAGE_ROLLBACK_MARK_VERSION_DELETE),
    ENUMERATOR(STAGE_ROLLBACK_COMPACT_INDEX),
    ENUMERATOR(STAGE_ROLLBACK_REMOVE_BUCKET),
    ENUMERATOR(STAGE_START),
    ENUMERATOR(STAGE_COMMIT),
    ENUMERATOR(STAGE_GIVE_UP),
    ENUMERATOR(STAGE_DELETE_CONTROL),
    ENUMERATOR(STAGE_SYNC_TARGET),
};
const std::pair<int, const char*> kStatuses[] = {
    ENUMERATOR(STATUS_NONE),
    ENUMERATOR(STATUS_CREATE_TARGET),
    ENUMERATOR(STATUS_BACKUP),
    ENUMERATOR(STATUS_RESTORE),
    ENUMERATOR(STATUS_DELETE_VERSION),
    ENUMERATOR(STATUS_DELETE_TARGET),
    ENUMERATOR(STATUS_ROLLBACK_FULL_LINK),
    ENUMERATOR(STATUS_ERROR_DETECT),
    ENUMERATOR(STATUS_RELINK_BROWSING),
    ENUMERATOR(STATUS_BACKUP_OLD),
    ENUMERATOR(STATUS_ROLLBACK_BACKUP_OLD),
    ENUMERATOR(STATUS_RESERVED_11),
    ENUMERATOR(STATUS_ROLLBACK_BACKUP),
    ENUMERATOR(STATUS_ROLLBACK_RESTORE),
    ENUMERATOR(STATUS_ROLLBACK_DELETE_VERSION),
    ENUMERATOR(STATUS_ROLLBACK_CONTROL_ONLY),
};
#undef ENUMERATOR

}  // namespace

TEST(ControlNames, EveryStageNameReadsBackAsItsStage)
{
    TestSupport::LogTail tail;
    std::map<std::string, int> seen;
    for (int value = Control::STAGE_NONE; value <= Control::STAGE_SYNC_TARGET; ++value) {
        const std::string name = Control::ToStrStage(stage(value));
        ASSERT_FALSE(name.empty()) << value;
        EXPECT_TRUE(seen.emplace(name, value).second) << name << " names " << seen[name] << " and " << value;
        Control::STAGE read = stage(-7);
        EXPECT_TRUE(Control::StrStageToNum(name, read)) << name;
        EXPECT_EQ(read, value) << name;
    }
    EXPECT_EQ(tail.mine(), "") << "known names log nothing";

    for (int outside : {Control::STAGE_SYNC_TARGET + 1, -1, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(Control::ToStrStage(stage(outside)), "") << outside;
    }
}

TEST(ControlNames, StageNamesSpellTheirEnumerators)
{
    ASSERT_EQ(std::size(kStages), static_cast<size_t>(Control::STAGE_SYNC_TARGET + 1));
    for (const auto& e : kStages) {
        std::string expected = spelled(e.second, "STAGE_");
        // The control file format writes these two, and only these, with dashes.
        if (e.first == Control::STAGE_GIVE_UP || e.first == Control::STAGE_DELETE_CONTROL) {
            std::replace(expected.begin(), expected.end(), '_', '-');
        }
        EXPECT_EQ(Control::ToStrStage(stage(e.first)), expected) << e.second;
    }
    // Older writers name stage 9 without its suffix.
    Control::STAGE read = stage(-7);
    EXPECT_TRUE(Control::StrStageToNum("remove_compact_conflict", read));
    EXPECT_EQ(read, Control::STAGE_REMOVE_COMPACT_CONFLICT_V2);
}

// A name shared by an older number reads back as the number that owns it now;
// the nameless number is not read back at all.
TEST(ControlNames, EveryStatusNameReadsBackToTheSameName)
{
    for (int value = Control::STATUS_NONE; value <= Control::STATUS_ROLLBACK_CONTROL_ONLY; ++value) {
        const std::string name = Control::ToStrStatus(status(value));
        TestSupport::LogTail tail;
        Control::CLOUD_STATUS read = status(-7);
        const bool known = Control::StrStatusToNum(name, read);
        EXPECT_EQ(known, !name.empty()) << value;
        EXPECT_EQ(tail.has("Error: unknown status: [" + name + "]"), !known) << value;
        if (!known) {
            EXPECT_EQ(read, -7) << "an unknown name leaves the value: " << value;
            continue;
        }
        EXPECT_EQ(Control::ToStrStatus(read), name) << value;
        const bool older = value == Control::STATUS_BACKUP_OLD || value == Control::STATUS_ROLLBACK_BACKUP_OLD;
        EXPECT_EQ(read == value, !older) << value;
    }

    // The older numbers give their names to the newer ones, not the other way.
    Control::CLOUD_STATUS read = status(-7);
    ASSERT_TRUE(Control::StrStatusToNum(Control::ToStrStatus(Control::STATUS_BACKUP_OLD), read));
    EXPECT_EQ(read, Control::STATUS_BACKUP);
    ASSERT_TRUE(Control::StrStatusToNum(Control::ToStrStatus(Control::STATUS_ROLLBACK_BACKUP_OLD), read));
    EXPECT_EQ(read, Control::STATUS_ROLLBACK_BACKUP);

    for (int outside : {Control::STATUS_ROLLBACK_CONTROL_ONLY + 1, -1, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(Control::ToStrStatus(status(outside)), "") << outside;
    }
}

TEST(ControlNames, StatusNamesSpellTheirEnumerators)
{
    ASSERT_EQ(std::size(kStatuses), static_cast<size_t>(Control::STATUS_ROLLBACK_CONTROL_ONLY + 1));
    for (const auto& e : kStatuses) {
        std::string expected = spelled(e.second, "STATUS_");
        // An older number carries the name of its successor; the reserved one none.
        const std::string old = "_old";
        if (expected.size() > old.size() && expected.compare(expected.size() - old.size(), old.size(), old) == 0) {
            expected.erase(expected.size() - old.size());
        }
        if (expected.rfind("reserved_", 0) == 0) {
            expected.clear();
        }
        EXPECT_EQ(Control::ToStrStatus(status(e.first)), expected) << e.second;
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
    for (const char* text : {"remove", "Backup", "backup\n", "rollback", "backup_old"}) {
        TestSupport::LogTail tail;
        Control::CLOUD_STATUS read = Control::STATUS_RELINK_BROWSING;
        EXPECT_FALSE(Control::StrStatusToNum(text, read)) << text;
        EXPECT_EQ(read, Control::STATUS_RELINK_BROWSING) << text;
        EXPECT_TRUE(tail.has("Error: unknown status: [" + std::string(text) + "]")) << text;
    }
}
