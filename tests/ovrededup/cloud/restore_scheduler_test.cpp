// The restore schedule: download, restore and delete records in traversal
// order, repeated buckets, the remove schedule after the dry replay, and the
// reader that hands both back. The version's lack queries come from a small
// table standing in for a loaded version.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ovrededup/cloud/restore_scheduler.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;
using namespace OVRE::Dedup::Cloud::RestoreScheduler;

namespace {

// Per path: the buckets of its chunks in chunk order, or the pool file it
// lies in ("" when the cache image already holds it).
struct FakeFile {
    // Buckets may repeat. The fake drops only a repeat of the id just handed out, and the set
    // absorbs the rest.
    std::vector<int> buckets;
    // Selects the lack kind the fake reports: a pool file instead of buckets.
    bool pool = false;
    std::string poolFile;
};

FakeFile chunked(std::vector<int> buckets)
{
    FakeFile file;
    file.buckets = std::move(buckets);
    return file;
}

FakeFile pooled(std::string poolFile)
{
    FakeFile file;
    file.pool = true;
    file.poolFile = std::move(poolFile);
    return file;
}

// Answers the writer's lack queries from a map of paths. prepare selects a file and resets the
// per-file state, then the bucket or pool-file calls hand its contents out.
class TableLackQuery : public VersionLackQuery {
public:
    explicit TableLackQuery(std::map<std::string, FakeFile> files) : files_(std::move(files)) {}
    // Loading is a no-op that always succeeds.
    int load(const std::string&, const std::string&, int, bool) override { return 0; }
    int prepareDataRestoreLackQuery(const IMG_LOCAL_DB_INFO&, const std::string& path, int batch, int& cursor,
                                    int& kind) override
    {
        auto it = files_.find(path);
        // An unknown path fails, which the writer logs as failing to add its buckets.
        if (it == files_.end()) {
            return -1;
        }
        open_ = &it->second;
        batch_ = batch;
        next_ = 0;
        poolAsked_ = false;
        // No id in the tables is -1, so the first id is never dropped as a repeat.
        cursor = -1;
        kind = open_->pool ? LACK_POOL_FILE : LACK_BUCKET;
        return 0;
    }
    int getDataRestoreLackBucket(std::set<int>& ids, int& cursor, std::list<std::string>&) override
    {
        // Hands out at most batch distinct ids per call, resuming at next_. For example, {3, 3, 7}
        // yields {3, 7}, because the second 3 equals cursor. An exhausted file returns 0 with no
        // new ids.
        while (next_ < open_->buckets.size() && static_cast<int>(ids.size()) < batch_) {
            const int id = open_->buckets[next_++];
            if (id != cursor) {
                ids.insert(id);
            }
            cursor = id;
        }
        return 0;
    }
    int getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>&) override
    {
        // Gives the pool file once per file; an empty name gives nothing.
        if (!poolAsked_ && !open_->poolFile.empty()) {
            files.push_back(open_->poolFile);
        }
        poolAsked_ = true;
        return 0;
    }
    // Keeps the path from Pool/ on: /cache/t.hbk/Pool/file_pool/1 becomes Pool/file_pool/1,
    // matching the download record.
    std::string getTargetRelativePath(const std::string& path) override { return path.substr(path.find("Pool/")); }

private:
    std::map<std::string, FakeFile> files_;
    // Points into files_, whose map nodes keep their address while the map is unchanged.
    FakeFile* open_ = nullptr;
    int batch_ = 0;
    size_t next_ = 0;
    bool poolAsked_ = false;
};

using Record = std::tuple<std::string, std::string, int>;

class Schedule : public ::testing::Test {
protected:
    // Installs the table and initialises a writer for version 3 with the temporary folder as
    // cache. It then adds each entry with destination /dest/<name> and ends the schedule, after
    // which the refer_count file must be gone.
    void build(std::map<std::string, FakeFile> files,
               const std::vector<std::pair<std::string, SCHEDULE_FILE_TYPE>>& entries)
    {
        writer_.setVersionLackQuery(std::unique_ptr<VersionLackQuery>(new TableLackQuery(std::move(files))));
        SCHEDULE_CONTEXT ctx;
        ctx.repoPath = "/repo";
        ctx.targetId = "t.hbk";
        ctx.cacheFolder = dir_.path();
        ctx.versionId = 3;
        ASSERT_FALSE(!writer_.init(ctx, true));
        ASSERT_TRUE(writer_.startSchedule());
        for (const auto& entry : entries) {
            ASSERT_TRUE(writer_.add(share_, entry.first, "/dest/" + entry.first, entry.second)) << entry.first;
        }
        ASSERT_TRUE(writer_.endSchedule());
        EXPECT_NE(access((dir_.path() + "/refer_count").c_str(), F_OK), 0);
    }
    // Reads records until readSchedule stops returning 1, storing each as (first, second, action).
    std::vector<Record> restoreRecords()
    {
        RestoreSchedulerReader reader;
        EXPECT_TRUE(reader.init(dir_.path(), -1));
        EXPECT_TRUE(reader.startRestore());
        std::vector<Record> out;
        int action = 0;
        std::string first, second;
        while (reader.readSchedule(action, first, second) == 1) {
            out.emplace_back(first, second, action);
        }
        EXPECT_TRUE(reader.endRestore());
        return out;
    }

    TestSupport::TempDir dir_;
    // The share is named share, which is why records read /share/<name>.
    IMG_LOCAL_DB_INFO share_{IMG_LOCAL_DB_INFO::TYPE_SHARE, OVRE::Backup::ShareInfo("share")};
    RestoreSchedulerWriter writer_;
};

}  // namespace

TEST_F(Schedule, SharedBucketIsDownloadedOnceAndRemovedAfterItsLastFile)
{
    // A downloads 3 and 7 once each before its restore. B only needs 7, so it gets no second
    // download, just an action 7 record ahead of its restore. bucketCount counts the two distinct
    // buckets.
    build({{"A", chunked({3, 3, 7})}, {"B", chunked({7})}}, {{"A", SCHEDULE_FILE}, {"B", SCHEDULE_FILE}});
    EXPECT_EQ(restoreRecords(),
              (std::vector<Record>{Record{"3", "", 1}, Record{"7", "", 1}, Record{"/share/A", "/dest/A", 5},
                                   Record{"7", "", 7}, Record{"/share/B", "/dest/B", 5}}));
    EXPECT_EQ(writer_.bucketCount(), 2);

    RestoreSchedulerReader reader;
    ASSERT_TRUE(reader.init(dir_.path(), -1));
    ASSERT_TRUE(reader.startRestore());
    std::set<int> ids;
    bool more = true;
    // A frees only 3, since B still needs 7. more is false because the record holds fewer than
    // 1024 ids.
    ASSERT_TRUE(reader.readBucketRemove(share_, "A", ids, more));
    EXPECT_EQ(ids, (std::set<int>{3}));
    EXPECT_FALSE(more);
    // Asked for the wrong file, the reader refuses instead of freeing B's buckets.
    TestSupport::LogTail log;
    // The top of the stack is now B, so asking for C fails and logs both paths.
    EXPECT_FALSE(reader.readBucketRemove(share_, "C", ids, more));
    EXPECT_TRUE(log.has("BUG: file path should be the same as top of scheduling stack [/share/C] != [/share/B]"));
}

TEST_F(Schedule, FoldersPoolFilesAndFilesWithNothingToFree)
{
    // Folders get their own actions. whole fetches its pool file by relative path before its
    // restore, and a record with the full path follows. there has the pool kind but no file, so it
    // gets only its restore. empty needs no bucket, and late reuses 9, fetched for keep.
    build({{"keep", chunked({9})},
           {"late", chunked({9})},
           {"whole", pooled("/cache/t.hbk/Pool/file_pool/1")},
           {"there", pooled("")},
           {"empty", chunked({})}},
          {{"dir", SCHEDULE_PARENT_DIR},
           {"dir/sub", SCHEDULE_DIR},
           {"keep", SCHEDULE_FILE},
           {"whole", SCHEDULE_FILE},
           {"there", SCHEDULE_FILE},
           {"empty", SCHEDULE_FILE},
           {"late", SCHEDULE_FILE}});
    EXPECT_EQ(restoreRecords(),
              (std::vector<Record>{Record{"/share/dir", "/dest/dir", 3}, Record{"/share/dir/sub", "/dest/dir/sub", 4},
                                   Record{"9", "", 1}, Record{"/share/keep", "/dest/keep", 5},
                                   Record{"Pool/file_pool/1", "", 2}, Record{"/share/whole", "/dest/whole", 6},
                                   Record{"/cache/t.hbk/Pool/file_pool/1", "", 8},
                                   Record{"/share/there", "/dest/there", 6}, Record{"/share/empty", "/dest/empty", 5},
                                   Record{"9", "", 7}, Record{"/share/late", "/dest/late", 5}}));
    // One new bucket and one fetched pool file.
    EXPECT_EQ(writer_.bucketCount(), 2);

    RestoreSchedulerReader reader;
    ASSERT_TRUE(reader.init(dir_.path(), -1));
    ASSERT_TRUE(reader.startRestore());
    // Removal entries come only for the chunked files, in order. Had the pooled files any entry,
    // the stack check would refuse empty after keep.
    const struct {
        const char* file;
        std::set<int> ids;
    } removes[] = {{"keep", {}}, {"empty", {}}, {"late", {9}}};
    for (const auto& expected : removes) {
        std::set<int> ids;
        bool more = true;
        ASSERT_TRUE(reader.readBucketRemove(share_, expected.file, ids, more)) << expected.file;
        EXPECT_EQ(ids, expected.ids) << expected.file;
        EXPECT_FALSE(more);
    }
}

TEST_F(Schedule, AFileFreeingExactly1024BucketsEndsWithAnEmptyRecord)
{
    FakeFile big;
    for (int id = 0; id < 1024; ++id) {
        // Even ids give 1024 distinct buckets with no consecutive repeats.
        big.buckets.push_back(id * 2);
    }
    build({{"big", big}}, {{"big", SCHEDULE_FILE}});
    EXPECT_EQ(writer_.bucketCount(), 1024);
    RestoreSchedulerReader reader;
    ASSERT_TRUE(reader.init(dir_.path(), -1));
    ASSERT_TRUE(reader.startRestore());
    std::set<int> ids;
    bool more = false;
    // A full record sets more; the second read gives the empty closing record with more false.
    ASSERT_TRUE(reader.readBucketRemove(share_, "big", ids, more));
    EXPECT_EQ(ids.size(), 1024u);
    EXPECT_TRUE(more);
    ASSERT_TRUE(reader.readBucketRemove(share_, "big", ids, more));
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(more);
}

TEST_F(Schedule, RefusedEntriesWriteNothing)
{
    // The table is empty, so every chunked path is unknown.
    writer_.setVersionLackQuery(std::unique_ptr<VersionLackQuery>(new TableLackQuery({})));
    SCHEDULE_CONTEXT ctx;
    ctx.cacheFolder = dir_.path();
    ctx.versionId = 1;
    ASSERT_FALSE(!writer_.init(ctx, true));
    ASSERT_TRUE(writer_.startSchedule());
    TestSupport::LogTail log;
    // add refuses SCHEDULE_WHOLE_FILE and logs it.
    EXPECT_FALSE(writer_.add(share_, "x", "/d", SCHEDULE_WHOLE_FILE));
    EXPECT_TRUE(log.has("BUG: imposibble case"));
    EXPECT_FALSE(writer_.add(share_, "missing", "/d", SCHEDULE_FILE));
    EXPECT_TRUE(log.has("failed to add buckets of [missing]([share])"));
    ASSERT_TRUE(writer_.endSchedule());
    // Neither refused entry left a record.
    EXPECT_TRUE(restoreRecords().empty());

    RestoreSchedulerWriter noVersion;
    ctx.versionId = 0;
    // A version id of 0 is rejected at init.
    EXPECT_TRUE(!noVersion.init(ctx, true));
    EXPECT_TRUE(log.has("BUG: bad param: [0]"));
}

TEST(SchedulePaths, InternalSharePathsAndBack)
{
    // A path must start with a slash and have another slash after the share name; the rest,
    // possibly empty, is the path.
    const struct {
        const char* text;
        bool ok;
        const char* share;
        const char* path;
    } cases[] = {
        {"/share/a/b", true, "share", "a/b"},
        {"/share/", true, "share", ""},
        {"/@AppConfig/x", true, "@AppConfig", "x"},
        {"share/a", false, "", ""},
        {"/share", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        IMG_LOCAL_DB_INFO db;
        std::string path;
        TestSupport::LogTail log;
        EXPECT_EQ(toSharePath(c.text, db, path), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_TRUE(log.has(std::string("BUG: illegal file path [") + c.text + "]")) << c.text;
            continue;
        }
        EXPECT_EQ(db.share.getName(), c.share);
        EXPECT_EQ(path, c.path);
        std::string back;
        to_internal_share_path(db, path, back);
        // An empty path maps back without the trailing slash, so /share/ returns as /share.
        EXPECT_EQ(back, std::string(c.text) == "/share/" ? "/share" : c.text);
    }
    EXPECT_EQ(StrAction(ACTION_RESTORE_FILE_NO_REMOVE), "Restore File w/o Remove Schedule");
    // 0 and 11 have no name and give an empty string.
    EXPECT_EQ(StrAction(0), "");
    EXPECT_EQ(StrAction(11), "");
}
