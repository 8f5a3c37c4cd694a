// The bucket reference counts of a restore schedule: counting, consuming,
// handing out the buckets at zero in records of at most 1024 ids, and a
// scratch file that never outlives its run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ovrededup/cloud/filedb.h"
#include "ovrededup/cloud/reference_count_db.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Dedup::Cloud;
using OVRE::Dedup::Cloud::RestoreScheduler::ReferenceCountDB;
using OVRE::Dedup::Cloud::Utils::FileDB;

namespace {

// Each test gets a fresh folder with the counts database at refer_count, opened at level -1 so
// that remove(true) deletes it, and the remove schedule opened for writing.
class ReferenceCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(counts_.init(dbPath(), -1));
        ASSERT_TRUE(counts_.open());
        ASSERT_TRUE(schedule_.init(dir_.path() + "/remove", Utils::GROUP_SIZE_2, false, false, -1));
        ASSERT_FALSE(!schedule_.open("w"));
    }
    std::string dbPath() const { return dir_.path() + "/refer_count"; }

    // The records of the remove schedule as (path, ids), ids as a set.
    std::vector<std::pair<std::string, std::vector<std::string>>> records()
    {
        // Closing the writer first means records may be called only once per run; it then rereads
        // the same file with the same settings. An empty ids string gives an empty vector, because
        // getline finds nothing in an empty stream.
        EXPECT_FALSE(!schedule_.close());
        FileDB reader;
        EXPECT_TRUE(reader.init(dir_.path() + "/remove", Utils::GROUP_SIZE_2, false, false, -1));
        EXPECT_FALSE(!reader.open("r"));
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        std::string path, ids;
        while (reader.read(path, ids) == 1) {
            std::vector<std::string> split;
            std::stringstream in(ids);
            for (std::string id; std::getline(in, id, ',');) {
                split.push_back(id);
            }
            out.emplace_back(path, split);
        }
        return out;
    }

    TestSupport::TempDir dir_;
    ReferenceCountDB counts_;
    FileDB schedule_;
};

}  // namespace

TEST_F(ReferenceCounts, SecondReferenceRaisesTheCountAndReportsExisting)
{
    bool exists = false;
    // exists reports whether bucket 7 already had a row; after both calls its count is 2.
    ASSERT_TRUE(counts_.insert_or_update_to_db(7, exists));
    EXPECT_FALSE(exists);
    ASSERT_TRUE(counts_.insert_or_update_to_db(7, exists));
    EXPECT_TRUE(exists);
    // One consumed reference leaves bucket 7 needed; the second frees it.
    ASSERT_TRUE(counts_.minus_buckets_refercount("7"));
    // Each call appends one record for the named file, and that record is empty when no bucket is
    // at zero.
    ASSERT_TRUE(counts_.find_buckets_to_remove("a", schedule_));
    ASSERT_TRUE(counts_.minus_buckets_refercount("7"));
    ASSERT_TRUE(counts_.find_buckets_to_remove("b", schedule_));
    // Handed out once only.
    ASSERT_TRUE(counts_.find_buckets_to_remove("c", schedule_));
    using R = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(records(), (R{{"a", {}}, {"b", {"7"}}, {"c", {}}}));
}

TEST_F(ReferenceCounts, DecrementOfAnUnknownBucketChangesNothing)
{
    // An unknown id is not an error, and it leaves no row to hand out.
    ASSERT_TRUE(counts_.minus_buckets_refercount("99"));
    ASSERT_TRUE(counts_.find_buckets_to_remove("a", schedule_));
    using R = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(records(), (R{{"a", {}}}));
}

TEST_F(ReferenceCounts, ZeroBucketsComeInRecordsOfAtMost1024Ids)
{
    struct Case {
        int buckets;
        std::vector<size_t> recordSizes;
    };
    // Undoes SetUp, so the loop can run init and open again on the same two paths.
    ASSERT_TRUE(counts_.remove(true));
    ASSERT_FALSE(!schedule_.close());
    // 1500 ids split into records of 1024 and 476. Exactly 1024 ids give a full record plus an
    // empty one. 3 ids fit in one record.
    for (const Case& c : {Case{1500, {1024, 476}}, Case{1024, {1024, 0}}, Case{3, {3}}}) {
        SetUp();  // a fresh run on the same path starts empty
        bool exists = false;
        for (int id = 0; id < c.buckets; ++id) {
            // Each id goes to count 1 and straight back to 0, so all of them are due to be handed
            // out.
            ASSERT_TRUE(counts_.insert_or_update_to_db(1000 + id, exists));
            ASSERT_TRUE(counts_.minus_buckets_refercount(std::to_string(1000 + id)));
        }
        ASSERT_TRUE(counts_.find_buckets_to_remove("f", schedule_));
        ASSERT_TRUE(counts_.find_buckets_to_remove("g", schedule_));
        const auto got = records();
        // One record for f per expected size, plus one record for g.
        ASSERT_EQ(got.size(), c.recordSizes.size() + 1) << c.buckets;
        std::set<std::string> ids;
        for (size_t i = 0; i < c.recordSizes.size(); ++i) {
            EXPECT_EQ(got[i].first, "f");
            EXPECT_EQ(got[i].second.size(), c.recordSizes[i]) << c.buckets << " record " << i;
            ids.insert(got[i].second.begin(), got[i].second.end());
        }
        // The union equals the bucket count, so no id is repeated or lost across records.
        EXPECT_EQ(ids.size(), static_cast<size_t>(c.buckets));
        // The handed-out rows are gone: the next file gets nothing.
        EXPECT_EQ(got.back(), (std::pair<std::string, std::vector<std::string>>{"g", {}}));
        // Deleting the counts file lets the next SetUp start empty.
        ASSERT_TRUE(counts_.remove(true));
    }
}

TEST_F(ReferenceCounts, RemoveDeletesTheScratchFileOnlyAtTheQuietLevel)
{
    bool exists = false;
    ASSERT_TRUE(counts_.insert_or_update_to_db(1, exists));
    ASSERT_TRUE(counts_.remove(true));
    EXPECT_NE(access(dbPath().c_str(), F_OK), 0);

    // Deleted behind our back: strict removal says so.
    ReferenceCountDB gone;
    // A second object on the same path, whose file is then unlinked from outside.
    ASSERT_TRUE(gone.init(dbPath(), -1));
    ASSERT_TRUE(gone.open());
    ASSERT_EQ(unlink(dbPath().c_str()), 0);
    TestSupport::LogTail log;
    EXPECT_FALSE(gone.remove(true));
    EXPECT_TRUE(log.has("failed to unlink [" + dbPath() + "]"));

    ReferenceCountDB kept;
    // At level 0, remove(true) succeeds but keeps the file.
    ASSERT_TRUE(kept.init(dbPath(), 0));
    ASSERT_TRUE(kept.open());
    ASSERT_TRUE(kept.remove(true));
    EXPECT_EQ(access(dbPath().c_str(), F_OK), 0);
}

TEST_F(ReferenceCounts, AnAbandonedRunKeepsNoCounts)
{
    {
        // This object goes out of scope without remove being called.
        ReferenceCountDB abandoned;
        ASSERT_TRUE(abandoned.init(dir_.path() + "/other", -1));
        ASSERT_TRUE(abandoned.open());
        bool exists = false;
        ASSERT_TRUE(abandoned.insert_or_update_to_db(5, exists));
    }
    ReferenceCountDB again;
    ASSERT_TRUE(again.init(dir_.path() + "/other", -1));
    ASSERT_TRUE(again.open());
    bool exists = false;
    ASSERT_TRUE(again.insert_or_update_to_db(5, exists));
    // The new run on the same path does not see bucket 5 from the abandoned one.
    EXPECT_FALSE(exists);
}
