// What the main window tells the user when a copy does not simply succeed,
// driven as a user drives it on writer-made targets: each failure in its own
// text and in the interface language; a copy that wrote nothing told as the
// failure it is (a destination the user may not write to, a truncated bucket
// under the only selected file); a partial copy naming what it left out; a
// file or folder that holds no target told as none. (The cancel is told in
// main_window_test.cpp.) Every message sheet is photographed while it is up.

#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>

#include <memory>

#include "desktop/shell/core/error_messages.h"
#include "desktop/shell/core/global_connector.h"
#include "main_window_fixture.h"
#include "support/as_nobody.h"
#include "support/file_util.h"
#include "support/writer_sqlite.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

using namespace shell_test;
using namespace TestSupport;

namespace {

// One share: a file, a folder with a small and a larger file, and a file of
// its own at the end of the bucket.
TargetLayout copyTarget()
{
    TargetLayout t;
    t.id = "plain";
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
    std::vector<EntryLayout> docs = {EntryLayout::file("report.txt", "the report"), EntryLayout::folder("sub"),
                                     EntryLayout::file("sub/good.txt", "good"),
                                     EntryLayout::file("sub/bad.bin", deterministicBytes(3, 70000)),
                                     EntryLayout::file("only.bin", deterministicBytes(4, 70000))};
    v.shares = {ShareLayout::make("docs", docs)};
    t.versions = {v};
    return t;
}

class CopyMessagesTest : public MainWindowTest {
protected:
    // Writes the target, runs `damage` on its share's list when given, and
    // opens the share.
    void openTarget(const std::string& damage = std::string())
    {
        folder = ImageWriter(dir.path() + "/repo").writeTarget(copyTarget(), written);
        if (!damage.empty()) {
            WriterSqlite::Db(folder + "/Config/@Share/docs/1.db", WriterSqlite::Db::Existing).exec(damage);
        }
        openByDialog(QString::fromStdString(folder + "/plain.bkpi"));
        ASSERT_EQ(page(), 1);
        doubleClickRow("docs");
    }

    // Copies `name` over the entry of that name in `to`, answering the
    // question with Overwrite, and gives back what the window told after it.
    QStringList copyOverAndListen(const QString& name, const std::string& to, const QString& shot)
    {
        QStringList told;
        auto answer = whenShown<OvreMessageSheet>([this]() { return shownSheet(); },
                                                  [this, &told, shot](OvreMessageSheet* sheet) {
                                                      QPushButton* which = sheet->button(QMessageBox::Save);
                                                      if (which == nullptr) {
                                                          told << textOf(sheet);
                                                          shots.emplace_back(shot, window->grab());
                                                          which = sheet->button(QMessageBox::Ok);
                                                      }
                                                      ASSERT_NE(which, nullptr);
                                                      QTest::mouseClick(which, Qt::LeftButton);
                                                  });
        copyTo(name, to);
        return told;
    }

    // A folder that uid 65534 may enter but not write to, in a tree it may read.
    std::string lockedFolder()
    {
        EXPECT_EQ(chmod(dir.path().c_str(), 0755), 0);
        const std::string locked = dir.path() + "/locked";
        makeDirs(locked);
        EXPECT_EQ(chmod(locked.c_str(), 0555), 0);
        return locked;
    }

    // Cuts the bucket that holds `name` just inside its first chunk: that
    // chunk and every later one in the bucket are gone.
    void truncateBucketAt(const std::string& name)
    {
        const WrittenChunk& chunk = written.entry(1, "docs", name).chunks.front();
        const std::string bucket = folder + "/" + written.bucketDataPath(chunk.bucketId);
        ASSERT_EQ(truncate(bucket.c_str(), chunk.bucketOffset + 10), 0);
    }

    // Copies a file into a folder the user may not write to, and over
    // another user's file, and checks the message, in `language`.
    void checkNothingCopiedInto(const QString& language);
    // Copies a folder over another user's folder of that name, shared and
    // not, and checks the message, in `language`.
    void checkCopyOverForeignFolder(const QString& language);
    // Opens what a user may choose and checks the message, in `language`.
    void checkOpenMessages(const QString& language);
    // Copies a folder of a list that holds a row no id places, in `language`.
    void checkUnplacedRowNamedWithTheList(const QString& language);
    void checkOwnIdDamageNamedWithTheList(const QString& language);
    // Copies a file of a target whose folder went away after it was opened,
    // in `language`.
    void checkGoneTargetNamed(const QString& language);

    std::string folder;
    WrittenData written;
};

}  // namespace

// Start-up hands the copy its texts: a refused copy reads in the interface
// language, with its own text, not the English generic one.
TEST_F(CopyMessagesTest, AFailedCopyShowsItsOwnTextInTheInterfaceLanguage)
{
    TearDown();
    InterfaceLanguage german("deu");
    ASSERT_TRUE(german.catalogueLoaded());
    SetUp();
    openTarget();
    const std::string locked = lockedFolder();
    QStringList told;
    {
        ActingAsNobody nobody;
        ASSERT_TRUE(nobody.ok());
        told = copyAndListen("sub", locked, "copy_refused_deu");
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(StrTable::LoadStr(kStrErrPermissionDenied), QString("Zugriff verweigert."));
    EXPECT_TRUE(shows(told.front(), StrTable::LoadStr(kStrErrPermissionDenied))) << told.front().toStdString();
    EXPECT_FALSE(told.front().contains(StrTable::LoadStr(kStrErrOperationFailed))) << told.front().toStdString();
    EXPECT_FALSE(told.front().contains("Operation failed.")) << told.front().toStdString();
    EXPECT_TRUE(listTree(locked).empty());
    EXPECT_EQ(page(), 1);
}

// A destination the user may not write to: the permission text, naming where
// the file could not be written when the copy was of one file (into a
// read-only folder, over another user's file in a sticky folder); nothing
// written, never "Partially copied".
void CopyMessagesTest::checkNothingCopiedInto(const QString& language)
{
    openTarget();
    const std::string locked = lockedFolder();
    const std::string sticky = dir.path() + "/sticky";
    makeDirs(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    writeFileBytes(sticky + "/report.txt", "theirs");
    const QString denied = StrTable::LoadStr(kStrErrPermissionDenied);
    const struct {
        const char* name;
        std::string to;
        QString shown;
        const char* shot;
    } cases[] = {
        {"report.txt", locked, denied + line(QString::fromStdString(locked + "/report.txt")), "copy_read_only_file"},
        {"sub", locked, denied, "copy_read_only_folder"},
        {"report.txt", sticky, denied + line(QString::fromStdString(sticky + "/report.txt")),
         "copy_over_foreign_file_in_sticky_folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        QStringList told;
        {
            ActingAsNobody nobody;
            ASSERT_TRUE(nobody.ok());
            told = copyOverAndListen(c.name, c.to, QString(c.shot) + "_" + language);
        }
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(shows(told.front(), c.shown)) << told.front().toStdString();
        EXPECT_FALSE(told.front().contains(StrTable::LoadStr(kStrCopyPartial).section('(', 0, 0)))
            << told.front().toStdString();
    }
    EXPECT_TRUE(listTree(locked).empty());
    EXPECT_EQ(listTree(sticky), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(readFileBytes(sticky + "/report.txt"), "theirs");
}

TEST_F(CopyMessagesTest, NothingCopiedIntoAReadOnlyDestinationIsItsFailure)
{
    checkNothingCopiedInto("enu");
}

TEST_F(CopyMessagesTest, NothingCopiedIntoAReadOnlyDestinationIsNamedInTheInterfaceLanguage)
{
    TearDown();
    InterfaceLanguage german("deu");
    ASSERT_TRUE(german.catalogueLoaded());
    SetUp();
    checkNothingCopiedInto("deu");
}

// A folder copied over a folder of the same name that someone else owns.
// Shared (mode 0777): every file arrives whole with its time; the folder's
// own attributes, which only its owner may set, are named beside the folder,
// and nothing is said to have failed. Not writable (mode 0755): the
// permission text naming a file that could not be written there, and
// nothing written into it.
void CopyMessagesTest::checkCopyOverForeignFolder(const QString& language)
{
    openTarget();
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const struct {
        mode_t mode;
        const char* shot;
    } cases[] = {{0777, "copy_into_shared_folder"}, {0755, "copy_into_foreign_folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        const std::string to = dir.path() + "/" + c.shot;
        const std::string existing = to + "/sub";
        makeDirs(existing);
        ASSERT_EQ(chmod(existing.c_str(), c.mode), 0);
        QStringList told;
        {
            ActingAsNobody nobody;
            ASSERT_TRUE(nobody.ok());
            told = copyOverAndListen("sub", to, QString(c.shot) + "_" + language);
        }
        ASSERT_EQ(told.size(), 1);
        const QString& message = told.front();
        EXPECT_FALSE(message.contains(StrTable::LoadStr(kStrErrOperationFailed))) << message.toStdString();
        const QString named = line(QString::fromStdString(existing));
        if (c.mode == 0777) {
            EXPECT_EQ(listTree(to), (std::vector<std::string>{"sub/", "sub/bad.bin", "sub/good.txt"}));
            EXPECT_EQ(readFileBytes(existing + "/good.txt"), "good");
            EXPECT_EQ(readFileBytes(existing + "/bad.bin"), deterministicBytes(3, 70000));
            for (const char* name : {"/good.txt", "/bad.bin"}) {
                struct stat st {};
                ASSERT_EQ(lstat((existing + name).c_str(), &st), 0) << name;
                EXPECT_EQ(st.st_mtime, kTimeBase) << name;
            }
            const QString notSet = StrTable::LoadStr(kStrAttributePermissions) + ", " +
                                   StrTable::LoadStr(kStrAttributeTimes);
            EXPECT_TRUE(shows(message, StrTable::LoadStr(kStrCopyDone).arg("docs/sub") +
                                           line(StrTable::LoadStr(kStrFoldersWithoutAttributes)) + named + " (" +
                                           notSet + ")"))
                << message.toStdString();
            EXPECT_FALSE(message.contains(StrTable::LoadStr(kStrCopyPartial).arg("docs/sub")))
                << message.toStdString();
        } else {
            // Nothing could be written into it: the first file that could not is named.
            const QString denied = StrTable::LoadStr(kStrErrPermissionDenied);
            EXPECT_TRUE(shows(message, denied + line(QString::fromStdString(existing + "/good.txt"))) ||
                        shows(message, denied + line(QString::fromStdString(existing + "/bad.bin"))))
                << message.toStdString();
            EXPECT_EQ(listTree(to), std::vector<std::string>{"sub/"});
        }
    }
}

TEST_F(CopyMessagesTest, AFolderOwnedBySomeoneElseIsCopiedIntoOrNamed)
{
    checkCopyOverForeignFolder("enu");
}

TEST_F(CopyMessagesTest, AFolderOwnedBySomeoneElseIsNamedInTheInterfaceLanguage)
{
    TearDown();
    InterfaceLanguage german("deu");
    ASSERT_TRUE(german.catalogueLoaded());
    SetUp();
    EXPECT_EQ(StrTable::LoadStr(kStrFoldersWithoutAttributes),
              QString("Die Attribute dieser Ordner konnten nicht gesetzt werden:"));
    checkCopyOverForeignFolder("deu");
}

// A folder inside the target that the user may not read (its pool): the
// copy writes nothing and says that access was denied, with the folder,
// never that the file does not exist.
TEST_F(CopyMessagesTest, AFolderOfTheTargetTheUserMayNotReadIsNamedAsDenied)
{
    openTarget();
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string pool = folder + "/Pool";
    ASSERT_EQ(chmod(pool.c_str(), 0700), 0);
    const std::string to = dir.path() + "/copies";
    makeDirs(to);
    handToNobody(to);
    QStringList told;
    {
        ActingAsNobody nobody;
        ASSERT_TRUE(nobody.ok());
        told = copyAndListen("sub", to, "copy_pool_denied");
    }
    ASSERT_EQ(told.size(), 1);
    // The folder is the pool or the first folder in it that could not be reached.
    EXPECT_TRUE(told.front().contains(QStringLiteral(">") + StrTable::LoadStr(kStrErrPermissionDenied) +
                                      line(QString::fromStdString(pool))))
        << told.front().toStdString();
    EXPECT_FALSE(told.front().contains(StrTable::LoadStr(kStrErrPathNotExist))) << told.front().toStdString();
    EXPECT_TRUE(listTree(to).empty());
}

// A truncated bucket under the only selected file: the damage, naming the
// file, and nothing written. Under a folder that was copied otherwise: the
// partial text, the damage as the reason, and what was left out.
TEST_F(CopyMessagesTest, ATruncatedBucketFailsAFileAndLeavesOutOfAFolder)
{
    openTarget();
    truncateBucketAt("sub/bad.bin");  // only.bin lies behind it in the bucket
    const std::string to = dir.path() + "/copies";
    makeDirs(to);

    QStringList told = copyAndListen("only.bin", to, "copy_truncated_bucket_file");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(shows(told.front(), StrTable::LoadStr(kStrErrTargetBroken) + line("docs/only.bin")))
        << told.front().toStdString();
    EXPECT_FALSE(told.front().contains(StrTable::LoadStr(kStrCopyPartial).section('(', 0, 0)))
        << told.front().toStdString();
    EXPECT_TRUE(listTree(to).empty()) << "nothing under a final or temporary name";

    told = copyAndListen("sub", to, "copy_truncated_bucket_folder");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(StrTable::LoadStr(kStrCopyPartial).arg("docs/sub") +
                                      line(StrTable::LoadStr(kStrErrTargetBroken)) +
                                      line(QString::fromStdString(to + "/sub/bad.bin")) + "<br>"))
        << told.front().toStdString();
    EXPECT_EQ(listTree(to), (std::vector<std::string>{"sub/", "sub/good.txt"}));
    EXPECT_EQ(readFileBytes(to + "/sub/good.txt"), "good");
    EXPECT_EQ(page(), 1);
}

// A row the list lost whose id tells nothing of where it was: a copy of a
// folder counts it, the rest arrives, and it is named with the list, never as
// if it had been in the copied folder.
void CopyMessagesTest::checkUnplacedRowNamedWithTheList(const QString& language)
{
    openTarget(
        "INSERT INTO version_list SELECT * FROM version_list WHERE file_name = 'report.txt'; "
        "UPDATE version_list SET file_name = 'stray.txt', name_id_v2 = x'00', pname_id_v2 = x'00' "
        "WHERE rowid = (SELECT max(rowid) FROM version_list);");
    const std::string to = dir.path() + "/copies";
    makeDirs(to);
    const QStringList told = copyAndListen("sub", to, "copy_unplaced_row_" + language);
    ASSERT_EQ(told.size(), 1);
    const QString list = QString::fromStdString(folder + "/Config/@Share/docs/1.db");
    EXPECT_TRUE(told.front().contains(StrTable::LoadStr(kStrCopyPartial).arg("docs/sub") +
                                      line(StrTable::LoadStr(kStrErrTargetBroken)) +
                                      line(list + QString::fromUtf8(" (docs/\u2026/stray.txt)")) + "<br>"))
        << told.front().toStdString();
    EXPECT_FALSE(told.front().contains(QString::fromStdString(to + "/sub/\u2026"))) << told.front().toStdString();
    EXPECT_EQ(listTree(to), (std::vector<std::string>{"sub/", "sub/bad.bin", "sub/good.txt"}));
}

TEST_F(CopyMessagesTest, ARowNoIdPlacesIsNamedWithTheList)
{
    checkUnplacedRowNamedWithTheList("enu");
}

TEST_F(CopyMessagesTest, ARowNoIdPlacesIsNamedWithTheListInGerman)
{
    TearDown();
    InterfaceLanguage german("deu");
    ASSERT_TRUE(german.catalogueLoaded());
    SetUp();
    checkUnplacedRowNamedWithTheList("deu");
}

TEST_F(CopyMessagesTest, ARowNoIdPlacesIsNamedWithTheListInJapanese)
{
    TearDown();
    InterfaceLanguage japanese("jpn");
    ASSERT_TRUE(japanese.catalogueLoaded());
    SetUp();
    checkUnplacedRowNamedWithTheList("jpn");
}

// A listed folder whose own id is damaged is damage of the list, named with
// the list and the folder; nothing is copied.
void CopyMessagesTest::checkOwnIdDamageNamedWithTheList(const QString& language)
{
    openTarget("UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1) WHERE file_name = 'sub';");
    const std::string to = dir.path() + "/copies";
    makeDirs(to);
    const QStringList told = copyAndListen("sub", to, "copy_own_id_cut_" + language);
    ASSERT_EQ(told.size(), 1);
    const QString list = QString::fromStdString(folder + "/Config/@Share/docs/1.db");
    EXPECT_TRUE(shows(told.front(), StrTable::LoadStr(kStrErrTargetBroken))) << told.front().toStdString();
    EXPECT_TRUE(told.front().contains(list + " (docs/sub)")) << told.front().toStdString();
    EXPECT_FALSE(told.front().contains(StrTable::LoadStr(kStrErrPathNotExist))) << told.front().toStdString();
    EXPECT_TRUE(listTree(to).empty());
}

TEST_F(CopyMessagesTest, AFolderWhoseOwnIdIsDamagedIsNamedWithTheList)
{
    checkOwnIdDamageNamedWithTheList("enu");
}

TEST_F(CopyMessagesTest, AFolderWhoseOwnIdIsDamagedIsNamedWithTheListInGerman)
{
    TearDown();
    InterfaceLanguage german("deu");
    ASSERT_TRUE(german.catalogueLoaded());
    SetUp();
    checkOwnIdDamageNamedWithTheList("deu");
}

TEST_F(CopyMessagesTest, AFolderWhoseOwnIdIsDamagedIsNamedWithTheListInJapanese)
{
    TearDown();
    InterfaceLanguage japanese("jpn");
    ASSERT_TRUE(japanese.catalogueLoaded());
    SetUp();
    checkOwnIdDamageNamedWithTheList("jpn");
}

// The target's folder went away while it was open: the copy says it does
// not exist and names the folder, the one thing that is missing.
void CopyMessagesTest::checkGoneTargetNamed(const QString& language)
{
    openTarget();
    TempDir::removeTree(folder);
    const std::string to = dir.path() + "/copies";
    makeDirs(to);
    const QStringList told = copyAndListen("report.txt", to, "copy_target_gone_" + language);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(shows(told.front(), StrTable::LoadStr(kStrErrPathNotExist) + line(QString::fromStdString(folder))))
        << told.front().toStdString();
    EXPECT_TRUE(listTree(to).empty());
}

TEST_F(CopyMessagesTest, ATargetFolderGoneIsNamed)
{
    checkGoneTargetNamed("enu");
}

TEST_F(CopyMessagesTest, ATargetFolderGoneIsNamedInGerman)
{
    TearDown();
    InterfaceLanguage german("deu");
    ASSERT_TRUE(german.catalogueLoaded());
    SetUp();
    checkGoneTargetNamed("deu");
}

TEST_F(CopyMessagesTest, ATargetFolderGoneIsNamedInJapanese)
{
    TearDown();
    InterfaceLanguage japanese("jpn");
    ASSERT_TRUE(japanese.catalogueLoaded());
    SetUp();
    checkGoneTargetNamed("jpn");
}

// What the user opened is named with what it is: a text file, a folder
// holding only a junk file with the target's extension, or a plain folder is
// no target; a path that is not there does not exist; a target folder the
// user may not read is denied to them, and so is a target whose Config
// folder they may not read, by the file that could not be read; a target
// without its version catalogue names it as missing; a target whose store is
// damaged is still said to be damaged.
void CopyMessagesTest::checkOpenMessages(const QString& language)
{
    const std::string text = dir.path() + "/notes.txt";
    writeFileBytes(text, "shopping list\n");
    makeDirs(dir.path() + "/empty");
    writeFileBytes(dir.path() + "/empty/empty.bkpi", "");
    makeDirs(dir.path() + "/photos/2020");
    const std::string damaged = ImageWriter(dir.path() + "/repo").writeTarget(copyTarget(), written);
    flipByte(damaged + "/ovrebkpinfo.db", 0);
    const std::string closed = ImageWriter(dir.path() + "/closed").writeTarget(copyTarget(), written);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir.path() + "/closed").c_str(), 0755), 0);
    ASSERT_EQ(chmod(closed.c_str(), 0700), 0);
    const std::string configClosed = ImageWriter(dir.path() + "/config").writeTarget(copyTarget(), written);
    ASSERT_EQ(chmod((dir.path() + "/config").c_str(), 0755), 0);
    ASSERT_EQ(chmod((configClosed + "/Config").c_str(), 0700), 0);
    TargetLayout uncatalogued = copyTarget();
    uncatalogued.versionDb = DbFile::Missing;
    const std::string noCatalogue = ImageWriter(dir.path() + "/nocatalogue").writeTarget(uncatalogued, written);

    const struct {
        std::string chosen;  // a .bkpi file goes through the dialog, anything else as on the command line
        bool asNobody;
        StrEntry entry;
        std::string named;  // empty: no path asked for; ending in "/": a file in that folder
        const char* shot;
    } cases[] = {
        {text, false, kStrErrNotATarget, text, "open_text_file"},
        {dir.path() + "/empty/empty.bkpi", false, kStrErrNotATarget, dir.path() + "/empty",
         "open_folder_without_target"},
        {dir.path() + "/photos", false, kStrErrNotATarget, dir.path() + "/photos", "open_plain_folder"},
        {dir.path() + "/gone", false, kStrErrTargetNotExist, dir.path() + "/gone", "open_missing_path"},
        {closed + "/plain.bkpi", true, kStrErrPermissionDenied, closed, "open_target_denied"},
        // The first catalogue file that could not be read: which one depends
        // on whether the real or the effective user is asked.
        {configClosed + "/plain.bkpi", true, kStrErrPermissionDenied, configClosed + "/Config/",
         "open_config_denied"},
        {noCatalogue + "/plain.bkpi", false, kStrErrBackupFilesMissing, noCatalogue + "/Config/version_info.db",
         "open_version_catalogue_missing"},
        {damaged + "/plain.bkpi", false, kStrErrTargetBroken, "", "open_damaged_target_store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        QStringList told;
        {
            std::unique_ptr<ActingAsNobody> nobody;
            if (c.asNobody) {
                nobody = std::make_unique<ActingAsNobody>();
                ASSERT_TRUE(nobody->ok());
            }
            auto ok = answerSheet(QMessageBox::Ok, &told, QString(c.shot) + "_" + language);
            if (QString::fromStdString(c.chosen).endsWith(".bkpi")) {
                openByDialog(QString::fromStdString(c.chosen));
            } else {
                emit GlobalConnector::getInstance()->sigOpenDB(QString::fromStdString(c.chosen));
                settle();
            }
        }
        ASSERT_EQ(told.size(), 1);
        const QString shown = StrTable::LoadStr(c.entry) +
                              (c.named.empty() ? QString() : line(QString::fromStdString(c.named)));
        if (c.named.empty() || c.named.back() != '/') {
            EXPECT_TRUE(shows(told.front(), shown)) << told.front().toStdString();
        } else {
            EXPECT_TRUE(told.front().contains(">" + shown)) << told.front().toStdString();
        }
        EXPECT_FALSE(told.front().contains(StrTable::LoadStr(kStrErrNoTargetPermission)));
        EXPECT_EQ(page(), 0);
        EXPECT_FALSE(waitSheetShown());
    }
}

TEST_F(CopyMessagesTest, WhatWasOpenedIsNamedAsNoTargetMissingOrDenied)
{
    checkOpenMessages("enu");
}

TEST_F(CopyMessagesTest, WhatWasOpenedIsNamedInTheInterfaceLanguage)
{
    TearDown();
    InterfaceLanguage german("deu");
    ASSERT_TRUE(german.catalogueLoaded());
    SetUp();
    EXPECT_EQ(StrTable::LoadStr(kStrErrNotATarget),
              QString("Die ausgewählte Datei oder der ausgewählte Ordner ist kein Sicherungsziel."));
    checkOpenMessages("deu");
}
