// Status texts both ways, as the enumerators spell them and as writer-made
// targets store them, and the broken-target classification.

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "target_fixture.h"
#include "ovrededup/core/img_target_status.h"

namespace {

// A plain cast, so values outside the enumeration can be passed on purpose, as the out-of-range
// test does.
ImgTargetStatus status(int v)
{
    return static_cast<ImgTargetStatus>(v);
}

// "TARGET_STATUS_BACKING_UP" -> "backing-up".
std::string spelled(const std::string& enumerator)
{
    // Drops the prefix, then lower-cases and turns underscores into dashes:
    // "TARGET_STATUS_RESTORE_DONE" becomes "restore-done".
    std::string text = enumerator.substr(std::string("TARGET_STATUS_").size());
    for (char& c : text) {
        // tolower is given the character as unsigned char, because a negative char value lies
        // outside the range it accepts.
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The enumerators as the header spells them; the texts are not written here.
#define ENUMERATOR(name) {name, #name}
// Each entry stringizes its enumerator, so name and value cannot drift apart. The size check in
// the first test fails if an enumerator is added to the enum but not here.
const std::pair<int, const char*> kStatuses[] = {
    ENUMERATOR(TARGET_STATUS_UNKNOWN),
    ENUMERATOR(TARGET_STATUS_READY),
    ENUMERATOR(TARGET_STATUS_BACKING_UP),
    ENUMERATOR(TARGET_STATUS_MARK_UNLINK),
    ENUMERATOR(TARGET_STATUS_NEED_UNLINK),
    ENUMERATOR(TARGET_STATUS_UNLINKING),
    ENUMERATOR(TARGET_STATUS_COMPACTING),
    ENUMERATOR(TARGET_STATUS_RESTORING),
    ENUMERATOR(TARGET_STATUS_RESTORE_DONE),
    ENUMERATOR(TARGET_STATUS_OCCUPY),
    ENUMERATOR(TARGET_STATUS_DELETING),
    ENUMERATOR(TARGET_STATUS_REPO_REMOVING),
    ENUMERATOR(TARGET_STATUS_UNLINK_ROLLING_BACK),
    ENUMERATOR(TARGET_STATUS_BACKUP_ROLLING_BACK),
    ENUMERATOR(TARGET_STATUS_BACKUP_SAVE_POINT),
    ENUMERATOR(TARGET_STATUS_UNLINK_SAVE_POINT),
    ENUMERATOR(TARGET_STATUS_BAD_FILE_CHUNK_SIZE),
    ENUMERATOR(TARGET_STATUS_BAD_IN_PETA_SHARE),
    ENUMERATOR(TARGET_STATUS_BAD_VF_COUNT),
    ENUMERATOR(TARGET_STATUS_SCAN_FILE_CHUNK_SIZE),
    ENUMERATOR(TARGET_STATUS_NEED_SCAN_FILE_CHUNK_SIZE),
    ENUMERATOR(TARGET_STATUS_SCAN_EMPTY_VERSION),
    ENUMERATOR(TARGET_STATUS_NEED_SCAN_EMPTY_VERSION),
    ENUMERATOR(TARGET_STATUS_UPGRADING_VIRTUAL_FILE_V010),
    ENUMERATOR(TARGET_STATUS_UPGRADING_CHUNK_INDEX_V010),
    ENUMERATOR(TARGET_STATUS_UPGRADE_V010_DONE),
    ENUMERATOR(TARGET_STATUS_NEED_UPGRADE),
    ENUMERATOR(TARGET_STATUS_INDEX_UPGRADING),
    ENUMERATOR(TARGET_STATUS_RECOVER_VF_COUNT),
    ENUMERATOR(TARGET_STATUS_DETECT_BAD),
    ENUMERATOR(TARGET_STATUS_RESUME_SAVE_POINT),
    ENUMERATOR(TARGET_STATUS_DISCARD_OCCUPY),
    ENUMERATOR(TARGET_STATUS_MARK_BAD),
    ENUMERATOR(TARGET_STATUS_RECOVER),
    ENUMERATOR(TARGET_STATUS_END),
};
#undef ENUMERATOR

// The stored texts that do not spell their enumerator: facts of the
// target_info format (other writers store and read these very bytes).
const std::map<int, std::string> kStoredSpellings = {
    {TARGET_STATUS_RESTORE_DONE, "restore_done"},
    {TARGET_STATUS_UPGRADING_VIRTUAL_FILE_V010, "upgrading-virtaul-file-v010"},
    {TARGET_STATUS_RESUME_SAVE_POINT, "backup-save-point"},
    {TARGET_STATUS_DISCARD_OCCUPY, "occupy"},
    {TARGET_STATUS_END, "unknown"},
};

// The first value with the status's text: what a stored text reads as.
int firstWithTextOf(int value)
{
    // Scans upward and stops at the first value whose text matches. For DISCARD_OCCUPY, stored as
    // "occupy", that is OCCUPY; for END, stored as "unknown", it is UNKNOWN. A value below
    // TARGET_STATUS_UNKNOWN skips the loop and gives -1.
    for (int v = TARGET_STATUS_UNKNOWN; v <= value; ++v) {
        if (transTargetStatus(status(v)) == transTargetStatus(status(value))) {
            return v;
        }
    }
    return -1;
}

// Supplies the repo path that the file-based test writes its target into.
class TargetStatusFiles : public TestSupport::LoadedTargetFixture<> {};

}  // namespace

TEST(TargetStatus, EveryValueHasTheTextOfItsEnumerator)
{
    // The table must have END + 1 entries, so an enumerator left out of it fails here.
    ASSERT_EQ(std::size(kStatuses), static_cast<size_t>(TARGET_STATUS_END + 1));
    for (const auto& e : kStatuses) {
        SCOPED_TRACE(e.second);
        const auto stored = kStoredSpellings.find(e.first);
        // The expected text is the stored spelling where one exists, otherwise the enumerator name
        // as transformed by spelled.
        const std::string expected = stored == kStoredSpellings.end() ? spelled(e.second) : stored->second;
        EXPECT_EQ(transTargetStatus(status(e.first)), expected);
        // Broken: the states named bad, and a target being recovered.
        const bool bad = std::string(e.second).find("BAD") != std::string::npos || e.first == TARGET_STATUS_RECOVER;
        EXPECT_EQ(isBadTarget(status(e.first)), bad);
    }
}

TEST(TargetStatus, TextsReadAsTheFirstValueThatHasThem)
{
    for (int value = TARGET_STATUS_UNKNOWN; value <= TARGET_STATUS_END; ++value) {
        const std::string text = transTargetStatus(status(value));
        SCOPED_TRACE(text);
        // The string overload is the reverse direction. For a shared text it yields the first
        // value with that text, which need not be the value just converted.
        const int read = transTargetStatus(text);
        EXPECT_EQ(read, firstWithTextOf(value));
        // The value read back must reproduce the same text, so reading and rewriting a stored text
        // is stable.
        EXPECT_EQ(transTargetStatus(status(read)), text);
        // Only the later numbers of a text read as another number.
        EXPECT_EQ(read != value, kStoredSpellings.count(value) == 1 && firstWithTextOf(value) != value);
    }
    // An empty text reads as READY, not UNKNOWN.
    EXPECT_EQ(transTargetStatus(std::string()), TARGET_STATUS_READY);
    // Matching is exact: case differences, surrounding spaces and the dash spelling of
    // "restore_done" all miss.
    for (const char* other : {"Ready", "READY", " ready", "ready ", "unknown", "restore-done", "bogus"}) {
        EXPECT_EQ(transTargetStatus(std::string(other)), TARGET_STATUS_UNKNOWN) << other;
    }
    // The length argument keeps the embedded NUL. A text whose first five bytes are "ready" still
    // fails, because the whole string is compared.
    EXPECT_EQ(transTargetStatus(std::string("ready\0x", 7)), TARGET_STATUS_UNKNOWN);
}

// Each status text stored by the test-image writer in target_info reads back
// through a loaded target as the first value with that text.
TEST_F(TargetStatusFiles, StoredTextsReadBackThroughTheTarget)
{
    TestSupport::TargetLayout t;
    TestSupport::ImageWriter writer(repo);
    // The target is written once in full. The loop then rewrites only target_info with each status
    // text and reloads.
    writer.writeTarget(t);
    for (int value = TARGET_STATUS_UNKNOWN; value <= TARGET_STATUS_END; ++value) {
        t.info.status = transTargetStatus(status(value));
        SCOPED_TRACE(t.info.status);
        writer.writeTargetInfoDb(t);
        ImgTarget loaded;
        ASSERT_EQ(loaded.Load(repo, t.id, true), 0);
        // Both outputs start at values the test would notice if StatusGet left them unset.
        ImgTargetStatus read = status(-1);
        ImgTarget::TARGET_ERR err = ImgTarget::TARGET_ERR_GENERAL;
        ASSERT_EQ(loaded.StatusGet(read, err), 0);
        // A stored text shared by several values reads back as the first of them, as
        // firstWithTextOf computes.
        EXPECT_EQ(read, firstWithTextOf(value));
    }
}

TEST(TargetStatus, ValuesOutsideTheTableAreUnknownAndBroken)
{
    // Negative values, values past END and both int extremes each give "unknown" and count as
    // broken.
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
        // Each thread writes only its own slot of results, so the vector needs no lock. All 16
        // must read "detect-bad" as DETECT_BAD.
        threads.emplace_back([&results, i] { results[i] = transTargetStatus(std::string("detect-bad")); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int r : results) {
        EXPECT_EQ(r, TARGET_STATUS_DETECT_BAD);
    }
}
