/*
 * Checks the restore records: their default values, that copying a RestoreContext shares its
 * progress sink but duplicates its key and paths, and which repository kinds ImgRepoInfo::getPath
 * resolves. A restore key is built the way a restore unwraps one: a fixed chunk key and IV are
 * ECC-wrapped with a public key derived from a fixed secret, then unwrapped into the holder for
 * version 7. Whether a holder still has that key is shown by round-tripping a chunk through AES.
 * Log output is captured to check getPath's error messages.
 */
#include <gtest/gtest.h>

#include "base/crypt.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/session/progress_download.h"
#include "ovrededup/session/restore_context.h"

using namespace Protocol;

namespace {

using OVRE::Backup::Crypt;

// The chunk key and IV that keyWithVersion7 wraps and decryptsVersion7 encrypts with directly.
const std::string kChunkKey(32, 'k');
const std::string kChunkIv(16, 'i');

// A holder with the data key of version 7, unwrapped as a restore does it.
RestoreKey keyWithVersion7()
{
    // The same secret initialises the key's unwrapper and yields the public key that the chunk key
    // and IV are wrapped with, so unwrapEmplace can undo the wrapping.
    const std::string secret(32, 's');
    std::string publicKey, wrappedKey, wrappedIv;
    RestoreKey key;
    if (!key.init("uni", OVRE::Backup::KEY_WRAP_ECC, secret) || !Crypt::deriveECCPublicKey(secret, publicKey) ||
        !Crypt::ECCEncrypt(kChunkKey, publicKey, wrappedKey) || !Crypt::ECCEncrypt(kChunkIv, publicKey, wrappedIv) ||
        !key.unwrapEmplace(7, wrappedKey, wrappedIv)) {
        // The key is returned even after a failure, so the callers' later checks fail instead of
        // the test stopping here.
        ADD_FAILURE() << "cannot build a restore key";
    }
    return key;
}

// Whether the holder decrypts a chunk of version 7.
bool decryptsVersion7(const RestoreKey& key)
{
    std::string chunk;
    // Encrypts with the raw key and IV, then has the holder decrypt in place for version 7; true
    // only when the original text comes back.
    if (!Crypt::AES_encrypt("chunk of version 7", kChunkKey, kChunkIv, chunk)) {
        return false;
    }
    return key.decryptChunk(7, chunk) && chunk == "chunk of version 7";
}

RestorePathInfo pathInfo(const std::string& relative, const std::string& destination)
{
    // A path inside share "docs" with a "**" pattern, sent to the given destination.
    RestorePathInfo info;
    info.path.db.type = IMG_LOCAL_DB_INFO::TYPE_SHARE;
    info.path.db.share = OVRE::Backup::ShareInfo("docs");
    info.path.relative_path = relative;
    info.path.remotePath = "/docs/" + relative;
    info.destination = destination;
    info.patterns = {"**"};
    return info;
}

TEST(RestoreContext, FreshRecords)
{
    const RestoreContext ctx;
    EXPECT_EQ(ctx.versionId, -1);
    EXPECT_EQ(ctx.repoInfo.kind, ImgRepoInfo::KIND_UNKNOWN);
    EXPECT_TRUE(ctx.repoInfo.path.empty());
    EXPECT_FALSE(ctx.progress);
    EXPECT_FALSE(ctx.transferAgent);
    EXPECT_EQ(ctx.repoType, RestoreContext::REPO_LOCAL);
    EXPECT_TRUE(ctx.repoJson.empty());
    EXPECT_FALSE(ctx.restoreKey.hasVKey(7));
    EXPECT_FALSE(ctx.restoreKey.getUnwrapper().hasPrivateKey());
    EXPECT_TRUE(ctx.paths.empty());

    // Skips what exists, restores metadata, recurses, creates and annotates
    // missing parents, drops inconsistent items, tolerates nothing.
    const RestoreParameter param;
    EXPECT_TRUE(param.parentCreate);
    EXPECT_TRUE(param.parentMeta);
    EXPECT_EQ(param.overwrite, IMG_OVERWRITE_SKIP);
    EXPECT_TRUE(param.metaData);
    EXPECT_TRUE(param.recursive);
    EXPECT_TRUE(param.skipInconFile);
    EXPECT_FALSE(param.enablePartial);
    EXPECT_TRUE(param.paths.empty());

    // The cloud helper's ids and pid start at -1 and its flags at 0 or false.
    const cloud_restore_util cloud;
    EXPECT_EQ(cloud.cloudCtx.taskId, -1);
    EXPECT_EQ(cloud.cloudCtx.debugLevel, -1);
    EXPECT_FALSE(cloud.cloudCtx.agent);
    EXPECT_EQ(cloud.curDb.type, IMG_LOCAL_DB_INFO::TYPE_UNKNOWN);
    EXPECT_TRUE(cloud.curDb.share.getName().empty());
    EXPECT_FALSE(cloud.restoreFromOther);
    EXPECT_FALSE(cloud.lastSkipped);
    EXPECT_EQ(cloud.workerPid, -1);
    EXPECT_EQ(cloud.workerFlags, 0);
}

TEST(RestoreContext, CopiesShareTheSinkAndCopyTheRest)
{
    RestoreContext ctx;
    ctx.versionId = 7;
    ctx.progress = std::make_shared<ProgressDownload>();
    ctx.repoInfo.kind = ImgRepoInfo::KIND_ABS_PATH;
    ctx.repoInfo.path = "/repo";
    ctx.repoJson = "{\"name\":\"r\"}";
    ctx.restoreKey = keyWithVersion7();
    ctx.repoType = RestoreContext::REPO_CLOUD;
    ctx.paths = {pathInfo("a/b", "/dest"), pathInfo(".", "/dest/docs")};

    RestoreContext copy;
    copy = ctx;
    // The sink is held by shared pointer, so assignment points the copy at the same object and
    // raises the use count to two.
    EXPECT_EQ(copy.progress.get(), ctx.progress.get());
    EXPECT_EQ(ctx.progress.use_count(), 2);
    EXPECT_EQ(copy.versionId, 7);
    EXPECT_EQ(copy.repoInfo.getPath(), "/repo");
    EXPECT_EQ(copy.repoJson, ctx.repoJson);
    EXPECT_TRUE(decryptsVersion7(copy.restoreKey));
    // Encrypting the same name with both holders and getting the same result shows the copy
    // carries the name key as well.
    std::string name = "a", copyName = "a";
    ASSERT_TRUE(ctx.restoreKey.encryptFileName(name));
    ASSERT_TRUE(copy.restoreKey.encryptFileName(copyName));
    EXPECT_EQ(copyName, name);
    EXPECT_EQ(copy.repoType, RestoreContext::REPO_CLOUD);
    ASSERT_EQ(copy.paths.size(), 2u);
    EXPECT_EQ(copy.paths[0].path.relative_path, "a/b");
    EXPECT_EQ(copy.paths[1].destination, "/dest/docs");

    // The copy is independent.
    copy.restoreKey = RestoreKey();
    copy.paths.clear();
    // Clearing the copy's key and paths leaves the original able to decrypt and still holding both
    // paths.
    EXPECT_TRUE(decryptsVersion7(ctx.restoreKey));
    EXPECT_EQ(ctx.paths.size(), 2u);

    // Assigned to itself nothing changes.
    RestoreContext& self = ctx;
    // Self-assignment must keep key, paths and patterns, and must not change the sink's use count.
    ctx = self;
    EXPECT_TRUE(decryptsVersion7(ctx.restoreKey));
    ASSERT_EQ(ctx.paths.size(), 2u);
    EXPECT_EQ(ctx.paths[0].patterns.front(), "**");
    EXPECT_EQ(ctx.progress.use_count(), 2);
}

TEST(ImgRepoInfo, OnlyAbsoluteAndCloudCachePathsAreReachable)
{
    // For each kind, getPath must return the listed path and, where a message is given, log it.
    const struct {
        int32_t kind;
        const char* path;
        const char* log;
    } cases[] = {
        {ImgRepoInfo::KIND_ABS_PATH, "/volume/repo", nullptr},
        {ImgRepoInfo::KIND_CLOUD_CACHE, "/tmp/cache", nullptr},
        {ImgRepoInfo::KIND_UNKNOWN, "", "Error: unknown repo type"},
        {ImgRepoInfo::KIND_SHARE, "", "not support repo type 1"},
        {ImgRepoInfo::KIND_VOLUME, "", "not support repo type 2"},
        {5, "", "Error: impossible case"},
    };
    for (const auto& c : cases) {
        ImgRepoInfo info;
        info.kind = c.kind;
        // Only kinds 3 and 4 store their expected path; all other kinds store "/somewhere", which
        // getPath must not return, giving an empty path instead.
        info.path = c.kind >= 3 && c.kind <= 4 ? c.path : "/somewhere";
        // Created before the call so it captures the message getPath logs.
        TestSupport::LogTail log;
        EXPECT_EQ(info.getPath(), c.path) << c.kind;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.kind;
        }
    }
}

}  // namespace
