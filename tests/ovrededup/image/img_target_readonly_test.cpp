// Loading and querying a target leaves it exactly as written: every file keeps
// its bytes, size and modification time, and no file appears (no SQLite
// journal, WAL or shared-memory file either).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/core/img_data_ver.h"
#include "ovrededup/image/img_repository.h"
#include "ovrededup/image/img_target.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

using namespace TestSupport;

namespace {

// Three versions with different statuses and timestamps: the second has a missing source, a lock
// and a depose time of 5, and the third has a suspended duplicate. The reads below therefore meet
// non-default values in those fields.
TargetLayout richTarget(const std::string& id)
{
    TargetLayout t;
    t.id = id;
    t.encrypted = true;
    t.info.status = "backing-up";
    VersionLayout v1 = VersionLayout::make(1, "Complete", 1600000000);
    v1.shares = {ShareLayout::make("photo")};
    VersionLayout v2 = VersionLayout::make(2, "Incomplete", 1600100000);
    v2.missingSrc = "/photo/a";
    v2.locked = true;
    v2.deposeTime = 5;
    VersionLayout v3 = VersionLayout::make(3, "Complete", 1600200000);
    v3.hasSuspendDup = true;
    t.versions = {v1, v2, v3};
    return t;
}

// Every read and every refused write a loaded target offers.
void exercise(ImgTarget& target)
{
    using Err = ImgTarget::TARGET_ERR;
    // The outputs are shared by every call and never checked. Only the directory snapshot taken by
    // the test decides pass or fail.
    Err err;
    std::string text;
    bool flag = false;
    int number = 0;
    long long big = 0;
    unsigned int uid = 0;
    ImgTargetStatus status;
    for (const char* field : {"name", "apps", "option", "status", "pcmd", "save_pcmd", "file_chunk_index_size",
                              "privilege"}) {
        target.TargetInfoGet(field, &text, err);
    }
    target.TargetInfoGet("ovreeabkp", &flag, err);
    target.TargetInfoGet("auth_user", &big, err);
    target.TargetInfoGet("pid", &number, err);
    target.TargetInfoGet("owner_id", &uid, err);
    // An unknown column name also runs the lookup's failure path.
    target.TargetInfoGet("no_such_column", &text, err);
    target.StatusGet(status, err);
    target.SavePointProcessInfoGet(number, text);
    target.OwnerGet(uid, err);
    // Ids 0 to 4 cover id 0 and one id past the three written versions, so the not-found path of
    // each query runs too.
    for (int id = 0; id <= 4; ++id) {
        for (VersionDetailType d : {VERSION_DETAIL_BASIC, VERSION_DETAIL_SOURCE, VERSION_DETAIL_FULL}) {
            VERSION_INFO info;
            target.VersionInfoGet(id, d, info, err);
        }
        target.SourceGet(id, text, err);
        target.getCloudBackupRollBackType(id, flag);
    }
    VERSION_SUMMARY summary;
    target.VersionSummaryGet(summary, err);
    target.VersionSeqGet(err);
    target.getLastTagDbInfo(text, big);
    target.PrevCompleteVersionIDGetFromVersionInfo(number);
    for (int id = 0; id <= 4; ++id) {
        VKeyPair pair;
        target.getDistinctVKey(id, pair);
    }
    target.loadVKeyDb(flag);
    target.checkVKeyDB(flag);

    // The setters' return values are ignored, even for the target loaded with the flag false. What
    // matters is that the snapshot is unchanged afterwards.
    target.NameSet("x");
    target.AppSet("x");
    target.OptionSet("x");
    target.EabkpSet(true);
    target.VersionLock(1, true, err);
    target.resetDeposeTimeOnLastVersion();
    target.setSuspendDupOnLastVersion();
    target.TargetInfoSet("name", "x");
    target.StatusSet(TARGET_STATUS_RESTORING);
    target.PidSet(1);
    target.PcmdSet("x");
    target.FileChunkIndexSizeSet("1");
    target.SavePointProcessInfoSet();
    target.SavePointProcessInfoClear();
    target.waitSavePointProcess();
}

}  // namespace

TEST(TargetReadOnly, LoadingAndQueryingChangeNothing)
{
    TempDir dir;
    const std::string repo = dir.path() + "/repo";
    ImageWriter writer(repo);
    writer.writeTarget(richTarget("target1"));
    // "old" uses the oldest version-column set and no time index. The loop clears the extras that
    // richTarget put on each version.
    TargetLayout old = richTarget("old");
    old.versionColumns = VersionColumns::oldest();
    for (VersionLayout& v : old.versions) {
        v.missingSrc.clear();
        v.locked = v.hasSuspendDup = false;
        v.deposeTime = 0;
    }
    old.timeIndex = false;
    writer.writeTarget(old);
    // "broken" has no version database, and its version file holds the text x as its major field.
    TargetLayout broken = richTarget("broken");
    broken.versionDb = DbFile::Missing;
    broken.dbVersion = VersionFileLayout::raw("{\"major\":\"x\"}");
    writer.writeTarget(broken);
    TargetLayout cached = richTarget("cached");
    // "cached" is written with a cacheSeqId of 8, the same number the cache below is built with.
    cached.cacheSeqId = 8;
    writer.writeTarget(cached);

    // Taken after every target is written and before any load, so anything a load or query creates
    // or touches shows as a difference.
    const auto before = snapshot(dir.path());
    {
        ImgTarget target;
        ASSERT_EQ(target.Load(repo, "target1", true), 0);
        exercise(target);
        ImgTarget writing;
        // The flag false is also tried. "target1" loads either way, while "old" loads only with
        // true and returns -1 otherwise.
        ASSERT_EQ(writing.Load(repo, "target1", false), 0);
        exercise(writing);
        ImgTarget oldWriting;
        EXPECT_EQ(oldWriting.Load(repo, "old", false), -1);
        ImgTarget oldTarget;
        ASSERT_EQ(oldTarget.Load(repo, "old", true), 0);
        exercise(oldTarget);
        ImgTarget brokenTarget;
        // "broken" fails with -2 when the flag is true and with -1 when it is false.
        EXPECT_EQ(brokenTarget.Load(repo, "broken", true), -2);
        EXPECT_EQ(brokenTarget.Load(repo, "broken", false), -1);
        ImgTarget cachedTarget;
        // The query function is set before Load; even with it, "cached" fails to load with -2.
        cachedTarget.setSeqIdQueryFunc(repo, "cached");
        EXPECT_EQ(cachedTarget.Load(repo, "cached", true), -2);

        // The shared_ptr is captured by value, so the cache lives as long as any copy of func. The
        // three static checks must all accept "cached" through it.
        auto cache = std::make_shared<OVRE::Dedup::Cloud::SequenceIdMapCache>(8);
        SeqIdQueryFunc func = [cache](const std::string& p, std::string& real, bool& notExist) {
            return cache->getFileSeqID(p, real, notExist);
        };
        EXPECT_TRUE(ImgTarget::IsImageTarget(func, repo, "cached"));
        DATA_VER ver;
        EXPECT_TRUE(TargetDbVerCheck(func, repo, "cached", ver));
        EXPECT_TRUE(TargetIndexVerCheck(func, repo, "cached", true, ver));
        std::set<std::string> missing;
        // Listing the files that "broken" lacks returns 0; the set it fills is not inspected.
        EXPECT_EQ(ImgTarget::enumTargetLoadLackFile(repo, "broken", missing), 0);
        ImgRepository::REPO_ERR repoErr;
        EXPECT_EQ(ImgRepository::IsExist(repo, repoErr), 1);

        // While the targets are still open nothing has appeared either.
        EXPECT_EQ(snapshot(dir.path()), before);
    }
    // Taken after the block, when the targets' destructors have run, so closing a target must not
    // write either.
    const auto after = snapshot(dir.path());
    EXPECT_EQ(after, before);
    // Each path is also checked by name, and the offending path goes into the failure message.
    for (const auto& entry : after) {
        EXPECT_FALSE(isSqliteSideFile(entry.first)) << entry.first;
    }
}
