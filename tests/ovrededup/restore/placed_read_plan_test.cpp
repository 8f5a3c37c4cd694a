// The plan of a small file read whole from its chunks' places: built from
// the places of writer-made files, its reads of the data files hold exactly
// the stored chunks the writer wrote (checked by reading and decoding them);
// hand-made places show where the plan reads gaps, where it refuses, and the
// order of a group. Nothing is written but the target.

#include <unistd.h>

#include "entry_read_fixture.h"
#include "ovrededup/restore/chunk_param.h"
#include "ovrededup/restore/chunk_run_plan.h"
#include "ovrededup/restore/placed_read_plan.h"
#include "support/pool_writer.h"

using namespace TestSupport;

namespace {

const int kKiB = 1024;

// Only size and where are set. A size of -1 is the "unknown size" case the plan refuses.
std::shared_ptr<Pool::BucketData> dataOfSize(long long size)
{
    auto data = std::make_shared<Pool::BucketData>();
    data->size = size;
    data->where = "Pool/0/0/7.bucket";
    return data;
}

// The start and data offsets are equal, and the written and original lengths are the same. A
// 16-byte checksum is present, so the chunk's checksum is known without reading the data file. The
// cases then alter single fields.
Pool::ChunkPlace place(const std::shared_ptr<Pool::BucketData>& data, int bucket, long long start, int length)
{
    Pool::ChunkPlace p;
    p.bucketId = bucket;
    p.entryStart = start;
    p.dataStart = start;
    p.writeLength = length;
    p.origLength = length;
    p.checksum = std::string(16, 'c');
    p.data = data;
    return p;
}

class PlacedReadPlanTest : public EntryReadFixture {};

}  // namespace

// With bucket version 21 the plan is built and carried out here with pread. With version 1 it is
// refused and left empty.
TEST_F(PlacedReadPlanTest, TheReadsOfAWriterMadeFileHoldItsChunks)
{
    // Small files of one chunk and of several, one of zeros; with the
    // checksum in the record (2.1) and ahead of the bytes (0.1).
    const std::vector<EntryLayout> files = {
        EntryLayout::file("one.txt", std::string(3000, 't')),
        EntryLayout::file("several.bin", deterministicBytes(2, 200 * kKiB)),
        EntryLayout::file("zeros.bin", std::string(64 * kKiB, '\0')),
    };
    for (int bucketVersion : {21, 1}) {
        for (bool encrypted : {false, true}) {
            SCOPED_TRACE(std::to_string(bucketVersion) + (encrypted ? " encrypted" : " plain"));
            TempDir::removeTree(repo_);
            TargetLayout t;
            VersionLayout v = VersionLayout::make(1, "Complete", 100);
            v.shares = {ShareLayout::make("docs", files)};
            t.versions = {v};
            t.encrypted = encrypted;
            DataLayout data;
            data.compression = 1;
            data.bucketVersion = bucketVersion;
            t.data = data;
            write(t);
            ASSERT_EQ(load(1), 0);
            for (const EntryLayout& e : files) {
                SCOPED_TRACE(e.path());
                FILE_INFO info;
                ASSERT_EQ(version_->RestoreOpen(shareInfo("docs"), storedPath(e.path()), info), 0);
                std::vector<Pool::ChunkPlace> places;
                ASSERT_EQ(version_->RestoreLookUpPlaces(places), 0);
                PlacedReadPlan plan;
                // A checksum in the data file is only known once read: such a
                // file is read by the restore's own thread.
                ASSERT_EQ(plan.plan(places), bucketVersion != 1);
                if (bucketVersion == 1) {
                    EXPECT_TRUE(plan.empty());
                    continue;
                }
                std::string buffer(plan.bufferBytes(), '\0');
                for (const PlacedReadPlan::Read& read : plan.reads()) {
                    // Each range lands at its own read.at in the one buffer, and a short read
                    // fails the test.
                    ASSERT_EQ(pread(read.data->fd.get(), &buffer[read.at], static_cast<size_t>(read.end - read.start),
                                    read.start),
                              read.end - read.start);
                }
                Read r;
                // Sparse chunks become zeros of their length. endOffset is made cumulative so
                // decode sees what RestoreRead would hand out.
                for (const QueuedChunk& q : plan.chunks()) {
                    const std::string bytes = q.info.isSparse ? std::string(q.length, '\0')
                                                              : buffer.substr(q.offset, q.length);
                    r.stored += bytes;
                    r.chunks.push_back(q.info);
                    r.chunks.back().endOffset = static_cast<long long>(r.stored.size());
                }
                EXPECT_TRUE(decode(r) == e.content) << plan.describe();
            }
        }
    }
}

// Worked case: chunks at 100 (10 bytes) and 150 (20 bytes) give one read of 100 to 170, a 70-byte
// buffer, and chunk offsets 0 and 50. Going back, 500 then 100, gives two reads packed into 20
// bytes.
TEST(PlacedReadPlan, GapsAreReadAlongAndWhatCannotBeReadAloneIsRefused)
{
    const auto data = dataOfSize(1 << 20);
    const long long far = ChunkRunPlan::kMaxGap + 1;
    struct Case {
        const char* what;
        std::vector<Pool::ChunkPlace> places;
        bool planned;
        size_t reads;
        size_t bufferBytes;
        std::vector<size_t> offsets;  // of each chunk in the buffer
    };
    // inData has no checksum and noData has no data file. Both must be refused.
    Pool::ChunkPlace inData = place(data, 7, 100, 10);
    inData.checksum.clear();
    Pool::ChunkPlace noData = place(data, 7, 100, 10);
    noData.data.reset();
    const std::vector<Case> cases = {
        {"one after the other", {place(data, 7, 100, 10), place(data, 7, 110, 20)}, true, 1, 30, {0, 10}},
        {"a small gap read along", {place(data, 7, 100, 10), place(data, 7, 150, 20)}, true, 1, 70, {0, 50}},
        {"a far gap read apart", {place(data, 7, 0, 10), place(data, 7, 10 + far, 5)}, true, 2, 15, {0, 10}},
        {"going back read apart", {place(data, 7, 500, 10), place(data, 7, 100, 10)}, true, 2, 20, {0, 10}},
        {"nothing at all", {}, true, 0, 0, {}},
        {"two buckets", {place(data, 7, 100, 10), place(data, 8, 110, 20)}, false, 0, 0, {}},
        {"past the data file's end", {place(data, 7, (1 << 20) - 5, 10)}, false, 0, 0, {}},
        {"a data file of unknown size", {place(dataOfSize(-1), 7, 0, 10)}, false, 0, 0, {}},
        {"no data file", {noData}, false, 0, 0, {}},
        {"its checksum in the data file", {inData}, false, 0, 0, {}},
        {"a negative length", {place(data, 7, 100, -1)}, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacedReadPlan plan;
        ASSERT_EQ(plan.plan(c.places), c.planned);
        EXPECT_EQ(plan.reads().size(), c.reads) << plan.describe();
        EXPECT_EQ(plan.bufferBytes(), c.bufferBytes);
        ASSERT_EQ(plan.chunks().size(), c.offsets.size());
        for (size_t k = 0; k < c.offsets.size(); ++k) {
            EXPECT_EQ(plan.chunks()[k].offset, c.offsets[k]) << k;
            // Each chunk's length is its written length, taken from the place.
            EXPECT_EQ(plan.chunks()[k].length, static_cast<size_t>(c.places[k].writeLength)) << k;
        }
    }
}

// The stored length of 40 stays unread: a largest-size chunk with the zeros checksum comes out
// sparse, with the full largest length.
TEST(PlacedReadPlan, AChunkOfZerosIsMadeNotRead)
{
    // A chunk of the largest size of its level whose checksum is that of zeros.
    const auto data = dataOfSize(1 << 20);
    const int largest = ChunkParam::LargestChunkSize();
    Pool::ChunkPlace zeros = place(data, 7, 100, 40);
    zeros.origLength = largest;
    zeros.checksum = PoolWriter::md5(std::string(static_cast<size_t>(largest), '\0'));
    PlacedReadPlan plan;
    ASSERT_TRUE(plan.plan({place(data, 7, 60, 40), zeros}));
    ASSERT_EQ(plan.chunks().size(), 2u);
    EXPECT_FALSE(plan.chunks()[0].info.isSparse);
    EXPECT_TRUE(plan.chunks()[1].info.isSparse);
    EXPECT_EQ(plan.chunks()[1].length, static_cast<size_t>(largest));
}

// The expected order puts the empty plan first. Next come bucket 1's plans by start (4 at 200,
// then 1 at 800), then bucket 3's (2 at 100, then 0 at 5000). An empty group gives an empty order.
TEST(PlacedReadPlan, AGroupIsReadBucketByBucketEachFrontToBack)
{
    const auto data = dataOfSize(1 << 20);
    std::vector<PlacedReadPlan> plans(5);
    ASSERT_TRUE(plans[0].plan({place(data, 3, 5000, 10)}));
    ASSERT_TRUE(plans[1].plan({place(data, 1, 800, 10)}));
    ASSERT_TRUE(plans[2].plan({place(data, 3, 100, 10)}));
    // plans[3] read here: nothing placed
    ASSERT_TRUE(plans[4].plan({place(data, 1, 200, 10), place(data, 1, 210, 10)}));
    std::vector<const PlacedReadPlan*> group;
    for (const PlacedReadPlan& p : plans) {
        group.push_back(&p);
    }
    EXPECT_EQ(PlacedReadPlan::groupOrder(group), (std::vector<size_t>{3, 4, 1, 2, 0}));
    EXPECT_TRUE(PlacedReadPlan::groupOrder({}).empty());
}
