// The writer pool reading a small file's stored chunks itself, from where a
// plan says they lie: a data file that holds them gives the file; one cut
// shorter since it was looked at gives an outcome naming the data file and
// the offset where it ended, and nothing at the file's name.

#include <gtest/gtest.h>
#include <fcntl.h>

#include <string>
#include <vector>

#include "ovrededup/restore/placed_read_plan.h"
#include "ovrededup/restore/restore_writer_pool.h"
#include "support/file_util.h"
#include "support/pool_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// A plain, uncompressed chunk of `bytes` at `offset` of the data file.
Pool::ChunkPlace placeOf(const std::shared_ptr<Pool::BucketData>& data, long long offset, const std::string& bytes)
{
    Pool::ChunkPlace p;
    p.bucketId = 7;
    p.entryStart = offset;
    p.dataStart = offset;
    p.writeLength = static_cast<int>(bytes.size());
    p.origLength = static_cast<int>(bytes.size());
    p.checksum = PoolWriter::md5(bytes);
    p.data = data;
    return p;
}

}  // namespace

TEST(RestoreWriterPool, AHelperReadsAPlacedFileAndNamesWhereItsDataFileEndedEarly)
{
    TempDir tmp;
    const std::string first = deterministicBytes(1, 5000);
    const std::string second = deterministicBytes(2, 7000);
    const std::string dataPath = tmp.path() + "/7.bucket";
    writeFileBytes(dataPath, std::string(100, 'x') + first + second);
    auto data = std::make_shared<Pool::BucketData>();
    data->fd.reset(open(dataPath.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(data->fd.valid());
    data->size = 100 + 12000;
    data->where = "Pool/0/0/7.bucket";
    const std::string dest = tmp.path() + "/dest";
    makeDirs(dest);

    struct Case {
        const char* what;
        long long cutAt;  // the data file's size before the helper reads; -1 whole
        RestoreWriterPool::Outcome::State state;
        const char* where;
    };
    const Case cases[] = {
        {"whole", -1, RestoreWriterPool::Outcome::DONE, ""},
        {"cut inside its second chunk", 100 + 6000, RestoreWriterPool::Outcome::UNREADABLE, "Pool/0/0/7.bucket:6100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cutAt >= 0) {
            ASSERT_EQ(truncate(dataPath.c_str(), c.cutAt), 0);
        }
        RestoreWriterPool::Job job;
        job.path = "f.bin";
        job.destRoot = dest;
        job.dest = dest + "/f.bin";
        job.record.size = 12000;
        job.record.mode = 0100644;
        ASSERT_TRUE(job.placed.plan({placeOf(data, 100, first), placeOf(data, 100 + 5000, second)}));
        RestoreWriterPool pool(2, 1 << 20);
        pool.submit(std::move(job));
        pool.waitIdle();
        std::vector<RestoreWriterPool::Outcome> outcomes;
        pool.takeFinished(outcomes);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].state, c.state);
        EXPECT_EQ(outcomes[0].readErrno, 0);
        EXPECT_EQ(outcomes[0].readWhere, c.where);
        if (c.state == RestoreWriterPool::Outcome::DONE) {
            EXPECT_TRUE(readFileBytes(dest + "/f.bin") == first + second);
            ASSERT_EQ(unlink((dest + "/f.bin").c_str()), 0);
        }
        EXPECT_TRUE(listTree(dest).empty());
    }
}
