// Copies through the handles and the copy manager, on a real pool thread with
// a stand-in progress sheet on the test's thread: folders and single files
// byte for byte with their times, the percentages and the one end report;
// skip and overwrite of the user's files; a read-only destination; damaged
// data; a cancel during a large file and before the restore has begun. After
// each: the right report, the process alive, no temporary left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QList>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "base/filelog.h"
#include "copy_bus.h"
#include "desktop/api/backup_file_impl.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/copy_manager.h"
#include "desktop/api/copy_texts.h"
#include "managers/image_fm_local.h"
#include "managers/restore_tree.h"
#include "ovrededup/protocol/cancel_signal.h"
#include "ovrededup/protocol/restore_records.h"
#include "recording_sink.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/log_tail.h"
#include "support/writer_sqlite.h"

using namespace OVRE::Backup;
using namespace TestSupport;
using ApiTest::errorText;
using ApiTest::RecordingSink;

namespace {

time_t mtimeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

class CopyTest : public ApiTest::RepoTest {
protected:
    void SetUp() override
    {
        RepoTest::SetUp();
        source = dir.path() + "/source";
        dest = dir.path() + "/dest";
        ManagerTest::makeSourceTree(source);
        makeDirs(dest);
        DesktopApi::CopyTexts texts;
        texts.errorString = errorText;
        DesktopApi::setCopyTexts(texts);
    }

    void TearDown() override { DesktopApi::setCopyTexts(DesktopApi::CopyTexts()); }

    // The source tree as share "docs" of a target with stored data.
    QString writeSource(bool encrypted, const std::string& id = "target1")
    {
        TargetLayout t;
        t.id = id;
        t.encrypted = encrypted;
        t.data = DataLayout();
        t.data->compression = 1;
        return QString::fromStdString(ImageWriter(repo).writeTargetFromTree(source, t, "docs"));
    }

    // The entry as the browse controller hands it to the copy manager.
    BackupFile entry(const QString& targetFolder, const QString& folder, const QString& name,
                     const QString& password = QString())
    {
        BackupTarget target;
        EXPECT_TRUE(password.isEmpty() ? target.open(targetFolder) : target.open(targetFolder, password));
        QList<BackupVersion> versions;
        EXPECT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        BackupFile file;
        EXPECT_FALSE(versions.isEmpty());
        if (!versions.isEmpty()) {
            EXPECT_TRUE(versions.front().getFile(folder, name, file)) << name.toStdString();
        }
        return file;
    }

    // One copy as the program runs it; late signals are delivered before it returns.
    void runCopy(const BackupFile& file, const std::string& to, bool overwrite, TestBus& bus)
    {
        CopyManager manager(nullptr, &bus);
        manager.slotProcessCopy(QString::fromStdString(to), file, overwrite);
        QCoreApplication::processEvents();
    }

    static void expectOneGoodEnd(const SheetStandIn& sheet)
    {
        EXPECT_TRUE(sheet.errors.isEmpty()) << sheet.errors.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(sheet.closes, 1);
        ASSERT_FALSE(sheet.values.empty());
        std::string seen;
        for (int value : sheet.values) {
            seen += std::to_string(value) + " ";
        }
        EXPECT_TRUE(std::is_sorted(sheet.values.begin(), sheet.values.end())) << "percentages only rise: " << seen;
        EXPECT_EQ(sheet.values.back(), 100);
        EXPECT_TRUE(std::none_of(sheet.values.begin(), sheet.values.end(), [](int v) { return v > 100; })) << seen;
    }

    // One report of a partial copy of `copied` whose first entry left out,
    // for `reason` (damaged data unless said), was to go to dest + `leftOut`
    // (both as the message shows them).
    void expectPartialCopy(const SheetStandIn& sheet, const QString& copied, const QString& leftOut,
                           ErrorCode reason = ERR_TARGET_BROKEN) const
    {
        ASSERT_EQ(sheet.errors.size(), 1);
        const QString message = sheet.errors.front();
        EXPECT_TRUE(message.startsWith(QStringLiteral("Partially copied the file/folder (") + copied +
                                       QStringLiteral(").<br>") + errorText(reason) + QStringLiteral("<br>") +
                                       QString::fromStdString(dest) + leftOut + QStringLiteral("<br>")))
            << message.toStdString();
        EXPECT_EQ(sheet.codes, std::vector<int>{0}) << "a partial copy is no error code";
    }

    std::string source;
    std::string dest;
};

}  // namespace

TEST_F(CopyTest, AFolderAndAFileByteForByteWithTheirTimes)
{
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const std::string id = encrypted ? "secret" : "plain";
        const QString folder = writeSource(encrypted, id);
        const QString password = encrypted ? QStringLiteral("Blue-Kettle-42") : QString();
        const std::string to = dest + "/" + id;
        makeDirs(to);

        TestBus bus;
        SheetStandIn sheet(&bus);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("sub"), password), to, false, bus);
        EXPECT_EQ(sheet.names, QStringList{QStringLiteral("sub")});
        expectOneGoodEnd(sheet);
        ManagerTest::expectSameTree(source + "/sub", to + "/sub", true);

        TestBus fileBus;
        SheetStandIn fileSheet(&fileBus);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("big.bin"), password), to, false, fileBus);
        expectOneGoodEnd(fileSheet);
        EXPECT_TRUE(readFileBytes(to + "/big.bin") == readFileBytes(source + "/big.bin"));
        EXPECT_EQ(mtimeOf(to + "/big.bin"), mtimeOf(source + "/big.bin"));
        std::vector<std::string> expected = listTree(source + "/sub");
        for (std::string& name : expected) {
            name = "sub/" + name;
        }
        expected.insert(expected.begin(), "big.bin");
        expected.insert(expected.begin() + 1, "sub/");
        EXPECT_EQ(listTree(to), expected) << "nothing else, no temporary";
    }
}

TEST_F(CopyTest, ACopiedHandleOutlivesItsSource)
{
    const QString folder = writeSource(false);
    BackupFile copy;
    {
        BackupFile original = entry(folder, QStringLiteral("docs/sub/deeper"), QStringLiteral("x.txt"));
        copy = original;
    }
    auto& self = copy;  // through a reference: clang refuses a plain self-assignment
    copy = self;
    RecordingSink sink;
    copy.copy(QString::fromStdString(dest), false, &sink);
    EXPECT_EQ(sink.closes, 1);
    EXPECT_TRUE(sink.errors.isEmpty());
    EXPECT_EQ(readFileBytes(dest + "/x.txt"), "deep\n");
}

TEST_F(CopyTest, TheOverwriteQuestionAnsweredSkipAndOverwrite)
{
    const QString folder = writeSource(false);
    writeFileBytes(dest + "/report.txt", "mine");
    ManagerTest::setMtime(dest + "/report.txt", 1234567890);
    makeDirs(dest + "/sub");
    writeFileBytes(dest + "/sub/inner.bin", "also mine");

    // Skip: the user's files stay as they were; what was missing arrives.
    {
        TestBus bus;
        SheetStandIn sheet(&bus);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("report.txt")), dest, false, bus);
        EXPECT_EQ(sheet.closes, 1);
        EXPECT_EQ(readFileBytes(dest + "/report.txt"), "mine");
        EXPECT_EQ(mtimeOf(dest + "/report.txt"), 1234567890);
        TestBus folderBus;
        SheetStandIn folderSheet(&folderBus);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("sub")), dest, false, folderBus);
        EXPECT_EQ(folderSheet.closes, 1);
        EXPECT_EQ(readFileBytes(dest + "/sub/inner.bin"), "also mine");
        EXPECT_EQ(readFileBytes(dest + "/sub/deeper/x.txt"), "deep\n");
    }

    // Overwrite: the backed-up bytes and times replace them.
    TestBus bus;
    SheetStandIn sheet(&bus);
    runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("report.txt")), dest, true, bus);
    expectOneGoodEnd(sheet);
    EXPECT_TRUE(readFileBytes(dest + "/report.txt") == readFileBytes(source + "/report.txt"));
    EXPECT_EQ(mtimeOf(dest + "/report.txt"), mtimeOf(source + "/report.txt"));
    TestBus folderBus;
    SheetStandIn folderSheet(&folderBus);
    runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("sub")), dest, true, folderBus);
    expectOneGoodEnd(folderSheet);
    ManagerTest::expectSameTree(source + "/sub", dest + "/sub", true);
    EXPECT_EQ(listTree(dest),
              (std::vector<std::string>{"report.txt", "sub/", "sub/deeper/", "sub/deeper/x.txt", "sub/inner.bin"}));
}

TEST_F(CopyTest, AReadOnlyDestinationFailsWithItsError)
{
    const QString folder = writeSource(false);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string locked = dir.path() + "/locked";
    makeDirs(locked);
    handToNobody(locked);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);

    // The restore's permission result maps to the permission code, and the
    // message names the item that could not be made. A file whose restore is
    // refused is left out of a partial session; with nothing written that is
    // the copy's failure, which names where the file could not be written.
    const struct {
        const char* name;
        QString shown;
    } cases[] = {
        {"sub", errorText(ERR_PERMISSION) + "<br>" + QString::fromStdString(locked) + "/sub"},
        {"report.txt", errorText(ERR_PERMISSION) + "<br>" + QString::fromStdString(locked) + "/report.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BackupFile file = entry(folder, QStringLiteral("docs"), QString::fromLatin1(c.name));
        const std::string failure = runAsNobody([&]() -> std::string {
            RecordingSink sink;
            BackupFile copy = file;
            copy.copy(QString::fromStdString(locked), false, &sink);
            if (sink.closes != 0 || sink.errors.size() != 1) {
                return "expected one error report, got " + std::to_string(sink.closes) + " closes and " +
                       std::to_string(sink.errors.size()) + " errors";
            }
            if (sink.errors.front() != c.shown || sink.codes.front() != ERR_PERMISSION) {
                return "reported " + sink.errors.front().toStdString() + " with code " +
                       std::to_string(sink.codes.front());
            }
            if (!listTree(locked).empty()) {
                return "something was written";
            }
            return std::string();
        });
        EXPECT_EQ(failure, "");
    }
}

// The lines of the log that tell of a failure at `item` itself.
std::vector<std::string> failureLinesOf(const std::string& log, const std::string& item)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        const bool names = line.find(" of " + item + " failed") != std::string::npos ||
                           line.find("[" + item + "]") != std::string::npos;
        if (names && (line.find("failed") != std::string::npos || line.find("not set") != std::string::npos)) {
            lines.push_back(line.substr(line.find(' ') + 1));
        }
    }
    return lines;
}

// A folder whose owner cannot be changed: as root on a share that refuses a
// change of owner, and as a plain user copying over another user's shared
// folder. Everything arrives; each folder's attributes are set once, the
// message names only those that were not set, and the log tells it once.
TEST_F(CopyTest, AFolderWhoseOwnerCannotBeChangedIsNamedWithWhatItLacksOnce)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as root and as another user";
    }
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    auto owned = [](EntryLayout e) {
        e.mode = 0750;
        e.uid = 1026;
        e.gid = 100;
        e.mtimeSec = kTimeBase + 60;
        return e;
    };
    v.shares = {
        ShareLayout::make("docs", {owned(EntryLayout::folder("tree")), owned(EntryLayout::folder("tree/inner"))})};
    t.versions = {v};
    const QString folder = QString::fromStdString(ImageWriter(repo).writeTarget(t));
    const BackupFile file = entry(folder, QStringLiteral("docs"), QStringLiteral("tree"));
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // The children write to the log the parent opened.
    filelogOpenNow();

    const std::string asRoot = dir.path() + "/root";
    const std::string asUser = dir.path() + "/user";
    makeDirs(asRoot);
    makeDirs(asUser + "/tree");
    ASSERT_EQ(chmod(asUser.c_str(), 0777), 0);
    ASSERT_EQ(chmod((asUser + "/tree").c_str(), 0777), 0);
    const QString owner = DesktopApi::attributeNameText(DesktopApi::CopyAttribute::Owner);
    const QString notMine = DesktopApi::attributeNameText(DesktopApi::CopyAttribute::Permissions) + ", " +
                            DesktopApi::attributeNameText(DesktopApi::CopyAttribute::Times);
    const QString done = DesktopApi::copyDoneText().arg("docs/tree") + "<br>" +
                         DesktopApi::foldersWithoutAttributesText();
    const struct {
        const char* name;
        std::string to;
        std::function<std::string(const std::function<std::string()>&)> run;
        QString shown;
        // Per folder, the one line of each attribute that failed.
        std::map<std::string, std::vector<std::string>> failed;
    } cases[] = {
        {"root on a share without owners",
         asRoot,
         runAsRootWithoutChown,
         done + "<br>" + QString::fromStdString(asRoot) + "/tree/inner (" + owner + ")<br>" +
             QString::fromStdString(asRoot) + "/tree (" + owner + ")",
         {{asRoot + "/tree", {"owner"}}, {asRoot + "/tree/inner", {"owner"}}}},
        {"plain user over a shared folder",
         asUser,
         runAsNobody,
         done + "<br>" + QString::fromStdString(asUser) + "/tree (" + notMine + ")",
         {{asUser + "/tree", {"mode", "times"}}, {asUser + "/tree/inner", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogTail log;
        const std::string failure = c.run([&]() -> std::string {
            RecordingSink sink;
            BackupFile copy = file;
            copy.copy(QString::fromStdString(c.to), true, &sink);
            if (sink.closes != 0 || sink.errors.size() != 1 || sink.codes.front() != ERR_NONE) {
                return "expected one report without error, got " + std::to_string(sink.closes) + " closes and " +
                       sink.errors.join("|").toStdString();
            }
            return sink.errors.front() == c.shown ? std::string() : "reported " + sink.errors.front().toStdString();
        });
        EXPECT_EQ(failure, "");
        for (const auto& [item, parts] : c.failed) {
            SCOPED_TRACE(item);
            std::vector<std::string> expected;
            for (const std::string& part : parts) {
                expected.push_back("setting the " + part + " of " + item + " failed");
            }
            if (!parts.empty()) {
                expected.push_back("attributes of folder [" + item + "] not set");
            }
            std::vector<std::string> told;
            for (const std::string& line : failureLinesOf(log.all(), item)) {
                const auto said = std::find_if(expected.begin(), expected.end(), [&](const std::string& text) {
                    return line.find(text) != std::string::npos;
                });
                told.push_back(said == expected.end() ? line : *said);
            }
            EXPECT_EQ(told, expected);
            // What was not named was set.
            struct stat st {};
            ASSERT_EQ(lstat(item.c_str(), &st), 0);
            const bool modeSet = std::find(parts.begin(), parts.end(), "mode") == parts.end();
            EXPECT_EQ(st.st_mode & 07777, modeSet ? 0750u : 0777u);
            EXPECT_EQ(st.st_mtime == kTimeBase + 60, std::find(parts.begin(), parts.end(), "times") == parts.end());
        }
    }
}

TEST_F(CopyTest, DamagedDataIsAPartialCopyOrAFailureNeverASuccess)
{
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    // A folder name that is markup: the message must show it as text.
    v.shares = {
        ShareLayout::make("docs", {EntryLayout::folder("<b>x"), EntryLayout::file("<b>x/good.txt", "good bytes"),
                                   EntryLayout::file("<b>x/other.bin", deterministicBytes(3, 70000))})};
    t.versions = {v};
    WrittenData written;
    const QString folder = QString::fromStdString(ImageWriter(repo).writeTarget(t, written));
    const WrittenChunk& chunk = written.entry(1, "docs", "<b>x/other.bin").chunks.front();
    flipByte(folder.toStdString() + "/" + written.bucketDataPath(chunk.bucketId), chunk.bucketOffset + 1);

    // The folder: what is sound arrives, the damaged file does not, and the
    // message gives the reason and names it where it would have gone.
    TestBus bus;
    SheetStandIn sheet(&bus);
    runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("<b>x")), dest, false, bus);
    expectPartialCopy(sheet, QStringLiteral("docs/&lt;b&gt;x"), QStringLiteral("/&lt;b&gt;x/other.bin"));
    EXPECT_FALSE(sheet.errors.front().contains(QStringLiteral("<b>x")));
    EXPECT_TRUE(std::none_of(sheet.values.begin(), sheet.values.end(), [](int value) { return value > 100; }));
    EXPECT_EQ(sheet.closes, 1);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"<b>x/", "<b>x/good.txt"}));

    // The damaged file alone: the restore skips it (partial results are on
    // for every copy) and nothing is written, so the copy failed: the damage
    // and the entry, never "partially copied".
    const std::string alone = dir.path() + "/alone";
    makeDirs(alone);
    RecordingSink sink;
    BackupFile damaged = entry(folder, QStringLiteral("docs/<b>x"), QStringLiteral("other.bin"));
    damaged.copy(QString::fromStdString(alone), false, &sink);
    EXPECT_EQ(sink.closes, 0);
    EXPECT_EQ(sink.errors, QStringList{errorText(ERR_TARGET_BROKEN) + "<br>docs/&lt;b&gt;x/other.bin"});
    EXPECT_EQ(sink.codes, std::vector<ErrorCode>{ERR_TARGET_BROKEN});
    EXPECT_TRUE(listTree(alone).empty()) << "nothing under a final or temporary name";
}

TEST_F(CopyTest, ANameListedTwiceLeavesOutThatEntryAlone)
{
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::folder("x"), EntryLayout::file("x/good.txt", "good bytes"),
                                           EntryLayout::folder("x/sub"),
                                           EntryLayout::file("x/sub/other.txt", deterministicBytes(4, 70000)),
                                           EntryLayout::file("x/sub/twice.txt", "twice\n"),
                                           EntryLayout::file("x/top.txt", "top\n")})};
    t.versions = {v};
    const QString folder = QString::fromStdString(ImageWriter(repo).writeTarget(t));
    WriterSqlite::Db(folder.toStdString() + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing)
        .exec("INSERT INTO version_list SELECT * FROM version_list WHERE file_name = 'twice.txt';");

    // What is sound arrives whole; the entry listed twice is named where it
    // would have gone, as damage.
    TestBus bus;
    SheetStandIn sheet(&bus);
    runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("x")), dest, false, bus);
    expectPartialCopy(sheet, QStringLiteral("docs/x"), QStringLiteral("/x/sub/twice.txt"));
    EXPECT_EQ(sheet.closes, 1);
    EXPECT_EQ(listTree(dest),
              (std::vector<std::string>{"x/", "x/good.txt", "x/sub/", "x/sub/other.txt", "x/top.txt"}));
    EXPECT_EQ(readFileBytes(dest + "/x/good.txt"), "good bytes");
    EXPECT_TRUE(readFileBytes(dest + "/x/sub/other.txt") == deterministicBytes(4, 70000));
    EXPECT_EQ(readFileBytes(dest + "/x/top.txt"), "top\n");
}

TEST_F(CopyTest, AModeOfNoEntrysTypeIsDamageNamedWhereTheEntryWasToGo)
{
    // A pipe is an entry no copy makes, the same as before.
    const struct {
        const char* what;
        uint32_t mode;
        ErrorCode reason;
    } cases[] = {
        {"no type", 0, ERR_TARGET_BROKEN},
        {"every type bit", 0170644, ERR_TARGET_BROKEN},
        {"a pipe", 0010644, ERR_GENERAL},
    };
    int written = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetLayout t;
        t.id = "target" + std::to_string(++written);
        t.data = DataLayout();
        EntryLayout odd = EntryLayout::file("x/odd.bin", "odd\n");
        odd.storedMode = c.mode;
        VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
        v.shares = {
            ShareLayout::make("docs", {EntryLayout::folder("x"), EntryLayout::file("x/good.txt", "good bytes"), odd,
                                       EntryLayout::file("x/top.txt", "top\n")})};
        t.versions = {v};
        const QString folder = QString::fromStdString(ImageWriter(repo).writeTarget(t));
        dest = dir.path() + "/dest" + std::to_string(written);
        makeDirs(dest);

        TestBus bus;
        SheetStandIn sheet(&bus);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("x")), dest, false, bus);
        expectPartialCopy(sheet, QStringLiteral("docs/x"), QStringLiteral("/x/odd.bin"), c.reason);
        EXPECT_EQ(sheet.closes, 1);
        EXPECT_EQ(listTree(dest), (std::vector<std::string>{"x/", "x/good.txt", "x/top.txt"}));
    }
}

TEST_F(CopyTest, AFolderCopyNamesAnEntryItsListLostAndIgnoresOneOutsideIt)
{
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::folder("x"), EntryLayout::file("x/good.txt", "good bytes"),
                                           EntryLayout::folder("x/sub"), EntryLayout::file("x/sub/lost.txt", "l\n"),
                                           EntryLayout::file("x/top.txt", "top\n"),
                                           EntryLayout::file("elsewhere.txt", "e\n")})};
    t.versions = {v};
    const QString folder = QString::fromStdString(ImageWriter(repo).writeTarget(t));
    WriterSqlite::Db list(folder.toStdString() + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing);

    // A row outside the copied folder lost its folder id: the copy lost nothing.
    list.exec("UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = 'elsewhere.txt';");
    {
        TestBus bus;
        SheetStandIn sheet(&bus);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("x")), dest, false, bus);
        EXPECT_TRUE(sheet.errors.isEmpty()) << sheet.errors.join("\n").toStdString();
        EXPECT_EQ(listTree(dest),
                  (std::vector<std::string>{"x/", "x/good.txt", "x/sub/", "x/sub/lost.txt", "x/top.txt"}));
    }

    // One two levels down in it: named where it would have gone, as damage.
    list.exec("UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = 'lost.txt';");
    TempDir::removeTree(dest);
    makeDirs(dest);
    TestBus bus;
    SheetStandIn sheet(&bus);
    runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("x")), dest, false, bus);
    expectPartialCopy(sheet, QStringLiteral("docs/x"), QStringLiteral("/x/sub/lost.txt"));
    EXPECT_EQ(sheet.closes, 1);
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"x/", "x/good.txt", "x/sub/", "x/top.txt"}));
}

TEST_F(CopyTest, DamageToAnotherFoldersOwnRowLeavesTheCopyWholeAndARowNoIdPlacesIsNamedWithTheList)
{
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    v.shares = {ShareLayout::make("docs", {EntryLayout::folder("x"), EntryLayout::file("x/good.txt", "good bytes"),
                                           EntryLayout::folder("x/sub"), EntryLayout::file("x/sub/in.txt", "in\n"),
                                           EntryLayout::folder("out"), EntryLayout::file("out/o.txt", "o\n")})};
    t.versions = {v};
    const QString folder = QString::fromStdString(ImageWriter(repo).writeTarget(t));
    const std::string list = folder.toStdString() + "/Config/@Share/docs/1.db";
    const std::string intact = readFileBytes(list);
    const std::vector<std::string> copied = {"x/", "x/good.txt", "x/sub/", "x/sub/in.txt"};
    // Copies x into an empty dest after `damage` to the intact list: the
    // messages shown, and how often the sheet closed.
    auto copyAfter = [&](const std::string& damage, int& closes) {
        writeFileBytes(list, intact);
        WriterSqlite::Db(list, WriterSqlite::Db::Existing).exec(damage);
        TempDir::removeTree(dest);
        makeDirs(dest);
        TestBus bus;
        SheetStandIn sheet(&bus);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("x")), dest, false, bus);
        closes = sheet.closes;
        return sheet.errors;
    };

    // The row of the folder beside the copied one: what it held is lost, but
    // its id tells that none of it was the copied folder's.
    int closes = 0;
    for (const char* damage :
         {"mode = 0", "mode = 33188", "name_id_v2 = substr(name_id_v2, 1, 1)", "name_id_v2 = zeroblob(20)"}) {
        SCOPED_TRACE(damage);
        const std::string sql = std::string("UPDATE version_list SET ") + damage + " WHERE file_name = 'out';";
        const QStringList errors = copyAfter(sql, closes);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(listTree(dest), copied);
    }

    // Its row gone, o.txt's folder id still tells that its folder lay at
    // the top, and was not the copied one.
    {
        const QStringList errors = copyAfter("DELETE FROM version_list WHERE file_name = 'out';", closes);
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(listTree(dest), copied);
    }

    // With its folder id lost as well, nothing tells where o.txt was: it
    // counts, and it is named with the list, never as if it had been in the
    // copied folder.
    const QStringList errors = copyAfter(
        "DELETE FROM version_list WHERE file_name = 'out'; "
        "UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = 'o.txt';",
        closes);
    ASSERT_EQ(errors.size(), 1);
    const QString message = errors.front();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Partially copied the file/folder (docs/x).<br>") +
                                   errorText(ERR_TARGET_BROKEN) + QStringLiteral("<br>") +
                                   QString::fromStdString(list) + QStringLiteral(" (docs/\u2026/o.txt)<br>")))
        << message.toStdString();
    EXPECT_EQ(listTree(dest), copied);
}

// A handle taken before the share's file list or the whole target went
// away: its copy, and the file manager's on its own, name what is gone as a
// lookup would, never "does not exist" without a name.
TEST_F(CopyTest, ACopyNamesTheFileListOrTheTargetGoneSinceItsHandleWasTaken)
{
    const QString folder = writeSource(false);
    const std::string list = folder.toStdString() + "/Config/@Share/docs/1.db";
    const struct {
        const char* what;
        std::function<void()> lose;
        ErrorCode code;
        std::string named;
    } cases[] = {
        {"the file list", [&] { ASSERT_EQ(unlink(list.c_str()), 0); }, ERR_TARGET_BROKEN, list},
        {"the target folder", [&] { TempDir::removeTree(folder.toStdString()); }, ERR_NOT_EXIST,
         folder.toStdString()},
    };
    for (const auto& c : cases) {
        for (const char* name : {"report.txt", "sub"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            TempDir::removeTree(folder.toStdString());
            writeSource(false);
            const BackupFile file = entry(folder, QStringLiteral("docs"), QString::fromLatin1(name));
            c.lose();
            TempDir::removeTree(dest);
            makeDirs(dest);
            RecordingSink sink;
            BackupFile(file).copy(QString::fromStdString(dest), false, &sink);
            EXPECT_EQ(sink.errors, QStringList{errorText(c.code) + "<br>" + QString::fromStdString(c.named)});
            EXPECT_EQ(sink.codes, std::vector<ErrorCode>{c.code});
            EXPECT_TRUE(listTree(dest).empty());

            FileManagerImageBrowseLocal fm(browseLocalRepo(), "target1", "1");
            FileManager::RecvOptions options;
            options.setRecursive(true);
            options.setEnablePartial(false);
            setError(ERR_NONE);
            EXPECT_FALSE(fm.recvEx(std::string("docs/") + name, dest, options, RestoreKey()));
            EXPECT_EQ(getError(), c.code);
            EXPECT_EQ(getErrorPath(), c.named);
        }
    }
}

TEST_F(CopyTest, CancelDuringALargeFileKeepsTheUsersFile)
{
    // Progress comes once per 10 MiB: the cancel lands after the first tenth
    // of a 48 MiB file, far from its end. Repeated blocks keep the target small.
    const std::string large = source + "/large.bin";
    const std::string block = deterministicBytes(21, 1024 * 1024 + 17);
    std::string bytes;
    while (bytes.size() < 48u * 1024 * 1024) {
        bytes += block;
    }
    writeFileBytes(large, bytes);
    const QString folder = writeSource(false);
    writeFileBytes(dest + "/large.bin", "the user's own file");

    for (bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "skip");
        const std::string to = overwrite ? dest : dir.path() + "/fresh";
        makeDirs(to);
        TestBus bus;
        SheetStandIn sheet(&bus);
        sheet.cancelAbove = 0;
        setError(ERR_NONE);
        runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("large.bin")), to, overwrite, bus);
        ASSERT_TRUE(sheet.cancelled) << "a percentage inside the file arrived";
        EXPECT_EQ(sheet.closes, 1);
        EXPECT_EQ(sheet.errors, QStringList{errorText(ERR_CANCEL)});
        EXPECT_EQ(getError(), ERR_CANCEL);
        if (overwrite) {
            EXPECT_EQ(readFileBytes(to + "/large.bin"), "the user's own file");
            EXPECT_EQ(listTree(to), (std::vector<std::string>{"large.bin"})) << "no temporary";
        } else {
            EXPECT_TRUE(listTree(to).empty()) << "no temporary";
        }
        EXPECT_FALSE(Protocol::CancelSignal::isPending()) << "the cancel was consumed";
    }

    // The process lives on, and the next copy is not cancelled by the last one.
    TestBus bus;
    SheetStandIn sheet(&bus);
    const std::string again = dir.path() + "/again";
    makeDirs(again);
    runCopy(entry(folder, QStringLiteral("docs"), QStringLiteral("report.txt")), again, false, bus);
    expectOneGoodEnd(sheet);
}

TEST_F(CopyTest, CancelBeforeTheRestoreBegins)
{
    const QString folder = writeSource(true);
    const QString password = QStringLiteral("Blue-Kettle-42");
    ASSERT_TRUE(Protocol::CancelSignal::install());

    // A cancel that arrives while the copy is still being set up.
    RecordingSink sink;
    raise(SIGTERM);
    BackupFile file = entry(folder, QStringLiteral("docs"), QStringLiteral("sub"), password);
    setError(ERR_NONE);
    file.copy(QString::fromStdString(dest), false, &sink);
    EXPECT_EQ(sink.closes, 0);
    EXPECT_EQ(sink.errors, QStringList{errorText(ERR_CANCEL)});
    EXPECT_EQ(getError(), ERR_CANCEL);
    EXPECT_TRUE(listTree(dest).empty());
    EXPECT_FALSE(Protocol::CancelSignal::isPending());

    // Cancel pressed the moment the sheet opens, while the task loads the
    // target's keys: the copy ends as cancelled whichever phase it reached.
    TestBus bus;
    SheetStandIn sheet(&bus);
    sheet.cancelAtOpen = true;
    runCopy(file, dest, false, bus);
    EXPECT_EQ(sheet.closes, 1);
    EXPECT_EQ(sheet.errors, QStringList{errorText(ERR_CANCEL)});
    EXPECT_EQ(std::count(sheet.values.begin(), sheet.values.end(), 100), 0) << "never reported as done";
    EXPECT_FALSE(pathExists(dest + "/sub/inner.bin"));
    for (const std::string& name : listTree(dest)) {
        EXPECT_EQ(name.back(), '/') << name << ": no file, complete or temporary";
    }
}

TEST_F(CopyTest, ACloudEntryWithoutSignInDataReportsTheFailure)
{
    Repository cloud;
    cloud.setTargetType(Repository::SZV_TARGET_CLOUD_IMAGE);
    cloud.setTransferType(Repository::SZV_TRANS_VEVADUVOR_SWIFT);
    BackupFile file;
    file.setRepo(cloud);
    file.setName(QStringLiteral("a.txt"));
    file.setPrefix("docs");
    RecordingSink sink;
    file.copy(QString::fromStdString(dest), false, &sink);
    EXPECT_EQ(sink.closes, 0);
    EXPECT_EQ(sink.errors, QStringList{errorText(ERR_INVALID_PARAM)});
    EXPECT_TRUE(listTree(dest).empty());
}

TEST_F(CopyTest, ThePartialMessageLinksTheLogOnlyWhenItIsWritable)
{
    const char* saved = getenv("OVRE_LOGFILE");
    const std::string savedLog = saved ? saved : "";
    const std::string log = dir.path() + "/log 'a' \"b\" #1.txt";
    writeFileBytes(log, "");

    setenv("OVRE_LOGFILE", log.c_str(), 1);
    const QString linked = partialCopyMessage("docs/a&b", Protocol::LeftOutEntries(), QString(),
                                              Protocol::FoldersWithoutAttributes());
    unsetenv("OVRE_LOGFILE");
    setenv("OVRE_LOGFILE", (dir.path() + "/missing.log").c_str(), 1);
    const QString missing = partialCopyMessage("docs/a&b", Protocol::LeftOutEntries(), QString(),
                                               Protocol::FoldersWithoutAttributes());
    if (saved) {
        setenv("OVRE_LOGFILE", savedLog.c_str(), 1);
    } else {
        unsetenv("OVRE_LOGFILE");
    }

    const QString head = QStringLiteral(
        "Partially copied the file/folder (docs/a&amp;b).<br><a "
        "style='white-space:nowrap' href=\"");
    ASSERT_TRUE(linked.startsWith(head)) << linked.toStdString();
    ASSERT_TRUE(linked.endsWith(QStringLiteral("\">Log</a>"))) << linked.toStdString();
    // The link, as the label hands it over once the markup is read, leads to
    // the log file itself.
    QString href = linked.mid(head.size(), linked.size() - head.size() - 9);
    EXPECT_FALSE(href.contains('"')) << "a quote of the name is escaped in the markup";
    href.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    const QUrl url(href, QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << href.toStdString();
    EXPECT_TRUE(url.isLocalFile()) << href.toStdString();
    EXPECT_EQ(url.toLocalFile().toStdString(), log);
    EXPECT_FALSE(href.startsWith(QStringLiteral("file:////"))) << href.toStdString();
    EXPECT_EQ(missing,
              QStringLiteral("Partially copied the file/folder (docs/a&amp;b).<br>Log file is missing or not "
                             "writable. Can not provide more information."));
}
