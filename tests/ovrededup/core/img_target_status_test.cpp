// Status names both ways and the broken-target classification.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ovrededup/core/img_target_status.h"

namespace {

// One status: its stored value, its text, and whether isBadTarget reports it.
struct Row {
    int value;
    const char* text;
    bool bad;
};

// The whole table as the stored format defines it.
const Row kTable[] = {
    {0, "unknown", false},
    {1, "ready", false},
    {2, "backing-up", false},
    {3, "mark-unlink", false},
    {4, "need-unlink", false},
    {5, "unlinking", false},
    {6, "compacting", false},
    {7, "restoring", false},
    {8, "restore_done", false},
    {9, "occupy", false},
    {10, "deleting", false},
    {11, "repo-removing", false},
    {12, "unlink-rolling-back", false},
    {13, "backup-rolling-back", false},
    {14, "backup-save-point", false},
    {15, "unlink-save-point", false},
    {16, "bad-file-chunk-size", true},
    {17, "bad-in-peta-share", true},
    {18, "bad-vf-count", true},
    {19, "scan-file-chunk-size", false},
    {20, "need-scan-file-chunk-size", false},
    {21, "scan-empty-version", false},
    {22, "need-scan-empty-version", false},
    {23, "upgrading-virtaul-file-v010", false},
    {24, "upgrading-chunk-index-v010", false},
    {25, "upgrade-v010-done", false},
    {26, "need-upgrade", false},
    {27, "index-upgrading", false},
    {28, "recover-vf-count", false},
    {29, "detect-bad", true},
    {30, "backup-save-point", false},
    {31, "occupy", false},
    {32, "mark-bad", true},
    {33, "recover", true},
    {34, "unknown", false},
};

// The cast lets any int, including values outside the named enumerators, reach the functions under
// test.
ImgTargetStatus status(int v)
{
    return static_cast<ImgTargetStatus>(v);
}

}  // namespace

// Each value from 0 to 34 must give its row's text and bad flag.
TEST(TargetStatus, EveryValueHasItsTextAndClass)
{
    for (const Row& r : kTable) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(transTargetStatus(status(r.value)), r.text);
        EXPECT_EQ(isBadTarget(status(r.value)), r.bad);
    }
}

TEST(TargetStatus, TextsReadAsTheFirstValueThatHasThem)
{
    for (const Row& r : kTable) {
        SCOPED_TRACE(r.text);
        // Some texts repeat: value 30 shares "backup-save-point" with 14, 31 shares "occupy" with
        // 9, and 34 shares "unknown" with 0. Reading the text back gives the lower value.
        const int expected = r.value == 30 ? 14 : r.value == 31 ? 9 : r.value == 34 ? 0 : r.value;
        EXPECT_EQ(transTargetStatus(std::string(r.text)), expected);
    }
    // An empty text reads as ready. Otherwise matching is exact: a different case, an added space
    // or a near spelling gives TARGET_STATUS_UNKNOWN.
    EXPECT_EQ(transTargetStatus(std::string()), TARGET_STATUS_READY);
    for (const char* other : {"Ready", "READY", " ready", "ready ", "unknown", "restore-done", "bogus"}) {
        EXPECT_EQ(transTargetStatus(std::string(other)), TARGET_STATUS_UNKNOWN) << other;
    }
    // The length of 7 keeps the NUL and the "x", so the text is not exactly "ready".
    EXPECT_EQ(transTargetStatus(std::string("ready\0x", 7)), TARGET_STATUS_UNKNOWN);
}

TEST(TargetStatus, ValuesOutsideTheTableAreUnknownAndBroken)
{
    // Negative values, values just past the table, and both int limits all read as "unknown" and
    // count as broken.
    for (int v : {-1, -34, 35, 100, 2147483647, -2147483647 - 1}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(transTargetStatus(status(v)), "unknown");
        EXPECT_TRUE(isBadTarget(status(v)));
    }
}

TEST(TargetStatus, FirstLookupsFromManyThreadsAgree)
{
    std::vector<std::thread> threads;
    std::vector<int> results(16, -1);
    for (size_t i = 0; i < results.size(); ++i) {
        // Each thread writes only its own slot, and all threads are joined before the results are
        // read.
        threads.emplace_back([&results, i] { results[i] = transTargetStatus(std::string("detect-bad")); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int r : results) {
        EXPECT_EQ(r, TARGET_STATUS_DETECT_BAD);
    }
}
