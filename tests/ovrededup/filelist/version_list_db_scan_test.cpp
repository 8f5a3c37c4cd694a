// Whole-table scans, counts, middle files, path lookup and settings of the
// file-list database, over writer-made lists.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_list_fixture.h"
#include "ovrededup/core/log_tail.h"

using namespace TestSupport;
using namespace FileListTest;

namespace {

// Rows of version 4 (kVersion), of an older version, middle files and an
// inconsistent row, with every status letter on files and folders.
std::vector<EntryLayout> versionRows()
{
    // Takes the layout by value, sets its change-status letter and virtual-file offset, and
    // returns the copy, so each row below is built in one expression.
    auto entry = [](EntryLayout e, char change, int64_t offset) {
        e.change = change;
        e.offVirtualFile = offset;
        return e;
    };
    // Version 2 puts this row outside kVersion: countAll(2, ...) counts only it, and the delete
    // scans report it as something the version no longer holds.
    EntryLayout gone = entry(EntryLayout::file("dir/gone", "old"), 'N', 700);
    gone.versionId = 2;
    // The middle flag, path, tag and inode are what queryMiddleFileInfo and the SELECT_ALL_ROW
    // scan read back; offset 800 marks it in the offset scan.
    EntryLayout middle = entry(EntryLayout::file("dir/middle", "half"), 'C', 800);
    middle.middle = true;
    middle.middlePath = "/tmp/middle-part";
    middle.tag = "MT";
    middle.inode = 99;
    // An inconsistent row is left out of scans unless the second flag of countAll and
    // prepareSelectAll asks for it; its offset 900 shows when it is included.
    EntryLayout bad = entry(EntryLayout::file("dir/bad", "x"), 'M', 900);
    bad.inconsistent = true;
    // Status letters per row: dir 'U', new 'N', mod 'C', meta 'M', the folders sub 'C' and sub2
    // 'M'. The done-file scan turns these into 4, 1, 2, 3, -1 and 6, so the same letter maps
    // differently on a folder and a file.
    return {entry(EntryLayout::folder("dir"), 'U', 0),   entry(EntryLayout::file("dir/new", "n"), 'N', 100),
            entry(EntryLayout::file("dir/mod", "m"), 'C', 200), entry(EntryLayout::file("dir/meta", "m"), 'M', 300),
            entry(EntryLayout::folder("dir/sub"), 'C', 0),  entry(EntryLayout::folder("dir/sub2"), 'M', 0),
            gone, middle, bad};
}

// Each test opens share "docs" built from versionRows(). Only the name-id generation and the
// presence of the middle-file-path column vary. The two settings are what the settings test reads
// back, one of them deliberately empty.
ShareLayout share(int generation, bool middleColumn = true)
{
    ShareLayout s = ShareLayout::make("docs", versionRows());
    s.fileList.nameIdGeneration = generation;
    s.fileList.middleFilePath = middleColumn;
    s.fileList.settings = {{"format", "7"}, {"empty", ""}};
    return s;
}

// Maps an id back to its path by comparing it with idOf() of each candidate, both with operator==
// and by the generation-1 string. An id must match in both forms to count. "?" comes back when
// nothing matches, so a wrong id shows up in the map comparisons instead of crashing.
std::string pathOf(const ImgNameId& id, const std::vector<std::string>& candidates)
{
    for (const std::string& p : candidates) {
        if (idOf(p) == id && idOf(p).getString(NAME_ID_V1) == id.getString(NAME_ID_V1)) {
            return p;
        }
    }
    return "?";
}

// Every path the rows use, plus "." for the share root, which is what a top-level row's parent id
// resolves to.
const std::vector<std::string> kPaths = {".", "dir", "dir/new", "dir/mod", "dir/meta", "dir/sub", "dir/sub2",
                                         "dir/gone", "dir/middle", "dir/bad"};

}  // namespace

// countAll's two flags add the middle row and the inconsistent row respectively; this is derived
// from the offset scan below, where both flags yield 800 and 900.
TEST(VersionListScan, CountsUnderEveryVersionCondition)
{
    Image image(targetOf({share(2)}));
    ImgVersionListDb db;
    // Before open there is no database to count, so the call reports -1 instead of 0.
    EXPECT_EQ(db.countAll(kVersion, false, false), -1);
    ASSERT_EQ(image.open(db, "docs"), 0);
    // The six plain rows of version 4: dir, new, mod, meta, sub and sub2. gone is version 2 and is
    // not counted.
    EXPECT_EQ(db.countAll(kVersion, false, false), 6);
    // The second flag adds the inconsistent row dir/bad: 6 + 1.
    EXPECT_EQ(db.countAll(kVersion, false, true), 7);
    // The first flag adds the middle row dir/middle: 6 + 1.
    EXPECT_EQ(db.countAll(kVersion, true, false), 7);
    // Both flags together: 6 + middle + bad = 8.
    EXPECT_EQ(db.countAll(kVersion, true, true), 8);
    // Only dir/gone carries version 2.
    EXPECT_EQ(db.countAll(2, false, false), 1);
    // A version with no rows counts 0, which is not the error value -1.
    EXPECT_EQ(db.countAll(3, false, false), 0);
}

TEST(VersionListScan, ShapesInBothGenerations)
{
    // Every scan shape is checked on a list of each name-id generation. The done-file scan at the
    // end refuses generation 1.
    for (int g : {1, 2}) {
        Image image(targetOf({share(g)}));
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);

        // Both flags on: one offset per row of version 4 including middle and bad. The three zeros
        // are the folders dir, sub and sub2, so a multiset is needed to keep the repeats.
        ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_OFFSET, kVersion, true, true), 0);
        std::multiset<int64_t> offsets;
        int64_t offset = 0;
        int rc;
        // doSelectAll gives 1 per row and 0 once the rows are exhausted, or -1 on error. The loop
        // stops at the first value that is not 1, and rc then tells which of these ended it.
        while ((rc = db.doSelectAll(offset)) == 1) {
            offsets.insert(offset);
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(offsets, (std::multiset<int64_t>{0, 0, 0, 100, 200, 300, 800, 900}));

        // No flags: six rows. Each file holds a one-byte content ("n", "m", "m"), so its size is
        // 1; folders report 0.
        ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_ID_OFFSET_SIZE, kVersion, false, false), 0);
        std::map<std::string, int64_t> sizes;
        ImgNameId id;
        int64_t size = 0;
        while ((rc = db.doSelectAll(id, offset, size)) == 1) {
            sizes[pathOf(id, kPaths)] = size;
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(sizes, (std::map<std::string, int64_t>{
                             {"dir", 0}, {"dir/new", 1}, {"dir/mod", 1}, {"dir/meta", 1}, {"dir/sub", 0}, {"dir/sub2", 0}}))
            << g;

        // Whole rows: generation 1 rebuilds the folder's full id through the table.
        ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_ROW, kVersion, true, false), 0);
        // Keyed by the bare file name, because RowData.fileName holds only the last path
        // component.
        std::map<std::string, std::string> parents;
        ImgVersionListDb::RowData row;
        // With the middle flag on and the bad flag off, this yields seven rows: the six plain ones
        // plus middle.
        while ((rc = db.doSelectAll(row)) == 1) {
            parents[row.fileName] = pathOf(row.parentNameId, kPaths);
            // Only the top folder "dir" has no "dir/" prefix; every other row's full id must equal
            // that of "dir/" + its name.
            EXPECT_EQ(pathOf(row.nameId, kPaths), row.fileName == "dir" ? "dir" : "dir/" + row.fileName);
            // The middle row reports MIDDLE_FILE_VERSION_ID in place of kVersion, but keeps its
            // own tag, inode and 'C' status.
            if (row.fileName == "middle") {
                EXPECT_EQ(row.versionId, ImgVersionListDb::MIDDLE_FILE_VERSION_ID);
                EXPECT_EQ(row.tag, "MT");
                EXPECT_EQ(row.inode, 99);
                EXPECT_EQ(row.status, "C");
                // The expected crTime has the form seconds × 1073741824 + nanoseconds, checked in
                // full by expectSharedFields; here it is kTimeBase seconds with no nanosecond
                // part.
                EXPECT_EQ(row.crTime, kTimeBase * 1073741824LL);
                EXPECT_EQ(row.fsId, 0);  // group 2 present, no file system: NULL reads 0
            }
        }
        EXPECT_EQ(rc, 0);
        // Seven parents, one per row read: bad was excluded by its flag and gone by its version.
        EXPECT_EQ(parents.size(), 7u);
        // A top-level row's parent id resolves to the share root ".".
        EXPECT_EQ(parents["dir"], ".");
        EXPECT_EQ(parents["sub"], "dir");

        // What the version no longer holds.
        ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_DELETE_FILE, kVersion, false, false), 0);
        // The delete scan reports rows of other versions and middle rows.
        DeleteFileInfo deleted;
        std::vector<std::string> gone;
        while ((rc = db.doSelectAll(deleted)) == 1) {
            gone.push_back(deleted.fileName);
            EXPECT_EQ(pathOf(deleted.parentNameId, kPaths), "dir");
            EXPECT_EQ(deleted.type, BROWSE_INFO::TYPE_FILE);
        }
        // Compared as a vector, so gone must come before middle.
        EXPECT_EQ(gone, (std::vector<std::string>{"gone", "middle"}));

        // Done files need generation 2.
        ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_DONE_FILE, kVersion, false, false), 0);
        DoneFileInfo done;
        // Preparing the done-file scan succeeds in generation 1, but the first read fails;
        // continue skips the rest of this generation's checks.
        if (g == 1) {
            EXPECT_EQ(db.doSelectAll(done), -1);
            continue;
        }
        std::map<std::string, int> kinds;
        while ((rc = db.doSelectAll(done)) == 1) {
            kinds[pathOf(done.nameId, kPaths)] = done.changeStatus;
        }
        EXPECT_EQ(rc, 0);
        // Per-row changeStatus: 'U' on dir gives 4, 'N' gives 1, 'C' gives 2 on a file and -1 on a
        // folder, 'M' gives 3 on a file and 6 on a folder.
        EXPECT_EQ(kinds, (std::map<std::string, int>{
                             {"dir", 4}, {"dir/new", 1}, {"dir/mod", 2}, {"dir/meta", 3}, {"dir/sub", -1}, {"dir/sub2", 6}}));
        // Including inconsistent rows in the done-file scan is allowed at prepare time; the
        // failure comes when the scan reaches that row.
        ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_DONE_FILE, kVersion, false, true), 0);
        LogTail log;
        // The body is empty on purpose: the loop only drains rows until the scan ends or fails.
        while ((rc = db.doSelectAll(done)) == 1) {
        }
        // -1, not 0: the scan stops with an error at the inconsistent row instead of finishing.
        EXPECT_EQ(rc, -1);
        EXPECT_TRUE(log.contains("Error: detect bad version must be discarded"));
    }
}

TEST(VersionListScan, MisuseOfTheScan)
{
    Image image(targetOf({share(2)}));
    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);
    int64_t offset = 0;
    LogTail log;
    // Reading before any prepare fails and logs the required call order.
    EXPECT_EQ(db.doSelectAll(offset), -1);
    EXPECT_TRUE(log.contains("Error: calling prepareSelectAll() at first"));
    // The done-file scan does not accept middle rows; this is a wrong argument, which the reader
    // logs as a bug.
    EXPECT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_DONE_FILE, kVersion, true, false), -1);
    EXPECT_TRUE(log.contains("Bug: invalid argument"));
    // A type value outside the enum cannot be turned into a WHERE clause, so prepare fails.
    EXPECT_EQ(db.prepareSelectAll(static_cast<ImgVersionListDb::SelectAllType>(5), kVersion, false, false), -1);
    EXPECT_TRUE(log.contains("failed to prepare where statement"));
    ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_ID_OFFSET_SIZE, kVersion, false, false), 0);
    // The scan was prepared for id, offset and size (type 1), so the offset-only overload of
    // doSelectAll is refused and the prepared type is named in the log.
    EXPECT_EQ(db.doSelectAll(offset), -1);
    EXPECT_TRUE(log.contains("Error: calling prepareSelectAll() with wrong type: 1"));
    ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_OFFSET, 3, false, false), 0);
    // Preparing for version 3, which has no rows, succeeds; its first read ends the scan with 0.
    EXPECT_EQ(db.doSelectAll(offset), 0);  // a version without rows
}

TEST(VersionListScan, MiddleFiles)
{
    Image image(targetOf({share(2)}));
    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);
    // The list starts with one default element to show that queryMiddleFileInfo appends and does
    // not clear.
    std::list<MiddleFileInfo> middles(1);
    ASSERT_EQ(db.queryMiddleFileInfo(middles), 0);
    ASSERT_EQ(middles.size(), 2u);  // appended behind what was there
    const MiddleFileInfo& m = middles.back();
    EXPECT_EQ(pathOf(m.nameId, kPaths), "dir/middle");
    EXPECT_EQ(m.middleFilePath, "/tmp/middle-part");
    EXPECT_EQ(m.virtualFileOffset, 800);
    // The 'C' letter gives 2, the same value the done-file scan gives a file.
    EXPECT_EQ(m.changeStatus, 2);
    EXPECT_EQ(m.tag, "MT");
    EXPECT_EQ(m.inode, 99);
    // The size of the content "half", 4 bytes.
    EXPECT_EQ(m.size, 4);

    // Both a generation-1 list and a generation-2 list without the middle-file-path column refuse
    // the query and append nothing.
    for (const auto& desc : {share(1), share(2, false)}) {
        Image other(targetOf({desc}));
        ImgVersionListDb refused;
        ASSERT_EQ(other.open(refused, "docs"), 0);
        std::list<MiddleFileInfo> none;
        EXPECT_EQ(refused.queryMiddleFileInfo(none), -1);
        EXPECT_TRUE(none.empty());
    }
}

TEST(VersionListScan, PathLookupWalksUpAndCaches)
{
    Image image(targetOf({share(2)}));
    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);
    // A non-empty start value shows that each successful lookup overwrites the output.
    std::string path = "stale";
    // The path is built by walking the parent ids up from the entry to the root.
    ASSERT_EQ(db.queryFilePath(idOf("dir/sub"), path), 0);
    EXPECT_EQ(path, "dir/sub");
    ASSERT_EQ(db.queryFilePath(idOf("dir"), path), 0);
    EXPECT_EQ(path, "dir");
    ASSERT_EQ(db.queryFilePath(idOf("."), path), 0);
    // The share root resolves to an empty path, not ".".
    EXPECT_EQ(path, "");
    // An id absent from the list fails with -1.
    EXPECT_EQ(db.queryFilePath(idOf("dir/none"), path), -1);

    // Capacity 8, larger than the two entries this lookup adds, so nothing is evicted.
    lru_cache<std::string, ImgVersionListDb::FileCacheData> cache(8);
    bool stopSeen = true;
    ASSERT_EQ(db.queryFilePath(idOf("dir/new"), "dir", cache, path, stopSeen), 0);
    EXPECT_EQ(path, "dir/new");
    EXPECT_TRUE(stopSeen);
    // The walk caches every entry it passes: the file and its folder.
    EXPECT_EQ(cache.size(), 2u);  // dir/new and dir
    const std::string id = idOf("dir/new").getString(NAME_ID_V2);
    // Entries are keyed by the generation-2 id string.
    ASSERT_TRUE(cache.get(id).has_value());

    // A folder chain that loops back fails instead of recursing for ever.
    sqlite3* raw = nullptr;
    // A separate raw SQLite connection edits the list file, outside the reader.
    ASSERT_EQ(sqlite3_open(image.listPath("docs").c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // Giving dir the parent id of dir/sub closes the loop dir/sub → dir → dir/sub.
    sqlite3_prepare_v2(raw, "UPDATE version_list SET pname_id_v2 = ?1 WHERE name_id_v2 = ?2;", -1, &stmt, nullptr);
    const std::string sub = idOf("dir/sub").getString(NAME_ID_V2);
    const std::string dir = idOf("dir").getString(NAME_ID_V2);
    // Only the first 20 bytes of each id string are bound. SQLITE_STATIC is enough because sub and
    // dir outlive the statement, which is finalized right after the step.
    sqlite3_bind_blob(stmt, 1, sub.data(), 20, SQLITE_STATIC);
    sqlite3_bind_blob(stmt, 2, dir.data(), 20, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    // A new reader is opened so that it reads the edited table.
    ImgVersionListDb looped;
    ASSERT_EQ(image.open(looped, "docs"), 0);
    LogTail log;
    // The lookup gives up once its depth passes the limit named in the log, instead of looping
    // forever.
    EXPECT_EQ(looped.queryFilePath(idOf("dir/sub"), path), -1);
    EXPECT_TRUE(log.contains("deeper than 4096 folders"));

    Image v1(targetOf({share(1)}));
    ImgVersionListDb old;
    ASSERT_EQ(v1.open(old, "docs"), 0);
    // Path lookup fails with -1 on a generation-1 list.
    EXPECT_EQ(old.queryFilePath(idOf("dir/sub"), path), -1);
}

TEST(VersionListScan, LruCacheEvictsTheLeastRecentlyRead)
{
    // With capacity three, the fourth distinct key evicts the entry read least recently.
    lru_cache<std::string, int> cache(3);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    EXPECT_EQ(cache.get("a").value_or(0), 1);  // a is now the most recent
    cache.insert("d", 4);                      // evicts b
    EXPECT_FALSE(cache.get("b").has_value());
    cache.insert("c", 30);                     // present: neither value nor recency changes
    EXPECT_EQ(cache.get("c").value_or(0), 3);
    cache.insert("e", 5);                      // evicts a (c was just read)
    EXPECT_FALSE(cache.get("a").has_value());
    // After e is inserted the cache holds c, d and e.
    EXPECT_TRUE(cache.get("c").has_value());
    EXPECT_TRUE(cache.get("d").has_value());
}

TEST(VersionListScan, SettingsReadAndRefuseWrites)
{
    Image image(targetOf({share(2)}));
    // The file's bytes are taken before the read-only connection opens, and compared with the
    // bytes after it closes, to show that the failed writes left the file unchanged.
    const std::string path = image.listPath("docs");
    const std::string before = readFileBytes(path);
    sqlite3* db = nullptr;
    // The read-only flag makes every insert and update below fail inside SQLite with its readonly
    // error.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string value = "kept";
    LogTail log;
    // A missing key gives -2 and leaves the output as it was.
    EXPECT_EQ(query_setting(db, "absent", value), -2);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(query_setting(db, "format", value), 0);
    EXPECT_EQ(value, "7");
    // A key stored with an empty value is treated as a reader bug and gives -1.
    EXPECT_EQ(query_setting(db, "empty", value), -1);
    EXPECT_TRUE(log.contains("Bug: empty value"));
    // An empty key is rejected before any lookup.
    EXPECT_EQ(query_setting(db, "", value), -1);
    EXPECT_TRUE(log.contains("query key[] is empty"));
    EXPECT_EQ(insert_setting(db, "k", "v"), -1);
    EXPECT_TRUE(log.contains("Error: version-list DB insert setting failed attempt to write a readonly database"));
    // A separate log for the update shows that a failed update logs the same "insert setting
    // failed" message.
    LogTail updateLog;
    EXPECT_EQ(update_setting(db, "format", "8"), -1);
    EXPECT_TRUE(updateLog.contains("Error: version-list DB insert setting failed attempt to write a readonly database"));
    // Empty keys or values are rejected, each with its own log line naming both arguments.
    EXPECT_EQ(insert_setting(db, "", "v"), -1);
    EXPECT_TRUE(log.contains("insert key[] or value[v] is empty"));
    EXPECT_EQ(update_setting(db, "k", ""), -1);
    EXPECT_TRUE(log.contains("update key[k] or value[] is empty"));
    sqlite3_close(db);
    EXPECT_EQ(readFileBytes(path), before);
}

namespace {

// A file whose columns all hold different numbers, so that a value read from
// a neighbouring column shows.
EntryLayout distinctColumns(const std::string& path, int64_t base)
{
    // The five-byte content gives size 5. Each column is base plus its own small offset (1 to 9),
    // so a value read from a neighbouring column cannot pass as the right one.
    EntryLayout e = EntryLayout::file(path, "12345");
    // Stored as 0640; the reader reports 0100640, with the regular-file type bits added.
    e.mode = 0640;
    e.change = 'C';
    e.mtimeSec = base + 1;
    e.mtimeNsec = 2;
    e.ctimeSec = base + 3;
    e.ctimeNsec = 4;
    e.crtimeSec = base + 5;
    e.crtimeNsec = 6;
    e.offVirtualFile = base + 7;
    e.inode = base + 8;
    e.dedupId = base + 9;
    e.tag = "T" + std::to_string(base);
    return e;
}

// The factor that turns cr-time seconds into the stored crTime: seconds × 1073741824 +
// nanoseconds.
const int64_t kCrTimeShift = 1073741824LL;

// The fields RowData, DoneFileInfo and MiddleFileInfo share, for a row made
// by distinctColumns(path, base).
template <typename Record>
void expectSharedFields(const Record& r, int64_t base, const std::string& what)
{
    // The size of the content "12345".
    EXPECT_EQ(r.size, 5) << what;
    EXPECT_EQ(r.mtimeSec, base + 1) << what;
    EXPECT_EQ(r.mtimeNsec, 2) << what;
    EXPECT_EQ(r.ctimeSec, base + 3) << what;
    EXPECT_EQ(r.ctimeNsec, 4) << what;
    EXPECT_EQ(r.mode, 0100640) << what;
    EXPECT_EQ(r.inode, base + 8) << what;
    EXPECT_EQ(r.tag, "T" + std::to_string(base)) << what;
    // Example for base 1000: (1005 × 1073741824) + 6.
    EXPECT_EQ(r.crTime, (base + 5) * kCrTimeShift + 6) << what;
}

}  // namespace

TEST(VersionListScan, EveryColumnLandsInItsField)
{
    // The middle row uses base 2000 so its fields cannot be confused with those of d/full.
    EntryLayout middle = distinctColumns("d/half", 2000);
    middle.middle = true;
    middle.middlePath = "/tmp/half-part";
    // plain has no tag and inode 0, and is read right after d/full; it checks that values of the
    // previous row do not remain in the reused record.
    EntryLayout plain = EntryLayout::file("d/plain", "xy");  // no tag, inode 0
    plain.change = 'M';
    // Version 2 keeps d/gone out of the version's own scans; it shows up only in the delete scan.
    EntryLayout old = distinctColumns("d/gone", 3000);
    old.versionId = 2;
    const std::vector<EntryLayout> rows = {EntryLayout::folder("d"), distinctColumns("d/full", 1000), plain, middle,
                                         old};
    Image image(targetOf({ShareLayout::make("docs", rows)}));
    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);

    // The middle flag is on and the bad flag off: the rows are d, full, plain and half.
    ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_ROW, kVersion, true, false), 0);
    std::map<std::string, ImgVersionListDb::RowData> whole;
    ImgVersionListDb::RowData row;
    int rc;
    while ((rc = db.doSelectAll(row)) == 1) {
        // Each record is copied, so the checks below see each row's own values even though
        // doSelectAll refills one RowData.
        whole[row.fileName] = row;
    }
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(whole.count("full"), 1u);
    for (const auto& [name, base] : {std::pair<std::string, int64_t>{"full", 1000}, {"half", 2000}}) {
        const ImgVersionListDb::RowData& r = whole[name];
        expectSharedFields(r, base, "row " + name);
        // The offset and dedup id are base + 7 and base + 9, e.g. 1007 and 1009 for full.
        EXPECT_EQ(r.virtualFileOffset, base + 7) << name;
        EXPECT_EQ(r.dedupId, base + 9) << name;
        EXPECT_EQ(r.status, "C") << name;
        EXPECT_TRUE(r.nameId == idOf("d/" + name)) << name;
        EXPECT_TRUE(r.parentNameId == idOf("d")) << name;
    }
    EXPECT_EQ(whole["half"].versionId, ImgVersionListDb::MIDDLE_FILE_VERSION_ID);
    EXPECT_EQ(whole["full"].versionId, kVersion);
    EXPECT_EQ(whole["plain"].tag, "");  // the record is reused: no tag carried over
    EXPECT_EQ(whole["plain"].inode, 0);

    // Without flags the done-file scan yields the three version-4 rows that are not middle rows:
    // d, d/full and d/plain.
    ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_DONE_FILE, kVersion, false, false), 0);
    std::map<std::string, DoneFileInfo> done;
    DoneFileInfo info;
    while ((rc = db.doSelectAll(info)) == 1) {
        // Only the three paths this scan can return are offered to pathOf.
        done[pathOf(info.nameId, {"d", "d/full", "d/plain"})] = info;
    }
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(done.size(), 3u);
    expectSharedFields(done["d/full"], 1000, "done");
    // 'C' on a file gives 2 and 'M' gives 3, as in the shape test.
    EXPECT_EQ(done["d/full"].changeStatus, 2);
    EXPECT_EQ(done["d/plain"].tag, "");
    EXPECT_EQ(done["d/plain"].changeStatus, 3);

    std::list<MiddleFileInfo> middles;
    // The list starts empty, so the one middle row is its only element.
    ASSERT_EQ(db.queryMiddleFileInfo(middles), 0);
    ASSERT_EQ(middles.size(), 1u);
    const MiddleFileInfo& m = middles.front();
    EXPECT_TRUE(m.nameId == idOf("d/half"));
    expectSharedFields(m, 2000, "middle");
    // 2000 + 7.
    EXPECT_EQ(m.virtualFileOffset, 2007);
    EXPECT_EQ(m.changeStatus, 2);
    EXPECT_EQ(m.middleFilePath, "/tmp/half-part");

    ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_DELETE_FILE, kVersion, false, false), 0);
    std::map<std::string, DeleteFileInfo> gone;  // the middle row is of another version too
    DeleteFileInfo deleted;
    // Both d/gone, of version 2, and d/half, the middle row, are reported.
    while ((rc = db.doSelectAll(deleted)) == 1) {
        gone[deleted.fileName] = deleted;
    }
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(gone.count("gone"), 1u);
    // d/gone was built with base 3000: size 5, mtime 3000 + 1.
    EXPECT_EQ(gone["gone"].size, 5);
    EXPECT_EQ(gone["gone"].mtimeSec, 3001);
    EXPECT_TRUE(gone["gone"].nameId == idOf("d/gone"));
    EXPECT_TRUE(gone["gone"].parentNameId == idOf("d"));
    EXPECT_EQ(gone["half"].mtimeSec, 2001);

    // This scan carries no middle rows, so only d, d/full and d/plain appear.
    ASSERT_EQ(db.prepareSelectAll(ImgVersionListDb::SELECT_ALL_ID_OFFSET_SIZE, kVersion, false, false), 0);
    std::map<std::string, std::pair<int64_t, int64_t>> offsets;
    ImgNameId id;
    int64_t offset = 0;
    int64_t size = 0;
    while ((rc = db.doSelectAll(id, offset, size)) == 1) {
        offsets[pathOf(id, {"d", "d/full", "d/plain"})] = {offset, size};
    }
    // Offset 1000 + 7 and size 5 for d/full.
    EXPECT_EQ(offsets["d/full"], (std::pair<int64_t, int64_t>{1007, 5}));

    FILE_INFO stat;
    // stat fills FILE_INFO from the same row the scans read.
    ASSERT_EQ(db.stat(idOf("d/full"), stat), 0);
    // offset, size, mtime, ctime, mode, inode
    const std::vector<int64_t> numbers = {stat.virtual_idx_offset, stat.size,        stat.mtime_sec,
                                          stat.mtime_nsec,         stat.chtime_sec,  stat.chtime_nsec,
                                          stat.mode,               stat.inode};
    // Each value is 1000 plus that column's offset from distinctColumns, except the nanoseconds (2
    // and 4), the size and the mode with its file type bits.
    EXPECT_EQ(numbers, (std::vector<int64_t>{1007, 5, 1001, 2, 1003, 4, 0100640, 1008}));
    EXPECT_EQ(stat.tag, "T1000");
}
