// The local target managers on writer-made targets: properties and the
// information record, the codes of a missing or unreadable target, the switch
// to the folder's owner when running as root, repository status, target
// state, resumability, the target folders of a repository, key and relink
// checks, password and private-key checks, and statistics.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <list>
#include <string>
#include <vector>

#include "backup/statistics_fixture.h"
#include "backup/storage_statistics.h"
#include "base/client_key.h"
#include "base/enc_info.h"
#include "base/option_map.h"
#include "manager_fixture.h"
#include "managers/browse_local_tm.h"
#include "managers/local_tm.h"
#include "ovrededup/core/log_tail.h"
#include "support/as_nobody.h"
#include "support/file_util.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

// Each test writes targets with the image writer into the scratch repository folder and then opens
// that folder through a browse-local manager; SetUp has already cleared both error codes, so every
// code a test checks comes from its own calls.
class TargetManagerTest : public ManagerTest::RepoTest {
protected:
    // Builds a new manager on each call, so code run under another identity (as in runAsNobody)
    // can make its own manager there.
    TargetManagerBrowseLocal manager() { return TargetManagerBrowseLocal(ManagerTest::browseLocalRepo(repo)); }

    // The default id "target1" is the one most tests look up; two complete versions, with shares
    // only on the first, which the property record reports as "docs, photos".
    static TargetLayout plainTarget(const std::string& id = "target1")
    {
        TargetLayout t;
        t.id = id;
        t.task.hostName = "host-7";
        t.task.ip = "10.0.0.7";
        t.versions = {VersionLayout::make(1, "Complete", 100), VersionLayout::make(2, "Complete", 200)};
        t.versions[0].shares = {ShareLayout::make("docs"), ShareLayout::make("photos")};
        return t;
    }

    // A task bound to section "task_1" of a scratch configuration file.
    Task boundTask(bool dataEnc, const std::string& uniKey)
    {
        // The options are exported to a scratch file and read back into a Task; EXPECT rather than
        // ASSERT lets a failed export still return a default task, whose use then fails later in
        // the test.
        OptionMap options;
        options.optSet("name", std::string("task1"));
        options.optSet("enable_data_encrypt", dataEnc);
        options.optSet("unikey", uniKey);
        const std::string file = dir.path() + "/task.conf";
        EXPECT_TRUE(options.optSectionExport(file, "task_1", true));
        Task task;
        EXPECT_TRUE(task.loadFromPath(file, 1));
        return task;
    }
};

}  // namespace

// The key strings checked below are the ones the image writer puts into every target it makes.
TEST_F(TargetManagerTest, PropertiesAndInformationRecord)
{
    write(plainTarget());
    TargetManagerBrowseLocal tm = manager();
    ASSERT_TRUE(tm.isValid());
    std::string localPath;
    ASSERT_TRUE(tm.getLocalPath(localPath));
    // The local path is the repository's remote_abs_path option, unchanged.
    EXPECT_EQ(localPath, repo);

    BkpInfo info;
    ASSERT_TRUE(tm.getTarget("target1", info, false));
    EXPECT_EQ(info.linkKey, "link-0123456789abcdef");
    EXPECT_EQ(info.uniKey, "uni-0123456789abcdef");
    EXPECT_EQ(info.formatType, "image");
    EXPECT_FALSE(info.dataEnc);
    // The writer runs as the test process, so the reported owner is the effective uid.
    EXPECT_EQ(info.uid, geteuid());

    TargetProperty property;
    ASSERT_TRUE(tm.getTarget("target1", property, false));
    EXPECT_EQ(property.name, "task1");
    EXPECT_EQ(property.hostName, "host-7");
    EXPECT_EQ(property.ip, "10.0.0.7");
    // Shares are joined with ", " in the order the layout lists them.
    EXPECT_EQ(property.backupFolders, "docs, photos");
    EXPECT_EQ(property.uniKey, "uni-0123456789abcdef");
}

TEST_F(TargetManagerTest, MissingBadAndUnreadableTargets)
{
    write(plainTarget());
    TargetManagerBrowseLocal tm = manager();
    BkpInfo info;
    TargetProperty property;

    // Both getTarget overloads report an absent id with ERR_TARGET_NOT_EXIST.
    EXPECT_FALSE(tm.getTarget("absent", info, false));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);
    EXPECT_FALSE(tm.getTarget("absent", property, false));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);

    // Created just before the calls whose log messages are then searched.
    LogTail tail;
    EXPECT_FALSE(tm.getTarget("", property, false));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("Error: targetId [] is empty"));
    // Ids that are empty of a name, leave the repository or contain a slash fail the path check
    // with ERR_INVALID_PARAM; the error is reset each round so the code seen comes from that
    // round's call.
    for (const char* hostile : {"..", "../repo", "a/b", "."}) {
        SCOPED_TRACE(hostile);
        setError(ERR_NONE);
        EXPECT_FALSE(tm.getTarget(hostile, info, false));
        EXPECT_EQ(getError(), ERR_INVALID_PARAM);
        EXPECT_TRUE(tail.contains("Error: failed to check repo and target path."));
        // Only the failure of the property overload is checked here, not its error code.
        EXPECT_FALSE(tm.getTarget(hostile, property, false));
    }

    // A plain user that cannot search the repository folder.
    openScratchToAll();
    // With the repository folder 0700 and owned by the test user, nobody cannot search it; both
    // overloads must then say ERR_TARGET_PERMISSION rather than ERR_TARGET_NOT_EXIST.
    ASSERT_EQ(chmod(repo.c_str(), 0700), 0);
    // The lambda returns a text naming the first check that failed, or an empty string when all
    // passed, and that text is what gets compared outside.
    const std::string result = runAsNobody([&]() -> std::string {
        TargetManagerBrowseLocal nobody = manager();
        BkpInfo i;
        if (nobody.getTarget("target1", i, false)) {
            return "read the record";
        }
        if (getError() != ERR_TARGET_PERMISSION) {
            return "BkpInfo: error " + std::to_string(getError());
        }
        TargetProperty p;
        if (nobody.getTarget("target1", p, false) || getError() != ERR_TARGET_PERMISSION) {
            return "TargetProperty: error " + std::to_string(getError());
        }
        return std::string();
    });
    EXPECT_EQ(result, "");
}

TEST_F(TargetManagerTest, RootReadsTheTargetAsItsOwner)
{
    // Changing the folder's owner and acting as that owner both need root.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    const std::string folder = write(plainTarget());
    openScratchToAll();
    // Only the target folder is given to nobody; the record inside stays as the writer made it.
    ASSERT_EQ(chown(folder.c_str(), kNobodyUid, kNobodyGid), 0);
    TargetManagerBrowseLocal tm = manager();

    // The owner can read the record: so can root, acting as the owner.
    BkpInfo info;
    ASSERT_TRUE(tm.getTarget("target1", info, false));
    // The reported owner is the folder's owner, not root.
    EXPECT_EQ(info.uid, kNobodyUid);
    // Effective user and group are back to root once the call returns.
    EXPECT_EQ(geteuid(), 0u);
    EXPECT_EQ(getegid(), 0u);

    // A record only root could read: acting as the owner, root cannot either.
    ASSERT_EQ(chmod((folder + "/ovrebkpinfo.db").c_str(), 0600), 0);
    // The record now reads only for root, and the failure shows the read was made as the folder's
    // owner.
    EXPECT_FALSE(tm.getTarget("target1", info, false));
    EXPECT_EQ(getError(), ERR_TARGET_PERMISSION);
    EXPECT_EQ(geteuid(), 0u) << "the switch ends with the call";
}

// A repository with the types set but no remote_abs_path option.
TEST_F(TargetManagerTest, RepositoryWithoutItsFolderOption)
{
    write(plainTarget());
    Repository noPath;
    noPath.setTargetType(Repository::SZV_TARGET_IMAGE);
    noPath.setTransferType(Repository::SZV_TRANS_BROWSE_LOCAL);
    TargetManagerBrowseLocal tm(noPath);
    // Validity rests on the target and transfer types, so the missing folder option does not make
    // the manager invalid.
    EXPECT_TRUE(tm.isValid());
    std::string path = "kept";
    EXPECT_FALSE(tm.getLocalPath(path));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);

    LogTail tail;
    BkpInfo info;
    setError(ERR_NONE);
    // Every operation that needs the folder fails, and the log checked below carries the
    // local-path failure.
    EXPECT_FALSE(tm.getTarget("target1", info, false));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    std::list<TargetProperty> targets;
    EXPECT_FALSE(tm.listTarget(0, static_cast<TM_ACT>(1), targets));
    TargetStatus status;
    TargetIndexVer ver;
    EXPECT_FALSE(tm.getTargetStatus("target1", status, ver));
    EncInfo keys;
    // verifyPassword uses -1 for an error, 0 for a wrong password and 1 for a right one, as the
    // password test shows.
    EXPECT_EQ(tm.verifyPassword("target1", "uni", "pw", keys), -1);
    std::list<StatisticInfo> a, b;
    EXPECT_FALSE(tm.getStatisticsData("target1", StatisticTimeRange(), a, b));
    EXPECT_TRUE(tail.contains("Error: get local path failed"));

    Repository cloud = ManagerTest::browseLocalRepo(repo);
    cloud.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    // A cloud transfer type makes the browse manager invalid.
    EXPECT_FALSE(TargetManagerBrowseLocal(cloud).isValid());
}

TEST_F(TargetManagerTest, RepositoryStatus)
{
    write(plainTarget());
    // Two more targets whose information record carries a status text.
    TargetLayout damaged = plainTarget("damaged");
    damaged.info.status = "bad-vf-count";
    write(damaged);
    TargetLayout rollingBack = plainTarget("rolling");
    rollingBack.info.status = "backup-rolling-back";
    write(rollingBack);
    TargetManagerBrowseLocal tm = manager();

    std::string detail = "stale";
    // A healthy target gives 1 and clears the detail text that was seeded with "stale".
    EXPECT_EQ(tm.getRepoStatus("target1", detail), 1);
    EXPECT_EQ(detail, "");
    EXPECT_EQ(tm.getRepoStatus("damaged", detail), 6);
    // A target that is rolling back gives the same value as a healthy one.
    EXPECT_EQ(tm.getRepoStatus("rolling", detail), 1);
    EXPECT_EQ(tm.getRepoStatus("absent", detail), -1);
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);
    LogTail tail;
    // An empty id is refused before any lookup, with its own log message.
    EXPECT_EQ(tm.getRepoStatus("", detail), -1);
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("Error: target id is empty"));
}

TEST_F(TargetManagerTest, TargetStateAndIndexVersion)
{
    TargetLayout t = plainTarget();
    // The third part of the index version is what the manager reports as subMinor.
    t.indexVersion = VersionFileLayout::of(0, 9, 1);
    write(t);
    TargetManagerBrowseLocal tm = manager();
    TargetStatus status = TARGET_STATUS_NULL;
    TargetIndexVer ver;
    ASSERT_TRUE(tm.getTargetStatus("target1", status, ver));
    EXPECT_EQ(status, TARGET_STATUS_NORMAL);
    EXPECT_EQ(ver.subMinor, 1);

    // A single-version repository has no target state.
    Repository single = ManagerTest::browseLocalRepo(repo);
    // A share target type makes this a single-version repository.
    single.setTargetType(Repository::SZV_TARGET_SHARE);
    TargetManagerBrowseLocal tmSingle(single);
    LogTail tail;
    EXPECT_FALSE(tmSingle.getTargetStatus("target1", status, ver));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
    EXPECT_TRUE(tail.contains("Error: single version get target status failed"));
    bool supported = true;
    // checkCapabilities succeeds for both managers; only the flag it sets differs between
    // single-version and image repositories.
    EXPECT_TRUE(tmSingle.checkCapabilities(1, supported));
    EXPECT_FALSE(supported);
    EXPECT_TRUE(tm.checkCapabilities(1, supported));
    EXPECT_TRUE(supported);
}

TEST_F(TargetManagerTest, Resumability)
{
    // Three targets: one with only complete versions, one whose version 3 is suspended, and an
    // encrypted one with the same suspended version.
    TargetLayout done = plainTarget("done");
    write(done);
    TargetLayout suspended = plainTarget("suspended");
    suspended.versions.push_back(VersionLayout::make(3, "Suspend", 300));
    write(suspended);
    TargetLayout encrypted = plainTarget("encrypted");
    encrypted.encrypted = true;
    encrypted.versions.push_back(VersionLayout::make(3, "Suspend", 300));
    write(encrypted);

    TargetManagerBrowseLocal tm = manager();
    bool canResume = true, resumable = true;
    // Seeded values show which outputs each call overwrites.
    int versionId = 5;
    std::string detail = "stale";

    // The desktop's tasks are bound to no configuration section.
    LogTail tail;
    // Without a bound task the call fails with ERR_INVALID_PARAM, and the detail text is cleared
    // even so.
    EXPECT_FALSE(tm.getTargetResumable("done", canResume, resumable, versionId, detail));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_EQ(detail, "");
    EXPECT_TRUE(tail.contains("Error: no task or invalid target id [done]"));

    ASSERT_TRUE(tm.setTransferOption(boundTask(false, "uni")));
    // With nothing suspended both flags turn false and the version id becomes -1.
    ASSERT_TRUE(tm.getTargetResumable("done", canResume, resumable, versionId));
    EXPECT_FALSE(canResume);
    EXPECT_FALSE(resumable);
    EXPECT_EQ(versionId, -1);
    // The suspended version 3 is reported as resumable.
    ASSERT_TRUE(tm.getTargetResumable("suspended", canResume, resumable, versionId));
    EXPECT_TRUE(canResume);
    EXPECT_TRUE(resumable);
    EXPECT_EQ(versionId, 3);
    EXPECT_FALSE(tm.getTargetResumable("absent", canResume, resumable, versionId));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);

    // Encrypted: resumable only with this client's cached version key.
    const std::string keyRoot = dir.path() + "/keys";
    makeDirs(keyRoot);
    // Points the client key lookup at an empty scratch folder, so this client has no key for the
    // target yet.
    setClientKeyRoot(keyRoot);
    ASSERT_TRUE(tm.setTransferOption(boundTask(true, encrypted.uniKey)));
    // Without this client's key the target is still resumable, but canResume stays false.
    ASSERT_TRUE(tm.getTargetResumable("encrypted", canResume, resumable, versionId));
    EXPECT_FALSE(canResume);
    EXPECT_TRUE(resumable);
    EXPECT_EQ(versionId, 3);
    makeDirs(keyRoot + "/" + encrypted.uniKey);
    // Once an encVKeyIV file exists under the folder named by the target's unique key, canResume
    // turns true.
    writeFileBytes(keyRoot + "/" + encrypted.uniKey + "/encVKeyIV", std::string(80, 'k'));
    ASSERT_TRUE(tm.getTargetResumable("encrypted", canResume, resumable, versionId));
    EXPECT_TRUE(canResume);
    // Resets the key root so the scratch folder is not used after this test.
    setClientKeyRoot("");
}

TEST_F(TargetManagerTest, TargetFoldersOfTheRepository)
{
    // Names differing only in case, to show the order of the listing.
    for (const char* id : {"zeta", "Alpha", "alpha", "beta"}) {
        write(plainTarget(id));
    }
    // A dot-prefixed folder, an '@'-prefixed folder, a folder with no backup record and a plain
    // file, none of which must be listed.
    write(plainTarget(".hidden"));
    write(plainTarget("@system"));
    TargetLayout noInfo = plainTarget("no_info");
    noInfo.bkpInfo.present = false;
    write(noInfo);
    writeFileBytes(repo + "/file", "x");

    TargetManagerBrowseLocal tm = manager();
    // The list starts with one element, yet exactly four ids come back, so listing replaces what
    // the list held.
    std::list<TargetProperty> targets(1);
    ASSERT_TRUE(tm.listTarget(0, static_cast<TM_ACT>(1), targets));
    std::vector<std::string> ids;
    for (const TargetProperty& p : targets) {
        ids.push_back(p.targetId);
        // Listed entries carry no owner and no link key.
        EXPECT_EQ(p.uid, UINT32_MAX);
        EXPECT_EQ(p.linkKey, "");
    }
    // The order is byte-wise, with uppercase before lowercase: "Alpha" < "alpha" < "beta" <
    // "zeta".
    EXPECT_EQ(ids, (std::vector<std::string>{"Alpha", "alpha", "beta", "zeta"}));

    // The relink action on a single-version repository lists nothing.
    Repository single = ManagerTest::browseLocalRepo(repo);
    single.setTargetType(Repository::SZV_TARGET_SHARE);
    std::list<TargetProperty> untouched(2);
    // The relink action on a single-version repository succeeds and leaves the two seeded elements
    // as they were.
    EXPECT_TRUE(TargetManagerBrowseLocal(single).listTarget(0, TM_ACT_RELINK, untouched));
    EXPECT_EQ(untouched.size(), 2u);

    LogTail tail;
    // A repository folder that does not exist fails with ERR_REPO_NOT_EXIST and also leaves the
    // list unchanged.
    TargetManagerBrowseLocal gone(ManagerTest::browseLocalRepo(repo + "/absent"));
    EXPECT_FALSE(gone.listTarget(0, static_cast<TM_ACT>(1), untouched));
    EXPECT_EQ(getError(), ERR_REPO_NOT_EXIST);
    EXPECT_EQ(untouched.size(), 2u);
    EXPECT_TRUE(tail.contains("Error: list target in [" + repo + "/absent] failed"));
}

TEST_F(TargetManagerTest, KeyAndRelinkChecks)
{
    write(plainTarget());
    TargetManagerBrowseLocal tm = manager();
    const std::string uni = "uni-0123456789abcdef";
    const std::string link = "link-0123456789abcdef";

    // The unique key is compared first, then the link key; an empty link key is a bad parameter
    // rather than a mismatch.
    EXPECT_TRUE(tm.checkKeys("target1", uni, link));
    EXPECT_FALSE(tm.checkKeys("target1", "other", link));
    EXPECT_EQ(getError(), ERR_TARGET_UNIKEY_MISMATCH);
    EXPECT_FALSE(tm.checkKeys("target1", uni, "other"));
    EXPECT_EQ(getError(), ERR_TARGET_KEY_MISMATCH);
    EXPECT_FALSE(tm.checkKeys("target1", uni, ""));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(tm.checkKeys("absent", uni, link));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);

    // A single-version repository does not compare unique keys.
    Repository single = ManagerTest::browseLocalRepo(repo);
    single.setTargetType(Repository::SZV_TARGET_SHARE);
    TargetManagerBrowseLocal tmSingle(single);
    // A single-version manager accepts a wrong unique key as long as the link key matches.
    EXPECT_TRUE(tmSingle.checkKeys("target1", "other", link));

    BkpInfo image;
    image.formatType = "image";
    image.uniKey = uni;
    BkpInfo singleFormat = image;
    singleFormat.formatType = "single";
    // An empty unique key is accepted, a matching one is accepted and any other is a mismatch.
    EXPECT_TRUE(tm.checkRelinkable(image, ""));
    EXPECT_TRUE(tm.checkRelinkable(image, uni));
    EXPECT_FALSE(tm.checkRelinkable(image, "other"));
    EXPECT_EQ(getError(), ERR_TARGET_UNIKEY_MISMATCH);
    // A record whose format is not "image" cannot be relinked, with ERR_TARGET_NOT_SUPPORT.
    EXPECT_FALSE(tm.checkRelinkable(singleFormat, ""));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_SUPPORT);
    // The single-version manager refuses with ERR_NOT_SUPPORT, even for an image record.
    EXPECT_FALSE(tmSingle.checkRelinkable(image, ""));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);

    // The browse form refuses the relink of a target id; the general one asks
    // a permission that is never granted.
    setError(ERR_NONE);
    EXPECT_FALSE(tm.checkRelinkable(0, "target1", ""));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
    Repository local;
    local.setTargetType(Repository::SZV_TARGET_IMAGE);
    local.setTransferType(Repository::SZV_TRANS_IMAGE_LOCAL);
    TargetManagerLocal general(local);
    setError(ERR_NONE);
    // Empty ids are refused with ERR_INVALID_PARAM.
    EXPECT_FALSE(general.checkRelinkable(0, "", ""));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_FALSE(general.checkTargetPermission(0, "target1", TM_ACT_RELINK));
}

TEST_F(TargetManagerTest, PasswordAndPrivateKeyOfAnEncryptedTarget)
{
    TargetLayout t = plainTarget();
    t.encrypted = true;
    write(t);
    TargetManagerBrowseLocal tm = manager();
    BkpInfo info;
    // The record of an encrypted target reports data encryption.
    ASSERT_TRUE(tm.getTarget("target1", info, false));
    ASSERT_TRUE(info.dataEnc);

    EncInfo right;
    // On success the key record is filled, and it opens the private key with the same unique key
    // and password, giving the key the writer made.
    EXPECT_EQ(tm.verifyPassword("target1", info.uniKey, t.password, right), 1);
    std::string privateKey;
    EXPECT_TRUE(right.decryptPrivateKey(info.uniKey, t.password, privateKey));
    EXPECT_EQ(privateKey, ImageWriter::targetKeys(t).privateKey);

    setError(ERR_NONE);
    EncInfo wrong;
    EXPECT_EQ(tm.verifyPassword("target1", info.uniKey, "Blue-Kettle-43", wrong), 0);
    EXPECT_EQ(getError(), ERR_PASSWORD_INVALID);

    EncInfo byKey;
    // The private key alone also verifies the target.
    EXPECT_EQ(tm.verifyPrivateKey("target1", privateKey, byKey), 1);

    LogTail tail;
    EncInfo none;
    // An absent target shows up as unreadable encryption keys, ERR_TARGET_BROKEN, not as a missing
    // target.
    EXPECT_EQ(tm.verifyPassword("absent", info.uniKey, t.password, none), -1);
    EXPECT_EQ(getError(), ERR_TARGET_BROKEN);
    EXPECT_TRUE(tail.contains("Error: failed to access target encryption keys"));
    // A path-like id is stopped by the path check with ERR_INVALID_PARAM first.
    EXPECT_EQ(tm.verifyPassword("../target1", info.uniKey, t.password, none), -1);
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);

    // The general form reads the same files and refuses empty inputs itself.
    Repository local;
    local.setTargetType(Repository::SZV_TARGET_IMAGE);
    local.setTransferType(Repository::SZV_TRANS_IMAGE_LOCAL);
    TargetManagerLocal general(local);
    EXPECT_EQ(general.verifyPassword("", info.uniKey, t.password, none), -1);
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    setError(ERR_NONE);
    // An empty password fails with -1 but sets no error code, hence the reset just before.
    EXPECT_EQ(general.verifyPassword("target1", info.uniKey, "", none), -1);
    EXPECT_EQ(getError(), ERR_NONE);
}

TEST_F(TargetManagerTest, StatisticsOfATarget)
{
    const std::string folder = write(plainTarget());
    TargetManagerBrowseLocal tm = manager();
    std::list<StatisticInfo> targetData(1), sourceData(1);
    const StatisticTimeRange range{4102444800LL, 4102444800LL + 3 * 86400, 1};
    // With no statistics store in the target folder, the call succeeds and leaves each list with
    // its one seeded element.
    ASSERT_TRUE(tm.getStatisticsData("target1", range, targetData, sourceData));
    EXPECT_EQ(targetData.size(), 1u) << "no store: both lists untouched";
    EXPECT_EQ(sourceData.size(), 1u);

    const std::string db = folder + "/storage_statistics.db";
    // Builds the store in the target folder with one target row and one source row, both inside
    // the range.
    StatsFixture::createSchema(db, 3);
    StatsFixture::addTarget(db, 3, {range.start + 10, range.start + 20, 1, 5000, 1});
    StatsFixture::addSource(db, 3, {range.start + 30, range.start + 40, 700, 1, 0, 1, 0, 0, "", 1, -1, -1});
    // Cleared so the sizes checked next count only rows that were read.
    targetData.clear();
    sourceData.clear();
    ASSERT_TRUE(tm.getStatisticsData("target1", range, targetData, sourceData));
    ASSERT_EQ(targetData.size(), 1u);
    EXPECT_EQ(targetData.front().targetSize, 5000);
    ASSERT_EQ(sourceData.size(), 1u);
    EXPECT_EQ(sourceData.front().sourceSize, 700);

    LogTail tail;
    EXPECT_FALSE(tm.getStatisticsData("", range, targetData, sourceData));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.contains("Error: target id is empty"));
}

TEST_F(TargetManagerTest, RefusedAndInertOperations)
{
    write(plainTarget());
    TargetManagerBrowseLocal tm = manager();
    long long size = 42;
    setError(ERR_NONE);
    // The browse manager refuses target and source space with ERR_NOT_SUPPORT and leaves the size
    // output at 42.
    EXPECT_FALSE(tm.getTargetSpace("target1", size));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
    EXPECT_EQ(size, 42);
    setError(ERR_NONE);
    EXPECT_FALSE(tm.getSourceSpace("target1", size));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
    // The permission check is refused, while the access and upload-init checks pass.
    EXPECT_FALSE(tm.checkTargetPermission(0, "target1", static_cast<TM_ACT>(1)));
    EXPECT_TRUE(tm.checkRepositoryAccessAuthority());
    EXPECT_TRUE(tm.checkUploadInitTarget("target1"));

    Repository local;
    local.setTargetType(Repository::SZV_TARGET_IMAGE);
    local.setTransferType(Repository::SZV_TRANS_IMAGE_LOCAL);
    // The general manager takes its share name from the remote_share option.
    local.setOption(Repository::SZK_REMOTE_SHARE, "vol");
    TargetManagerLocal general(local);
    EXPECT_TRUE(general.isValid());
    EXPECT_EQ(general.getShareName(), "vol");
    std::string path = "x";
    // With no folder option the general manager still succeeds and returns an empty local path.
    EXPECT_TRUE(general.getLocalPath(path));
    EXPECT_EQ(path, "");
    LogTail tail;
    setError(ERR_NONE);
    EXPECT_FALSE(general.getTargetSpace("target1", size));
    EXPECT_EQ(getError(), ERR_NOT_SUPPORT);
    EXPECT_TRUE(tail.contains("not support"));
    Repository single;
    // A default Repository has no image target type, so the space call fails with a log message
    // about image targets.
    EXPECT_FALSE(TargetManagerLocal(single).getTargetSpace("target1", size));
    EXPECT_TRUE(tail.contains("Error: only support create image target"));
    // A browse-local repository makes the general manager invalid.
    EXPECT_FALSE(TargetManagerLocal(ManagerTest::browseLocalRepo(repo)).isValid());
}
