// Moving within a version on a real controller thread: folders by path and by
// name, the advanced filter, pages of a large folder, the tree's sub-folders
// under a keyword, and the check before a copy.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/error_code.h"
#include "controller_fixture.h"
#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/filter_status.h"
#include "desktop/widgets/kit/strtable.h"

using namespace ControllerTest;
using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

// 2050 entries fill two pages of 1000 and leave 50 for the third.
constexpr int kMany = 2050;

// The file holds size bytes, each the letter s, so its size is exact for the size filter.
EntryLayout sized(const std::string& path, size_t size)
{
    return EntryLayout::file(path, std::string(size, 's'));
}

TargetLayout browseTarget()
{
    TargetLayout t;
    t.id = "browse";
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    // 10240 bytes is exactly 10 KB and 10241 is one byte more, which puts the size filter's
    // boundaries between these three files.
    ShareLayout home = ShareLayout::make("home", {EntryLayout::folder("docs"), sized("docs/small.txt", 100),
                                              sized("docs/exact.txt", 10240), sized("docs/large.txt", 10241),
                                              EntryLayout::folder("docs/reports"), EntryLayout::folder("docs/photos"),
                                              EntryLayout::folder("docs/reports/2020"), sized("a.txt", 5)});
    // torn.txt is marked inconsistent, so the listing holds a damaged entry.
    EntryLayout damaged = sized("docs/torn.txt", 7);
    damaged.inconsistent = true;
    home.entries.push_back(damaged);
    ShareLayout big = ShareLayout::make("big", manyEntries("many", kMany));
    // The folder many is put ahead of the generated entries in the share's list.
    big.entries.insert(big.entries.begin(), EntryLayout::folder("many"));
    ShareLayout broken = ShareLayout::make("broken", {EntryLayout::file("lost.txt", "x")});
    // The share broken is marked bad as a whole, for the damaged-share answer.
    broken.bad = true;
    v.shares = {home, big, broken};
    t.versions = {v};
    return t;
}

class BrowseTest : public ControllerTestBase {
protected:
    void SetUp() override
    {
        ControllerTestBase::SetUp();
        // SetUp fails unless the open's sigOpenDBDone answer carries a true first value.
        open(write(browseTarget()));
        ASSERT_TRUE(only("sigOpenDBDone").first);
    }

    void fromTable(const QString& name)
    {
        request([name](GlobalConnector* bus) { emit bus->sigUpdatePathFromTable(name); });
    }
    void filter(const FilterStatus& status)
    {
        request([status](GlobalConnector* bus) { emit bus->sigUpdateFilter(status); });
    }
    void page(int from, int range)
    {
        request([from, range](GlobalConnector* bus) { emit bus->sigUpdatePage(from, range); });
    }
    void subFolders(const QString& path)
    {
        request([path](GlobalConnector* bus) { emit bus->sigRequestSubFolderList(path); });
    }
    // The file result of the last request's sigPathChanged; calling it again without a new request
    // reads the same answer.
    ListFileResult pathAnswer() { return only("sigPathChanged").entry.fileResult; }
};

// Sorting a copy makes the comparisons independent of the order of the listing.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST_F(BrowseTest, FoldersByNameJoinWithOneSeparator)
{
    fromTable(QStringLiteral("home"));
    EXPECT_EQ(pathAnswer().path, QStringLiteral("home"));
    // The share root lists only its direct entries; torn.txt and the sized files sit inside docs.
    EXPECT_EQ(sorted(names(pathAnswer())), (std::vector<std::string>{"a.txt", "docs"}));
    EXPECT_EQ(only("sigPathChanged").entry.versionTime, timeOf(kTimeBase));
    fromTable(QStringLiteral("docs"));
    EXPECT_EQ(pathAnswer().path, QStringLiteral("home/docs"));
    fromTable(QStringLiteral("reports"));
    EXPECT_EQ(pathAnswer().path, QStringLiteral("home/docs/reports"));
    EXPECT_EQ(names(pathAnswer()), (std::vector<std::string>{"2020"}));

    // Even with a trailing slash on the current path, the next name joins with one separator and
    // not two.
    updatePath(QStringLiteral("home/docs/"));
    fromTable(QStringLiteral("photos"));
    EXPECT_EQ(pathAnswer().path, QStringLiteral("home/docs/photos"));
    EXPECT_TRUE(pathAnswer().exists);
}

TEST_F(BrowseTest, MissingFoldersAndDamagedSharesAreAnswersNotErrors)
{
    // A missing folder answers with exists false and no files, and a bad share with shareDamaged
    // set; neither raises an error.
    updatePath(QStringLiteral("home/nowhere"));
    EXPECT_FALSE(pathAnswer().exists);
    EXPECT_TRUE(pathAnswer().files.isEmpty());
    updatePath(QStringLiteral("broken"));
    EXPECT_TRUE(pathAnswer().shareDamaged);
    EXPECT_TRUE(pathAnswer().files.isEmpty());
    EXPECT_TRUE(lastErrors().isEmpty());
}

TEST_F(BrowseTest, TheFilterTakesTheMenusState)
{
    updatePath(QStringLiteral("home/docs"));
    struct Case {
        const char* name;
        int type;
        int sizeCompare;
        const char* size;
        const char* keyword;
        std::vector<std::string> expected;
    };
    // type 0 keeps all, 1 folders, 2 files; sizeCompare 1 is exactly, 2 greater and 3 less, in KB:
    // with 10, that is 10240 bytes, exact.txt is equal, large.txt (10241) greater, small.txt (100)
    // and torn.txt (7) less.
    const std::vector<Case> cases = {
        {"nothing", 0, 0, "", "", {"exact.txt", "large.txt", "photos", "reports", "small.txt", "torn.txt"}},
        {"folders", 1, 0, "", "", {"photos", "reports"}},
        {"files", 2, 0, "", "", {"exact.txt", "large.txt", "small.txt", "torn.txt"}},
        {"less than 10 KB", 2, 3, "10", "", {"small.txt", "torn.txt"}},
        {"greater than 10 KB", 2, 2, "10", "", {"large.txt"}},
        {"less than 0 KB", 2, 3, "0", "", {}},
        {"exactly 10 KB", 2, 1, "10", "", {"exact.txt"}},
        {"not a number is 0", 2, 2, "ten", "", {"exact.txt", "large.txt", "small.txt", "torn.txt"}},
        {"keyword", 0, 0, "", "small", {"small.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterStatus status;
        status.filterType = c.type;
        status.sizeLimit = c.sizeCompare;
        status.size = QString::fromLatin1(c.size);
        status.keyWord = QString::fromLatin1(c.keyword);
        status.beginDate = QDate(2001, 1, 1);  // one date alone does not restrict
        filter(status);
        const Answer a = only("sigFilterChanged");
        EXPECT_EQ(a.entry.versionTime, timeOf(kTimeBase));
        EXPECT_EQ(a.entry.fileResult.path, QStringLiteral("home/docs"));
        EXPECT_EQ(sorted(names(a.entry.fileResult)), c.expected);
    }
    // The filter stays in force for the next folder.
    updatePath(QStringLiteral("home"));
    // The last case's keyword small is still set, and home holds only a.txt and docs, so nothing
    // matches.
    EXPECT_TRUE(names(pathAnswer()).empty());
}

TEST_F(BrowseTest, PagesAreCopiesOfTheFolderFilter)
{
    updatePath(QStringLiteral("big/many"));
    EXPECT_EQ(pathAnswer().total, static_cast<quint32>(kMany));
    // A folder answer carries the full total but only its first 1000 entries.
    EXPECT_EQ(pathAnswer().files.size(), 1000);
    const std::string firstOfFolder = names(pathAnswer()).front();

    // From 2000 with a range of 1000, only entries 2000 to 2049 remain: 50 of them.
    page(2000, 1000);
    const Answer third = only("sigPageChanged");
    // A page answer leaves versionTime null, unlike a folder answer.
    EXPECT_TRUE(third.entry.versionTime.isNull());
    EXPECT_EQ(third.entry.fileResult.files.size(), kMany - 2000);
    EXPECT_EQ(third.entry.fileResult.total, static_cast<quint32>(kMany));
    EXPECT_FALSE(third.entry.hasNextVersion);

    // The next folder answer starts at the first entry again.
    updatePath(QStringLiteral("big/many"));
    EXPECT_EQ(names(pathAnswer()).front(), firstOfFolder);
    EXPECT_EQ(pathAnswer().files.size(), 1000);
}

TEST_F(BrowseTest, SubFoldersForTheTreeFollowTheKeyword)
{
    updatePath(QStringLiteral("home"));
    subFolders(QStringLiteral("home/docs"));
    Answer a = only("sigAppendSubFolder");
    // Sub-folder answers list only folders, here photos and reports but none of the files in docs.
    EXPECT_TRUE(a.entry.versionTime.isNull());
    EXPECT_EQ(sorted(names(a.entry.fileResult)), (std::vector<std::string>{"photos", "reports"}));

    FilterStatus status;
    status.keyWord = QStringLiteral("rep");
    filter(status);
    subFolders(QStringLiteral("home/docs"));
    // With the keyword rep set, only reports is left, so the tree follows the filter.
    EXPECT_EQ(names(only("sigAppendSubFolder").entry.fileResult), (std::vector<std::string>{"reports"}));
    // The current folder did not move.
    request([](GlobalConnector* bus) { emit bus->sigUpdatePage(0, 1000); });
    EXPECT_EQ(only("sigPageChanged").entry.fileResult.path, QStringLiteral("home"));
}

TEST_F(BrowseTest, TheCopyCheckTable)
{
    // exact.txt is an existing file, large.txt a dangling symlink and plain a regular file, one
    // for each case of a name already taken at the destination.
    const QString destination = QString::fromStdString(dir.path() + "/out");
    ASSERT_EQ(mkdir(destination.toStdString().c_str(), 0755), 0);
    {
        std::ofstream(destination.toStdString() + "/exact.txt") << "here";
    }
    ASSERT_EQ(symlink("/nonexistent/target", (destination.toStdString() + "/large.txt").c_str()), 0);
    {
        std::ofstream(destination.toStdString() + "/plain") << "a file";
    }

    // At the root every entry is a share.
    copyTo({QStringLiteral("home")}, destination);
    // At the root every entry is a share, so home is refused with the share message and no copy is
    // started.
    EXPECT_EQ(lastErrors(), QStringList{StrTable::LoadStr(kStrErrShareNotCopied)});
    EXPECT_TRUE(last("sigCopyFile").empty());

    updatePath(QStringLiteral("home/docs"));
    struct Case {
        const char* name;
        QStringList files;
        QString destination;
        std::string answer;  // signal expected
        QString error;       // its message for sigRaiseError
    };
    const QString file = destination + QStringLiteral("/plain");
    // Each case is expected to answer with a single signal; for sigRaiseError the message is
    // compared only when the case gives one.
    const std::vector<Case> cases = {
        {"nothing selected", {}, destination, "sigRaiseError", getErrorString(ERR_INVALID_PARAM)},
        {"two selected", {"small.txt", "exact.txt"}, destination, "sigRaiseError", getErrorString(ERR_INVALID_PARAM)},
        {"no destination", {"small.txt"}, QString(), "sigRaiseError", getErrorString(ERR_INVALID_PARAM)},
        {"an entry not in the folder", {"gone.txt"}, destination, "sigRaiseError", QString()},
        // Names the listing marks damaged: told as damaged entries, by their
        // path in the share, and never copied.
        {"a name that leaves the folder",
         {"../a.txt"},
         destination,
         "sigRaiseError",
         getErrorString(ERR_TARGET_BROKEN) + "<br>home/docs/../a.txt"},
        {"a name of the folder above",
         {".."},
         destination,
         "sigRaiseError",
         getErrorString(ERR_TARGET_BROKEN) + "<br>home/docs/.."},
        {"a free name", {"small.txt"}, destination, "sigCopyFile", QString()},
        {"a damaged entry", {"torn.txt"}, destination, "sigCopyFile", QString()},
        {"a taken name", {"exact.txt"}, destination, "sigQuestionOverWrite", QString()},
        {"a dangling link at the name", {"large.txt"}, destination, "sigQuestionOverWrite", QString()},
        {"a destination that does not exist", {"small.txt"}, destination + "/new", "sigCopyFile", QString()},
        {"a file as destination folder", {"small.txt"}, file, "sigRaiseError", getErrorString(ERR_LOCAL_NOT_DIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyTo(c.files, c.destination);
        EXPECT_EQ(lastSignals(), std::vector<std::string>{c.answer});
        if (c.answer == "sigRaiseError") {
            if (!c.error.isEmpty()) {
                EXPECT_EQ(lastErrors(), QStringList{c.error});
            }
            continue;
        }
        const Answer a = only(c.answer);
        // A copy or overwrite question carries the destination as its text and the one selected
        // file, with first false.
        EXPECT_EQ(a.text, c.destination);
        EXPECT_EQ(a.file.getName(), c.files.front());
        EXPECT_FALSE(a.first);
    }
    copyTo({QStringLiteral("torn.txt")}, destination);
    // The damaged entry still goes to copying, but its BackupFile is marked bad.
    EXPECT_TRUE(only("sigCopyFile").file.isBad());
    // The check itself wrote nothing.
    EXPECT_NE(access((destination.toStdString() + "/small.txt").c_str(), F_OK), 0);
}
