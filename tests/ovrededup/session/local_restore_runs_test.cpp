// Files too large for the writer pool: read in runs of whole chunks that
// cross buckets, skip holes and gaps between entries, and are written at
// their places out of order; damage in the middle of a run is named and,
// with the partial option, tolerated.

#include <sys/stat.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "ovrededup/session/local_restore_fixture.h"

using namespace LocalRestoreTesting;

namespace {

const size_t kMiB = 1u << 20;

// Data, a stretch of zeros (sparse chunks between two runs), data again, and
// zeros at the end; a second file holds the first's pieces in another order,
// so that its runs jump back and forth between buckets written before, and
// chunks of its own in the middle.
std::vector<EntryLayout> largeFiles()
{
    const std::string head = deterministicBytes(21, 2 * kMiB + 4321);
    const std::string middle = textLike(22, 2 * kMiB);
    std::string holey = head + std::string(kMiB, '\0') + middle + std::string(300000, '\0');
    std::string shuffled = middle + deterministicBytes(23, 700000) + head;
    return {EntryLayout::file("a-small.txt", "small\n"), EntryLayout::file("holey.bin", holey),
            EntryLayout::file("shuffled.bin", shuffled)};
}

class LocalRestoreRunsTest : public LocalRestoreFixture {
protected:
    WrittenData writeData(const TargetLayout& target)
    {
        WrittenData data;
        ImageWriter(repo).writeTarget(target, data);
        return data;
    }
    std::string targetFile(const TargetLayout& t, const std::string& relative) const
    {
        return ImageWriter(repo).targetPath(t) + "/" + relative;
    }
    // A chunk of the file's own (not shared) in the middle of a bucket's run.
    static const WrittenChunk& midRunChunk(const WrittenData& data, const std::string& path)
    {
        const std::vector<WrittenChunk>& chunks = data.entry(1, "docs", path).chunks;
        for (size_t i = 1; i + 1 < chunks.size(); ++i) {
            if (!chunks[i].reused && chunks[i - 1].bucketId == chunks[i].bucketId &&
                chunks[i + 1].bucketId == chunks[i].bucketId && chunks[i].origLength != 32768) {
                return chunks[i];
            }
        }
        throw std::runtime_error("no chunk inside a run");
    }
};

}  // namespace

TEST_F(LocalRestoreRunsTest, RunsAcrossBucketsHolesAndEveryRecordFormatComeBackWhole)
{
    struct Case {
        int bucketVersion;  // 0.1 keeps checksums in the data file, 2.1 a tail after each entry
        int compression;
        bool encrypted;
    };
    const Case cases[] = {{1, 0, false}, {10, 1, false}, {20, 1, true}, {21, 0, false}, {21, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("bucket " + std::to_string(c.bucketVersion) + " compression " + std::to_string(c.compression) +
                     (c.encrypted ? " encrypted" : ""));
        TempDir::removeTree(repo);
        resetDest();
        TargetLayout t = dataTarget(largeFiles(), c.compression, c.encrypted);
        t.data->bucketVersion = c.bucketVersion;
        const WrittenData data = writeData(t);
        std::set<int32_t> buckets;
        for (const WrittenChunk& chunk : data.entry(1, "docs", "shuffled.bin").chunks) {
            buckets.insert(chunk.bucketId);
        }
        ASSERT_GT(buckets.size(), 8u);

        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
        expectTree(dest, t.versions[0].shares[0].entries);
        // The zeros stay holes: most of their 1.3 MiB is never allocated.
        struct stat st;
        ASSERT_EQ(stat((dest + "/holey.bin").c_str(), &st), 0);
        EXPECT_LT(static_cast<long long>(st.st_blocks) * 512, st.st_size - static_cast<long long>(kMiB / 2));
    }
}

TEST_F(LocalRestoreRunsTest, DamageInTheMiddleOfARunIsNamedAndToleratedWithThePartialOption)
{
    struct Case {
        const char* what;
        // Damages the target; gives the file of the target the report must name
        // besides the entry, or "" when the entry alone is named.
        std::function<std::string(const TargetLayout&, const WrittenData&)> damage;
    };
    const std::vector<Case> cases = {
        {"a flipped byte of a chunk",
         [this](const TargetLayout& t, const WrittenData& data) {
             const WrittenChunk& chunk = midRunChunk(data, "shuffled.bin");
             flipByte(targetFile(t, data.bucketDataPath(chunk.bucketId)),
                      chunk.bucketOffset + chunk.storedLength / 2);
             return std::string();
         }},
        {"a bucket file cut inside the run",
         [this](const TargetLayout& t, const WrittenData& data) {
             const WrittenChunk& chunk = midRunChunk(data, "shuffled.bin");
             const std::string file = data.bucketDataPath(chunk.bucketId);
             EXPECT_EQ(truncate(targetFile(t, file).c_str(), chunk.bucketOffset + chunk.storedLength / 2), 0);
             return file;
         }},
        {"a flipped record of the bucket index",
         [this](const TargetLayout& t, const WrittenData& data) {
             const WrittenChunk& chunk = midRunChunk(data, "shuffled.bin");
             std::string index = data.bucketDataPath(chunk.bucketId);
             index.replace(index.size() - 7, 7, ".index");
             flipByte(targetFile(t, index), chunk.bucketIndexOffset + 1);
             return index;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::removeTree(repo);
        resetDest();
        const TargetLayout t = dataTarget(largeFiles(), 1, false);
        const WrittenData data = writeData(t);
        const std::string named = c.damage(t, data);

        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_DETECT_BAD);
        EXPECT_NE(errPath.find("docs/shuffled.bin"), std::string::npos) << errPath;
        EXPECT_NE(errPath.find(named), std::string::npos) << errPath;
        expectNoTraceOf("shuffled");  // no temporary either

        EXPECT_EQ(restorePartial(t, "docs"), Header::ST_PARTIAL);
        expectTree(dest, entriesExcept(t, {"shuffled.bin"}));
    }
}

// A file of several run batches: the batches are verified and written while
// the next ones are read, so a hole across a batch's end, the zeros it ends
// with and damage in an early batch while later ones are in flight must come
// out as in a restore one batch at a time.
TEST_F(LocalRestoreRunsTest, AFileOfManyBatchesComesBackWholeAndItsEarlyDamageIsNamed)
{
    const std::string data = deterministicBytes(31, 3 * kMiB + 777) + std::string(5 * kMiB, '\0') +
                             deterministicBytes(32, 6 * kMiB) + std::string(kMiB + 1234, '\0');
    const std::vector<EntryLayout> files = {EntryLayout::file("a-small.txt", "small\n"),
                                            EntryLayout::file("long.bin", data)};
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        TempDir::removeTree(repo);
        resetDest();
        const TargetLayout t = dataTarget(files, 1, encrypted);
        const WrittenData written = writeData(t);
        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_SUCCESS);
        expectTree(dest, t.versions[0].shares[0].entries);

        // The file's first chunk is damaged; its later batches are read and
        // handed on before that one is checked.
        const WrittenChunk& first = written.entry(1, "docs", "long.bin").chunks.front();
        flipByte(targetFile(t, written.bucketDataPath(first.bucketId)), first.bucketOffset + first.storedLength / 2);
        resetDest();
        EXPECT_EQ(restore(t, 1, wholeShare("docs")), Header::ST_DETECT_BAD);
        EXPECT_NE(errPath.find("docs/long.bin"), std::string::npos) << errPath;
        expectNoTraceOf("long");  // no temporary either

        EXPECT_EQ(restorePartial(t, "docs"), Header::ST_PARTIAL);
        expectTree(dest, entriesExcept(t, {"long.bin"}));
    }
}
