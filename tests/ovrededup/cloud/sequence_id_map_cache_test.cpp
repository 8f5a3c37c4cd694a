// The sequence-id lookup of a cloud image kept on a local disk, on real folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../core/engine_log.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using OVRE::Dedup::Cloud::SeqIdFolderMap;
using OVRE::Dedup::Cloud::SeqIdLRUCache;
using OVRE::Dedup::Cloud::SequenceIdMapCache;

namespace {

// Holds the three outputs of one getFileSeqID call so a test can check the id, the real path and
// the not-exist flag together.
struct Lookup {
    int result = 0;
    std::string realPath;
    bool notExist = false;
};

// The id comes back as the return value, while realPath and notExist are filled through
// out-parameters.
Lookup lookup(SequenceIdMapCache& cache, const std::string& path)
{
    Lookup l;
    l.result = cache.getFileSeqID(path, l.realPath, l.notExist);
    return l;
}

// Each test gets a fresh temporary folder; touch writes a file whose bytes are its own relative
// name, and at turns a relative name into a path inside that folder.
class SeqIdCacheTest : public ::testing::Test {
protected:
    void touch(const std::string& rel) { writeFileBytes(dir.path() + "/" + rel, rel); }
    std::string at(const std::string& rel) const { return dir.path() + "/" + rel; }

    TempDir dir;
};

}  // namespace

TEST_F(SeqIdCacheTest, HighestCommittedGenerationAndAnswersFromMemory)
{
    // For "a" the candidates are 3, 5 and 9; "c", "c.x" and "c." carry no numeric suffix; "d.004"
    // has a zero-padded one.
    for (const char* f : {"a.3", "a.5", "a.9", "b.1", "c", "c.x", "c.", "d.004"}) {
        touch(f);
    }
    // The committed id is 6, so with a.3, a.5 and a.9 present, a.9 is skipped and 5, the highest
    // at or below 6, wins over 3.
    SequenceIdMapCache cache(6);
    Lookup a = lookup(cache, at("a"));
    EXPECT_EQ(a.result, 5);
    EXPECT_EQ(a.realPath, at("a.5"));
    EXPECT_FALSE(a.notExist);

    // Held in memory: the file may go, the answer stays.
    ASSERT_EQ(unlink(at("b.1").c_str()), 0);
    // b.1 was deleted after the first lookup listed the folder, so getting 1 here shows the answer
    // came from the held listing and not from disk.
    Lookup b = lookup(cache, at("b"));
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.realPath, at("b.1"));

    // A zero-padded suffix keeps its text: the real path names the file on disk.
    Lookup d = lookup(cache, at("d"));
    // The numeric value 4 is parsed from "004", while the real path keeps the text as it stands on
    // disk.
    EXPECT_EQ(d.result, 4);
    EXPECT_EQ(d.realPath, at("d.004"));
    EXPECT_EQ(access(d.realPath.c_str(), F_OK), 0);
    Lookup again = lookup(cache, at("d"));  // from memory, same text
    EXPECT_EQ(again.realPath, at("d.004"));

    EngineLog log;
    Lookup c = lookup(cache, at("c"));  // only names without a sequence id
    // A name that exists only without a numeric suffix gives -1 with notExist set, and an error
    // line names the path.
    EXPECT_EQ(c.result, -1);
    EXPECT_TRUE(c.notExist);
    EXPECT_TRUE(log.has("Error: failed to find seq_id for [" + at("c") + "]"));
}

TEST_F(SeqIdCacheTest, NoCommittedIdOrNoPathIsABug)
{
    touch("a.1");
    // A committed id of 0 or -1 is rejected before any folder is read; notExist stays false, which
    // tells a bad call apart from a missing name.
    for (int committed : {0, -1}) {
        SequenceIdMapCache cache(committed);
        EngineLog log;
        Lookup l = lookup(cache, at("a"));
        EXPECT_EQ(l.result, -1);
        EXPECT_FALSE(l.notExist);
        EXPECT_TRUE(log.has("BUG: bad parameter: [" + std::to_string(committed) + "], [" + at("a") + "]"));
    }
    SequenceIdMapCache cache(5);
    EngineLog log;
    // An empty path is rejected the same way, and the log line shows the committed id next to the
    // empty path.
    EXPECT_EQ(lookup(cache, "").result, -1);
    EXPECT_TRUE(log.has("BUG: bad parameter: [5], []"));
}

TEST_F(SeqIdCacheTest, MissingFoldersAndFolderErrors)
{
    SequenceIdMapCache cache(5);
    EngineLog log;
    // A folder that does not exist counts as a missing name: -1, notExist set, and the cache
    // writes no log line of its own.
    Lookup l = lookup(cache, at("none/a"));
    EXPECT_EQ(l.result, -1);
    EXPECT_TRUE(l.notExist);
    EXPECT_EQ(log.mine(), "");

    touch("file");
    // Opening "file" as a folder fails with ENOTDIR; that is a folder error, not a missing name,
    // so notExist stays false and the errno text is logged.
    l = lookup(cache, at("file/a"));
    EXPECT_EQ(l.result, -1);
    EXPECT_FALSE(l.notExist);
    EXPECT_TRUE(log.has("Error: opening dir for " + at("file/a") + " failed, errno=[Not a directory]"));
}

TEST_F(SeqIdCacheTest, AMissingNameListsTheFolderAgain)
{
    touch("a.9");
    touch("b.2");
    SequenceIdMapCache cache(6);
    Lookup l = lookup(cache, at("a"));  // only above the committed id: not cached
    EXPECT_EQ(l.result, -1);
    EXPECT_TRUE(l.notExist);
    touch("a.4");
    // a.4, written after the miss, is found, so the missing name made the cache list the folder
    // again instead of keeping the first answer.
    EXPECT_EQ(lookup(cache, at("a")).result, 4);

    // A cached listing without the name is refreshed from disk.
    touch("e.3");
    Lookup e = lookup(cache, at("e"));
    EXPECT_EQ(e.result, 3);
    EXPECT_EQ(e.realPath, at("e.3"));
}

TEST_F(SeqIdCacheTest, OnlyTheEightFoldersUsedLastAreHeld)
{
    for (int i = 0; i < 9; ++i) {
        makeDirs(at("f" + std::to_string(i)));
        touch("f" + std::to_string(i) + "/x.1");
    }
    // Nine folders, each holding x.1, against a committed id of 3: one more folder than the cache
    // holds.
    SequenceIdMapCache cache(3);
    EXPECT_EQ(lookup(cache, at("f0/x")).result, 1);
    // Deleting f0's file after f0 is cached means a later answer of 1 for f0 can only come from
    // memory.
    ASSERT_EQ(unlink(at("f0/x.1").c_str()), 0);
    // f1 to f7 bring the cache to eight folders, with f0 as the oldest.
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(lookup(cache, at("f" + std::to_string(i) + "/x")).result, 1);
    }
    EXPECT_EQ(lookup(cache, at("f0/x")).result, 1);  // eight folders: still held, and now the newest
    EXPECT_EQ(lookup(cache, at("f8/x")).result, 1);  // drops f1, the least recently used
    EXPECT_EQ(lookup(cache, at("f0/x")).result, 1);
    // f1's file is gone and f1 was evicted, so the lookup reads the folder from disk and finds
    // nothing.
    ASSERT_EQ(unlink(at("f1/x.1").c_str()), 0);
    Lookup f1 = lookup(cache, at("f1/x"));
    EXPECT_EQ(f1.result, -1);
    EXPECT_TRUE(f1.notExist);
}

TEST(SeqIdLRUCache, GetMovesToTheNewestEndAndPutDropsTheOldest)
{
    // The capacity is 2, so a third put evicts whichever key was used least recently.
    SeqIdLRUCache lru(2);
    auto a = std::make_shared<SeqIdFolderMap>(SeqIdFolderMap{{"x", {1, "1"}}});
    auto b = std::make_shared<SeqIdFolderMap>(SeqIdFolderMap{{"y", {2, "2"}}});
    auto c = std::make_shared<SeqIdFolderMap>(SeqIdFolderMap{{"z", {3, "3"}}});
    lru.put("/a", a);
    lru.put("/b", b);
    // get returns the same shared pointer that was stored and also makes /a the newest.
    EXPECT_EQ(lru.get("/a"), a);  // /b is now the oldest
    lru.put("/c", c);
    // /b was evicted by the put of /c; an absent key gives nullptr.
    EXPECT_EQ(lru.get("/b"), nullptr);
    EXPECT_EQ(lru.get("/a"), a);
    EXPECT_EQ(lru.get("/c"), c);
    EXPECT_EQ(lru.get("/a/"), nullptr);  // byte for byte
}

TEST(LocalCommittedSeqId, NoneKnownWithoutControlFiles)
{
    TempDir dir;
    // An empty target folder gives -1 for the committed id.
    EXPECT_EQ(OVRE::Dedup::Cloud::getLocalCommitedSeqId(dir.path(), "target1"), -1);
}
