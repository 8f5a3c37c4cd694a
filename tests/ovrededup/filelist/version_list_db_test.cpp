// The file-list database over writer-made lists of both name-id generations:
// opening and schema checks, stats, listings, counts, file systems.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_list_fixture.h"
#include "ovrededup/core/log_tail.h"
#include "ovrededup/filelist/filter_info.h"
#include "ovrededup/filelist/order_info.h"
#include "support/lost_rows.h"
#include "support/writer_sqlite.h"

using namespace TestSupport;
using namespace FileListTest;

namespace {

// The longest stored path of a plain list, as the restore gives it.
const size_t kLongestPath = 4095;

// Only the name-id generation differs from the default layout.
FileListLayout generation(int g)
{
    FileListLayout desc;
    desc.nameIdGeneration = g;
    return desc;
}

// Replaces the share's whole file-list layout, so any column choice the test makes in desc also
// applies.
ShareLayout shareWith(std::vector<EntryLayout> entries, FileListLayout desc = FileListLayout())
{
    ShareLayout s = ShareLayout::make("docs", std::move(entries));
    s.fileList = std::move(desc);
    return s;
}

// Runs SQL on a test's own copy of a list, outside the reader.
void alter(const std::string& path, const std::string& sql)
{
    // Opens the existing file with the writer's SQLite wrapper, so damage is put in after the
    // writer built the list and before or while a reader has it open.
    WriterSqlite::Db(path, WriterSqlite::Db::Existing).exec(sql);
}

std::vector<std::string> names(const std::list<BROWSE_INFO>& rows)
{
    std::vector<std::string> out;
    for (const BROWSE_INFO& r : rows) {
        out.push_back(r.name);
    }
    return out;
}

// Each row's name, "*" when listed twice, "!" when damaged.
std::vector<std::string> marked(const std::list<BROWSE_INFO>& rows)
{
    std::vector<std::string> out;
    for (const BROWSE_INFO& r : rows) {
        out.push_back(r.name + (r.listedTwice ? "*" : "") + (r.damaged() ? "!" : ""));
    }
    return out;
}

// A copy of the row named `name`, the last row of the list, which `change` then edits.
std::string copyRow(const std::string& name, const std::string& change)
{
    // Duplicates every row with that file name, then edits only the row with the highest rowid,
    // which is the copy just inserted. The name goes into the SQL unescaped, so it must not hold a
    // quote.
    return "INSERT INTO version_list SELECT * FROM version_list WHERE file_name = '" + name +
           "'; UPDATE version_list SET " + change + " WHERE rowid = (SELECT MAX(rowid) FROM version_list);";
}

EntryLayout withMode(EntryLayout e, uint32_t mode)
{
    e.storedMode = mode;
    return e;
}

// The engine's record names the share's list as damaged; cleared after.
void expectListNamed(const Image& image)
{
    // The damage record is process-wide, so it is cleared after each check to keep one case from
    // leaking into the next.
    ImgErrorCode::ErrorInfo record;
    ImgErrorCode::getError(record);
    EXPECT_EQ(record.code, ImgErrorCode::IMG_ERR_BAD_FILE);
    EXPECT_EQ(record.opt1, image.listPath("docs"));
    ImgErrorCode::clearError();
}

std::vector<EntryLayout> sampleEntries()
{
    // The distinct time values and offset 4096 let stat's fields be checked one by one.
    EntryLayout file = EntryLayout::file("dir/file", "12345");
    file.mtimeSec = 111;
    file.mtimeNsec = 222;
    file.ctimeSec = 333;
    file.ctimeNsec = 444;
    file.offVirtualFile = 4096;
    EntryLayout bad = EntryLayout::file("dir/bad", "x");
    // The inconsistent row shows how listDir and stat report damage flagged by the writer.
    bad.inconsistent = true;
    // Rows: folder dir; file, bad, link, pipe and sub under it; top at the root. The pipe is an
    // empty file stored with mode 010644.
    return {EntryLayout::folder("dir"), file, bad, EntryLayout::symlink("dir/link", "file"),
            withMode(EntryLayout::emptyFile("dir/pipe"), 010644), EntryLayout::folder("dir/sub"),
            EntryLayout::file("top", "t")};
}

}  // namespace

TEST(VersionListDb, OpenDetectsGenerationsAndRefusesBrokenSchemas)
{
    // result is what open must return; generation is what getNameIdVersion must report afterwards,
    // even when open failed; logged is a text the log must contain, or null.
    struct Case {
        const char* name;
        FileListLayout desc;
        int result;
        int generation;
        const char* logged;
    };
    // A list with both name-id columns is read as generation 2.
    FileListLayout both = generation(2);
    both.bothNameIdColumns = true;
    FileListLayout oldest = generation(1);
    // A generation-1 list with none of the inode/tag, disk-entry-tag or middle-path columns still
    // opens.
    oldest.inodeTag = oldest.diskEntryTag = oldest.middleFilePath = false;
    FileListLayout noCrTime;
    // cr_time missing while inode and tag are present is a column mix the reader refuses.
    noCrTime.omitColumns = {"cr_time", "disk_entry_tag", "nlink", "fs_id"};
    // Group-2 columns present without the inode/tag columns is refused.
    FileListLayout group2Only;
    group2Only.inodeTag = false;
    FileListLayout partialGroup2;
    // One column of group 2 missing is enough to refuse the list.
    partialGroup2.omitColumns = {"nlink"};
    const Case cases[] = {
        {"generation 1", generation(1), 0, 1, nullptr},
        {"generation 2", generation(2), 0, 2, nullptr},
        {"both name-id columns", both, 0, 2, nullptr},
        {"oldest schema", oldest, 0, 1, nullptr},
        {"group 1 without cr_time", noCrTime, -1, 2, "impossilbe colume case [inode:1, tag:1, cr-time=0]"},
        {"group 2 without group 1", group2Only, -1, 2, "fsid[1], HasInodeTag[0]]"},
        {"partial group 2", partialGroup2, -1, 2, "[diskEntryTag:1, nlink:0, fsid[1], HasInodeTag[1]]"},
    };
    // The log texts are matched exactly as the reader prints them.
    for (const Case& c : cases) {
        Image image(targetOf({shareWith({EntryLayout::file("a", "x")}, c.desc)}));
        LogTail log;
        ImgVersionListDb db;
        EXPECT_EQ(image.open(db, "docs"), c.result) << c.name;
        // Failed opens report generation 2, so the generation is detected before the column checks
        // refuse the list.
        EXPECT_EQ(db.getNameIdVersion(), c.generation) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name << "\n" << log.text();
        }
        if (c.result == 0) {
            // The static probe by path gives the same answer as the open reader.
            EXPECT_EQ(ImgVersionListDb::getNameIdVer(image.listPath("docs")), c.generation) << c.name;
        }
    }
}

TEST(VersionListDb, OpenFailuresSetTheVersionError)
{
    Image image(targetOf({shareWith({EntryLayout::file("a", "x")})}));
    ImgVersionListDb db;
    // The error is preset to a value open should not choose here, so a change is visible.
    VersionErrorCodes::VersionError err = VersionErrorCodes::VERSION_ERR_INVALID_INPUT;
    // Version 99 has no list: open fails with NOT_FOUND.
    EXPECT_EQ(db.openRead(image.repo(), image.targetId(), ImgGuard::VersionList("docs", 99), SeqIdQueryFunc(), err),
              -1);
    EXPECT_EQ(err, VersionErrorCodes::VERSION_ERR_NOT_FOUND);
    // A failed open of a missing list creates no empty database.
    EXPECT_FALSE(pathExists(image.repo() + "/target1/Config/@Share/docs/99.db"));  // nothing was created

    // No name-id column at all.
    const std::string path = image.listPath("docs");
    // Without any name-id column the generation cannot be decided, so open fails before anything
    // else.
    alter(path, "DROP TABLE version_list; CREATE TABLE version_list (file_name TEXT);");
    LogTail log;
    err = VersionErrorCodes::VERSION_ERR_INVALID_INPUT;
    EXPECT_EQ(db.openRead(image.repo(), image.targetId(), ImgGuard::VersionList("docs", kVersion), SeqIdQueryFunc(),
                          err),
              -1);
    EXPECT_TRUE(log.contains("Error: unknown name-id version"));
    EXPECT_EQ(err, VersionErrorCodes::VERSION_ERR_INVALID_INPUT);  // only a failed open writes it
    // The static probe reports 0 when no name-id column exists.
    EXPECT_EQ(ImgVersionListDb::getNameIdVer(path), 0);

    // Not a database: the probe fails; a file that exists is no missing list.
    writeFileBytes(path, deterministicBytes(7, 4096));
    ImgErrorCode::clearError();
    EXPECT_EQ(db.openRead(image.repo(), image.targetId(), ImgGuard::VersionList("docs", kVersion), SeqIdQueryFunc(),
                          err),
              -1);
    EXPECT_EQ(err, VersionErrorCodes::VERSION_ERR_INVALID_INPUT);
}

TEST(VersionListDb, StatsAndListingsInBothGenerations)
{
    for (int g : {1, 2}) {
        Image image(targetOf({shareWith(sampleEntries(), generation(g))}));
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);

        std::list<BROWSE_INFO> rows;
        // Children come sorted by name, the inconsistent row included.
        ASSERT_EQ(db.listDir(idOf("dir"), rows), 0);
        EXPECT_EQ(names(rows), (std::vector<std::string>{"bad", "file", "link", "pipe", "sub"})) << g;
        std::vector<int> types;
        for (const BROWSE_INFO& r : rows) {
            types.push_back(r.type);
        }
        // In listing order: bad and file are 1 (TYPE_FILE, as the stat below shows), link 4, pipe
        // 0, sub 2.
        EXPECT_EQ(types, (std::vector<int>{1, 1, 4, 0, 2}));
        // The inconsistent row is listed, flagged, with mtime_nsec 0.
        EXPECT_TRUE(rows.front().inconsistent);
        EXPECT_EQ(rows.front().mtime_nsec, 0);

        // The root lists only its direct children.
        ASSERT_EQ(db.listDir(idOf("."), rows), 0);
        EXPECT_EQ(names(rows), (std::vector<std::string>{"dir", "top"}));

        BROWSE_INFO info;
        ASSERT_EQ(db.stat(idOf("dir/file"), info), 0);
        EXPECT_EQ(info.name, "file");
        EXPECT_EQ(info.size, 5);
        EXPECT_EQ(info.mtime_sec, 111);
        EXPECT_EQ(info.mtime_nsec, 222);
        EXPECT_EQ(info.chtime_sec, 333);
        EXPECT_EQ(info.chtime_nsec, 444);
        EXPECT_EQ(info.type, BROWSE_INFO::TYPE_FILE);
        EXPECT_FALSE(info.inconsistent);

        BROWSE_INFO untouched;
        untouched.name = "kept";
        // -2 for an absent entry, with the output untouched.
        EXPECT_EQ(db.stat(idOf("dir/none"), untouched), -2);
        EXPECT_EQ(untouched.name, "kept");

        FILE_INFO full;
        // The FILE_INFO stat flags the inconsistent row as bad and reports 0 nanoseconds.
        ASSERT_EQ(db.stat(idOf("dir/bad"), full), 0);
        EXPECT_TRUE(full.is_bad);
        EXPECT_EQ(full.mtime_nsec, 0);
        ASSERT_EQ(db.stat(idOf("dir/file"), full), 0);
        EXPECT_EQ(full.virtual_idx_offset, 4096);
        // The regular-file type bits over the default permissions.
        EXPECT_EQ(full.mode, 0100644);
        EXPECT_TRUE(full.name_id == idOf("dir/file"));

        ImgNameId invalid;
        // A default-constructed ImgNameId is invalid; stat and listDir both refuse it with -1
        // instead of reporting it as absent.
        EXPECT_EQ(db.stat(invalid, info), -1);
        EXPECT_EQ(db.listDir(invalid, rows), -1);
    }
}

TEST(VersionListDb, ManyStatsInOneQueryAnswerWhatEachStatAnswers)
{
    // Present, absent, inconsistent and repeated entries, in both generations,
    // and lists longer than one query takes (and one short of it).
    EntryLayout fs = EntryLayout::file("fs", "1");
    // Gives statMany a row with file-system fields to compare with stat.
    fs.device = 77;
    fs.fsUuid = "uuid-77";
    fs.inode = 5;
    fs.tag = "TAG";
    fs.diskEntryTag = "DET";
    fs.nlink = 3;
    std::vector<EntryLayout> entries = sampleEntries();
    entries.push_back(fs);
    // 150 files under many, named e000000 to e000149.
    for (const EntryLayout& e : manyEntries("many", 150)) {
        entries.push_back(e);
    }
    struct Case {
        const char* name;
        std::vector<std::string> paths;
    };
    std::vector<std::string> long130;
    for (int i = 0; i < 130; ++i) {
        char name[32];
        // 37 and 150 share no factor, so the 130 indices are distinct and scattered, e.g. i = 5
        // gives e000035 (185 mod 150).
        snprintf(name, sizeof(name), "many/e%06d", (i * 37) % 150);
        long130.push_back(name);
    }
    // One absent path in the middle of the long batch.
    long130[70] = "many/none";
    // The first 63 paths of long130.
    std::vector<std::string> short63(long130.begin(), long130.begin() + 63);
    const Case cases[] = {
        {"mixed", {"dir/file", "dir/none", "dir/bad", "dir", "top", "dir/file", "fs", "dir/link"}},
        {"one absent", {"nothing"}},
        {"more than a query", long130},
        {"one short of a query", short63},
    };
    // Each generation is one image; every case runs against the same open reader.
    for (int g : {1, 2}) {
        Image image(targetOf({shareWith(entries, generation(g))}));
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " generation " + std::to_string(g));
            std::vector<ImgNameId> ids;
            for (const std::string& path : c.paths) {
                ids.push_back(idOf(path));
            }
            std::vector<FILE_INFO> rows;
            std::vector<bool> found;
            // rows and found are filled in the order of ids, one slot per id including repeats; an
            // absent id gives found false and the call still returns 0.
            ASSERT_EQ(db.statMany(ids, rows, found), 0);
            ASSERT_EQ(rows.size(), ids.size());
            ASSERT_EQ(found.size(), ids.size());
            for (size_t i = 0; i < ids.size(); ++i) {
                SCOPED_TRACE(c.paths[i]);
                FILE_INFO alone;
                const int one = db.stat(ids[i], alone);
                // found[i] must agree with what a single stat says for the same id.
                ASSERT_EQ(found[i], one == 0);
                if (!found[i]) {
                    // Every id statMany did not find must also be absent for stat (-2), not an
                    // error.
                    EXPECT_EQ(one, -2);
                    continue;
                }
                EXPECT_TRUE(rows[i].name_id == ids[i]);
                EXPECT_EQ(rows[i].virtual_idx_offset, alone.virtual_idx_offset);
                EXPECT_EQ(rows[i].mode, alone.mode);
                EXPECT_EQ(rows[i].size, alone.size);
                EXPECT_EQ(rows[i].mtime_sec, alone.mtime_sec);
                EXPECT_EQ(rows[i].mtime_nsec, alone.mtime_nsec);
                EXPECT_EQ(rows[i].chtime_sec, alone.chtime_sec);
                EXPECT_EQ(rows[i].is_bad, alone.is_bad);
                EXPECT_EQ(rows[i].inode, alone.inode);
                EXPECT_EQ(rows[i].tag, alone.tag);
                EXPECT_EQ(rows[i].device, alone.device);
                EXPECT_EQ(rows[i].fsUuid, alone.fsUuid);
            }
        }
        std::vector<FILE_INFO> rows;
        std::vector<bool> found;
        // One invalid id makes the whole call fail, as stat fails on it alone.
        EXPECT_EQ(db.statMany({idOf("top"), ImgNameId()}, rows, found), -1);
    }
}

TEST(VersionListDb, PagedListingsCountsAndQuotedClauses)
{
    // The second share "empty" holds only the folder e, with nothing in it.
    Image image(targetOf({shareWith(manyEntries("many", 100)), ShareLayout::make("empty", {EntryLayout::folder("e")})}));
    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);
    const ImgNameId many = idOf("many");
    std::list<BROWSE_INFO> rows;
    // A limit of -1 means no limit: all 100 children.
    ASSERT_EQ(db.listDir(many, "1", "ORDER BY file_name ASC", 0, -1, rows), 0);
    ASSERT_EQ(rows.size(), 100u);
    // Offset 20 and limit 10 give e000020 to e000029 in name order.
    ASSERT_EQ(db.listDir(many, "1", "ORDER BY file_name ASC", 20, 10, rows), 0);
    std::vector<std::string> want;
    for (int i = 20; i < 30; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "e%06d", i);
        want.push_back(name);
    }
    EXPECT_EQ(names(rows), want);
    EXPECT_EQ(db.getCount(many, "1"), 100);
    // The reader counts the same with or without parentheses around the condition.
    EXPECT_EQ(db.getCount(many, "(size > 500000)"), db.getCount(many, "size > 500000"));
    EXPECT_EQ(db.getCountAll(), 100);

    // The ordering clause is quoted once more: a quote cannot close a literal.
    LogTail log;
    EXPECT_EQ(db.listDir(many, "1", "ORDER BY file_name = 'x'", 0, -1, rows), -1);
    EXPECT_TRUE(log.contains("near \"x''\": syntax error")) << log.text();

    ImgVersionListDb empty;
    ASSERT_EQ(image.open(empty, "empty"), 0);
    // A stale element shows that listDir clears the output even when it finds nothing.
    rows.push_back(BROWSE_INFO());
    EXPECT_EQ(empty.listDir(idOf("e"), "1", "", 0, 50, rows), 0);
    EXPECT_TRUE(rows.empty());
    // An empty folder counts 0, not -1.
    EXPECT_EQ(empty.getCount(idOf("e"), "1"), 0);
}

TEST(VersionListDb, ANameListedTwiceIsMarkedInEveryListingAndItsRecordIsDamage)
{
    for (int g : {1, 2}) {
        SCOPED_TRACE(g);
        Image image(targetOf({shareWith(sampleEntries(), generation(g))}));
        // An exact copy of file's row: same folder, same name and same id.
        alter(image.listPath("docs"),
              "INSERT INTO version_list SELECT * FROM version_list WHERE file_name = 'file';");
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);

        // The folder stays readable, every row of the name marked.
        std::list<BROWSE_INFO> rows;
        ASSERT_EQ(db.listDir(idOf("dir"), rows), 0);
        // bad carries "!" as the inconsistent row; both file rows carry "*!".
        EXPECT_EQ(marked(rows), (std::vector<std::string>{"bad!", "file*!", "file*!", "link", "pipe", "sub"}));
        // A page sees the other row though it lies on the next page.
        ASSERT_EQ(db.listDir(idOf("dir"), "1", "ORDER BY file_name ASC", 0, 2, rows), 0);
        EXPECT_EQ(marked(rows), (std::vector<std::string>{"bad!", "file*!"}));
        // Descending, the rows run sub, pipe, link, file, file, bad; from offset 3 that leaves
        // file, file, bad.
        ASSERT_EQ(db.listDir(idOf("dir"), "1", "ORDER BY file_name DESC", 3, 10, rows), 0);
        EXPECT_EQ(marked(rows), (std::vector<std::string>{"file*!", "file*!", "bad!"}));
        // The filter drops bad; both file rows are still marked.
        ASSERT_EQ(db.listDir(idOf("dir"), "(file_name != 'bad')", "ORDER BY file_name ASC", 0, -1, rows), 0);
        EXPECT_EQ(marked(rows), (std::vector<std::string>{"file*!", "file*!", "link", "pipe", "sub"}));

        BROWSE_INFO info;
        ASSERT_EQ(db.stat(idOf("dir/file"), info), 0);
        // The browse stat returns the row but reports it as damaged.
        EXPECT_TRUE(info.damaged());
        ASSERT_EQ(db.stat(idOf("dir/link"), info), 0);
        EXPECT_FALSE(info.damaged());

        // The record of a restore: damage of the list, not one of the rows.
        ImgErrorCode::clearError();
        FILE_INFO full;
        // The full stat used by restore refuses the name and records the damage against the list
        // itself.
        EXPECT_EQ(db.stat(idOf("dir/file"), full), -1);
        expectListNamed(image);
        // Looked up together, it is left to its own lookup.
        std::vector<FILE_INFO> many;
        std::vector<bool> found;
        ASSERT_EQ(db.statMany({idOf("dir/file"), idOf("dir/link"), idOf("dir/file")}, many, found), 0);
        // In a batch the name's two positions come back not found, while link is still found; the
        // call itself succeeds.
        EXPECT_EQ(found, (std::vector<bool>{false, true, false}));
        // The failed batch did not affect the reader: link still stats alone.
        ASSERT_EQ(db.stat(idOf("dir/link"), full), 0);
    }
}

TEST(VersionListDb, ANameListedTwiceIsMarkedOnEveryPageWhateverTheFilterOrOrder)
{
    // The copy of file's row holds another size: a filter can keep either row alone.
    ORDER_INFO byName;
    // Name ascending and size descending.
    byName.setFieldName(ORDER_INFO::FIELD_NAME);
    byName.setAscendingOrder(true);
    ORDER_INFO bySize;
    bySize.setFieldName(ORDER_INFO::FIELD_SIZE);
    bySize.setAscendingOrder(false);
    FILTER_INFO all;
    FILTER_INFO small;
    // small keeps only the original row of size 5, big only the copy of size 99999, and keyword
    // only the two file rows.
    small.setSizeMax(100);
    FILTER_INFO big;
    big.setSizeMin(1000);
    FILTER_INFO keyword;
    keyword.setNameIncludePatternList({"fil"});
    struct Case {
        const char* what;
        const ORDER_INFO& order;
        const FILTER_INFO& filter;
        int64_t offset;
        int64_t limit;
        std::vector<std::string> marked;
    };
    // Folders come first, then files, then links; both orders split the pair.
    const Case cases[] = {
        {"by name, the page with the first row", byName, all, 2, 2, {"bad!", "file*!"}},
        {"by name, the page with the second row", byName, all, 4, 2, {"file*!", "link"}},
        {"by size, the page with the copy", bySize, all, 0, 3, {"pipe", "sub", "file*!"}},
        {"by size, the page with the original", bySize, all, 3, 3, {"file*!", "bad!", "link"}},
        {"the original filtered alone", byName, small, 2, 2, {"bad!", "file*!"}},
        {"the copy filtered alone", byName, big, 0, -1, {"file*!"}},
        {"a keyword, one row a page", bySize, keyword, 1, 1, {"file*!"}},
    };
    for (int g : {1, 2}) {
        Image image(targetOf({shareWith(sampleEntries(), generation(g))}));
        // The copy of file's row is given size 99999, so size filters and the size order tell the
        // two apart.
        alter(image.listPath("docs"), copyRow("file", "size = 99999"));
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", generation " + std::to_string(g));
            std::list<BROWSE_INFO> rows;
            // The filter and order are turned into SQL text by their own classes and passed to
            // listDir as in production use.
            ASSERT_EQ(db.listDir(idOf("dir"), FILTER_INFO::getSqlite3Condition(c.filter),
                                 ORDER_INFO::getSqlite3Condition(c.order), c.offset, c.limit, rows),
                      0);
            EXPECT_EQ(marked(rows), c.marked);
        }
    }
}

TEST(VersionListDb, APageMarksARowWhoseNameIdAnotherFolderHoldsAsTheStatDoes)
{
    // A copy of dir/file's row that a damaged folder id put into dir/sub: a
    // stat of dir/file meets two rows, and each folder's page marks its row.
    for (int g : {1, 2}) {
        SCOPED_TRACE(g);
        // The parent and name id columns have different names in each generation.
        const std::string folder = g == 2 ? "pname_id_v2" : "pname_id";
        const std::string name = g == 2 ? "name_id_v2" : "name_id";
        Image image(targetOf({shareWith(sampleEntries(), generation(g))}));
        // The copy gets dir/sub's id as its parent, so one id is held by rows in two folders.
        alter(image.listPath("docs"),
              copyRow("file", folder + " = (SELECT " + name + " FROM version_list WHERE file_name = 'sub')"));
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);
        BROWSE_INFO info;
        ASSERT_EQ(db.stat(idOf("dir/file"), info), 0);
        // stat meets both rows and flags the entry as listed twice.
        EXPECT_TRUE(info.listedTwice);

        std::list<BROWSE_INFO> rows;
        ASSERT_EQ(db.listDir(idOf("dir"), "1", "ORDER BY file_name ASC", 0, 10, rows), 0);
        EXPECT_EQ(marked(rows), (std::vector<std::string>{"bad!", "file*!", "link", "pipe", "sub"}));
        // Under dir/sub the copy is the only row with that name, yet it is marked because dir
        // holds another row with the same id.
        ASSERT_EQ(db.listDir(idOf("dir/sub"), "1", "ORDER BY file_name ASC", 0, 10, rows), 0);
        EXPECT_EQ(marked(rows), (std::vector<std::string>{"file*!"}));
        // The listing of the whole folder, which holds one row of the name
        // there, knows only its own rows.
        ASSERT_EQ(db.listDir(idOf("dir/sub"), "1", "ORDER BY file_name ASC", 0, -1, rows), 0);
        EXPECT_EQ(marked(rows), (std::vector<std::string>{"file"}));
    }
}

TEST(VersionListDb, APageLeavesTheListFreeForItsWriter)
{
    // The page and its look-ups read the list as one: that read ends with
    // the call, whether it listed the page or failed on a row.
    Image image(targetOf({shareWith(sampleEntries())}));
    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);
    // For a row of size 0 the sum is the smallest 64-bit integer, and SQLite's abs() raises an
    // integer-overflow error on it, so the listing fails partway through.
    const std::string overflows = "abs(-9223372036854775807 - size - 1) > 0";
    for (const std::string& condition : {std::string("1"), overflows}) {
        SCOPED_TRACE(condition);
        std::list<BROWSE_INFO> rows;
        // The plain condition lists fine; the overflowing one fails with -1.
        EXPECT_EQ(db.listDir(idOf("dir"), condition, "ORDER BY file_name ASC", 0, -1, rows),
                  condition == "1" ? 0 : -1);
        // An exclusive transaction from another connection succeeds only if the reader holds no
        // lock after either outcome.
        EXPECT_NO_THROW(alter(image.listPath("docs"), "BEGIN EXCLUSIVE; COMMIT;"));
    }
}

TEST(VersionListDb, AModeNoEntryHasIsDamageOfTheList)
{
    // Modes a list can never hold: not an integer, outside 32 bits, negative, or in range but with
    // no type bits or with all type bits set.
    const char* const damaged[] = {"-1", "NULL", "'text'", "x'8000'", "4294967296", "1099511627776 + 33188",
                                   "-9223372036854775808",
                                   // In range, with a type no entry has: none, or every type bit.
                                   "0", "4294967295", "61440", "61440 + 420"};
    // Legal modes of other types; the last one has bits above 16 set.
    const char* const legal[] = {"4516" /* a pipe */, "49572" /* a socket */, "8612" /* a character device */,
                                 "24996" /* a block device */, "4294934948" /* a file, with bits above 16 */};
    for (bool isDamaged : {true, false}) {
        for (const char* mode : isDamaged ? std::vector<const char*>(std::begin(damaged), std::end(damaged))
                                          : std::vector<const char*>(std::begin(legal), std::end(legal))) {
            SCOPED_TRACE(mode);
            Image image(targetOf({shareWith(sampleEntries())}));
            alter(image.listPath("docs"),
                  std::string("UPDATE version_list SET mode = ") + mode + " WHERE file_name = 'top';");
            ImgVersionListDb db;
            ASSERT_EQ(image.open(db, "docs"), 0);
            ImgErrorCode::clearError();
            FILE_INFO info;
            std::vector<FILE_INFO> many;
            std::vector<bool> found;
            // statMany and stat must agree on whether the mode is damage.
            ASSERT_EQ(db.statMany({idOf("top")}, many, found), isDamaged ? -1 : 0);
            EXPECT_EQ(db.stat(idOf("top"), info), isDamaged ? -1 : 0);
            if (isDamaged) {
                expectListNamed(image);
                continue;
            }
            // A legal mode records no bad-file damage.
            EXPECT_NE(ImgErrorCode::getErrno(), ImgErrorCode::IMG_ERR_BAD_FILE);
            // Only the low 16 bits are kept: 4294934948 is 0xFFFF81A4, reported as 0x81A4 =
            // 0100644.
            EXPECT_EQ(info.mode, std::stoll(mode) & 0xFFFF);
        }
    }
}

TEST(VersionListDb, RowsNoFolderReachesAreFoundAndNamedByTheirPath)
{
    std::vector<EntryLayout> entries = sampleEntries();
    entries.push_back(EntryLayout::file("dir/sub/deep", "d"));
    // A one-byte parent id no folder has, so deep is reached from no folder.
    const std::string lost = "UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = 'deep';";
    struct Case {
        const char* what;
        std::string sql;
        std::vector<std::string> first;  // path, "?" + name when its folder is unknown
        uint64_t count;
    };
    // Expected counts: "every row" loses all eight rows (the seven sample rows plus deep). The
    // top-level row keeps a known path, because the root's id comes from its name alone.
    const Case cases[] = {
        {"intact", "", {}, 0},
        {"a folder id of one byte", lost, {"dir/sub/deep"}, 1},
        {"no folder id", "UPDATE version_list SET pname_id_v2 = NULL WHERE file_name = 'deep';", {"dir/sub/deep"}, 1},
        {"a top-level entry", "UPDATE version_list SET pname_id_v2 = 'text' WHERE file_name = 'top';", {"top"}, 1},
        {"a folder that is its own folder, and what it holds",
         "UPDATE version_list SET pname_id_v2 = name_id_v2 WHERE file_name = 'sub';",
         {"dir/sub", "dir/sub/deep"},
         2},
        {"every row", "UPDATE version_list SET pname_id_v2 = x'00';", {}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image(targetOf({shareWith(entries, generation(2))}));
        if (!c.sql.empty()) {
            alter(image.listPath("docs"), c.sql);
        }
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);
        uint64_t count = 0;
        std::vector<ImgVersionListDb::UnreachedRow> first;
        // Asks for as many rows as expected, or 10 when none are listed. The path limit is the
        // longest path a restore accepts, and no cancel callback is given.
        ASSERT_EQ(db.unreachedRows(".", c.first.empty() ? 10 : c.first.size(), kLongestPath, nullptr, count, first),
                  0);
        EXPECT_EQ(count, c.count);
        if (c.first.empty()) {
            // Without listed paths, only the cap matters: at most 10 rows even when more are lost.
            EXPECT_EQ(first.size(), std::min<uint64_t>(count, 10));
            continue;
        }
        std::vector<std::string> paths;
        for (const ImgVersionListDb::UnreachedRow& row : first) {
            paths.push_back((row.folderKnown ? "" : "?") + row.path);
        }
        // Sorted because the order of the returned rows is not part of the check.
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.first);
    }
    // A first-generation id does not tell its folder: the name stands alone.
    Image old(targetOf({shareWith(entries, generation(1))}));
    // In generation 1 deep's folder cannot be told, so it keeps only its name; top is still placed
    // at the root.
    alter(old.listPath("docs"), "UPDATE version_list SET pname_id = x'00' WHERE file_name IN ('deep', 'top');");
    ImgVersionListDb db;
    ASSERT_EQ(old.open(db, "docs"), 0);
    uint64_t count = 0;
    std::vector<ImgVersionListDb::UnreachedRow> first;
    ASSERT_EQ(db.unreachedRows(".", 10, kLongestPath, nullptr, count, first), 0);
    ASSERT_EQ(count, 2u);
    std::vector<std::string> paths;
    for (const ImgVersionListDb::UnreachedRow& row : first) {
        paths.push_back((row.folderKnown ? "" : "?") + row.path);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"?deep", "top"}));
}

namespace {

// The unreached rows of a list for a copy of `scope`: how many, and their
// paths sorted ("?" + name where the folder is unknown).
std::pair<uint64_t, std::vector<std::string>> unreachedFor(const Image& image, const std::string& scope)
{
    // Runs the search for the given copy scope with at most 10 rows, the restore path limit and no
    // cancel callback.
    ImgVersionListDb db;
    EXPECT_EQ(image.open(db, "docs"), 0);
    uint64_t count = 0;
    std::vector<ImgVersionListDb::UnreachedRow> first;
    EXPECT_EQ(db.unreachedRows(scope, 10, kLongestPath, nullptr, count, first), 0);
    std::vector<std::string> paths;
    for (const ImgVersionListDb::UnreachedRow& row : first) {
        paths.push_back((row.folderKnown ? "" : "?") + row.path);
    }
    std::sort(paths.begin(), paths.end());
    return {count, paths};
}

}  // namespace

TEST(VersionListDb, RowsNoFolderReachesCountForEveryFolderThatMayHoldThem)
{
    std::vector<EntryLayout> entries = sampleEntries();
    entries.push_back(EntryLayout::file("dir/sub/deep", "d"));
    entries.push_back(EntryLayout::folder("other"));
    entries.push_back(EntryLayout::file("other/o", "o"));
    // Appended to a quoted file name, this detaches that row from its folder with a one-byte
    // parent id.
    const std::string lose = "UPDATE version_list SET pname_id_v2 = x'00' WHERE file_name = ";
    struct Case {
        const char* what;
        std::string sql;
        const char* scope;
        uint64_t count;
        std::vector<std::string> first;
    };
    // Each case damages a fresh image and asks about one copy scope; only lost rows that may lie
    // inside the scope are counted.
    const Case cases[] = {
        {"a file two levels down, copying its top folder", lose + "'deep';", "dir", 1, {"dir/sub/deep"}},
        {"a file, copying its own folder", lose + "'deep';", "dir/sub", 1, {"dir/sub/deep"}},
        {"a file, copying the whole share", lose + "'deep';", ".", 1, {"dir/sub/deep"}},
        {"a file, copying a folder beside", lose + "'deep';", "other", 0, {}},
        {"a folder and what it holds, copying its folder", lose + "'sub';", "dir", 2, {"dir/sub", "dir/sub/deep"}},
        {"a folder and what it holds, copying a folder beside", lose + "'sub';", "other", 0, {}},
        {"a top-level file, copying a folder", lose + "'top';", "dir", 0, {}},
        // A folder whose own row is damaged loses what it holds, and still
        // places it by its path.
        {"what a folder beside held, its mode a file's",
         "UPDATE version_list SET mode = 33188 WHERE file_name = 'other';",
         "dir",
         0,
         {}},
        {"what a folder beside held, its own id cut",
         "UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1) WHERE file_name = 'other';",
         "dir",
         0,
         {}},
        {"what a folder in the copied one held, its mode none",
         "UPDATE version_list SET mode = 0 WHERE file_name = 'sub';",
         "dir",
         1,
         {"dir/sub/deep"}},
        {"what a folder in the copied one held, its own id zeroed",
         "UPDATE version_list SET name_id_v2 = zeroblob(20) WHERE file_name = 'sub';",
         "dir",
         1,
         {"dir/sub/deep"}},
        // An entry of another type copied alone holds what it lost.
        {"what the copied entry held, its mode a file's",
         "UPDATE version_list SET mode = 33188 WHERE file_name = 'other';",
         "other",
         1,
         {"other/o"}},
        {"a copied file that holds nothing", lose + "'deep';", "other/o", 0, {}},
        // Its folder's row is gone: the folder id it carries still tells
        // which folder held that one, though no path names it.
        {"a file whose folder's row is gone, copying a folder beside",
         "DELETE FROM version_list WHERE file_name = 'sub';",
         "other",
         0,
         {}},
        {"a file whose folder's row is gone, copying the folder above",
         "DELETE FROM version_list WHERE file_name = 'sub';",
         "dir",
         1,
         {"?deep"}},
        // The copied folder's and its folder's rows are known by the copy's
        // own path.
        {"the copied folder, its folder's row gone",
         "DELETE FROM version_list WHERE file_name = 'dir';",
         "dir/sub",
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image(targetOf({shareWith(entries, generation(2))}));
        // Every case changes the list, so each runs on a new image.
        alter(image.listPath("docs"), c.sql);
        const auto found = unreachedFor(image, c.scope);
        EXPECT_EQ(found.first, c.count);
        EXPECT_EQ(found.second, c.first);
    }

    // A first-generation id tells no folder: a lost row counts for every
    // folder, unless its name alone gives its id at the top.
    Image old(targetOf({shareWith(entries, generation(1))}));
    alter(old.listPath("docs"), "UPDATE version_list SET pname_id = x'00' WHERE file_name IN ('deep', 'top');");
    // deep could have lain anywhere, so it counts for the copy of other; top sits at the root,
    // outside other.
    const auto found = unreachedFor(old, "other");
    EXPECT_EQ(found.first, 1u);
    EXPECT_EQ(found.second, (std::vector<std::string>{"?deep"}));
}

TEST(VersionListDb, AFourBytePrefixAlonePlacesNoRowOutsideTheCopy)
{
    // MD5("in/x268776") and MD5("out/y002459") begin with the same four
    // bytes: what lost its folder in one is never placed in the other by
    // them, and a prefix that stands for folders inside and outside the
    // copy places nothing.
    const std::vector<EntryLayout> entries = {EntryLayout::folder("in"),
                                              EntryLayout::folder("in/x268776"),
                                              EntryLayout::file("in/x268776/lost.txt", "l"),
                                              EntryLayout::folder("in/x268776/q"),
                                              EntryLayout::file("in/x268776/q/deep.txt", "d"),
                                              EntryLayout::folder("out"),
                                              EntryLayout::folder("out/y002459"),
                                              EntryLayout::file("out/y002459/o.txt", "o"),
                                              EntryLayout::folder("z")};
    const std::string gone = "DELETE FROM version_list WHERE file_name = ";
    struct Case {
        const char* what;
        std::string sql;
        const char* scope;
        uint64_t count;
    };
    // Deleting x268776 loses lost.txt, q and q/deep.txt inside in (3); the matching prefix under
    // out places none of them there.
    const Case cases[] = {
        {"a folder's row gone, copying the folder that held it", gone + "'x268776';", "in", 3},
        {"a folder's row gone, copying the folder whose child shares its prefix", gone + "'x268776';", "out", 0},
        {"a folder's row gone, copying a folder beside both", gone + "'x268776';", "z", 0},
        {"the prefix of the folder above stands for one inside", gone + "'q';", "in", 1},
        {"the prefix of the folder above stands for one inside, and one outside", gone + "'q';", "out", 1},
        {"the prefix of the folder above stands only for folders outside", gone + "'q';", "z", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new image per case, since each case deletes a different row.
        Image image(targetOf({shareWith(entries, generation(2))}));
        alter(image.listPath("docs"), c.sql);
        EXPECT_EQ(unreachedFor(image, c.scope).first, c.count);
    }
}

namespace {

// A search of `scope` that is never stopped; how often it asked whether to
// stop, which grows with the work it does.
unsigned questionsOfASearch(ImgVersionListDb& db, const std::string& scope, uint64_t& count,
                            std::vector<ImgVersionListDb::UnreachedRow>& first)
{
    // The callback increments the counter and never returns true, so the search runs to its end;
    // the number of calls measures the work.
    unsigned asks = 0;
    EXPECT_EQ(db.unreachedRows(
                  scope, 10, kLongestPath, [&] { return ++asks == 0; }, count, first),
              0);
    return asks;
}

// Stopped at the first question, a search ends there and records nothing.
void expectACancelEndsTheSearchAtOnce(ImgVersionListDb& db)
{
    // The callback returns true on its first call, so the search must stop there with -1.
    unsigned asks = 0;
    uint64_t count = 0;
    std::vector<ImgVersionListDb::UnreachedRow> first;
    ImgErrorCode::clearError();
    EXPECT_EQ(db.unreachedRows(
                  "dir", 10, kLongestPath, [&] { return ++asks > 0; }, count, first),
              -1);
    EXPECT_EQ(asks, 1u);
    // A cancel is not damage: no error code is recorded.
    EXPECT_EQ(ImgErrorCode::getErrno(), 0);
}

}  // namespace

TEST(VersionListDb, TheSearchForRowsNoFolderReachesEndsLinearlyAndACancelEndsIt)
{
    // Hostile shapes of `n` lost folder rows beside an intact list.
    const std::pair<const char*, LostPrefixShape> shapes[] = {
        {"folders of their own prefix", LostPrefixShape::OwnPrefix},
        {"one id shared by all", LostPrefixShape::SharedId},
        {"a chain of folders", LostPrefixShape::PrefixChain},
        {"a chain that closes into a loop", LostPrefixShape::PrefixLoop},
        {"a loop of whole folder ids", LostPrefixShape::FolderLoop},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.first);
        // How often the search asks whether to stop grows with the work it
        // does: four times the rows, about four times the questions.
        std::vector<unsigned> asked;
        for (int n : {1250, 5000}) {
            Image image(targetOf({shareWith(sampleEntries(), generation(2))}));
            // Adds n detached folder rows of the given shape next to the intact sample rows.
            addLostPrefixRows(image.listPath("docs"), shape.second, n);
            ImgVersionListDb db;
            ASSERT_EQ(image.open(db, "docs"), 0);
            uint64_t count = 0;
            std::vector<ImgVersionListDb::UnreachedRow> first;
            asked.push_back(questionsOfASearch(db, ".", count, first));
            // Every added row is lost, and only the first 10 are named.
            EXPECT_EQ(count, static_cast<uint64_t>(n));
            EXPECT_EQ(first.size(), 10u);
            expectACancelEndsTheSearchAtOnce(db);
        }
        // Four times the rows allow up to six times the questions plus a small constant; quadratic
        // work would need about sixteen times as many.
        EXPECT_LE(asked[1], 6 * asked[0] + 8) << asked[0] << " then " << asked[1];
    }
}

TEST(VersionListDb, ADeepChainOfLostFoldersIsNamedNoDeeperThanALegalPath)
{
    // Each chain twice as long as a legal path allows: the rows within it
    // are named by their paths, those beyond by their names alone, and the
    // work grows with the rows, never with the square of the depth.
    struct Shape {
        const char* what;
        std::string name;
        bool onlyTopLost;
        int rows;  // then four times as many
    };
    const Shape shapes[] = {
        {"names of one byte", "n", false, 1250},
        {"names of one byte, only the top one lost", "n", true, 1250},
        {"names of 200 bytes", std::string(200, 'm'), false, 100},
        {"names of 200 bytes, only the top one lost", std::string(200, 'm'), true, 100},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        std::vector<unsigned> asked;
        for (int n : {shape.rows, 4 * shape.rows}) {
            Image image(targetOf({shareWith(sampleEntries(), generation(2))}));
            LostFolderChain chain;
            chain.top = "dir/sub";
            chain.rows = n;
            chain.name = shape.name;
            chain.onlyTopLost = shape.onlyTopLost;
            // The rows a search names first are the deepest.
            chain.deepestFirst = true;
            addLostFolderChain(image.listPath("docs"), chain);
            ImgVersionListDb db;
            ASSERT_EQ(image.open(db, "docs"), 0);
            uint64_t count = 0;
            std::vector<ImgVersionListDb::UnreachedRow> first;
            asked.push_back(questionsOfASearch(db, "dir", count, first));
            EXPECT_EQ(count, static_cast<uint64_t>(n));
            ASSERT_EQ(first.size(), 10u);
            // The deepest row first: k levels below dir/sub.
            const size_t deepest = 7 + static_cast<size_t>(n) * (shape.name.size() + 1);
            for (size_t i = 0; i < first.size(); ++i) {
                const size_t length = deepest - i * (shape.name.size() + 1);
                // Rows whose path would pass 4095 characters are named by their name alone, with
                // the folder unknown.
                if (length <= kLongestPath) {
                    EXPECT_TRUE(first[i].folderKnown) << i;
                    EXPECT_EQ(first[i].path.size(), length) << i;
                    EXPECT_EQ(first[i].path.rfind("dir/sub/" + shape.name, 0), 0u) << i;
                } else {
                    EXPECT_FALSE(first[i].folderKnown) << i;
                    EXPECT_EQ(first[i].path, shape.name) << i;
                }
            }
            expectACancelEndsTheSearchAtOnce(db);
        }
        EXPECT_LE(asked[1], 6 * asked[0] + 8) << asked[0] << " then " << asked[1];
    }
}

TEST(VersionListDb, FoldersWhoseRowsAreGoneArePlacedLinearlyThroughWhatTheyHeld)
{
    // A chain of folders whose own rows are gone, each holding one file:
    // only the files' folder ids name the folders, and only their prefixes
    // link each to the one above. Placed beside the copy, every file is
    // outside; below it, every file counts. The work grows with the rows.
    struct Shape {
        const char* what;
        std::string top;
        const char* scope;
        bool counts;
    };
    const Shape shapes[] = {
        {"beside the copied folder", "dir", "dir/sub", false},
        {"below the copied folder", "dir/sub", "dir", true},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        std::vector<unsigned> asked;
        for (int n : {1250, 5000}) {
            Image image(targetOf({shareWith(sampleEntries(), generation(2))}));
            LostFolderChain chain;
            chain.top = shape.top;
            chain.rows = n;
            chain.name = "n";
            // The chain's folder rows are deleted, so only the files' parent ids name the folders.
            chain.rowsGone = true;
            addLostFolderChain(image.listPath("docs"), chain);
            ImgVersionListDb db;
            ASSERT_EQ(image.open(db, "docs"), 0);
            uint64_t count = 0;
            std::vector<ImgVersionListDb::UnreachedRow> first;
            asked.push_back(questionsOfASearch(db, shape.scope, count, first));
            // Beside the copy nothing counts; below it, all n files count.
            EXPECT_EQ(count, shape.counts ? static_cast<uint64_t>(n) : 0u);
            for (const ImgVersionListDb::UnreachedRow& row : first) {
                EXPECT_FALSE(row.folderKnown);
                // Each chain file is named "f", and with no folder row its folder is unknown.
                EXPECT_EQ(row.path, "f");
            }
            expectACancelEndsTheSearchAtOnce(db);
        }
        EXPECT_LE(asked[1], 6 * asked[0] + 8) << asked[0] << " then " << asked[1];
    }
}

TEST(VersionListDb, TraversalListingNeedsGenerationTwo)
{
    for (int g : {1, 2}) {
        Image image(targetOf({shareWith(sampleEntries(), generation(g))}));
        ImgVersionListDb db;
        ASSERT_EQ(image.open(db, "docs"), 0);
        std::list<ImgVersionListDb::TraverseInfo> children;
        // This listDir overload, filling TraverseInfo, works only on generation-2 lists.
        const int result = db.listDir(idOf("dir"), children);
        if (g == 1) {
            EXPECT_EQ(result, -1);
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_EQ(children.size(), 5u);
        for (const auto& child : children) {
            EXPECT_TRUE(child.nameId == idOf("dir/" + child.name)) << child.name;
            // Each child's id must match in the generation-1 string form as well.
            EXPECT_EQ(child.nameId.getString(NAME_ID_V1), idOf("dir/" + child.name).getString(NAME_ID_V1));
            if (child.name == "file") {
                EXPECT_EQ(child.virtualFileOffset, 4096);
                EXPECT_EQ(child.mode, 0100644);
            }
        }

        // A row whose own id is cut is one damaged child, not a damaged
        // folder: it comes without an id, the rest as before.
        alter(image.listPath("docs"),
              "UPDATE version_list SET name_id_v2 = substr(name_id_v2, 1, 1) "
              "WHERE file_name = 'link';");
        children.clear();
        ASSERT_EQ(db.listDir(idOf("dir"), children), 0);
        ASSERT_EQ(children.size(), 5u);
        for (const auto& child : children) {
            // Only the damaged child loses its id; the other four keep valid ones.
            EXPECT_EQ(child.nameId.isValid(), child.name != "link") << child.name;
        }
    }
}

TEST(VersionListDb, FileSystemsResolveOnceAndOffsetsKeepTheCallersFsId)
{
    EntryLayout a = EntryLayout::file("a", "1");
    a.device = 77;
    a.fsUuid = "uuid-77";
    a.inode = 5;
    a.tag = "TAG";
    a.diskEntryTag = "DET";
    a.nlink = 3;
    a.offVirtualFile = 12;
    // b shares a's file system, so both map to one registry entry.
    EntryLayout b = a;
    b.name = "b";
    Image image(targetOf({shareWith({a, b})}));
    ImgVersionListDb db;
    ASSERT_EQ(image.open(db, "docs"), 0);

    FILE_INFO info;
    ASSERT_EQ(db.stat(idOf("a"), info), 0);
    EXPECT_EQ(info.inode, 5);
    EXPECT_EQ(info.tag, "TAG");
    EXPECT_EQ(info.disk_entry_tag, "DET");
    EXPECT_EQ(info.nlink, 3);
    // The reader reports file-system id 1 for the one file system here.
    EXPECT_EQ(info.fs_id, 1);
    EXPECT_EQ(info.device, 77);
    EXPECT_EQ(info.fsUuid, "uuid-77");

    int64_t offset = 0;
    int64_t fsId = -1;
    ASSERT_EQ(db.queryVfOffsetFsId(idOf("b"), offset, fsId), 0);
    EXPECT_EQ(offset, 12);
    EXPECT_EQ(fsId, 1);
    // An absent entry gives -2, as stat does.
    EXPECT_EQ(db.queryVfOffsetFsId(idOf("nothing"), offset, fsId), -2);
    fsId = -1;
    ASSERT_EQ(db.queryFsId(77, "uuid-77", fsId), 0);
    EXPECT_EQ(fsId, 1);
    // The device alone does not match; the uuid must match too.
    EXPECT_EQ(db.queryFsId(77, "uuid-78", fsId), -2);
    uint64_t registered = 0;
    std::string registeredUuid;
    ASSERT_EQ(db.queryFsDevFsUuid(1, registered, registeredUuid), 0);
    EXPECT_EQ(registered, 77u);
    EXPECT_EQ(registeredUuid, "uuid-77");

    // The registry row goes away behind the reader's back: b's stat is answered
    // from what a's stat resolved.
    alter(image.listPath("docs"), "DELETE FROM file_system_list;");
    FILE_INFO second;
    ASSERT_EQ(db.stat(idOf("b"), second), 0);
    EXPECT_EQ(second.device, 77);
    uint64_t device = 0;
    std::string uuid;
    // The registry row is gone, so a direct lookup by id now fails.
    EXPECT_EQ(db.queryFsDevFsUuid(1, device, uuid), -2);
    // A negative file-system id is refused with -1.
    EXPECT_EQ(db.queryFileFs(-1, device, uuid), -1);
    ImgVersionListDb fresh;
    // A new reader has no resolved file systems, so b's file system must come from the now-empty
    // registry.
    ASSERT_EQ(image.open(fresh, "docs"), 0);
    // A file system the registry lacks: the list is damaged, the entry is there.
    ImgErrorCode::clearError();
    EXPECT_EQ(fresh.stat(idOf("b"), second), -1);
    expectListNamed(image);

    // Without group 2 the caller's file-system id stays.
    ShareLayout plain = shareWith({a});
    // Without disk_entry_tag the list has no group-2 columns and no registry.
    plain.fileList.diskEntryTag = false;
    Image noGroup2(targetOf({plain}));
    ImgVersionListDb old;
    ASSERT_EQ(noGroup2.open(old, "docs"), 0);
    fsId = -1;
    ASSERT_EQ(old.queryVfOffsetFsId(idOf("a"), offset, fsId), 0);
    // fsId keeps the caller's -1 because the list has no column to read it from.
    EXPECT_EQ(fsId, -1);
    EXPECT_EQ(old.queryFsId(77, "uuid-77", fsId), -1);  // no registry statements
}

TEST(VersionListDb, MagicStringAndCloseState)
{
    Image image(targetOf({shareWith(sampleEntries())}));
    ImgVersionListDb db;
    std::string magic;
    // Before open there is no database to read the magic string from.
    EXPECT_EQ(db.getMagicString(magic), -1);
    ASSERT_EQ(image.open(db, "docs"), 0);
    ASSERT_EQ(db.getMagicString(magic), 0);
    // Only the leading part "7|" is checked.
    EXPECT_EQ(magic.substr(0, 2), "7|");
    EXPECT_EQ(db.close(), 0);
    EXPECT_FALSE(db.isOpen());
    // After close the name-id generation is back to 0.
    EXPECT_EQ(db.getNameIdVersion(), 0);
    EXPECT_EQ(db.getCount(idOf("."), "1"), -1);
    // A second close on a closed reader still returns 0.
    EXPECT_EQ(db.close(), 0);
}
