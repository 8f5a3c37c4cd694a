// Reading a target folder made by the test-image writer: the information store
// into a BkpInfo, and the store with the task configuration into a TargetProperty.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <list>
#include <string>

#include "backup/backup_info_db.h"
#include "backup/target_manager.h"
#include "base/error_code.h"
#include "base/option_map.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

namespace {

// Expected user name for a uid: the passwd entry's name, or the uid as decimal text when there is
// no entry.
std::string userNameOf(uid_t uid)
{
    struct passwd* pw = getpwuid(uid);
    return pw ? pw->pw_name : std::to_string(uid);
}

// Each test writes target folders under dir_/repo through writer_. write returns the folder path
// of the target it just wrote.
class TargetFolderTest : public ::testing::Test {
protected:
    // dir_ is declared before writer_, so it is constructed first and its path exists when writer_
    // is built from it.
    TargetFolderTest() : writer_(dir_.path() + "/repo") {}

    std::string write(const TestSupport::TargetLayout& target) { return writer_.writeTarget(target); }

    // A filled record, so a test sees that a failure leaves it alone.
    static BkpInfo sentinelInfo()
    {
        // Every field here differs from what a written target holds, so a failed read that changed
        // any of them would be caught.
        BkpInfo info;
        info.targetId = "kept-id";
        info.linkKey = "old-link";
        info.bkpType = "old-type";
        info.uid = 4242;
        info.dataEnc = true;
        info.hostName = "old-host";
        return info;
    }

    static void expectSentinel(const BkpInfo& info, const std::string& what)
    {
        EXPECT_EQ(info.linkKey, "old-link") << what;
        EXPECT_EQ(info.bkpType, "old-type") << what;
        EXPECT_EQ(info.uid, 4242u) << what;
        EXPECT_TRUE(info.dataEnc) << what;
        EXPECT_EQ(info.hostName, "old-host") << what;
    }

    TestSupport::TempDir dir_;
    TestSupport::ImageWriter writer_;
};

}  // namespace

TEST_F(TargetFolderTest, InformationOfAWrittenTarget)
{
    TestSupport::TargetLayout target;
    target.encrypted = true;
    target.compressed = false;
    target.bkpInfo.bkpVersion = "3.0.0-2058";
    target.bkpInfo.hostName = "nas";
    target.bkpInfo.enableXattr = true;
    const std::string folder = write(target);

    BkpInfo info = sentinelInfo();
    // An error is set beforehand, to show that a leftover error state does not make the read fail.
    setError(ERR_GENERAL, "earlier", "/x");
    ASSERT_TRUE(TargetManager::getBkpInfoFromPath(folder, info));
    EXPECT_EQ(info.targetId, "kept-id") << "the target id is not read from the folder";
    EXPECT_EQ(info.linkKey, target.linkKey);
    EXPECT_EQ(info.uniKey, target.uniKey);
    EXPECT_EQ(info.bkpType, "image");
    EXPECT_EQ(info.bkpVersion, "3.0.0-2058");
    EXPECT_EQ(info.formatType, "image");
    // The writer runs in this process, so the recorded owner is the effective uid.
    EXPECT_EQ(info.uid, geteuid());
    EXPECT_EQ(info.userName, userNameOf(geteuid()));
    EXPECT_TRUE(info.multiVersion);
    EXPECT_TRUE(info.dataEnc);
    EXPECT_FALSE(info.dataComp);
    EXPECT_TRUE(info.enableXattr);
    // The stored "nas" is not taken, and the sentinel "old-host" is cleared to an empty string
    // rather than kept.
    EXPECT_EQ(info.hostName, "") << "the store's host name is not taken";
}

TEST_F(TargetFolderTest, StoreValueTable)
{
    struct Case {
        const char* what;
        std::function<void(TestSupport::BkpInfoLayout&)> edit;
        const char* formatType;
        const char* bkpType;
        bool multiVersion, dataEnc, dataComp, enableXattr;
    };
    using Layout = TestSupport::BkpInfoLayout;
    // The cases show how values are read. Missing or empty type keys read as format "single" and
    // type "cloudbkp". multiVersion is false only for the "single" format. Only the exact text "T"
    // counts as true, so "t", "TRUE" and "T " with a trailing space do not. A missing dataEnc,
    // dataComp or enableXattr key reads as false, even though the layout's default dataComp is
    // true.
    const Case cases[] = {
        {"types absent", [](Layout& s) { s.omit = {"formatType", "bkpType"}; }, "single", "cloudbkp", false, false, true,
         false},
        {"types empty", [](Layout& s) { s.values = {{"formatType", ""}, {"bkpType", ""}}; }, "single", "cloudbkp", false,
         false, true, false},
        {"cloud image", [](Layout& s) { s.formatType = "cloud_image"; s.bkpType = "cloud"; }, "cloud_image", "cloud",
         true, false, true, false},
        {"single", [](Layout& s) { s.formatType = "single"; s.bkpType = "localbkp"; }, "single", "localbkp", false, false,
         true, false},
        {"enc lower t", [](Layout& s) { s.values = {{"dataEnc", "t"}}; }, "image", "image", true, false, true, false},
        {"enc TRUE", [](Layout& s) { s.values = {{"dataEnc", "TRUE"}, {"dataComp", "T "}}; }, "image", "image", true,
         false, false, false},
        {"enc T", [](Layout& s) { s.values = {{"dataEnc", "T"}}; }, "image", "image", true, true, true, false},
        {"no xattr key", [](Layout& s) { s.omit = {"enableXattr"}; }, "image", "image", true, false, true, false},
        {"xattr T", [](Layout& s) { s.enableXattr = true; }, "image", "image", true, false, true, true},
        {"flags absent", [](Layout& s) { s.omit = {"dataEnc", "dataComp"}; }, "image", "image", true, false, false,
         false},
    };
    for (const Case& c : cases) {
        TestSupport::TargetLayout target;
        // Pointer subtraction gives the case's index, so each case writes its own target folder.
        target.id = std::string("t") + std::to_string(&c - cases);
        c.edit(target.bkpInfo);
        const std::string folder = write(target);
        BkpInfo info;
        ASSERT_TRUE(TargetManager::getBkpInfoFromPath(folder, info)) << c.what;
        EXPECT_EQ(info.formatType, c.formatType) << c.what;
        EXPECT_EQ(info.bkpType, c.bkpType) << c.what;
        EXPECT_EQ(info.multiVersion, c.multiVersion) << c.what;
        EXPECT_EQ(info.dataEnc, c.dataEnc) << c.what;
        EXPECT_EQ(info.dataComp, c.dataComp) << c.what;
        EXPECT_EQ(info.enableXattr, c.enableXattr) << c.what;
    }
}

TEST_F(TargetFolderTest, MissingAndBrokenTargets)
{
    TestSupport::TargetLayout noStore;
    noStore.id = "nostore";
    noStore.bkpInfo.present = false;
    const std::string noStoreFolder = write(noStore);

    TestSupport::TargetLayout flipped;
    flipped.id = "flipped";
    const std::string flippedFolder = write(flipped);
    // Overwriting the first 16 bytes destroys the SQLite file header, so the store no longer opens
    // as a database.
    for (off_t offset = 0; offset < 16; ++offset) {
        TestSupport::flipByte(flippedFolder + "/ovrebkpinfo.db", offset);
    }

    TestSupport::TargetLayout noTables;
    noTables.id = "notables";
    const std::string noTablesFolder = write(noTables);
    // A zero-byte store has no tables, so reading the version fails.
    TestSupport::writeFileBytes(noTablesFolder + "/ovrebkpinfo.db", "");

    TestSupport::TargetLayout storeIsFolder;
    storeIsFolder.id = "storefolder";
    storeIsFolder.bkpInfo.present = false;
    const std::string storeIsFolderPath = write(storeIsFolder);
    TestSupport::makeDirs(storeIsFolderPath + "/ovrebkpinfo.db");

    const std::string plainFile = dir_.path() + "/plain";
    TestSupport::writeFileBytes(plainFile, "x");

    struct Case { const char* what; std::string folder; ErrorCode code; std::string logText; };
    // Only a path that does not exist gives ERR_TARGET_NOT_EXIST, even an empty path. Every other
    // damage gives ERR_TARGET_BROKEN. Each failure is logged at debug level with the expected
    // text.
    const Case cases[] = {
        {"no folder", dir_.path() + "/repo/absent", ERR_TARGET_NOT_EXIST, "lstat ["},
        {"empty path", "", ERR_TARGET_NOT_EXIST, "lstat []"},
        {"no store", noStoreFolder, ERR_TARGET_BROKEN, "ovrebkpinfo.db [" + noStoreFolder + "/ovrebkpinfo.db] access failed"},
        {"not a database", flippedFolder, ERR_TARGET_BROKEN, "getBKPVersion failed"},
        {"no tables", noTablesFolder, ERR_TARGET_BROKEN, "getBKPVersion failed"},
        {"store is a folder", storeIsFolderPath, ERR_TARGET_BROKEN, "open ovrebkpinfo.db ["},
        {"folder is a file", plainFile, ERR_TARGET_BROKEN, "access failed"},
    };
    for (const Case& c : cases) {
        BkpInfo info = sentinelInfo();
        TestSupport::LogTail log;
        EXPECT_FALSE(TargetManager::getBkpInfoFromPath(c.folder, info)) << c.what;
        EXPECT_EQ(getError(), c.code) << c.what;
        EXPECT_TRUE(log.has("[debug] backup/target_manager.cpp:")) << c.what << ": " << log.mine();
        EXPECT_TRUE(log.has(c.logText)) << c.what << ": " << log.mine();
        // On every failure, both the info record and the property must keep their earlier
        // contents.
        expectSentinel(info, c.what);

        TargetProperty property;
        property.name = "kept";
        EXPECT_FALSE(TargetManager::getTargetPropertyFromPath(c.folder, property)) << c.what;
        EXPECT_EQ(getError(), c.code) << c.what;
        EXPECT_EQ(property.name, "kept") << c.what;
    }
}

TEST_F(TargetFolderTest, UnreadableTargetsAsAPlainUser)
{
    // The repository is the plain user's to walk; each target hides its store in another way.
    TestSupport::handToNobody(dir_.path());
    TestSupport::handToNobody(dir_.path() + "/repo");

    TestSupport::TargetLayout closedFolder;
    closedFolder.id = "closedfolder";
    const std::string closedFolderPath = write(closedFolder);
    ASSERT_EQ(chmod(closedFolderPath.c_str(), 0700), 0);

    TestSupport::TargetLayout closedStore;
    closedStore.id = "closedstore";
    const std::string closedStorePath = write(closedStore);
    ASSERT_EQ(chmod((closedStorePath + "/ovrebkpinfo.db").c_str(), 0), 0);

    TestSupport::TargetLayout closedRepo;
    closedRepo.id = "inner";
    TestSupport::ImageWriter innerWriter(dir_.path() + "/closedrepo");
    const std::string innerPath = innerWriter.writeTarget(closedRepo);
    // Mode 0 on the enclosing repository bars the path to a target that is itself intact.
    ASSERT_EQ(chmod((dir_.path() + "/closedrepo").c_str(), 0), 0);

    if (geteuid() != 0) {
        ASSERT_EQ(chmod(closedFolderPath.c_str(), 0), 0);
    }

    // Failures are collected as text and returned, so the single EXPECT below reports all of them
    // together. All three barred targets must give ERR_TARGET_PERMISSION and leave the record
    // unchanged.
    const std::string failure = TestSupport::runAsNobody([&]() -> std::string {
        std::string failures;
        for (const std::string& folder : {closedFolderPath, closedStorePath, innerPath}) {
            BkpInfo info = sentinelInfo();
            if (TargetManager::getBkpInfoFromPath(folder, info)) {
                failures += "read " + folder + "; ";
                continue;
            }
            if (getError() != ERR_TARGET_PERMISSION) {
                failures += folder + " gave " + std::to_string(getError()) + "; ";
            }
            if (info.linkKey != "old-link") {
                failures += folder + " changed the record; ";
            }
            TargetProperty property;
            if (TargetManager::getTargetPropertyFromPath(folder, property) || getError() != ERR_TARGET_PERMISSION) {
                failures += folder + " property gave " + std::to_string(getError()) + "; ";
            }
        }
        return failures;
    });
    EXPECT_EQ(failure, "");
    // This restores access to closedrepo, which was left at mode 0. Without it, a non-root process
    // could not delete the entries inside.
    chmod((dir_.path() + "/closedrepo").c_str(), 0755);
}

TEST_F(TargetFolderTest, PropertiesWithTheTaskConfiguration)
{
    TestSupport::TargetLayout target;
    target.name = "daily";
    target.task.ip = "10.0.0.7";
    target.task.hostName = "office-nas";
    target.task.backupFolders = std::vector<std::string>{"/photo", "music", "/"};
    target.task.backupApps = std::vector<std::string>{"/app1", "app2"};
    target.task.enableThumb = true;
    target.bkpInfo.bkpVersion = "3.0.0-2058";
    const std::string folder = write(target);

    TargetProperty property;
    property.targetId = "stale";
    ASSERT_TRUE(TargetManager::getTargetPropertyFromPath(folder, property));
    // targetId is cleared to an empty string, not left as "stale".
    EXPECT_EQ(property.targetId, "") << "a local folder carries no target id";
    EXPECT_EQ(property.linkKey, target.linkKey);
    EXPECT_EQ(property.uniKey, target.uniKey);
    EXPECT_EQ(property.name, "daily");
    EXPECT_EQ(property.ip, "10.0.0.7");
    EXPECT_EQ(property.hostName, "office-nas");
    // Each folder loses its leading slash, and the folders are joined with ", ". The root "/"
    // becomes an empty item, which leaves the trailing ", ".
    EXPECT_EQ(property.backupFolders, "photo, music, ");
    EXPECT_EQ(property.backupApps, "app1, app2");
    EXPECT_EQ(property.bkpType, "image");
    EXPECT_EQ(property.bkpVersion, "3.0.0-2058");
    EXPECT_EQ(property.formatType, "image");
    EXPECT_EQ(property.uid, geteuid());
    EXPECT_EQ(property.userName, userNameOf(geteuid()));
    EXPECT_TRUE(property.enableThumb);
    EXPECT_TRUE(property.multiVersion);
    EXPECT_FALSE(property.dataEnc);
    EXPECT_TRUE(property.dataComp);
    EXPECT_FALSE(property.enableXattr);

    OptionMap config;
    ASSERT_TRUE(TargetManager::getTargetConfigFromPath(folder, config));
    // The loaded configuration holds the target's folder id as target_dir, under the section
    // task_config.
    EXPECT_EQ(config.optString("target_dir"), target.id);
    EXPECT_EQ(config.optSectionGetName(), "task_config");
}

TEST_F(TargetFolderTest, IncompleteTaskConfigurationIsOnlyLogged)
{
    using Layout = TestSupport::TaskConfigLayout;
    struct Case {
        const char* what;
        std::function<void(Layout&)> edit;
        const char* name;
        const char* folders;
        const char* apps;
        const char* logText;
    };
    // A missing key stops reading at that point without failing the call. In "no folders", the
    // apps that were written are never read. A missing file or a different section gives an empty
    // name. A value that is not JSON, and an omitted name, read as empty and produce no failure
    // log.
    const Case cases[] = {
        {"no apps", [](Layout& s) { s.backupFolders = std::vector<std::string>{"/a"}; }, "task1", "a", "",
         "get backup_apps failed"},
        {"no folders", [](Layout& s) { s.omit = {"backup_folders"}; s.backupApps = std::vector<std::string>{"x"}; },
         "task1", "", "", "get backup_folders failed"},
        {"no file", [](Layout& s) { s.present = false; }, "", "", "", "load _Ovre_TaskConfig ["},
        {"other section", [](Layout& s) { s.sectionName = "other"; }, "", "", "", "load _Ovre_TaskConfig ["},
        {"no name", [](Layout& s) { s.omit = {"name"}; s.backupFolders = std::vector<std::string>{};
                                  s.backupApps = std::vector<std::string>{}; }, "", "", "", nullptr},
        {"value not JSON", [](Layout& s) { s.extra = {{"name", "daily"}}; s.backupApps = std::vector<std::string>{}; },
         "", "", "", nullptr},
    };
    for (const Case& c : cases) {
        TestSupport::TargetLayout target;
        target.id = std::string("t") + std::to_string(&c - cases);
        c.edit(target.task);
        const std::string folder = write(target);
        TargetProperty property;
        TestSupport::LogTail log;
        ASSERT_TRUE(TargetManager::getTargetPropertyFromPath(folder, property)) << c.what;
        EXPECT_EQ(property.name, c.name) << c.what;
        EXPECT_EQ(property.backupFolders, c.folders) << c.what;
        EXPECT_EQ(property.backupApps, c.apps) << c.what;
        // Even with a partial task configuration, the store's fields such as linkKey are still
        // filled in.
        EXPECT_EQ(property.linkKey, target.linkKey) << c.what;
        EXPECT_FALSE(property.enableThumb) << c.what;
        if (c.logText) {
            EXPECT_TRUE(log.has(c.logText)) << c.what << ": " << log.mine();
            EXPECT_TRUE(log.has("failed to get property from _Ovre_TaskConfig")) << c.what << ": " << log.mine();
        } else {
            EXPECT_FALSE(log.has("failed to get property")) << c.what << ": " << log.mine();
        }
    }
}

TEST_F(TargetFolderTest, DamagedTaskConfigurationIsABrokenTarget)
{
    struct Case { const char* key; const char* value; };
    // Each value parses as JSON but has the wrong type. Unlike a value that is not JSON at all,
    // this makes the whole target broken.
    const Case cases[] = {
        {"name", R"({"a":1})"},
        {"ip", R"(["10.0.0.1"])"},
        {"host_name", R"({})"},
        {"backup_folders", R"([{"a":1}])"},
        {"backup_apps", R"([["x"]])"},
    };
    for (const Case& c : cases) {
        TestSupport::TargetLayout target;
        target.id = std::string("t") + std::to_string(&c - cases);
        // Setting backup_apps keeps the configuration otherwise complete, so the damaged key is
        // the only fault.
        target.task.backupApps = std::vector<std::string>{"app"};
        target.task.extra = {{c.key, c.value}};
        const std::string folder = write(target);

        TargetProperty property;
        property.name = "kept";
        TestSupport::LogTail log;
        EXPECT_FALSE(TargetManager::getTargetPropertyFromPath(folder, property)) << c.key;
        EXPECT_EQ(getError(), ERR_TARGET_BROKEN) << c.key;
        EXPECT_EQ(property.name, "kept") << c.key;
        EXPECT_TRUE(log.has(std::string("damaged value of [") + c.key + "] in _Ovre_TaskConfig")) << log.mine();
    }

    TestSupport::TargetLayout target;
    target.id = "iptype";
    target.task.extra = {{"ip", R"({"v4":"10.0.0.1"})"}};
    const std::string folder = write(target);
    BkpInfo info;
    info.bkpType = "kept";
    // getTargetTypeFromPath also reads the task configuration. A damaged ip makes it fail without
    // changing bkpType.
    EXPECT_FALSE(TargetManager::getTargetTypeFromPath(folder, info));
    EXPECT_EQ(getError(), ERR_TARGET_BROKEN);
    EXPECT_EQ(info.bkpType, "kept");
}

TEST_F(TargetFolderTest, BackupTypeRefinedByTheTaskConfiguration)
{
    struct Case { const char* what; const char* bkpType; const char* ip; bool taskConfig; const char* result; };
    // The task configuration only refines the type "image": it becomes netbkp with an ip, localbkp
    // with an empty ip, and netbkp when there is no configuration file. All other types pass
    // through unchanged.
    const Case cases[] = {
        {"image with ip", "image", "10.0.0.7", true, "netbkp"},
        {"image without ip", "image", "", true, "localbkp"},
        {"image without config", "image", "", false, "netbkp"},
        {"cloud stays", "cloud", "10.0.0.7", true, "cloud"},
        {"local stays", "localbkp", "", false, "localbkp"},
    };
    for (const Case& c : cases) {
        TestSupport::TargetLayout target;
        target.id = std::string("t") + std::to_string(&c - cases);
        target.bkpInfo.bkpType = c.bkpType;
        target.task.ip = c.ip;
        target.task.present = c.taskConfig;
        const std::string folder = write(target);
        BkpInfo info;
        ASSERT_TRUE(TargetManager::getTargetTypeFromPath(folder, info)) << c.what;
        EXPECT_EQ(info.bkpType, c.result) << c.what;
        EXPECT_EQ(info.linkKey, target.linkKey) << c.what;
    }

    BkpInfo info;
    info.bkpType = "kept";
    TestSupport::LogTail log;
    // A missing folder gives ERR_TARGET_NOT_EXIST, leaves bkpType as "kept", and logs the load
    // failure with the folder path.
    EXPECT_FALSE(TargetManager::getTargetTypeFromPath(dir_.path() + "/absent", info));
    EXPECT_EQ(getError(), ERR_TARGET_NOT_EXIST);
    EXPECT_EQ(info.bkpType, "kept");
    EXPECT_TRUE(log.has("load ovrebkpinfo.db [" + dir_.path() + "/absent] failed")) << log.mine();
}

TEST(MergeStringList, JoinTable)
{
    struct Case { std::list<std::string> items; const char* merged; };
    // One leading slash is removed from each item, so "//b" becomes "/b" and "/" becomes "". Items
    // are joined with ", ", and an empty list gives an empty string.
    const Case cases[] = {
        {{"/photo", "music", "/"}, "photo, music, "},
        {{}, ""},
        {{"/a"}, "a"},
        {{"", "//b"}, ", /b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(merge_string_list(c.items), c.merged);
    }
}
