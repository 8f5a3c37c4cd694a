// Damaged targets on the read road of an entry: a truncated bucket, flipped
// records of every index the road reads, rows that name records that do not
// exist. A read either hands out exactly the source bytes or fails with
// engine error 8 naming the damaged file, after handing out a prefix of them:
// never wrong bytes.

#include <unistd.h>

#include "entry_read_fixture.h"
#include "support/pool_writer.h"

using namespace TestSupport;

namespace {

const int kChunk = 3000;

class EntryDamageTest : public EntryReadFixture {
protected:
    // Three uncompressed chunks, so that stored bytes are the source bytes.
    void SetUp() override
    {
        EntryReadFixture::SetUp();
        EntryLayout f = EntryLayout::file("dir/f", deterministicBytes(11, 3 * kChunk));
        f.chunkSizes = {kChunk, kChunk, kChunk};
        f.acl = "acl";
        source_ = f.content;
        TargetLayout t;
        t.data = DataLayout();
        VersionLayout v;
        v.shares = {ShareLayout::make("data", {EntryLayout::folder("dir"), f})};
        t.versions = {v};
        write(t);
        entry_ = written_.entry(1, "data", "dir/f");
        ASSERT_EQ(entry_.chunks.size(), 3u);
        bucketData_ = root_ + "/Pool/" + PoolWriter::bucketLevels(entry_.chunks[0].bucketId) + ".bucket";
        bucketIndex_ = root_ + "/Pool/" + PoolWriter::bucketLevels(entry_.chunks[0].bucketId) + ".index";
    }

    // Loads the version afresh and reads the entry; checks the outcome is the
    // source or damage. Returns whether it failed.
    bool readExpectingSourceOrDamage(const std::string& what)
    {
        ImgErrorCode::clearError();
        if (load(1) != 0) {
            EXPECT_EQ(lastError(), ImgErrorCode::IMG_ERR_BAD_FILE) << what << " load";
            return true;
        }
        Read r = readEntry("data", "dir/f", 1000);
        if (r.openResult != 0 || r.failed) {
            EXPECT_EQ(lastError(), ImgErrorCode::IMG_ERR_BAD_FILE) << what;
            EXPECT_EQ(source_.compare(0, r.stored.size(), r.stored), 0) << what << ": bytes not of the source";
            lastFailure_ = lastOpt1();
            return true;
        }
        EXPECT_TRUE(r.stored == source_) << what << ": read " << r.stored.size() << " bytes without a failure";
        EXPECT_EQ(r.info.acl, "acl") << what;
        return false;
    }

    // Flips every byte from `from` on, one at a time; the number of failed reads.
    int flipEach(const std::string& path, size_t from)
    {
        const std::string good = readFileBytes(path);
        int failures = 0;
        for (size_t i = from; i < good.size(); ++i) {
            flipByte(path, static_cast<off_t>(i));
            failures += readExpectingSourceOrDamage(path + " byte " + std::to_string(i)) ? 1 : 0;
            writeFileBytes(path, good);
        }
        return failures;
    }

    std::string source_;
    WrittenEntry entry_;
    std::string bucketData_;
    std::string bucketIndex_;
    std::string lastFailure_;
};

}  // namespace

TEST_F(EntryDamageTest, IntactTargetReadsItsSource)
{
    EXPECT_FALSE(readExpectingSourceOrDamage("intact"));
}

TEST_F(EntryDamageTest, TruncatedBucketFailsNamingTheBucketAfterAPrefix)
{
    const std::string good = readFileBytes(bucketData_);
    for (size_t cut : {size_t(0), size_t(1), size_t(kChunk - 1), size_t(kChunk), size_t(2 * kChunk + 500),
                       good.size() - 1}) {
        SCOPED_TRACE(cut);
        writeFileBytes(bucketData_, good.substr(0, cut));
        ASSERT_TRUE(readExpectingSourceOrDamage("cut"));
        const std::string rel = "Pool/" + PoolWriter::bucketLevels(entry_.chunks[0].bucketId) + ".bucket";
        EXPECT_EQ(lastFailure_.compare(0, rel.size(), rel), 0) << lastFailure_;
    }
}

TEST_F(EntryDamageTest, DamagedChunkIndexRecordFailsNamingIt)
{
    const std::string path = root_ + "/Pool/chunk_index/0.idx";
    // Byte 2 of the second chunk's record lies in its bucket id, under the record CRC.
    const int64_t record = entry_.chunks[1].chunkIndexOffset;
    flipByte(path, static_cast<off_t>(record + 2));
    ASSERT_TRUE(readExpectingSourceOrDamage("flipped record"));
    EXPECT_EQ(lastFailure_, "Pool/chunk_index:" + std::to_string(record));
}

TEST_F(EntryDamageTest, RowsNamingNoRecordAreDamage)
{
    struct Case {
        const char* name;
        int64_t offset;
        std::string where;
    };
    const int64_t vf = entry_.vfOffset;
    const Case cases[] = {
        {"past the end", vf + 56 * 100, "Config/virtual_file.index:" + std::to_string(vf + 56 * 100)},
        {"off the grid", vf + 4, "Config/virtual_file.index:" + std::to_string(vf + 4)},
        {"inside the header", 10, "Config/virtual_file.index:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetLayout t = target_;
        t.versions[0].shares[0].entries[1].storedVfOffset = c.offset;
        TempDir::removeTree(repo_);
        write(t);
        ImgErrorCode::clearError();
        ASSERT_EQ(load(1), 0);
        Read r = readEntry("data", "dir/f");
        EXPECT_EQ(r.openResult, -1);
        EXPECT_EQ(lastError(), ImgErrorCode::IMG_ERR_BAD_FILE);
        // The record file names itself by its full path, the file store by the relative one.
        const std::string opt1 = lastOpt1();
        EXPECT_TRUE(opt1.size() >= c.where.size() &&
                    opt1.compare(opt1.size() - c.where.size(), c.where.size(), c.where) == 0)
            << opt1;
    }
}

TEST_F(EntryDamageTest, EveryFlippedRecordByteGivesTheSourceOrDamage)
{
    struct File {
        std::string path;
        size_t from;
        bool mustFail;  // every byte of the records is under a CRC the road checks
    };
    const File files[] = {
        {root_ + "/Config/virtual_file.index/0.idx", 64, false},  // the reference count is not covered
        {root_ + "/Config/file_chunk1.index/0.idx", 64, false},   // the divider magic and length
        {root_ + "/Pool/chunk_index/0.idx", 64, false},           // reference counts are not covered
        {bucketIndex_, 64, true},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.path);
        const size_t bytes = readFileBytes(f.path).size() - f.from;
        const int failures = flipEach(f.path, f.from);
        EXPECT_GT(failures, 0);
        if (f.mustFail) {
            EXPECT_EQ(failures, static_cast<int>(bytes));
        }
    }
}

TEST_F(EntryDamageTest, EveryCutOfAnIndexGivesTheSourceOrDamage)
{
    for (const std::string& path : {root_ + "/Config/virtual_file.index/0.idx",
                                    root_ + "/Config/file_chunk1.index/0.idx", root_ + "/Pool/chunk_index/0.idx",
                                    bucketIndex_, bucketData_}) {
        SCOPED_TRACE(path);
        const std::string good = readFileBytes(path);
        for (size_t cut = 0; cut < good.size(); cut += (cut < 200 ? 1 : 997)) {
            writeFileBytes(path, good.substr(0, cut));
            EXPECT_TRUE(readExpectingSourceOrDamage(path + " cut at " + std::to_string(cut)));
        }
        writeFileBytes(path, good);
    }
}
