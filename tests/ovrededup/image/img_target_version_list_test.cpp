// Version listings of writer-made targets with many versions: filters by time
// window and status class, the four orders, paging, the count that ignores
// paging, and the share lists of single versions.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "target_fixture.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/img_target.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

using Err = ImgTarget::TARGET_ERR;

// Ids run from 1 to 36. The timestamp formula relies on 36 sharing no factor with 7.
const int kVersions = 36;
const int64_t kT0 = 1700000000;

// Nine statuses cycled by id modulo 9: ids 9, 18, 27 and 36 take the first entry, id 2 gets
// "Incomplete" and id 6 gets "Failure".
const char* const kStatuses[] = {"Complete", "Complete",  "Incomplete", "Suspend",
                                 "Complete", "Nodup-Suspend", "Failure", "Need-unlink",
                                 "Compacting"};

// Version i (1..36): a status from the cycle, a timestamp that is a
// permutation of the ids (so id order and time order differ), every fifth
// locked, every sixth with a suspended duplicate.
struct Model {
    int id;
    std::string status;
    int64_t timestamp;
    bool locked;
    bool suspendDup;
};

// A timestamp is kT0 plus 1000 times (7·i mod 36). Since 7 and 36 are coprime, each offset from 0
// to 35 is hit once: id 1 gets kT0 + 7000 and id 36 gets kT0 itself. Lock and suspend flags stay
// false for the oldest catalogue, which lacks those columns.
std::vector<Model> model(bool newColumns)
{
    std::vector<Model> out;
    for (int i = 1; i <= kVersions; ++i) {
        Model m;
        m.id = i;
        m.status = kStatuses[i % 9];
        m.timestamp = kT0 + ((i * 7) % kVersions) * 1000;
        m.locked = newColumns && i % 5 == 0;
        m.suspendDup = newColumns && i % 6 == 0;
        out.push_back(m);
    }
    return out;
}

// Only the old-catalogue run switches to the oldest column set. Names "v<id>" and sources
// "host-<id>" are checked field by field later.
TargetLayout manyVersions(bool newColumns)
{
    TargetLayout t;
    if (!newColumns) {
        t.versionColumns = VersionColumns::oldest();
    }
    for (const Model& m : model(newColumns)) {
        VersionLayout v = VersionLayout::make(m.id, m.status, m.timestamp);
        v.name = "v" + std::to_string(m.id);
        v.source = "host-" + std::to_string(m.id);
        v.locked = m.locked;
        v.hasSuspendDup = m.suspendDup;
        t.versions.push_back(v);
    }
    return t;
}

// Reference for statusClass. Class 1 is complete, class 2 is complete and unlocked, and class 3 is
// every status in this cycle except Failure. Class 4 is complete or suspended or, when the column
// exists, a suspended duplicate. Any other class selects everything.
bool inClass(const Model& m, int statusClass, bool hasSuspendDup)
{
    auto in = [&m](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&m](const char* n) { return m.status == n; });
    };
    switch (statusClass) {
    case 1:
        return m.status == "Complete";
    case 2:
        return m.status == "Complete" && !m.locked;
    case 3:
        return in({"Complete", "Incomplete", "Need-unlink", "Compacting", "Suspend", "Nodup-Suspend"});
    case 4:
        return in({"Complete", "Suspend", "Nodup-Suspend"}) || (hasSuspendDup && m.suspendDup);
    default:
        return true;
    }
}

// The ids the filter selects, ordered, before paging.
std::vector<int> expectedIds(const std::vector<Model>& all, const IMG_FILTER_OPT& opt, bool hasSuspendDup)
{
    std::vector<Model> hit;
    for (const Model& m : all) {
        // The start bound applies only when above 0 and the end bound when 0 or above, both
        // inclusive. This matches the "end 0 is applied" and "start 0 is not applied" cases.
        if ((opt.startTime > 0 && m.timestamp < opt.startTime) || (opt.endTime >= 0 && m.timestamp > opt.endTime) ||
            !inClass(m, opt.statusClass, hasSuspendDup)) {
            continue;
        }
        hit.push_back(m);
    }
    // Order 1 keeps the id order the model already has, and 2 reverses it. Order 3 sorts by time,
    // and 4 sorts through reverse iterators, which gives descending time. Timestamps are unique,
    // so there are no ties; order 0 is left as is.
    auto byTime = [](const Model& a, const Model& b) { return a.timestamp < b.timestamp; };
    if (opt.order == 2) {
        std::reverse(hit.begin(), hit.end());
    } else if (opt.order == 3) {
        std::sort(hit.begin(), hit.end(), byTime);
    } else if (opt.order == 4) {
        std::sort(hit.rbegin(), hit.rend(), byTime);
    }
    std::vector<int> ids;
    for (const Model& m : hit) {
        ids.push_back(m.id);
    }
    return ids;
}

// An offset past the end gives nothing, and a negative limit means no limit. With 36 ids, offset
// 30 and limit 10 give the last 6.
std::vector<int> page(const std::vector<int>& ids, int offset, int limit)
{
    std::vector<int> out;
    for (size_t i = static_cast<size_t>(offset); i < ids.size(); ++i) {
        if (limit >= 0 && out.size() >= static_cast<size_t>(limit)) {
            break;
        }
        out.push_back(ids[i]);
    }
    return out;
}

// The arguments follow the field order: order, offset, limit, start, end, class.
IMG_FILTER_OPT filter(int order, int offset, int limit, int64_t start, int64_t end, int statusClass)
{
    IMG_FILTER_OPT opt;
    opt.order = order;
    opt.offset = offset;
    opt.limit = limit;
    opt.startTime = start;
    opt.endTime = end;
    opt.statusClass = statusClass;
    return opt;
}

struct ListCase {
    const char* what;
    IMG_FILTER_OPT opt;
};

std::vector<ListCase> listCases()
{
    // With the permuted timestamps, the window from t5 to t20 holds the 16 versions whose offsets
    // are 5 to 20 thousand. An end of 0 alone selects id 36 at kT0.
    const int64_t t5 = kT0 + 5000;
    const int64_t t20 = kT0 + 20000;
    return {
        {"everything, no order", filter(0, 0, -1, 0, -1, 0)},
        {"id ascending, first page", filter(1, 0, 10, 0, -1, 0)},
        {"id descending, second page", filter(2, 10, 10, 0, -1, 0)},
        {"time ascending, last short page", filter(3, 30, 10, 0, -1, 0)},
        {"time descending, offset past the end", filter(4, 40, 5, 0, -1, 0)},
        {"limit 0", filter(1, 0, 0, 0, -1, 0)},
        {"limit -1 with an offset", filter(1, 33, -1, 0, -1, 0)},
        {"complete", filter(1, 0, -1, 0, -1, 1)},
        {"complete and unlocked", filter(1, 0, -1, 0, -1, 2)},
        {"browsable", filter(3, 0, -1, 0, -1, 3)},
        {"complete or suspended", filter(2, 0, -1, 0, -1, 4)},
        {"unknown class lists every version", filter(1, 0, -1, 0, -1, 99)},
        {"window with inclusive bounds", filter(3, 0, -1, t5, t20, 0)},
        {"start only", filter(1, 0, -1, t20, -1, 0)},
        {"end only", filter(4, 0, -1, 0, t5, 0)},
        {"end 0 is applied", filter(1, 0, -1, 0, 0, 0)},
        {"start 0 is not applied", filter(1, 0, -1, 0, t5, 0)},
        {"empty window", filter(1, 0, -1, t20, t5, 0)},
        {"window, class, order and page", filter(4, 1, 3, t5, kT0 + 30000, 3)},
        {"class 4 paged by time", filter(3, 2, 4, 0, -1, 4)},
    };
}

// The parameter says whether the target has the newer version columns.
class VersionListTest : public LoadedTargetFixture<::testing::TestWithParam<bool>> {};

std::vector<int> idsOf(const std::list<VERSION_INFO>& versions)
{
    std::vector<int> ids;
    for (const VERSION_INFO& v : versions) {
        ids.push_back(v.id);
    }
    return ids;
}

}  // namespace

// Both catalogue generations: with the probed columns, and without locked and
// has_suspend_dup (where class 2 treats every version as unlocked and class 4
// has no duplicate rule).
TEST_P(VersionListTest, FilterOrderAndPagingTable)
{
    const bool newColumns = GetParam();
    load(manyVersions(newColumns));
    const std::vector<Model> all = model(newColumns);
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.what);
        // newColumns doubles as hasSuspendDup, since only that catalogue has the column.
        const std::vector<int> selected = expectedIds(all, c.opt, newColumns);
        std::list<VERSION_INFO> versions;
        // Set to an error first, so a success that forgets to clear err is caught.
        Err err = ImgTarget::TARGET_ERR_GENERAL;
        ASSERT_EQ(target.VersionInfoGet(c.opt, versions, err), 0);
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
        std::vector<int> got = idsOf(versions);
        // Order 0 has offset 0 and no limit in the table. Sorting the result makes it comparable
        // with the id-ordered expectation.
        if (c.opt.order == 0) {
            // Without an order clause only the set is defined.
            std::sort(got.begin(), got.end());
        }
        EXPECT_EQ(got, page(selected, c.opt.offset, c.opt.limit));

        // The count ignores order, offset and limit.
        err = ImgTarget::TARGET_ERR_GENERAL;
        // For example, the "limit 0" case returns no rows yet counts all 36.
        EXPECT_EQ(target.VersionTotalGet(c.opt, err), static_cast<int>(selected.size()));
        EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
    }
}

TEST_P(VersionListTest, RowsCarryTheirFieldsAndIncompleteReadsAsFailure)
{
    const bool newColumns = GetParam();
    load(manyVersions(newColumns));
    std::list<VERSION_INFO> versions;
    Err err;
    // Class 3 with source detail, so the Incomplete versions (ids 2, 11, 20 and 29) are listed
    // with their source field filled.
    ASSERT_EQ(target.VersionInfoGet(filter(1, 0, -1, 0, -1, 3), VERSION_DETAIL_SOURCE, versions, err), 0);
    const std::vector<Model> all = model(newColumns);
    bool sawIncomplete = false;
    for (const VERSION_INFO& v : versions) {
        // The model is in id order starting at 1, so id - 1 indexes it.
        const Model& m = all[static_cast<size_t>(v.id - 1)];
        SCOPED_TRACE(v.id);
        EXPECT_EQ(v.name, "v" + std::to_string(v.id));
        EXPECT_EQ(v.timestamp, m.timestamp);
        EXPECT_EQ(v.locked, m.locked);
        EXPECT_EQ(v.has_suspend_dup, m.suspendDup);
        EXPECT_EQ(v.source, "host-" + std::to_string(v.id));
        if (m.status == "Incomplete") {
            sawIncomplete = true;
            EXPECT_EQ(v.status, "Failure");
        } else {
            EXPECT_EQ(v.status, m.status);
        }
    }
    // Guards against the loop passing vacuously with no Incomplete row listed.
    EXPECT_TRUE(sawIncomplete);
}

// The suffix names the two runs AllColumns and OldestColumns in the test output.
INSTANTIATE_TEST_SUITE_P(Catalogues, VersionListTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& paramInfo) {
                             return paramInfo.param ? std::string("AllColumns") : std::string("OldestColumns");
                         });

TEST(VersionListFilter, WhereClauseText)
{
    // The second argument decides whether the class 4 text adds the has_suspend_dup rule. The
    // third decides whether class 2 adds the lock test, and it adds it when omitted. Exact texts,
    // trailing spaces included, are asserted. Negative bounds with an unknown class give an empty
    // text.
    EXPECT_EQ(ConstrainFilterSql(filter(0, 0, -1, 0, -1, 0), true), "");
    EXPECT_EQ(ConstrainFilterSql(filter(0, 0, -1, 100, 200, 1), true),
              "WHERE timestamp >=100 AND timestamp <=200 AND status='Complete'  ");
    EXPECT_EQ(ConstrainFilterSql(filter(0, 0, -1, 0, -1, 2), true), "WHERE status='Complete' and locked = 0  ");
    EXPECT_EQ(ConstrainFilterSql(filter(0, 0, -1, 0, -1, 2), true, false), "WHERE status='Complete'  ");
    EXPECT_EQ(ConstrainFilterSql(filter(0, 0, -1, 0, 0, 4), true),
              "WHERE timestamp <=0 AND (status in ('Complete', 'Suspend', 'Nodup-Suspend') or has_suspend_dup = 1) ");
    EXPECT_EQ(ConstrainFilterSql(filter(0, 0, -1, 0, -1, 4), false),
              "WHERE (status in ('Complete', 'Suspend', 'Nodup-Suspend')) ");
    EXPECT_EQ(ConstrainFilterSql(filter(0, 0, -1, -5, -2, 7), false), "");
}

TEST(VersionListErrors, BadOffsetUnloadedTargetAndAppendedLists)
{
    TempDir dir;
    const std::string repo = dir.path() + "/repo";
    ImageWriter(repo).writeTarget(manyVersions(true));

    ImgTarget unloaded;
    std::list<VERSION_INFO> versions;
    Err err = ImgTarget::TARGET_ERR_NONE;
    LogTail log;
    // err was preset to NONE, so GENERAL here shows that the unloaded target writes it. Both calls
    // fail with -1 and the un-loaded error is logged.
    EXPECT_EQ(unloaded.VersionInfoGet(filter(1, 0, -1, 0, -1, 0), versions, err), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);
    EXPECT_EQ(unloaded.VersionTotalGet(filter(1, 0, -1, 0, -1, 0), err), -1);
    EXPECT_TRUE(log.has("Error: the target is un-loaded"));

    ImgTarget target;
    ASSERT_EQ(target.Load(repo, "target1", true), 0);
    // A sentinel row with id -42 shows that calls neither clear the list nor touch it on failure.
    versions.emplace_back();
    versions.back().id = -42;
    EXPECT_EQ(target.VersionInfoGet(filter(1, -1, 5, 0, -1, 0), versions, err), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);
    EXPECT_TRUE(log.has("Error: invalid offset -1"));
    ASSERT_EQ(versions.size(), 1u);

    // Rows are appended behind what the list held.
    ASSERT_EQ(target.VersionInfoGet(filter(2, 0, 2, 0, -1, 0), versions, err), 0);
    // Order 2 with limit 2 gives the two highest ids, 36 and 35, behind the sentinel.
    EXPECT_EQ(idsOf(versions), (std::vector<int>{-42, 36, 35}));
}

// ---------------------------------------------------------------------------
// Share lists

namespace {

struct Listed {
    std::string name;
    bool bad;
    bool operator==(const Listed& o) const { return name == o.name && bad == o.bad; }
};

// gtest finds this PrintTo in the same namespace, so mismatches print as {name, bad} rather than
// raw bytes.
void PrintTo(const Listed& l, std::ostream* os)
{
    *os << "{" << l.name << (l.bad ? ", bad}" : "}");
}

class ShareListTest : public LoadedTargetFixture<> {
protected:
    // Returns the shares as name and bad pairs. The call's return code comes back through result,
    // and hasMeta and err are passed straight through.
    std::vector<Listed> list(int version, bool includeInternal, bool& hasMeta, int& result, Err& err)
    {
        std::list<OVRE::Backup::ShareInfo> shares;
        result = target.ShareListGet(version, shares, hasMeta, err, includeInternal);
        std::vector<Listed> out;
        for (const auto& s : shares) {
            out.push_back({s.getName(), s.isBad()});
        }
        return out;
    }
};

}  // namespace

TEST_F(ShareListTest, MetaBadAndInternalShares)
{
    TargetLayout t;
    VersionLayout v = VersionLayout::make(1, "Complete", kT0);
    ShareLayout photo = ShareLayout::make("photo");
    photo.meta = "AAAA";
    ShareLayout config = ShareLayout::make("@AppConfig");
    config.meta = "CCCC";
    ShareLayout music = ShareLayout::make("music");
    music.meta = "BBBB";
    music.bad = true;
    v.shares = {photo, config, music};
    // "music" is both a share and an internal share, and its internal entry is reported bad as
    // well.
    v.internalShares = {"@AppShare_db", "music"};
    VersionLayout bare = VersionLayout::make(2, "Complete", kT0 + 1);
    t.versions = {v, bare};
    load(t);

    bool hasMeta = false;
    int result = 0;
    Err err = ImgTarget::TARGET_ERR_GENERAL;
    EXPECT_EQ(list(1, false, hasMeta, result, err), (std::vector<Listed>{{"photo", false}, {"music", true}}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_NONE);
    // These shares carry meta text; version 2, which has no shares, reports false.
    EXPECT_TRUE(hasMeta);

    // With the internal ones: "@AppConfig" in place, then the internal shares, bad where listed.
    EXPECT_EQ(list(1, true, hasMeta, result, err),
              (std::vector<Listed>{{"photo", false}, {"@AppConfig", false}, {"music", true},
                                   {"@AppShare_db", false}, {"music", true}}));
    EXPECT_EQ(result, 0);

    // A version without shares.
    EXPECT_TRUE(list(2, true, hasMeta, result, err).empty());
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(hasMeta);
}

TEST_F(ShareListTest, ShareTextAndMetaSizes)
{
    TargetLayout t;
    VersionLayout gaps = VersionLayout::make(1, "Complete", kT0);
    // Empty names between commas are dropped, leaving two names for the 12 bytes of meta.
    gaps.shareText = ",a,,b,";
    gaps.shareInfo = std::string(12, 'm');   // two names: 6 bytes each
    VersionLayout uneven = VersionLayout::make(2, "Complete", kT0 + 1);
    uneven.shareText = "a,b,c";
    // Ten bytes cannot split evenly over three names, so this version fails with -1, logs the size
    // error and returns no shares. Twelve bytes over three names passes.
    uneven.shareInfo = std::string(10, 'm');
    VersionLayout even = VersionLayout::make(3, "Complete", kT0 + 2);
    even.shareText = "a,b,c";
    even.shareInfo = std::string(12, 'm');
    VersionLayout nullShare = VersionLayout::make(4, "Complete", kT0 + 3);
    // With both columns null there are no shares and no meta, and the call still succeeds.
    nullShare.nullColumns = {"share", "share_info"};
    t.versions = {gaps, uneven, even, nullShare};
    load(t);

    bool hasMeta = false;
    int result = 0;
    Err err;
    EXPECT_EQ(list(1, false, hasMeta, result, err), (std::vector<Listed>{{"a", false}, {"b", false}}));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(hasMeta);

    LogTail log;
    EXPECT_TRUE(list(2, false, hasMeta, result, err).empty());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);
    EXPECT_TRUE(log.has("Error: wrong share meta size[10]"));

    EXPECT_EQ(list(3, false, hasMeta, result, err).size(), 3u);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(hasMeta);

    EXPECT_TRUE(list(4, true, hasMeta, result, err).empty());
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(hasMeta);
}

TEST_F(ShareListTest, MissingVersionAndOldestCatalogue)
{
    TargetLayout t;
    // In the oldest catalogue "@AppConfig" is listed, and hasMeta, preset to true, comes back
    // false.
    t.versionColumns = VersionColumns::oldest();
    VersionLayout v = VersionLayout::make(1, "Complete", kT0);
    v.shares = {ShareLayout::make("photo"), ShareLayout::make("@AppConfig")};
    t.versions = {v};
    load(t);

    bool hasMeta = true;
    int result = 0;
    Err err;
    EXPECT_EQ(list(1, true, hasMeta, result, err), (std::vector<Listed>{{"photo", false}, {"@AppConfig", false}}));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(hasMeta);

    LogTail log;
    std::list<OVRE::Backup::ShareInfo> shares;
    // A kept entry shows that a missing version leaves the list as it was, besides returning -1
    // and logging.
    shares.emplace_back("kept");
    EXPECT_EQ(target.ShareListGet(9, shares, hasMeta, err, true), -1);
    EXPECT_EQ(err, ImgTarget::TARGET_ERR_GENERAL);
    EXPECT_TRUE(log.has("Error: version (9) does not exist"));
    EXPECT_EQ(shares.size(), 1u);
}
