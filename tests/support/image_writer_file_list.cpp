// The file-list databases of a version: Config/@Share/{share}/{version}.db,
// one row per entry of the share in table version_list.
//
// Name ids (MD5 over the path's bytes, d = POSIX dirname of the path p):
//   generation 1   name_id     16 bytes   MD5(p)
//                  pname_id    16 bytes   MD5(d)
//   generation 2   name_id_v2  20 bytes   MD5(d)[0..3] ‖ MD5(p)
//                  pname_id_v2 20 bytes   MD5(dirname(d))[0..3] ‖ MD5(d)
// The share's root is "."; its dirname is "." again. An encrypted target
// stores each path component and file_name encrypted, and hashes that text.
//
// Sentinels: mtime_nsec -777 an inconsistent entry; version_id -71298 a middle
// file. cr_time packs seconds * 2^30 + nanoseconds. Empty tags are NULL; fs_id
// is the file_system_list key of the entry's (device, uuid), NULL for none.

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/writer_sqlite.h"

namespace TestSupport {

using WriterSqlite::Db;
using WriterSqlite::Value;

namespace {

// Written to mtime_nsec instead of the entry's own nanoseconds whenever the entry is marked
// inconsistent.
const int kInconsistentNsec = -777;
const int kMiddleFileVersion = -71298;
// Seconds are scaled by this factor and nanoseconds added: 5 s and 7 ns give 5 * 1073741824 + 7 =
// 5368709127, and nanoseconds below 2^30 never reach the seconds part.
const int64_t kCrTimeShift = 1073741824;  // 2^30

// Only these names may appear in omitColumns; fileListColumns throws for any other, so the fixed
// and name-id columns can never be left out.
const std::set<std::string> kOptionalColumns = {"inode", "tag", "cr_time", "disk_entry_tag",
                                                "nlink", "fs_id", "middle_file_path"};

// Returns the raw binary digest (16 bytes for MD5), not hex text, and throws if OpenSSL reports
// failure.
std::string md5(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 failed");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// POSIX dirname of a relative path: "a" gives ".", "a/b" gives "a", "." gives ".".
std::string posixDirname(std::string path)
{
    // Trailing slashes go first, so "a/b/" gives "a" and not "a/b"; a lone "/" is kept.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    // No slash left means a single component, and "." itself lands here too, which is why the
    // root's dirname is "." again.
    if (slash == std::string::npos) {
        return ".";
    }
    std::string dir = path.substr(0, slash);
    // Repeated slashes before the last component collapse, so "a//b" gives "a"; "/x" leaves an
    // empty string, which becomes "/".
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir.empty() ? "/" : dir;
}

// One column of version_list and the group that brings it.
struct Column {
    std::string name;
    // The SQL type text written after the name in CREATE TABLE.
    std::string decl;
};

// fileListSchema and writeOneFileList both build their SQL from this list, so the CREATE TABLE and
// the INSERT share one column order. Validation comes first: an unknown omit name or a generation
// other than 1 or 2 throws before any column is built.
std::vector<Column> fileListColumns(const FileListLayout& desc)
{
    for (const std::string& name : desc.omitColumns) {
        if (!kOptionalColumns.count(name)) {
            throw std::invalid_argument("file list: no optional column " + name + " to leave out");
        }
    }
    if (desc.nameIdGeneration != 1 && desc.nameIdGeneration != 2) {
        throw std::invalid_argument("file list: name-id generation must be 1 or 2");
    }
    std::vector<Column> columns;
    // The generation-1 pair is present for generation 1, or alongside the generation-2 pair when
    // bothNameIdColumns is set; with generation 1 that flag changes nothing.
    if (desc.nameIdGeneration == 1 || desc.bothNameIdColumns) {
        columns.push_back({"name_id", "BLOB"});
        columns.push_back({"pname_id", "BLOB"});
    }
    if (desc.nameIdGeneration == 2) {
        columns.push_back({"name_id_v2", "BLOB"});
        columns.push_back({"pname_id_v2", "BLOB"});
    }
    // These eleven columns are present in every layout; file_name and status are TEXT and the rest
    // INTEGER.
    for (const char* name : {"off_virtual_file", "file_name", "mtime_sec", "mtime_nsec", "size", "mode",
                             "ctime_sec", "ctime_nsec", "dedup_id", "version_id", "status"}) {
        const std::string n = name;
        columns.push_back({n, n == "file_name" || n == "status" ? "TEXT" : "INTEGER"});
    }
    // An optional column is added only when its group flag is set and its name is not in
    // omitColumns; the calls below fix the order of whatever remains.
    auto optional = [&](bool group, const char* name, const char* decl) {
        if (group && !desc.omitColumns.count(name)) {
            columns.push_back({name, decl});
        }
    };
    optional(desc.inodeTag, "inode", "INTEGER");
    optional(desc.inodeTag, "tag", "BLOB");
    optional(desc.inodeTag, "cr_time", "INTEGER");
    optional(desc.diskEntryTag, "disk_entry_tag", "BLOB");
    optional(desc.diskEntryTag, "nlink", "INTEGER");
    optional(desc.diskEntryTag, "fs_id", "INTEGER");
    optional(desc.middleFilePath, "middle_file_path", "TEXT");
    return columns;
}

// Gives the S_IF type bits for the mode column; File, and any value no case matches, yields
// S_IFREG.
uint32_t typeBits(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Folder:
        return S_IFDIR;
    case EntryKind::Symlink:
        return S_IFLNK;
    case EntryKind::File:
        break;
    }
    return S_IFREG;
}

// An explicit size always wins; otherwise a folder counts 0 and any other kind counts the byte
// length of its content.
int64_t entrySize(const EntryLayout& e)
{
    if (e.size) {
        return *e.size;
    }
    return e.kind == EntryKind::Folder ? 0 : static_cast<int64_t>(e.content.size());
}

// An encrypted target encrypts the name alone and the parent path through encryptPath; an entry at
// the share root has an empty parent and gets no leading slash.
std::string storedPath(const EntryLayout& e, const TargetKeys* keys)
{
    if (keys == nullptr) {
        return e.path();
    }
    const std::string name = KeyWriter::encryptName(*keys, e.name);
    const std::string parent = e.parent.empty() ? std::string() : KeyWriter::encryptPath(*keys, e.parent);
    return parent.empty() ? name : parent + "/" + name;
}

// Uses the same encryptName call as storedPath, so file_name matches the last component of the
// stored path.
std::string storedName(const EntryLayout& e, const TargetKeys* keys)
{
    return keys == nullptr ? e.name : KeyWriter::encryptName(*keys, e.name);
}

// Used for tag and disk_entry_tag: empty bytes become SQL NULL, anything else a blob.
Value blobOrNull(const std::string& bytes)
{
    return bytes.empty() ? Value::null() : Value::blob(bytes);
}

// The file systems of the entries in order of first use, keyed from 1 up.
std::map<std::pair<uint64_t, std::string>, int64_t> fileSystems(const ShareLayout& share)
{
    // A std::map keys the ids by (device, uuid), but the numbers follow order of first appearance
    // in share.entries, not key order.
    std::map<std::pair<uint64_t, std::string>, int64_t> ids;
    for (const EntryLayout& e : share.entries) {
        // Device 0 with an empty uuid means no file system; such a pair never enters the map, so
        // lookups for it miss and fs_id becomes NULL.
        if (e.device == 0 && e.fsUuid.empty()) {
            continue;
        }
        // The first pass registers each distinct pair with placeholder 0; emplace ignores repeats.
        ids.emplace(std::make_pair(e.device, e.fsUuid), 0);
    }
    int64_t next = 1;
    // The second pass numbers each pair at its first encounter: entries on (8,"b"), (3,"a"),
    // (8,"b") give (8,"b") the id 1 and (3,"a") the id 2.
    for (const EntryLayout& e : share.entries) {
        auto it = ids.find(std::make_pair(e.device, e.fsUuid));
        if (it != ids.end() && it->second == 0) {
            it->second = next++;
        }
    }
    return ids;
}

void writeOneFileList(const std::string& path, const VersionLayout& version, const ShareLayout& share,
                      const TargetKeys* keys)
{
    const FileListLayout& desc = share.fileList;
    const std::vector<Column> columns = fileListColumns(desc);
    // Placeholders are numbered ?1..?n in column order, so position i of each row vector binds to
    // column i.
    std::string insert = "INSERT INTO version_list (";
    std::string params;
    for (size_t i = 0; i < columns.size(); ++i) {
        insert += (i ? ", " : "") + columns[i].name;
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    insert += ") VALUES (" + params + ");";

    // Computed once per share so that the fs_id values in version_list equal the fs_id keys
    // written to file_system_list below.
    const auto fsIds = fileSystems(share);
    std::vector<std::vector<Value>> rows;
    rows.reserve(share.entries.size());
    for (const EntryLayout& e : share.entries) {
        // Both name-id paths are hashed over the stored text, encrypted on an encrypted target, so
        // the ids match what the table holds.
        const std::string p = storedPath(e, keys);
        const std::string d = posixDirname(p);
        auto fs = fsIds.find(std::make_pair(e.device, e.fsUuid));
        std::vector<Value> row;
        for (const Column& c : columns) {
            const std::string& n = c.name;
            if (n == "name_id") {
                row.push_back(Value::blob(ImageWriter::fileListNameId(p, 1)));
            } else if (n == "pname_id") {
                row.push_back(Value::blob(ImageWriter::fileListNameId(d, 1)));
            } else if (n == "name_id_v2") {
                row.push_back(Value::blob(ImageWriter::fileListNameId(p, 2)));
            } else if (n == "pname_id_v2") {
                row.push_back(Value::blob(ImageWriter::fileListNameId(d, 2)));
            } else if (n == "off_virtual_file") {
                row.push_back(Value::integer(e.offVirtualFile));
            } else if (n == "file_name") {
                row.push_back(Value::text(storedName(e, keys)));
            } else if (n == "mtime_sec") {
                row.push_back(Value::integer(e.mtimeSec));
            } else if (n == "mtime_nsec") {
                row.push_back(Value::integer(e.inconsistent ? kInconsistentNsec : e.mtimeNsec));
            } else if (n == "size") {
                row.push_back(Value::integer(entrySize(e)));
            } else if (n == "mode") {
                // storedMode replaces the whole value; otherwise the type bits are ORed with the
                // permissions, so a folder with 0755 stores octal 040755.
                row.push_back(Value::integer(e.storedMode ? *e.storedMode : typeBits(e.kind) | e.permissions()));
            } else if (n == "ctime_sec") {
                row.push_back(Value::integer(e.ctimeSec));
            } else if (n == "ctime_nsec") {
                row.push_back(Value::integer(e.ctimeNsec));
            } else if (n == "dedup_id") {
                row.push_back(Value::integer(e.dedupId));
            } else if (n == "version_id") {
                // A middle file takes the sentinel even when versionId is set; otherwise the
                // entry's own versionId wins over the version's id.
                row.push_back(Value::integer(e.middle ? kMiddleFileVersion : e.versionId.value_or(version.id)));
            } else if (n == "status") {
                // The change marker is stored as one-character text.
                row.push_back(Value::text(std::string(1, e.change)));
            } else if (n == "inode") {
                row.push_back(Value::integer(e.inode));
            } else if (n == "tag") {
                row.push_back(blobOrNull(e.tag));
            } else if (n == "cr_time") {
                row.push_back(Value::integer(e.crtimeSec * kCrTimeShift + e.crtimeNsec));
            } else if (n == "disk_entry_tag") {
                row.push_back(blobOrNull(e.diskEntryTag));
            } else if (n == "nlink") {
                row.push_back(Value::integer(e.nlink));
            } else if (n == "fs_id") {
                // NULL when the entry's (device, uuid) got no key, which covers device 0 with an
                // empty uuid.
                row.push_back(fs == fsIds.end() ? Value::null() : Value::integer(fs->second));
            } else if (n == "middle_file_path") {
                row.push_back(e.middle ? Value::text(e.middlePath) : Value::null());
            }
        }
        rows.push_back(std::move(row));
    }

    // The database is opened only after every row is built, so a failure while building rows
    // creates no file.
    Db db(path);
    // Built from the same desc as the INSERT, so both use the same columns.
    db.exec(ImageWriter::fileListSchema(desc));
    // All inserts of the version_list, file_system_list and setting tables share one transaction.
    db.exec("BEGIN;");
    db.runMany(insert, rows);
    // file_system_list exists only in diskEntryTag layouts (see fileListSchema), so its rows are
    // written only then.
    if (desc.diskEntryTag) {
        std::vector<std::pair<int64_t, std::pair<uint64_t, std::string>>> ordered;
        for (const auto& kv : fsIds) {
            ordered.emplace_back(kv.second, kv.first);
        }
        // Sorting by fs_id inserts the rows as 1, 2, …; the ids are given explicitly rather than
        // left to AUTOINCREMENT.
        std::sort(ordered.begin(), ordered.end());
        std::vector<std::vector<Value>> fsRows;
        for (const auto& fs : ordered) {
            fsRows.push_back({Value::integer(fs.first), Value::integer(version.id),
                              Value::integer(static_cast<int64_t>(fs.second.first)), Value::text(fs.second.second)});
        }
        db.runMany("INSERT INTO file_system_list (fs_id, version_id, device, fs_uuid) VALUES (?1, ?2, ?3, ?4);",
                   fsRows);
    }
    std::vector<std::vector<Value>> settingRows;
    // Each setting becomes a text key and a text value; key is the table's primary key.
    for (const auto& kv : desc.settings) {
        settingRows.push_back({Value::text(kv.first), Value::text(kv.second)});
    }
    db.runMany("INSERT INTO setting (key, value) VALUES (?1, ?2);", settingRows);
    db.exec("COMMIT;");
    db.close();
}

}  // namespace

// Called with p for name ids and with d for parent ids, so the four-byte prefix of a parent id
// comes from dirname(d); for a root-level "x", d is "." and dirname(".") is ".". Any other
// generation throws.
std::string ImageWriter::fileListNameId(const std::string& path, int generation)
{
    if (generation == 1) {
        return md5(path);
    }
    if (generation == 2) {
        return md5(posixDirname(path)).substr(0, 4) + md5(path);
    }
    throw std::invalid_argument("name-id generation must be 1 or 2");
}

std::string ImageWriter::fileListSchema(const FileListLayout& desc)
{
    const std::vector<Column> columns = fileListColumns(desc);
    std::string sql = "CREATE TABLE version_list (";
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i].name + " " + columns[i].decl;
    }
    sql += ");";
    // Both indexes go on the current generation's columns only; in a generation-2 layout with
    // bothNameIdColumns, name_id and pname_id stay unindexed.
    if (desc.indexes) {
        const char* nameColumn = desc.nameIdGeneration == 2 ? "name_id_v2" : "name_id";
        const char* folderColumn = desc.nameIdGeneration == 2 ? "pname_id_v2" : "pname_id";
        sql += std::string("CREATE INDEX name_id_index ON version_list (") + nameColumn + ");";
        sql += std::string("CREATE INDEX pname_id_index ON version_list (") + folderColumn + ");";
    }
    sql += "CREATE TABLE setting (key TEXT PRIMARY KEY, value TEXT);";
    // Matches the condition under which writeOneFileList fills file_system_list.
    if (desc.diskEntryTag) {
        sql += "CREATE TABLE file_system_list (fs_id INTEGER PRIMARY KEY AUTOINCREMENT, version_id INTEGER, "
               "device INTEGER, fs_uuid TEXT);";
    }
    // The xattr table is keyed by the current generation's name-id column and is created empty.
    if (desc.xattrTable) {
        sql += std::string("CREATE TABLE xattr (") + (desc.nameIdGeneration == 2 ? "name_id_v2" : "name_id") +
               " BLOB, name BLOB, value BLOB);";
    }
    return sql;
}

// Derives the keys through the same helpers the writer uses, so the result equals what
// writeOneFileList stores for this entry on this target.
std::string ImageWriter::fileListStoredPath(const TargetLayout& target, const EntryLayout& entry)
{
    if (!target.encrypted) {
        return storedPath(entry, nullptr);
    }
    const TargetKeys keys = KeyWriter::keysFor(target);
    return storedPath(entry, &keys);
}

std::string ImageWriter::fileListStoredName(const TargetLayout& target, const EntryLayout& entry)
{
    if (!target.encrypted) {
        return storedName(entry, nullptr);
    }
    const TargetKeys keys = KeyWriter::keysFor(target);
    return storedName(entry, &keys);
}

// Share "docs" and version 3 give {config}/@Share/docs/3.db.
std::string ImageWriter::fileListPath(const TargetLayout& target, const std::string& share, int versionId) const
{
    return joinPath({configPath(target), "@Share", share, std::to_string(versionId) + ".db"});
}

// Works on a copy with versions resolved; the share folder is made even when the database is
// replaced by a file state.
void ImageWriter::writeFileList(const TargetLayout& desc, const VersionLayout& version, const ShareLayout& share)
{
    TargetLayout target = desc;
    resolveVersions(target);
    makeDirs(joinPath({configPath(target), "@Share", share.name}));
    const std::string path = fileListPath(target, share.name, version.id);
    // A non-Normal file state is written in place of the database, so no tables are created at
    // all.
    if (share.fileList.file != DbFile::Normal) {
        writeDbFileState(path, share.fileList.file);
        return;
    }
    if (!target.encrypted) {
        writeOneFileList(path, version, share, nullptr);
        return;
    }
    const TargetKeys keys = KeyWriter::keysFor(target);
    writeOneFileList(path, version, share, &keys);
}

void ImageWriter::writeFileLists(const TargetLayout& desc)
{
    TargetLayout target = desc;
    resolveVersions(target);
    // The keys are derived once and reused for every version and share of the target.
    std::optional<TargetKeys> keys;
    if (target.encrypted) {
        keys = KeyWriter::keysFor(target);
    }
    for (const VersionLayout& v : target.versions) {
        for (const ShareLayout& s : v.shares) {
            // A share whose name fails isPlainName gets neither a folder nor a file.
            if (!isPlainName(s.name)) {
                continue;
            }
            makeDirs(joinPath({configPath(target), "@Share", s.name}));
            const std::string path = fileListPath(target, s.name, v.id);
            if (s.fileList.file != DbFile::Normal) {
                writeDbFileState(path, s.fileList.file);
                continue;
            }
            writeOneFileList(path, v, s, keys ? &*keys : nullptr);
        }
    }
}

}  // namespace TestSupport
