// The fetcher against the test Swift on loopback, through the cloud service's
// real agent (the swift-labelled CTest fixture starts the store; the cases
// are disabled in the plain run). Writer-made targets go into the store
// through the test uploader; the cache image starts empty.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/cloud/control.h"
#include "ovrededup/image/relink.h"
#include "ovrededup/image/version.h"
#include "ovrededup/image/version_browser.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/temp_dir.h"
#include "swift_target.h"
#include "transfer/swift_settings.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Dedup::Cloud;
using RelinkTest::StoredTarget;
using TransferTest::swiftRepo;
using TransferTest::swiftSettings;
namespace fs = std::filesystem;

namespace {

// The sequence number the uploader puts every stored file under (its --seq argument);
// downloadVersionIndex must hand it back, and loseData uses it to name the object it removes, for
// example "<id>/Pool/…/c.bucket.5".
const int kCommitted = 5;

// Builds a share-type local database descriptor for the named share; every case passes "docs", the
// only share smallLayout writes.
IMG_LOCAL_DB_INFO shareInfo(const std::string& name)
{
    IMG_LOCAL_DB_INFO db;
    db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    db.share = OVRE::Backup::ShareInfo(name);
    return db;
}

// A version with one share of a few files, in buckets of 64 KiB.
TestSupport::TargetLayout smallLayout(bool encrypted)
{
    using namespace TestSupport;
    TargetLayout t;
    t.encrypted = encrypted;
    // Version 1 is marked "Complete" and timed after kTimeBase. Folder "a" holds exactly two
    // files, which is the two rows the browsing checks expect. The 150000-byte file is larger than
    // two 65536-byte buckets put together.
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase + 100);
    v.shares = {
        ShareLayout::make("docs", {EntryLayout::folder("a"), EntryLayout::file("a/note.txt", "a short note\n"),
                                   EntryLayout::file("a/random.bin", deterministicBytes(5, 150000)),
                                   EntryLayout::folder("b"), EntryLayout::file("b/c", "c")})};
    t.versions = {v};
    DataLayout data;
    // Sets the bucket size that the writer cuts the target's data into; the bucket ids the restore
    // cases fetch come from what the writer recorded with this size.
    data.bucketSize = 65536;
    t.data = data;
    return t;
}

// One writer-made target in the store for the whole run; removed at the end.
StoredTarget& storedTarget(bool encrypted)
{
    // The process id in both target ids keeps two test processes that share one store from writing
    // over each other's target.
    const std::string pid = std::to_string(getpid());
    // Function-local statics are uploaded on the first call only and then reused by every case.
    // They are destroyed when the program exits, and the StoredTarget destructor then removes them
    // from the store. The extra uploader argument supplies the copy of Pool/0/0/1.index under
    // sequence 3 that SingleFileWithAndWithoutTheWritersMapping reads through the writer's
    // mapping.
    static StoredTarget plain("c2b-plain-" + pid, smallLayout(false), kCommitted, "--also Pool/0/0/1.index=3");
    static StoredTarget enc("c2b-enc-" + pid, smallLayout(true), kCommitted, "--also Pool/0/0/1.index=3");
    return encrypted ? enc : plain;
}

// Gives each case a fresh temporary cache folder; every context and every Relink points its
// repository path there.
class RelinkSwift : public ::testing::Test {
protected:
    // Stops every case at once when the Swift settings carry no auth value, and names the
    // environment variable to set.
    void SetUp() override { ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV"; }

    // Each call makes a new agent on swiftRepo("") (an empty secret means the store's own key)
    // rooted at this case's cache. A case can therefore swap ctx.agent on one context without
    // touching another.
    CLOUD_CONTEXT contextFor(const StoredTarget& target)
    {
        CLOUD_CONTEXT ctx;
        ctx.agent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(swiftRepo(""));
        ctx.repoPath = cache_.path();
        ctx.targetId = target.id();
        ctx.targetName = "restore_from_other";
        return ctx;
    }

    // The target's cache image folder, <cache>/<target id>; it is the parent of the Control and
    // Config folders that the checks read.
    std::string cacheRoot(const StoredTarget& target) const { return cache_.path() + "/" + target.id(); }

    // Binds the fetcher to version 1 of the context's target.
    static void bindToVersionOne(Relink::Relink& relink, const CLOUD_CONTEXT& ctx)
    {
        Relink::Param param;
        param.versionId = 1;
        // Result is tested through its operator!. A failed ASSERT only returns from this helper,
        // so every caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop the case as well.
        ASSERT_FALSE(!relink.init(ctx, param));
    }

    TestSupport::TempDir cache_;
};

TEST_F(RelinkSwift, DISABLED_BrowseAndIndexDownloadsLeaveNothingMissingForAVersion)
{
    // The plain and the encrypted target go through the same download steps; the browser check
    // near the end runs for the plain one only.
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        StoredTarget& target = storedTarget(encrypted);
        ASSERT_TRUE(target.ok());
        Relink::Relink relink;
        ASSERT_NO_FATAL_FAILURE(bindToVersionOne(relink, contextFor(target)));

        // Starts at -1 so the EXPECT below proves that downloadVersionIndex filled the value in.
        int committed = -1;
        // Order matters: the version index download yields the committed sequence, and
        // downloadFileIndex then takes that value.
        ASSERT_FALSE(!relink.downloadVersionIndex(encrypted, committed));
        EXPECT_EQ(committed, kCommitted);
        ASSERT_FALSE(!relink.downloadForVersionBrowsing(shareInfo("docs")));
        ASSERT_FALSE(!relink.downloadFileIndex(std::list<IMG_LOCAL_DB_INFO>{shareInfo("docs")}, encrypted, committed));
        // The fetcher's own mapping lies in the reader's control folder.
        bool ownMapping = false;
        // Walks the whole Control tree. find("@reader") == 0 is a prefix test, so any folder whose
        // name starts with "@reader" and holds a seq_mapping.generate counts.
        for (const auto& e : fs::recursive_directory_iterator(cacheRoot(target) + "/Control")) {
            ownMapping = ownMapping || (e.path().filename() == "seq_mapping.generate" &&
                                        e.path().parent_path().filename().string().find("@reader") == 0);
        }
        EXPECT_TRUE(ownMapping);
        EXPECT_TRUE(fs::is_directory(cacheRoot(target) + "/Control/@writer"));

        // The version loads from the cache and its enumeration names nothing more.
        Version version;
        TargetEnc enc;
        enc.dataEnc = encrypted;
        // Loads from cache_ alone, with no agent, so anything the downloads left out shows up here
        // or in the enumeration that follows.
        ASSERT_EQ(version.Load(cache_.path(), target.id(), 1, IMG_REPO_NOT_MIRROR, enc, false, true), 0);
        ASSERT_EQ(version.prepareRestoreRelink(std::list<IMG_LOCAL_DB_INFO>{shareInfo("docs")}), 0);
        bool more = true;
        // The guard caps the loop at 20 rounds, so a `more` flag that never clears cannot hang the
        // case. Every round must name no missing file.
        for (int guard = 0; more && guard < 20; ++guard) {
            std::set<std::string> missing;
            ASSERT_EQ(version.enumRestoreLackFile(encrypted, missing, more), 0);
            // gtest streams the message only when the expectation fails, so *missing.begin() is
            // evaluated only when the set is not empty.
            EXPECT_TRUE(missing.empty()) << *missing.begin();
        }
        EXPECT_FALSE(more);
        if (!encrypted) {
            VersionBrowser browser;
            ASSERT_EQ(browser.init(cache_.path(), target.id(), 1), 0);
            std::list<BROWSE_INFO> rows;
            ASSERT_EQ(browser.FileInfoGet(shareInfo("docs"), "a", rows), 0);
            // The two rows are a/note.txt and a/random.bin; the folder entries "b" and "b/c" lie
            // outside "a".
            EXPECT_EQ(rows.size(), 2u);
        }
    }
}

TEST_F(RelinkSwift, DISABLED_BucketsOfARestoreArriveInTheRestoreCacheLayout)
{
    StoredTarget& target = storedTarget(false);
    ASSERT_TRUE(target.ok());
    Relink::Relink relink;
    ASSERT_NO_FATAL_FAILURE(bindToVersionOne(relink, contextFor(target)));
    int committed = -1;
    ASSERT_FALSE(!relink.downloadVersionIndex(false, committed));
    // Fetches the file index for this one path only, using the committed sequence just returned.
    ASSERT_FALSE(!relink.downloadFileIndex(shareInfo("docs"), "a/random.bin", false, false, committed));

    // The bucket preparation runs in three steps: start, one prepareBucket per file, then end. All
    // three come before downloadBucketList.
    ASSERT_FALSE(!relink.startPrepareBucket(false, BrowseKey()));
    ASSERT_FALSE(!relink.prepareBucket(shareInfo("docs"), "a/random.bin"));
    ASSERT_FALSE(!relink.endPrepareBucket());

    // The bucket ids come from the writer's own record of random.bin's chunks, and the set removes
    // repeats. The downloads are then compared with the writer's on-disk bucket files.
    std::set<int> ids;
    for (const auto& chunk : target.written().entry(1, "docs", "a/random.bin").chunks) {
        ids.insert(chunk.bucketId);
    }
    ASSERT_FALSE(ids.empty());
    const std::string folder = cache_.path() + "/restore";
    // mkdir must return 0: the restore folder must not exist before this case.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_FALSE(!relink.downloadBucketList(std::list<int>(ids.begin(), ids.end()), folder, nullptr, nullptr));
    for (int id : ids) {
        const std::string rel = target.written().bucketDataPath(id);  // Pool/a/b/c.bucket
        // substr(4) drops the leading "Pool". For example, Pool/a/b/c.bucket becomes
        // <cache>/restore/a/b/c.bucket.
        const std::string local = folder + rel.substr(4);
        EXPECT_EQ(TestSupport::readFileBytes(local), TestSupport::readFileBytes(target.folder() + "/" + rel)) << rel;
        // Removes the 7 characters of ".bucket" and adds ".index", so each bucket must arrive next
        // to its index.
        const std::string index = local.substr(0, local.size() - 7) + ".index";
        EXPECT_TRUE(fs::exists(index)) << index;
    }

    // A local failure is never taken for a vanished object: no retry, the local cause.
    const std::string blocked = cache_.path() + "/plain-file";
    TestSupport::writeFileBytes(blocked, "x");
    Result r = relink.downloadBucketList(std::list<int>(ids.begin(), ids.end()), blocked + "/sub", nullptr, nullptr);
    EXPECT_TRUE(!r);
    bool fromServer = true;
    // get(fromServer) also reports whether the failure came from the remote side; here it must be
    // false.
    r.get(fromServer);
    EXPECT_FALSE(fromServer);
}

// A bucket the store lists but whose data is gone costs only itself: its
// index still arrives, and so do the buckets after it; the download says
// that something is missing.
TEST_F(RelinkSwift, DISABLED_ABucketListedButGoneCostsOnlyItself)
{
    // This case uses its own target rather than the shared ones because loseData changes it. It
    // passes no extra uploader arguments, and the destructor removes it from the store when the
    // case ends.
    StoredTarget target("c2b-lost-" + std::to_string(getpid()), smallLayout(false), kCommitted, "");
    ASSERT_TRUE(target.ok());
    std::set<int> ids;
    for (const char* file : {"a/note.txt", "a/random.bin"}) {
        for (const auto& chunk : target.written().entry(1, "docs", file).chunks) {
            ids.insert(chunk.bucketId);
        }
    }
    // At least two buckets are needed so that buckets remain after the lost one.
    ASSERT_GE(ids.size(), 2u);
    // std::set is ordered, so the lost bucket is the lowest id and every other id is fetched after
    // it.
    const int lost = *ids.begin();
    ASSERT_TRUE(target.loseData(target.written().bucketDataPath(lost)));

    Relink::Relink relink;
    ASSERT_NO_FATAL_FAILURE(bindToVersionOne(relink, contextFor(target)));
    int committed = -1;
    ASSERT_FALSE(!relink.downloadVersionIndex(false, committed));
    // The file index comes for folder "a", which covers both files prepared below.
    ASSERT_FALSE(!relink.downloadFileIndex(shareInfo("docs"), "a", true, false, committed));
    ASSERT_FALSE(!relink.startPrepareBucket(false, BrowseKey()));
    for (const char* file : {"a/note.txt", "a/random.bin"}) {
        ASSERT_FALSE(!relink.prepareBucket(shareInfo("docs"), file));
    }
    ASSERT_FALSE(!relink.endPrepareBucket());
    const std::string folder = cache_.path() + "/restore";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const Result r = relink.downloadBucketList(std::list<int>(ids.begin(), ids.end()), folder, nullptr, nullptr);
    // The call as a whole reports remote-not-found; on failure the message prints the code from
    // r.get().
    EXPECT_TRUE(r.remoteNotFound()) << r.get();
    for (int id : ids) {
        SCOPED_TRACE(id);
        const std::string rel = target.written().bucketDataPath(id);  // Pool/a/b/c.bucket
        const std::string local = folder + rel.substr(4);
        // Only the lost bucket's data file is absent; every id, the lost one included, still gets
        // its .index.
        EXPECT_EQ(fs::exists(local), id != lost);
        EXPECT_TRUE(fs::exists(local.substr(0, local.size() - 7) + ".index"));
    }
}

TEST_F(RelinkSwift, DISABLED_SingleFileWithAndWithoutTheWritersMapping)
{
    StoredTarget& target = storedTarget(false);
    ASSERT_TRUE(target.ok());
    // The first download runs with no writer mapping in the cache. The file must still arrive,
    // equal to the writer's copy.
    const std::string rel = "Config/@Share/docs/1.db";
    const std::string final1 = cache_.path() + "/out/one.db";
    // Downloads to the .tmp path and ends at the final path; the checks below require the .tmp to
    // be gone afterwards.
    ASSERT_FALSE(!TargetFileTransfer::downloadFileWithSeqID(contextFor(target), rel, final1 + ".tmp", final1));
    EXPECT_EQ(TestSupport::readFileBytes(final1), TestSupport::readFileBytes(target.folder() + "/" + rel));
    EXPECT_FALSE(fs::exists(final1 + ".tmp"));
    // No temp_seq_mapping.* file may remain directly in the cache folder after the download.
    for (const auto& e : fs::directory_iterator(cache_.path())) {
        EXPECT_NE(e.path().filename().string().rfind("temp_seq_mapping.", 0), 0u) << e.path();
    }

    // With the writer's mapping its sequence id is taken: 3 names the older copy.
    const std::string writerFolder = cacheRoot(target) + "/Control/@writer";
    fs::create_directories(writerFolder);
    SeqIDMapping mapping;
    // Creates the writer's seq_mapping under Control/@writer, the folder the fetcher reads the
    // writer's sequence ids from.
    ASSERT_TRUE(mapping.init(writerFolder + "/seq_mapping", SeqIDMapping::JOURNAL_FULL_SYNC, -1));
    ASSERT_TRUE(mapping.open(true));
    // Maps Pool/0/0/1.index to sequence "3", the extra copy that storedTarget's uploader argument
    // put in the store.
    ASSERT_TRUE(mapping.add("Pool/0/0/1.index", "3"));
    ASSERT_TRUE(mapping.close());
    const std::string final2 = cache_.path() + "/out/1.index";
    ASSERT_FALSE(!TargetFileTransfer::downloadFileWithSeqID(contextFor(target), "Pool/0/0/1.index", final2 + ".tmp",
                                                             final2));
    EXPECT_EQ(TestSupport::readFileBytes(final2), TestSupport::readFileBytes(target.folder() + "/Pool/0/0/1.index"));
    EXPECT_FALSE(fs::exists(final2 + ".tmp"));
    // A path the writer's mapping does not know fails.
    EXPECT_TRUE(!TargetFileTransfer::downloadFileWithSeqID(contextFor(target), "Pool/0/0/2.index",
                                                            final2 + ".tmp", cache_.path() + "/out/2.index"));
}

// The agent of the cloud service, counting its folder listings by folder.
class CountingAgent : public OVRE::Backup::TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::listDir;
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;
    // Counts each listing under the exact remote string it was given, then lists through the base
    // agent. The using-declaration above keeps the base's other listDir overloads visible next to
    // this override.
    bool listDir(const std::string& remote, std::list<OVRE::Backup::FileInfo>& entries) override
    {
        ++listings[remote];
        return TransferAgentVevaDuvor::listDir(remote, entries);
    }
    // Remote path to number of listDir calls; the test reads it directly after
    // downloadVersionIndex.
    std::map<std::string, int> listings;
};

TEST_F(RelinkSwift, DISABLED_BrowseDirFilesIntoACacheImageNotYetMade)
{
    StoredTarget& target = storedTarget(false);
    ASSERT_TRUE(target.ok());
    // The desktop program's road before a listing: nothing of the target is local yet.
    CLOUD_CONTEXT ctx = contextFor(target);
    // Precondition: the cache image of this target does not exist yet, so downloadBrowseDirFiles
    // must create it.
    ASSERT_FALSE(fs::exists(cacheRoot(target)));
    // ctx.task and ctx.repository keep the defaults of CLOUD_CONTEXT, since contextFor never sets
    // them.
    ASSERT_TRUE(Utils::downloadBrowseDirFiles(shareInfo("docs"), ctx.agent, ctx.repoPath, target.id(),
                                              OVRE::Backup::VersionId("1"), ctx.task, ctx.repository));
    VersionBrowser browser;
    ASSERT_EQ(browser.init(cache_.path(), target.id(), 1), 0);
    std::list<BROWSE_INFO> rows;
    ASSERT_EQ(browser.FileInfoGet(shareInfo("docs"), "a", rows), 0);
    EXPECT_EQ(rows.size(), 2u);

    // Loading the version: the index version file and the target's databases
    // come with one listing of Config.
    auto counting = std::make_shared<CountingAgent>(swiftRepo(""));
    ctx.agent = counting;
    Relink::Relink relink;
    ASSERT_NO_FATAL_FAILURE(bindToVersionOne(relink, ctx));
    int committed = -1;
    ASSERT_FALSE(!relink.downloadVersionIndex(false, committed));
    // Listings of "Config" and "Config/" are added together because either spelling counts as one
    // listing. The total must be exactly 1.
    EXPECT_EQ(counting->listings[target.id() + "/Config"] + counting->listings[target.id() + "/Config/"], 1);
    const std::string indexVer = cacheRoot(target) + "/Config/index_ver.json";
    EXPECT_EQ(TestSupport::readFileBytes(indexVer),
              TestSupport::readFileBytes(target.folder() + "/Config/index_ver.json"));
    // Present already: kept as it is, the other files still come.
    TestSupport::writeFileBytes(indexVer, "{\"kept\":1}");
    fs::remove(cacheRoot(target) + "/Config/version_info.db");
    ASSERT_FALSE(!relink.downloadVersionIndex(false, committed));
    EXPECT_EQ(TestSupport::readFileBytes(indexVer), "{\"kept\":1}");
    EXPECT_TRUE(fs::exists(cacheRoot(target) + "/Config/version_info.db"));
}

// The agent of the cloud service, pointed at a container the store lacks.
class ElsewhereAgent : public OVRE::Backup::TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;
    // Only the container name changes; the agent otherwise talks to the same store with the same
    // credentials.
    std::string getContainer() const override { return "c2b-no-such-container"; }
};

TEST_F(RelinkSwift, DISABLED_AContainerTheStoreLacksIsNamedAsTheContainer)
{
    StoredTarget& target = storedTarget(false);
    ASSERT_TRUE(target.ok());
    // The version was opened while the store held it.
    CLOUD_CONTEXT ctx = contextFor(target);
    {
        Relink::Relink relink;
        ASSERT_NO_FATAL_FAILURE(bindToVersionOne(relink, ctx));
        int committed = -1;
        ASSERT_FALSE(!relink.downloadVersionIndex(false, committed));
    }
    // The second Relink reuses the context, and so the cache filled above, with only the agent
    // replaced.
    ctx.agent = std::make_shared<ElsewhereAgent>(swiftRepo(""));
    Relink::Relink relink;
    ASSERT_NO_FATAL_FAILURE(bindToVersionOne(relink, ctx));
    const Result r = relink.downloadForVersionBrowsing(shareInfo("docs"));
    EXPECT_EQ(r.get(), Result::RESULT_NOT_FOUND);
    // The error path must be the container name and not the target id.
    EXPECT_EQ(r.getErrorPath(), "c2b-no-such-container") << "never the target, which the store may still hold";
}

// The reader's folders of a cache image's Control folder.
std::vector<std::string> readerFolders(const std::string& control)
{
    // Collects every "@reader*" entry of the Control folder together with its printed tree, so a
    // failing EXPECT shows what was left.
    std::vector<std::string> found;
    std::error_code ec;
    // Iterates with an error_code, so a Control folder that was never created ends the loop and
    // gives an empty list instead of throwing.
    for (fs::directory_iterator it(control, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("@reader", 0) == 0) {
            found.push_back(name + ": " + ::testing::PrintToString(TestSupport::listTree(it->path().string())));
        }
    }
    return found;
}

TEST_F(RelinkSwift, DISABLED_ABrowseDownloadThatFailsLeavesNoReaderFolder)
{
    StoredTarget& stored = storedTarget(false);
    ASSERT_TRUE(stored.ok());
    // Two ways to fail: a wrong key on a target that exists, and the store's own key on a target
    // id that was never uploaded.
    const struct {
        const char* name;
        std::string secret;  // empty: the store's own
        std::string targetId;
    } cases[] = {
        {"bad storage key", "not-the-key", stored.id()},
        {"target missing from the container", "", "c2b-never-stored-" + std::to_string(getpid())},
    };
    for (const auto& c : cases) {
        // true runs downloadBrowseFiles for the shares; false runs downloadBrowseDirFiles for
        // folder "docs".
        for (bool shares : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (shares ? ", the shares" : ", a folder"));
            // Each combination gets a fresh cache, so a reader folder left by one failure cannot
            // hide or fake another.
            TestSupport::TempDir cache;
            auto agent = std::make_shared<OVRE::Backup::TransferAgentVevaDuvor>(swiftRepo(c.secret));
            const bool fetched = shares ? Utils::downloadBrowseFiles(agent, cache.path(), c.targetId,
                                                                     OVRE::Backup::Task(), swiftRepo(c.secret))
                                        : Utils::downloadBrowseDirFiles(shareInfo("docs"), agent, cache.path(),
                                                                        c.targetId, OVRE::Backup::VersionId("1"),
                                                                        OVRE::Backup::Task(), swiftRepo(c.secret));
            EXPECT_FALSE(fetched);
            // After a failed fetch no @reader folder may remain under the target's Control folder.
            EXPECT_EQ(readerFolders(cache.path() + "/" + c.targetId + "/Control"), std::vector<std::string>());
        }
    }
}

}  // namespace
