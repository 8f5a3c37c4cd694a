// Cloud copies through the handles against the portal stand-in and the test
// Swift on loopback (the swift-labelled CTest fixture starts the store; the
// cases are disabled in the plain run). Writer-made targets go into the store
// through the test uploader; the stand-in passes the storage log-in on to it.
// What a copy fetches into the cloud cache before it restores: the share
// databases always, the key files only for encrypted data, and only when the
// cache lacks them; a wrong password restores nothing. A folder and a file
// are copied through vantry byte for byte with their times. A file whose row
// of the share's list is damage reads as a local copy reads it; a copy from a
// share whose file list the store lacks names that list. Each damage a copy
// meets ends as the disk's copy of the same target ends
// (cloud_damage_swift_test.cpp).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "cloud_swift_fixture.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/backup_version.h"
#include "desktop/api/copy_progress.h"
#include "desktop/api/copy_texts.h"
#include "managers/file_manager_vevaduvor.h"
#include "managers/restore_tree.h"
#include "recording_sink.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/writer_sqlite.h"
#include "support_qt/print_qstring.h"
#include "transfer/swift_settings.h"

using namespace OVRE::Backup;
using namespace TestSupport;
using TransferTest::swiftSettings;
namespace fs = std::filesystem;

namespace ApiTest {
namespace {

using Sink = RecordingSink;

TEST_F(CloudSwift, DISABLED_APlainCopyFetchesTheShareDatabasesAndNoKeyFile)
{
    const std::string id = storeTarget("plain", false);
    BackupTarget target;
    BackupVersion version = openedVersion(target, id, QString());
    BackupFile file = entry(version, QStringLiteral("docs"), QStringLiteral("report.txt"));
    Sink sink;
    file.copy(QString::fromStdString(dest), false, &sink);
    EXPECT_TRUE(sink.errors.isEmpty()) << sink.errors.join("; ").toStdString();
    EXPECT_EQ(sink.closes, 1);
    EXPECT_TRUE(readFileBytes(dest + "/report.txt") == readFileBytes(source + "/report.txt"));
    EXPECT_TRUE(pathExists(cacheTarget(id) + "/Config/@Share/docs/1.db")) << "fetched for the restore";
    EXPECT_FALSE(pathExists(cacheTarget(id) + "/Config/encKeys"));
    EXPECT_FALSE(pathExists(cacheTarget(id) + "/Config/public.pem"));

    // The cache image it fetched is what the cloud-cache manager reads.
    FileManagerVevaDuvor fm(version.getRepo(), id, "1");
    ASSERT_TRUE(fm.isValid());
    FileInfo info;
    ASSERT_TRUE(fm.stat("docs/sub/inner.bin", info)) << lastError();
    EXPECT_TRUE(info.isRegType());
    EXPECT_EQ(info.getSize(), 100000);
    std::list<FileInfo> entries;
    long long total = 0;
    EXPECT_FALSE(fm.listDirEx("docs", FileManager::ListOptions(), entries, total));
    EXPECT_EQ(lastError(), ERR_NOT_SUPPORT) << "cloud listings go through the portal";
}

TEST_F(CloudSwift, DISABLED_AnEncryptedCopyFetchesTheKeysOnceAndAWrongPasswordRestoresNothing)
{
    const std::string id = storeTarget("enc", true);
    BackupTarget target;
    BackupVersion version = openedVersion(target, id, QStringLiteral("Blue-Kettle-42"));
    BackupFile file = entry(version, QStringLiteral("docs"), QStringLiteral("report.txt"));
    const std::string config = cacheTarget(id) + "/Config";

    // The session's password no longer opens the keys: nothing is restored.
    BackupFile wrong = file;
    SessionInfo session = version.getSessionInfo();
    ASSERT_EQ(session.password, "Blue-Kettle-42");
    session.password = "Red-Kettle-42";
    wrong.setSessionInfo(session);
    Sink refused;
    wrong.copy(QString::fromStdString(dest), false, &refused);
    EXPECT_EQ(refused.closes, 0);
    EXPECT_EQ(refused.errors, QStringList{errorText(ERR_PASSWORD_INVALID)});
    EXPECT_TRUE(listTree(dest).empty());
    // The key files stay, at their final names only.
    EXPECT_EQ(readFileBytes(config + "/encKeys"), readFileBytes(home.path() + "/repo/" + id + "/Config/encKeys"));
    EXPECT_EQ(readFileBytes(config + "/public.pem"),
              readFileBytes(home.path() + "/repo/" + id + "/Config/public.pem"));
    for (const std::string& name : listTree(config)) {
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }

    // A key file in the cache is used as it is; a missing one is fetched.
    ManagerTest::setMtime(config + "/encKeys", 1000000000);
    ASSERT_EQ(unlink((config + "/public.pem").c_str()), 0);
    Sink again;
    wrong.copy(QString::fromStdString(dest), false, &again);
    EXPECT_EQ(again.errors, QStringList{errorText(ERR_PASSWORD_INVALID)});
    EXPECT_EQ(mtimeOf(config + "/encKeys"), 1000000000);
    EXPECT_TRUE(pathExists(config + "/public.pem"));

    // The right password unlocks the keys and the restore runs.
    FileManagerVevaDuvor fm(version.getRepo(), id, "1");
    Task task;
    task.setTargetId(id);
    task.setName("VWK_" + id);
    task.setUniKey(version.getBkpInfo().uniKey);
    task.setDataEnc(true);
    ASSERT_TRUE(fm.setTransferOption(task));
    FileManager::RecvOptions options;
    setError(ERR_NONE);
    fm.setDataEnc(true);
    ASSERT_TRUE(fm.recvEx("docs/report.txt", dest, options, version.getBkpInfo().uniKey, "Blue-Kettle-42"))
        << lastError();
    EXPECT_TRUE(readFileBytes(dest + "/report.txt") == readFileBytes(source + "/report.txt"));
}

TEST_F(CloudSwift, DISABLED_AFolderAndAFileAreCopiedByteForByteWithTheirTimes)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const std::string id = storeTarget(encrypted ? "e2e-enc" : "e2e-plain", encrypted);
        BackupTarget target;
        BackupVersion version = openedVersion(target, id, encrypted ? QStringLiteral("Blue-Kettle-42") : QString());
        const std::string to = dest + "/" + id;
        makeDirs(to);
        Sink folderSink;
        entry(version, QStringLiteral("docs"), QStringLiteral("sub"))
            .copy(QString::fromStdString(to), false, &folderSink);
        EXPECT_TRUE(folderSink.errors.isEmpty()) << folderSink.errors.join("; ").toStdString();
        EXPECT_EQ(folderSink.closes, 1);
        ManagerTest::expectSameTree(source + "/sub", to + "/sub", true);
        Sink fileSink;
        entry(version, QStringLiteral("docs"), QStringLiteral("big.bin"))
            .copy(QString::fromStdString(to), false, &fileSink);
        EXPECT_EQ(fileSink.closes, 1);
        EXPECT_TRUE(readFileBytes(to + "/big.bin") == readFileBytes(source + "/big.bin"));
        EXPECT_EQ(mtimeOf(to + "/big.bin"), mtimeOf(source + "/big.bin"));
    }
}

// What a reader left in the cache's Control folder: every fetch keeps the
// writer's folder and the lock there, and nothing else outlives it.
std::vector<std::string> controlLeftovers(const std::string& control)
{
    std::vector<std::string> left;
    if (!pathExists(control)) {
        return left;
    }
    for (const auto& e : fs::directory_iterator(control)) {
        const std::string name = e.path().filename().string();
        if (name != "@writer" && name != "lock") {
            left.push_back(name + ": " + ::testing::PrintToString(listTree(e.path().string())));
        }
    }
    return left;
}

TEST_F(CloudSwift, DISABLED_ACopyOrABrowseThatFailsBeforeTheRestoreLeavesNoReaderInTheCache)
{
    const struct {
        const char* name;
        const char* kind;
        QString storageKey;  // empty: the store's own
        bool removed;        // the target's objects are gone from the container
    } cases[] = {
        {"bad storage key", "badkey", QStringLiteral("not-the-key"), false},
        {"target missing from the container", "gone", QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = storeTarget(c.kind, false);
        if (c.removed) {
            ASSERT_EQ(removeFromStore(id), 0);
        }
        BackupTarget target;
        BackupVersion version = openedVersion(target, id, QString(), c.storageKey);
        const std::string control = cacheTarget(id) + "/Control";

        // A copy: it fails while it fetches what the restore needs.
        Sink sink;
        entry(version, QStringLiteral("docs"), QStringLiteral("report.txt"))
            .copy(QString::fromStdString(dest), false, &sink);
        EXPECT_EQ(sink.closes, 0);
        EXPECT_EQ(sink.errors.size(), 1);
        EXPECT_TRUE(listTree(dest).empty());
        EXPECT_EQ(controlLeftovers(control), std::vector<std::string>());

        // A browse of the cache image through the cloud-cache manager, on a
        // Control folder as a fresh cache has none.
        TempDir::removeTree(control);
        FileManagerVevaDuvor fm(version.getRepo(), id, "1");
        ASSERT_TRUE(fm.isValid());
        FileInfo info;
        EXPECT_FALSE(fm.stat("docs/sub/inner.bin", info));
        EXPECT_EQ(controlLeftovers(control), std::vector<std::string>());
    }
}

TEST_F(CloudSwift, DISABLED_ARestoreCacheFolderGoneIsALocalErrorNamedInTheMessage)
{
    const std::string id = storeTarget("cachegone", false);
    BackupTarget target;
    BackupVersion version = openedVersion(target, id, QString());
    // The folder of the restore cache that the buckets of a small target go
    // to leads to a folder removed meanwhile: the worker cannot write them.
    const std::string restoreCache = cacheTarget(id) + "/.restore_dir/XXbatXXX";
    const std::string gone = home.path() + "/gone";
    makeDirs(restoreCache);
    ASSERT_EQ(chmod(restoreCache.c_str(), 0700), 0);
    makeDirs(gone);
    ASSERT_EQ(symlink(gone.c_str(), (restoreCache + "/0").c_str()), 0);
    TempDir::removeTree(gone);

    Sink sink;
    entry(version, QStringLiteral("docs"), QStringLiteral("report.txt"))
        .copy(QString::fromStdString(dest), false, &sink);
    EXPECT_EQ(sink.closes, 0);
    ASSERT_EQ(sink.errors.size(), 1);
    const QString named = errorText(ERR_NOT_EXIST) + "<br>" + QString::fromStdString(restoreCache + "/0/");
    EXPECT_TRUE(sink.errors.front().startsWith(named)) << sink.errors.front().toStdString();
    EXPECT_EQ(sink.codes, std::vector<ErrorCode>{ERR_NOT_EXIST}) << "a local failure, never damaged data";
    EXPECT_TRUE(listTree(dest).empty());
}

// A share whose rows name a file of no entry type and a file twice.
TargetLayout damagedRows()
{
    EntryLayout typeless = EntryLayout::file("x/typeless.txt", "typeless\n");
    typeless.storedMode = 0;
    EntryLayout everyType = EntryLayout::file("x/everytype.txt", "every type\n");
    everyType.storedMode = 0170644;
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::folder("x"), EntryLayout::file("x/good.txt", "good bytes"),
                                           typeless, everyType, EntryLayout::file("x/twice.txt", "twice\n")})};
    t.versions = {v};
    return t;
}

// The same target copied from the disk and from the cloud, one damaged file
// at a time: the same message and code.
TEST_F(CloudSwift, DISABLED_AFileWhoseRowIsDamageIsNamedAsALocalCopyNamesIt)
{
    const std::string id = storeLayout("rows", damagedRows(), [](const std::string& folder) {
        WriterSqlite::Db(folder + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing)
            .exec("INSERT INTO version_list SELECT * FROM version_list WHERE file_name = 'twice.txt';");
    });
    BackupTarget local;
    ASSERT_TRUE(local.open(QString::fromStdString(home.path() + "/repo/" + id)));
    QList<BackupVersion> localVersions;
    ASSERT_TRUE(local.listVersionList(ListVersionFilter(), localVersions));
    ASSERT_FALSE(localVersions.isEmpty());
    BackupTarget cloud;
    BackupVersion cloudVersion = openedVersion(cloud, id, QString());
    for (const char* name : {"typeless.txt", "everytype.txt", "twice.txt"}) {
        SCOPED_TRACE(name);
        Sink sinks[2];
        for (int road = 0; road < 2; ++road) {
            const std::string to = dest + "/" + name + (road == 0 ? ".local" : ".cloud");
            makeDirs(to);
            BackupFile file = road == 0 ? entry(localVersions.front(), QStringLiteral("docs/x"), name)
                                        : entry(cloudVersion, QStringLiteral("docs/x"), name);
            file.copy(QString::fromStdString(to), false, &sinks[road]);
            EXPECT_TRUE(listTree(to).empty()) << "nothing under a final or temporary name";
        }
        // Nothing was copied: the damage and the entry, never "partially copied".
        EXPECT_EQ(sinks[0].errors, QStringList{errorText(ERR_TARGET_BROKEN) + "<br>docs/x/" + name});
        EXPECT_EQ(sinks[1].errors, sinks[0].errors);
        EXPECT_EQ(sinks[1].codes, sinks[0].codes);
        EXPECT_EQ(sinks[1].closes, 0);
    }
}

// The store lacks the share's file list, or lists it and answers 404: the
// target is damaged, and the copy names the list by its place in the
// cloud's target.
TEST_F(CloudSwift, DISABLED_ACopyFromAShareWhoseListTheStoreLacksNamesTheList)
{
    const std::string list = "Config/@Share/docs/1.db";
    const struct {
        const char* kind;
        const char* how;
        int (*lose)(const std::string& object);
    } ways[] = {
        {"nolist-404", "listed but answering 404", &CloudSwift::loseData},
        {"nolist-gone", "gone from the store", &CloudSwift::deleteObject},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        const std::string id = storeTarget(way.kind, false);
        ASSERT_EQ(way.lose(id + "/" + list + "." + std::to_string(kCommitted)), 0);
        BackupTarget target;
        BackupVersion version = openedVersion(target, id, QString());
        for (const char* name : {"report.txt", "sub"}) {
            SCOPED_TRACE(name);
            Sink sink;
            entry(version, QStringLiteral("docs"), name).copy(QString::fromStdString(dest), false, &sink);
            EXPECT_EQ(sink.errors,
                      QStringList{errorText(ERR_TARGET_BROKEN) + "<br>" + QString::fromStdString(id + "/" + list)});
            EXPECT_EQ(sink.codes, std::vector<ErrorCode>{ERR_TARGET_BROKEN});
            EXPECT_EQ(sink.closes, 0);
            EXPECT_TRUE(listTree(dest).empty());
        }
    }
}

}  // namespace
}  // namespace ApiTest
