// The writer checked from the outside: what it wrote is opened with plain
// sqlite3 and jsoncpp calls and compared with what the format says.

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

using namespace TestSupport;

namespace {

// Checks from the outside the target layout the image writer produces: folder tree, catalogue
// databases, version JSON files, task config text, backup info database, whole repositories,
// layout resolution, file helpers and cloud-cache names. ReadDb opens a written database read-only
// and turns every result cell into a string, marking SQL NULL with kNull so it cannot be mistaken
// for empty text; parseJson and fileMode give the same plain view of JSON text and paths.
// sampleTarget builds the two-version target that several tests share, so many expected trees and
// rows below are traced from its fields.
const char kNull[] = "<NULL>";

// Read-only view of a database: every cell as text, NULL as kNull.
class ReadDb {
public:
    // Throws runtime_error with SQLite's message; the handle is closed on failure as well, since
    // sqlite3_open_v2 can hand back a handle even when opening fails.
    explicit ReadDb(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error("open " + path + ": " + msg);
        }
    }
    ~ReadDb() { sqlite3_close(db_); }

    // Steps the statement to the end and reads every cell as blob bytes, so embedded zero bytes
    // survive; SQLite returns integers as their decimal text when asked for a blob.
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error("prepare " + sql + ": " + sqlite3_errmsg(db_));
        }
        std::vector<std::vector<std::string>> out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                    row.push_back(kNull);
                    continue;
                }
                const void* p = sqlite3_column_blob(stmt, i);
                int n = sqlite3_column_bytes(stmt, i);
                // SQLite returns a null pointer for a zero-length value, which becomes an empty
                // string.
                row.push_back(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string());
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        // The loop also stops on an error code, so anything but SQLITE_DONE is reported here,
        // after the statement has been finalized.
        if (rc != SQLITE_DONE) {
            throw std::runtime_error("step " + sql + ": " + sqlite3_errmsg(db_));
        }
        return out;
    }

    // Throws unless the query yields exactly one row of one column.
    std::string one(const std::string& sql)
    {
        auto r = rows(sql);
        if (r.size() != 1 || r[0].size() != 1) {
            throw std::runtime_error("not one cell: " + sql);
        }
        return r[0][0];
    }

    // "name TYPE" of each column, in order.
    std::vector<std::string> columns(const std::string& table)
    {
        std::vector<std::string> out;
        // table_info rows carry cid, name and declared type first, hence row[1] and row[2].
        for (const auto& row : rows("PRAGMA table_info(" + table + ");")) {
            out.push_back(row[1] + " " + row[2]);
        }
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Throws on text that does not parse, so tests fail loudly instead of comparing empty values.
Json::Value parseJson(const std::string& text)
{
    Json::Value v;
    Json::Reader reader;
    if (!reader.parse(text, v)) {
        throw std::runtime_error("not JSON: " + text);
    }
    return v;
}

std::string fileMode(const std::string& path)
{
    struct stat st;
    // lstat does not follow symlinks, so a link is reported as "other" and not as its target.
    if (lstat(path.c_str(), &st) != 0) {
        return "absent";
    }
    return S_ISDIR(st.st_mode) ? "folder" : S_ISREG(st.st_mode) ? "file" : "other";
}

// Two versions with shares, entries and the fields the catalogue carries.
TargetLayout sampleTarget()
{
    TargetLayout t;
    // v1 has no id or timestamp, so resolution makes it id 1 with the default timestamp, as the
    // version_info test expects.
    VersionLayout v1;
    v1.name = "first";
    v1.source = "host-a";
    v1.shares = {ShareLayout::make("photo", {EntryLayout::file("a/b.txt", "hello"), EntryLayout::emptyFile("empty")}),
                 ShareLayout::make("music")};
    // Equal-length metas are concatenated into share_info, "M1M1M2M2" for v1.
    v1.shares[0].meta = "M1M1";
    v1.shares[1].meta = "M2M2";
    // A bad share is listed in bad_share, here "music".
    v1.shares[1].bad = true;
    v1.statistics.unchChunkSize = 4096;
    VersionLayout v2;
    v2.id = 5;
    v2.status = "Suspend";
    v2.timestamp = 1700000000;
    v2.locked = true;
    v2.hasSuspendDup = true;
    v2.missingSrc = "/photo/x,/photo/y";
    // Three bytes including a zero byte, to prove enc_cksum is stored as a blob and not as C text.
    v2.encCksum = std::string("\x00\x01\xff", 3);
    v2.deposeTime = 77;
    v2.shares = {ShareLayout::make("@AppConfig"), ShareLayout::make("photo")};
    // An internal share gets a folder under Config/@Share but no per-version database.
    v2.internalShares = {"@AppShare_db"};
    t.versions = {v1, v2};
    return t;
}

}  // namespace

TEST(ImageWriterLayout, WritesTheTargetFrame)
{
    TempDir dir;
    ImageWriter writer(dir.path() + "/repo");
    std::string root = writer.writeTarget(sampleTarget());
    // Without an id the target is named target1, placed under the writer's base folder, which is
    // created.
    EXPECT_EQ(root, dir.path() + "/repo/target1");

    // listTree returns sorted relative paths with a trailing slash on folders; each share gets
    // <version id>.db for every version that holds it, so photo has 1.db and 5.db.
    const std::vector<std::string> expected = {
        "Config/",
        "Config/@Share/",
        "Config/@Share/@AppConfig/",
        "Config/@Share/@AppConfig/5.db",
        "Config/@Share/@AppShare_db/",
        "Config/@Share/music/",
        "Config/@Share/music/1.db",
        "Config/@Share/photo/",
        "Config/@Share/photo/1.db",
        "Config/@Share/photo/5.db",
        "Config/index_ver.json",
        "Config/target_info.db",
        "Config/target_ver.json",
        "Config/version_info.db",
        "Control/",
        "Guard/",
        "Pool/",
        "Versionlog/",
        "_Ovre_TaskConfig",
        "ovrebkpinfo.db",
        "target1.bkpi",
    };
    EXPECT_EQ(listTree(root), expected);
    // The .bkpi marker is an empty file.
    EXPECT_EQ(readFileBytes(root + "/target1.bkpi"), "");
}

TEST(ImageWriterLayout, BkpiNameAndHostileShareNames)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    t.id = "T2";
    t.bkpiName = "other name.bkpi";
    VersionLayout v;
    // "..", "a/b" and "" cannot be folder names and get none, but they still count as shares of
    // the version.
    v.shares = {ShareLayout::make(".."), ShareLayout::make("a/b"), ShareLayout::make(""), ShareLayout::make("ok share")};
    t.versions = {v};
    std::string root = writer.writeTarget(t);
    EXPECT_EQ(fileMode(root + "/other name.bkpi"), "file");
    EXPECT_EQ(fileMode(root + "/T2.bkpi"), "absent");
    // Only the plain name gets a folder; the others stay in the catalogue.
    EXPECT_EQ(listTree(root + "/Config/@Share"), (std::vector<std::string>{"ok share/", "ok share/1.db"}));
    EXPECT_EQ(fileMode(root + "/Config/a"), "absent");
    ReadDb db(root + "/Config/version_info.db");
    // Share names are joined with commas in their order, the empty name leaving two commas side by
    // side.
    EXPECT_EQ(db.one("SELECT share FROM version_info;"), "..,a/b,,ok share");

    t.bkpiName = "";
    t.id = "T3";
    // An empty bkpiName means no marker file at all, not even one named after the id.
    EXPECT_EQ(fileMode(writer.writeTarget(t) + "/T3.bkpi"), "absent");
}

TEST(ImageWriterLayout, RefusesTargetIdsThatAreNoFolderName)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    // Each of these would either be no name or reach outside the base folder.
    for (const char* id : {"", ".", "..", "a/b"}) {
        TargetLayout t;
        t.id = id;
        EXPECT_THROW(writer.writeTarget(t), std::invalid_argument) << id;
    }
}

TEST(ImageWriterVersionFiles, TextsAndDamagedVariants)
{
    struct Case {
        VersionFileLayout desc;
        bool present;
        std::string text;
    };
    // of() writes compact JSON with keys major, minor and sub_minor plus a newline, negatives as
    // given; missing() writes no file and raw() writes its text unchanged, even when empty.
    const Case cases[] = {
        {VersionFileLayout::of(0, 3, 0), true, "{\"major\":0,\"minor\":3,\"sub_minor\":0}\n"},
        {VersionFileLayout::of(0, 3, 7), true, "{\"major\":0,\"minor\":3,\"sub_minor\":7}\n"},
        {VersionFileLayout::of(1, 0, 0), true, "{\"major\":1,\"minor\":0,\"sub_minor\":0}\n"},
        {VersionFileLayout::of(0, -1, -2), true, "{\"major\":0,\"minor\":-1,\"sub_minor\":-2}\n"},
        {VersionFileLayout::missing(), false, ""},
        {VersionFileLayout::raw(""), true, ""},
        {VersionFileLayout::raw("\n{\"major\":0}"), true, "\n{\"major\":0}"},
        {VersionFileLayout::raw("{\"major\":\"0\",\"minor\":\"9\"}"), true, "{\"major\":\"0\",\"minor\":\"9\"}"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ImageWriter writer(dir.path());
        TargetLayout t;
        // The same description drives both version files, so each case is checked twice.
        t.dbVersion = c.desc;
        t.indexVersion = c.desc;
        std::string root = writer.writeTarget(t);
        for (const char* name : {"/Config/target_ver.json", "/Config/index_ver.json"}) {
            SCOPED_TRACE(std::string(name) + " " + c.text);
            ASSERT_EQ(pathExists(root + name), c.present);
            if (c.present) {
                EXPECT_EQ(readFileBytes(root + name), c.text);
            }
        }
    }
}

TEST(ImageWriterVersionFiles, DefaultsAreTheFormatsThisSystemReads)
{
    TempDir dir;
    std::string root = ImageWriter(dir.path()).writeTarget(TargetLayout());
    Json::Value db = parseJson(readFileBytes(root + "/Config/target_ver.json"));
    Json::Value index = parseJson(readFileBytes(root + "/Config/index_ver.json"));
    // Folds the three parts into one number: major 0, minor 3, sub_minor 0 give 0 + 3000 + 0 =
    // 3000, and likewise 9000 for minor 9.
    EXPECT_EQ(db["major"].asInt() * 1000000 + db["minor"].asInt() * 1000 + db["sub_minor"].asInt(), 3000);
    EXPECT_EQ(index["major"].asInt() * 1000000 + index["minor"].asInt() * 1000 + index["sub_minor"].asInt(), 9000);
}

TEST(ImageWriterTargetInfo, SchemaAndRow)
{
    TempDir dir;
    TargetLayout t;
    t.name = "my task";
    t.info.status = "backup-save-point";
    t.info.apps = "app1";
    t.info.option = "opt";
    t.info.pcmd = "/bin/x --y";
    t.info.fileChunkIndexSize = "12345";
    t.info.ovreeabkp = true;
    // 2^32 does not fit 32 bits, so this proves auth_user is stored as a 64-bit integer.
    t.info.authUser = 4294967296LL;
    t.info.pid = 42;
    t.info.savePid = 43;
    t.info.privilege = std::string("\x01\x00\x02", 3);
    // Listing a column in nullColumns stores NULL there, shown below as kNull.
    t.info.nullColumns = {"save_pcmd"};
    std::string root = ImageWriter(dir.path()).writeTarget(t);

    ReadDb db(root + "/Config/target_info.db");
    const std::vector<std::string> schema = {
        "name TEXT",       "apps TEXT",         "option TEXT",    "status TEXT",
        "pcmd TEXT",       "save_pcmd TEXT",    "file_chunk_index_size TEXT",
        "ovreeabkp INTEGER", "auth_user INTEGER", "pid INTEGER",  "save_pid INTEGER",
        "privilege BLOB",
    };
    EXPECT_EQ(db.columns("target_info"), schema);
    auto rows = db.rows("SELECT name, apps, option, status, pcmd, save_pcmd, file_chunk_index_size, ovreeabkp, "
                        "auth_user, pid, save_pid, privilege, typeof(privilege), typeof(auth_user) FROM target_info;");
    ASSERT_EQ(rows.size(), 1u);
    // The bool ovreeabkp is stored as 1 and read back as text.
    const std::vector<std::string> row = {"my task", "app1", "opt", "backup-save-point", "/bin/x --y", kNull,
                                          "12345", "1", "4294967296", "42", "43", std::string("\x01\x00\x02", 3),
                                          "blob", "integer"};
    EXPECT_EQ(rows[0], row);
    // Only the catalogue's own table lives in the file.
    EXPECT_EQ(db.one("SELECT group_concat(name) FROM sqlite_master;"), "target_info");
}

TEST(ImageWriterTargetInfo, EmptyTableAndNameOverride)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    // hasRow false leaves the table created but empty.
    t.info.hasRow = false;
    ReadDb empty(writer.writeTarget(t) + "/Config/target_info.db");
    EXPECT_EQ(empty.one("SELECT COUNT(*) FROM target_info;"), "0");

    t.id = "other";
    t.info.hasRow = true;
    t.info.name = "stored name";
    ReadDb named(writer.writeTarget(t) + "/Config/target_info.db");
    // info.name overrides the task name in the stored row, and an unset status is stored as
    // "ready".
    EXPECT_EQ(named.one("SELECT name || '|' || status FROM target_info;"), "stored name|ready");

    t.info.nullColumns = {"no_such_column"};
    // A NULL request for a column the schema lacks is refused.
    EXPECT_THROW(writer.writeTarget(t), std::invalid_argument);
}

TEST(ImageWriterVersionInfo, FullSchemaAndRows)
{
    TempDir dir;
    std::string root = ImageWriter(dir.path()).writeTarget(sampleTarget());
    ReadDb db(root + "/Config/version_info.db");

    const std::vector<std::string> schema = {
        "id INTEGER",        "name TEXT",        "status TEXT",        "statistics TEXT",
        "timestamp INTEGER", "diff_size INTEGER", "source TEXT",       "share TEXT",
        "share_info BLOB",   "tag_db_magic BLOB", "tag_db_file_size_thr INTEGER", "locked INTEGER",
        "missing_src TEXT",  "has_suspend_dup INTEGER", "suspend_history TEXT", "enc_cksum BLOB",
        "depose_time INTEGER", "bad_share TEXT", "internal_share TEXT",
    };
    EXPECT_EQ(db.columns("version_info"), schema);
    // AUTOINCREMENT in the stored CREATE text is what makes SQLite keep the sqlite_sequence row
    // checked at the end.
    EXPECT_EQ(db.one("SELECT sql FROM sqlite_master WHERE name='version_info';").find("AUTOINCREMENT") !=
                  std::string::npos,
              true);
    EXPECT_EQ(db.one("SELECT sql FROM sqlite_master WHERE name='time_index';"),
              "CREATE INDEX time_index ON version_info (timestamp)");

    auto rows = db.rows("SELECT id, name, status, timestamp, diff_size, source, share, share_info, locked, "
                        "missing_src, has_suspend_dup, enc_cksum, depose_time, bad_share, internal_share "
                        "FROM version_info ORDER BY id;");
    ASSERT_EQ(rows.size(), 2u);
    // v1 resolves to id 1 and timestamp kTimeBase + kVersionTimeStep; unset text and blob fields
    // read back as empty, and unset integers as 0.
    const std::vector<std::string> first = {"1", "first", "Complete", std::to_string(kTimeBase + kVersionTimeStep),
                                            "0", "host-a", "photo,music", "M1M1M2M2", "0", "", "0", "", "0",
                                            "music", ""};
    // v2 has no name and shares without meta, so name and share_info are empty; true flags are
    // stored as 1.
    const std::vector<std::string> second = {"5", "", "Suspend", "1700000000", "0", "", "@AppConfig,photo", "",
                                             "1", "/photo/x,/photo/y", "1", std::string("\x00\x01\xff", 3), "77",
                                             "", "@AppShare_db"};
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(rows[1], second);
    // AUTOINCREMENT's record of the highest id.
    EXPECT_EQ(db.one("SELECT seq FROM sqlite_sequence WHERE name='version_info';"), "5");
}

TEST(ImageWriterVersionInfo, StatisticsText)
{
    VersionStatistics s;
    s.unchChunkSize = 4096;
    s.share.totalCnt = 3;
    // Compact JSON: sorted keys, no spaces, one trailing newline.
    std::string text = ImageWriter::statisticsText(s);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find(' '), std::string::npos);
    // Keys in ascending byte order, as the compact writer puts them.
    EXPECT_EQ(text.rfind("{\"compress_size\":0,\"mod_file_size\":0,\"new_chunk_size\":0,\"new_file_size\":0,"
                         "\"summary\":{\"app\":{\"del_cnt\":0,",
                         0),
              0u);
    // trg_increase_size defaults to -1 while the other sizes default to 0.
    EXPECT_NE(text.find("\"trg_increase_size\":-1,\"unch_chunk_size\":4096,\"unch_file_size\":0,"
                        "\"uncompress_size\":0}\n"),
              std::string::npos);
    Json::Value v = parseJson(text);
    EXPECT_EQ(v["summary"]["share"]["total_cnt"].asInt(), 3);

    TempDir dir;
    TargetLayout t = sampleTarget();
    // An explicit statisticsText is stored as is, even when it is not JSON; versions without one
    // get the computed text.
    t.versions[1].statisticsText = "not json";
    ReadDb db(ImageWriter(dir.path()).writeTarget(t) + "/Config/version_info.db");
    EXPECT_EQ(db.one("SELECT statistics FROM version_info WHERE id=1;"),
              ImageWriter::statisticsText(t.versions[0].statistics));
    EXPECT_EQ(db.one("SELECT statistics FROM version_info WHERE id=5;"), "not json");
}

TEST(ImageWriterVersionInfo, OldestSchemaLacksEveryProbedColumn)
{
    TempDir dir;
    TargetLayout t;
    // The oldest column set still holds the tag_db columns until tagDb is cleared; the nine
    // remaining columns are the base schema.
    t.versionColumns = VersionColumns::oldest();
    t.versionColumns.tagDb = false;
    // Without the time index the file has no index at all.
    t.timeIndex = false;
    t.versions = {VersionLayout(), VersionLayout()};
    ReadDb db(ImageWriter(dir.path()).writeTarget(t) + "/Config/version_info.db");
    const std::vector<std::string> schema = {
        "id INTEGER",        "name TEXT",         "status TEXT", "statistics TEXT", "timestamp INTEGER",
        "diff_size INTEGER", "source TEXT",       "share TEXT",  "share_info BLOB",
    };
    EXPECT_EQ(db.columns("version_info"), schema);
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM sqlite_master WHERE type='index';"), "0");
    // Two default versions resolve to ids 1 and 2.
    EXPECT_EQ(db.one("SELECT group_concat(id) FROM version_info;"), "1,2");
}

TEST(ImageWriterVersionInfo, SchemaVariantsTable)
{
    // Each optional column alone absent; the rest of the schema stays.
    struct Case {
        // A pointer to member lets one loop clear each flag in turn on a fresh VersionColumns.
        bool VersionColumns::*flag;
        std::vector<std::string> gone;
    };
    const Case cases[] = {
        {&VersionColumns::locked, {"locked"}},
        {&VersionColumns::missingSrc, {"missing_src"}},
        {&VersionColumns::hasSuspendDup, {"has_suspend_dup"}},
        {&VersionColumns::suspendHistory, {"suspend_history"}},
        {&VersionColumns::encCksum, {"enc_cksum"}},
        {&VersionColumns::deposeTime, {"depose_time"}},
        {&VersionColumns::badShare, {"bad_share"}},
        {&VersionColumns::internalShare, {"internal_share"}},
        {&VersionColumns::tagDb, {"tag_db_magic", "tag_db_file_size_thr"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TargetLayout t;
        t.versionColumns.*c.flag = false;
        t.versions = {VersionLayout()};
        ReadDb db(ImageWriter(dir.path()).writeTarget(t) + "/Config/version_info.db");
        std::vector<std::string> names;
        for (const auto& row : db.rows("PRAGMA table_info(version_info);")) {
            names.push_back(row[1]);
        }
        // The full schema has 19 columns; tagDb removes two, every other flag one.
        EXPECT_EQ(names.size(), 19u - c.gone.size()) << c.gone[0];
        for (const std::string& gone : c.gone) {
            EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
        }
        EXPECT_EQ(db.one("SELECT COUNT(*) FROM version_info;"), "1");
    }
}

TEST(ImageWriterVersionInfo, RefusesDescriptionsTheSchemaCannotHold)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    struct Case {
        const char* what;
        void (*change)(TargetLayout&);
    };
    // Each case asks for a value that the chosen schema or the share list cannot store; every run
    // starts from one version with shares a and b.
    const Case cases[] = {
        {"locked without its column",
         [](TargetLayout& t) {
             t.versionColumns.locked = false;
             t.versions[0].locked = true;
         }},
        {"bad share without bad_share",
         [](TargetLayout& t) {
             t.versionColumns.badShare = false;
             t.versions[0].shares[1].bad = true;
         }},
        {"internal share without internal_share",
         [](TargetLayout& t) {
             t.versionColumns.internalShare = false;
             t.versions[0].internalShares = {"x"};
         }},
        {"uneven share metas", [](TargetLayout& t) { t.versions[0].shares[0].meta = "abc"; }},
        {"NULL for a missing column",
         [](TargetLayout& t) {
             t.versionColumns.deposeTime = false;
             t.versions[0].nullColumns = {"depose_time"};
         }},
        {"duplicate ids", [](TargetLayout& t) { t.versions.push_back(VersionLayout::make(1, "Complete", 5)); }},
    };
    for (const Case& c : cases) {
        TargetLayout t;
        VersionLayout v;
        v.shares = {ShareLayout::make("a"), ShareLayout::make("b")};
        t.versions = {v};
        c.change(t);
        // Any exception type is accepted here.
        EXPECT_ANY_THROW(writer.writeTarget(t)) << c.what;
    }
}

TEST(ImageWriterVersionInfo, StoredOverridesNullsAndSequence)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    VersionLayout v;
    v.shares = {ShareLayout::make("a"), ShareLayout::make("b"), ShareLayout::make("c")};
    // shareText is stored in place of the joined names, even though it does not match the share
    // list.
    v.shareText = "a,,b,c";
    // An explicit shareInfo of 10 bytes replaces the joined metas and is still stored as a blob.
    v.shareInfo = std::string(10, 'x');
    // nullColumns wins over shareText, so share reads back NULL.
    v.nullColumns = {"share", "source", "enc_cksum"};
    t.versions = {v};
    // The sequence row takes lastSequence, 9, even though the highest id written is 1.
    t.lastSequence = 9;
    ReadDb db(writer.writeTarget(t) + "/Config/version_info.db");
    EXPECT_EQ(db.rows("SELECT share, source, enc_cksum, length(share_info), typeof(share_info) FROM version_info;")[0],
              (std::vector<std::string>{kNull, kNull, kNull, "10", "blob"}));
    EXPECT_EQ(db.one("SELECT seq FROM sqlite_sequence;"), "9");

    // A new id gives a new target folder, so the first database stays untouched.
    t.id = "t2";
    t.versions[0].nullColumns.clear();
    ReadDb db2(writer.writeTarget(t) + "/Config/version_info.db");
    EXPECT_EQ(db2.one("SELECT share FROM version_info;"), "a,,b,c");

    // A table that never received a row has no sequence row either.
    t.id = "t3";
    t.versions.clear();
    // With no rows and no lastSequence, sqlite_sequence exists but is empty.
    t.lastSequence.reset();
    ReadDb db3(writer.writeTarget(t) + "/Config/version_info.db");
    EXPECT_EQ(db3.one("SELECT COUNT(*) FROM sqlite_sequence;"), "0");
    EXPECT_EQ(db3.one("SELECT COUNT(*) FROM version_info;"), "0");
}

TEST(ImageWriterCatalogue, DamagedDatabaseFiles)
{
    struct Case {
        DbFile state;
        bool exists;
        off_t size;
        int openResult;  // of a read-only open and a first query
    };
    // A missing file cannot be opened read-only; a zero-byte file opens and reads as an empty
    // database; 4096 bytes that are not SQLite fail at the first query with SQLITE_NOTADB.
    const Case cases[] = {
        {DbFile::Missing, false, 0, SQLITE_CANTOPEN},
        {DbFile::Empty, true, 0, SQLITE_OK},
        {DbFile::Garbage, true, 4096, SQLITE_NOTADB},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TargetLayout t;
        t.targetDb = c.state;
        t.versionDb = c.state;
        std::string root = ImageWriter(dir.path()).writeTarget(t);
        for (const char* name : {"/Config/target_info.db", "/Config/version_info.db"}) {
            std::string path = root + name;
            ASSERT_EQ(pathExists(path), c.exists) << path;
            if (c.exists) {
                struct stat st;
                ASSERT_EQ(stat(path.c_str(), &st), 0);
                EXPECT_EQ(st.st_size, c.size);
            }
            sqlite3* db = nullptr;
            int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            // Opening is lazy, so file damage only shows once the first query reads the file.
            if (rc == SQLITE_OK) {
                rc = sqlite3_exec(db, "SELECT * FROM sqlite_master;", nullptr, nullptr, nullptr);
            }
            // Closing a null handle is harmless, and a handle from a failed open still needs
            // closing.
            sqlite3_close(db);
            EXPECT_EQ(rc, c.openResult) << path;
        }
        // The rest of the frame is still there.
        EXPECT_TRUE(pathExists(root + "/Config/target_ver.json"));
    }
}

TEST(ImageWriterCatalogue, RewritingOneArtefactReplacesIt)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t = sampleTarget();
    std::string root = writer.writeTarget(t);
    // Each write method replaces only its own artefact: the version database now holds one row,
    // the missing version file is deleted, and the target database becomes a zero-byte file.
    t.versions.pop_back();
    writer.writeVersionInfoDb(t);
    t.dbVersion = VersionFileLayout::missing();
    writer.writeTargetDbVersionFile(t);
    t.targetDb = DbFile::Empty;
    writer.writeTargetInfoDb(t);

    ReadDb db(root + "/Config/version_info.db");
    EXPECT_EQ(db.one("SELECT group_concat(id) FROM version_info;"), "1");
    EXPECT_FALSE(pathExists(root + "/Config/target_ver.json"));
    EXPECT_EQ(readFileBytes(root + "/Config/target_info.db"), "");
}

TEST(ImageWriterTaskConfig, SectionConfigText)
{
    TempDir dir;
    TargetLayout t = sampleTarget();
    // Quotes in the name must come out escaped as a JSON string.
    t.name = "Daily \"job\"";
    t.encrypted = true;
    t.task.ip = "10.0.0.2";
    t.task.hostName = "nas-1";
    t.task.enableThumb = true;
    t.task.backupApps = std::vector<std::string>{"app"};
    std::string root = ImageWriter(dir.path()).writeTarget(t);

    // Keys are sorted; backup_folders lists each share of every version once, in first-seen order
    // (photo, music, @AppConfig), without the internal share; encryption sets enable_data_encrypt
    // to true.
    const std::string expected =
        "[task_config]\n"
        "backup_apps=[\"app\"]\n"
        "backup_folders=[\"/photo\",\"/music\",\"/@AppConfig\"]\n"
        "data_compress_type=1\n"
        "enable_data_encrypt=true\n"
        "enable_thumb=true\n"
        "host_name=\"nas-1\"\n"
        "ip=\"10.0.0.2\"\n"
        "linkkey=\"link-0123456789abcdef\"\n"
        "name=\"Daily \\\"job\\\"\"\n"
        "target_dir=\"target1\"\n"
        "unikey=\"uni-0123456789abcdef\"\n";
    EXPECT_EQ(readFileBytes(root + "/_Ovre_TaskConfig"), expected);
    // The static text builder and the written file agree byte for byte.
    EXPECT_EQ(ImageWriter::taskConfigText(t), expected);

    // Each value is one compact JSON text that reads back to what was described.
    size_t start = expected.find("\nname=") + 6;
    std::string value = expected.substr(start, expected.find('\n', start) - start);
    EXPECT_EQ(parseJson(value).asString(), "Daily \"job\"");
}

TEST(ImageWriterTaskConfig, ExtraOmitRawAndAbsent)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    t.compressed = false;
    t.task.sectionName = "other";
    // extra values are written raw: they replace generated keys such as enable_thumb and name, and
    // new keys such as repo_id are sorted in.
    t.task.extra = {{"enable_thumb", "yes"}, {"repo_id", "3"}, {"name", "\"over\""}};
    // Omitted keys vanish from the section, including the generated link and unique keys.
    t.task.omit = {"linkkey", "unikey", "backup_folders"};
    EXPECT_EQ(readFileBytes(writer.writeTarget(t) + "/_Ovre_TaskConfig"),
              "[other]\n"
              "data_compress_type=0\n"
              "enable_data_encrypt=false\n"
              "enable_thumb=yes\n"
              "name=\"over\"\n"
              "repo_id=3\n"
              "target_dir=\"target1\"\n");

    t.task.rawText = "  [task_config]\r\n name = \"x\" \r\n# c\n";
    // rawText is written unchanged, with its spaces, CRLF endings and comment line.
    EXPECT_EQ(readFileBytes(writer.writeTarget(t) + "/_Ovre_TaskConfig"), *t.task.rawText);

    t.task.present = false;
    // present false means no task config file at all.
    EXPECT_FALSE(pathExists(writer.writeTarget(t) + "/_Ovre_TaskConfig"));
}

TEST(ImageWriterBkpInfo, SchemaAndRows)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    t.encrypted = true;
    t.bkpInfo.hostName = "nas-1";
    ReadDb db(writer.writeTarget(t) + "/ovrebkpinfo.db");
    // rowid order shows task_id_tb is created before backup_info_tb.
    EXPECT_EQ(db.rows("SELECT name, sql FROM sqlite_master ORDER BY rowid;"),
              (std::vector<std::vector<std::string>>{
                  {"task_id_tb", "CREATE TABLE task_id_tb(task_id TEXT)"},
                  {"backup_info_tb", "CREATE TABLE backup_info_tb(info_name TEXT, info_value TEXT)"}}));
    EXPECT_EQ(db.rows("SELECT task_id FROM task_id_tb;"),
              (std::vector<std::vector<std::string>>{{"link-0123456789abcdef"}}));
    // Rows follow a fixed order; dataEnc is "T" from encrypted and dataComp "T" from the default
    // compression, and hostName is added last because it was set.
    EXPECT_EQ(db.rows("SELECT info_name, info_value FROM backup_info_tb ORDER BY rowid;"),
              (std::vector<std::vector<std::string>>{{"dataUnique", "uni-0123456789abcdef"},
                                                     {"bkpType", "image"},
                                                     {"formatType", "image"},
                                                     {"dataEnc", "T"},
                                                     {"dataComp", "T"},
                                                     {"enableXattr", "F"},
                                                     {"hostName", "nas-1"}}));
}

TEST(ImageWriterBkpInfo, OverridesOmissionsAndAbsence)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t;
    // An empty uniKey drops the dataUnique row.
    t.uniKey = "";
    // A value for an existing name replaces it in place; an unknown name such as zz is appended
    // after the generated rows.
    t.bkpInfo.values = {{"dataEnc", "TRUE"}, {"zz", "1"}};
    // Omitting task_id leaves task_id_tb created but empty.
    t.bkpInfo.omit = {"task_id", "formatType", "bkpType"};
    std::string root = writer.writeTarget(t);
    ReadDb db(root + "/ovrebkpinfo.db");
    EXPECT_EQ(db.one("SELECT COUNT(*) FROM task_id_tb;"), "0");
    EXPECT_EQ(db.rows("SELECT info_name, info_value FROM backup_info_tb ORDER BY rowid;"),
              (std::vector<std::vector<std::string>>{
                  {"dataEnc", "TRUE"}, {"dataComp", "T"}, {"enableXattr", "F"}, {"zz", "1"}}));

    // A new id so the check is not satisfied by the database written above.
    t.id = "gone";
    t.bkpInfo.present = false;
    EXPECT_FALSE(pathExists(writer.writeTarget(t) + "/ovrebkpinfo.db"));
}

TEST(ImageWriterRepository, SeveralTargetsAndDeterministicBytes)
{
    RepositoryLayout repo;
    repo.targets.push_back(sampleTarget());
    TargetLayout second;
    second.id = "target2";
    second.encrypted = true;
    // The id 0 given to make is resolved like an unset id, to 2 after the default first version,
    // while its timestamp 5 stays.
    second.versions = {VersionLayout(), VersionLayout::make(0, "Failure", 5)};
    repo.targets.push_back(second);

    TempDir a, b;
    ImageWriter(a.path()).writeRepository(repo);
    // Two independent writes of the same repository must match in tree and in every file's bytes.
    ImageWriter(b.path()).writeRepository(repo);
    std::vector<std::string> tree = listTree(a.path());
    ASSERT_EQ(tree, listTree(b.path()));
    // Each target is written under its own id folder.
    EXPECT_EQ(std::count(tree.begin(), tree.end(), "target2/Config/version_info.db"), 1);
    for (const std::string& rel : tree) {
        if (rel.back() != '/') {
            EXPECT_EQ(readFileBytes(a.path() + "/" + rel), readFileBytes(b.path() + "/" + rel)) << rel;
        }
    }
    ReadDb db(a.path() + "/target2/Config/version_info.db");
    EXPECT_EQ(db.rows("SELECT id, status, timestamp FROM version_info ORDER BY id;"),
              (std::vector<std::vector<std::string>>{
                  {"1", "Complete", std::to_string(kTimeBase + kVersionTimeStep)},
                  {"2", "Failure", "5"}}));
}

TEST(ImageLayout, ResolveVersionsAndEntries)
{
    TargetLayout t;
    // Versions without an id take the previous id plus one (the first takes 1), so the entry after
    // 7 gets 8; a missing timestamp becomes kTimeBase + id * kVersionTimeStep, such as kTimeBase +
    // 8 * kVersionTimeStep for id 8.
    t.versions = {VersionLayout(), VersionLayout::make(7, "Complete", 3), VersionLayout()};
    resolveVersions(t);
    EXPECT_EQ(t.versions[0].id, 1);
    EXPECT_EQ(*t.versions[0].timestamp, kTimeBase + kVersionTimeStep);
    EXPECT_EQ(t.versions[1].id, 7);
    EXPECT_EQ(*t.versions[1].timestamp, 3);
    EXPECT_EQ(t.versions[2].id, 8);
    EXPECT_EQ(*t.versions[2].timestamp, kTimeBase + 8 * kVersionTimeStep);

    struct Case {
        EntryLayout entry;
        std::string parent, name, path;
        uint32_t mode;
    };
    // file and folder split the path at the last slash into parent and name; named keeps the name
    // as given even when it holds a slash; default permissions are 0644 for files, 0755 for
    // folders and 0777 for symlinks.
    const Case cases[] = {
        {EntryLayout::file("a/b/c.txt", "x"), "a/b", "c.txt", "a/b/c.txt", 0644},
        {EntryLayout::emptyFile("top"), "", "top", "top", 0644},
        {EntryLayout::folder("a/b"), "a", "b", "a/b", 0755},
        {EntryLayout::symlink("l", "../outside"), "", "l", "l", 0777},
        {EntryLayout::named(EntryKind::File, "d", "x/y"), "d", "x/y", "d/x/y", 0644},
        {EntryLayout::named(EntryKind::Folder, "", ".."), "", "..", "..", 0755},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.entry.parent, c.parent) << c.path;
        EXPECT_EQ(c.entry.name, c.name) << c.path;
        EXPECT_EQ(c.entry.path(), c.path);
        EXPECT_EQ(c.entry.permissions(), c.mode) << c.path;
    }
    EntryLayout withMode = EntryLayout::file("f", "");
    // An explicit mode overrides the kind's default.
    withMode.mode = 0600;
    EXPECT_EQ(withMode.permissions(), 0600u);
}

TEST(FileUtil, FlipJoinAndDeterministicBytes)
{
    TempDir dir;
    std::string path = dir.path() + "/f";
    writeFileBytes(path, std::string("\x00\x5a\xff", 3));
    // flipByte inverts every bit of one byte, so 0x5a becomes 0xa5, a second flip restores it, and
    // 0xff becomes 0x00.
    flipByte(path, 1);
    EXPECT_EQ(readFileBytes(path), std::string("\x00\xa5\xff", 3));
    flipByte(path, 1);
    flipByte(path, 2);
    EXPECT_EQ(readFileBytes(path), std::string("\x00\x5a\x00", 3));
    // Offset 3 lies past the end of the 3-byte file.
    EXPECT_THROW(flipByte(path, 3), std::runtime_error);

    struct Join {
        std::vector<std::string> parts;
        std::string out;
    };
    // joinPath skips empty parts and puts exactly one slash between parts, keeping a leading slash
    // and the last part's trailing slash; no parts give an empty string.
    const Join joins[] = {
        {{"/r/", "t"}, "/r/t"}, {{"/r", "", "/t/"}, "/r/t/"}, {{"", "a"}, "a"}, {{"/", "a"}, "/a"}, {{}, ""},
    };
    for (const Join& j : joins) {
        EXPECT_EQ(joinPath(j.parts), j.out);
    }

    // mt19937's first output for its default seed is 3499211612 (0xD091BB5C).
    EXPECT_EQ(static_cast<unsigned char>(deterministicBytes(5489, 1)[0]), 0x5C);
    // Same seed gives the same bytes, and a different seed gives different bytes.
    EXPECT_EQ(deterministicBytes(7, 64), deterministicBytes(7, 64));
    EXPECT_NE(deterministicBytes(7, 64), deterministicBytes(8, 64));

    // makeDirs creates each missing folder along the path.
    makeDirs(dir.path() + "/x/y/z");
    EXPECT_EQ(listTree(dir.path()), (std::vector<std::string>{"f", "x/", "x/y/", "x/y/z/"}));
}

TEST(ImageWriterCloudCache, FilesBelowConfigAndPoolCarryTheSequenceId)
{
    TempDir dir;
    ImageWriter writer(dir.path());
    TargetLayout t = sampleTarget();
    // cacheSeqId 7 appends ".7" to every file below Config, while folder names stay plain.
    t.cacheSeqId = 7;
    const std::string root = writer.writeTarget(t);
    std::vector<std::string> config;
    for (const std::string& rel : listTree(root + "/Config")) {
        config.push_back(rel);
    }
    EXPECT_EQ(config, (std::vector<std::string>{"@Share/", "@Share/@AppConfig/", "@Share/@AppConfig/5.db.7",
                                                "@Share/@AppShare_db/", "@Share/music/", "@Share/music/1.db.7",
                                                "@Share/photo/", "@Share/photo/1.db.7", "@Share/photo/5.db.7",
                                                "index_ver.json.7", "target_info.db.7", "target_ver.json.7",
                                                "version_info.db.7"}));
    // Outside Config and Pool names stay plain.
    EXPECT_TRUE(pathExists(root + "/ovrebkpinfo.db"));
    EXPECT_TRUE(pathExists(root + "/_Ovre_TaskConfig"));
    // The renamed file is still a valid database holding both versions.
    EXPECT_EQ(ReadDb(root + "/Config/version_info.db.7").one("SELECT COUNT(*) FROM version_info;"), "2");

    // One artefact rewritten: the plain file takes the id, the others keep theirs.
    t.dbVersion = VersionFileLayout::of(0, 3, 4);
    // writeTargetDbVersionFile writes the plain name; writeCloudCacheNames then gives the id to
    // plain names only, so no file ends up with ".7.7".
    writer.writeTargetDbVersionFile(t);
    writer.writeCloudCacheNames(t);
    EXPECT_FALSE(pathExists(root + "/Config/target_ver.json"));
    EXPECT_EQ(readFileBytes(root + "/Config/target_ver.json.7"), "{\"major\":0,\"minor\":3,\"sub_minor\":4}\n");
    EXPECT_FALSE(pathExists(root + "/Config/target_info.db.7.7"));
}
