// The cloud-cache file manager without a store: an unusable agent, a task
// bound to a configuration section (its cache is kept by others, nothing is
// fetched; a cache that holds the whole image needs nothing either), a path
// without a share, and a fetch that fails before the version is loaded.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "base/option_map.h"
#include "manager_fixture.h"
#include "managers/file_manager_vevaduvor.h"
#include "managers/image_fm_cloud.h"
#include "support/log_tail.h"
#include "transfer/transfer_agent_vevaduvor.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

class FileManagerCloudTest : public ManagerTest::RepoTest {
protected:
    // A cloud repository whose cache is the scratch repository and whose
    // store cannot be reached.
    Repository cloudRepo() const
    {
        Repository r;
        r.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
        r.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
        r.setOption(Repository::SZK_CLOUD_CACHE, repo);
        r.setOption(Repository::SZK_REMOTE_KEY, "k");
        r.setOption(Repository::SZK_REMOTE_SECRET, "s", true);
        r.setOption(Repository::SZK_REMOTE_TENANT_ID, "t");
        r.setOption(Repository::SZK_REMOTE_URL, "http://127.0.0.1:1/auth/v1.0");
        r.setOption("retry_connect_times", "0");
        return r;
    }

    void writeCache()
    {
        TargetLayout t;
        t.id = "c1";
        VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
        v.shares = {ShareLayout::make("docs", {EntryLayout::file("a.txt", "abc"), EntryLayout::folder("f")})};
        t.versions = {v};
        write(t);
    }
};

TEST_F(FileManagerCloudTest, AnUnusableAgentLeavesTheManagerInvalid)
{
    LogTail tail;
    FileManagerImageCloud none(cloudRepo(), "c1", "1", nullptr);
    EXPECT_TRUE(tail.has("create ta failed"));
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.setTransferOption(Task()));
    EXPECT_EQ(none.getRepoPath(), repo);

    FileManagerVevaDuvor unsigned_(Repository(), "c1", "1");
    EXPECT_FALSE(unsigned_.isValid());
    FileManagerVevaDuvor usable(cloudRepo(), "c1", "1");
    EXPECT_TRUE(usable.isValid());
}

TEST_F(FileManagerCloudTest, ABoundTaskReadsTheCacheWithoutFetching)
{
    writeCache();
    const std::string conf = dir.path() + "/backup.conf";
    OptionMap writer;
    writer.optSet("name", "bound");
    ASSERT_TRUE(writer.optSectionExport(conf, "task_2", true));
    Task bound;
    ASSERT_TRUE(bound.loadFromPath(conf, 2));

    FileManagerVevaDuvor fm(cloudRepo(), "c1", "1");
    ASSERT_TRUE(fm.setTransferOption(bound));
    FileInfo info;
    ASSERT_TRUE(fm.stat("docs/a.txt", info)) << getError();
    EXPECT_TRUE(info.isRegType());
    EXPECT_EQ(info.getSize(), 3);

    // A target the cache lacks is not fetched either: the reading fails.
    FileManagerVevaDuvor lacking(cloudRepo(), "c2", "1");
    ASSERT_TRUE(lacking.setTransferOption(bound));
    LogTail tail;
    EXPECT_FALSE(lacking.stat("docs/a.txt", info));
    EXPECT_TRUE(tail.has("1.db open failed"));
    EXPECT_FALSE(tail.has("failed to download lack files"));
}

TEST_F(FileManagerCloudTest, APathWithoutShareAndAFailedFetchStopBeforeTheVersionLoads)
{
    // An empty cache: everything must come from the store, which is not there.
    FileManagerVevaDuvor fm(cloudRepo(), "c1", "1");
    LogTail tail;
    setError(ERR_NONE);
    EXPECT_FALSE(fm.downloadLackFileForListDir(""));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    EXPECT_TRUE(tail.has("split remote path failed []"));

    FileInfo info;
    setError(ERR_NONE);
    EXPECT_FALSE(fm.stat("docs/a.txt", info));
    EXPECT_NE(getError(), ERR_NONE);
    EXPECT_TRUE(tail.has("failed to download lack files: [docs/a.txt]"));
    EXPECT_FALSE(tail.has("load image version failed"));
}

}  // namespace
