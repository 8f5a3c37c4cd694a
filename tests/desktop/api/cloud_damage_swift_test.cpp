// Damage met by copies of one target from the disk and from the cloud's
// store: damage to each record a copy reads for an entry (its row, its
// virtual-file record and ACL, its chunk list, the chunk-index records and
// citations of its chunks, their bucket index records and buckets; a row
// deleted too) and to the files every copy reads, at every place
// relative to the copied entry (the entry itself, a file or a folder one
// level inside it, a file two levels down, a file or a folder beside it, the
// folder above it), plain and encrypted, through the desktop's handles (the
// partial option on) and through the same file managers with it off. The
// cloud's copy ends with the disk's code and message, naming the target's
// files by their place in the cloud's target, never in the cache, and the
// same files arrive with the same bytes and attributes. Damage inside the
// copy costs only the damaged entry (and what lies below it), and damage
// outside it costs nothing: every other file of the copied folder arrives.
// A handle that a folder's listing gave names an entry whose own id is
// damaged as the lookup does, on both roads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cloud_swift_fixture.h"
#include "desktop/api/backup_file.h"
#include "managers/file_manager_vevaduvor.h"
#include "managers/image_fm_local.h"
#include "support/index_writer.h"
#include "support/record_damage.h"
#include "support/tree_details.h"
#include "support/writer_sqlite.h"
#include "support_qt/print_qstring.h"

using namespace OVRE::Backup;
using namespace TestSupport;
using namespace TestSupport::RecordDamage;

namespace ApiTest {
namespace {

const char kShare[] = "docs";
const char kList[] = "Config/@Share/docs/1.db";
const char kVirtualFile[] = "Config/virtual_file.index/0.idx";
const char kChunkIndex[] = "Pool/chunk_index/0.idx";
// Every index of these targets fits its first part; a position in part 3
// names a part no index has.
const int64_t kPartSize = 8388608;
const int64_t kMissingPart = 3 * kPartSize + 64;

// Each record the copy of one entry reads, on the disk and on the cloud, and
// the files of the target it reads through.
enum class Damage {
    // the entry's row in the share's file list
    IdCut,
    IdZeroed,
    RowDeleted,
    FolderIdZeroed,
    ModeInvalid,
    SizeWrong,
    TimesOutOfRange,
    RecordPastEnd,
    RecordInMissingPart,
    RecordOffGrid,
    RecordZero,
    // its virtual-file record
    RecordOverwritten,
    RecordFlipped,
    ChunkListPastEnd,
    ChunkListInMissingPart,
    AclPastEnd,
    // its ACL blob in the file-chunk index
    AclCrc,
    // its chunk list in the file-chunk index
    ChunkListOverwritten,
    ChunkListCrc,
    ChunkListLength,
    ChunkListDivider,
    // the chunk-index record of its first chunk
    ChunkRecordOverwritten,
    ChunkRecordFlipped,
    ChunkRecordToMissingBucket,
    BucketRecordPastEnd,
    // the chunk-index record a later version's chunk cites, and the citation
    CitationOverwritten,
    CitedRecordFlipped,
    // the bucket index record and the bucket
    BucketRecordOverwritten,
    BucketRecordFlipped,
    BucketCut,
    BucketGone,
    BucketLost,
    IndexGone,
    // whole files
    ChunkListIndexHeader,
    KeysDamaged,
    ListGone,
    ListLost,
    TargetGone,
};

// Which entries a damage lies at: each one's own (files' and folders'), a
// file's stored data, or none (a file every copy reads).
enum class Lies { AtEach, AtFiles, AtNone };

const struct DamageCase {
    Damage damage;
    const char* kind;  // part of the target's id
    const char* what;
    Lies lies;
} kDamages[] = {
    {Damage::IdCut, "idcut", "a row's own id cut", Lies::AtEach},
    {Damage::IdZeroed, "idzero", "a row's own id zeroed", Lies::AtEach},
    {Damage::RowDeleted, "deleted", "a row deleted", Lies::AtEach},
    {Damage::FolderIdZeroed, "pidzero", "a row's folder id zeroed", Lies::AtEach},
    {Damage::ModeInvalid, "mode", "a row's mode of no entry type", Lies::AtEach},
    {Damage::SizeWrong, "size", "a file's row one byte larger than its data", Lies::AtFiles},
    {Damage::TimesOutOfRange, "times", "a row's times out of range", Lies::AtEach},
    {Damage::RecordPastEnd, "vfend", "a row's virtual-file offset past the end of the index", Lies::AtEach},
    {Damage::RecordInMissingPart, "vfpart", "a row's virtual-file offset in a part the index lacks", Lies::AtEach},
    {Damage::RecordOffGrid, "vfgrid", "a row's virtual-file offset one byte off", Lies::AtEach},
    {Damage::RecordZero, "vfzero", "a file's row without a virtual-file offset", Lies::AtFiles},
    {Damage::RecordOverwritten, "vfbytes", "a virtual-file record overwritten, its CRC valid", Lies::AtEach},
    {Damage::RecordFlipped, "vfcrc", "a virtual-file record's byte flipped", Lies::AtEach},
    {Damage::ChunkListPastEnd, "fcend", "a record's chunk list past the end of the file-chunk index", Lies::AtFiles},
    {Damage::ChunkListInMissingPart, "fcpart", "a record's chunk list in a part the index lacks", Lies::AtFiles},
    {Damage::AclPastEnd, "aclend", "a record's ACL past the end of the file-chunk index", Lies::AtEach},
    {Damage::AclCrc, "aclcrc", "an ACL blob's CRC byte flipped", Lies::AtEach},
    {Damage::ChunkListOverwritten, "fcbytes", "a chunk list's entries overwritten, its CRC valid", Lies::AtFiles},
    {Damage::ChunkListCrc, "fccrc", "a chunk list's CRC byte flipped", Lies::AtFiles},
    {Damage::ChunkListLength, "fclength", "a chunk list's length running past the index", Lies::AtFiles},
    {Damage::ChunkListDivider, "fcdivider", "a chunk list's divider flipped", Lies::AtFiles},
    {Damage::ChunkRecordOverwritten, "cibytes", "a chunk-index record overwritten, its CRC valid", Lies::AtFiles},
    {Damage::ChunkRecordFlipped, "cicrc", "a chunk-index record's byte flipped", Lies::AtFiles},
    {Damage::ChunkRecordToMissingBucket, "cibucket", "a chunk-index record naming a bucket no one wrote",
     Lies::AtFiles},
    {Damage::BucketRecordPastEnd, "biend", "a chunk-index record naming a place past its bucket index",
     Lies::AtFiles},
    {Damage::CitationOverwritten, "citing", "a citing chunk-index record overwritten, its CRC valid", Lies::AtFiles},
    {Damage::CitedRecordFlipped, "cited", "a cited chunk-index record's byte flipped", Lies::AtFiles},
    {Damage::BucketRecordOverwritten, "bibytes", "a bucket index record overwritten, its CRC valid", Lies::AtFiles},
    {Damage::BucketRecordFlipped, "bicrc", "a bucket index record's byte flipped", Lies::AtFiles},
    {Damage::BucketCut, "bucketcut", "a file's bucket cut short", Lies::AtFiles},
    {Damage::BucketGone, "bucket", "a file's bucket gone from the store", Lies::AtFiles},
    {Damage::BucketLost, "bucket404", "a file's bucket listed but answering 404", Lies::AtFiles},
    {Damage::IndexGone, "index", "the index of a file's bucket gone", Lies::AtFiles},
    {Damage::ChunkListIndexHeader, "fcheader", "the file-chunk index's header flipped", Lies::AtNone},
    {Damage::KeysDamaged, "keys", "the key database no database", Lies::AtNone},
    {Damage::ListGone, "listgone", "the share's file list gone from the store", Lies::AtNone},
    {Damage::ListLost, "list404", "the share's file list listed but answering 404", Lies::AtNone},
    {Damage::TargetGone, "target", "the whole target gone", Lies::AtNone},
};

// The ctest a kind runs in: of the row, of the records, of the data, of whole files.
const char* groupOf(Damage d)
{
    if (d <= Damage::RecordZero) {
        return "row";
    }
    if (d <= Damage::ChunkListDivider) {
        return "record";
    }
    return d <= Damage::IndexGone ? "data" : "whole";
}

bool ofOwnId(Damage d)
{
    return d == Damage::IdCut || d == Damage::IdZeroed;
}

// Damage of the store rather than of bytes: objects taken after the upload.
bool ofStore(Damage d)
{
    return d == Damage::BucketGone || d == Damage::BucketLost || d == Damage::IndexGone;
}

bool ofAcl(Damage d)
{
    return d == Damage::AclPastEnd || d == Damage::AclCrc;
}

// Kinds whose files the copy reads in a later version, through citations.
bool ofCitation(Damage d)
{
    return d == Damage::CitationOverwritten || d == Damage::CitedRecordFlipped;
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

// Damage of an entry's own lies at the places of its kind; damage of a file
// every copy reads lies at no place, and a copy of a file and one of a
// folder meet it.
bool reaches(const DamageCase& d, const Place& p)
{
    switch (d.lies) {
    case Lies::AtEach:
        return true;
    case Lies::AtFiles:
        return p.file;
    case Lies::AtNone:
        return itself(p);
    }
    return false;
}

// Whether the copy meets the damage. A row's size and times are no damage
// the desktop's copy looks for: it keeps a file whose data disagree with its
// row, and its times go to the file system as they are. The copied entry's
// own: any other but its folder id, which the lookup by its own id never
// reads. Inside the copy: any other but a deleted file's row, which leaves
// nothing to see (a deleted folder's row shows through the rows it held).
// Outside it: none.
bool meets(Damage d, const Place& p)
{
    if (d == Damage::SizeWrong || d == Damage::TimesOutOfRange) {
        return false;
    }
    if (itself(p)) {
        return d != Damage::FolderIdZeroed;
    }
    return inside(p) && !(d == Damage::RowDeleted && p.file);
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

// Damage of the virtual-file record a row names, which holds a folder's
// attributes and a file's chunk list, or of the ACL it names.
bool ofRecord(Damage d)
{
    return d == Damage::RecordPastEnd || d == Damage::RecordInMissingPart || d == Damage::RecordOffGrid ||
           d == Damage::RecordOverwritten || d == Damage::RecordFlipped || ofAcl(d);
}

// The rule: damage that the copy meets inside the copied folder costs that
// entry and what lies below it, a deleted row costs its own entry, and every
// other entry arrives (as listTree names them below the destination). A
// folder whose record is damaged is still created, and what it holds
// arrives: only its attributes are lost.
std::vector<std::string> arrivingByRule(Damage d, const Place& p)
{
    const std::string copied = p.copied;
    const std::string base = copied.substr(0, copied.rfind('/') + 1);
    const bool lost = inside(p) && (meets(d, p) || d == Damage::RowDeleted) && !(ofRecord(d) && !p.file);
    std::vector<std::string> names;
    for (const EntryLayout& e : placesEntries()) {
        if (isAtOrBelow(e.path(), copied) && !(lost && isAtOrBelow(e.path(), p.damaged))) {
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

class CloudDamageSwift : public CloudSwift, public ::testing::WithParamInterface<std::tuple<DamageCase, bool>> {
protected:
    void SetUp() override
    {
        CloudSwift::SetUp();
        encrypted = std::get<1>(GetParam());
    }

    // The places' target for a damage: entries with ACLs for an ACL's, and a
    // second version whose chunks cite the first one's for a citation's.
    TargetLayout layout(const std::string& id, Damage d) const
    {
        TargetLayout t;
        t.id = id;
        t.name = id;
        t.encrypted = encrypted;
        t.data = DataLayout();
        t.data->bucketSize = 1;  // a bucket of its own for each file
        std::vector<EntryLayout> entries = placesEntries();
        for (EntryLayout& e : entries) {
            e.acl = ofAcl(d) ? "acl of " + e.path() : std::string();
        }
        VersionLayout v = VersionLayout::make(1, "Complete", kTimeBase);
        v.shares = {ShareLayout::make(kShare, entries)};
        t.versions = {v};
        if (ofCitation(d)) {
            IndexFilesLayout files;
            files.chunkIndexMajor = 1;
            files.chunkIndexMinor = 0;
            t.indexFiles = files;
            t.data->citeRepeats = true;
            v.id = 2;
            v.timestamp = kTimeBase + 3600;
            t.versions.push_back(v);
        }
        return t;
    }

    // The version that the copies read: the last one.
    static int copiedVersion(const TargetLayout& t) { return t.versions.back().id; }

    static const EntryLayout& entryAt(const TargetLayout& t, const std::string& path)
    {
        const std::vector<EntryLayout>& entries = t.versions.front().shares.front().entries;
        return *std::find_if(entries.begin(), entries.end(), [&](const EntryLayout& e) { return e.path() == path; });
    }

    // The target's files that a damage takes from the store and the disk,
    // relative to its folder.
    static std::vector<std::string> filesTaken(Damage d, const WrittenData& written)
    {
        if (d == Damage::ListGone || d == Damage::ListLost) {
            return {kList};
        }
        std::vector<std::string> files;
        if (!ofStore(d)) {
            return files;
        }
        for (const Place& p : kPlaces) {
            if (!p.file) {
                continue;
            }
            const WrittenEntry& e = written.entry(1, kShare, p.damaged);
            std::string path = written.bucketDataPath(e.chunks.front().bucketId);
            if (d == Damage::IndexGone) {
                path = path.substr(0, path.rfind('.')) + ".index";
            }
            files.push_back(path);
        }
        return files;
    }

    // The row's edit that a damage of the row makes; empty for the others.
    static std::string rowChange(Damage d, const std::string& folder, const WrittenEntry& e)
    {
        const int64_t end = indexEnd(folder + "/" + kVirtualFile);
        const auto offset = [](int64_t value) {
            return "UPDATE version_list SET off_virtual_file = " + std::to_string(value);
        };
        switch (d) {
        case Damage::IdCut:
            return "UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1)";
        case Damage::IdZeroed:
            return "UPDATE version_list SET name_id_v2 = zeroblob(length(name_id_v2))";
        case Damage::RowDeleted:
            return "DELETE FROM version_list";
        case Damage::FolderIdZeroed:
            return "UPDATE version_list SET pname_id_v2 = zeroblob(length(pname_id_v2))";
        case Damage::ModeInvalid:
            return "UPDATE version_list SET mode = mode & 4095";
        case Damage::SizeWrong:
            return "UPDATE version_list SET size = size + 1";
        case Damage::TimesOutOfRange:
            return "UPDATE version_list SET mtime_sec = 4611686018427387904, ctime_sec = -4611686018427387904";
        case Damage::RecordPastEnd:
            return offset(end);
        case Damage::RecordInMissingPart:
            return offset(kMissingPart);
        case Damage::RecordOffGrid:
            return offset(e.vfOffset + 1);
        case Damage::RecordZero:
            return offset(0);
        default:
            return std::string();
        }
    }

    // The bytes that a damage of a record changes in the target's files.
    static void damageRecords(Damage d, const std::string& folder, const WrittenData& written, const WrittenEntry& e)
    {
        const std::string virtualFile = folder + "/" + kVirtualFile;
        const std::string chunkIndex = folder + "/" + kChunkIndex;
        const int64_t vf = e.vfOffset;
        // Moves one of the record's file-chunk positions (at 0: the chunk list, at 48: the ACL).
        const auto moveTo = [&](int field, int64_t position) {
            editFile(virtualFile, [&](std::string& bytes) {
                IndexWriter::putBe64(bytes, static_cast<size_t>(vf + field), static_cast<uint64_t>(position));
                signVirtualFileRecord(bytes, vf);
            });
        };
        const int64_t position = e.chunkListPosition;
        const int64_t record = e.chunks.empty() ? 0 : e.chunks.front().recordOffset;
        const std::string bucket = e.chunks.empty()
                                       ? std::string()
                                       : folder + "/" + written.bucketDataPath(e.chunks.front().bucketId);
        const std::string bucketIndex = bucket.substr(0, bucket.rfind('.') + 1) + "index";
        switch (d) {
        case Damage::RecordOverwritten:
            editFile(virtualFile, [&](std::string& bytes) {
                flipBytes(bytes, vf, 56);
                signVirtualFileRecord(bytes, vf);
            });
            break;
        case Damage::RecordFlipped:
            editFile(virtualFile, [&](std::string& bytes) { flipBytes(bytes, vf + 20, 1); });
            break;
        case Damage::ChunkListPastEnd:
            moveTo(0, withOffset(position, indexEnd(FileChunkRecord(folder, position).part)));
            break;
        case Damage::ChunkListInMissingPart:
            moveTo(0, withOffset(position, kMissingPart));
            break;
        case Damage::AclPastEnd:
            moveTo(48, withOffset(e.aclPosition, indexEnd(FileChunkRecord(folder, e.aclPosition).part)));
            break;
        case Damage::AclCrc: {
            const FileChunkRecord blob(folder, e.aclPosition);
            editFile(blob.part, [&](std::string& bytes) { flipBytes(bytes, blob.crcByteAt(), 1); });
            break;
        }
        case Damage::ChunkListOverwritten: {
            const FileChunkRecord list(folder, position);
            editFile(list.part, [&](std::string& bytes) {
                flipBytes(bytes, list.offset, list.length);
                list.signCrcByte(bytes);
            });
            break;
        }
        case Damage::ChunkListCrc: {
            const FileChunkRecord list(folder, position);
            editFile(list.part, [&](std::string& bytes) { flipBytes(bytes, list.crcByteAt(), 1); });
            break;
        }
        case Damage::ChunkListLength: {
            const FileChunkRecord list(folder, position);
            editFile(list.part, [&](std::string& bytes) {
                IndexWriter::putBe32(bytes, static_cast<size_t>(list.lengthAt()), 0x7FFFFFF8);
            });
            break;
        }
        case Damage::ChunkListDivider: {
            const FileChunkRecord list(folder, position);
            editFile(list.part, [&](std::string& bytes) { flipBytes(bytes, list.magicAt(), 1); });
            break;
        }
        case Damage::ChunkRecordOverwritten:
            editFile(chunkIndex, [&](std::string& bytes) {
                flipBytes(bytes, record, 8);
                signChunkRecordV02(bytes, record);
            });
            break;
        case Damage::ChunkRecordFlipped:
            editFile(chunkIndex, [&](std::string& bytes) { flipBytes(bytes, record + 2, 1); });
            break;
        case Damage::ChunkRecordToMissingBucket:
            editFile(chunkIndex, [&](std::string& bytes) {
                IndexWriter::putBe32(bytes, static_cast<size_t>(record), 999999);
                signChunkRecordV02(bytes, record);
            });
            break;
        case Damage::BucketRecordPastEnd:
            editFile(chunkIndex, [&](std::string& bytes) {
                IndexWriter::putBe32(bytes, static_cast<size_t>(record + 4),
                                     static_cast<uint32_t>(indexEnd(bucketIndex)));
                signChunkRecordV02(bytes, record);
            });
            break;
        case Damage::BucketRecordOverwritten:
            editFile(bucketIndex, [&](std::string& bytes) {
                const int64_t at = e.chunks.front().bucketIndexOffset;
                flipBytes(bytes, at, 28);
                signBucketRecordV20(bytes, at);
            });
            break;
        case Damage::BucketRecordFlipped:
            editFile(bucketIndex,
                     [&](std::string& bytes) { flipBytes(bytes, e.chunks.front().bucketIndexOffset + 1, 1); });
            break;
        case Damage::BucketCut:
            editFile(bucket, [](std::string& bytes) { bytes.resize(bytes.size() / 2); });
            break;
        case Damage::CitationOverwritten:
            editFile(chunkIndex, [&](std::string& bytes) {
                const int64_t citing = e.chunks.front().chunkIndexOffset;
                flipBytes(bytes, citing + 1, 8);
                signChunkRecordV10(bytes, citing);
            });
            break;
        case Damage::CitedRecordFlipped:
            editFile(chunkIndex, [&](std::string& bytes) { flipBytes(bytes, record + 2, 1); });
            break;

        default:
            break;
        }
    }

    BackupVersion localVersion(BackupTarget& target, const std::string& folder, const TargetLayout& t)
    {
        const QString path = QString::fromStdString(folder);
        EXPECT_TRUE(encrypted ? target.open(path, QString::fromStdString(t.password)) : target.open(path));
        return versionNumbered(target, copiedVersion(t));
    }

    static BackupVersion versionNumbered(BackupTarget& target, int id)
    {
        QList<BackupVersion> versions;
        EXPECT_TRUE(target.listVersionList(ListVersionFilter(), versions));
        for (const BackupVersion& v : versions) {
            if (v.getID() == QString::number(id)) {
                return v;
            }
        }
        ADD_FAILURE() << "no version " << id;
        return BackupVersion();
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
            FileManagerVevaDuvor fm(version.getRepo(), version.getTargetId(), version.getID().toStdString());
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
            FileManagerImageBrowseLocal fm(version.getRepo(), version.getTargetId(), version.getID().toStdString());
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

TEST_P(CloudDamageSwift, DISABLED_AtEachPlaceEndsOnTheCloudAsOnTheDisk)
{
    const DamageCase& d = std::get<0>(GetParam());
    if (d.damage == Damage::KeysDamaged && !encrypted) {
        GTEST_SKIP() << "a plain target has no keys";
    }
    const std::string id = storedId(std::string(d.kind) + (encrypted ? "-enc" : ""));
    TargetLayout t = layout(id, d.damage);
    WrittenData written;
    const std::string folder = ImageWriter(home.path() + "/repo").writeTarget(t, written);
    {
        WriterSqlite::Db list(folder + "/" + kList, WriterSqlite::Db::Existing);
        for (const Place& p : kPlaces) {
            if (d.lies == Lies::AtNone || !reaches(d, p)) {
                continue;
            }
            const WrittenEntry& e = written.entry(copiedVersion(t), kShare, p.damaged);
            const std::string change = rowChange(d.damage, folder, e);
            if (!change.empty()) {
                list.exec(change + " WHERE file_name = '" +
                          ImageWriter::fileListStoredName(t, entryAt(t, p.damaged)) + "';");
            }
            damageRecords(d.damage, folder, written, e);
        }
    }
    if (d.damage == Damage::KeysDamaged) {
        writeFileBytes(folder + "/Pool/vkey.db", std::string(4096, 'g'));
    }
    if (d.damage == Damage::ChunkListIndexHeader) {
        flipByte(folder + "/Config/file_chunk1.index/0.idx", 4);
    }
    upload(id, folder);
    addTarget(t);
    BackupTarget local;
    BackupVersion localOne = localVersion(local, folder, t);
    BackupTarget cloud;
    openedVersion(cloud, id, encrypted ? QString::fromStdString(t.password) : QString());
    BackupVersion cloudOne = versionNumbered(cloud, copiedVersion(t));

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
        if (!reaches(d, p)) {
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
            EXPECT_EQ(disk.messages.size(), met ? 1 : 0)
                << disk.messages.join("\n").toStdString() << testing::PrintToString(disk.arrived);
            EXPECT_EQ(fromCloud.messages.size(), disk.messages.size()) << fromCloud.messages.join("\n").toStdString();
            if (!fromCloud.messages.isEmpty() && fromCloud.messages.size() == disk.messages.size()) {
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

            if (!(itself(p) && met) && d.lies != Lies::AtNone) {
                // The rule holds on the disk; the cloud is held to the disk above.
                if (road == Road::Handle) {
                    EXPECT_EQ(disk.names(), arrivingByRule(d.damage, p)) << "only the damaged entry is left out";
                    EXPECT_EQ(disk.codes, met ? std::vector<ErrorCode>{ERR_NONE} : std::vector<ErrorCode>{})
                        << "partial, or whole";
                } else if (!met) {
                    EXPECT_EQ(disk.names(), arrivingByRule(d.damage, p)) << "whole";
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

INSTANTIATE_TEST_SUITE_P(Targets, CloudDamageSwift,
                         ::testing::Combine(::testing::ValuesIn(kDamages), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<DamageCase, bool>>& p) {
                             const DamageCase& d = std::get<0>(p.param);
                             return std::string(groupOf(d.damage)) + "_" + d.kind +
                                    (std::get<1>(p.param) ? "_Encrypted" : "_Plain");
                         });

}  // namespace
}  // namespace ApiTest
