// The restore's read side on targets the test-image writer made: loading the
// repository and target, version completeness, version keys, and the engine
// error as a result for peers of each generation.

#include <gtest/gtest.h>

#include <string>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/protocol/server_helper.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using Protocol::ServerHelper;

namespace {

// Each test gets its own temporary folder, with the repository path below it, and the engine error
// cleared before and after the test. Targets are written with write() before a helper loads them.
class ServerHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo = dir.path() + "/repo";
        // ImgErrorCode is reached through static calls, so a code left over from another test
        // would show up in getImgErrInfo and the engine error checks.
        ImgErrorCode::clearError();
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    void write(const TargetSpec& target) { ImageWriter(repo).writeTarget(target); }

    // Versions 1 and 3 are Complete and version 2 is Incomplete; the completeness and reload tests
    // depend on this mix.
    static TargetSpec threeVersions()
    {
        TargetSpec t;
        t.versions = {VersionSpec::make(1, "Complete", 100), VersionSpec::make(2, "Incomplete", 200),
                      VersionSpec::make(3, "Complete", 300)};
        return t;
    }

    // Only major and minor change between generations; the sub-minor is fixed at 0.
    static SoftVersion peer(int major, int minor)
    {
        SoftVersion v;
        v.set_version_major(major);
        v.set_version_minor(minor);
        v.set_version_sub_minor(0);
        return v;
    }

    TempDir dir;
    std::string repo;
    Protocol::DebugHelper debug;
};

}  // namespace

TEST_F(ServerHelperTest, InitWantsADebugHelper)
{
    ServerHelper helper;
    LogTail tail;
    // A null debug helper is refused and logged as a BUG. With a helper, Init succeeds whatever
    // the second flag is.
    EXPECT_EQ(helper.Init(nullptr, false), -1);
    EXPECT_TRUE(tail.contains("BUG: bad parameter"));
    EXPECT_EQ(helper.Init(&debug, true), 0);
}

TEST_F(ServerHelperTest, LoadsTargetAndTellsCompleteVersions)
{
    write(threeVersions());
    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    // The path with trailing "//" still loads, and GetRepoPath reports it without them.
    ASSERT_EQ(helper.LoadTarget(repo + "//", "target1", true), 0);
    // The state is a bit set, and a loaded target sets both bits.
    EXPECT_EQ(helper.GetState(), ServerHelper::STATE_REPOSITORY | ServerHelper::STATE_TARGET);
    EXPECT_EQ(helper.GetRepoPath(), repo);  // as the repository reports it
    EXPECT_EQ(helper.GetTargetId(), "target1");

    LogTail tail;
    EXPECT_TRUE(helper.IsVersionComplete(1));
    EXPECT_FALSE(helper.IsVersionComplete(2));
    EXPECT_TRUE(helper.IsVersionComplete(3));
    EXPECT_EQ(tail.text(), "");  // an incomplete version is no error
    // An id with no version record is false too, but unlike version 2 it logs a loading error.
    EXPECT_FALSE(helper.IsVersionComplete(9));
    EXPECT_TRUE(tail.contains("Error: loading version [id:9] info failed"));
}

TEST_F(ServerHelperTest, RepositoryReloadForgetsTheTarget)
{
    write(threeVersions());
    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    ASSERT_EQ(helper.LoadTarget(repo, "target1", true), 0);

    // The same path byte for byte: nothing is reloaded.
    ASSERT_EQ(helper.LoadRepository(repo), 0);
    // The path matches byte for byte, so the target stays loaded.
    EXPECT_EQ(helper.GetState(), ServerHelper::STATE_REPOSITORY | ServerHelper::STATE_TARGET);
    EXPECT_TRUE(helper.IsVersionComplete(1));

    // The same folder written differently is a new repository.
    ASSERT_EQ(helper.LoadRepository(repo + "/"), 0);
    // repo + "/" differs from the stored string, so the repository is reloaded and the target bit
    // cleared. Completeness is then refused as not ready.
    EXPECT_EQ(helper.GetState(), ServerHelper::STATE_REPOSITORY);
    LogTail tail;
    EXPECT_FALSE(helper.IsVersionComplete(1));
    EXPECT_TRUE(tail.contains("BUG: status not ready: 2"));
}

TEST_F(ServerHelperTest, RefusalsAndFailedLoads)
{
    TargetSpec cached = threeVersions();
    cached.id = "cached";
    // The target has a cacheSeqId, which the comment below ties to sequence-id mode. It shares the
    // repository with target1.
    cached.cacheSeqId = 5;
    write(threeVersions());
    write(cached);

    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    {
        LogTail tail;
        // The two-argument LoadTarget needs a repository that is already loaded. Without one it is
        // refused and the state stays 0.
        EXPECT_EQ(helper.LoadTarget("target1", true), -1);
        EXPECT_TRUE(tail.contains("BUG: status not ready: 1"));
        EXPECT_EQ(helper.GetState(), 0);
    }
    {
        LogTail tail;
        // The repository loads but the target does not: the ret=-2 failure is logged and only the
        // repository bit stays set.
        EXPECT_EQ(helper.LoadTarget(repo, "absent", true), -1);
        EXPECT_TRUE(tail.contains("failed to load target of [absent], ret=-2"));
        EXPECT_TRUE(tail.contains("failed to load target [absent]"));
        EXPECT_EQ(helper.GetState(), ServerHelper::STATE_REPOSITORY);
    }
    {
        // Files of a cloud image kept locally carry sequence ids: a plain open
        // does not find them, and the sequence-id mode is tried on the target.
        LogTail tail;
        EXPECT_EQ(helper.LoadTarget(repo, "cached", true), -1);
        EXPECT_TRUE(tail.contains("has _pFuncSeqId[0]"));
        ServerHelper seqId;
        // Initialising with true gives a helper that logs index 1 of _pFuncSeqId instead of 0. On
        // this image both modes still fail.
        ASSERT_EQ(seqId.Init(&debug, true), 0);
        EXPECT_EQ(seqId.LoadTarget(repo, "cached", true), -1);
        EXPECT_TRUE(tail.contains("has _pFuncSeqId[1]"));
    }
}

TEST_F(ServerHelperTest, VersionKeysOfAnEncryptedTarget)
{
    TargetSpec t = threeVersions();
    t.encrypted = true;
    // The key database has no row for version 3.
    t.encryption.vkeyDb.missingRows = {3};
    write(t);

    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    bool hasIv = false;
    // hasIv is an out parameter, set to show whether the database stores IVs.
    ASSERT_EQ(helper.checkVKeyDB(repo, "target1", hasIv), 0);
    EXPECT_TRUE(hasIv);

    VKeyPair pair;
    ASSERT_EQ(helper.GetEncVkey(repo, "target1", 1, pair), 0);
    EXPECT_EQ(pair.key.size(), 256u);  // still wrapped
    EXPECT_EQ(pair.iv.size(), 256u);

    LogTail tail;
    VKeyPair none;
    // A version without a row fails with -1 and leaves the output pair empty.
    EXPECT_EQ(helper.GetEncVkey(repo, "target1", 3, none), -1);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(tail.contains("failed to get enc_vKey from vkey DB " + repo + ":target1"));

    // A plain target has no key database.
    TargetSpec plain = threeVersions();
    plain.id = "plain";
    write(plain);
    EXPECT_EQ(helper.checkVKeyDB(repo, "plain", hasIv), -1);
    EXPECT_TRUE(tail.contains("failed check vkey DB " + repo + ":plain"));
    // An absent target fails at the target-loading step, whose message differs from the key
    // database failure above.
    EXPECT_EQ(helper.GetEncVkey(repo, "absent", 1, pair), -1);
    EXPECT_TRUE(tail.contains("failed to loading target " + repo + ":absent"));
}

TEST_F(ServerHelperTest, EngineErrorsByPeerGeneration)
{
    struct Row {
        int major, minor;
        ImgErrorCode::Error code;
        Header_Result expected;
        bool logsVersion;
    };
    // For a 0.0 peer, "unknown ver. number" is logged and only NO_SPACE has its own result. Up to
    // 0.4, IO stays ST_UNKNOWN; from 0.5, IO maps to DISK_IO_ERROR. With no error set, the result
    // is ST_UNKNOWN.
    const Row rows[] = {
        {0, 0, ImgErrorCode::IMG_ERR_NO_SPACE, Header::ST_SPACE_NOT_ENOUGH, true},
        {0, 0, ImgErrorCode::IMG_ERR_IO, Header::ST_UNKNOWN, true},
        {0, 4, ImgErrorCode::IMG_ERR_IO, Header::ST_UNKNOWN, false},
        {0, 4, ImgErrorCode::IMG_ERR_NO_SPACE, Header::ST_SPACE_NOT_ENOUGH, false},
        {0, 5, ImgErrorCode::IMG_ERR_IO, Header::ST_DISK_IO_ERROR, false},
        {1, 0, ImgErrorCode::IMG_ERR_IO, Header::ST_DISK_IO_ERROR, false},
        {1, 0, ImgErrorCode::IMG_ERR_BAD_FILE, Header::ST_DETECT_BAD, false},
        {0, 11, ImgErrorCode::IMG_ERR_DATA_CHECKSUM, Header::ST_NEED_INTEGRITY_CHECK, false},
        {0, 12, ImgErrorCode::IMG_ERR_QUOTA, Header::ST_QUOTA_NOT_ENOUGH, false},
        {1, 0, ImgErrorCode::IMG_ERR_NONE, Header::ST_UNKNOWN, false},
    };
    ServerHelper helper;
    for (const Row& row : rows) {
        // Cleared for each row, so the IMG_ERR_NONE row sees no code from the row before it.
        ImgErrorCode::clearError();
        if (row.code != ImgErrorCode::IMG_ERR_NONE) {
            ImgErrorCode::setError(row.code, "Pool/0/1.bucket", "");
        }
        ImgErrInfo info;
        info.set_user_name("kept");
        info.set_from_server(false);
        // The result starts at SUCCESS, which shows that even ST_UNKNOWN is written over it.
        Header_Result result = Header::ST_SUCCESS;
        LogTail tail;
        helper.getImgErrInfo(peer(row.major, row.minor), result, info);
        EXPECT_EQ(result, row.expected) << row.major << "." << row.minor << " code " << row.code;
        EXPECT_EQ(tail.contains("unknown ver. number"), row.logsVersion) << row.major << "." << row.minor;
        // The message, path and resumable status are filled in, while user_name and from_server
        // keep the values the caller put in.
        EXPECT_EQ(info.unknown_message(), ImgErrorCode::getErrMsg(false));
        EXPECT_TRUE(info.has_path());
        EXPECT_EQ(info.resumable_status(), NOT_RESUMABLE);
        EXPECT_EQ(info.user_name(), "kept");
        EXPECT_FALSE(info.from_server());
    }
}
