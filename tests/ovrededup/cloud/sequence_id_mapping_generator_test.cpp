// The sequence-id mapping generator over an object store held in memory: the
// selection table, one listing per folder, and what a share entry adds (with a
// small stand-in for the version, which lives a floor above).

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "scripted_agent.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;
using CloudTest::ScriptedAgent;
using TestSupport::LogTail;
using TestSupport::TempDir;

namespace {

// Answers one lack query with fixed buckets or pool files.
class StandInVersion : public VersionLackQuery {
public:
    // The kind that prepareDataRestoreLackQuery reports back; the generator uses it to pick
    // between asking for buckets and asking for pool files.
    int kind = LACK_BUCKET;
    std::set<int> buckets;
    // getTargetRelativePath removes the "/repo/t1/" prefix from each of these, so every entry must
    // start with it.
    std::list<std::string> poolFiles;  // absolute, below /repo/t1
    // The last path that was queried, kept so a test can check what the generator asked about.
    std::string queried;
    // Counts load calls so a test can check that a schedule with a version loads it once.
    int loads = 0;

    // Always succeeds and only counts the call.
    int load(const std::string&, const std::string&, int, bool) override { return ++loads, 0; }
    // Checks the batch size of 256, records the path, sets the cursor to -1 and resets served_ so
    // the next fetch hands out the fixed answer once.
    int prepareDataRestoreLackQuery(const IMG_LOCAL_DB_INFO&, const std::string& path, int batch, int& cursor,
                                    int& outKind) override
    {
        EXPECT_EQ(batch, 256);
        queried = path;
        cursor = -1;
        outKind = kind;
        served_ = false;
        return 0;
    }
    int getDataRestoreLackBucket(std::set<int>& ids, int&, std::list<std::string>&) override
    {
        // Only the first fetch after a prepare fills ids; later fetches return 0 and leave ids as
        // the caller passed them.
        if (!served_) {
            ids = buckets;
            served_ = true;
        }
        return 0;
    }
    int getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>&) override
    {
        if (!served_) {
            files = poolFiles;
            served_ = true;
        }
        return 0;
    }
    // For example, "/repo/t1/Pool/FilePool/0/12.pool" becomes "Pool/FilePool/0/12.pool", the key
    // the mapping is searched by.
    std::string getTargetRelativePath(const std::string& absolute) override
    {
        return absolute.substr(std::string("/repo/t1/").size());
    }

private:
    // Set after the first fetch of a query so the same answer is not handed out again.
    bool served_ = false;
};

class Generator : public ::testing::Test {
protected:
    // The generator works on target t1 under /repo through the scripted agent; the mapping
    // database lives in the work folder without journal sync.
    void SetUp() override
    {
        agent = std::make_shared<ScriptedAgent>();
        CLOUD_CONTEXT ctx;
        ctx.agent = agent;
        ctx.repoPath = "/repo";
        ctx.targetId = "t1";
        ctx.targetName = "restore_from_other";
        ASSERT_TRUE(generator.init(ctx, work.path()));
        ASSERT_TRUE(mapping.init(work.path() + "/seq_mapping", SeqIDMapping::JOURNAL_NO_SYNC, -1));
    }
    // The agent's object names are relative to the repository, so each name is placed under "t1/"
    // with placeholder bytes.
    void store(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            agent->objects[std::string("t1/") + name] = "x";
        }
    }
    // The search itself must succeed; a missing row reads as "(none)" so a wrong expectation shows
    // as text.
    std::string seqOf(const std::string& rel)
    {
        std::string seq;
        bool found = false;
        EXPECT_TRUE(mapping.search(rel, seq, found));
        return found ? seq : "(none)";
    }

    TempDir work;
    std::shared_ptr<ScriptedAgent> agent;
    SeqIDMappingGenerator generator;
    SeqIDMapping mapping;
};

}  // namespace

TEST_F(Generator, HighestCommittedSeqPerNameOneListingPerFolder)
{
    // The store lists names in byte order: "h.07" before "h.7".
    store({"d/f.3", "d/f.7", "d/f.9", "d/g.txt.5", "d/g.txt", "d/h.7", "d/h.07", "e/k.1", "d/sub/f.1"});
    // A version of -1 loads no version reader, which the share-entry test shows is needed for a
    // positive version.
    ASSERT_TRUE(generator.startSchedule(-1));
    // "d/f" is added twice; the second add changes neither the listings nor the result.
    for (const char* rel : {"d/f", "d/g.txt", "d/h", "e/k", "d/f"}) {
        ASSERT_TRUE(generator.addFile(rel));
    }
    VirtualDir* set = nullptr;
    // The committed id is 8, and endSchedule writes the chosen suffixes into the mapping and hands
    // back a VirtualDir.
    ASSERT_TRUE(generator.endSchedule(8, mapping, &set));
    EXPECT_NE(set, nullptr);
    // Each agent operation counts one call; d holds four of the names, yet it is listed once, and
    // the folder d/sub is never listed.
    EXPECT_EQ(agent->calls, 2) << "one listing for each of d and e";
    const std::map<std::string, std::string> expected = {
        {"d/f", "7"},      // 9 is above the committed 8
        {"d/g.txt", "5"},  // the name without a numeric suffix is no candidate
        {"d/h", "07"},     // equal values: the first listed, its text kept
        {"e/k", "1"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(seqOf(e.first), e.second) << e.first;
    }
    ASSERT_TRUE(mapping.close());

    LogTail log;
    ASSERT_TRUE(generator.startSchedule(-1));
    ASSERT_TRUE(generator.addFile("d/f"));
    // With a committed id of 2, every candidate of f (3, 7, 9) is too high, so the schedule fails
    // and logs why.
    EXPECT_FALSE(generator.endSchedule(2, mapping, &set));
    EXPECT_TRUE(log.has("BUG: file [f]'s pattern is not correct or not found on the cloud"));
    EXPECT_TRUE(log.has("failed to generate seq id"));
}

TEST_F(Generator, AShareEntryAddsBothFilesOfEachBucketOrItsPoolFiles)
{
    // Bucket far's files are expected under Pool/1/1/1, as the checks after endSchedule show.
    const int far = (1 << 21) + (1 << 11) + 1;
    store({"Pool/0/0/3.bucket.4", "Pool/0/0/3.index.4", "Pool/1/1/1.bucket.2", "Pool/1/1/1.index.4",
           "Pool/FilePool/0/12.pool.3"});
    IMG_LOCAL_DB_INFO entry;
    entry.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    entry.share = OVRE::Backup::ShareInfo("docs");

    LogTail log;
    // A positive version needs a version reader; without one, startSchedule fails and logs the
    // repository, target and version.
    EXPECT_FALSE(generator.startSchedule(1)) << "no version reader handed over";
    EXPECT_TRUE(log.has("Error: failed to load version db [/repo], [t1], ver_id:[1]"));

    auto owned = std::make_unique<StandInVersion>();
    StandInVersion* version = owned.get();
    // The generator takes ownership; the raw pointer stays usable because the generator keeps the
    // object alive.
    generator.setVersionLackQuery(std::move(owned));
    version->buckets = {3, far};
    ASSERT_TRUE(generator.startSchedule(1));
    EXPECT_EQ(version->loads, 1);
    // For a bucket answer the generator looks up both the .bucket and the .index file of bucket 3
    // and of bucket far.
    ASSERT_TRUE(generator.addFile(entry, "a/random.bin"));
    EXPECT_EQ(version->queried, "a/random.bin");
    version->kind = VersionLackQuery::LACK_POOL_FILE;
    version->poolFiles = {"/repo/t1/Pool/FilePool/0/12.pool"};
    // The same share now answers with a pool file, given as an absolute path and made relative
    // through getTargetRelativePath.
    ASSERT_TRUE(generator.addFile(entry, "a/note.txt"));
    // With a committed id of 5, every stored suffix (4, 4, 2, 4, 3) is eligible; no VirtualDir is
    // asked for.
    ASSERT_TRUE(generator.endSchedule(5, mapping, nullptr));
    for (const char* rel : {"Pool/0/0/3.bucket", "Pool/0/0/3.index", "Pool/1/1/1.index"}) {
        EXPECT_EQ(seqOf(rel), "4") << rel;
    }
    EXPECT_EQ(seqOf("Pool/1/1/1.bucket"), "2");
    EXPECT_EQ(seqOf("Pool/FilePool/0/12.pool"), "3");

    version->kind = 7;
    ASSERT_TRUE(generator.startSchedule(-1));
    // Kind 7 is neither lack kind, so addFile fails.
    EXPECT_FALSE(generator.addFile(entry, "a/odd"));
}
