// Generations of peer versions, the capability mask, where a repository
// lives, the engine error as a result, and the busy-target words checked
// against the logger, the cloud status names and the stored target states.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backup/repository.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/capabilities.h"
#include "ovrededup/session/img_repo_info.h"
#include "ovrededup/session/restore_util.h"
#include "ovrededup/session/trg_busy.h"

using OVRE::Backup::Repository;
using Protocol::ImgRepoInfo;

namespace {

// Builds a SoftVersion from three parts so that each table row can become the argument
// getNavosVersion takes; negative parts are passed through unchanged, and the table relies on
// that.
SoftVersion version(int major, int minor, int subMinor)
{
    SoftVersion v;
    v.set_version_major(major);
    v.set_version_minor(minor);
    v.set_version_sub_minor(subMinor);
    return v;
}

}  // namespace

TEST(RestoreUtil, PeerGenerations)
{
    struct Row {
        int major, minor, sub;
        int generation;
        bool logs;
    };
    // Rows read major, minor, sub, expected generation, and whether the unknown-version line is
    // logged. They show that for major 0, minors 1 and 2 both give 2 and minors 3 to 11 give the
    // minor itself, whatever sub is. Minor 12, major 1 and major 7 give 1 without logging. A zero
    // or negative part, as in 0.-3.1, gives 0 and logs.
    const Row rows[] = {
        {0, 0, 0, 0, true},    {-1, 0, 0, 0, true},  {-1, 20, 0, 0, true}, {0, -3, 1, 0, true},
        {0, 1, 0, 2, false},   {0, 2, 9, 2, false},  {0, 3, 0, 3, false},  {0, 4, 0, 4, false},
        {0, 5, 0, 5, false},   {0, 8, 2, 8, false},  {0, 11, 0, 11, false}, {0, 12, 0, 1, false},
        {1, 0, 0, 1, false},   {7, -1, -1, 1, false},
    };
    for (const Row& row : rows) {
        // A fresh tail for each row means only this row's getNavosVersion call can supply the line
        // checked below.
        TestSupport::LogTail tail;
        EXPECT_EQ(getNavosVersion(version(row.major, row.minor, row.sub)), row.generation)
            << row.major << "." << row.minor << "." << row.sub;
        // The expected text is built from the raw parts, so negative parts show their sign, for
        // example "Error: unknown ver. number -1.20.0".
        const std::string line = "Error: unknown ver. number " + std::to_string(row.major) + "." +
                                 std::to_string(row.minor) + "." + std::to_string(row.sub);
        EXPECT_EQ(tail.contains(line), row.logs) << line;
    }
    // A default-constructed SoftVersion also gives generation 0, the same as the 0.0.0 row.
    EXPECT_EQ(getNavosVersion(SoftVersion()), 0);
    EXPECT_EQ(Protocol::GetMaxWorkers(6), 6);
}

TEST(RestoreUtil, CapabilityMaskRoundTrip)
{
    // 0x1FBFFFFFFF has bits 0 through 36 set except bit 30, since the 0xBF byte covering bits 24
    // to 31 has only its bit 30 clear.
    EXPECT_EQ(GetCapabilities(), 0x1FBFFFFFFFLL);

    Capabilities caps;
    Protocol::FillInCapabilities(GetCapabilities(), caps);
    for (int position = 0; position < Capabilities::kFieldCount; ++position) {
        // Bit 30 has no field and every other bit has one; 26 comes from no bit.
        EXPECT_TRUE(caps.has(position)) << position;
        // With the full mask every field is both present and true, including position 26, which no
        // bit feeds.
        EXPECT_TRUE(caps.get(position)) << position;
    }
    int64_t mask = 0;
    Protocol::LoadCapabilities(caps, mask);
    EXPECT_EQ(mask, 0x1FBFFFFFFFLL);

    Capabilities none;
    Protocol::FillInCapabilities(0, none);
    for (int position = 0; position < Capabilities::kFieldCount; ++position) {
        // With an empty mask, only position 26 is still marked present, so FillInCapabilities sets
        // it whatever the mask holds.
        EXPECT_EQ(none.has(position), position == 26) << position;
    }
    int64_t fromNone = 0;
    // Loading that lone position-26 field yields 0, so it never reaches the mask.
    Protocol::LoadCapabilities(none, fromNone);
    EXPECT_EQ(fromNone, 0);

    // The swapped bits, one at a time: bit -> field position -> the same bit.
    const std::pair<int, int> bitToPosition[] = {{0, 0},   {1, 3},   {2, 1},   {3, 2},   {4, 4},   {25, 25},
                                                 {26, 27}, {27, 28}, {28, 29}, {29, 30}, {31, 31}, {36, 36}};
    // Bits 1, 2 and 3 land on positions 3, 1 and 2. Bits 26 to 29 move up one position to 27 to
    // 30, because position 26 is taken. Bits 0, 4, 25, 31 and 36 keep their own position.
    for (const auto& pair : bitToPosition) {
        Capabilities one;
        Protocol::FillInCapabilities(int64_t(1) << pair.first, one);
        EXPECT_TRUE(one.has(pair.second) && one.get(pair.second)) << pair.first;
        int64_t back = 0;
        Protocol::LoadCapabilities(one, back);
        // Getting back exactly the single bit shows that no other field filled in, such as
        // position 26, adds anything on the way back.
        EXPECT_EQ(back, int64_t(1) << pair.first) << pair.first;
    }
    Capabilities bit30;
    Protocol::FillInCapabilities(int64_t(1) << 30, bit30);
    int64_t back30 = 0;
    Protocol::LoadCapabilities(bit30, back30);
    // Bit 30 has no field to carry it, so a fill and load round trip drops it and gives 0.
    EXPECT_EQ(back30, 0);

    // Load ORs into the caller's value and skips present-but-false fields.
    Capabilities partial;
    partial.set(3, true);
    partial.set(0, false);
    int64_t ored = int64_t(1) << 40;
    Protocol::LoadCapabilities(partial, ored);
    // Position 3 maps back to bit 1, worth 2. Position 0 is present but false, so it adds nothing,
    // and bit 40, which no field covers, is kept from the caller.
    EXPECT_EQ(ored, (int64_t(1) << 40) | 2);
}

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
    // The cases show the precedence cloud_cache, then remote_abs_path, then remote_share, then
    // remote_volume. An empty cloud_cache is passed over, but an empty remote_abs_path still
    // selects KIND_ABS_PATH with an empty path, while getId skips both and returns the share.
    // Empty share and volume values count as unset. A volume gets "/@img_bkp_repo" appended.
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
            repo.setOption(option.first, std::string(option.second));
        }
        ImgRepoInfo info;
        // Presetting a kind and a path checks that setValue overwrites both. Even when it fails,
        // the "nothing" case expects KIND_UNKNOWN and an empty path.
        info.kind = ImgRepoInfo::KIND_SHARE;
        info.path = "stale";
        EXPECT_EQ(info.setValue(repo), c.set) << c.name;
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.path, c.path) << c.name;
        // getId is static and reads the repository directly, so it does not depend on the setValue
        // call above.
        EXPECT_EQ(ImgRepoInfo::getId(repo), c.id) << c.name;
    }

    Repository abs;
    abs.setOption(Repository::SZK_REMOTE_ABS_PATH, std::string("/abs"));
    EXPECT_EQ(ImgRepoInfo::getPath(abs), "/abs");
    // The static getPath reads the absolute path straight from the repository and gives "" when no
    // option is set.
    EXPECT_EQ(ImgRepoInfo::getPath(Repository()), "");
}

TEST(RestoreUtil, RepositoryPathByKind)
{
    struct Row {
        int kind;
        const char* expected;
        const char* line;
    };
    // Only KIND_ABS_PATH and KIND_CLOUD_CACHE hand back the stored path. Every other kind returns
    // "" and logs, and the share and volume messages carry the numeric kind, 1 and 2. A kind of 7,
    // outside the named kinds, logs "impossible case".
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
            // The kinds that return a path must log nothing while this tail is open.
            EXPECT_EQ(tail.mine(), "") << row.kind;
        }
    }
}

namespace {

// The busy word a target state gives a peer, or "" for a state that keeps
// nobody busy.
std::string busyWordOf(int status)
{
    ImgErrInfo info;
    // The sentinel separates a state that writes no word from one that does, so any state that
    // leaves the message alone maps to "".
    info.set_unknown_message("unchanged");
    // The cast is deliberately applied to ints outside the enum, such as -1 and TARGET_STATUS_END
    // + 1, to cover out-of-range input.
    ImgTargetStatus st = static_cast<ImgTargetStatus>(status);
    Protocol::mapToErrTrgBusyInfo(st, info);
    EXPECT_EQ(st, status) << "the status is only read";
    return info.unknown_message() == "unchanged" ? std::string() : info.unknown_message();
}

std::string busyWordOfCloud(int status)
{
    OVRE::Dedup::Cloud::Control::CLOUD_STATUS st = static_cast<OVRE::Dedup::Cloud::Control::CLOUD_STATUS>(status);
    // The word is returned as is, with no sentinel filtering, so the non-busy cases expecting ""
    // show that cloudStatusToTrgBusyStr clears the string rather than leaving "stale".
    std::string word = "stale";
    cloudStatusToTrgBusyStr(st, word);
    EXPECT_EQ(st, status) << "the status is only read";
    return word;
}

}  // namespace

// Every word a target state or a cloud writer's action gives is one the
// logger knows, whatever the task state; an unknown word falls back.
TEST(RestoreUtil, BusyWordsAreKnownToTheLogger)
{
    using Protocol::mapToErrTrgBusyLoggerID;
    const auto none = OVRE::Backup::TASK_STATE_NONE;
    const auto state8 = static_cast<OVRE::Backup::TaskState>(8);
    const int unknown = mapToErrTrgBusyLoggerID("no such word", none);
    // The fallback id depends on the task state: 21 under TASK_STATE_NONE and 29 under state 8.
    const int unknownOfState8 = mapToErrTrgBusyLoggerID("no such word", state8);

    std::set<std::string> words;
    // The range runs one past each end of the enum, so out-of-range statuses are fed in too.
    for (int status = -1; status <= TARGET_STATUS_END + 1; ++status) {
        words.insert(busyWordOf(status));
    }
    for (int status = OVRE::Dedup::Cloud::Control::STATUS_NONE;
         status <= OVRE::Dedup::Cloud::Control::STATUS_ROLLBACK_CONTROL_ONLY; ++status) {
        words.insert(busyWordOfCloud(status));
    }
    // "" stands for a state that keeps nobody busy and is not a logger word.
    words.erase("");
    std::map<int, std::set<std::string>> byId;
    for (const std::string& word : words) {
        const int id = mapToErrTrgBusyLoggerID(word, none);
        EXPECT_NE(id, unknown) << word;
        EXPECT_NE(id, unknownOfState8) << word;
        // A known word keeps the same id under either task state, unlike the fallback.
        EXPECT_EQ(mapToErrTrgBusyLoggerID(word, state8), id) << word;
        byId[id].insert(word);
    }
    // Deleting a target or its repository is one entry of the logger.
    for (const auto& shared : byId) {
        if (shared.second.size() > 1) {
            EXPECT_EQ(shared.second, (std::set<std::string>{"delete_repo", "delete_target"})) << shared.first;
        }
    }

    // The logger's catalogue and the words a peer reads: facts of the protocol.
    EXPECT_EQ(unknown, 21);
    // State 8 has its own fallback id, distinct from the 21 used for TASK_STATE_NONE.
    EXPECT_EQ(unknownOfState8, 29);
    EXPECT_EQ(mapToErrTrgBusyLoggerID("restore", none), 26);
    EXPECT_EQ(mapToErrTrgBusyLoggerID("delete_repo", none), 27);
    EXPECT_EQ(mapToErrTrgBusyLoggerID("upgrade", none), 28);
    // Target states and cloud actions together produce exactly these seven words.
    EXPECT_EQ(words, (std::set<std::string>{"backup", "delete_repo", "delete_target", "delete_version", "restore",
                                            "rollback", "upgrade"}));
    // The whole text is the word.
    EXPECT_EQ(mapToErrTrgBusyLoggerID("Restore", state8), unknownOfState8);
    EXPECT_EQ(mapToErrTrgBusyLoggerID("Restore", none), unknown);
    // An empty word under state 7 falls back to the same 21 as under TASK_STATE_NONE, not to 29.
    EXPECT_EQ(mapToErrTrgBusyLoggerID("", static_cast<OVRE::Backup::TaskState>(7)), unknown);
}

// A cloud writer's action is busy under its own name, its rollbacks under
// "rollback"; the actions that change nothing a reader sees keep nobody busy.
TEST(RestoreUtil, BusyWordsOfCloudActions)
{
    using OVRE::Dedup::Cloud::Control;
    // These eight statuses are the ones expected to yield a word; every other status in the range
    // must yield "".
    const std::set<int> busy = {Control::STATUS_BACKUP,          Control::STATUS_RESTORE,
                                Control::STATUS_DELETE_VERSION,  Control::STATUS_DELETE_TARGET,
                                Control::STATUS_ROLLBACK_BACKUP, Control::STATUS_ROLLBACK_RESTORE,
                                Control::STATUS_ROLLBACK_DELETE_VERSION, Control::STATUS_ROLLBACK_CONTROL_ONLY};
    for (int status = Control::STATUS_NONE; status <= Control::STATUS_ROLLBACK_CONTROL_ONLY; ++status) {
        const std::string word = busyWordOfCloud(status);
        const std::string name = Control::ToStrStatus(static_cast<Control::CLOUD_STATUS>(status));
        EXPECT_EQ(!word.empty(), busy.count(status) == 1) << status;
        if (!word.empty()) {
            // rfind with a start of 0 tests only for the "rollback_" prefix, so every rollback
            // action shares the single word "rollback".
            EXPECT_TRUE(word == name || (word == "rollback" && name.rfind("rollback_", 0) == 0))
                << status << ": " << word << " for " << name;
        }
    }
    // One past the last status and -1 both give "" and log their own value, for example "failed to
    // find status [-1]".
    for (int value : {Control::STATUS_ROLLBACK_CONTROL_ONLY + 1, -1}) {
        TestSupport::LogTail tail;
        EXPECT_EQ(busyWordOfCloud(value), "");
        EXPECT_TRUE(tail.contains("failed to find status [" + std::to_string(value) + "]")) << value;
    }
}

// A target state keeps a peer out under the word of the operation it belongs
// to; states of one stored text are one state, and a damaged, ready or
// unknown target keeps nobody out.
TEST(RestoreUtil, BusyWordsOfTargetStates)
{
    for (int status = TARGET_STATUS_UNKNOWN; status <= TARGET_STATUS_END; ++status) {
        const ImgTargetStatus st = static_cast<ImgTargetStatus>(status);
        const std::string text = transTargetStatus(st);
        // Turning a state into its stored text and back can land on a different state, and both
        // must give the same word.
        EXPECT_EQ(busyWordOf(status), busyWordOf(transTargetStatus(text))) << status << " " << text;
        if (isBadTarget(st) || st == TARGET_STATUS_READY || st == TARGET_STATUS_UNKNOWN) {
            EXPECT_EQ(busyWordOf(status), "") << status << " " << text;
        }
    }
    // Values outside the enum, including one far past its end, keep nobody busy.
    for (int outside : {-1, TARGET_STATUS_END + 1, 100}) {
        EXPECT_EQ(busyWordOf(outside), "") << outside;
    }
    // One state of each operation, as a peer reads it.
    EXPECT_EQ(busyWordOf(TARGET_STATUS_BACKING_UP), "backup");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_RESUME_SAVE_POINT), "backup");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_UNLINKING), "delete_version");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_UNLINK_ROLLING_BACK), "delete_version");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_RESTORE_DONE), "restore");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_DELETING), "delete_target");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_REPO_REMOVING), "delete_repo");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_BACKUP_ROLLING_BACK), "rollback");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_RECOVER_VF_COUNT), "upgrade");
    // Occupying a target and scanning for empty versions give no word either, although the loop's
    // conditions above do not name them.
    EXPECT_EQ(busyWordOf(TARGET_STATUS_OCCUPY), "");
    EXPECT_EQ(busyWordOf(TARGET_STATUS_SCAN_EMPTY_VERSION), "");
}
