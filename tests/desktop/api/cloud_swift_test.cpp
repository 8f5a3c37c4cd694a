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
// meets (an entry's own id, the list, a bucket or its index, the whole
// target) ends as the disk's copy of the same target ends, named in the
// cloud's target.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "cloud_fixture.h"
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

const int kCommitted = 5;

int runWithStore(const std::string& command)
{
    std::string env;
    for (const auto& kv : swiftSettings()) {
        env += kv.first + "='" + kv.second + "' ";
    }
    return std::system(("env " + env + command).c_str());
}

using Sink = RecordingSink;

time_t mtimeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

// The stand-in's folder pages of share "docs" from the tree on disk.
QJsonObject foldersOf(const std::string& tree)
{
    QJsonObject folders{{"docs", QJsonArray()}};
    std::map<std::string, QJsonArray> byFolder;
    byFolder["docs"];
    for (const auto& e : fs::recursive_directory_iterator(tree)) {
        const std::string rel = fs::relative(e.path(), tree).string();
        const std::string parent = fs::path(rel).parent_path().string();
        const bool folder = e.is_directory() && !e.is_symlink();
        struct stat st {};
        lstat(e.path().c_str(), &st);
        byFolder[parent.empty() ? "docs" : "docs/" + parent].append(
            QJsonObject{{"name", QString::fromStdString(e.path().filename().string())},
                        {"size", folder ? 0.0 : static_cast<double>(st.st_size)},
                        {"mtime", static_cast<double>(st.st_mtime)},
                        {"type", folder ? "Folder" : (e.is_symlink() ? "Symlink" : "File")}});
        if (folder) {
            byFolder["docs/" + rel];
        }
    }
    for (const auto& f : byFolder) {
        folders.insert(QString::fromStdString(f.first), f.second);
    }
    return folders;
}

class CloudSwift : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        ASSERT_FALSE(swiftSettings()["ST_AUTH"].empty()) << "no OVRE_SWIFT_AUTH_ENV";
        state.insert("storage_auth_url", QString::fromStdString(swiftSettings()["ST_AUTH"]));
        writeState();
        trustStandInInHelpers();
        DesktopApi::CopyTexts texts;
        texts.errorString = errorText;
        DesktopApi::setCopyTexts(texts);
        source = home.path() + "/source";
        dest = home.path() + "/dest";
        ManagerTest::makeSourceTree(source);
        makeDirs(dest);
    }

    void TearDown() override
    {
        DesktopApi::setCopyTexts(DesktopApi::CopyTexts());
        for (const std::string& id : stored) {
            removeFromStore(id);
        }
        if (hadCertFile) {
            setenv("SSL_CERT_FILE", savedCertFile.c_str(), 1);
        } else {
            unsetenv("SSL_CERT_FILE");
        }
        CloudTest::TearDown();
    }

    // Through requests, which does not raise: an object that is listed but
    // whose data is gone answers 404, and the rest must still go.
    static int removeFromStore(const std::string& id)
    {
        return runWithStore(std::string(OVRE_TEST_PYTHON) +
                            " -c \"from swiftclient import client as c; import os, requests; "
                            "from urllib.parse import quote; "
                            "k = c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                            "key=os.environ['ST_KEY']); u, t = k.get_auth(); "
                            "[requests.delete(u + '/_BACKUP_CONTAINER/' + quote(o['name']), "
                            "headers={'X-Auth-Token': t}) for o in "
                            "k.get_container('_BACKUP_CONTAINER', prefix='" +
                            id + "/', full_listing=True)[1]]\"");
    }

    // Removes one object of the store.
    static int deleteObject(const std::string& object)
    {
        return runWithStore(std::string(OVRE_TEST_PYTHON) +
                            " -c \"from swiftclient import client as c; import os; "
                            "c.Connection(authurl=os.environ['ST_AUTH'], user=os.environ['ST_USER'], "
                            "key=os.environ['ST_KEY']).delete_object('_BACKUP_CONTAINER', '" +
                            object + "')\"");
    }

    // Removes the data of one object: the store still lists it, and answers 404.
    static int loseData(const std::string& object)
    {
        return runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_LOSE_DATA + " '" + object + "'");
    }

    // The storage helpers log in at the stand-in: they trust its CA for
    // this test only, beside the system's own.
    void trustStandInInHelpers()
    {
        const char* saved = getenv("SSL_CERT_FILE");
        hadCertFile = saved != nullptr;
        savedCertFile = saved ? saved : "";
        const std::string bundle = home.path() + "/bundle.pem";
        writeFileBytes(bundle, readFileBytes("/etc/ssl/certs/ca-certificates.crt") +
                                   readFileBytes(root.toStdString() + "/ca.crt"));
        setenv("SSL_CERT_FILE", bundle.c_str(), 1);
    }

    AuthInfo storageSignIn() const
    {
        AuthInfo auth = signIn();
        const std::string user = swiftSettings()["ST_USER"];
        auth.remoteKey = QString::fromStdString(user);
        auth.remoteSecret = QString::fromStdString(swiftSettings()["ST_KEY"]);
        return auth;
    }

    // The id of this run's target of `kind`.
    static std::string storedId(const std::string& kind) { return "cm-" + kind + "-" + std::to_string(getpid()); }

    // Puts a written target's folder into the store as `id`, removed at the end.
    void upload(const std::string& id, const std::string& folder)
    {
        EXPECT_EQ(runWithStore(std::string(OVRE_TEST_PYTHON) + " " + OVRE_SWIFT_UPLOAD + " --seq " +
                               std::to_string(kCommitted) + " --target-id " + id + " " + folder + " > /dev/null"),
                  0);
        stored.push_back(id);
    }

    // The source tree as share "docs" of a target in the store and in the stand-in.
    std::string storeTarget(const std::string& kind, bool encrypted)
    {
        const std::string id = storedId(kind);
        TargetLayout t;
        t.id = id;
        t.name = id;
        t.encrypted = encrypted;
        t.data = DataLayout();
        t.data->compression = 1;
        const std::string folder = ImageWriter(home.path() + "/repo").writeTargetFromTree(source, t, "docs");
        upload(id, folder);
        QJsonObject description = portalTarget(t, QStringLiteral("nas-01"));
        description.insert("versions",
                           QJsonArray{
                               QJsonObject{{"version_id", "1"},
                                           {"timestamp", static_cast<double>(kTimeBase + 86400)},
                                           {"locked", "false"},
                                           {"shares", QJsonArray{QJsonObject{{"name", "docs"}, {"is_bad", false}}}},
                                           {"folders", foldersOf(source)}}});
        QJsonObject targets = state.value("cloud_targets").toObject();
        targets.insert(QString::fromStdString(id), description);
        state.insert("cloud_targets", targets);
        writeState();
        return id;
    }

    // A described target in the store and in the stand-in, `edit` applied to
    // the written folder (which the local road opens) before it is stored.
    std::string storeLayout(const std::string& kind, TargetLayout t,
                            const std::function<void(const std::string& folder)>& edit)
    {
        const std::string id = storedId(kind);
        t.id = id;
        t.name = id;
        const std::string folder = ImageWriter(home.path() + "/repo").writeTarget(t);
        edit(folder);
        upload(id, folder);
        addTarget(t);
        return id;
    }

    // The version of the opened target, as the browse controller holds it.
    BackupVersion openedVersion(BackupTarget& target, const std::string& id, const QString& password,
                                const QString& storageKey = QString())
    {
        AuthInfo auth = storageSignIn();
        if (!storageKey.isEmpty()) {
            auth.remoteSecret = storageKey;
        }
        EXPECT_TRUE(password.isEmpty() ? target.open(auth, targetNamed(id))
                                       : target.open(auth, targetNamed(id), password))
            << lastError();
        QList<BackupVersion> versions;
        EXPECT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        return versions.isEmpty() ? BackupVersion() : versions.front();
    }

    BackupFile entry(BackupVersion& version, const QString& folder, const QString& name)
    {
        BackupFile file;
        EXPECT_TRUE(version.getFile(folder, name, file)) << name.toStdString();
        return file;
    }

    std::string cacheTarget(const std::string& id) const { return cacheRoot() + "/proj-7_" + id + "/" + id; }

    std::vector<std::string> stored;
    std::string source;
    std::string dest;
    std::string savedCertFile;
    bool hadCertFile = false;
};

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

// The damage of the table below, met by a copy on the disk and in the store.
enum class Damage { IdCut, IdZeroed, ListGone, ListLost, BucketGone, IndexGone, TargetGone };

const struct {
    Damage damage;
    const char* kind;
    const char* what;
} kDamages[] = {
    {Damage::IdCut, "idcut", "the copied entry's own id cut"},
    {Damage::IdZeroed, "idzero", "the copied entry's own id zeroed"},
    {Damage::ListGone, "listgone", "the share's file list gone from the store"},
    {Damage::ListLost, "list404", "the share's file list listed but answering 404"},
    {Damage::BucketGone, "bucket", "the bucket of the copied data gone"},
    {Damage::IndexGone, "index", "the index of that bucket gone"},
    {Damage::TargetGone, "target", "the whole target gone"},
};

// A file at the share's top and a folder of two files, each file in a bucket
// of its own.
TargetLayout copiedTree()
{
    TargetLayout t;
    t.data = DataLayout();
    t.data->bucketSize = 1;
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::file("readme.txt", "read me\n"), EntryLayout::folder("sub"),
                                           EntryLayout::file("sub/inner.txt", "inner\n"),
                                           EntryLayout::file("sub/more.txt", "more\n")})};
    t.versions = {v};
    return t;
}

// What a copy through the handles shows: its message and code (the
// lookup's when the handle is refused, as the browse controller shows it),
// and what arrived.
struct Outcome {
    QStringList messages;
    std::vector<ErrorCode> codes;
    std::vector<std::string> arrived;
};

// The files of the written target that a damage takes, relative to its folder.
std::vector<std::string> filesTaken(Damage damage, const WrittenData& written)
{
    if (damage == Damage::ListGone || damage == Damage::ListLost) {
        return {"Config/@Share/docs/1.db"};
    }
    std::vector<std::string> files;
    if (damage == Damage::BucketGone || damage == Damage::IndexGone) {
        for (const char* file : {"readme.txt", "sub/inner.txt"}) {
            std::string path = written.bucketDataPath(written.entry(1, "docs", file).chunks.front().bucketId);
            if (damage == Damage::IndexGone) {
                path = path.substr(0, path.rfind('.')) + ".index";
            }
            files.push_back(path);
        }
    }
    return files;
}

// The desktop's copy of docs/`name` into `to`: its handle, then its copy.
Outcome copyThroughTheHandles(BackupVersion& version, const char* name, const std::string& to)
{
    Outcome seen;
    TempDir::removeTree(to);
    makeDirs(to);
    BackupFile file;
    setError(ERR_NONE);
    if (!version.getFile(QStringLiteral("docs"), name, file)) {
        const ErrorCode code = getError();
        const QString named = QString::fromStdString(getErrorPath()).toHtmlEscaped();
        seen.messages << errorText(code) + (named.isEmpty() ? QString() : "<br>" + named);
        seen.codes.push_back(code);
    } else {
        Sink sink;
        file.copy(QString::fromStdString(to), false, &sink);
        seen.messages = sink.errors;
        seen.codes = sink.codes;
    }
    seen.arrived = listTree(to);
    return seen;
}

// Each damage, to a file copied alone and to a folder, from the disk and
// from the cloud: the cloud's copy ends with the disk's code and message,
// where the message names the target's files by their place in the cloud's
// target (the target id for the disk's target folder), never in the cache.
TEST_F(CloudSwift, DISABLED_DamageEndsAndIsNamedOnTheCloudAsOnTheDisk)
{
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.what);
        TargetLayout t = copiedTree();
        const std::string id = storedId(d.kind);
        t.id = id;
        t.name = id;
        WrittenData written;
        const std::string folder = ImageWriter(home.path() + "/repo").writeTarget(t, written);
        if (d.damage == Damage::IdCut || d.damage == Damage::IdZeroed) {
            WriterSqlite::Db(folder + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing)
                .exec(std::string("UPDATE version_list SET name_id_v2 = ") +
                      (d.damage == Damage::IdCut ? "substr(name_id_v2, 1, 1)" : "zeroblob(length(name_id_v2))") +
                      " WHERE file_name IN ('readme.txt', 'sub');");
        }
        upload(id, folder);
        addTarget(t);
        BackupTarget local;
        ASSERT_TRUE(local.open(QString::fromStdString(folder)));
        QList<BackupVersion> localVersions;
        ASSERT_TRUE(local.listVersionList(ListVersionFilter(), localVersions));
        ASSERT_FALSE(localVersions.isEmpty());
        BackupTarget cloud;
        BackupVersion cloudVersion = openedVersion(cloud, id, QString());

        for (const std::string& file : filesTaken(d.damage, written)) {
            const std::string object = id + "/" + file + "." + std::to_string(kCommitted);
            ASSERT_EQ(d.damage == Damage::ListLost ? loseData(object) : deleteObject(object), 0) << object;
            ASSERT_EQ(unlink((folder + "/" + file).c_str()), 0) << file;
        }
        if (d.damage == Damage::TargetGone) {
            ASSERT_EQ(removeFromStore(id), 0);
            TempDir::removeTree(folder);
        }

        const auto inCloud = [&](QString text) {
            return text.replace(QString::fromStdString(folder), QString::fromStdString(id));
        };
        for (const char* copied : {"readme.txt", "sub"}) {
            SCOPED_TRACE(copied);
            const std::string to = dest + "/" + d.kind + "-" + copied;
            const Outcome disk = copyThroughTheHandles(localVersions.front(), copied, to);
            ASSERT_EQ(disk.messages.size(), 1) << "the disk's copy meets the damage";
            const Outcome fromCloud = copyThroughTheHandles(cloudVersion, copied, to);
            ASSERT_EQ(fromCloud.messages.size(), 1);
            EXPECT_EQ(fromCloud.messages.front().toStdString(), inCloud(disk.messages.front()).toStdString());
            EXPECT_EQ(fromCloud.codes, disk.codes);
            EXPECT_EQ(fromCloud.arrived, disk.arrived);
            EXPECT_FALSE(fromCloud.messages.front().contains(QString::fromStdString(cacheRoot())));
        }
    }
}

}  // namespace
}  // namespace ApiTest
