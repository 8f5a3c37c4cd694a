// Control readers and the sequence-id mapping generator against the test
// Swift on loopback, through the cloud service's real agent and its helper
// (the swift-labelled CTest fixture starts the store; the cases are disabled
// in the plain run). Writer-made targets go into the store through the test
// uploader: one plain and one encrypted with the writer's control-info names
// and some files under further sequence ids, one with the legacy control files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ovrededup/cloud/control.h"
#include "ovrededup/cloud/process_ctx.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "support/file_util.h"
#include "support/image_description.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"
#include "transfer/swift_settings.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Dedup::Cloud;
using TransferTest::swiftRepo;
using TransferTest::swiftSettings;

namespace {

// The sequence id the uploader commits each object under, and the id the generator cases hand to
// endSchedule; copies under 3 and "05" sit at or below it, while 9 sits above it.
const int kCommitted = 5;

// The agent of the cloud service, counting its folder listings by folder.
class CountingAgent : public OVRE::Backup::TransferAgentVevaDuvor {
public:
    using TransferAgentVevaDuvor::listDir;
    using TransferAgentVevaDuvor::TransferAgentVevaDuvor;
    // Counts before delegating, so a call counts even when the listing fails; the key is the
    // remote path exactly as passed, e.g. "<id>/Pool/0/0".
    bool listDir(const std::string& remote, std::list<OVRE::Backup::FileInfo>& entries) override
    {
        ++listings[remote];
        return TransferAgentVevaDuvor::listDir(remote, entries);
    }
    // Calls per remote folder; it starts empty with each agent that contextFor builds.
    std::map<std::string, int> listings;
};

// Builds an env prefix of KEY='value' pairs from the store settings, so the child python process
// finds ST_AUTH, ST_USER and ST_KEY in its environment.
int runWithStore(const std::string& command)
{
    std::string env;
    for (const auto& kv : swiftSettings()) {
        env += kv.first + "='" + kv.second + "' ";
    }
    // Returns the raw status from std::system; callers only compare it with 0.
    return std::system(("env " + env + command).c_str());
}

// One writer-made target in the store for the whole run; removed at the end.
class StoredTarget {
public:
    // The process id in the id keeps the objects of runs in different processes under different
    // "<id>/" prefixes.
    StoredTarget(const std::string& kind, bool encrypted, const std::string& uploaderArgs)
        : id_("c2a-" + kind + "-" + std::to_string(getpid()))
    {
        using namespace TestSupport;
        TargetLayout t;
        t.id = id_;
        t.name = id_;
        t.encrypted = encrypted;
        VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase + 100);
        v.shares = {ShareLayout::make("docs", {EntryLayout::folder("a"), EntryLayout::file("a/note.txt", "a short note\n"),
                                             EntryLayout::file("a/random.bin", deterministicBytes(5, 150000))})};
        t.versions = {v};
        DataLayout data;
        data.bucketSize = 65536;
        t.data = data;
        ImageWriter writer(dir_.path());
        const std::string folder = writer.writeTarget(t);
        // Uploads the written folder under kCommitted, with uploaderArgs adding the extra copies
        // or the legacy control files; ok_ is true only when the command exits with 0.
        ok_ = runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_UPLOAD + " --seq " +
                           std::to_string(kCommitted) + " --target-id " + id_ + " " + uploaderArgs + " " + folder +
                           " > /dev/null") == 0;
    }
    ~StoredTarget()
    {
        // Deletes every object named "<id>/..." in the container, with full_listing so all listing
        // pages are covered; the exit status is ignored.
        runWithStore(std::string(OVRE_TEST_PYTHON) +
                     " -c \"from swiftclient import client as c; import os; "
                     "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                     "key=os.environ['ST_KEY']); [k.delete_object('_BACKUP_CONTAINER', o['name']) for o in "
                     "k.get_container('_BACKUP_CONTAINER', prefix='" +
                     id_ + "/', full_listing=True)[1]]\"");
    }
    bool ok() const { return ok_; }
    const std::string& id() const { return id_; }

private:
    TestSupport::TempDir dir_;
    std::string id_;
    bool ok_ = false;
};

// Pool/0/0/1.index also under 3 and under 9 (a commit not yet done);
// 2.index also under "05", which the store lists before "5".
const char kAlso[] = "--also Pool/0/0/1.index=3 --also Pool/0/0/1.index=9 --also Pool/0/0/2.index=05";

// A function-local static is built on first use and shared by every case in the run, so the upload
// happens once and the objects are removed at program exit; a failed upload leaves ok() false for
// every later case.
StoredTarget& plainTarget()
{
    static StoredTarget t("plain", false, kAlso);
    return t;
}
StoredTarget& encryptedTarget()
{
    static StoredTarget t("enc", true, kAlso);
    return t;
}
StoredTarget& legacyTarget()
{
    static StoredTarget t("legacy", false, "--legacy-control");
    return t;
}

class CloudSwiftControl : public ::testing::Test {
protected:
    // Each case needs the store's settings; a fatal assertion in SetUp ends the case before its
    // body runs.
    void SetUp() override { ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV"; }

    // Each call replaces agent_ with a fresh CountingAgent, so the listing counts restart at zero,
    // while the cache repo stays the same within a case.
    CLOUD_CONTEXT contextFor(const StoredTarget& target)
    {
        agent_ = std::make_shared<CountingAgent>(swiftRepo(""));
        CLOUD_CONTEXT ctx;
        ctx.agent = agent_;
        ctx.repoPath = cacheRepo_.path();
        ctx.targetId = target.id();
        ctx.targetName = "restore_from_other";
        return ctx;
    }

    Control writerOf(const StoredTarget& target)
    {
        Control::ControlID id;
        // The writer id takes -1 and an empty string; a failure here is non-fatal, so the control
        // is still returned.
        EXPECT_FALSE(!id.set(Control::CONTROL_TYPE_WRITER, -1, ""));
        Control control;
        EXPECT_FALSE(!control.init(id, contextFor(target)));
        return control;
    }

    TestSupport::TempDir cacheRepo_;
    std::shared_ptr<CountingAgent> agent_;
};

}  // namespace

TEST_F(CloudSwiftControl, DISABLED_ReadersGiveTheWritersContext)
{
    for (StoredTarget* target : {&plainTarget(), &encryptedTarget()}) {
        SCOPED_TRACE(target->id());
        ASSERT_TRUE(target->ok()) << "the uploader failed";
        Control control = writerOf(*target);
        Control::ControlCtx ctx;
        ASSERT_FALSE(!control.getCloudControlCtx(ctx));
        // Reading the context takes the control info from the writer's control-info names, for the
        // plain target and the encrypted one alike.
        EXPECT_EQ(ctx.info.toString(), "v1.5.-1.1.0.none.none.cinfo");
        EXPECT_EQ(ctx.format.version, 1);
        // The writer's folder is listed exactly once to get both the info and the format.
        EXPECT_EQ(agent_->listings[target->id() + "/Control/@writer"], 1);
    }

    // The legacy files, fetched one by one through temporaries.
    ASSERT_TRUE(legacyTarget().ok()) << "the uploader failed";
    Control control = writerOf(legacyTarget());
    Control::ControlInfo info;
    ASSERT_FALSE(!control.getCloudControlInfo(info));
    // The legacy target's control files give a different info string from the one above.
    EXPECT_EQ(info.toString(), "v0.5.-1.0.1.backup.commit.cinfo");
    std::string seq;
    // With the legacy files the committed sequence id is reported as RESULT_NOT_FOUND, not as a
    // failure.
    EXPECT_EQ(control.getCloudSeqID(true, seq).get(), Result::RESULT_NOT_FOUND);
    Control::STAGE stage = Control::STAGE_NONE;
    ASSERT_FALSE(!control.getCloudStage(stage));
    EXPECT_EQ(stage, Control::STAGE_COMMIT);

    // A party with no remote folder: idle, no committed id.
    Control::ControlID readerId;
    // Reader 1 has no folder in the legacy target, so its info reads as idle: seqID -1 and
    // STATUS_NONE.
    ASSERT_FALSE(!readerId.set(Control::CONTROL_TYPE_READER, 1, ""));
    Control reader;
    ASSERT_FALSE(!reader.init(readerId, contextFor(legacyTarget())));
    ASSERT_FALSE(!reader.getCloudControlInfo(info));
    EXPECT_EQ(info.seqID, -1);
    EXPECT_EQ(info.status, Control::STATUS_NONE);
}

TEST_F(CloudSwiftControl, DISABLED_GeneratorTakesTheHighestCommittedSeqWithOneListingPerFolder)
{
    for (StoredTarget* target : {&plainTarget(), &encryptedTarget()}) {
        SCOPED_TRACE(target->id());
        ASSERT_TRUE(target->ok()) << "the uploader failed";
        const CLOUD_CONTEXT ctx = contextFor(*target);
        TestSupport::TempDir work;
        SeqIDMappingGenerator generator;
        ASSERT_TRUE(generator.init(ctx, work.path()));
        SeqIDMapping mapping;
        ASSERT_TRUE(mapping.init(work.path() + "/seq_mapping", SeqIDMapping::JOURNAL_NO_SYNC, -1));

        ASSERT_TRUE(generator.startSchedule(-1));
        // 2.index is added twice; the mapping still gets one entry for it, and 1.bucket and
        // target_info.db, which have no extra copies, resolve to 5.
        for (const char* rel : {"Pool/0/0/1.index", "Pool/0/0/2.index", "Pool/0/0/1.bucket", "Pool/0/0/2.index",
                                "Config/target_info.db"}) {
            ASSERT_TRUE(generator.addFile(rel));
        }
        VirtualDir* set = nullptr;
        // Pool/0/0 holds four of the added files yet is listed once; Config is listed once; no
        // other folder is listed, so the map has two keys.
        ASSERT_TRUE(generator.endSchedule(kCommitted, mapping, &set));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(agent_->listings[target->id() + "/Pool/0/0"], 1);
        EXPECT_EQ(agent_->listings[target->id() + "/Config"], 1);
        EXPECT_EQ(agent_->listings.size(), 2u);

        // For 1.index the copies are 3, 5 and 9: 9 is above the committed 5, so the highest
        // remaining, 5, wins. For 2.index "05" and "5" are both 5; the first listed, "05", is kept
        // as written.
        const std::map<std::string, std::string> expected = {
            {"Pool/0/0/1.index", "5"},   // 3 and 5 committed, 9 not yet
            {"Pool/0/0/2.index", "05"},  // equal values: the first listed, its text kept
            {"Pool/0/0/1.bucket", "5"},
            {"Config/target_info.db", "5"},
        };
        for (const auto& e : expected) {
            std::string seq;
            bool found = false;
            ASSERT_TRUE(mapping.search(e.first, seq, found));
            EXPECT_TRUE(found) << e.first;
            EXPECT_EQ(seq, e.second) << e.first;
        }
        // The recorded text names an object that exists.
        FileTransfer transfer;
        ASSERT_FALSE(!transfer.init(ctx));
        // The target's folder must exist in the cache repo before prepareLocalParentDir builds the
        // file's parent folders under it.
        TestSupport::makeDirs(ctx.repoPath + "/" + ctx.targetId);
        ASSERT_FALSE(!Utils::prepareLocalParentDir(ctx.repoPath + "/" + ctx.targetId,
                                                   ctx.repoPath + "/" + ctx.targetId + "/Pool/0/0/2.index"));
        // Downloading through the mapping fetches "<id>/Pool/0/0/2.index.05", so this succeeds
        // only if the exact text "05" was recorded.
        const Result fetched = transfer.download("Pool/0/0/2.index", Utils::ProcessCtx::perm, mapping, nullptr);
        EXPECT_FALSE(!fetched) << fetched.get();
        ASSERT_TRUE(mapping.close());

        // Below every committed copy of a wanted file the schedule fails.
        TestSupport::LogTail log;
        ASSERT_TRUE(generator.startSchedule(-1));
        ASSERT_TRUE(generator.addFile("Pool/0/0/1.index"));
        // With committed id 2, every copy of 1.index (3, 5, 9) is above it, so no copy qualifies;
        // endSchedule returns false and logs both lines.
        EXPECT_FALSE(generator.endSchedule(2, mapping, nullptr));
        EXPECT_TRUE(log.has("BUG: file [1.index]'s pattern is not correct or not found on the cloud"));
        EXPECT_TRUE(log.has("failed to generate seq id"));
    }
}
