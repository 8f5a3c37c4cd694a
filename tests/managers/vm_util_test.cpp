// The version managers' free functions: status codes, the filter translation,
// the records of versions being deleted, share order, the deduplicated size
// and the size of a version's change log.

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "base/error_code.h"
#include "managers/vm_util.h"
#include "ovrededup/core/log_tail.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using TestSupport::LogTail;

// Checks the version managers' free helpers one by one, with no shared state between tests.
// transVersionStatus maps a status text and a missing-share text to a numeric code.
// FilterTranslation copies a ListOption into an IMG_FILTER_OPT. parseDelVersions appends
// deleted-version records built from three comma lists matched by position. compareShareName
// orders shares, GetDedupSize reads a size out of a JSON text, and statVersionFileLog stats
// Versionlog/log_<id>.zip below a target folder; only that last test touches the disk, inside a
// temporary folder.
TEST(VmUtil, StatusCodesOfStatusTexts)
{
    struct Case {
        const char* text;
        const char* missing;
        int code;
    };
    // Matching is exact: "complete" in lower case and "Complete " with a trailing space both give
    // 0. Any non-empty missing text turns Complete into 4 but leaves Incomplete at 1. Need-unlink
    // and Compacting share code 6, and Suspend and Nodup-Suspend share 8.
    const std::vector<Case> cases = {
        {"Incomplete", "", 1}, {"Complete", "", 2},   {"Complete", "T", 4},  {"Complete", "/a,/b", 4},
        {"Failure", "", 3},    {"Cancel", "", 5},     {"Need-unlink", "", 6}, {"Compacting", "", 6},
        {"Del-Fail", "", 7},   {"Suspend", "", 8},    {"Nodup-Suspend", "", 8}, {"complete", "", 0},
        {"Complete ", "", 0},  {"", "", 0},           {"Incomplete", "T", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transVersionStatus(c.text, c.missing), c.code) << "[" << c.text << "] [" << c.missing << "]";
    }
}

TEST(VmUtil, FilterTranslation)
{
    struct Case {
        int sortBy, sortDirection, order;
    };
    // sortBy 1 with direction 1 or 2 gives order 1 or 2, and sortBy 2 with direction 1 gives 3.
    // Every other pair gives 4, including sortBy 2 with direction 2, a zero on either side, and
    // direction 3.
    const std::vector<Case> orders = {
        {1, 1, 1}, {1, 2, 2}, {1, 0, 4}, {1, 3, 4}, {2, 1, 3}, {2, 2, 4}, {2, 0, 4}, {0, 0, 4}, {0, 1, 4}, {3, 1, 4},
    };
    for (const Case& c : orders) {
        ListOption option;
        option.sortBy = c.sortBy;
        option.sortDirection = c.sortDirection;
        IMG_FILTER_OPT filter;
        FilterOptionTrans(option, filter);
        EXPECT_EQ(filter.order, c.order) << c.sortBy << "/" << c.sortDirection;
    }
    // The range -1..5 straddles the accepted classes 1..3, so both edges are checked; any status
    // outside them is stored as 0.
    for (int status = -1; status <= 5; ++status) {
        ListOption option;
        option.statusFilter = status;
        IMG_FILTER_OPT filter;
        FilterOptionTrans(option, filter);
        EXPECT_EQ(filter.statusClass, status >= 1 && status <= 3 ? status : 0) << status;
    }
    // Paging and time bounds pass through unchanged: timeTo becomes endTime and timeFrom becomes
    // startTime.
    ListOption option;
    option.offset = 7;
    option.limit = 3;
    option.timeTo = 5000;
    option.timeFrom = 1000;
    IMG_FILTER_OPT filter;
    FilterOptionTrans(option, filter);
    EXPECT_EQ(filter.offset, 7);
    EXPECT_EQ(filter.limit, 3);
    EXPECT_EQ(filter.endTime, 5000);
    EXPECT_EQ(filter.startTime, 1000);
}

TEST(VmUtil, DeletedVersionRecords)
{
    std::list<VersionInfo> out(1);  // kept: the list is appended to
    // The lists pair up by position, so version "3" gets start 100 and end 150, and "5" gets 200
    // and 250. Each record gets status 6, an empty source, and one history pair of (end time, 6).
    ASSERT_TRUE(parseDelVersions("3,5", "100,200", "150,250", out));
    ASSERT_EQ(out.size(), 3u);
    // The element that was already in the list stays first, and the parsed records follow it in
    // input order.
    auto it = std::next(out.begin());
    EXPECT_EQ(it->id.id, "3");
    EXPECT_EQ(it->status, 6);
    EXPECT_EQ(it->time, 100);
    ASSERT_EQ(it->history.size(), 1u);
    EXPECT_EQ(it->history.front().first, 150);
    EXPECT_EQ(it->history.front().second, 6);
    EXPECT_EQ(it->source, "");
    ++it;
    EXPECT_EQ(it->id.id, "5");
    EXPECT_EQ(it->time, 200);
    EXPECT_EQ(it->history.front().first, 250);

    struct Bad {
        const char *versions, *starts, *ends, *log;
    };
    // An empty version or start list is refused as a bad parameter, and lists of unequal length as
    // a size mismatch. An empty item, a letter, a negative number or a trailing space in any list
    // is refused as not a number.
    const std::vector<Bad> bad = {
        {"", "1", "2", "bug: bad parameter"},
        {"1", "", "2", "bug: bad parameter"},
        {"1,2", "1", "2", "size not match"},
        {"1,,2", "1,2,3", "4,5,6", "is not number"},
        {"1,x", "1,2", "3,4", "is not number"},
        {"1,2", "1,2", "3,-4", "is not number"},
        {"1,2", "1,2", "3,4 ", "is not number"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(std::string(b.versions) + " / " + b.starts + " / " + b.ends);
        LogTail tail;
        std::list<VersionInfo> records;
        EXPECT_FALSE(parseDelVersions(b.versions, b.starts, b.ends, records));
        EXPECT_TRUE(tail.contains(b.log));
        EXPECT_LE(records.size(), 1u);  // the items before the bad one stay
    }
}

TEST(VmUtil, ShareNamesInByteOrder)
{
    std::list<ShareInfo> shares{ShareInfo("b"), ShareInfo("alpha"), ShareInfo("Zed"), ShareInfo("Beta"),
                                ShareInfo("al")};
    // Names sort by raw byte value, so the upper-case "Beta" and "Zed" come before every
    // lower-case name. A prefix such as "al" comes before "alpha".
    shares.sort(compareShareName);
    std::vector<std::string> names;
    for (const ShareInfo& s : shares) {
        names.push_back(s.getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "Zed", "al", "alpha", "b"}));
}

TEST(VmUtil, DedupSizeFromStatistics)
{
    // Empty or non-JSON statistics give -1. The third value is larger than 2^32, so the size must
    // be carried as a 64-bit count.
    EXPECT_EQ(GetDedupSize(""), -1);
    EXPECT_EQ(GetDedupSize("not json"), -1);
    EXPECT_EQ(GetDedupSize("{\"unch_chunk_size\":123456789012}"), 123456789012LL);
}

TEST(VmUtil, ChangeLogSize)
{
    TestSupport::TempDir dir;
    TestSupport::makeDirs(dir.path() + "/t/Versionlog");
    // This writes the file at <dir>/t/Versionlog/log_4.zip, which is the path statVersionFileLog
    // reads for target "t" and version 4; its size is the 4321 bytes written.
    TestSupport::writeFileBytes(dir.path() + "/t/Versionlog/log_4.zip", std::string(4321, 'z'));
    // The -5 sentinel shows that the size is written on success and reset to 0 on every failure
    // below.
    long long size = -5;
    ASSERT_TRUE(statVersionFileLog(dir.path(), "t", 4, size));
    EXPECT_EQ(size, 4321);

    size = -5;
    // Version 5 has no log file, so the call returns false, the size is 0 and the error is
    // ERR_NOT_EXIST.
    EXPECT_FALSE(statVersionFileLog(dir.path(), "t", 5, size));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(getError(), ERR_NOT_EXIST);

    // A target id is one folder name.
    TestSupport::makeDirs(dir.path() + "/Versionlog");
    TestSupport::writeFileBytes(dir.path() + "/Versionlog/log_4.zip", "outside");
    size = -5;
    // With ".." as the target id, the path would resolve to the outside log_4.zip written just
    // above; the call refuses it with ERR_INVALID_PARAM and a size of 0.
    EXPECT_FALSE(statVersionFileLog(dir.path() + "/t", "..", 4, size));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);

    // A file where the folder should be: neither missing nor denied.
    TestSupport::writeFileBytes(dir.path() + "/u", "x");
    LogTail tail;
    EXPECT_FALSE(statVersionFileLog(dir.path(), "u", 1, size));
    EXPECT_EQ(getError(), ERR_GENERAL);
    // The logged message names the full path that lstat tried, with "u" standing in for the target
    // folder.
    EXPECT_TRUE(tail.contains("Error: lstat on [" + dir.path() + "/u/Versionlog/log_1.zip] failed"));
}
