// The writer's file-list databases checked from the outside: plain sqlite3
// reads compared with digests and values worked out by hand.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// Turns bytes into lowercase hex, two digits per byte with the high nibble first, so that binary
// name ids can be compared with literal digests. For example, byte 0x5a becomes "5a".
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every cell of a query as text; NULL as "<NULL>".
std::vector<std::vector<std::string>> query(const std::string& path, const std::string& sql)
{
    // Opens the database read-only and throws runtime_error if it cannot be opened or the SQL
    // cannot be prepared, closing the handle first. Each cell is read as blob bytes, so SQLite
    // gives integers as decimal text such as "-777". An empty value yields a null pointer and
    // becomes "". Stepping ends at the first result that is not a row.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("open " + path);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("prepare " + sql + ": " + msg);
    }
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                row.push_back("<NULL>");
                continue;
            }
            const void* p = sqlite3_column_blob(stmt, i);
            row.push_back(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : "");
        }
        out.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

std::vector<std::string> columnNames(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& row : query(path, "PRAGMA table_info(version_list);")) {
        names.push_back(row[1]);
    }
    return names;
}

// Wraps one share in a single version with id 3, the id the tests pass to fileListPath.
TargetLayout targetWith(ShareLayout share)
{
    TargetLayout t;
    VersionLayout v;
    v.id = 3;
    v.shares = {std::move(share)};
    t.versions = {v};
    return t;
}

}  // namespace

// As the expected strings show, generation 1 is the 16-byte MD5 of the path. Generation 2 is 20
// bytes: the first 4 bytes of the parent's MD5 followed by the path's full MD5. "." serves as its
// own parent and as the parent of "docs", and "docs" is the parent of "docs/a".
TEST(FileListWriter, NameIdsOfBothGenerations)
{
    // MD5(".") = 5058f1af..., MD5("docs") = e3e2a9bf..., MD5("docs/a") = 751d9eb7...
    EXPECT_EQ(hex(ImageWriter::fileListNameId(".", 1)), "5058f1af8388633f609cadb75a75dc9d");
    EXPECT_EQ(hex(ImageWriter::fileListNameId(".", 2)), "5058f1af5058f1af8388633f609cadb75a75dc9d");
    EXPECT_EQ(hex(ImageWriter::fileListNameId("docs", 2)), "5058f1afe3e2a9bfd88566b05001b02a3f51d286");
    EXPECT_EQ(hex(ImageWriter::fileListNameId("docs/a", 2)), "e3e2a9bf751d9eb71d1010a806bc1f1c970cea83");
    EXPECT_EQ(hex(ImageWriter::fileListNameId("", 1)), "d41d8cd98f00b204e9800998ecf8427e");
}

// Each expected schema is the name-id head, then eleven fixed columns, then a tail chosen by the
// layout flags. Generation 1 with the groups off has no tail. Omitting cr_time with diskEntryTag
// off leaves only inode, tag and middle_file_path.
TEST(FileListWriter, SchemasByGenerationAndGroup)
{
    struct Case {
        const char* name;
        FileListLayout desc;
        std::vector<std::string> head;   // the name-id columns
        std::vector<std::string> tail;   // after status
    };
    FileListLayout v1;
    v1.nameIdGeneration = 1;
    v1.inodeTag = v1.diskEntryTag = v1.middleFilePath = false;
    FileListLayout both;
    both.bothNameIdColumns = true;
    FileListLayout noCrTime;
    noCrTime.diskEntryTag = false;
    noCrTime.omitColumns = {"cr_time"};
    const std::vector<Case> cases = {
        {"generation 1, no groups", v1, {"name_id", "pname_id"}, {}},
        {"generation 2, every group", FileListLayout(), {"name_id_v2", "pname_id_v2"},
         {"inode", "tag", "cr_time", "disk_entry_tag", "nlink", "fs_id", "middle_file_path"}},
        {"both name-id columns", both, {"name_id", "pname_id", "name_id_v2", "pname_id_v2"},
         {"inode", "tag", "cr_time", "disk_entry_tag", "nlink", "fs_id", "middle_file_path"}},
        {"group 1 without cr_time", noCrTime, {"name_id_v2", "pname_id_v2"}, {"inode", "tag", "middle_file_path"}},
    };
    for (const Case& c : cases) {
        // Each case writes into its own temporary folder, so no database is left over from another
        // case.
        TempDir dir;
        ImageWriter writer(dir.path());
        ShareLayout share = ShareLayout::make("docs", {EntryLayout::file("a", "x")});
        share.fileList = c.desc;
        const TargetLayout t = targetWith(share);
        writer.writeTarget(t);
        std::vector<std::string> want = c.head;
        for (const char* n : {"off_virtual_file", "file_name", "mtime_sec", "mtime_nsec", "size", "mode",
                              "ctime_sec", "ctime_nsec", "dedup_id", "version_id", "status"}) {
            want.push_back(n);
        }
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(columnNames(writer.fileListPath(t, "docs", 3)), want) << c.name;
    }
}

// The expected rows are a version-1 folder "f" marked 'U', an inconsistent file and a middle file.
// The inconsistent file's mtime_nsec comes back as -777, not the 5 it was given, and its cr_time
// is 2·1073741824 + 7, from crtimeSec 2 and crtimeNsec 7.
TEST(FileListWriter, RowValuesSentinelsAndFileSystems)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    EntryLayout bad = EntryLayout::file("f/bad", "1234");
    bad.inconsistent = true;
    bad.mtimeNsec = 5;
    bad.crtimeSec = 2;
    bad.crtimeNsec = 7;
    bad.device = 9;
    bad.fsUuid = "uuid-b";
    EntryLayout mid = EntryLayout::file("f/mid", "");
    mid.middle = true;
    mid.middlePath = "/tmp/part";
    mid.device = 4;
    mid.fsUuid = "uuid-a";
    mid.tag = "T";
    EntryLayout old = EntryLayout::folder("f");
    old.versionId = 1;
    old.change = 'U';
    const TargetLayout t = targetWith(ShareLayout::make("docs", {old, bad, mid}));
    writer.writeTarget(t);
    const std::string path = writer.fileListPath(t, "docs", 3);

    const auto rows = query(path,
                            "SELECT hex(pname_id_v2), file_name, mtime_nsec, size, mode, version_id, status, "
                            "cr_time, fs_id, tag, middle_file_path FROM version_list ORDER BY rowid;");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"5058F1AF5058F1AF8388633F609CADB75A75DC9D", "f", "0", "0",
                                                 std::to_string(040755), "1", "U",
                                                 std::to_string(kTimeBase * 1073741824LL), "<NULL>", "<NULL>",
                                                 "<NULL>"}));
    // The child's parent id is the 4-byte prefix of "." followed by the MD5 of "f", in the
    // uppercase that SQL hex() returns.
    const std::string folderId = "5058F1AF" + std::string("8FA14CDD754F91CC6554C9E71929CCE7");  // MD5("f")
    EXPECT_EQ(rows[1], (std::vector<std::string>{folderId, "bad", "-777", "4", std::to_string(0100644), "3", "N",
                                                 std::to_string(2 * 1073741824LL + 7), "1", "<NULL>", "<NULL>"}));
    // The middle entry's expected version_id is -71298 rather than the version id 3.
    EXPECT_EQ(rows[2][5], "-71298");
    EXPECT_EQ(rows[2][8], "2");
    EXPECT_EQ(rows[2][9], "T");
    EXPECT_EQ(rows[2][10], "/tmp/part");
    // File-system ids follow the order of the rows: "bad" (device 9) gets 1 and "mid" (device 4)
    // gets 2, whatever the uuid order.
    EXPECT_EQ(query(path, "SELECT fs_id, version_id, device, fs_uuid FROM file_system_list ORDER BY fs_id;"),
              (std::vector<std::vector<std::string>>{{"1", "3", "9", "uuid-b"}, {"2", "3", "4", "uuid-a"}}));
}

// For an encrypted target, file_name must hold the encrypted leaf name and not the plain one. The
// generation-2 name id is hashed from the encrypted full path.
TEST(FileListWriter, EncryptedTargetsStoreAndHashEncryptedNames)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t = targetWith(ShareLayout::make("docs", {EntryLayout::file("dir/name.txt", "x")}));
    t.encrypted = true;
    writer.writeTarget(t);
    const TargetKeys keys = ImageWriter::targetKeys(t);
    const std::string encPath = KeyWriter::encryptPath(keys, "dir/name.txt");
    const auto rows = query(writer.fileListPath(t, "docs", 3), "SELECT file_name, name_id_v2 FROM version_list;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], KeyWriter::encryptName(keys, "name.txt"));
    EXPECT_NE(rows[0][0], "name.txt");
    EXPECT_EQ(rows[0][1], ImageWriter::fileListNameId(encPath, 2));
}

// manyEntries must give 1000 uniquely named children of "big", 100 of them folders and 100
// symlinks, not in name order.
TEST(FileListWriter, ManyEntriesAreAMixOutOfNameOrder)
{
    const std::vector<EntryLayout> entries = manyEntries("big", 1000);
    ASSERT_EQ(entries.size(), 1000u);
    int folders = 0, links = 0;
    std::set<std::string> names;
    for (const EntryLayout& e : entries) {
        folders += e.kind == EntryKind::Folder;
        links += e.kind == EntryKind::Symlink;
        names.insert(e.name);
        EXPECT_EQ(e.parent, "big");
    }
    EXPECT_EQ(names.size(), 1000u);
    EXPECT_EQ(folders, 100);
    EXPECT_EQ(links, 100);
    EXPECT_FALSE(std::is_sorted(entries.begin(), entries.end(),
                                [](const EntryLayout& a, const EntryLayout& b) { return a.name < b.name; }));
}
