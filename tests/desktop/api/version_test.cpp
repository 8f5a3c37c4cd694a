// Listing a version through the handles: the root shares, one folder under
// keyword, type, size and date filters, pages of a folder of over 2,000
// entries, a folder missing from the version or inside a damaged share, one
// entry found by folder and name, and the damaged shares.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "desktop/api/backup_target.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

// More than two pages of 1000, so paging ends on a short third page of 50.
constexpr int kManyEntries = 2050;

// Local times around today, for the date filter.
int64_t localTime(const QDate& day, const QTime& time)
{
    // A QDateTime built from a date and a time is in local time, so these seconds line up with the
    // local-day bounds of the date filter.
    return QDateTime(day, time).toSecsSinceEpoch();
}

EntryLayout fileAt(const std::string& path, size_t size, int64_t mtime)
{
    // The content is size copies of 'x', so the entry's size equals the size argument.
    EntryLayout e = EntryLayout::file(path, std::string(size, 'x'));
    e.mtimeSec = mtime;
    return e;
}

TargetLayout browseTarget()
{
    // Times are placed around the current date so the today and yesterday filters have entries on
    // both sides of each day's edge.
    const QDate today = QDate::currentDate();
    TargetLayout t;
    t.id = "browse";
    t.task.hostName = "host-a";
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    EntryLayout folder = EntryLayout::folder("reports");
    // Noon today, so the today filter keeps this folder.
    folder.mtimeSec = localTime(today, QTime(12, 0));
    v.shares = {
        ShareLayout::make("docs",
                        {
                            folder,
                            EntryLayout::folder("@eaDir"),
                            EntryLayout::folder("@eaDir2"),
                            fileAt(".DS_Store", 10, kTimeBase),
                            fileAt(".DS_Store.bak", 10, kTimeBase),
                            fileAt("report.txt", 100, localTime(today, QTime(23, 59, 59))),
                            fileAt("old_report.doc", 2048, localTime(today.addDays(-1), QTime(23, 59, 59))),
                            fileAt("photo.jpg", 4096, localTime(today, QTime(0, 0))),
                            fileAt("notes.md", 100, localTime(today.addDays(1), QTime(0, 0))),
                            EntryLayout::symlink("latest", "report.txt"),
                        }),
        ShareLayout::make("media", {}),
        ShareLayout::make("broken", {EntryLayout::file("lost.txt", "x")}),
    };
    // The media share gets the generated entries, with the "many" folder inserted first so it
    // exists in the share.
    v.shares[1].entries = manyEntries("many", kManyEntries);
    v.shares[1].entries.insert(v.shares[1].entries.begin(), EntryLayout::folder("many"));
    // shares[2] is "broken", flagged bad on disk.
    v.shares[2].bad = true;
    t.versions = {v};
    return t;
}

std::vector<std::string> names(const ListFileResult& result)
{
    std::vector<std::string> out;
    for (const BackupFile& f : result.files) {
        out.push_back(f.getName().toStdString());
    }
    return out;
}

// Listing order is not asserted inside folders, so names are sorted before comparing.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class VersionTest : public ApiTest::RepoTest {
protected:
    // Every test opens a freshly written browse target and keeps its only version.
    void SetUp() override
    {
        RepoTest::SetUp();
        ASSERT_TRUE(target.open(write(browseTarget())));
        QList<BackupVersion> versions;
        ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        ASSERT_EQ(versions.size(), 1);
        version = versions.front();
    }

    ListFileResult list(const ListFileFilter& filter, const std::set<std::string>& damaged = {})
    {
        ListFileResult result;
        // EXPECT rather than ASSERT keeps this a value-returning helper; a failed call still fails
        // the test.
        EXPECT_TRUE(version.listFile(filter, damaged, result));
        return result;
    }

    BackupTarget target;
    BackupVersion version;
};

}  // namespace

TEST_F(VersionTest, TheRootListsEveryShareWhateverTheFilter)
{
    ListFileFilter filter;
    filter.keyword = QStringLiteral("nothing matches this");
    filter.entryType = 2;
    filter.offset = 5;
    filter.limit = 1;
    // At the root, the keyword, type, offset and limit are ignored. All three shares come back,
    // total 3, and only "broken" is marked bad because the given set names it.
    const ListFileResult result = list(filter, {"broken"});
    EXPECT_TRUE(result.exists);
    EXPECT_FALSE(result.shareDamaged);
    EXPECT_EQ(result.hostName, QStringLiteral("host-a"));
    EXPECT_EQ(result.total, 3u);
    ASSERT_EQ(names(result), (std::vector<std::string>{"broken", "docs", "media"}));
    for (const BackupFile& f : result.files) {
        EXPECT_EQ(f.getType(), QStringLiteral("SharedFolder"));
        EXPECT_EQ(f.isBad(), f.getName() == QStringLiteral("broken"));
    }

    // getBadShare replaces the set: "stale" is dropped and only the share the version itself
    // reports as damaged remains.
    std::set<std::string> bad = {"stale"};
    ASSERT_TRUE(version.getBadShare(bad));
    EXPECT_EQ(bad, (std::set<std::string>{"broken"}));
}

TEST_F(VersionTest, AFolderUnderEachFilter)
{
    const QDate today = QDate::currentDate();
    // ".DS_Store" and "@eaDir" are hidden by exact name, while ".DS_Store.bak" and "@eaDir2" still
    // show.
    const std::vector<std::string> everything = {".DS_Store.bak",  "@eaDir2",   "latest",     "notes.md",
                                                 "old_report.doc", "photo.jpg", "report.txt", "reports"};
    struct Case {
        const char* what;
        QString keyword;
        int entryType;
        int sizeCompare;
        qint64 sizeBytes;
        QDate from, to;
        std::vector<std::string> expected;
    };
    // entryType 1 means folders and 2 means files; sizeCompare 1, 2 and 3 mean equal, at least and
    // at most. A keyword matches anywhere in a name, while "*.md" acts as a wildcard. With files
    // only, yesterday's 23:59:59 entry is kept and tomorrow's 00:00 is not. A single date bound
    // applies no date filter at all.
    const std::vector<Case> cases = {
        {"none", {}, 0, 0, 0, {}, {}, everything},
        {"keyword", QStringLiteral("report"), 0, 0, 0, {}, {}, {"old_report.doc", "report.txt", "reports"}},
        {"wildcard", QStringLiteral("*.md"), 0, 0, 0, {}, {}, {"notes.md"}},
        {"folders", {}, 1, 0, 0, {}, {}, {"@eaDir2", "reports"}},
        {"files", QStringLiteral("report"), 2, 0, 0, {}, {}, {"old_report.doc", "report.txt"}},
        {"size equal", {}, 2, 1, 100, {}, {}, {"notes.md", "report.txt"}},
        {"size at least", {}, 2, 2, 2048, {}, {}, {"old_report.doc", "photo.jpg"}},
        {"size at most", {}, 0, 3, 10, {}, {}, {".DS_Store.bak", "@eaDir2", "latest", "reports"}},
        // Today, as the filter menu's preset gives it: the whole day, from
        // 00:00:00 to 23:59:59, and nothing of yesterday or tomorrow.
        {"today", {}, 0, 0, 0, today, today, {"photo.jpg", "report.txt", "reports"}},
        {"yesterday and today", {}, 2, 0, 0, today.addDays(-1), today, {"old_report.doc", "photo.jpg", "report.txt"}},
        {"first date only", {}, 0, 0, 0, today, {}, everything},
        {"last date only", {}, 0, 0, 0, {}, today, everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListFileFilter filter;
        filter.path = QStringLiteral("docs");
        filter.keyword = c.keyword;
        filter.entryType = c.entryType;
        filter.sizeCompare = c.sizeCompare;
        filter.sizeBytes = c.sizeBytes;
        filter.dateFrom = c.from;
        filter.dateTo = c.to;
        const ListFileResult result = list(filter);
        EXPECT_TRUE(result.exists);
        EXPECT_EQ(result.path, QStringLiteral("docs"));
        EXPECT_EQ(sorted(names(result)), c.expected);
        // total counts the entries that pass the filter, not every entry in the folder.
        EXPECT_EQ(result.total, c.expected.size());
    }
}

TEST_F(VersionTest, EntriesCarryTheirTypeSizeAndTime)
{
    ListFileFilter filter;
    filter.path = QStringLiteral("docs");
    const ListFileResult result = list(filter);
    for (const BackupFile& f : result.files) {
        SCOPED_TRACE(f.getName().toStdString());
        if (f.getName() == QStringLiteral("report.txt")) {
            EXPECT_EQ(f.getType(), QStringLiteral("File"));
            EXPECT_EQ(f.getSize(), 100u);
            // The modification time comes back as a local date and time, matching how the entry
            // was written.
            EXPECT_EQ(f.getMTime(), QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
        } else if (f.getName() == QStringLiteral("reports")) {
            EXPECT_EQ(f.getType(), QStringLiteral("Folder"));
        } else if (f.getName() == QStringLiteral("latest")) {
            EXPECT_EQ(f.getType(), QStringLiteral("Symlink"));
        }
        EXPECT_FALSE(f.isBad());
    }
}

TEST_F(VersionTest, PagesOfALargeFolder)
{
    ListFileFilter filter;
    filter.path = QStringLiteral("media/many");
    filter.limit = 1000;
    std::vector<std::string> seen;
    // Offsets 0, 1000 and 2000 give pages of 1000, 1000 and 50, while total stays 2050 throughout.
    for (int offset : {0, 1000, 2000}) {
        SCOPED_TRACE(offset);
        filter.offset = offset;
        const ListFileResult result = list(filter);
        EXPECT_EQ(result.total, static_cast<quint32>(kManyEntries));
        EXPECT_EQ(result.files.size(), std::min(1000, kManyEntries - offset));
        const std::vector<std::string> page = names(result);
        seen.insert(seen.end(), page.begin(), page.end());
    }
    // Collecting every page into a set shows no entry was repeated or skipped.
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), static_cast<size_t>(kManyEntries))
        << "every entry once";

    // Past the end: an empty page, never the last entry again.
    for (int offset : {kManyEntries, kManyEntries + 1, 5000}) {
        SCOPED_TRACE(offset);
        filter.offset = offset;
        const ListFileResult result = list(filter);
        EXPECT_TRUE(result.files.isEmpty());
        EXPECT_EQ(result.total, static_cast<quint32>(kManyEntries));
    }

    // A filter narrows the total; its last page is short.
    filter.entryType = 1;
    filter.limit = 100;
    filter.offset = 200;
    const ListFileResult folders = list(filter);
    EXPECT_EQ(folders.total, static_cast<quint32>(kManyEntries / 10));
    EXPECT_EQ(folders.files.size(), kManyEntries / 10 - 200);
    for (const BackupFile& f : folders.files) {
        EXPECT_EQ(f.getType(), QStringLiteral("Folder"));
    }
}

TEST_F(VersionTest, MissingFoldersAndDamagedShares)
{
    ListFileFilter filter;
    // The three paths are a missing folder inside a share, a file used as a folder, and an unknown
    // share. Each gives exists false, no files and total 0.
    for (const char* path : {"docs/absent", "report.txt", "nosuchshare/x"}) {
        SCOPED_TRACE(path);
        filter.path = QString::fromUtf8(path);
        const ListFileResult result = list(filter);
        EXPECT_FALSE(result.exists);
        EXPECT_TRUE(result.files.isEmpty());
        EXPECT_EQ(result.total, 0u);
    }

    // The share of a path is its first part; the set names damaged ones.
    for (const char* path : {"broken", "broken/deeper/folder"}) {
        SCOPED_TRACE(path);
        filter.path = QString::fromUtf8(path);
        // For a share named in the set, listing still reports exists and the host name but returns
        // no entries.
        const ListFileResult result = list(filter, {"broken"});
        EXPECT_TRUE(result.shareDamaged);
        EXPECT_TRUE(result.exists);
        EXPECT_TRUE(result.files.isEmpty());
        EXPECT_EQ(result.hostName, QStringLiteral("host-a"));
    }
    filter.path = QStringLiteral("broken");
    // Only a share's own name in the set counts, so "docs/x" marks nothing. The on-disk bad flag
    // alone does not stop "broken" from listing its file.
    const ListFileResult unmarked = list(filter, {"docs/x"});
    EXPECT_FALSE(unmarked.shareDamaged);
    EXPECT_EQ(names(unmarked), (std::vector<std::string>{"lost.txt"}));
}

TEST_F(VersionTest, OneEntryByFolderAndName)
{
    BackupFile file;
    ASSERT_TRUE(version.getFile(QStringLiteral("docs"), QStringLiteral("report.txt"), file));
    EXPECT_EQ(file.getName(), QStringLiteral("report.txt"));
    EXPECT_EQ(file.getType(), QStringLiteral("File"));
    // The folder argument is accepted with or without a trailing slash.
    ASSERT_TRUE(version.getFile(QStringLiteral("docs/"), QStringLiteral("reports"), file));
    EXPECT_EQ(file.getType(), QStringLiteral("Folder"));
    ASSERT_TRUE(version.getFile(QStringLiteral("docs"), QStringLiteral("latest"), file));
    EXPECT_EQ(file.getType(), QStringLiteral("Symlink"));

    setError(ERR_NONE);
    // An empty folder with a share name asks for the share itself, which is refused with
    // ERR_NOT_REGULAR.
    EXPECT_FALSE(version.getFile(QString(), QStringLiteral("docs"), file)) << "a share is not an entry";
    EXPECT_EQ(getError(), ERR_NOT_REGULAR);
    setError(ERR_NONE);
    EXPECT_FALSE(version.getFile(QStringLiteral("docs"), QStringLiteral("absent.txt"), file));
    EXPECT_NE(getError(), ERR_NONE);
}

TEST(TaskConfigTest, WithoutAHostNameTheDefaultShows)
{
    // The local target manager reads no host name of its own, so the
    // default stands in when the task configuration names none.
    struct Case {
        bool taskConfig;
        const char* expected;
    };
    // Both cases expect the same default host name, whether or not a task configuration is present
    // and even though bkpInfo names another host.
    const std::vector<Case> cases = {
        {true, "Stackhold"},
        {false, "Stackhold"},
    };
    for (const Case& c : cases) {
        // Each case writes into its own temporary folder, so the two targets never meet.
        TempDir dir;
        TargetLayout t;
        t.task.present = c.taskConfig;
        t.bkpInfo.hostName = "not-a-task-host";
        t.versions = {VersionLayout::make(1, "Complete", kTimeBase)};
        t.versions[0].shares = {ShareLayout::make("docs", {})};
        BackupTarget target;
        ASSERT_TRUE(target.open(QString::fromStdString(ImageWriter(dir.path()).writeTarget(t))));
        QList<BackupVersion> versions;
        ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        ListFileResult result;
        ASSERT_TRUE(versions.front().listFile(ListFileFilter(), {}, result));
        EXPECT_EQ(result.hostName, QString::fromLatin1(c.expected));
    }
}
