// Damage to one row of a share's file list, met by copies as the desktop
// makes them: every row of a small tree of folders below, beside and above
// the copied folder, every kind of damage, a folder and a file copied
// without their parents, plain and encrypted, both name-id generations, with
// the partial option on (the desktop's copy through its handles) and off
// (the same road through the file manager). What each copy shows is computed
// from one rule: the copy is whole exactly when the damaged row is neither in
// what was copied nor the copied entry's own row, except where the copy
// cannot see the damage; a first-generation id proves no folder but the top
// and the folders on the copied entry's own path. An entry whose own row the
// lookup finds damaged is named alike by a copy of the handle its folder's
// listing gave and by the file manager on its own.

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "api_fixture.h"
#include "desktop/api/backup_file.h"
#include "desktop/api/backup_target.h"
#include "desktop/api/backup_version.h"
#include "desktop/api/copy_progress.h"
#include "desktop/api/copy_texts.h"
#include "managers/image_fm_local.h"
#include "ovrededup/session/error_conversion.h"
#include "recording_sink.h"
#include "support/file_util.h"
#include "support/key_writer.h"
#include "support/writer_sqlite.h"

using namespace OVRE::Backup;
using namespace TestSupport;
using ApiTest::errorText;
using ApiTest::RecordingSink;

namespace {

const std::string kShare = "docs";
const char kList[] = "Config/@Share/docs/1.db";

enum class Kind { FolderIdLost, IdCut, IdZeroed, ModeNone, FileMode, LinkMode, Deleted };

struct Damage {
    Kind kind;
    const char* what;
    const char* edit;  // SQL before the WHERE that picks the row
};

const Damage kDamages[] = {
    {Kind::FolderIdLost, "its folder id lost", "UPDATE version_list SET %p = x'00'"},
    {Kind::IdCut, "its own id cut", "UPDATE version_list SET %n = substr(%n, 1, 1)"},
    {Kind::IdZeroed, "its own id zeroed", "UPDATE version_list SET %n = zeroblob(length(%n))"},
    {Kind::ModeNone, "mode 0", "UPDATE version_list SET mode = 0"},
    {Kind::FileMode, "a file's mode", "UPDATE version_list SET mode = 33188"},
    {Kind::LinkMode, "a link's mode", "UPDATE version_list SET mode = 41471"},
    {Kind::Deleted, "the row deleted", "DELETE FROM version_list"},
};

// Two levels of folders below the copied folder a/in, beside it and at the
// top, a link, and a file at the top; every name differs, so that one row
// is picked by its stored name.
std::vector<EntryLayout> treeEntries()
{
    return {EntryLayout::folder("a"),
            EntryLayout::folder("a/in"),
            EntryLayout::file("a/in/f.txt", "f\n"),
            EntryLayout::symlink("a/in/ln", "f.txt"),
            EntryLayout::folder("a/in/sub"),
            EntryLayout::file("a/in/sub/s.txt", "s\n"),
            EntryLayout::folder("a/in/sub/deep"),
            EntryLayout::file("a/in/sub/deep/d.txt", "d\n"),
            EntryLayout::folder("a/out"),
            EntryLayout::file("a/out/x.txt", "x\n"),
            EntryLayout::folder("a/out/deeper"),
            EntryLayout::file("a/out/deeper/y.txt", "y\n"),
            EntryLayout::folder("top"),
            EntryLayout::file("top/t.txt", "t\n"),
            EntryLayout::folder("top/lower"),
            EntryLayout::file("top/lower/z.txt", "z\n"),
            EntryLayout::file("note.txt", "n\n")};
}

bool isBelow(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string lastName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// What a copy shows: the entries that arrive (as listTree gives them), and,
// when the copy is not whole, why and what it names.
struct Seen {
    std::vector<std::string> tree;
    bool whole = true;
    bool found = true;            // the desktop finds the entry it is asked to copy
    ErrorCode reason = ERR_NONE;  // the first left-out entry's, or the failure's
    std::set<std::string> named;  // as the message names them
};

// The handle of a share path of the target written at `root`, as the
// browse controller takes it for a copy; `found` as its lookup ended.
BackupFile handleOf(const TargetLayout& t, const std::string& root, const std::string& copied, bool& found)
{
    BackupTarget target;
    const QString folder = QString::fromStdString(root);
    EXPECT_TRUE(t.encrypted ? target.open(folder, QString::fromStdString(t.password)) : target.open(folder));
    QList<BackupVersion> versions;
    EXPECT_TRUE(target.listVersionList(ListVersionFilter(), versions));
    BackupFile file;
    const size_t slash = copied.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "" : "/" + copied.substr(0, slash);
    setError(ERR_NONE);
    found = !versions.isEmpty() && versions.front().getFile(QString::fromStdString(kShare + folderPath),
                                                            QString::fromStdString(copied.substr(slash + 1)), file);
    return file;
}

class CopyListDamageTest : public ApiTest::RepoTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
    void SetUp() override
    {
        RepoTest::SetUp();
        DesktopApi::CopyTexts texts;
        texts.errorString = errorText;
        DesktopApi::setCopyTexts(texts);
        generation = std::get<0>(GetParam());
        encrypted = std::get<1>(GetParam());
        entries = treeEntries();
        t.encrypted = encrypted;
        t.data = DataLayout();
        VersionLayout v = VersionLayout::make(1, "Complete", 100);
        v.shares = {ShareLayout::make(kShare, entries)};
        v.shares[0].fileList.nameIdGeneration = generation;
        t.versions = {v};
        root = ImageWriter(repo).writeTarget(t);
        list = root + "/" + kList;
        intact = readFileBytes(list);
        dest = dir.path() + "/dest";
    }

    void TearDown() override { DesktopApi::setCopyTexts(DesktopApi::CopyTexts()); }

    const EntryLayout* row(const std::string& path) const
    {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const EntryLayout& e) { return e.path() == path; });
        return it == entries.end() ? nullptr : &*it;
    }

    bool holdsRows(const std::string& path) const
    {
        return std::any_of(entries.begin(), entries.end(),
                           [&](const EntryLayout& e) { return isBelow(e.path(), path); });
    }

    void damage(const Damage& d, const EntryLayout& e)
    {
        writeFileBytes(list, intact);
        std::string sql = replaceAll(d.edit, "%n", generation == 1 ? "name_id" : "name_id_v2");
        sql = replaceAll(sql, "%p", generation == 1 ? "pname_id" : "pname_id_v2");
        WriterSqlite::Db(list, WriterSqlite::Db::Existing)
            .exec(sql + " WHERE file_name = '" + ImageWriter::fileListStoredName(t, e) + "';");
    }

    // Where a copy of `copied` cannot see damage of kind `k` to `path`.
    bool unseen(Kind k, const std::string& path, const std::string& copied) const
    {
        const EntryKind kind = row(path)->kind;
        switch (k) {
        case Kind::FolderIdLost:
            // The copy finds the entry it copies by its own id.
            return path == copied;
        case Kind::FileMode:
        case Kind::LinkMode:
            // A file's data reads as a link's target and a link's as a file.
            return kind != EntryKind::Folder;
        case Kind::Deleted:
            // The version simply holds no such entry.
            return !holdsRows(path);
        default:
            return false;
        }
    }

    // The rows that a first-generation id cannot place when damage of kind
    // `k` cuts them off the tree: no id of theirs gives a folder unless it
    // is the top or one on the copied entry's path.
    bool unplaceable(Kind k, const std::string& path, const std::string& copied) const
    {
        if (generation != 1 || row(copied)->kind != EntryKind::Folder) {
            // A file's copy holds no rows: it looks for none.
            return false;
        }
        const bool onCopiedPath = path == copied || isBelow(copied, path);
        if (k == Kind::FolderIdLost) {
            return !onCopiedPath && path.find('/') != std::string::npos;
        }
        return k == Kind::Deleted && !onCopiedPath && holdsRows(path);
    }

    // The rule: what a copy of `copied` (a share path) shows after damage
    // of kind `k` to the row of `path`.
    Seen expected(Kind k, const std::string& path, const std::string& copied) const
    {
        const std::string base = copied.substr(0, copied.rfind('/') + 1);
        Seen seen;
        const bool inCopy = path == copied || isBelow(path, copied);
        seen.whole = !(inCopy && !unseen(k, path, copied)) && !unplaceable(k, path, copied);
        for (const EntryLayout& e : entries) {
            const std::string p = e.path();
            if (p != copied && !isBelow(p, copied)) {
                continue;
            }
            const bool cut = p == path || isBelow(p, path);
            if (k == Kind::Deleted && p == path) {
                continue;
            }
            if (!seen.whole && cut && !(k == Kind::FileMode && p == path)) {
                continue;
            }
            seen.tree.push_back(
                p.substr(base.size()) +
                (e.kind == EntryKind::Folder && !(cut && k == Kind::FileMode && p == path) ? "/" : ""));
        }
        std::sort(seen.tree.begin(), seen.tree.end());
        if (seen.whole) {
            return seen;
        }
        seen.reason = ERR_TARGET_BROKEN;
        const std::string at = dest + "/";
        if (unplaceable(k, path, copied)) {
            // Named with the list, its folder unknown.
            for (const EntryLayout& e : entries) {
                const std::string p = e.path();
                if ((k == Kind::FolderIdLost ? p == path || isBelow(p, path) : isBelow(p, path))) {
                    seen.named.insert(listed("\u2026/" + lastName(p)));
                }
            }
            return seen;
        }
        if (path == copied && (k == Kind::IdCut || k == Kind::IdZeroed)) {
            // Listed, but no row has its name's id: the list's damage.
            seen.found = false;
            seen.named.insert(listed(copied));
            return seen;
        }
        if (k == Kind::LinkMode) {
            // The folder's data holds no link.
            seen.reason = ERR_GENERAL;
        }
        if (path == copied && (k == Kind::ModeNone || k == Kind::LinkMode)) {
            // Nothing arrives: the copy failed, named where it was to go
            // when that failed, else by the entry.
            seen.named.insert(k == Kind::LinkMode ? at + lastName(copied) : kShare + "/" + copied);
            return seen;
        }
        for (const EntryLayout& e : entries) {
            const std::string p = e.path();
            const bool itself = p == path && (k == Kind::FileMode || k == Kind::Deleted);
            if (!(p == path || isBelow(p, path)) || itself) {
                continue;
            }
            if (k == Kind::Deleted) {
                // A folder whose row is gone: what it held is placed, but no
                // path names it.
                seen.named.insert(listed("\u2026/" + lastName(p)));
            } else {
                seen.named.insert(at + p.substr(base.size()));
            }
        }
        return seen;
    }

    std::string listed(const std::string& entry) const { return list + " (" + kShare + "/" + entry + ")"; }

    // The desktop's copy: the handle, then its copy with the partial option.
    void copyAsTheDesktop(const std::string& copied, const Seen& e)
    {
        TempDir::removeTree(dest);
        makeDirs(dest);
        bool found = false;
        BackupFile file = handleOf(t, root, copied, found);
        EXPECT_EQ(found, e.found);
        if (!found) {
            EXPECT_EQ(getError(), e.reason);
            EXPECT_EQ(e.named, std::set<std::string>{getErrorPath()});
            copyListedHandle(copied, e);
            return;
        }
        RecordingSink sink;
        file.copy(QString::fromStdString(dest), false, &sink);
        EXPECT_EQ(listTree(dest), e.tree);
        if (e.whole) {
            EXPECT_EQ(sink.closes, 1);
            EXPECT_TRUE(sink.errors.isEmpty()) << sink.errors.join("\n").toStdString();
            return;
        }
        ASSERT_EQ(sink.errors.size(), 1);
        EXPECT_EQ(sink.closes, 0);
        const std::string message = sink.errors.front().toStdString();
        EXPECT_NE(message.find(errorText(e.reason).toStdString() + "<br>"), std::string::npos) << message;
        std::set<std::string> named;
        for (const std::string& name : e.named) {
            if (message.find(QString::fromStdString(name).toHtmlEscaped().toStdString()) != std::string::npos) {
                named.insert(name);
            }
        }
        EXPECT_EQ(named, e.named) << message;
    }

    // The handle the folder's listing gave, copied without a lookup: it names
    // the damage the lookup names.
    void copyListedHandle(const std::string& copied, const Seen& e)
    {
        TempDir::removeTree(dest);
        makeDirs(dest);
        BackupTarget target;
        const QString folder = QString::fromStdString(root);
        ASSERT_TRUE(t.encrypted ? target.open(folder, QString::fromStdString(t.password)) : target.open(folder));
        QList<BackupVersion> versions;
        ASSERT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        ASSERT_FALSE(versions.isEmpty());
        const size_t slash = copied.rfind('/');
        ListFileFilter filter;
        filter.path = QString::fromStdString(kShare +
                                             (slash == std::string::npos ? "" : "/" + copied.substr(0, slash)));
        ListFileResult listed;
        ASSERT_TRUE(versions.front().listFile(filter, {}, listed));
        const QString name = QString::fromStdString(copied.substr(slash + 1));
        const auto it = std::find_if(listed.files.begin(), listed.files.end(),
                                     [&](const BackupFile& f) { return f.getName() == name; });
        ASSERT_NE(it, listed.files.end()) << "the folder lists " << copied;
        RecordingSink sink;
        BackupFile file = *it;
        file.copy(QString::fromStdString(dest), false, &sink);
        ASSERT_EQ(e.named.size(), 1u);
        EXPECT_EQ(sink.errors, QStringList{errorText(e.reason) + "<br>" +
                                           QString::fromStdString(*e.named.begin()).toHtmlEscaped()});
        EXPECT_EQ(sink.closes, 0);
        EXPECT_TRUE(listTree(dest).empty());
    }

    // The same road with the partial option off: whole, or failed naming
    // one of the entries the partial copy names; an entry the lookup finds
    // damaged is named as the lookup names it.
    void copyWithoutPartial(const std::string& copied, const Seen& e)
    {
        TempDir::removeTree(dest);
        makeDirs(dest);
        FileManagerImageBrowseLocal fm(browseLocalRepo(), t.id, "1");
        RestoreKey key;
        if (encrypted) {
            Task task;
            task.setTargetId(t.id);
            task.setDataEnc(true);
            fm.setTransferOption(task);
            const TargetKeys keys = KeyWriter::keysFor(t);
            EXPECT_TRUE(key.init(t.uniKey, KEY_WRAP_RSA, keys.privateKey));
            fm.setDataEnc(true);
            EXPECT_TRUE(fm.setBrowseKey(t.uniKey, key));
        }
        FileManager::RecvOptions options;
        options.setRecursive(row(copied)->kind == EntryKind::Folder);
        options.setMetaData(true);
        options.setEnablePartial(false);
        options.setOverWrite(false);
        setError(ERR_NONE);
        const bool received = fm.recvEx(kShare + "/" + copied, dest, options, key);
        bool inServer = false;
        const Header_Result result = fm.getHeaderResult(inServer);
        if (e.whole) {
            EXPECT_TRUE(received) << getError() << " " << getErrorPath();
            EXPECT_EQ(result, Header::ST_SUCCESS) << getErrorPath();
            EXPECT_EQ(listTree(dest), e.tree);
            return;
        }
        EXPECT_FALSE(received);
        EXPECT_NE(result, Header::ST_SUCCESS);
        EXPECT_NE(result, Header::ST_PARTIAL);
        EXPECT_FALSE(getErrorPath().empty()) << getError();
        if (!e.found) {
            EXPECT_EQ(getError(), e.reason);
            EXPECT_EQ(e.named, std::set<std::string>{getErrorPath()});
        }
    }

    int generation = 2;
    bool encrypted = false;
    std::vector<EntryLayout> entries;
    TargetLayout t;
    std::string root;
    std::string list;
    std::string intact;
    std::string dest;
};

TEST_P(CopyListDamageTest, ACopyIsWholeExactlyWhenTheDamagedRowIsNeitherInItNorItsOwn)
{
    for (const char* copied : {"a/in", "a/in/f.txt"}) {
        for (const EntryLayout& e : entries) {
            for (const Damage& d : kDamages) {
                if (d.kind == Kind::Deleted && e.path() == copied) {
                    // The browser never lists it.
                    continue;
                }
                SCOPED_TRACE(std::string("copy of ") + copied + ", " + e.path() + ": " + d.what);
                damage(d, e);
                const Seen seen = expected(d.kind, e.path(), copied);
                copyAsTheDesktop(copied, seen);
                copyWithoutPartial(copied, seen);
            }
        }
    }
}

class CopyPrefixTest : public ApiTest::RepoTest {
protected:
    void SetUp() override
    {
        RepoTest::SetUp();
        DesktopApi::CopyTexts texts;
        texts.errorString = errorText;
        DesktopApi::setCopyTexts(texts);
    }
    void TearDown() override { DesktopApi::setCopyTexts(DesktopApi::CopyTexts()); }
};

TEST_F(CopyPrefixTest, AFolderLostInTheCopiedOneIsNeverPlacedOutsideItByAPrefixAlone)
{
    // MD5("in/x268776") and MD5("out/y002459") begin with the same four
    // bytes, which the own id of what x268776 held names as its folder's.
    TargetLayout t;
    t.data = DataLayout();
    VersionLayout v = VersionLayout::make(1, "Complete", 100);
    v.shares = {
        ShareLayout::make(kShare, {EntryLayout::folder("in"), EntryLayout::file("in/a.txt", "a\n"),
                                   EntryLayout::folder("in/x268776"), EntryLayout::file("in/x268776/lost.txt", "l\n"),
                                   EntryLayout::folder("out"), EntryLayout::folder("out/y002459"),
                                   EntryLayout::file("out/y002459/o.txt", "o\n")})};
    t.versions = {v};
    const std::string root = ImageWriter(repo).writeTarget(t);
    const std::string list = root + "/" + kList;
    WriterSqlite::Db(list, WriterSqlite::Db::Existing).exec("DELETE FROM version_list WHERE file_name = 'x268776';");

    const std::string dest = dir.path() + "/dest";
    makeDirs(dest);
    bool found = false;
    RecordingSink sink;
    handleOf(t, root, "in", found).copy(QString::fromStdString(dest), false, &sink);
    ASSERT_TRUE(found);
    EXPECT_EQ(sink.closes, 0);
    ASSERT_EQ(sink.errors.size(), 1);
    EXPECT_TRUE(sink.errors.front().startsWith(
        QStringLiteral("Partially copied the file/folder (docs/in).<br>") + errorText(ERR_TARGET_BROKEN) +
        QStringLiteral("<br>") + QString::fromStdString(list) + QStringLiteral(" (docs/\u2026/lost.txt)<br>")))
        << sink.errors.front().toStdString();
    EXPECT_EQ(listTree(dest), (std::vector<std::string>{"in/", "in/a.txt"}));

    // The folder whose child shares the prefix lost nothing.
    const std::string beside = dir.path() + "/beside";
    makeDirs(beside);
    RecordingSink whole;
    handleOf(t, root, "out", found).copy(QString::fromStdString(beside), false, &whole);
    EXPECT_TRUE(whole.errors.isEmpty()) << whole.errors.join("\n").toStdString();
    EXPECT_EQ(whole.closes, 1);
    EXPECT_EQ(listTree(beside), (std::vector<std::string>{"out/", "out/y002459/", "out/y002459/o.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Lists, CopyListDamageTest, ::testing::Combine(::testing::Values(2, 1), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& p) {
                             return std::string("Generation") + std::to_string(std::get<0>(p.param)) +
                                    (std::get<1>(p.param) ? "Encrypted" : "Plain");
                         });

}  // namespace
