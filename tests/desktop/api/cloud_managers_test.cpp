// The cloud managers against the portal stand-in, one request each: what
// the version, browse and target managers send and how they read the
// portal's answers, and the operations they refuse.

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <limits>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "base/enc_info.h"
#include "cloud_fixture.h"
#include "desktop/api/browse_ovre_cloud_tm.h"
#include "desktop/api/cloud_cache.h"
#include "desktop/api/cloud_portal.h"
#include "desktop/api/image_fm_browse_ovre_cloud.h"
#include "desktop/api/image_vm_browse_ovre_cloud.h"
#include "support/file_util.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace ApiTest {
namespace {

// Returns the first value given for a query key in a journal entry. If the key is missing or has
// no values, it returns "<absent>", so tests can tell a parameter that was not sent from one sent
// as an empty string.
QString queryValue(const QJsonObject& entry, const char* key)
{
    const QJsonArray values = entry.value("query").toObject().value(QLatin1String(key)).toArray();
    return values.isEmpty() ? QStringLiteral("<absent>") : values.at(0).toString();
}

class CloudManagers : public CloudTest {
protected:
    // Builds target "t1" with version 7, then edits its JSON into shapes the layout cannot
    // produce: a fractional timestamp, a boolean "locked", a lower-case folder type, a symlink
    // entry, and "data_enc" as text.
    void SetUp() override
    {
        CloudTest::SetUp();
        TargetLayout t;
        t.name = "t1";
        VersionLayout v = VersionLayout::make(7, "Complete", kTimeBase);
        v.shares = {ShareLayout::make("zeta"), ShareLayout::make("alpha", {EntryLayout::file("x.txt", "12345")})};
        t.versions = {v};
        // Called before portalTarget, which dereferences each version's timestamp.
        resolveVersions(t);
        QJsonObject target = portalTarget(t, QStringLiteral("h"));
        QJsonArray versions = target.value("versions").toArray();
        QJsonObject version = versions.at(0).toObject();
        // The fraction checks that the timestamp is truncated to 12 when read.
        version.insert("timestamp", 12.9);
        // A JSON boolean, not the text "true", so the version manager must read this version as
        // unlocked.
        version.insert("locked", true);
        QJsonObject folders = version.value("folders").toObject();
        // Replaces the "alpha" page entirely: x.txt is no longer listed, only "lower" (with type
        // "folder") and "ln".
        folders.insert("alpha",
                       QJsonArray{QJsonObject{{"name", "lower"}, {"size", 3}, {"mtime", 5}, {"type", "folder"}},
                                  QJsonObject{{"name", "ln"}, {"size", 1}, {"mtime", 5}, {"type", "Symlink"}}});
        version.insert("folders", folders);
        versions.replace(0, version);
        target.insert("versions", versions);
        QJsonObject properties = target.value("properties").toObject();
        // The text "true" rather than a boolean, so the target manager's dataEnc must stay false.
        properties.insert("data_enc", "true");
        target.insert("properties", properties);
        state.insert("cloud_targets", QJsonObject{{"t1", target}});
        writeState();
    }

    // The options the target implementation stores after an exchange.
    Repository cloudRepo() const
    {
        // The repository already carries tenant, token and address, so the managers can make
        // requests without a token exchange.
        Repository repo;
        repo.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
        repo.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
        repo.setOption(Repository::SZK_REMOTE_TENANT_ID, "proj-7", false);
        repo.setOption(Repository::SZK_REMOTE_ACCESS_TOKEN, "scoped-BBB", true);
        repo.setOption(Repository::SZK_REMOTE_ADDR, "http://127.0.0.1:1/v1/AUTH_test", false);
        return repo;
    }
};

TEST_F(CloudManagers, VersionManagerAsksWithoutTimeWindowAndReadsStrictly)
{
    VersionManagerImageBrowseVevaDuvor vm(cloudRepo(), "t1");
    ASSERT_TRUE(vm.isValid());
    ListOption option;
    // With timeTo = -1, the request does not carry -1: its time_to is checked to lie within 60
    // seconds after "before". sortBy = 1 is checked to become "desc".
    option.timeFrom = 0;
    option.timeTo = -1;
    option.sortBy = 1;
    std::list<VersionInfo> versions;
    int count = -1;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(vm.listVersion(option, &versions, count));
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(versions.front().id.id, "7");
    // 12.9 from the portal is truncated to 12.
    EXPECT_EQ(versions.front().time, 12);
    EXPECT_FALSE(versions.front().locked) << "only the text \"true\" locks";
    EXPECT_EQ(versions.front().status, VersionInfo::STATUS_COMPLETE);

    const QList<QJsonObject> requests = journal();
    ASSERT_EQ(requests.size(), 1) << "no exchange: the repository carries the tokens";
    const QJsonObject& request = requests[0];
    EXPECT_EQ(queryValue(request, "time_from"), "0");
    const qint64 timeTo = queryValue(request, "time_to").toLongLong();
    EXPECT_GE(timeTo, before);
    EXPECT_LE(timeTo, before + 60);
    EXPECT_EQ(queryValue(request, "sort_direction"), "desc");
    EXPECT_EQ(queryValue(request, "offset"), "<absent>");
    EXPECT_EQ(queryValue(request, "limit"), "<absent>");
    EXPECT_EQ(queryValue(request, "filter_name"), "success");

    std::list<ShareInfo> shares;
    bool flag = true;
    // Shares come back in the portal's order, zeta before alpha, not sorted. The request asks for
    // node "@pathRoot".
    ASSERT_TRUE(vm.listShare(VersionId("7"), shares, flag));
    std::vector<std::string> names;
    for (const ShareInfo& s : shares) {
        names.push_back(s.getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha"})) << "the portal's order";
    EXPECT_TRUE(flag);
    EXPECT_EQ(queryValue(journal().last(), "node"), "@pathRoot");

    VersionInfo info;
    VersionSummary summary;
    ShareInfo share;
    bool supported = false;
    // Each of these operations must return false and set ERR_NOT_SUPPORT.
    const std::vector<std::function<bool()>> refused = {
        [&] { return vm.setTransferOption(Task()); },
        [&] { return vm.getVersion(VersionId("7"), info); },
        [&] { return vm.getSummary(summary); },
        [&] { return vm.lockVersion(VersionId("7"), true); },
        [&] { return vm.removeVersion({VersionId("7")}, 0); },
        [&] { return vm.rotateVersion(); },
        [&] { return vm.checkCapabilities(CAPABILITIES_TYPE(), supported); },
        [&] { return vm.getAppShare(VersionId("7"), share); },
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        // The error is reset before each call, so a stale ERR_NOT_SUPPORT left by the previous
        // call cannot make the check pass.
        setError(ERR_NONE);
        EXPECT_FALSE(refused[i]()) << i;
        EXPECT_EQ(lastError(), ERR_NOT_SUPPORT) << i;
    }
}

TEST_F(CloudManagers, VersionListingEmptiesOnlyACacheFolderBelowTheRoot)
{
    const std::string outside = home.path() + "/outside";
    makeDirs(outside + "/t1");
    writeFileBytes(outside + "/marker", "keep");
    // Three spellings of the same outside folder: a direct path, one through "..", and one through
    // "a/../..". Each must be refused with ERR_INVALID_PARAM, and the marker file must survive.
    for (const std::string& folder : {outside, cacheRoot() + "/../outside", cacheRoot() + "/a/../../outside"}) {
        SCOPED_TRACE(folder);
        Repository repo = cloudRepo();
        repo.setOption(Repository::SZK_CLOUD_CACHE, folder, false);
        VersionManagerImageBrowseVevaDuvor vm(repo, "t1");
        std::list<VersionInfo> versions;
        int count = 0;
        setError(ERR_NONE);
        EXPECT_FALSE(vm.listVersion(ListOption(), &versions, count));
        EXPECT_EQ(lastError(), ERR_INVALID_PARAM);
        EXPECT_EQ(readFileBytes(outside + "/marker"), "keep");
    }
    EXPECT_EQ(journal().size(), 0) << "nothing asked after a refused clean";

    // A link below the root that leads outside is no cache folder either.
    ASSERT_FALSE(CloudCache::root().empty());
    // The link sits inside the cache root and is named from cloudRepo's tenant id and the target
    // name, but it leads outside. Listing must still fail and leave the marker in place.
    ASSERT_EQ(symlink(outside.c_str(), (cacheRoot() + "/proj-7_t1").c_str()), 0);
    Repository repo = cloudRepo();
    repo.setOption(Repository::SZK_CLOUD_CACHE, cacheRoot() + "/proj-7_t1", false);
    VersionManagerImageBrowseVevaDuvor vm(repo, "t1");
    std::list<VersionInfo> versions;
    int count = 0;
    EXPECT_FALSE(vm.listVersion(ListOption(), &versions, count));
    EXPECT_EQ(readFileBytes(outside + "/marker"), "keep");

    // Without a cache folder nothing is removed or made.
    VersionManagerImageBrowseVevaDuvor bare(cloudRepo(), "t1");
    // With no cache option set, listing succeeds. No folder named after the target is created at
    // the filesystem root.
    EXPECT_TRUE(bare.listVersion(ListOption(), &versions, count));
    EXPECT_FALSE(pathExists("/t1"));
    // A null output list is refused.
    EXPECT_FALSE(bare.listVersion(ListOption(), nullptr, count));
}

TEST_F(CloudManagers, BrowseManagerSendsTheListingOptionsAsTheirRulesSay)
{
    FileManagerImageBrowseVevaDuvor fm(cloudRepo(), "t1", "7", SessionInfo());
    ASSERT_TRUE(fm.isValid());
    struct Case {
        const char* label;
        std::function<void(FileManager::ListOptions&)> set;
        std::map<std::string, std::string> expected;
    };
    // Each case sets some list options and names the query values it expects. Keys a case does not
    // name are not checked. The defaults send the int64 maximum as the size bound and the int32
    // maximum as the upper date.
    const std::vector<Case> cases = {
        {"defaults",
         [](FileManager::ListOptions&) {},
         {{"filter_keyword", ""},
          {"filter_type", "any"},
          {"start", "<absent>"},
          {"limit", "<absent>"},
          {"filter_size_option", "less"},
          {"filter_size", "9223372036854775807"},
          {"filter_date_to", "2147483647"},
          {"filter_date_from", "0"},
          {"abs_path", ""},
          {"version_id", "7"}}},
        {"equal size, two patterns, a page",
         [](FileManager::ListOptions& o) {
             // Equal lower and upper bounds are sent as "equal" with that single size.
             o.setFilterSizeLower(42);
             o.setFilterSizeUpper(42);
             // Only the first name pattern is sent as filter_keyword.
             o.setFilterNamePatternList({"first one", "second"});
             // The offset is sent as "start" and the limit as "limit". Both are absent unless set.
             o.setOffset(3);
             o.setLimit(2);
             o.setFilterType(FileManager::ListOptions::TYPE_DIR);
         },
         {{"filter_size_option", "equal"},
          {"filter_size", "42"},
          {"filter_keyword", "first one"},
          {"start", "3"},
          {"limit", "2"},
          {"filter_type", "folder"}}},
        {"at least, dates",
         [](FileManager::ListOptions& o) {
             // A lower size bound alone is sent as "greater".
             o.setFilterSizeLower(7);
             o.setFilterModifyTimeLower(100);
             o.setFilterModifyTimeUpper(200);
             // TYPE_FILE maps to "file", and TYPE_DIR in the case above maps to "folder".
             o.setFilterType(FileManager::ListOptions::TYPE_FILE);
         },
         {{"filter_size_option", "greater"},
          {"filter_size", "7"},
          {"filter_date_from", "100"},
          {"filter_date_to", "200"},
          {"filter_type", "file"}}},
        {"at most",
         [](FileManager::ListOptions& o) { o.setFilterSizeUpper(9); },
         {{"filter_size_option", "less"}, {"filter_size", "9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileManager::ListOptions options;
        c.set(options);
        std::list<FileInfo> entries;
        long long total = -1;
        // The same manager is reused across cases, so journal().last() is the request this listing
        // just made.
        ASSERT_TRUE(fm.listDirEx("alpha", options, entries, total)) << lastError();
        const QJsonObject request = journal().last();
        for (const auto& kv : c.expected) {
            EXPECT_EQ(queryValue(request, kv.first.c_str()).toStdString(), kv.second) << kv.first;
        }
    }

    // Types are read case-sensitively.
    std::list<FileInfo> entries;
    long long total = 0;
    // "folder" in lower case is read as a regular file, while "Symlink" is read as a symlink. The
    // total matches the two entries on the page.
    ASSERT_TRUE(fm.listDirEx("alpha", FileManager::ListOptions(), entries, total));
    ASSERT_EQ(entries.size(), 2u);
    for (const FileInfo& e : entries) {
        if (e.getRpath() == "lower") {
            EXPECT_TRUE(e.isRegType()) << "\"folder\" in lower case is no folder";
        } else {
            EXPECT_TRUE(e.isSymlinkType()) << e.getRpath();
        }
    }
    EXPECT_EQ(total, 2);

    // listFolder is not this manager's road; a stat lists the parent.
    setError(ERR_NONE);
    // listFolder is refused with ERR_NOT_SUPPORT, while stat on "alpha" works by listing the
    // parent: the last request's node is "".
    EXPECT_FALSE(fm.listFolder("alpha", FileManager::ListOptions(), entries, total));
    EXPECT_EQ(lastError(), ERR_NOT_SUPPORT);
    FileInfo info;
    ASSERT_TRUE(fm.stat("alpha", info));
    EXPECT_TRUE(info.isDirType());
    EXPECT_EQ(queryValue(journal().last(), "node"), "");
}

TEST_F(CloudManagers, TargetManagerFillsOnlyThePortalsFieldsAndRefusesTheRest)
{
    // Building the manager with signIn() makes no request, and getRepoStatus answers 1 without a
    // request, leaving detail unchanged.
    TargetManagerBrowseVevaDuvor tm(Repository(), signIn());
    ASSERT_TRUE(tm.isValid());
    EXPECT_EQ(journal().size(), 0);
    std::string detail = "kept";
    EXPECT_EQ(tm.getRepoStatus("t1", detail), 1);
    EXPECT_EQ(detail, "kept");
    EXPECT_EQ(journal().size(), 0) << "no request";

    BkpInfo info;
    info.linkKey = "link-kept";
    // getTarget fills only the portal's fields: linkKey keeps its earlier value. The host name "h"
    // and the dataEnc text come from SetUp.
    ASSERT_TRUE(tm.getTarget("t1", info, true));
    EXPECT_EQ(info.linkKey, "link-kept");
    EXPECT_EQ(info.targetId, "t1");
    EXPECT_EQ(info.uniKey, "uni-0123456789abcdef");
    EXPECT_EQ(info.hostName, "h");
    EXPECT_TRUE(info.multiVersion);
    EXPECT_FALSE(info.dataEnc) << "the text \"true\" is no JSON boolean";
    EXPECT_EQ(tm.getAuthInfo().scopedToken, "scoped-BBB");

    EncInfo keys;
    setError(ERR_NONE);
    // The password and private-key checks return -1 with ERR_NOT_SUPPORT. Listing targets and
    // setting transfer options return false with ERR_NOT_SUPPORT.
    EXPECT_EQ(tm.verifyPassword("t1", "u", "p", keys), -1);
    EXPECT_EQ(lastError(), ERR_NOT_SUPPORT);
    setError(ERR_NONE);
    EXPECT_EQ(tm.verifyPrivateKey("t1", "k", keys), -1);
    EXPECT_EQ(lastError(), ERR_NOT_SUPPORT);
    std::list<TargetProperty> targets;
    setError(ERR_NONE);
    EXPECT_FALSE(tm.listTarget(0, TM_ACT(), targets));
    EXPECT_EQ(lastError(), ERR_NOT_SUPPORT);
    setError(ERR_NONE);
    EXPECT_FALSE(tm.setTransferOption(Task()));
    EXPECT_EQ(lastError(), ERR_NOT_SUPPORT);

    // An empty password is still sent, and the portal refuses it.
    SessionInfo session;
    session.sessionKey = "untouched";
    // The empty password is still sent as {"password":""}. The portal's refusal becomes
    // ERR_PASSWORD_INVALID, and the session is left untouched.
    EXPECT_FALSE(tm.verifyEncryptKey("t1", "", session));
    EXPECT_EQ(lastError(), ERR_PASSWORD_INVALID);
    EXPECT_EQ(journal().last().value("body").toString(), QStringLiteral("{\"password\":\"\"}"));
    EXPECT_EQ(session.sessionKey, "untouched");

    // Built from an empty Repository with no sign-in, the manager is invalid with
    // ERR_INVALID_PARAM, and getTarget fails.
    TargetManagerBrowseVevaDuvor bare(Repository{});
    setError(ERR_NONE);
    EXPECT_FALSE(bare.isValid());
    EXPECT_EQ(lastError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(bare.getTarget("t1", info, false));
}

TEST(CloudPortalNumbers, WholeNumbersAreTruncatedAndBounded)
{
    // wholeNumber truncates toward zero (12.9 gives 12, -3.7 gives -3) and clamps out-of-range
    // values to the qint64 limits. Strings, booleans and undefined values give 0; for example, the
    // string "5" gives 0, not 5.
    const std::vector<std::pair<QJsonValue, qint64>> cases = {
        {QJsonValue(12.9), 12},
        {QJsonValue(-3.7), -3},
        {QJsonValue(1e300), std::numeric_limits<qint64>::max()},
        {QJsonValue(-1e300), std::numeric_limits<qint64>::min()},
        {QJsonValue(QStringLiteral("5")), 0},
        {QJsonValue(true), 0},
        {QJsonValue(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CloudPortal::wholeNumber(c.first), c.second) << c.first.toVariant().toString().toStdString();
    }
}

}  // namespace
}  // namespace ApiTest
