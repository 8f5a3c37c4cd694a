// The restore's read side on targets the test-image writer made: loading the
// repository, target and version, folder listings and entry records, version
// completeness, version keys, and the engine error as a result for peers of
// each generation.

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/protocol/debug_helper.h"
#include "ovrededup/session/server_helper.h"
#include "support/image_writer.h"
#include "support/key_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;
using Protocol::ServerHelper;

namespace {

// Every test gets its own temporary folder for the repository. The engine's error state is cleared
// before and after each test, so an error one test sets cannot reach the next.
class ServerHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo = dir.path() + "/repo";
        ImgErrorCode::clearError();
    }
    void TearDown() override { ImgErrorCode::clearError(); }

    // Uses the writeTarget overload that takes no WrittenData, for tests that only read through
    // the helper.
    void write(const TargetLayout& target) { ImageWriter(repo).writeTarget(target); }

    // Version 2 is the incomplete one that the completeness checks expect. The id is left as the
    // layout's own, which the tests load as target1.
    static TargetLayout threeVersions()
    {
        TargetLayout t;
        t.versions = {VersionLayout::make(1, "Complete", 100), VersionLayout::make(2, "Incomplete", 200),
                      VersionLayout::make(3, "Complete", 300)};
        return t;
    }

    // Version 1 of target1: share "docs" with a folder, files and a link.
    static TargetLayout withEntries()
    {
        TargetLayout t;
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        // b.txt gets its own modification time, one minute after kTimeBase with 7 nanoseconds, so
        // the listing test can see that per-entry times pass through.
        EntryLayout late = EntryLayout::file("sub/b.txt", "bee");
        late.mtimeSec = kTimeBase + 60;
        late.mtimeNsec = 7;
        v.shares = {ShareLayout::make("docs", {EntryLayout::folder("sub"), EntryLayout::file("sub/a.txt", "alpha"), late,
                                             EntryLayout::symlink("sub/link", "a.txt"), EntryLayout::folder("sub/deep"),
                                             EntryLayout::file("top.txt", "top")})};
        t.versions = {v};
        t.indexFiles = IndexFilesLayout();
        return t;
    }

    // Builds a share-type database info naming the share; the listing and stat calls take it to
    // pick the share.
    static IMG_LOCAL_DB_INFO share(const std::string& name)
    {
        IMG_LOCAL_DB_INFO db;
        db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
        db.share = OVRE::Backup::ShareInfo(name);
        return db;
    }

    // Keeps the order the helper returned, so tests can check listing order as well as content.
    static std::vector<std::string> names(const std::list<BROWSE_INFO>& entries)
    {
        std::vector<std::string> out;
        for (const BROWSE_INFO& e : entries) {
            out.push_back(e.name);
        }
        return out;
    }

    // Builds a peer software version major.minor.0, which is what getImgErrInfo maps errors by.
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

// Init refuses a null debug helper with -1 and a BUG log line; a real one is accepted with either
// flag value.
TEST_F(ServerHelperTest, InitWantsADebugHelper)
{
    ServerHelper helper;
    LogTail tail;
    EXPECT_EQ(helper.Init(nullptr, false), -1);
    EXPECT_TRUE(tail.contains("BUG: bad parameter"));
    EXPECT_EQ(helper.Init(&debug, true), 0);
}

TEST_F(ServerHelperTest, LoadsTargetAndTellsCompleteVersions)
{
    write(threeVersions());
    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    // The repository path carries extra trailing slashes, and the load still succeeds.
    ASSERT_EQ(helper.LoadTarget(repo + "//", "target1", true), 0);
    // Loading a target through its repository path sets both the repository bit and the target
    // bit.
    EXPECT_EQ(helper.GetState(), ServerHelper::STATE_REPOSITORY | ServerHelper::STATE_TARGET);
    EXPECT_EQ(helper.GetRepoPath(), repo);  // as the repository reports it
    EXPECT_EQ(helper.GetTargetId(), "target1");

    LogTail tail;
    EXPECT_TRUE(helper.IsVersionComplete(1));
    EXPECT_FALSE(helper.IsVersionComplete(2));
    EXPECT_TRUE(helper.IsVersionComplete(3));
    EXPECT_EQ(tail.mine(), "");  // an incomplete version is no error
    // An unknown version id also answers false, but unlike the incomplete version 2 it logs an
    // error.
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
    EXPECT_EQ(helper.GetState(), ServerHelper::STATE_REPOSITORY | ServerHelper::STATE_TARGET);
    // The target survived the reload, so the version check still works.
    EXPECT_TRUE(helper.IsVersionComplete(1));

    // The same folder written differently is a new repository.
    ASSERT_EQ(helper.LoadRepository(repo + "/"), 0);
    EXPECT_EQ(helper.GetState(), ServerHelper::STATE_REPOSITORY);
    LogTail tail;
    EXPECT_FALSE(helper.IsVersionComplete(1));
    // With the target bit gone, the version check refuses and logs that its state is not ready.
    EXPECT_TRUE(tail.contains("BUG: status not ready: 2"));
}

TEST_F(ServerHelperTest, RefusalsAndFailedLoads)
{
    // The second target, cached, is written with a sequence id of 5 beside target1 in the same
    // repository.
    TargetLayout cached = threeVersions();
    cached.id = "cached";
    cached.cacheSeqId = 5;
    write(threeVersions());
    write(cached);

    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    {
        LogTail tail;
        // The overload without a repository path fails when no repository is loaded, and the state
        // stays 0.
        EXPECT_EQ(helper.LoadTarget("target1", true), -1);
        EXPECT_TRUE(tail.contains("BUG: status not ready: 1"));
        EXPECT_EQ(helper.GetState(), 0);
    }
    {
        LogTail tail;
        // A missing target fails after the repository has loaded, so only the repository bit is
        // left; the lower layer's -2 shows in the log.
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
        // A second helper, initialised with the flag true, is the one that tries the sequence-id
        // mode.
        ServerHelper seqId;
        ASSERT_EQ(seqId.Init(&debug, true), 0);
        EXPECT_EQ(seqId.LoadTarget(repo, "cached", true), -1);
        EXPECT_TRUE(tail.contains("has _pFuncSeqId[1]"));
    }
}

TEST_F(ServerHelperTest, VersionKeysOfAnEncryptedTarget)
{
    TargetLayout t = threeVersions();
    t.encrypted = true;
    // The key database gets no row for version 3, so that version's key lookup below fails.
    t.encryption.vkeyDb.missingRows = {3};
    write(t);

    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    bool hasIv = false;
    // checkVKeyDB works without a loaded target and reports through hasIv whether IVs are stored.
    ASSERT_EQ(helper.checkVKeyDB(repo, "target1", hasIv), 0);
    EXPECT_TRUE(hasIv);

    VKeyPair pair;
    ASSERT_EQ(helper.GetEncVkey(repo, "target1", 1, pair), 0);
    EXPECT_EQ(pair.key.size(), 256u);  // still wrapped
    EXPECT_EQ(pair.iv.size(), 256u);

    LogTail tail;
    VKeyPair none;
    // A missing row returns -1 and leaves the pair empty; the log names the repository and the
    // target joined by a colon.
    EXPECT_EQ(helper.GetEncVkey(repo, "target1", 3, none), -1);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(tail.contains("failed to get enc_vKey from vkey DB " + repo + ":target1"));

    // A plain target has no key database.
    TargetLayout plain = threeVersions();
    plain.id = "plain";
    write(plain);
    // A plain target fails the key-database check, and a missing target fails already while
    // loading.
    EXPECT_EQ(helper.checkVKeyDB(repo, "plain", hasIv), -1);
    EXPECT_TRUE(tail.contains("failed check vkey DB " + repo + ":plain"));
    EXPECT_EQ(helper.GetEncVkey(repo, "absent", 1, pair), -1);
    EXPECT_TRUE(tail.contains("failed to loading target " + repo + ":absent"));
}

// Each row gives a peer generation, an engine error and the expected result. For example, an I/O
// error maps to ST_UNKNOWN for peers 0.0 and 0.4 and to ST_DISK_IO_ERROR for 0.5 and 1.0; only the
// 0.0 rows log an unknown version number.
TEST_F(ServerHelperTest, EngineErrorsByPeerGeneration)
{
    struct Row {
        int major, minor;
        ImgErrorCode::Error code;
        Header_Result expected;
        bool logsVersion;
    };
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
        // Cleared per row, so the IMG_ERR_NONE row sees no error left over from the row before.
        ImgErrorCode::clearError();
        if (row.code != ImgErrorCode::IMG_ERR_NONE) {
            // The error is set with a path, which info must then carry.
            ImgErrorCode::setError(row.code, "Pool/0/1.bucket", "");
        }
        ImgErrInfo info;
        // Name and origin are preset to show that the call leaves them alone while it fills the
        // message, path and resumable status.
        info.set_user_name("kept");
        info.set_from_server(false);
        // Starts as success so each row shows the call writes the result, ST_UNKNOWN even when no
        // error is set.
        Header_Result result = Header::ST_SUCCESS;
        LogTail tail;
        helper.getImgErrInfo(peer(row.major, row.minor), result, info);
        EXPECT_EQ(result, row.expected) << row.major << "." << row.minor << " code " << row.code;
        EXPECT_EQ(tail.contains("unknown ver. number"), row.logsVersion) << row.major << "." << row.minor;
        EXPECT_EQ(info.unknown_message(), ImgErrorCode::getErrMsg(false));
        EXPECT_TRUE(info.has_path());
        EXPECT_EQ(info.resumable_status(), NOT_RESUMABLE);
        EXPECT_EQ(info.user_name(), "kept");
        EXPECT_FALSE(info.from_server());
    }
}

TEST_F(ServerHelperTest, VersionErrorTable)
{
    // Indexed by version error: 2 and 3 both mean an unsupported server version, 5 to 9 mean not
    // found, and 10 means not enough space.
    const Header_Result rows[] = {
        Header::ST_UNKNOWN,   Header::ST_BAD_PARAM, Header::ST_SERVER_VERSION_NOT_SUPPORT,
        Header::ST_SERVER_VERSION_NOT_SUPPORT, Header::ST_ACCESS_DENIED, Header::ST_NOT_FOUND,
        Header::ST_NOT_FOUND, Header::ST_NOT_FOUND, Header::ST_NOT_FOUND,
        Header::ST_NOT_FOUND, Header::ST_SPACE_NOT_ENOUGH,
    };
    for (int err = 0; err <= 10; ++err) {
        EXPECT_EQ(Protocol::getHeaderResultByVersionError(err), rows[err]) << err;
    }
    // Codes outside 0 to 10, above or below, fall back to ST_UNKNOWN.
    EXPECT_EQ(Protocol::getHeaderResultByVersionError(11), Header::ST_UNKNOWN);
    EXPECT_EQ(Protocol::getHeaderResultByVersionError(-1), Header::ST_UNKNOWN);
}

TEST_F(ServerHelperTest, ListsFoldersAndStatsEntries)
{
    write(withEntries());
    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    ASSERT_EQ(helper.LoadTarget(repo, "target1", true), 0);
    // The completeness check runs on the loaded target before the version itself is loaded.
    ASSERT_TRUE(helper.IsVersionComplete(1));
    Header_Result result = Header::ST_SUCCESS;
    ASSERT_EQ(helper.LoadVersion(repo, "target1", 1, TargetEnc(), result, true), 0);
    // 7 is the state with repository, target and version all loaded.
    EXPECT_EQ(helper.GetState(), 7);
    EXPECT_EQ(helper.GetVersionId(), 1);

    std::list<BROWSE_INFO> entries;
    ASSERT_EQ(helper.GetFileList(share("docs"), "sub", entries, result), 0);
    // Only the direct children of sub are listed, so sub/a.txt shows as a.txt.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"a.txt", "b.txt", "deep", "link"}));
    std::map<std::string, BROWSE_INFO> byName;
    for (const BROWSE_INFO& e : entries) {
        byName[e.name] = e;
    }
    EXPECT_EQ(byName["a.txt"].type, BROWSE_INFO::TYPE_FILE);
    // 5 is the length of alpha, the content written for sub/a.txt.
    EXPECT_EQ(byName["a.txt"].size, 5);
    EXPECT_EQ(byName["deep"].type, BROWSE_INFO::TYPE_DIR);
    EXPECT_EQ(byName["link"].type, BROWSE_INFO::TYPE_LINK);
    EXPECT_EQ(byName["b.txt"].mtime_sec, kTimeBase + 60);
    EXPECT_EQ(byName["b.txt"].mtime_nsec, 7);

    std::list<BROWSE_INFO> root;
    // A dot lists the share's top level.
    ASSERT_EQ(helper.GetFileList(share("docs"), ".", root), 0);
    EXPECT_EQ(names(root), (std::vector<std::string>{"sub", "top.txt"}));

    ORDER_INFO order;
    order.setIsOrder(true);
    order.setFieldName(ORDER_INFO::FIELD_NAME);
    order.setAscendingOrder(true);
    PAGING_INFO paging;
    paging.setLimit(2);
    paging.setOffset(1);
    std::list<BROWSE_INFO> page;
    long long total = -1;
    // Sorted by name with folders first, the four entries run deep, a.txt, b.txt, link. Offset 1
    // and limit 2 then give a.txt and b.txt, while total still counts all four.
    ASSERT_EQ(helper.GetFileList(share("docs"), "sub", order, FILTER_INFO(), paging, page, total, result), 0);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(names(page), (std::vector<std::string>{"a.txt", "b.txt"}));  // folders first

    BROWSE_INFO info;
    ASSERT_EQ(helper.GetFileInfo(share("docs"), "sub/b.txt", info, result), 0);
    EXPECT_EQ(info.name, "b.txt");
    // 3 is the length of bee, the content of sub/b.txt.
    EXPECT_EQ(info.size, 3);
    EXPECT_EQ(result, Header::ST_SUCCESS);
}

TEST_F(ServerHelperTest, ListingAndStatFailures)
{
    write(withEntries());
    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    std::list<BROWSE_INFO> entries;
    BROWSE_INFO info;
    Header_Result result = Header::ST_SUCCESS;
    {
        LogTail tail;
        // Before any load, each call fails with -1, logs state 4 as not ready, and leaves result
        // untouched.
        EXPECT_EQ(helper.GetFileList(share("docs"), "sub", entries, result), -1);
        EXPECT_EQ(helper.GetFileInfo(share("docs"), "sub", info, result), -1);
        EXPECT_TRUE(tail.contains("BUG: status not ready: 4"));
        EXPECT_EQ(result, Header::ST_SUCCESS);
        // Without a loaded version this also answers false.
        EXPECT_FALSE(helper.isSupportChunkIndexIntraCite());
    }
    ASSERT_EQ(helper.LoadTarget(repo, "target1", true), 0);
    ASSERT_EQ(helper.LoadVersion(repo, "target1", 1, TargetEnc(), result, true), 0);

    struct Case {
        const char* path;
        Header_Result expected;
    };
    struct StatCase {
        IMG_LOCAL_DB_INFO db;
        const char* path;
        Header_Result expected;
    };
    // The same share with its type cleared, which the stat call rejects as a bad parameter rather
    // than as not found.
    IMG_LOCAL_DB_INFO noType = share("docs");
    noType.type = IMG_LOCAL_DB_INFO::TYPE_UNKNOWN;
    // A missing path and a missing share both give ST_NOT_FOUND, and each failure logs the path it
    // was asked for.
    const StatCase stats[] = {{share("docs"), "sub/none", Header::ST_NOT_FOUND},
                              {share("other"), "sub", Header::ST_NOT_FOUND},
                              {noType, "sub", Header::ST_BAD_PARAM}};
    for (const StatCase& c : stats) {
        LogTail tail;
        result = Header::ST_SUCCESS;
        EXPECT_EQ(helper.GetFileInfo(c.db, c.path, info, result), -1) << c.path;
        EXPECT_EQ(result, c.expected) << c.db.share.getName() << " " << c.path;
        EXPECT_TRUE(tail.contains(std::string("file_path: [") + c.path + "]")) << c.path;
    }

    // A folder that does not exist and a path that names a file both fail a listing with
    // ST_NOT_FOUND.
    const Case lists[] = {{"nowhere", Header::ST_NOT_FOUND}, {"top.txt", Header::ST_NOT_FOUND}};
    for (const Case& c : lists) {
        result = Header::ST_SUCCESS;
        {
            // The whole-folder listing says why only when the protocol traces.
            LogTail tail;
            EXPECT_EQ(helper.GetFileList(share("docs"), c.path, entries, result), -1) << c.path;
            EXPECT_EQ(result, c.expected) << c.path;
            EXPECT_FALSE(tail.contains("failed to get file info")) << c.path;
        }
        // gDebugLvl is process-wide, so it is set back right after the one call; later cases and
        // tests then see the level they started with.
        const int saved = gDebugLvl;
        gDebugLvl = 0;
        LogTail tail;
        EXPECT_EQ(helper.GetFileList(share("docs"), c.path, entries), -1);
        gDebugLvl = saved;
        EXPECT_TRUE(tail.contains(std::string("dir_path: [") + c.path + "]")) << c.path;

        long long total = 0;
        LogTail paged;
        // The paged overload fails the same way and logs the order along with the folder.
        EXPECT_EQ(helper.GetFileList(share("docs"), c.path, ORDER_INFO(), FILTER_INFO(), PAGING_INFO(), entries,
                                     total, result),
                  -1);
        EXPECT_TRUE(paged.contains(std::string("dir_path: [") + c.path + "] order: [")) << c.path;
    }

    LogTail tail;
    result = Header::ST_SUCCESS;
    // An unknown version id fails the load with ST_NOT_FOUND, and the log gives repository, target
    // and version joined as a path.
    EXPECT_EQ(helper.LoadVersion(repo, "target1", 9, TargetEnc(), result, true), -1);
    EXPECT_EQ(result, Header::ST_NOT_FOUND);
    EXPECT_TRUE(tail.contains("failed to load version: [" + repo + "/target1/9]"));
}

TEST_F(ServerHelperTest, UnsupportedIndexFormat)
{
    TargetLayout t = withEntries();
    // The index files claim format 2.0.0, which this helper refuses.
    t.indexVersion = VersionFileLayout::of(2, 0, 0);
    write(t);
    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    Header_Result result = Header::ST_SUCCESS;
    // LoadVersion is called here without an earlier LoadTarget and reports the refusal through
    // result.
    EXPECT_EQ(helper.LoadVersion(repo, "target1", 1, TargetEnc(), result, true), -1);
    EXPECT_EQ(result, Header::ST_SERVER_VERSION_NOT_SUPPORT);
    EXPECT_EQ(helper.GetState() & ServerHelper::STATE_VERSION, 0);
}

TEST_F(ServerHelperTest, EncryptedNamesPassThroughAsStored)
{
    TargetLayout t = withEntries();
    t.encrypted = true;
    write(t);
    const TargetKeys keys = ImageWriter::targetKeys(t);

    ServerHelper helper;
    ASSERT_EQ(helper.Init(&debug, false), 0);
    ASSERT_EQ(helper.LoadTarget(repo, "target1", true), 0);
    ASSERT_EQ(helper.LoadVersion(repo, "target1", 1, TargetEnc(), true), 0);
    std::list<BROWSE_INFO> entries;
    // The folder is asked for by its encrypted name, and the helper lists the child names as
    // stored, without decrypting them.
    ASSERT_EQ(helper.GetFileList(share("docs"), KeyWriter::encryptPath(keys, "sub"), entries), 0);
    const std::vector<std::string> listed = names(entries);
    // Compared as sets, so the order of the encrypted names plays no part.
    const std::set<std::string> got(listed.begin(), listed.end());
    std::set<std::string> expected;
    for (const char* name : {"a.txt", "b.txt", "deep", "link"}) {
        expected.insert(KeyWriter::encryptName(keys, name));
    }
    EXPECT_EQ(got, expected);
}
