// What the folder tree costs and survives on a real controller thread: the
// listings that one user action makes in a folder of 2,000 folders, plain and
// encrypted, and a sub-folder that cannot be listed beside its siblings.

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "base/error_code.h"
#include "controller_fixture.h"
#include "desktop/shell/core/error_messages.h"
#include "support_qt/print_qstring.h"

using namespace ControllerTest;
using namespace OVRE::Backup;
using namespace TestSupport;

namespace {

constexpr int kFolders = 2000;

// Two versions of share docs: docs/box holds `kFolders` folders, each with a
// folder of its own, so that every one of them would have to be asked.
TargetLayout boxOfFolders(const std::string& id, bool encrypted)
{
    std::vector<EntryLayout> entries = {EntryLayout::folder("box"), EntryLayout::file("box/readme.txt", "r")};
    for (int i = 0; i < kFolders; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "box/f%04d", i);
        entries.push_back(EntryLayout::folder(name));
        entries.push_back(EntryLayout::folder(std::string(name) + "/inner"));
    }
    TargetLayout t;
    t.id = id;
    t.encrypted = encrypted;
    for (int v = 1; v <= 2; ++v) {
        VersionLayout version = VersionLayout::make(v, "Complete", kTimeBase + v * kVersionTimeStep);
        version.shares = {ShareLayout::make("docs", entries)};
        t.versions.push_back(version);
    }
    return t;
}

// Counts the listings of one share's folders: each listing opens the share's
// file-list database of its version once and closes it. The kernel folds an
// event into the same one queued just before it, so the closes are watched
// too: they keep two opens of one file apart.
class ShareListings {
public:
    explicit ShareListings(const std::string& shareFolder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(fd_ < 0 ? -1 : inotify_add_watch(fd_, shareFolder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE))
    {
    }
    ~ShareListings()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    ShareListings(const ShareListings&) = delete;
    ShareListings& operator=(const ShareListings&) = delete;

    bool watching() const { return watch_ >= 0; }

    // The databases opened since the last call.
    int take()
    {
        int opened = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t got = 0;
        while ((got = read(fd_, buffer, sizeof(buffer))) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const size_t length = event->len == 0 ? 0 : strlen(event->name);
                if ((event->mask & IN_OPEN) != 0 && length > 3 && strcmp(event->name + length - 3, ".db") == 0) {
                    ++opened;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opened;
    }

private:
    int fd_;
    int watch_;
};

class TreeCostTest : public ControllerTestBase, public ::testing::WithParamInterface<bool> {};

class TreeFolderTest : public ControllerTestBase {};

std::vector<std::string> sortedNames(const ListFileResult& result)
{
    std::vector<std::string> out = names(result);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// One action lists the folders on its path and the folder it shows, never
// the folders inside: expanding docs/box is one listing, a change of version
// inside it lists docs and docs/box for the tree and docs/box for the table.
TEST_P(TreeCostTest, OneActionListsOnlyTheFoldersOnItsPath)
{
    const TargetLayout t = boxOfFolders("box", GetParam());
    const QString folder = write(t);
    if (GetParam()) {
        request([folder](GlobalConnector* bus) {
            emit bus->sigDecryptDB(folder, QStringLiteral("Blue-Kettle-42"), true);
        });
    } else {
        open(folder);
    }
    ASSERT_TRUE(only("sigOpenDBDone").first);
    updatePath(QStringLiteral("docs/box"));
    ASSERT_EQ(only("sigPathChanged").entry.fileResult.total, static_cast<quint32>(kFolders + 1));

    ShareListings listings(folder.toStdString() + "/Config/@Share/docs");
    ASSERT_TRUE(listings.watching()) << strerror(errno);
    const QDate older = timeOf(kTimeBase + kVersionTimeStep).date();
    const struct {
        const char* action;
        std::function<void(GlobalConnector*)> send;
        const char* answer;
        int listings;
    } actions[] = {
        {"expand docs/box",
         [](GlobalConnector* bus) { emit bus->sigRequestSubFolderList(QStringLiteral("docs/box")); },
         "sigAppendSubFolder", 1},
        {"expand docs", [](GlobalConnector* bus) { emit bus->sigRequestSubFolderList(QStringLiteral("docs")); },
         "sigAppendSubFolder", 1},
        {"previous version", [](GlobalConnector* bus) { emit bus->sigGoPreviousVersion(); }, "sigVersionChanged", 3},
        {"next version", [](GlobalConnector* bus) { emit bus->sigGoNextVersion(); }, "sigVersionChanged", 3},
        {"date pick", [older](GlobalConnector* bus) { emit bus->sigUpdateDate(older); }, "sigVersionChanged", 3},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.action);
        request(a.send);
        EXPECT_TRUE(lastErrors().isEmpty()) << lastErrors().join("\n").toStdString();
        EXPECT_EQ(last(a.answer).size(), 1u);
        EXPECT_EQ(listings.take(), a.listings);
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, TreeCostTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& run) { return run.param ? "Encrypted" : "Plain"; });

// A folder named ".." cannot be listed; its parent still expands, and the
// version changes while the parent is shown. Only the folder itself fails,
// as a damaged entry named by its path, whichever way it is opened.
TEST_F(TreeFolderTest, ASubFolderThatCannotBeListedLeavesItsParentAlone)
{
    TargetLayout t;
    t.id = "dots";
    for (int v = 1; v <= 2; ++v) {
        VersionLayout version = VersionLayout::make(v, "Complete", kTimeBase + v * kVersionTimeStep);
        version.shares = {ShareLayout::make("docs", {EntryLayout::folder("odd"), EntryLayout::folder("odd/fine"),
                                                     EntryLayout::named(EntryKind::Folder, "odd", ".."),
                                                     EntryLayout::file("odd/v" + std::to_string(v) + ".txt", "x")})};
        t.versions.push_back(version);
    }
    open(write(t));
    ASSERT_TRUE(only("sigOpenDBDone").first);
    updatePath(QStringLiteral("docs/odd"));
    const ListFileResult shown = only("sigPathChanged").entry.fileResult;
    ASSERT_EQ(sortedNames(shown), (std::vector<std::string>{"..", "fine", "v2.txt"}));
    for (const BackupFile& file : shown.files) {
        EXPECT_EQ(file.isBad(), file.getName() == "..") << file.getName().toStdString();
    }

    request([](GlobalConnector* bus) { emit bus->sigRequestSubFolderList(QStringLiteral("docs/odd")); });
    EXPECT_EQ(lastSignals(), std::vector<std::string>{"sigAppendSubFolder"});
    EXPECT_EQ(sortedNames(only("sigAppendSubFolder").entry.fileResult), (std::vector<std::string>{"..", "fine"}));

    goPrevious();
    EXPECT_EQ(lastSignals(), (std::vector<std::string>{"sigSetRoot", "sigVersionChanged"}));
    EXPECT_EQ(shownVersion(), timeOf(kTimeBase + kVersionTimeStep));
    EXPECT_EQ(sortedNames(only("sigVersionChanged").entry.fileResult),
              (std::vector<std::string>{"..", "fine", "v1.txt"}));
    goNext();
    EXPECT_EQ(shownVersion(), timeOf(kTimeBase + 2 * kVersionTimeStep));

    // The folder's own listing is where its trouble shows.
    const QString damaged = getErrorString(ERR_TARGET_BROKEN) + "<br>docs/odd/..";
    const struct {
        const char* way;
        std::function<void(GlobalConnector*)> send;
    } ways[] = {
        {"expanded in the tree",
         [](GlobalConnector* bus) { emit bus->sigRequestSubFolderList(QStringLiteral("docs/odd/..")); }},
        {"chosen in the tree", [](GlobalConnector* bus) { emit bus->sigUpdatePath(QStringLiteral("docs/odd/..")); }},
        {"opened from the table",
         [](GlobalConnector* bus) { emit bus->sigUpdatePathFromTable(QStringLiteral("..")); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        request(w.send);
        EXPECT_EQ(lastSignals(), std::vector<std::string>{"sigRaiseError"});
        EXPECT_EQ(lastErrors(), QStringList{damaged});
        EXPECT_EQ(only("sigRaiseError").index, static_cast<int>(ERR_TARGET_BROKEN));
    }
    // The folder shown is still its parent.
    request([](GlobalConnector* bus) { emit bus->sigUpdatePage(0, 1000); });
    EXPECT_EQ(only("sigPageChanged").entry.fileResult.path, QStringLiteral("docs/odd"));
}
