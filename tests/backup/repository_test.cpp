/*
 * Tests for Repository: how its options print and survive a JSON round trip, how copies behave,
 * and how it loads from a sectioned configuration file. They also check which kind predicates hold
 * for each pair of target and transfer type. Two helpers build a browse-local folder repository
 * and a cloud repository with secret options, and printed renders a repository through its stream
 * operator. The configuration tests use a temporary file written by a plain OptionMap. They expect
 * every write through Repository to fail at the lock and leave the file's bytes unchanged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <list>
#include <sstream>
#include <string>

#include "backup/backup_config.h"
#include "backup/repository.h"
#include "base/option_map.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

std::string printed(const Repository& repository)
{
    // The tests expect the form <repo_ID=JSON>, with null in place of the JSON while the option
    // map is empty.
    std::ostringstream out;
    out << repository;
    return out.str();
}

// The two kinds of repository this system builds.
Repository folderRepository(const std::string& folder)
{
    // A browse-local image repository whose only path option is the given absolute folder.
    Repository repo;
    repo.setName("usb");
    repo.setTargetType(Repository::SZV_TARGET_IMAGE);
    repo.setTransferType(Repository::SZV_TRANS_BROWSE_LOCAL);
    repo.setOption(Repository::SZK_REMOTE_ABS_PATH, folder);
    return repo;
}

Repository cloudRepository()
{
    // Fills many options and passes two of them with the extra true flag; the round-trip test
    // expects those two never to appear in the JSON text.
    Repository repo;
    repo.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
    repo.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    repo.setOption(Repository::SZK_REMOTE_KEY, "access-key");
    repo.setOption(Repository::SZK_REMOTE_SECRET, "s3cr3t", true);
    repo.setOption(Repository::SZK_REMOTE_ACCESS_TOKEN, "token-xyz", true);
    repo.setOption(Repository::SZK_REMOTE_TENANT_ID, "tenant");
    repo.setOption(Repository::SZK_REMOTE_REGION, "eu");
    repo.setOption(Repository::SZK_REMOTE_URL, "https://store.example/v1");
    repo.setOption(Repository::SZK_REMOTE_ADDR, "portal.example");
    repo.setOption(Repository::SZK_CLOUD_CACHE, "/tmp/cache");
    repo.setOption(Repository::SZK_RETRY_CONNECT_TIMES, 3);
    repo.setOption(Repository::SZK_DEBUG_TA, true);
    return repo;
}

}  // namespace

// A default repository is unbound (id -1) yet counts as valid; once a name is set, its options
// print as a one-member JSON object.
TEST(RepositoryForm, NewRepositoryPrintsUnboundNull)
{
    Repository repo;
    EXPECT_EQ(printed(repo), "<repo_-1=null>");
    EXPECT_EQ(repo.getId(), -1);
    EXPECT_TRUE(repo.isValid());
    EXPECT_EQ(repo.getName(), "");
    repo.setName("n");
    EXPECT_EQ(printed(repo), "<repo_-1={\"name\":\"n\"}>");
}

TEST(RepositoryForm, JsonRoundTripKeepsEveryOptionAndSecret)
{
    // Both helper repositories go through optToJsonString and loadFromJsonString, and the same
    // text is expected back, so the loaded map keeps the same keys, values and secret markings.
    for (const Repository& source : {folderRepository("/Volumes/usb"), cloudRepository()}) {
        const std::string text = source.getOptions().optToJsonString();
        Repository rebuilt;
        rebuilt.loadFromJsonString(text);
        EXPECT_EQ(rebuilt.getOptions().optToJsonString(), text);
        EXPECT_EQ(rebuilt.getTargetType(), source.getTargetType());
        EXPECT_EQ(rebuilt.getTransferType(), source.getTransferType());
        EXPECT_EQ(rebuilt.isBrowseLocalRepo(), source.isBrowseLocalRepo());
        EXPECT_EQ(rebuilt.isVevaDuvorRepo(), source.isVevaDuvorRepo());
    }

    Repository cloud;
    // The cloud text is loaded again to read the secret options back: optSecret recovers the
    // original values even though the JSON text does not hold them.
    cloud.loadFromJsonString(cloudRepository().getOptions().optToJsonString());
    EXPECT_EQ(cloud.getOptions().optSecret(Repository::SZK_REMOTE_SECRET), "s3cr3t");
    EXPECT_EQ(cloud.getOptions().optSecret(Repository::SZK_REMOTE_ACCESS_TOKEN), "token-xyz");
    // Loading from JSON binds no configuration section, so the section id stays -1.
    EXPECT_EQ(cloud.getOptions().optSectionGetId(), -1);
    EXPECT_EQ(cloud.getOptions().optInt(Repository::SZK_RETRY_CONNECT_TIMES), 3);
    // Secrets never travel in the clear.
    EXPECT_EQ(cloud.getOptions().optToJsonString().find("s3cr3t"), std::string::npos);
    EXPECT_EQ(cloud.getOptions().optToJsonString().find("token-xyz"), std::string::npos);

    // A text that does not parse is not reported; the caller only passes our own texts.
    Repository broken;
    // With truncated JSON, loading reports nothing and the repository behaves as empty, so it is
    // not multi-version.
    broken.loadFromJsonString("{\"name\":");
    EXPECT_FALSE(broken.isMultiVersion());
}

TEST(RepositoryForm, CopiesAreIndependent)
{
    // Changes made after copy construction and after assignment must not reach the source, which
    // keeps its name and image target type.
    Repository source = folderRepository("/a");
    Repository copy(source);
    copy.setName("other");
    Repository assigned;
    assigned = source;
    assigned.setTargetType("share");
    const Repository& same = assigned;
    assigned = same;  // self-assignment keeps the values
    EXPECT_EQ(source.getName(), "usb");
    EXPECT_EQ(source.getTargetType(), "image");
    EXPECT_EQ(copy.getName(), "other");
    EXPECT_EQ(assigned.getTargetType(), "share");
    EXPECT_EQ(assigned.getName(), "usb");
}

TEST(RepositoryForm, SectionConfigLoadAndRefusedWrites)
{
    TestSupport::TempDir dir;
    const std::string file = dir.path() + "/ovrebackup.conf";
    OptionMap writer;  // no lock token: this map may write the test's file
    writer.optSet("name", "usb");
    writer.optSet("target_type", "image");
    writer.optSet("trans_type", "image_local");
    writer.optSet(Repository::SZK_REMOTE_SECRET, "pw", true);
    // Writes three sections: two with the repo_ prefix and a task_ section between them, so
    // listIdFromPath must pick only repo ids and keep their file order.
    ASSERT_TRUE(writer.optSectionExport(file, "repo_3", true));
    ASSERT_TRUE(writer.optSectionExport(file, "task_1", true));
    ASSERT_TRUE(writer.optSectionExport(file, "repo_7", true));
    // The raw bytes are kept so the end of the test can show that no call wrote the file.
    const std::string before = TestSupport::readFileBytes(file);

    // The list starts non-empty to show that listIdFromPath replaces its contents rather than
    // appending; a missing file also succeeds and gives an empty list.
    std::list<int> ids{99};
    EXPECT_TRUE(Repository::listIdFromPath(file, ids));
    EXPECT_EQ(ids, (std::list<int>{3, 7}));
    EXPECT_TRUE(Repository::listIdFromPath(dir.path() + "/absent.conf", ids));
    EXPECT_TRUE(ids.empty());

    Repository repo;
    // Loading section repo_3 binds the id 3 and restores the option written with the secret flag.
    ASSERT_TRUE(repo.loadFromPath(file, 3));
    EXPECT_EQ(repo.getId(), 3);
    EXPECT_EQ(repo.getName(), "usb");
    EXPECT_TRUE(repo.isLocalRepo());
    EXPECT_EQ(repo.getOptions().optSecret(Repository::SZK_REMOTE_SECRET), "pw");
    // The printed JSON equals the writer's own JSON text, so loading adds and drops no option.
    EXPECT_EQ(printed(repo), "<repo_3=" + writer.optToJsonString() + ">");
    Repository copy(repo);
    EXPECT_EQ(copy.getId(), 3) << "a copy keeps the binding";

    // The configuration file is never written: every writer fails at the lock.
    TestSupport::LogTail log;
    // save, remove and the copy's save are all expected to fail while opening the lock token; the
    // checks on the log tail name each failing step.
    repo.setName("renamed");
    EXPECT_FALSE(repo.save());
    EXPECT_FALSE(repo.remove());
    EXPECT_FALSE(copy.save());
    EXPECT_EQ(TestSupport::readFileBytes(file), before);
    EXPECT_TRUE(log.has("lock: open lock token failed.")) << log.mine();
    EXPECT_TRUE(log.has("[err] backup/repository.cpp:")) << log.mine();
    EXPECT_TRUE(log.has("repo.save")) << log.mine();
    EXPECT_TRUE(log.has("repo.remove [3] failed ")) << log.mine();

    Repository fresh;
    // create is expected to fail the same way, make no file at SZF_BACKUP_CONFIG, and leave the
    // name empty rather than set to the requested one.
    EXPECT_FALSE(fresh.create("new"));
    EXPECT_NE(access(SZF_BACKUP_CONFIG, F_OK), 0) << "create must not make the configuration file";
    EXPECT_EQ(fresh.getName(), "");

    TestSupport::LogTail loads;
    Repository other;
    // Id 0 is refused and logged as an error, while an id with no matching section is logged only
    // at debug level; neither call touches the file.
    EXPECT_FALSE(other.loadFromPath(file, 0));
    EXPECT_TRUE(loads.has("[err] backup/repository.cpp:")) << loads.mine();
    EXPECT_TRUE(loads.has("repo.load: invalid repo_id")) << loads.mine();
    EXPECT_FALSE(other.loadFromPath(file, 5));
    EXPECT_TRUE(loads.has("[debug] backup/repository.cpp:")) << loads.mine();
    EXPECT_TRUE(loads.has("repo.load [5] from [" + file + "] failed")) << loads.mine();
    EXPECT_EQ(TestSupport::readFileBytes(file), before);
}

TEST(RepositoryPredicates, KindTable)
{
    struct Case {
        const char* target;
        const char* trans;
        bool browseLocal, local, network, rsync, openStack, vevaDuvor, cloud, hidrive, multiVersion;
    };
    // Each row gives a target type, a transfer type and the expected value of every predicate.
    // Local depends on both values: image_local counts only with the image target and local only
    // with share. A capital letter in the target type clears every flag. A capital in the transfer
    // type still leaves isMultiVersion true, since with the image target it holds whatever the
    // transfer type.
    const Case cases[] = {
        {"image", "browse_local", true, false, false, false, false, false, false, false, true},
        {"cloud_image", "vevaduvor_swift", false, false, false, false, true, true, true, false, true},
        {"cloud_image", "browse_local", true, false, false, false, false, false, true, false, true},
        {"image", "image_local", false, true, false, false, false, false, false, false, true},
        {"share", "local", false, true, false, false, false, false, false, false, false},
        {"share", "image_local", false, false, false, false, false, false, false, false, false},
        {"image", "image_remote", false, false, true, false, false, false, false, false, true},
        {"share", "rsync", false, false, false, true, false, false, false, false, false},
        {"share", "rsync_ds", false, false, false, true, false, false, false, false, false},
        {"cloud", "openstack_swift", false, false, false, false, true, false, true, false, false},
        {"cloud", "swift_provider_3", false, false, false, false, true, false, true, false, false},
        {"cloud", "hidrive", false, false, false, false, false, false, true, true, false},
        {"Image", "browse_local", false, false, false, false, false, false, false, false, false},
        {"image", "Browse_local", false, false, false, false, false, false, false, false, true},
        {"", "", false, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        Repository repo;
        // An empty text leaves the option unset rather than setting an empty value.
        if (*c.target) {
            repo.setTargetType(c.target);
        }
        if (*c.trans) {
            repo.setTransferType(c.trans);
        }
        const std::string what = std::string(c.target) + "/" + c.trans;
        EXPECT_EQ(repo.isBrowseLocalRepo(), c.browseLocal) << what;
        EXPECT_EQ(repo.isLocalRepo(), c.local) << what;
        EXPECT_EQ(repo.isNetworkRepo(), c.network) << what;
        EXPECT_EQ(repo.isRsyncRepo(), c.rsync) << what;
        EXPECT_EQ(repo.isOpenStackCompatibleRepo(), c.openStack) << what;
        EXPECT_EQ(repo.isVevaDuvorRepo(), c.vevaDuvor) << what;
        EXPECT_EQ(repo.isCloudRepo(), c.cloud) << what;
        EXPECT_EQ(repo.isHidriveRepo(), c.hidrive) << what;
        EXPECT_EQ(repo.isMultiVersion(), c.multiVersion) << what;
    }
}

TEST(RepositoryPredicates, DamagedTypeValuesReadAsEmpty)
{
    Repository repo;
    // target_type holds an object and trans_type an array, and both read as empty strings, while
    // the numeric name reads as the text 7.
    repo.loadFromJsonString(R"({"target_type":{"x":1},"trans_type":["browse_local"],"name":7})");
    EXPECT_EQ(repo.getTargetType(), "");
    EXPECT_EQ(repo.getTransferType(), "");
    EXPECT_EQ(repo.getName(), "7") << "numbers read as text";
    EXPECT_FALSE(repo.isBrowseLocalRepo());
    EXPECT_FALSE(repo.isMultiVersion());
}

TEST(RepositoryPredicates, PatchTable)
{
    struct Case { const char* patchJson; bool has; };
    // The patch option counts only as a JSON array holding the exact string. A plain string, an
    // object, a case change, a trailing space, and an array with a non-string element before the
    // match all give false.
    const Case cases[] = {
        {nullptr, false},
        {R"(["500as404"])", true},
        {R"(["other","500as404"])", true},
        {R"(["500AS404"])", false},
        {R"(["500as404 "])", false},
        {R"([])", false},
        {R"("500as404")", false},
        {R"({"a":"500as404"})", false},
        {R"([{"a":1},"500as404"])", false},
    };
    for (const Case& c : cases) {
        Repository repo;
        // nullptr leaves the patch option absent altogether.
        if (c.patchJson) {
            repo.loadFromJsonString(std::string("{\"patch\":") + c.patchJson + "}");
        }
        EXPECT_EQ(repo.hasPatch(Repository::SZV_PATCH_500_AS_404), c.has) << (c.patchJson ? c.patchJson : "absent");
    }
}

TEST(RepositoryPredicates, UserConfigurableKeys)
{
    // Every key expected to be user configurable. The second list checks that type keys, path
    // keys, a case change, the empty key and patch are all refused.
    const char* configurable[] = {
        "name", "remote_ip", "remote_addr", "remote_port", "remote_encrypt_connect", "remote_encrypt_port",
        "remote_user", "remote_pass", "remote_tenant_id", "remote_tenant_name", "remote_domain_id",
        "remote_domain_name", "remote_auth_version", "remote_key", "remote_secret", "remote_ssl_verify_cert",
        "remote_ssl_hw_crypto", "remote_ssl_cert_fingerprint", "remote_refresh_token", "remote_access_token",
    };
    for (const char* key : configurable) {
        EXPECT_TRUE(Repository::isUserConfigable(key)) << key;
    }
    for (const char* key : {"target_type", "trans_type", "remote_abs_path", "cloud_cache", "Name", "", "patch"}) {
        EXPECT_FALSE(Repository::isUserConfigable(key)) << key;
    }
}
