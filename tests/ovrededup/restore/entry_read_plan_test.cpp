// The entry read plan: which chunks of which buckets each run of an entry
// takes, built from the chunk places of a writer-made target and checked
// against what the writer put where and against the runs the file store then
// reads; the spans and runs of hand-made places, hostile ones among them;
// and the road an entry's data takes. Nothing is written but the target.

#include <set>

#include "entry_read_fixture.h"
#include "ovrededup/restore/chunk_run_plan.h"
#include "ovrededup/restore/entry_read_plan.h"

using namespace TestSupport;

namespace {

const size_t kKiB = 1024;
const size_t kMiB = 1024 * kKiB;

// Builds a chunk place whose entry and data both begin at `start`. An `orig` of 0 means the
// original length equals the stored one, so place(2, 0, 0, 4096) stores 0 bytes for 4096 original
// bytes, and no place can ask for an original length of 0 with a non-zero stored length.
Pool::ChunkPlace place(int bucket, long long start, int length, int orig = 0)
{
    Pool::ChunkPlace p;
    p.bucketId = bucket;
    p.entryStart = start;
    p.dataStart = start;
    p.writeLength = length;
    p.origLength = orig ? orig : length;
    return p;
}

// What every plan must hold: runs cover the places in order, each run ends
// at its budget (one chunk may carry it over), and each span reads whole
// neighbouring entries of one bucket, forward only.
void expectWellFormed(const std::vector<Pool::ChunkPlace>& places, const std::vector<ChunkRunPlan::Run>& runs,
                      size_t budget)
{
    // `next` is the first chunk the coming run must start at, so runs must follow one another with
    // no gap or overlap. The final check against places.size() means an empty run list only passes
    // for empty places.
    size_t next = 0;
    for (const ChunkRunPlan::Run& run : runs) {
        EXPECT_EQ(run.first, next);
        EXPECT_GT(run.last, run.first);
        EXPECT_LE(run.last - run.first, ChunkRunPlan::kMaxRunChunks);
        size_t stored = 0;
        for (size_t k = run.first; k < run.last; ++k) {
            stored += static_cast<size_t>(places[k].writeLength);
        }
        EXPECT_EQ(run.storedBytes, stored);
        // The stored bytes before the run's last chunk must fit the budget, so only the final
        // chunk may carry a run over it. For example, with budget 3000, a run of a 1000-byte chunk
        // and a 5000-byte chunk stores 6000, yet 6000 - 5000 = 1000 passes.
        EXPECT_LE(stored - static_cast<size_t>(places[run.last - 1].writeLength), budget);
        // Spans must cover their run chunk for chunk, in order, and end exactly at run.last.
        size_t spanNext = run.first;
        for (const ChunkRunPlan::Span& span : run.spans) {
            EXPECT_EQ(span.first, spanNext);
            for (size_t k = span.first; k < span.last; ++k) {
                EXPECT_EQ(places[k].bucketId, span.bucketId);
                // A span's first chunk may begin at or after the span's start, but each later
                // chunk must begin at or after the end of the one before. An entry behind or
                // overlapping its neighbour therefore cannot share a span.
                EXPECT_GE(places[k].entryStart, k == span.first ? span.start : places[k - 1].entryEnd());
                EXPECT_LE(places[k].entryEnd(), span.end);
            }
            EXPECT_LE(span.end - span.start, ChunkRunPlan::kMaxSpan);
            spanNext = span.last;
        }
        EXPECT_EQ(spanNext, run.last);
        next = run.last;
    }
    EXPECT_EQ(next, places.size());
}

class EntryReadPlanTest : public EntryReadFixture {
protected:
    // A file whose chunks lie in many buckets, some of them twice: its middle
    // comes first, then new bytes, then its head.
    TargetLayout shuffledTarget(int bucketVersion, int compression)
    {
        // The two files hold the same head and middle bytes in a different order, around a 1 MiB
        // zero stretch in one and 700000 new bytes in the other. This makes the chunks of
        // shuffled.bin come back to earlier buckets out of order.
        const std::string head = deterministicBytes(31, 2 * kMiB + 4321);
        const std::string middle = deterministicBytes(32, 1 * kMiB);
        TargetLayout t;
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        v.shares = {
            ShareLayout::make("docs",
                              {EntryLayout::file("holey.bin", head + std::string(kMiB, '\0') + middle),
                               EntryLayout::file("shuffled.bin", middle + deterministicBytes(33, 700000) + head)})};
        t.versions = {v};
        DataLayout data;
        data.compression = compression;
        // Buckets of 256 KiB spread a few MiB of data over many buckets, which the test later
        // requires, more than 8.
        data.bucketSize = 262144;
        data.bucketVersion = bucketVersion;
        t.data = data;
        return t;
    }
};

}  // namespace

TEST_F(EntryReadPlanTest, ThePlanOfAWriterMadeFileIsWhatTheWriterStoredAndWhatTheStoreReads)
{
    const size_t budget = 512 * kKiB;
    // Both bucket versions are covered. The repository is removed and rewritten on each pass, so
    // no pass sees the target of another.
    for (int bucketVersion : {1, 21}) {
        for (const char* name : {"holey.bin", "shuffled.bin"}) {
            SCOPED_TRACE(std::string(name) + " bucket version " + std::to_string(bucketVersion));
            TempDir::removeTree(repo_);
            // Compression type 1 is one of the types the fixture decodes with LZ4.
            write(shuffledTarget(bucketVersion, 1));
            ASSERT_EQ(load(1), 0);
            FILE_INFO info;
            ASSERT_EQ(version_->RestoreOpen(shareInfo("docs"), name, info), 0);
            std::vector<Pool::ChunkPlace> places;
            // Places are looked up right after the open, before any run is read; the next test
            // shows a lookup after a read is refused.
            ASSERT_EQ(version_->RestoreLookUpPlaces(places), 0);

            // Each chunk where the writer put it.
            const std::vector<WrittenChunk>& chunks = written_.entry(1, "docs", name).chunks;
            ASSERT_EQ(places.size(), chunks.size());
            std::set<int> buckets;
            for (size_t k = 0; k < places.size(); ++k) {
                EXPECT_EQ(places[k].bucketId, chunks[k].bucketId) << k;
                EXPECT_EQ(places[k].entryStart, chunks[k].bucketOffset) << k;
                EXPECT_EQ(places[k].writeLength, chunks[k].storedLength) << k;
                buckets.insert(places[k].bucketId);
            }
            EXPECT_GT(buckets.size(), 8u);

            // The plan is computed from the looked-up places alone, and the store is then expected
            // to follow exactly that plan.
            const std::vector<ChunkRunPlan::Run> runs = ChunkRunPlan::runsOf(places, budget);
            expectWellFormed(places, runs, budget);
            EXPECT_GT(runs.size(), 4u) << ChunkRunPlan::describe(runs);

            // The store reads exactly the planned runs, chunk for chunk.
            for (const ChunkRunPlan::Run& run : runs) {
                std::string stored;
                std::vector<CHUNK_RESTORE_INFO> read;
                // RestoreReadRun returns how many chunks the run took. That count must match the
                // planned run, and its records must match the places from run.first on, in order.
                ASSERT_EQ(version_->RestoreReadRun(budget, stored, read), static_cast<long long>(run.last - run.first))
                    << ChunkRunPlan::describe(runs);
                for (size_t k = 0; k < read.size(); ++k) {
                    EXPECT_EQ(read[k].writeLength, places[run.first + k].writeLength);
                    EXPECT_EQ(read[k].origLength, places[run.first + k].origLength);
                }
            }
            std::string rest;
            std::vector<CHUNK_RESTORE_INFO> none;
            // Once every planned run has been read, one more call returns 0: the entry has no
            // chunks left.
            EXPECT_EQ(version_->RestoreReadRun(budget, rest, none), 0);
        }
    }
}

TEST_F(EntryReadPlanTest, PlacesAreLookedUpOnlyBeforeAnyOfTheEntryIsRead)
{
    // Compression 0 keeps the stored bytes equal to the original ones.
    write(shuffledTarget(21, 0));
    ASSERT_EQ(load(1), 0);
    FILE_INFO info;
    ASSERT_EQ(version_->RestoreOpen(shareInfo("docs"), "shuffled.bin", info), 0);
    std::string stored;
    std::vector<CHUNK_RESTORE_INFO> read;
    // Reading a single run is enough to make the later lookup of places fail with -1.
    ASSERT_GT(version_->RestoreReadRun(256 * kKiB, stored, read), 0);
    std::vector<Pool::ChunkPlace> places;
    EXPECT_EQ(version_->RestoreLookUpPlaces(places), -1);
}

TEST(ChunkRunPlan, SpansBreakAtBucketsGapsBackwardEntriesAndTheirLargestSize)
{
    // A gap of exactly kMaxGap bytes between one entry's end and the next entry's start is still
    // read through, while one byte more starts a new span.
    const long long gap = ChunkRunPlan::kMaxGap;
    struct Case {
        const char* what;
        std::vector<Pool::ChunkPlace> places;
        std::vector<size_t> spanStarts;  // the first chunk of each span
    };
    const std::vector<Case> cases = {
        {"neighbours", {place(5, 0, 100), place(5, 100, 100), place(5, 200, 100)}, {0}},
        {"a small gap is read through", {place(5, 0, 100), place(5, 100 + gap, 100)}, {0}},
        {"a larger gap is not", {place(5, 0, 100), place(5, 101 + gap, 100)}, {0, 1}},
        {"another bucket", {place(5, 0, 100), place(6, 100, 100), place(6, 200, 100)}, {0, 1}},
        {"back to the same bucket", {place(5, 0, 100), place(6, 0, 100), place(5, 100, 100)}, {0, 1, 2}},
        {"an entry behind the last", {place(5, 1000, 100), place(5, 0, 100)}, {0, 1}},
        {"an entry overlapping the last", {place(5, 0, 100), place(5, 50, 100)}, {0, 1}},
        {"a span at its largest", {place(5, 0, 4 << 20), place(5, 4 << 20, 4 << 20), place(5, 8 << 20, 1)}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ChunkRunPlan::Span> spans;
        ChunkRunPlan::spansOf(c.places, 0, c.places.size(), spans);
        std::vector<size_t> starts;
        for (const ChunkRunPlan::Span& span : spans) {
            starts.push_back(span.first);
        }
        EXPECT_EQ(starts, c.spanStarts);
        // The 64 MiB budget is far above any case's stored bytes, so the runs here only need to be
        // well formed.
        expectWellFormed(c.places, ChunkRunPlan::runsOf(c.places, 64 * kMiB), 64 * kMiB);
    }
}

TEST(ChunkRunPlan, RunsEndAtTheBudgetOrTheChunkCountAndNeverTakeLessThanOneChunk)
{
    std::vector<Pool::ChunkPlace> places;
    for (int k = 0; k < 10; ++k) {
        // Ten 1000-byte chunks under a 3000-byte budget close runs at chunks 3, 6 and 9. The last
        // run takes chunk 9 (1000 bytes, under budget) and then the 5000-byte chunk, which carries
        // it over, so it ends at 11.
        places.push_back(place(1, k * 1000LL, 1000));
    }
    places.push_back(place(1, 10000, 5000));  // larger than the budget alone
    std::vector<ChunkRunPlan::Run> runs = ChunkRunPlan::runsOf(places, 3000);
    expectWellFormed(places, runs, 3000);
    std::vector<size_t> ends;
    for (const ChunkRunPlan::Run& run : runs) {
        ends.push_back(run.last);
    }
    EXPECT_EQ(ends, (std::vector<size_t>{3, 6, 9, 11}));

    // Holes store almost nothing: the chunk count ends their runs.
    std::vector<Pool::ChunkPlace> holes(ChunkRunPlan::kMaxRunChunks + 10, place(2, 0, 0, 4096));
    for (size_t k = 0; k < holes.size(); ++k) {
        holes[k].entryStart = holes[k].dataStart = static_cast<long long>(k) * 32;
        holes[k].writeLength = 16;
    }
    runs = ChunkRunPlan::runsOf(holes, 8 * kMiB);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].last, ChunkRunPlan::kMaxRunChunks);
    // No places give no runs.
    EXPECT_TRUE(ChunkRunPlan::runsOf({}, kMiB).empty());
}

TEST(EntryReadPlan, TheRoadOfAnEntry)
{
    // A regular file of up to kWholeFileBytes is read whole, and one byte more sends it to runs. A
    // META option, a pool that is not allowed or a negative size also send it to runs.
    const int64_t wholeBytes = EntryReadPlan::kWholeFileBytes;
    struct Case {
        FileType kind;
        int64_t size;
        IMG_OVERWRITE_OPT option;
        bool poolAllowed;
        EntryReadPlan::Road road;  // after its destination opened here when not Whole
        long long firstPlace;      // of its first batch
    };
    const Case cases[] = {
        {FILE_TYPE_REG, 10, IMG_OVERWRITE_ALL, true, EntryReadPlan::Road::Whole, -1},
        {FILE_TYPE_REG, 0, IMG_OVERWRITE_SKIP, true, EntryReadPlan::Road::Whole, -1},
        {FILE_TYPE_REG, wholeBytes, IMG_OVERWRITE_ALL, true, EntryReadPlan::Road::Whole, -1},
        {FILE_TYPE_REG, wholeBytes + 1, IMG_OVERWRITE_ALL, true, EntryReadPlan::Road::Runs, 0},
        {FILE_TYPE_REG, 10, IMG_OVERWRITE_META, true, EntryReadPlan::Road::Runs, 0},
        {FILE_TYPE_REG, 10, IMG_OVERWRITE_ALL, false, EntryReadPlan::Road::Runs, 0},
        {FILE_TYPE_REG, -1, IMG_OVERWRITE_ALL, true, EntryReadPlan::Road::Runs, 0},
        {FILE_TYPE_SYMLINK, 10, IMG_OVERWRITE_ALL, true, EntryReadPlan::Road::Runs, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.size) + " " + std::to_string(c.option) + " " +
                     std::to_string(c.poolAllowed));
        EntryReadPlan plan;
        // start returns true only for the Whole road. Otherwise the road stays None until
        // openedHere is called, as the next test shows.
        const bool whole = plan.start(c.kind, c.size, c.option, c.poolAllowed);
        EXPECT_EQ(whole, c.road == EntryReadPlan::Road::Whole);
        if (!whole) {
            plan.openedHere(c.kind);
        }
        EXPECT_EQ(plan.road(), c.road);
        // An empty batch reports where the first batch would land: 0 for a regular file on runs,
        // and -1 for the Whole road and for a symlink.
        EXPECT_EQ(plan.placeBatch({}), c.firstPlace);
    }
}

TEST(EntryReadPlan, BatchesLandAfterOneAnotherAndAnOutgrownWholeFileIsReadInRuns)
{
    // Each batch lands 150 bytes on: the 100-byte chunk plus the 50-byte sparse chunk, while the
    // damaged chunk adds nothing. Batches therefore land at 0, 150 and 300.
    std::vector<QueuedChunk> batch(3);
    batch[0].info.origLength = 100;
    batch[1].info.origLength = 50;
    batch[1].info.isSparse = true;
    batch[2].info.origLength = -7;  // damage its verification finds: no place of its own
    EntryReadPlan plan;
    ASSERT_FALSE(plan.start(FILE_TYPE_REG, 1 << 30, IMG_OVERWRITE_ALL, true));
    plan.openedHere(FILE_TYPE_REG);
    EXPECT_EQ(plan.placeBatch(batch), 0);
    EXPECT_EQ(plan.placeBatch(batch), 150);
    EXPECT_EQ(plan.placeBatch(batch), 300);

    // Its places say more than its record promised: it leaves the Whole
    // road before anything of it is read, and lands from its start on.
    ASSERT_TRUE(plan.start(FILE_TYPE_REG, 100, IMG_OVERWRITE_ALL, true));
    // Stored bytes equal to kWholeStoredBytes still fit the Whole road. Exceeding them reports
    // outgrown once and leaves the road None, so a second report is false.
    EXPECT_FALSE(plan.outgrown(EntryReadPlan::kWholeStoredBytes));
    EXPECT_TRUE(plan.outgrown(EntryReadPlan::kWholeStoredBytes + 1));
    EXPECT_FALSE(plan.outgrown(EntryReadPlan::kWholeStoredBytes + 1));
    EXPECT_EQ(plan.road(), EntryReadPlan::Road::None);
    plan.openedHere(FILE_TYPE_REG);
    EXPECT_EQ(plan.road(), EntryReadPlan::Road::Runs);
    // After leaving the Whole road, placement starts again from the entry's start and does not
    // continue from the batches before.
    EXPECT_EQ(plan.placeBatch(batch), 0);
}

TEST(EntryReadPlan, RunRecordsBecomeQueuedChunksOfTheirStoredBytes)
{
    // endOffset is where a chunk's stored bytes end in the batch buffer. With base 10, chunk 0
    // spans 10..110, the sparse chunk stores nothing at 110, and chunk 2 spans 110..150.
    std::vector<CHUNK_RESTORE_INFO> run(3);
    run[0].endOffset = 110;  // 10 bytes of the batch come before the run
    run[1].isSparse = true;
    run[1].origLength = 4096;
    run[1].endOffset = 110;
    run[2].endOffset = 150;
    std::vector<QueuedChunk> batch;
    EntryReadPlan::queueRun(run, 10, batch);
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0].offset, 10u);
    EXPECT_EQ(batch[0].length, 100u);
    EXPECT_EQ(batch[1].offset, 110u);
    // A sparse chunk is queued with its original length, 4096, since none of its bytes are stored.
    EXPECT_EQ(batch[1].length, 4096u);
    EXPECT_EQ(batch[2].offset, 110u);
    EXPECT_EQ(batch[2].length, 40u);
}

TEST(EntryReadPlan, AnEntryThatCannotBeRead)
{
    struct Case {
        FileType kind;
        int64_t size;
        long long storedAt;
        bool unreadable;
    };
    // The cases expect a regular file to be unreadable with a negative size, or with a positive
    // size and nothing stored. A symlink is unreadable with nothing stored or a negative size.
    // Directories and entries of no type never are, whatever their size.
    const Case cases[] = {
        {FILE_TYPE_REG, 10, 64, false},  {FILE_TYPE_REG, 0, 0, false},    {FILE_TYPE_REG, 10, 0, true},
        {FILE_TYPE_REG, -1, 64, true},   {FILE_TYPE_SYMLINK, 5, 0, true}, {FILE_TYPE_SYMLINK, -3, 64, true},
        {FILE_TYPE_DIR, 4096, 0, false}, {FILE_TYPE_NONE, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.size) + " " + std::to_string(c.storedAt));
        // A non-empty result marks the entry unreadable, and an empty one lets it be read.
        EXPECT_EQ(!EntryReadPlan::unreadable(c.kind, c.size, c.storedAt).empty(), c.unreadable);
    }
}
