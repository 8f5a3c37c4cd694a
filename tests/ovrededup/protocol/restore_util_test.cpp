// Generations of peer versions, the capability mask, where a repository
// lives, the engine error as a result, and the busy-target words.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "backup/repository.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/capabilities.h"
#include "ovrededup/protocol/img_repo_info.h"
#include "ovrededup/protocol/restore_util.h"
#include "ovrededup/protocol/trg_busy.h"

using OVRE::Backup::Repository;
using Protocol::ImgRepoInfo;

namespace {

// Builds a SoftVersion from its three parts.
SoftVersion version(int major, int minor, int subMinor)
{
    SoftVersion v;
    v.set_version_major(major);
    v.set_version_minor(minor);
    v.set_version_sub_minor(subMinor);
    return v;
}

}  // namespace

// Rows as expected: 0.1 through 0.11 give a generation from the minor part, with 0.1 giving 2.
// Major 0 with a minor of 0 or less, and a negative major, give 0 and log. 0.12 and any major of 1
// or more give 1 without a log line.
TEST(RestoreUtil, PeerGenerations)
{
    struct Row {
        int major, minor, sub;
        int generation;
        bool logs;
    };
    const Row rows[] = {
        {0, 0, 0, 0, true},    {-1, 0, 0, 0, true},  {-1, 20, 0, 0, true}, {0, -3, 1, 0, true},
        {0, 1, 0, 2, false},   {0, 2, 9, 2, false},  {0, 3, 0, 3, false},  {0, 4, 0, 4, false},
        {0, 5, 0, 5, false},   {0, 8, 2, 8, false},  {0, 11, 0, 11, false}, {0, 12, 0, 1, false},
        {1, 0, 0, 1, false},   {7, -1, -1, 1, false},
    };
    for (const Row& row : rows) {
        TestSupport::LogTail tail;
        EXPECT_EQ(getNavosVersion(version(row.major, row.minor, row.sub)), row.generation)
            << row.major << "." << row.minor << "." << row.sub;
        // Only rows with generation 0 expect this line; the others expect no such line.
        const std::string line = "Error: unknown ver. number " + std::to_string(row.major) + "." +
                                 std::to_string(row.minor) + "." + std::to_string(row.sub);
        EXPECT_EQ(tail.contains(line), row.logs) << line;
    }
    // A default SoftVersion gives 0, like 0.0.0.
    EXPECT_EQ(getNavosVersion(SoftVersion()), 0);
    EXPECT_EQ(Protocol::GetMaxWorkers(6), 6);
}

TEST(RestoreUtil, CapabilityMaskRoundTrip)
{
    // The test expects this fixed mask value.
    EXPECT_EQ(GetCapabilities(), 0x1FBFFFFFFFLL);

    Capabilities caps;
    Protocol::FillInCapabilities(GetCapabilities(), caps);
    // Round trip: filling fields from the mask and loading them back must give the same value.
    for (int position = 0; position < Capabilities::kFieldCount; ++position) {
        // Bit 30 has no field and every other bit has one; 26 comes from no bit.
        EXPECT_TRUE(caps.has(position)) << position;
        EXPECT_TRUE(caps.get(position)) << position;
    }
    int64_t mask = 0;
    Protocol::LoadCapabilities(caps, mask);
    EXPECT_EQ(mask, 0x1FBFFFFFFFLL);

    Capabilities none;
    Protocol::FillInCapabilities(0, none);
    for (int position = 0; position < Capabilities::kFieldCount; ++position) {
        // From an empty mask only position 26 is present. Loading it back still gives 0, so
        // position 26 produces no bit.
        EXPECT_EQ(none.has(position), position == 26) << position;
    }
    int64_t fromNone = 0;
    Protocol::LoadCapabilities(none, fromNone);
    EXPECT_EQ(fromNone, 0);

    // The swapped bits, one at a time: bit -> field position -> the same bit.
    const std::pair<int, int> bitToPosition[] = {{0, 0},   {1, 3},   {2, 1},   {3, 2},   {4, 4},   {25, 25},
                                                 {26, 27}, {27, 28}, {28, 29}, {29, 30}, {31, 31}, {36, 36}};
    for (const auto& pair : bitToPosition) {
        Capabilities one;
        Protocol::FillInCapabilities(int64_t(1) << pair.first, one);
        EXPECT_TRUE(one.has(pair.second) && one.get(pair.second)) << pair.first;
        int64_t back = 0;
        Protocol::LoadCapabilities(one, back);
        EXPECT_EQ(back, int64_t(1) << pair.first) << pair.first;
    }
    Capabilities bit30;
    Protocol::FillInCapabilities(int64_t(1) << 30, bit30);
    int64_t back30 = 0;
    Protocol::LoadCapabilities(bit30, back30);
    // Bit 30 has no field, so it is lost on the way through.
    EXPECT_EQ(back30, 0);

    // Load ORs into the caller's value and skips present-but-false fields.
    Capabilities partial;
    partial.set(3, true);
    partial.set(0, false);
    int64_t ored = int64_t(1) << 40;
    Protocol::LoadCapabilities(partial, ored);
    EXPECT_EQ(ored, (int64_t(1) << 40) | 2);
}

// Order of precedence: cloud_cache, then remote_abs_path, then remote_share, then remote_volume.
// For the first two, an empty value still selects the kind, while getId falls through to the
// share. A volume gets "/@img_bkp_repo" appended. `info` starts as SHARE with "stale", so each
// case shows setValue overwrites both fields even when it returns false.
TEST(RestoreUtil, RepositoryLocationPrecedence)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> options;
        bool set;
        int kind;
        std::string path;
        std::string id;
    };
    const Case cases[] = {
        {"nothing", {}, false, ImgRepoInfo::KIND_UNKNOWN, "", ""},
        {"cloud cache first",
         {{"cloud_cache", "/cache"}, {"remote_abs_path", "/abs"}, {"remote_share", "s"}},
         true, ImgRepoInfo::KIND_CLOUD_CACHE, "/cache", "/cache"},
        {"absolute path", {{"remote_abs_path", "/abs"}, {"remote_share", "s"}}, true, ImgRepoInfo::KIND_ABS_PATH,
         "/abs", "/abs"},
        {"empty cloud cache and empty absolute path",
         {{"cloud_cache", ""}, {"remote_abs_path", ""}, {"remote_share", "s"}},
         true, ImgRepoInfo::KIND_ABS_PATH, "", "s"},
        {"share", {{"remote_share", "s"}, {"remote_volume", "/volume1"}}, true, ImgRepoInfo::KIND_SHARE, "s", "s"},
        {"volume", {{"remote_volume", "/volume1"}}, true, ImgRepoInfo::KIND_VOLUME, "/volume1/@img_bkp_repo",
         "/volume1/@img_bkp_repo"},
        {"empty share and volume", {{"remote_share", ""}, {"remote_volume", ""}}, false, ImgRepoInfo::KIND_UNKNOWN,
         "", ""},
    };
    for (const Case& c : cases) {
        Repository repo;
        for (const auto& option : c.options) {
            // Each option is set with a std::string value.
            repo.setOption(option.first, std::string(option.second));
        }
        ImgRepoInfo info;
        info.kind = ImgRepoInfo::KIND_SHARE;
        info.path = "stale";
        EXPECT_EQ(info.setValue(repo), c.set) << c.name;
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.path, c.path) << c.name;
        EXPECT_EQ(ImgRepoInfo::getId(repo), c.id) << c.name;
    }

    Repository abs;
    abs.setOption(Repository::SZK_REMOTE_ABS_PATH, std::string("/abs"));
    EXPECT_EQ(ImgRepoInfo::getPath(abs), "/abs");
    // Without an absolute path the static getPath gives an empty string.
    EXPECT_EQ(ImgRepoInfo::getPath(Repository()), "");
}

// Only ABS_PATH and CLOUD_CACHE return the stored path. Other kinds return an empty string and log
// a line naming the kind's number, and a kind outside the enum logs a separate line. Kinds that
// return the path must log nothing.
TEST(RestoreUtil, RepositoryPathByKind)
{
    struct Row {
        int kind;
        const char* expected;
        const char* line;
    };
    const Row rows[] = {
        {ImgRepoInfo::KIND_ABS_PATH, "/p", nullptr},
        {ImgRepoInfo::KIND_CLOUD_CACHE, "/p", nullptr},
        {ImgRepoInfo::KIND_UNKNOWN, "", "Error: unknown repo type"},
        {ImgRepoInfo::KIND_SHARE, "", "not support repo type 1"},
        {ImgRepoInfo::KIND_VOLUME, "", "not support repo type 2"},
        {7, "", "Error: impossible case"},
    };
    for (const Row& row : rows) {
        TestSupport::LogTail tail;
        ImgRepoInfo info;
        info.kind = row.kind;
        info.path = "/p";
        EXPECT_EQ(info.getPath(), row.expected) << row.kind;
        if (row.line) {
            EXPECT_TRUE(tail.contains(row.line)) << row.kind;
        } else {
            EXPECT_EQ(tail.text(), "") << row.kind;
        }
    }
}

// With IMG_ERR_BAD_FILE set, the result becomes ST_DETECT_BAD and the path field is set.
// unknown_message keeps its old value, and user_name and resumable_status stay unset.
TEST(RestoreUtil, EngineErrorWithPath)
{
    ImgErrorCode::clearError();
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "Pool/0/1.bucket", "");
    Header_Result result = Header::ST_SUCCESS;
    ImgErrInfo info;
    info.set_unknown_message("kept");
    getImgErrPath(result, info);
    EXPECT_EQ(result, Header::ST_DETECT_BAD);
    // The engine's record hands out no text here, but the path is set all the same.
    EXPECT_TRUE(info.has_path());
    EXPECT_EQ(info.path(), "");
    EXPECT_EQ(info.unknown_message(), "kept");
    EXPECT_FALSE(info.has_user_name());
    EXPECT_FALSE(info.has_resumable_status());

    // With no error recorded, the same call gives ST_UNKNOWN.
    ImgErrorCode::clearError();
    getImgErrPath(result, info);
    EXPECT_EQ(result, Header::ST_UNKNOWN);
}

// Each listed lowercase word maps to the same id whatever the task state.
TEST(RestoreUtil, BusyWords)
{
    using Protocol::mapToErrTrgBusyLoggerID;
    const auto none = OVRE::Backup::TASK_STATE_NONE;
    const auto state8 = static_cast<OVRE::Backup::TaskState>(8);
    const std::pair<const char*, int> words[] = {
        {"restore", 26}, {"backup", 25},   {"delete_version", 24}, {"delete_target", 27},
        {"delete_repo", 27}, {"rollback", 22}, {"upgrade", 28},
    };
    for (const auto& word : words) {
        EXPECT_EQ(mapToErrTrgBusyLoggerID(word.first, none), word.second) << word.first;
        EXPECT_EQ(mapToErrTrgBusyLoggerID(word.first, state8), word.second) << word.first;
    }
    // Matching is case-sensitive. An unmatched word gives 29 under state 8, and 21 under
    // TASK_STATE_NONE or state 7.
    EXPECT_EQ(mapToErrTrgBusyLoggerID("Restore", state8), 29);
    EXPECT_EQ(mapToErrTrgBusyLoggerID("Restore", none), 21);
    EXPECT_EQ(mapToErrTrgBusyLoggerID("", static_cast<OVRE::Backup::TaskState>(7)), 21);

    // Index = cloud status value. Statuses without a word give an empty string, and 12 to 15 all
    // give "rollback".
    const char* cloudWords[16] = {"", "", "backup", "restore", "delete_version", "delete_target", "", "",
                                  "", "", "", "", "rollback", "rollback", "rollback", "rollback"};
    using OVRE::Dedup::Cloud::Control;
    for (int value = 0; value < 16; ++value) {
        Control::CLOUD_STATUS status = static_cast<Control::CLOUD_STATUS>(value);
        std::string word = "stale";
        // `word` starts as "stale", so an empty result shows the function overwrites the string
        // rather than appending.
        cloudStatusToTrgBusyStr(status, word);
        EXPECT_EQ(word, cloudWords[value]) << value;
        // `status` is passed so it could be changed, and this confirms it is not.
        EXPECT_EQ(status, value) << "the status is only read";
    }
    // Values just past either end of the 16 known statuses also clear the word, and log the value
    // that was not found.
    for (int value : {16, -1}) {
        Control::CLOUD_STATUS status = static_cast<Control::CLOUD_STATUS>(value);
        TestSupport::LogTail tail;
        std::string word = "stale";
        cloudStatusToTrgBusyStr(status, word);
        EXPECT_EQ(word, "");
        EXPECT_TRUE(tail.contains("failed to find status [" + std::to_string(value) + "]")) << value;
    }

    // Only these target statuses write a word into unknown_message. The sweep from -1 to 35 checks
    // that every other value leaves the field as it was.
    std::map<int, std::string> statusWords = {
        {2, "backup"},          {14, "backup"},         {30, "backup"},         {3, "delete_version"},
        {4, "delete_version"},  {5, "delete_version"},  {6, "delete_version"},  {12, "delete_version"},
        {15, "delete_version"}, {7, "restore"},         {8, "restore"},         {10, "delete_target"},
        {11, "delete_repo"},    {13, "rollback"},       {23, "upgrade"},        {24, "upgrade"},
        {25, "upgrade"},        {26, "upgrade"},        {27, "upgrade"},        {28, "upgrade"},
    };
    for (int status = -1; status <= 35; ++status) {
        ImgErrInfo info;
        info.set_unknown_message("unchanged");
        ImgTargetStatus st = static_cast<ImgTargetStatus>(status);
        Protocol::mapToErrTrgBusyInfo(st, info);
        const auto it = statusWords.find(status);
        EXPECT_EQ(info.unknown_message(), it == statusWords.end() ? "unchanged" : it->second) << status;
    }
}
