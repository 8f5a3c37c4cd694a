// Cloud targets through the handles alone, against the portal stand-in: a
// plain and an encrypted target opened, their versions, shares and a folder
// page listed (names with spaces, "%", "?" and "#"), filtered and stat'ed;
// what each request carried; names that cannot be a cache folder refused
// without touching anything outside the cache root; no session key logged.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QUrlQuery>

#include <string>
#include <vector>

#include "cloud_fixture.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/backup_version.h"
#include "support/file_util.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace ApiTest {
namespace {

// The name mixes a space, "%", "?" and "#", so listings and keyword filters must carry it encoded
// and decode it back intact.
const char kOdd[] = "odd 50% what? #1.txt";

TargetLayout cloudTarget(const std::string& name, bool encrypted)
{
    TargetLayout t;
    t.id = name;
    t.name = name;
    t.encrypted = encrypted;
    for (int id = 1; id <= 3; ++id) {
        // Versions 1 to 3 lie one day apart after kTimeBase, so version 3's timestamp is kTimeBase
        // + 259200.
        VersionLayout v = VersionLayout::make(id, "Complete", kTimeBase + id * 86400);
        EntryLayout old = EntryLayout::file("a dir/old.log", std::string(10, 'o'));
        // 400 days before kTimeBase puts old.log outside the 30-day date filter below, while the
        // other entries stay inside it.
        old.mtimeSec = kTimeBase - 400 * 86400;
        v.shares = {ShareLayout::make("docs", {EntryLayout::folder("a dir"),
                                               EntryLayout::file("a dir/" + std::string(kOdd), "odd"),
                                               EntryLayout::file("a dir/big.bin", std::string(5000, 'b')), old,
                                               EntryLayout::folder("a dir/sub")}),
                    ShareLayout::make("photos")};
        // Only version 2 marks "photos" as bad, which is why the tests use that version for the
        // damaged-share checks.
        v.shares[1].bad = id == 2;
        t.versions.push_back(v);
    }
    resolveVersions(t);
    return t;
}

std::vector<std::string> names(const QList<BackupFile>& files)
{
    std::vector<std::string> out;
    for (const BackupFile& f : files) {
        out.push_back(f.getName().toStdString());
    }
    return out;
}

QString queryValue(const QJsonObject& entry, const char* key)
{
    const QJsonArray values = entry.value("query").toObject().value(QLatin1String(key)).toArray();
    // A missing key yields "<absent>", so a parameter that was sent empty, like a plain target's
    // sess_key, can be told apart from one never sent.
    return values.isEmpty() ? QStringLiteral("<absent>") : values.at(0).toString();
}

QList<QJsonObject> requestsTo(const QList<QJsonObject>& journal, const QString& suffix)
{
    QList<QJsonObject> out;
    for (const QJsonObject& e : journal) {
        // The match is made on the decoded path; the encoded form is checked separately through
        // "raw_path".
        if (e.value("path").toString().endsWith(suffix)) {
            out.append(e);
        }
    }
    return out;
}

class CloudBrowse : public CloudTest {};

TEST_F(CloudBrowse, PlainTargetOpensListsVersionsSharesAndAFolderPage)
{
    const TargetLayout t = cloudTarget("plain one", false);
    addTarget(t);
    const TargetInfo info = targetNamed(t.name);

    EXPECT_FALSE(BackupTarget::IsEncryptionTarget(signIn(), info));
    EXPECT_EQ(lastError(), ERR_NONE);
    BackupTarget target;
    ASSERT_TRUE(target.open(signIn(), info)) << lastError();

    ListVersionFilter vf;
    // order 1 asks for ascending order, so versions[0] is version 1 and the request says "asc";
    // the default order gives the newest first.
    vf.order = 1;
    QList<BackupVersion> versions;
    ASSERT_TRUE(target.listVersionList(vf, versions));
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions[0].getID(), "1");
    EXPECT_EQ(versions[2].getDateTime().toSecsSinceEpoch(), *t.versions[2].timestamp);
    const QJsonObject versionRequest = requestsTo(journal(), "/resource/proj-7/plain one").last();
    // The space in the target's name is sent as %20 in the raw path.
    EXPECT_EQ(versionRequest.value("raw_path").toString(), "/backup/v1/resource/proj-7/plain%20one");
    EXPECT_EQ(queryValue(versionRequest, "action"), "version_list");
    EXPECT_EQ(queryValue(versionRequest, "time_from"), "0");
    EXPECT_EQ(queryValue(versionRequest, "sort_direction"), "asc");
    // A default filter sends no offset at all.
    EXPECT_EQ(queryValue(versionRequest, "offset"), "<absent>");

    // With ascending order, versions[1] is version 2, the one whose "photos" share is bad.
    BackupVersion second = versions[1];
    std::set<std::string> bad;
    ASSERT_TRUE(second.getBadShare(bad));
    EXPECT_EQ(bad, (std::set<std::string>{"photos"}));

    ListFileResult rootList;
    // An empty path lists the shares at the root, each marked as bad or not according to the bad
    // set.
    ASSERT_TRUE(second.listFile(ListFileFilter(), bad, rootList));
    EXPECT_EQ(names(rootList.files), (std::vector<std::string>{"docs", "photos"}));
    EXPECT_EQ(rootList.files[0].getType(), "SharedFolder");
    EXPECT_TRUE(rootList.files[1].isBad());
    EXPECT_EQ(rootList.total, 2u);
    EXPECT_EQ(rootList.hostName, "nas-01");

    ListFileFilter filter;
    filter.path = QStringLiteral("docs/a dir");
    ListFileResult page;
    ASSERT_TRUE(second.listFile(filter, bad, page));
    EXPECT_TRUE(page.exists);
    // The expected order puts folders first, then files by name: "big.bin" < "odd…" < "old.log".
    EXPECT_EQ(names(page.files), (std::vector<std::string>{"sub", "big.bin", kOdd, "old.log"}));
    EXPECT_EQ(page.files[0].getType(), "Folder");
    EXPECT_EQ(page.files[1].getSize(), 5000u);
    EXPECT_EQ(page.files[2].getMTime().toSecsSinceEpoch(), kTimeBase);
    EXPECT_EQ(page.total, 4u);
    const QJsonObject listing = requestsTo(journal(), "/file").last();
    EXPECT_EQ(listing.value("raw_path").toString(), "/backup/v1/resource/proj-7/plain%20one/2/file");
    EXPECT_EQ(queryValue(listing, "node"), "docs/a dir");
    EXPECT_EQ(queryValue(listing, "target_id"), "plain one");
    EXPECT_EQ(queryValue(listing, "sess_key"), "");
    // With no size or date filter, the request still sends open bounds: "less" than the int64
    // maximum and a date_to of the int32 maximum.
    EXPECT_EQ(queryValue(listing, "filter_size_option"), "less");
    EXPECT_EQ(queryValue(listing, "filter_size"), "9223372036854775807");
    EXPECT_EQ(queryValue(listing, "filter_date_to"), "2147483647");
    EXPECT_EQ(queryValue(listing, "start"), "<absent>");

    // A page of one, then the filters the browse page offers.
    struct Case {
        const char* label;
        ListFileFilter filter;
        std::vector<std::string> expected;
        quint32 total;
    };
    // Each case starts from the same folder, and the lambda changes only the field under test.
    auto make = [](auto change) {
        ListFileFilter f;
        f.path = QStringLiteral("docs/a dir");
        change(f);
        return f;
    };
    const std::vector<Case> cases = {
        {"paging",
         make([](ListFileFilter& f) {
             // Skipping one entry past "sub" and taking one gives "big.bin"; total stays 4 because
             // it counts every match, not just the page.
             f.offset = 1;
             f.limit = 1;
         }),
         {"big.bin"},
         4},
        {"keyword with odd bytes",
         make([](ListFileFilter& f) { f.keyword = QStringLiteral("50% what? #"); }),
         {kOdd},
         1},
        {"folders only", make([](ListFileFilter& f) { f.entryType = 1; }), {"sub"}, 1},
        {"at least 100 bytes",
         make([](ListFileFilter& f) {
             // Only big.bin, at 5000 bytes, reaches 100; old.log has 10 bytes and the odd file 3,
             // and folders are not counted by size.
             f.sizeCompare = 2;
             f.sizeBytes = 100;
         }),
         {"big.bin"},
         1},
        {"exactly 10 bytes",
         make([](ListFileFilter& f) {
             // sizeCompare 1 keeps an exact size, and only old.log holds exactly 10 bytes.
             f.sizeCompare = 1;
             f.sizeBytes = 10;
         }),
         {"old.log"},
         1},
        {"the last year",
         make([](ListFileFilter& f) {
             // The 30-day window ending at kTimeBase drops old.log, whose mtime lies 400 days
             // back.
             f.dateFrom = QDateTime::fromSecsSinceEpoch(kTimeBase - 30 * 86400).date();
             f.dateTo = QDateTime::fromSecsSinceEpoch(kTimeBase).date();
         }),
         {"sub", "big.bin", kOdd},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ListFileResult out;
        ASSERT_TRUE(second.listFile(c.filter, bad, out));
        EXPECT_EQ(names(out.files), c.expected);
        EXPECT_EQ(out.total, c.total);
    }

    // A folder gone from the version, and a folder of a damaged share.
    ListFileResult gone;
    // A missing folder is still a successful listing, reported only through exists being false.
    ASSERT_TRUE(second.listFile(make([](ListFileFilter& f) { f.path = QStringLiteral("docs/none"); }), bad, gone));
    EXPECT_FALSE(gone.exists);
    ListFileResult damaged;
    // "photos" is in version 2's bad set, so any folder under it is reported as a damaged share.
    ASSERT_TRUE(second.listFile(make([](ListFileFilter& f) { f.path = QStringLiteral("photos/x"); }), bad, damaged));
    EXPECT_TRUE(damaged.shareDamaged);

    // The stat of one entry lists its parent with default options.
    BackupFile odd;
    ASSERT_TRUE(second.getFile(QStringLiteral("docs/a dir"), QString::fromLatin1(kOdd), odd));
    EXPECT_EQ(odd.getType(), "File");
    EXPECT_EQ(queryValue(requestsTo(journal(), "/file").last(), "node"), "docs/a dir");
    BackupFile sub;
    ASSERT_TRUE(second.getFile(QStringLiteral("docs/a dir"), QStringLiteral("sub"), sub));
    EXPECT_EQ(sub.getType(), "Folder");
    BackupFile missing;
    EXPECT_FALSE(second.getFile(QStringLiteral("docs/a dir"), QStringLiteral("nothing"), missing));
    EXPECT_EQ(lastError(), ERR_NOT_EXIST);
    // With an empty folder, "docs" names a share rather than a regular entry, so the lookup fails
    // with ERR_NOT_REGULAR.
    EXPECT_FALSE(second.getFile(QString(), QStringLiteral("docs"), missing));
    EXPECT_EQ(lastError(), ERR_NOT_REGULAR);
}

TEST_F(CloudBrowse, EncryptedTargetWantsItsPasswordAndListsWithTheSession)
{
    const TargetLayout t = cloudTarget("vault", true);
    addTarget(t);
    const TargetInfo info = targetNamed(t.name);
    EXPECT_TRUE(BackupTarget::IsEncryptionTarget(signIn(), info));

    BackupTarget target;
    EXPECT_FALSE(target.open(signIn(), info, QStringLiteral("wrong")));
    EXPECT_EQ(lastError(), ERR_PASSWORD_INVALID);
    // Only requests made after this point are checked, to show that an empty password is refused
    // before anything is asked of the portal.
    const int before = journal().size();
    EXPECT_FALSE(target.open(signIn(), info, QString()));
    EXPECT_EQ(requestsTo(journal().mid(before), "/password").size(), 0) << "no password request";

    ASSERT_TRUE(target.open(signIn(), info, QString::fromStdString(t.password)));
    const QJsonObject check = requestsTo(journal(), "/password").last();
    EXPECT_EQ(check.value("method").toString(), "POST");
    // The check is a POST whose JSON body carries the target's password.
    EXPECT_EQ(check.value("body").toString(), QStringLiteral("{\"password\":\"Blue-Kettle-42\"}"));

    QList<BackupVersion> versions;
    ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    ASSERT_EQ(versions.size(), 3);
    EXPECT_EQ(versions[0].getID(), "3") << "newest first";
    ListFileFilter filter;
    filter.path = QStringLiteral("docs/a dir");
    ListFileResult page;
    // An empty bad set suffices here, since nothing in this target's version 3 is marked bad.
    ASSERT_TRUE(versions[0].listFile(filter, {}, page));
    EXPECT_EQ(names(page.files), (std::vector<std::string>{"sub", "big.bin", kOdd, "old.log"}));
    const QJsonObject listing = requestsTo(journal(), "/file").last();
    // The session key contains "#", "%", "&" and "=", and reads back intact from the decoded
    // query, so it must have been encoded when sent.
    EXPECT_EQ(queryValue(listing, "sess_key"), "sk-vault-#%&=");
    EXPECT_EQ(queryValue(listing, "sess_id"), "sid-vault");

    // A session the portal does not know lists nothing.
    BackupVersion stale = versions[0];
    SessionInfo session = stale.getSessionInfo();
    session.sessionKey = "forged";
    // Only the key is swapped on a copy of the version, so the portal's refusal alone accounts for
    // the failure.
    stale.setSessionInfo(session);
    ListFileResult refused;
    EXPECT_FALSE(stale.listFile(filter, {}, refused));
    EXPECT_EQ(lastError(), ERR_PASSWORD_INVALID);
}

TEST_F(CloudBrowse, HostNameComesFromThePortalNotFromTheWorkingFolder)
{
    const TargetLayout t = cloudTarget("hosted", false);
    addTarget(t, QStringLiteral("portal-host"));
    // A task configuration that a relative path would find from here.
    const std::string planted = QDir::currentPath().toStdString() + "/hosted";
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    writeFileBytes(planted + "/_Ovre_TaskConfig", "[task_config]\nhost_name=\"planted\"\n");
    BackupTarget target;
    ASSERT_TRUE(target.open(signIn(), targetNamed(t.name)));
    QList<BackupVersion> versions;
    ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    ListFileResult rootList;
    const bool listed = versions[0].listFile(ListFileFilter(), {}, rootList);
    // The planted folder is removed before the assertion, so a failed listing does not leave it
    // behind.
    TempDir::removeTree(planted);
    ASSERT_TRUE(listed);
    EXPECT_EQ(rootList.hostName, "portal-host");

    // When the portal gives no host name, the listing falls back to the fixed name the test
    // expects.
    addTarget(cloudTarget("nameless", false), QString());
    ASSERT_TRUE(target.open(signIn(), targetNamed("nameless")));
    ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    ASSERT_TRUE(versions[0].listFile(ListFileFilter(), {}, rootList));
    EXPECT_EQ(rootList.hostName, "Stackhold");
}

TEST_F(CloudBrowse, CacheFoldersLiveInAPrivateRootAndAreEmptiedByAVersionListing)
{
    const TargetLayout t = cloudTarget("cached", false);
    addTarget(t);
    BackupTarget target;
    ASSERT_TRUE(target.open(signIn(), targetNamed(t.name)));
    // Each target's cache folder is named as project id, "_", target name, and holds a folder
    // named after the target.
    const std::string folder = cacheRoot() + "/proj-7_cached";
    struct stat st {};
    ASSERT_EQ(stat(cacheRoot().c_str(), &st), 0);
    // Masking with 07777 also catches setuid, setgid and sticky bits, so the root must be exactly
    // 0700.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(pathExists(folder + "/cached"));

    writeFileBytes(folder + "/cached/stale.db", "x");
    const std::string beside = cacheRoot() + "/proj-7_other";
    ASSERT_EQ(mkdir(beside.c_str(), 0700), 0);
    writeFileBytes(beside + "/keep", "x");
    QList<BackupVersion> versions;
    ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    EXPECT_FALSE(pathExists(folder + "/cached/stale.db"));
    EXPECT_TRUE(pathExists(folder + "/cached"));
    // A version listing empties only its own target's folder; the folder itself and other targets'
    // folders remain.
    EXPECT_TRUE(pathExists(beside + "/keep"));

    // A root that another user could reach is made private again; one that
    // is a link is refused, and no cloud target opens.
    ASSERT_EQ(chmod(cacheRoot().c_str(), 0755), 0);
    // Reopening tightens a root that was loosened to 0755 back to 0700.
    ASSERT_TRUE(target.open(signIn(), targetNamed(t.name)));
    ASSERT_EQ(stat(cacheRoot().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    const std::string elsewhere = home.path() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    TempDir::removeTree(cacheRoot());
    ASSERT_EQ(symlink(elsewhere.c_str(), cacheRoot().c_str()), 0);
    EXPECT_FALSE(target.open(signIn(), targetNamed(t.name)));
    // The open is refused through the link without writing anything into the folder it points to.
    EXPECT_TRUE(listTree(elsewhere).empty());
}

TEST_F(CloudBrowse, NamesThatAreNoPlainFolderNameAreRefused)
{
    // A marker beside the cache root and one above it.
    const std::string marker = cacheHome + "/x";
    ASSERT_EQ(mkdir(cacheHome.c_str(), 0700), 0);
    writeFileBytes(marker, "keep me");
    writeFileBytes(home.path() + "/x", "keep me too");

    // Each name either holds a slash or is a dot name, so none of them can be a single plain
    // folder.
    for (const char* name : {"../x", "a/b", "..", ".", "../../x"}) {
        SCOPED_TRACE(name);
        TargetLayout t = cloudTarget(name, false);
        addTarget(t);
        BackupTarget target;
        const int before = journal().size();
        // Clearing the error first ensures that ERR_INVALID_PARAM comes from this check.
        setError(ERR_NONE);
        EXPECT_FALSE(BackupTarget::IsEncryptionTarget(signIn(), targetNamed(name)));
        EXPECT_EQ(lastError(), ERR_INVALID_PARAM);
        EXPECT_FALSE(target.open(signIn(), targetNamed(name)));
        EXPECT_FALSE(target.open(signIn(), targetNamed(name), QStringLiteral("pw")));
        // An unchanged journal shows that the name is refused before any request reaches the
        // portal.
        EXPECT_EQ(journal().size(), before) << "nothing asked of the portal";
    }
    AuthInfo badProject = signIn();
    // A project id that climbs up a level is refused in the same way, since it also forms part of
    // the cache folder's name.
    badProject.projectId = QStringLiteral("../proj-7");
    BackupTarget target;
    EXPECT_FALSE(target.open(badProject, targetNamed("fine")));

    EXPECT_EQ(readFileBytes(marker), "keep me");
    EXPECT_EQ(readFileBytes(home.path() + "/x"), "keep me too");
    // Either no cache root was made or it stayed empty.
    EXPECT_TRUE(!pathExists(cacheRoot()) || listTree(cacheRoot()).empty());
}

TEST_F(CloudBrowse, AFailedListingLogsNoSessionKey)
{
    TargetLayout t = cloudTarget("logged", true);
    addTarget(t);
    // QJsonObject and QJsonArray values are copies, so each level is edited and then written back
    // into its parent, from the innermost outward.
    QJsonObject targets = state.value("cloud_targets").toObject();
    QJsonObject entry = targets.value("logged").toObject();
    QJsonArray versions = entry.value("versions").toArray();
    QJsonObject v3 = versions.at(2).toObject();
    QJsonObject folders = v3.value("folders").toObject();
    // Version 3's listing of "docs/a dir" then answers 500 with TARGET_BROKEN.
    folders.insert("docs/a dir", QJsonObject{{"status", 500}, {"description", "TARGET_BROKEN"}});
    v3.insert("folders", folders);
    versions.replace(2, v3);
    entry.insert("versions", versions);
    targets.insert("logged", entry);
    state.insert("cloud_targets", targets);
    writeState();

    BackupTarget target;
    ASSERT_TRUE(target.open(signIn(), targetNamed(t.name), QString::fromStdString(t.password)));
    QList<BackupVersion> versions3;
    ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions3));
    LogTail tail;
    ListFileFilter filter;
    filter.path = QStringLiteral("docs/a dir");
    ListFileResult out;
    // versions3[0] is version 3, since the default order lists the newest first.
    EXPECT_FALSE(versions3[0].listFile(filter, {}, out));
    EXPECT_EQ(lastError(), ERR_TARGET_BROKEN);
    const std::string text = tail.all();
    EXPECT_NE(text.find("list file failed"), std::string::npos);
    // Neither the raw key nor its percent-encoded form, the session id, the password or the other
    // token may appear anywhere in the log.
    for (const char* secret : {"sk-logged", "sk-logged-%23%25%26%3D", "sid-logged", "Blue-Kettle-42", "scoped-BBB"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace ApiTest
