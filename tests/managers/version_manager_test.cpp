// The local version managers on writer-made targets: version listings with
// every option (order, time window, status filter, paging), the target-state
// gate, one version, the summary, shares, change-log sizes, and the refusals.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "manager_fixture.h"
#include "managers/image_vm_browse_local.h"
#include "managers/image_vm_local.h"
#include "ovrededup/core/log_tail.h"
#include "support/as_nobody.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

// The fixture writes targets under the repository and builds browse-local managers over them.
// Helpers turn listings into id lists and set up sorted list options.
class VersionManagerTest : public ManagerTest::RepoTest {
protected:
    // Six versions whose id order and time order differ.
    static TargetLayout sixVersions()
    {
        // The layout keeps the default id target1, which manager() reads by default.
        TargetLayout t;
        // Times by id are 1000, 3000, 2000, 5000, 4000 and 6000. Time order is therefore 1, 3, 2,
        // 5, 4, 6.
        VersionLayout v1 = VersionLayout::make(1, "Complete", 1000);
        v1.locked = true;
        v1.source = "host-a";
        // This statistic is read back as the listed dedupSize of version 1.
        v1.statistics.unchChunkSize = 111;
        VersionLayout v2 = VersionLayout::make(2, "Complete", 3000);
        v2.missingSrc = "/gone";
        v2.source = "host-b";
        // 777 bytes of change log give the size checkVersionFileLog reports for version 2.
        v2.fileLogZip = std::string(777, 'L');
        VersionLayout v3 = VersionLayout::make(3, "Incomplete", 2000);
        VersionLayout v4 = VersionLayout::make(4, "Suspend", 5000);
        VersionLayout v5 = VersionLayout::make(5, "Failure", 4000);
        // Version 5 has no statistics text, which lists as dedupSize -1.
        v5.statisticsText = "";
        VersionLayout v6 = VersionLayout::make(6, "Complete", 6000);
        t.versions = {v1, v2, v3, v4, v5, v6};
        return t;
    }

    VersionManagerImageBrowseLocal manager(const std::string& id = "target1")
    {
        // Each call builds a fresh manager over a browse-local repository at the fixture's path.
        return VersionManagerImageBrowseLocal(ManagerTest::browseLocalRepo(repo), id);
    }

    static std::vector<std::string> ids(const std::list<VersionInfo>& versions)
    {
        std::vector<std::string> out;
        for (const VersionInfo& v : versions) {
            out.push_back(v.id.id);
        }
        return out;
    }

    // timeFrom is set to 0 so the lower end admits every version. Sort fields are as given.
    static ListOption option(int sortBy, int sortDirection)
    {
        ListOption o;
        o.sortBy = sortBy;
        o.sortDirection = sortDirection;
        o.timeFrom = 0;
        return o;
    }
};

}  // namespace

TEST_F(VersionManagerTest, OrdersWindowsFiltersAndPages)
{
    write(sixVersions());
    VersionManagerImageBrowseLocal vm = manager();
    ASSERT_TRUE(vm.isValid());

    struct Case {
        const char* name;
        ListOption option;
        std::vector<std::string> ids;
        int total;
    };
    std::vector<Case> cases;
    // The default sorts by time, newest first: 6 (6000), 4 (5000), 5 (4000), 2 (3000), 3 (2000), 1
    // (1000).
    cases.push_back({"default: newest first", ListOption(), {"6", "4", "5", "2", "3", "1"}, 6});
    cases.push_back({"id ascending", option(1, 1), {"1", "2", "3", "4", "5", "6"}, 6});
    cases.push_back({"id descending", option(1, 2), {"6", "5", "4", "3", "2", "1"}, 6});
    // Sorting by id with direction 0 falls back to the default time-descending order.
    cases.push_back({"id with no direction: time descending", option(1, 0), {"6", "4", "5", "2", "3", "1"}, 6});
    cases.push_back({"time ascending", option(2, 1), {"1", "3", "2", "5", "4", "6"}, 6});
    cases.push_back({"both zero: newest first", option(0, 0), {"6", "4", "5", "2", "3", "1"}, 6});
    ListOption window = option(2, 1);
    window.timeFrom = 2000;
    window.timeTo = 4000;
    // Both ends are inclusive: 3 (2000), 2 (3000), 5 (4000). The total counts the window, not all
    // six versions.
    cases.push_back({"window, both ends in", window, {"3", "2", "5"}, 3});
    ListOption upTo0 = option(1, 1);
    upTo0.timeTo = 0;
    // An explicit timeTo of 0 is a real bound. Every version is later than 0, so none is listed.
    cases.push_back({"an upper bound of 0 applies", upTo0, {}, 0});
    for (int status : {1, 2, 3, 4}) {
        ListOption o = option(1, 1);
        o.statusFilter = status;
        // Filter 1 keeps 1, 2 and 6; filter 2 keeps 2 and 6; filter 3 drops 5; filter 4 keeps all
        // six.
        const std::vector<std::vector<std::string>> expected = {
            {"1", "2", "6"}, {"2", "6"}, {"1", "2", "3", "4", "6"}, {"1", "2", "3", "4", "5", "6"}};
        // The expected row is picked by status - 1, so filter 3 uses expected[2], and the total is
        // that row's size.
        cases.push_back({"status filter", o, expected[static_cast<size_t>(status - 1)], static_cast<int>(expected[static_cast<size_t>(status - 1)].size())});
    }
    ListOption page = option(1, 1);
    page.offset = 1;
    page.limit = 2;
    // Paging applies after sorting, and the total stays the unpaged count of 6.
    cases.push_back({"page 1+2 of id order", page, {"2", "3"}, 6});
    ListOption pastEnd = option(1, 1);
    pastEnd.offset = 6;
    pastEnd.limit = 2;
    // An offset equal to the count returns nothing but still reports the full total.
    cases.push_back({"page past the end", pastEnd, {}, 6});
    ListOption filteredPage = option(2, 2);
    filteredPage.statusFilter = 1;
    filteredPage.limit = 1;
    filteredPage.offset = 1;
    // Time descending under filter 1 gives 6, 2, 1. Offset 1 with limit 1 leaves "2", and the
    // total is the filtered 3.
    cases.push_back({"page of a filtered list", filteredPage, {"2"}, 3});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two placeholder entries go in first, so any that survive show the list was not cleared.
        std::list<VersionInfo> versions(2);  // cleared first
        // -7 shows whether the total was written.
        int total = -7;
        ASSERT_TRUE(vm.listVersion(c.option, &versions, total));
        EXPECT_EQ(ids(versions), c.ids);
        EXPECT_EQ(total, c.total);

        int countOnly = -7;
        // A null list asks for the count alone, which must match the listed total.
        ASSERT_TRUE(vm.listVersion(c.option, nullptr, countOnly));
        EXPECT_EQ(countOnly, c.total);
    }
}

TEST_F(VersionManagerTest, ListedFieldsOfEachVersion)
{
    write(sixVersions());
    VersionManagerImageBrowseLocal vm = manager();
    std::list<VersionInfo> versions;
    int total = 0;
    ASSERT_TRUE(vm.listVersion(option(1, 1), &versions, total));
    ASSERT_EQ(versions.size(), 6u);
    std::vector<VersionInfo> v(versions.begin(), versions.end());
    // The listed status codes are given as numbers. Versions 3 and 5 share the same value even
    // though their stored statuses differ.
    const std::vector<int> statuses = {2, 4, 3, 8, 3, 2};  // "Incomplete" of an idle target reads "Failure"
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].status, statuses[i]) << "version " << i + 1;
        // Even version 2, which has a missing source, lists it empty. getVersion does fill it.
        EXPECT_EQ(v[i].missingSource, "") << "a listing leaves it empty";
        EXPECT_TRUE(v[i].history.empty());
    }
    EXPECT_EQ(v[0].time, 1000);
    EXPECT_TRUE(v[0].locked);
    EXPECT_FALSE(v[1].locked);
    EXPECT_EQ(v[0].source, "host-a");
    // dedupSize comes from the statistics' unch_chunk_size: 111 for version 1, 0 for version 2,
    // and -1 for version 5, which has no statistics text.
    EXPECT_EQ(v[0].dedupSize, 111);
    EXPECT_EQ(v[1].dedupSize, 0);
    EXPECT_EQ(v[4].dedupSize, -1);  // no statistics text
    EXPECT_EQ(v[4].statistics, "");
    // The raw statistics are passed through as JSON text.
    EXPECT_NE(v[0].statistics.find("\"unch_chunk_size\":111"), std::string::npos);

    ListOption skip = option(1, 1);
    skip.skipSource = true;
    // The same list is reused here, which also checks that a second listing clears the first.
    ASSERT_TRUE(vm.listVersion(skip, &versions, total));
    EXPECT_EQ(versions.front().source, "");
}

// Broken states refuse with ERR_TARGET_BROKEN. Roll-back and checking states list all six versions
// with a warning. Detect-bad and backing-up list silently. An unrecognised status fails with
// ERR_GENERAL.
TEST_F(VersionManagerTest, TargetStateGate)
{
    struct Case {
        const char* status;
        bool ok;
        int error;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"ready", true, 0, nullptr},
        {"bad-file-chunk-size", false, ERR_TARGET_BROKEN, nullptr},
        {"bad-in-peta-share", false, ERR_TARGET_BROKEN, nullptr},
        {"bad-vf-count", false, ERR_TARGET_BROKEN, nullptr},
        {"unlink-rolling-back", true, 0, "Warning: target is busy for roll-back"},
        {"backup-rolling-back", true, 0, "Warning: target is busy for roll-back"},
        {"scan-empty-version", true, 0, "Warning: target is busy for checking error"},
        {"recover-vf-count", true, 0, "Warning: target is busy for checking error"},
        {"mark-bad", true, 0, "Warning: target is busy for checking error"},
        {"detect-bad", true, 0, nullptr},
        {"backing-up", true, 0, nullptr},
        {"what-is-this", false, ERR_GENERAL, "Error: invalid target status 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each case rewrites target1 with the same six versions and only the status changed.
        TargetLayout t = sixVersions();
        t.info.status = c.status;
        write(t);
        VersionManagerImageBrowseLocal vm = manager();
        setError(ERR_NONE);
        LogTail tail;
        // One placeholder entry goes in first, so a refusal must leave the list empty and a
        // success must replace it with exactly six.
        std::list<VersionInfo> versions(1);
        int total = -1;
        EXPECT_EQ(vm.listVersion(ListOption(), &versions, total), c.ok);
        EXPECT_EQ(getError(), c.error);
        EXPECT_EQ(versions.size(), c.ok ? 6u : 0u);
        if (c.log) {
            EXPECT_TRUE(tail.contains(c.log)) << tail.text();
        } else if (c.ok) {
            EXPECT_FALSE(tail.has("Warning:")) << tail.mine();
        }
    }
}

TEST_F(VersionManagerTest, OneVersion)
{
    write(sixVersions());
    VersionManagerImageBrowseLocal vm = manager();
    VersionInfo info;
    // locked is preset to true while version 2 is unlocked, to show getVersion does not write the
    // flag.
    info.locked = true;
    ASSERT_TRUE(vm.getVersion(VersionId("2"), info));
    EXPECT_EQ(info.id.id, "2");
    EXPECT_EQ(info.status, 4);
    // Unlike a listing, getVersion returns the missing source.
    EXPECT_EQ(info.missingSource, "/gone");
    EXPECT_EQ(info.source, "host-b");
    EXPECT_EQ(info.time, 3000);
    EXPECT_TRUE(info.locked) << "getVersion leaves the caller's flag";
    EXPECT_EQ(info.dedupSize, 0);

    // Version 1 is locked, yet the preset false survives, confirming the flag is left as given.
    info.locked = false;
    ASSERT_TRUE(vm.getVersion(VersionId("1"), info));
    EXPECT_FALSE(info.locked);

    LogTail tail;
    // An unknown id fails with some error set, and the log names the id.
    EXPECT_FALSE(vm.getVersion(VersionId("99"), info));
    EXPECT_NE(getError(), ERR_NONE);
    EXPECT_TRUE(tail.contains("failed to get versions, 99 does not exist")) << tail.text();
}

TEST_F(VersionManagerTest, SummarySharesAndChangeLogs)
{
    TargetLayout t = sixVersions();
    // The shares are mixed in case and include an "@" name, which the listing leaves out.
    t.versions[0].shares = {ShareLayout::make("b"), ShareLayout::make("alpha"), ShareLayout::make("Zed"),
                            ShareLayout::make("Beta"), ShareLayout::make("@AppConfig")};
    t.versions[0].shares[2].bad = true;
    t.versions[1].shares = {ShareLayout::make("x"), ShareLayout::make("y")};
    t.versions[1].shares[0].meta = "meta-one";
    t.versions[1].shares[1].meta = "meta-two";
    write(t);
    VersionManagerImageBrowseLocal vm = manager();

    VersionSummary summary;
    ASSERT_TRUE(vm.getSummary(summary));
    // The count covers all six versions. Oldest and newest go by time, not id: 1000 from version 1
    // and 6000 from version 6.
    EXPECT_EQ(summary.count, 6);
    EXPECT_EQ(summary.oldestTime, 1000);
    EXPECT_EQ(summary.newestTime, 6000);

    // A stale entry goes in first. The result of four names shows the list is replaced.
    std::list<ShareInfo> shares{ShareInfo("stale")};
    bool hasMeta = true;
    ASSERT_TRUE(vm.listShare(VersionId("1"), shares, hasMeta));
    std::vector<std::string> names;
    std::vector<bool> bad;
    for (const ShareInfo& s : shares) {
        names.push_back(s.getName());
        bad.push_back(s.isBad());
    }
    // The names sort by bytes, upper case first, and "@AppConfig" is dropped.
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "Zed", "alpha", "b"}));
    // The bad flag follows its share, "Zed", through the sort.
    EXPECT_EQ(bad, (std::vector<bool>{false, true, false, false}));
    // hasMeta is false for version 1, whose shares carry no meta, and true for version 2, whose
    // shares do.
    EXPECT_FALSE(hasMeta);
    ASSERT_TRUE(vm.listShare(VersionId("2"), shares, hasMeta));
    EXPECT_EQ(shares.size(), 2u);
    EXPECT_TRUE(hasMeta);

    LogTail tail;
    EXPECT_FALSE(vm.listShare(VersionId("42"), shares, hasMeta));
    EXPECT_TRUE(tail.contains("Error: get share list failed 42"));

    long long size = -1;
    // The reported size is the length of the stored change log, 777 bytes.
    ASSERT_TRUE(vm.checkVersionFileLog(VersionId("2"), size));
    EXPECT_EQ(size, 777);
    // A version with no change log fails, resets the size to 0 and reports ERR_NOT_EXIST.
    EXPECT_FALSE(vm.checkVersionFileLog(VersionId("3"), size));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(getError(), ERR_NOT_EXIST);
    // Fetching version 2's change log succeeds even with a null output and a zero argument.
    EXPECT_TRUE(vm.getVersionFileLog(VersionId("2"), false, "a", "b", nullptr, 0));
}

TEST_F(VersionManagerTest, MissingTargetAndInvalidRepositories)
{
    write(sixVersions());
    VersionManagerImageBrowseLocal absent = manager("absent");
    LogTail tail;
    std::list<VersionInfo> versions;
    int total = 0;
    EXPECT_FALSE(absent.listVersion(ListOption(), &versions, total));
    // A target that is not there is reported as a missing file, and the error path names its
    // version catalogue.
    EXPECT_EQ(getError(), ERR_DEST_FILE_NOT_EXIST);
    EXPECT_EQ(getErrorPath(), repo + "/absent/Config/version_info.db");
    EXPECT_TRUE(tail.contains("Error: loading target absent failed"));
    VersionSummary summary;
    EXPECT_FALSE(absent.getSummary(summary));
    std::list<ShareInfo> shares;
    bool hasMeta = false;
    EXPECT_FALSE(absent.listShare(VersionId("1"), shares, hasMeta));
    EXPECT_TRUE(tail.contains("Error: load image target failed"));

    // Without a path the manager is not valid, and the log says the absolute path could not be
    // read.
    Repository noPath;
    noPath.setTargetType(Repository::SZV_TARGET_IMAGE);
    noPath.setTransferType(Repository::SZV_TRANS_BROWSE_LOCAL);
    EXPECT_FALSE(VersionManagerImageBrowseLocal(noPath, "target1").isValid());
    EXPECT_TRUE(tail.contains("get abs_path failed."));

    Repository cloud = ManagerTest::browseLocalRepo(repo);
    // A swift transfer type is refused, while a cloud image target type over browse local is
    // accepted.
    cloud.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    EXPECT_FALSE(VersionManagerImageBrowseLocal(cloud, "target1").isValid());
    EXPECT_TRUE(tail.contains("not multi version or browse local target."));

    Repository cloudImage = ManagerTest::browseLocalRepo(repo);
    cloudImage.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
    EXPECT_TRUE(VersionManagerImageBrowseLocal(cloudImage, "target1").isValid());
}

// The browse-local manager refuses to lock, remove or rotate with ERR_NOT_SUPPORT. getAppShare
// fails without setting an error.
TEST_F(VersionManagerTest, WritingOperationsRefuse)
{
    write(sixVersions());
    VersionManagerImageBrowseLocal browse = manager();
    for (int i = 0; i < 3; ++i) {
        setError(ERR_NONE);
        bool result = true;
        if (i == 0) {
            result = browse.lockVersion(VersionId("1"), false);
        } else if (i == 1) {
            result = browse.removeVersion({VersionId("1")}, 0);
        } else {
            result = browse.rotateVersion();
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
    }
    ShareInfo app;
    setError(ERR_NONE);
    EXPECT_FALSE(browse.getAppShare(VersionId("1"), app));
    EXPECT_EQ(getError(), ERR_NONE);

    // The general form refuses without an error and cannot load a target.
    Repository local;
    local.setTargetType(Repository::SZV_TARGET_IMAGE);
    local.setTransferType(Repository::SZV_TRANS_IMAGE_LOCAL);
    local.setOption(Repository::SZK_REMOTE_SHARE, "vol");
    // The unique_ptr takes ownership of the manager the factory returns.
    std::unique_ptr<VersionManagerImageLocal> general(get_version_manager(local, "target1"));
    ASSERT_TRUE(general);
    EXPECT_TRUE(general->isValid());
    EXPECT_FALSE(general->lockVersion(VersionId("1"), true));
    EXPECT_FALSE(general->removeVersion({}, 0));
    EXPECT_FALSE(general->rotateVersion());
    // The three refusals of the general form leave ERR_NONE, which was set before getAppShare.
    EXPECT_EQ(getError(), ERR_NONE);
    EXPECT_EQ(general->getRepoPath(), "");
    std::list<VersionInfo> versions;
    int total = 0;
    // The general form reports an empty repository path, so its listing fails.
    EXPECT_FALSE(general->listVersion(ListOption(), &versions, total));
    local.setOption(Repository::SZK_REMOTE_SHARE, "");
    // The general form is invalid with an empty remote share and over a browse-local repository.
    EXPECT_FALSE(VersionManagerImageLocal(local, "target1").isValid());
    EXPECT_FALSE(VersionManagerImageLocal(ManagerTest::browseLocalRepo(repo), "target1").isValid());
}

TEST_F(VersionManagerTest, CapabilitiesOfEveryRepository)
{
    // Neither manager's target is written, and one is even built from an empty Repository. The
    // capability answers must still come out the same.
    VersionManagerImageBrowseLocal vm = manager();
    Repository single;
    VersionManagerImageLocal general(single, "t");
    // The cast gives the initializer list a single element type.
    for (VersionManagerImageLocal* m : {static_cast<VersionManagerImageLocal*>(&vm), &general}) {
        bool supported = false;
        // The call itself succeeds for every bit checked. Only the supported flag differs: bits 0
        // and 36 are set, and bits 30 and 40 are not.
        EXPECT_TRUE(m->checkCapabilities(1ULL << 0, supported));
        EXPECT_TRUE(supported);
        EXPECT_TRUE(m->checkCapabilities(1ULL << 36, supported));
        EXPECT_TRUE(supported);
        EXPECT_TRUE(m->checkCapabilities(1ULL << 30, supported));
        EXPECT_FALSE(supported);
        EXPECT_TRUE(m->checkCapabilities(1ULL << 40, supported));
        EXPECT_FALSE(supported);
    }
}

// A target that does not load names what could not be read, with its reason:
// a catalogue file that is gone, one that is damaged, a Config folder the
// user may not enter. A refused format names no file and stays a failure to
// reach the destination.
TEST_F(VersionManagerTest, ATargetThatDoesNotLoadNamesWhatCouldNotBeRead)
{
    struct Case {
        const char* what;
        std::function<void(TargetLayout&)> change;
        std::function<void(const std::string&)> damage;  // of the written target folder
        bool asNobody;
        ErrorCode code;
        std::string named;  // below the target folder; empty: no path
    };
    // The expected path is relative to the target folder. The newer-format case expects
    // ERR_DEST_OFFLINE and no path.
    const std::vector<Case> cases = {
        {"version catalogue gone", [](TargetLayout& t) { t.versionDb = DbFile::Missing; }, nullptr, false,
         ERR_DEST_FILE_NOT_EXIST, "Config/version_info.db"},
        {"format file gone", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::missing(); }, nullptr, false,
         ERR_DEST_FILE_NOT_EXIST, "Config/target_ver.json"},
        {"target catalogue empty", [](TargetLayout& t) { t.targetDb = DbFile::Empty; }, nullptr, false,
         ERR_TARGET_BROKEN, "Config/target_info.db"},
        {"Config not readable", nullptr,
         [](const std::string& root) { ASSERT_EQ(chmod((root + "/Config").c_str(), 0700), 0); }, true, ERR_PERMISSION,
         "Config/version_info.db"},
        {"version catalogue not readable", nullptr,
         [](const std::string& root) { ASSERT_EQ(chmod((root + "/Config/version_info.db").c_str(), 0600), 0); }, true,
         ERR_PERMISSION, "Config/version_info.db"},
        {"a newer format", [](TargetLayout& t) { t.dbVersion = VersionFileLayout::of(0, 4, 0); }, nullptr, false,
         ERR_DEST_OFFLINE, ""},
    };
    // The scratch area is opened first so that the nobody cases can reach the targets.
    openScratchToAll();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetLayout t;
        // Each case gets its own folder, t0 to t5.
        t.id = "t" + std::to_string(n++);
        if (c.change) {
            c.change(t);
        }
        const std::string root = write(t);
        // The repository is opened to all after each write, so that for the nobody cases only the
        // damage below denies access.
        ASSERT_EQ(chmod(repo.c_str(), 0755), 0);
        if (c.damage) {
            c.damage(root);
        }
        // The expected path is made absolute under the target folder, or left empty when no file
        // should be named.
        const std::string named = c.named.empty() ? std::string() : root + "/" + c.named;
        const auto listAndName = [&]() -> std::string {
            // A stale record of an earlier failure must not name this one.
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_IO, "/stale", "");
            std::list<VersionInfo> versions;
            int total = 0;
            // The manager is built inside the lambda, so in the nobody run it is built as that
            // user too.
            if (manager(t.id).listVersion(ListOption(), &versions, total)) {
                return "listed";
            }
            // Both the code and the named path must match. An empty expectation requires an empty
            // error path.
            if (getError() != c.code || getErrorPath() != named) {
                return "error " + std::to_string(getError()) + " [" + getErrorPath() + "]";
            }
            return std::string();
        };
        // The lambda runs as the nobody user when asNobody is set and directly otherwise. In both
        // cases it must return empty text.
        EXPECT_EQ(c.asNobody ? runAsNobody(listAndName) : listAndName(), "");
    }
}
