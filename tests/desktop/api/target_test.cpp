// Opening targets through the handles alone: plain, encrypted with the right
// and a wrong password, a password on a plain target, folders that hold no
// target; the versions of a target in a time window, in both orders; the
// cloud branches that refuse as not available.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QList>

#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "desktop/api/backup_repo.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/portal_settings.h"
#include "support/log_tail.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

// Versions are spaced one day apart, so a time window can be built straight from version ids.
constexpr int64_t kDay = 86400;

// Seven complete versions a day apart, and an unfinished one between them.
TargetLayout sevenVersions()
{
    TargetLayout t;
    t.id = "plain";
    for (int id = 1; id <= 8; ++id) {
        // Version 5 is written as "Incomplete", so listings show seven of the eight. Each
        // version's time is kTimeBase plus id days, so version 3 sits at kTimeBase + 259200.
        VersionLayout v = VersionLayout::make(id, id == 5 ? "Incomplete" : "Complete", kTimeBase + id * kDay);
        // Each version's single file is named after its id, so a listing of docs shows which
        // version it came from.
        v.shares = {ShareLayout::make("docs", {EntryLayout::file("v" + std::to_string(id) + ".txt", "x")})};
        t.versions.push_back(v);
    }
    return t;
}

TargetLayout encryptedTarget()
{
    TargetLayout t;
    t.id = "secret";
    t.encrypted = true;
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::file("hidden.txt", "x")})};
    t.versions = {v};
    return t;
}

std::vector<std::string> ids(const QList<BackupVersion>& versions)
{
    // Ids are collected as std::string so that whole lists compare with EXPECT_EQ and print
    // readably on failure.
    std::vector<std::string> out;
    for (const BackupVersion& v : versions) {
        out.push_back(v.getID().toStdString());
    }
    return out;
}

// The names at the root of a version: its shares.
std::vector<std::string> rootNames(BackupVersion& version)
{
    ListFileFilter filter;
    ListFileResult result;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void. A failure here still fails the test.
    EXPECT_TRUE(version.listFile(filter, {}, result));
    std::vector<std::string> out;
    for (const BackupFile& f : result.files) {
        out.push_back(f.getName().toStdString());
    }
    return out;
}

class TargetTest : public ApiTest::RepoTest {};

}  // namespace

TEST_F(TargetTest, PlainAndEncryptedTargetsOpen)
{
    const QString plain = write(sevenVersions());
    const QString secret = write(encryptedTarget());

    // IsEncryptionTarget is a static call on a path and needs no open handle.
    EXPECT_FALSE(BackupTarget::IsEncryptionTarget(plain));
    EXPECT_TRUE(BackupTarget::IsEncryptionTarget(secret));

    BackupTarget target;
    ASSERT_TRUE(target.open(plain));
    QList<BackupVersion> versions;
    ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    // Seven, not eight: the incomplete version is left out.
    ASSERT_EQ(versions.size(), 7);
    EXPECT_EQ(rootNames(versions.front()), (std::vector<std::string>{"docs"}));

    // The same handle opens the next target; the password unlocks its names.
    ASSERT_TRUE(target.open(secret, QStringLiteral("Blue-Kettle-42")));
    // The caller's list is refilled with the second target's single version.
    ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    ASSERT_EQ(versions.size(), 1);
    ListFileFilter filter;
    filter.path = QStringLiteral("docs");
    ListFileResult result;
    // Setting the filter path to "docs" lists inside that share instead of the root.
    ASSERT_TRUE(versions.front().listFile(filter, {}, result));
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(result.files.front().getName(), QStringLiteral("hidden.txt"));
}

TEST_F(TargetTest, AWrongPasswordOpensNothing)
{
    const QString secret = write(encryptedTarget());
    BackupTarget target;
    // The passwords differ only by case, are empty, or carry a trailing space; each must fail with
    // ERR_PASSWORD_INVALID.
    for (const char* password : {"blue-kettle-42", "", "Blue-Kettle-42 "}) {
        SCOPED_TRACE(password);
        setError(ERR_NONE);
        EXPECT_FALSE(target.open(secret, QString::fromUtf8(password)));
        EXPECT_EQ(getError(), ERR_PASSWORD_INVALID);
        QList<BackupVersion> versions;
        // After a failed open the handle holds no target, so listing fails and the output list
        // stays empty.
        EXPECT_FALSE(target.listVersionList(ListVersionFilter(), versions)) << "no target is open";
        EXPECT_TRUE(versions.isEmpty());
    }
}

TEST_F(TargetTest, APasswordOnAPlainTargetIsRefusedWithAnError)
{
    const QString plain = write(sevenVersions());
    BackupTarget target;
    LogTail tail;
    // The error is reset so that the code checked next can only come from this open.
    setError(ERR_NONE);
    EXPECT_FALSE(target.open(plain, QStringLiteral("Blue-Kettle-42")));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM) << "the caller reports the last error: it must not be stale";
    EXPECT_TRUE(tail.contains("target is not enc"));
}

TEST_F(TargetTest, FoldersWithoutATarget)
{
    // A real target is written so the repository folder exists and only the given path is wrong.
    write(sevenVersions());
    struct Case {
        std::string path;
        ErrorCode error;
    };
    // An empty path is a bad parameter. A missing name inside the repository and a path under a
    // folder that does not exist both count as no target.
    const std::vector<Case> cases = {
        {"", ERR_INVALID_PARAM},
        {repo + "/absent", ERR_TARGET_NOT_EXIST},
        {dir.path() + "/nowhere/plain", ERR_TARGET_NOT_EXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BackupTarget target;
        const QString path = QString::fromStdString(c.path);
        // Each call is preceded by a reset, so every error check sees only the call just before
        // it.
        setError(ERR_NONE);
        EXPECT_FALSE(BackupTarget::IsEncryptionTarget(path));
        setError(ERR_NONE);
        EXPECT_FALSE(target.open(path));
        EXPECT_EQ(getError(), c.error);
        setError(ERR_NONE);
        // The password overload must report the same code as the plain open for these paths.
        EXPECT_FALSE(target.open(path, QStringLiteral("pw")));
        EXPECT_EQ(getError(), c.error);
    }
}

TEST_F(TargetTest, VersionsInATimeWindowInBothOrders)
{
    const QString plain = write(sevenVersions());
    BackupTarget target;
    ASSERT_TRUE(target.open(plain));
    // at(id) is the exact time of version id, so bounds built from it fall on version times.
    auto at = [](int id) { return QDateTime::fromSecsSinceEpoch(kTimeBase + id * kDay); };

    struct Case {
        QDateTime from, to;
        int count, offset, order;
        std::vector<std::string> expected;
    };
    // Order 0 and 2 give newest first and order 1 gives oldest first; a count of -1 means no
    // limit. Paging with count 2 and offset 1 skips the first version of the ordered window:
    // newest first, the window is 6,4,3,2 and the page is 4,3. The last window lies strictly
    // between versions 5 and 6, and 5 would be excluded anyway.
    const std::vector<Case> cases = {
        // Unbounded, newest first: the unfinished version 5 never shows.
        {{}, {}, -1, 0, 0, {"8", "7", "6", "4", "3", "2", "1"}},
        {{}, {}, -1, 0, 2, {"8", "7", "6", "4", "3", "2", "1"}},
        {{}, {}, -1, 0, 1, {"1", "2", "3", "4", "6", "7", "8"}},
        // A window whose bounds are version times: both ends included.
        {at(2), at(6), -1, 0, 0, {"6", "4", "3", "2"}},
        {at(2), at(6), -1, 0, 1, {"2", "3", "4", "6"}},
        // Paging inside the window.
        {at(2), at(6), 2, 1, 0, {"4", "3"}},
        {at(2), at(6), 2, 1, 1, {"3", "4"}},
        // One open bound.
        {at(7), {}, -1, 0, 0, {"8", "7"}},
        {{}, at(2).addSecs(-1), -1, 0, 1, {"1"}},
        // Nothing inside.
        {at(5).addSecs(1), at(6).addSecs(-1), -1, 0, 0, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        ListVersionFilter filter;
        filter.timeFrom = c.from;
        filter.timeTo = c.to;
        filter.count = c.count;
        filter.offset = c.offset;
        filter.order = c.order;
        QList<BackupVersion> versions;
        // A placeholder is put in the list first, so a wrong size shows whether the call appended
        // instead of replacing.
        versions.append(BackupVersion());  // replaced, not appended to
        ASSERT_TRUE(target.listVersionList(filter, versions));
        EXPECT_EQ(ids(versions), c.expected);
    }

    // With count 1 and the default newest-first order, only version 8 comes back.
    ListVersionFilter newest;
    newest.count = 1;
    QList<BackupVersion> versions;
    ASSERT_TRUE(target.listVersionList(newest, versions));
    ASSERT_EQ(versions.size(), 1);
    EXPECT_EQ(versions.front().getDateTime(), at(8));
    // Version times come back in local time.
    EXPECT_EQ(versions.front().getDateTime().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(versions.front().getTargetId(), "plain");
}

TEST_F(TargetTest, VersionHandlesAreIndependentCopies)
{
    // Versions listed from a handle that is then destroyed must stay usable through copies and a
    // self-assignment.
    const QString plain = write(sevenVersions());
    QList<BackupVersion> versions;
    {
        BackupTarget target;
        ASSERT_TRUE(target.open(plain));
        ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    }
    // The target handle is gone; a copy of a copy still lists.
    BackupVersion copy;
    {
        BackupVersion first = versions.front();
        versions.clear();
        // When this block ends, first is destroyed and the list is already cleared, so copy is the
        // only version left.
        copy = first;
    }
    auto& self = copy;  // through a reference: clang refuses a plain self-assignment
    copy = self;
    // "8" is the front of the default newest-first list.
    EXPECT_EQ(copy.getID(), QStringLiteral("8"));
    ListFileFilter filter;
    filter.path = QStringLiteral("docs");
    ListFileResult result;
    ASSERT_TRUE(copy.listFile(filter, {}, result));
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_EQ(result.files.front().getName(), QStringLiteral("v8.txt"));
}

TEST_F(TargetTest, AFailedVersionListingAddsOneLineAndKeepsTheList)
{
    TargetLayout t = sevenVersions();
    const QString plain = write(t);
    BackupTarget target;
    ASSERT_TRUE(target.open(plain));
    // Only the version database is overwritten with garbage after the open succeeded, so the next
    // listing from the open handle fails.
    t.versionDb = DbFile::Garbage;
    ImageWriter(repo).writeVersionInfoDb(t);
    QList<BackupVersion> versions;
    versions.append(BackupVersion());
    LogTail tail;
    setError(ERR_NONE);
    EXPECT_FALSE(target.listVersionList(ListVersionFilter(), versions));
    EXPECT_NE(getError(), ERR_NONE);
    // The listing fails and sets an error but leaves the caller's list as it was.
    EXPECT_EQ(versions.size(), 1) << "the caller's list is untouched";
    const std::string text = tail.text();
    // The pattern accepts any number after the colon. A count of exactly one shows the target logs
    // its own failure once, next to the lower-level line.
    const std::regex own("backuptarget:[0-9]+ list version failed");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), own), std::sregex_iterator()), 1);
    EXPECT_TRUE(tail.contains("VM list version failed"));
}

TEST_F(TargetTest, CloudTargetsWithoutUsableSignInFail)
{
    AuthInfo auth;
    auth.projectId = QStringLiteral("p1");
    TargetInfo info;
    info.targetName = QStringLiteral("t1");
    BackupTarget target;
    // No portal can be reached from here, and no credential is given.
    PortalSettings::setBaseUrlOverride(QStringLiteral("https://127.0.0.1:1"));
    const std::string cacheHome = dir.path() + "/cache";
    // Points the XDG cache location into the test's temporary folder for the calls below; it is
    // unset again afterwards.
    setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);

    setError(ERR_NONE);
    // auth has a project id but no token or key. IsEncryptionTarget fails with some error, while
    // both open overloads report ERR_INVALID_PARAM.
    EXPECT_FALSE(BackupTarget::IsEncryptionTarget(auth, info));
    EXPECT_NE(getError(), ERR_NONE);
    setError(ERR_NONE);
    EXPECT_FALSE(target.open(auth, info));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    setError(ERR_NONE);
    EXPECT_FALSE(target.open(auth, info, QStringLiteral("pw")));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    unsetenv("XDG_CACHE_HOME");

    // The account goes through the portal now; one that cannot be reached
    // fails and leaves the list empty.
    PortalSettings::setBaseUrlOverride(QStringLiteral("https://127.0.0.1:1"));
    BackupRepo account(auth);
    QList<TargetInfo> targets;
    // The list is pre-filled to show that a failed listing empties it.
    targets.append(info);
    setError(ERR_NONE);
    EXPECT_FALSE(account.listTarget(targets));
    EXPECT_NE(getError(), ERR_NONE);
    EXPECT_TRUE(targets.isEmpty());
    AccountInfo accountInfo;
    EXPECT_FALSE(account.getAccountInfo(accountInfo));
    // A repository handle built without auth data fails as well.
    BackupRepo unsigned_;
    EXPECT_FALSE(unsigned_.listTarget(targets));

    // Handles that carry a cloud repository without sign-in data fail
    // without a request.
    Repository cloud;
    // A version whose repository is set to cloud image over this transfer type, with no sign-in
    // data. listFile and getFile report ERR_INVALID_PARAM, and getBadShare reports some error.
    cloud.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
    cloud.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    BackupVersion version;
    version.setRepo(cloud);
    ListFileResult result;
    setError(ERR_NONE);
    EXPECT_FALSE(version.listFile(ListFileFilter(), {}, result));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    std::set<std::string> bad;
    setError(ERR_NONE);
    EXPECT_FALSE(version.getBadShare(bad));
    EXPECT_NE(getError(), ERR_NONE);
    BackupFile file;
    setError(ERR_NONE);
    EXPECT_FALSE(version.getFile(QStringLiteral("docs"), QStringLiteral("a"), file));
    EXPECT_EQ(getError(), ERR_INVALID_PARAM);
    // The override is cleared so later tests see the default base address.
    PortalSettings::setBaseUrlOverride(QString());

    // clear() empties projectId but sets region back to "eu" instead of keeping "us".
    AuthInfo cleared = auth;
    cleared.region = QStringLiteral("us");
    cleared.clear();
    EXPECT_TRUE(cleared.projectId.isEmpty());
    EXPECT_EQ(cleared.region, QStringLiteral("eu"));
}
