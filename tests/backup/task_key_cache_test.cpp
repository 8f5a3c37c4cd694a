// A task finds its target's keys in the client key cache, and tells a cache
// without them from a damaged one.
#include <gtest/gtest.h>

#include <unistd.h>

#include "backup/task.h"
#include "base/client_key.h"
#include "base/enc_info.h"
#include "base/enc_key.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

// Points the client key root into the temp directory so getClientKeyDir resolves there. It then
// gives the task the target's unikey and turns on data encryption, which loadEncInfoByCache needs
// before it will look for keys.
class TaskKeyCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        setClientKeyRoot(joinPath({temp.path(), "enc_keys"}));
        target.encrypted = true;
        target.versions = {VersionLayout()};
        task.setUniKey(target.uniKey);
        task.setDataEnc(true);
    }
    // Clears the root so later tests do not resolve key folders inside a temp directory that has
    // already been removed.
    void TearDown() override { setClientKeyRoot(""); }

    TempDir temp;
    TargetLayout target;
    Task task;
};

}  // namespace

TEST_F(TaskKeyCache, LoadsTheCachedKeys)
{
    ImageWriter::writeClientKeyFiles(target, getClientKeyDir(target.uniKey));
    bool noCache = true;
    EncInfo info;
    ASSERT_TRUE(task.loadEncInfoByCache(noCache, info));
    EXPECT_FALSE(noCache);
    // verifyPasswd is expected to return 1 for the password the key files were written with.
    EXPECT_EQ(info.verifyPasswd(target.uniKey, target.password), 1);
}

TEST_F(TaskKeyCache, MissingFilesMeanNoCacheAndPlainTasksAreRefused)
{
    bool noCache = false;
    EncInfo info;
    EXPECT_FALSE(task.loadEncInfoByCache(noCache, info));
    EXPECT_TRUE(noCache) << "no cache folder at all";

    const std::string folder = getClientKeyDir(target.uniKey);
    ImageWriter::writeClientKeyFiles(target, folder);
    // With only the public key removed, the folder still counts as having no cache, not as a
    // damaged one.
    ASSERT_EQ(unlink(getPubKeyPath(folder).c_str()), 0);
    noCache = false;
    EXPECT_FALSE(task.loadEncInfoByCache(noCache, info));
    EXPECT_TRUE(noCache) << "key file without the public key";

    // A damaged key file is a failed load, not a missing cache.
    ImageWriter::writeClientKeyFiles(target, folder);
    // Flipping byte 3 of the encrypted key file keeps all files present, so the load fails with
    // noCache left false.
    flipByte(getEncKeyPath(folder), 3);
    noCache = true;
    EXPECT_FALSE(task.loadEncInfoByCache(noCache, info));
    EXPECT_FALSE(noCache);

    // A task without data encryption is refused before any lookup, so noCache is set to false
    // rather than left as it was.
    Task plain;
    plain.setUniKey(target.uniKey);
    noCache = true;
    EXPECT_FALSE(plain.loadEncInfoByCache(noCache, info));
    EXPECT_FALSE(noCache);
}
