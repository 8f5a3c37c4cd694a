// Damage met by copies of one target from the disk and from the cloud's
// store: every kind of damage (a row deleted too) at every place relative to
// the copied entry (the entry itself, a file or a folder one level inside
// it, a file two levels down, a file or a folder beside it, the folder above
// it), plain and encrypted, through the desktop's handles (the partial option
// on) and through the same file managers with it off. The cloud's copy ends
// with the disk's code and message, naming the target's files by their place
// in the cloud's target, never in the cache, and the same files arrive with
// the same bytes and attributes. A damaged row or a lost bucket inside the
// copy costs only itself, and one outside it costs nothing: every other file
// of the copied folder arrives. A handle that a folder's listing gave names
// an entry whose own id is damaged as the lookup does, on both roads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "cloud_swift_fixture.h"
#include "desktop/api/backup_file.h"
#include "managers/file_manager_vevaduvor.h"
#include "managers/image_fm_local.h"
#include "support/tree_details.h"
#include "support/writer_sqlite.h"
#include "support_qt/print_qstring.h"

using namespace OVRE::Backup;
using namespace TestSupport;

namespace ApiTest {
namespace {

const char kShare[] = "docs";
const char kList[] = "Config/@Share/docs/1.db";

enum class Damage { IdCut, IdZeroed, RowDeleted, BucketGone, BucketLost, IndexGone, ListGone, ListLost, TargetGone };

const struct DamageCase {
    Damage damage;
    const char* kind;  // part of the target's id
    const char* what;
} kDamages[] = {
    {Damage::IdCut, "idcut", "a row's own id cut"},
    {Damage::IdZeroed, "idzero", "a row's own id zeroed"},
    {Damage::RowDeleted, "deleted", "a row deleted"},
    {Damage::BucketGone, "bucket", "a file's bucket gone from the store"},
    {Damage::BucketLost, "bucket404", "a file's bucket listed but answering 404"},
    {Damage::IndexGone, "index", "the index of a file's bucket gone"},
    {Damage::ListGone, "listgone", "the share's file list gone from the store"},
    {Damage::ListLost, "list404", "the share's file list listed but answering 404"},
    {Damage::TargetGone, "target", "the whole target gone"},
};

bool ofOwnId(Damage d)
{
    return d == Damage::IdCut || d == Damage::IdZeroed;
}

bool ofRow(Damage d)
{
    return ofOwnId(d) || d == Damage::RowDeleted;
}

bool ofBucket(Damage d)
{
    return d == Damage::BucketGone || d == Damage::BucketLost || d == Damage::IndexGone;
}

// Where the damaged row lies, relative to the copied entry; the places lie
// in subtrees of their own, so one target holds a damage at all of them
// (each damaged row's name is its own in the list).
const struct Place {
    const char* what;
    const char* copied;   // share path
    const char* damaged;  // share path of the damaged row
    bool file;            // the damaged row is a file's
} kPlaces[] = {
    {"the copied file itself", "self.txt", "self.txt", true},
    {"the copied folder itself", "selfdir", "selfdir", false},
    {"a file one level inside", "f1", "f1/plan.md", true},
    {"a folder one level inside", "d1", "d1/y2024", false},
    {"a file two levels down", "t2", "t2/y2025/jan.md", true},
    {"a file beside", "s1/in", "s1/out.txt", true},
    {"a folder beside", "s2/in", "s2/other", false},
    {"the folder above", "a1/in", "a1", false},
};

bool itself(const Place& p)
{
    return std::string(p.copied) == p.damaged;
}

bool isAtOrBelow(const std::string& path, const std::string& folder)
{
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

bool inside(const Place& p)
{
    return !itself(p) && isAtOrBelow(p.damaged, p.copied);
}

// A row lies at every place, a bucket only at a file's; damage of the list
// or of the target lies at no place, and a copy of a file and one of a
// folder meet it.
bool reaches(Damage d, const Place& p)
{
    return ofRow(d) || (ofBucket(d) ? p.file : itself(p));
}

// Whether the copy meets the damage: the copied entry's own always; inside
// the copy, any but a deleted file's row, which leaves nothing to see (a
// deleted folder's row shows through the rows it held); outside it, none.
bool meets(Damage d, const Place& p)
{
    return itself(p) || (inside(p) && !(d == Damage::RowDeleted && p.file));
}

std::vector<EntryLayout> placesEntries()
{
    return {EntryLayout::file("self.txt", "self\n"),
            EntryLayout::folder("selfdir"),
            EntryLayout::file("selfdir/a.txt", "in selfdir\n"),
            EntryLayout::folder("f1"),
            EntryLayout::file("f1/plan.md", "the plan\n"),
            EntryLayout::file("f1/keep.txt", "kept in f1\n"),
            EntryLayout::folder("f1/y2023"),
            EntryLayout::file("f1/y2023/mar.md", "march\n"),
            EntryLayout::folder("d1"),
            EntryLayout::file("d1/keep.txt", "kept in d1\n"),
            EntryLayout::folder("d1/y2024"),
            EntryLayout::file("d1/y2024/feb.md", "february\n"),
            EntryLayout::folder("t2"),
            EntryLayout::file("t2/keep.txt", "kept in t2\n"),
            EntryLayout::folder("t2/y2025"),
            EntryLayout::file("t2/y2025/jan.md", "january\n"),
            EntryLayout::file("t2/y2025/apr.md", "april\n"),
            EntryLayout::folder("s1"),
            EntryLayout::folder("s1/in"),
            EntryLayout::file("s1/in/b.txt", "in s1\n"),
            EntryLayout::file("s1/out.txt", "beside s1/in\n"),
            EntryLayout::folder("s2"),
            EntryLayout::folder("s2/in"),
            EntryLayout::file("s2/in/c.txt", "in s2\n"),
            EntryLayout::folder("s2/other"),
            EntryLayout::file("s2/other/o.txt", "beside s2/in\n"),
            EntryLayout::folder("a1"),
            EntryLayout::folder("a1/in"),
            EntryLayout::file("a1/in/d.txt", "in a1\n"),
            EntryLayout::folder("a1/in/sub"),
            EntryLayout::file("a1/in/sub/e.txt", "below a1/in\n")};
}

// The rule: a damaged row or a lost bucket inside the copied folder costs
// that entry and what lies below it, one outside it costs nothing, and
// every other entry arrives (as listTree names them below the destination).
std::vector<std::string> arrivingByRule(const Place& p)
{
    const std::string copied = p.copied;
    const std::string base = copied.substr(0, copied.rfind('/') + 1);
    std::vector<std::string> names;
    for (const EntryLayout& e : placesEntries()) {
        if (isAtOrBelow(e.path(), copied) && !(inside(p) && isAtOrBelow(e.path(), p.damaged))) {
            names.push_back(e.path().substr(base.size()) + (e.kind == EntryKind::Folder ? "/" : ""));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a copy shows: its messages and codes (a refused lookup's, as the
// browse controller shows it; a failed receive's code and path) and every
// item that arrived, with its bytes and attributes.
struct Outcome {
    QStringList messages;
    std::vector<ErrorCode> codes;
    std::map<std::string, std::string> arrived;

    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const auto& item : arrived) {
            all.push_back(item.first);
        }
        return all;
    }
};

// The last error as the desktop shows it: its text, then what it names.
void noteLastError(Outcome& seen)
{
    const ErrorCode code = getError();
    const QString named = QString::fromStdString(getErrorPath()).toHtmlEscaped();
    seen.messages << errorText(code) + (named.isEmpty() ? QString() : "<br>" + named);
    seen.codes.push_back(code);
}

// The ways a copy is made.
enum class Road { Handle, ListedHandle, WithoutPartial };

const char* roadName(Road road)
{
    switch (road) {
    case Road::Handle:
        return "the handle the lookup gives";
    case Road::ListedHandle:
        return "the handle the folder's listing gives";
    case Road::WithoutPartial:
        return "the file manager without the partial option";
    }
    return "";
}

class CloudDamageSwift : public CloudSwift, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CloudSwift::SetUp();
        encrypted = GetParam();
    }

    TargetLayout layout(const std::string& id) const
    {
        TargetLayout t;
        t.id = id;
        t.name = id;
        t.encrypted = encrypted;
        t.data = DataLayout();
        t.data->bucketSize = 1;  // a bucket of its own for each file
        VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
        v.shares = {ShareLayout::make(kShare, placesEntries())};
        t.versions = {v};
        return t;
    }

    static const EntryLayout& entryAt(const TargetLayout& t, const std::string& path)
    {
        const std::vector<EntryLayout>& entries = t.versions.front().shares.front().entries;
        return *std::find_if(entries.begin(), entries.end(), [&](const EntryLayout& e) { return e.path() == path; });
    }

    // The target's files that a damage takes, relative to its folder.
    static std::vector<std::string> filesTaken(Damage d, const WrittenData& written)
    {
        if (d == Damage::ListGone || d == Damage::ListLost) {
            return {kList};
        }
        std::vector<std::string> files;
        if (!ofBucket(d)) {
            return files;
        }
        for (const Place& p : kPlaces) {
            if (!p.file) {
                continue;
            }
            std::string path = written.bucketDataPath(written.entry(1, kShare, p.damaged).chunks.front().bucketId);
            if (d == Damage::IndexGone) {
                path = path.substr(0, path.rfind('.')) + ".index";
            }
            files.push_back(path);
        }
        return files;
    }

    BackupVersion localVersion(BackupTarget& target, const std::string& folder, const TargetLayout& t)
    {
        const QString path = QString::fromStdString(folder);
        EXPECT_TRUE(encrypted ? target.open(path, QString::fromStdString(t.password)) : target.open(path));
        QList<BackupVersion> versions;
        EXPECT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        return versions.isEmpty() ? BackupVersion() : versions.front();
    }

    // A copy of docs/`copied` into `to` on one road.
    Outcome copy(BackupVersion& version, bool cloud, Road road, const Place& p, const std::string& to)
    {
        TempDir::removeTree(to);
        makeDirs(to);
        Outcome seen;
        const std::string copied = p.copied;
        if (road == Road::WithoutPartial) {
            receiveWithoutPartial(version, cloud, kShare + ("/" + copied), !p.file || !itself(p), to, seen);
        } else {
            BackupFile file;
            setError(ERR_NONE);
            if (!handleOf(version, road, copied, file)) {
                noteLastError(seen);
            } else {
                RecordingSink sink;
                file.copy(QString::fromStdString(to), false, &sink);
                seen.messages = sink.errors;
                seen.codes = sink.codes;
            }
        }
        seen.arrived = describeTree(to);
        return seen;
    }

    static bool handleOf(BackupVersion& version, Road road, const std::string& copied, BackupFile& file)
    {
        const size_t slash = copied.rfind('/');
        const QString folder = QString::fromStdString(
            kShare + (slash == std::string::npos ? std::string() : "/" + copied.substr(0, slash)));
        const QString name = QString::fromStdString(copied.substr(slash + 1));
        if (road == Road::Handle) {
            return version.getFile(folder, name, file);
        }
        ListFileFilter filter;
        filter.path = folder;
        ListFileResult listed;
        EXPECT_TRUE(version.listFile(filter, {}, listed));
        for (const BackupFile& one : listed.files) {
            if (one.getName() == name) {
                file = one;
                return true;
            }
        }
        ADD_FAILURE() << copied << " is not listed";
        return false;
    }

    // What the desktop's copy of a handle does, with the partial option off.
    void receiveWithoutPartial(BackupVersion& version, bool cloud, const std::string& copied, bool folder,
                               const std::string& to, Outcome& seen)
    {
        const BkpInfo info = version.getBkpInfo();
        FileManager::RecvOptions options;
        options.setRecursive(folder);
        options.setMetaData(true);
        options.setEnablePartial(false);
        options.setSkipInconFile(false);
        options.setOverWrite(false);
        setError(ERR_NONE);
        bool received = false;
        if (cloud) {
            FileManagerVevaDuvor fm(version.getRepo(), version.getTargetId(), "1");
            Task task;
            task.setTargetId(version.getTargetId());
            task.setName("VWK_" + version.getTargetId());
            task.setUniKey(info.uniKey);
            task.setDataEnc(info.dataEnc);
            task.setCompressType(info.dataComp ? COMPRESS_LZ4 : COMPRESS_NONE);
            EXPECT_TRUE(fm.setTransferOption(task));
            if (encrypted) {
                fm.setDataEnc(true);
                fm.setBrowseKey(info.uniKey, version.getRestoreKey());
            }
            received = fm.recvEx(copied, to, options, info.uniKey, version.getSessionInfo().password);
        } else {
            FileManagerImageBrowseLocal fm(version.getRepo(), version.getTargetId(), "1");
            if (encrypted) {
                fm.setDataEnc(true);
                fm.setBrowseKey(info.uniKey, version.getRestoreKey());
            }
            received = fm.recvEx(copied, to, options, version.getRestoreKey());
        }
        if (!received) {
            noteLastError(seen);
        }
    }

    bool encrypted = false;
};

TEST_P(CloudDamageSwift, DISABLED_EachDamageAtEachPlaceEndsOnTheCloudAsOnTheDisk)
{
    for (const DamageCase& d : kDamages) {
        SCOPED_TRACE(d.what);
        const std::string id = storedId(std::string(d.kind) + (encrypted ? "-enc" : ""));
        TargetLayout t = layout(id);
        WrittenData written;
        const std::string folder = ImageWriter(home.path() + "/repo").writeTarget(t, written);
        if (ofRow(d.damage)) {
            const std::string change = d.damage == Damage::RowDeleted ? "DELETE FROM version_list"
                                       : d.damage == Damage::IdCut
                                           ? "UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1)"
                                           : "UPDATE version_list SET name_id_v2 = zeroblob(length(name_id_v2))";
            WriterSqlite::Db list(folder + "/" + kList, WriterSqlite::Db::Existing);
            for (const Place& p : kPlaces) {
                list.exec(change + " WHERE file_name = '" +
                          ImageWriter::fileListStoredName(t, entryAt(t, p.damaged)) + "';");
            }
        }
        upload(id, folder);
        addTarget(t);
        BackupTarget local;
        BackupVersion localOne = localVersion(local, folder, t);
        BackupTarget cloud;
        BackupVersion cloudOne = openedVersion(cloud, id, encrypted ? QString::fromStdString(t.password) : QString());

        for (const std::string& file : filesTaken(d.damage, written)) {
            const std::string object = id + "/" + file + "." + std::to_string(kCommitted);
            const bool lost = d.damage == Damage::ListLost || d.damage == Damage::BucketLost;
            ASSERT_EQ(lost ? loseData(object) : deleteObject(object), 0) << object;
            ASSERT_EQ(unlink((folder + "/" + file).c_str()), 0) << file;
        }
        if (d.damage == Damage::TargetGone) {
            ASSERT_EQ(removeFromStore(id), 0);
            TempDir::removeTree(folder);
        }

        const auto inCloud = [&](QString text) {
            return text.replace(QString::fromStdString(folder), QString::fromStdString(id));
        };
        for (const Place& p : kPlaces) {
            if (!reaches(d.damage, p)) {
                continue;
            }
            SCOPED_TRACE(p.what);
            std::vector<Road> roads = {Road::Handle, Road::WithoutPartial};
            if (itself(p) && ofOwnId(d.damage)) {
                roads.push_back(Road::ListedHandle);
            }
            std::string to = dest + "/" + d.kind + "-" + p.copied;
            std::replace(to.begin() + static_cast<std::ptrdiff_t>(dest.size()), to.end(), '/', '-');
            const bool met = meets(d.damage, p);
            Outcome lookedUp;
            for (Road road : roads) {
                SCOPED_TRACE(roadName(road));
                const Outcome disk = copy(localOne, false, road, p, to);
                const Outcome fromCloud = copy(cloudOne, true, road, p, to);
                ASSERT_EQ(disk.messages.size(), met ? 1 : 0) << disk.messages.join("\n").toStdString();
                ASSERT_EQ(fromCloud.messages.size(), disk.messages.size())
                    << fromCloud.messages.join("\n").toStdString();
                if (met) {
                    EXPECT_EQ(fromCloud.messages.front().toStdString(), inCloud(disk.messages.front()).toStdString());
                    EXPECT_FALSE(fromCloud.messages.front().contains(QString::fromStdString(cacheRoot())));
                }
                EXPECT_EQ(fromCloud.codes, disk.codes);
                if (road != Road::WithoutPartial || !met) {
                    // A copy that fails keeps what it made before: the disk's
                    // walk the folders it passed, the cloud's nothing, as it
                    // fails while it schedules.
                    EXPECT_EQ(fromCloud.arrived, disk.arrived);
                }

                if (!itself(p) && (ofRow(d.damage) || ofBucket(d.damage))) {
                    // The rule holds on the disk; the cloud is held to the disk above.
                    if (road == Road::Handle) {
                        EXPECT_EQ(disk.names(), arrivingByRule(p)) << "only the damaged entry is left out";
                        EXPECT_EQ(disk.codes, met ? std::vector<ErrorCode>{ERR_NONE} : std::vector<ErrorCode>{})
                            << "partial, or whole";
                    } else if (!met) {
                        EXPECT_EQ(disk.names(), arrivingByRule(p)) << "whole";
                    }
                }
                if (road == Road::Handle) {
                    lookedUp = disk;
                } else if (itself(p) && ofOwnId(d.damage)) {
                    // Without the lookup the copy names the damage as the lookup does.
                    EXPECT_EQ(disk.messages, lookedUp.messages);
                    EXPECT_EQ(disk.codes, lookedUp.codes);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, CloudDamageSwift, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Encrypted" : "Plain"; });

}  // namespace
}  // namespace ApiTest
