/*
 * Tests the core helper layer: number and hex conversion, path checks, SQLite housekeeping on real
 * database files, descriptor and stream writes with their error records, missing-item JSON,
 * temporary files, replacing renames, checksums and digests. Tests that touch the file system use
 * UtilTest, which adds a scratch folder to the error-record fixture, so after a call the recorded
 * error can be read back through record(). The helpers in the anonymous namespace open and query
 * SQLite directly, so the expected values come from SQLite itself and not from the code under
 * test. Some error paths are reached through /dev/full, /dev/null or a forked child.
 */
#include <gtest/gtest.h>

#include <endian.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "base/checksum.h"
#include "base/path/path_util.h"
#include "engine_fixture.h"
#include "ovrededup/core/convert.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_db_util.h"
#include "ovrededup/core/missing_item.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using OVRE::Backup::MissingItem;

namespace {

// Adds a per-test scratch folder to the error-record fixture; every file-system test builds its
// paths under dir.path().
class UtilTest : public TestSupport::ImgErrorFixture<> {
protected:
    TestSupport::TempDir dir;
};

// Uses EXPECT, not ASSERT, so a failed open is reported but the handle, possibly null, is still
// returned and the test carries on.
sqlite3* openWritable(const std::string& path)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    return db;
}

// Runs one or more statements and returns only the result code; the error text is discarded, so
// callers compare the result against SQLITE_OK.
int exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Reads the first column of the first row as a 64-bit integer; -99 marks a statement that yielded
// no row.
long long pragmaInt(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    long long v = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -99;
    sqlite3_finalize(stmt);
    return v;
}

// Holds the five columns whose sums DBMagicStringGet reports; the test creates this table in a
// fresh database so the function finds the table it reads.
const char* kVersionList =
    "CREATE TABLE version_list(size INTEGER, mtime_sec INTEGER, mtime_nsec INTEGER, "
    "ctime_sec INTEGER, ctime_nsec INTEGER);";

}  // namespace

// IntToStr is checked at the limits of each signed and unsigned width, including LLONG_MIN, whose
// magnitude has no positive value in the same type.
TEST(UtilConvert, DecimalTextOfExtremes)
{
    EXPECT_EQ(IntToStr(INT_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(INT_MAX), "2147483647");
    EXPECT_EQ(IntToStr(LONG_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToStr(LONG_MAX), "9223372036854775807");
    EXPECT_EQ(IntToStr(LLONG_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToStr(0LL), "0");
    EXPECT_EQ(IntToStr(0ULL), "0");
    EXPECT_EQ(IntToStr(ULLONG_MAX), "18446744073709551615");
}

// Each row gives the text and the expected int and 64-bit results: leading blanks are skipped,
// parsing stops at the first non-digit, text with no number gives 0, and values past a type's
// range clamp to its limit, so "4294967296" becomes INT_MAX as an int but stays exact as 64-bit.
TEST(UtilConvert, TextToNumbers)
{
    const struct {
        const char* text;
        int asInt;
        long long asInt64;
    } rows[] = {
        {"42", 42, 42},
        {"  -7x", -7, -7},
        {"12.db", 12, 12},
        {"", 0, 0},
        {"abc", 0, 0},
        {"4294967296", INT_MAX, 4294967296LL},  // saturates instead of wrapping
        {"-99999999999", INT_MIN, -99999999999LL},
        {"99999999999999999999", INT_MAX, LLONG_MAX},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(StrToInt(r.text), r.asInt) << r.text;
        EXPECT_EQ(StrToInt64(r.text), r.asInt64) << r.text;
    }
}

TEST(UtilConvert, HexBytesAndTails)
{
    // out starts non-empty, which shows that each call replaces its content instead of appending
    // to it.
    std::string out = "stale";
    // BlobToHex writes the low nibble of each byte first, so 0x01 gives "10" and 0xAB gives "ba";
    // StrToHex below writes the usual order, "01ab".
    BlobToHex(std::string("\x01\xAB", 2), out);
    EXPECT_EQ(out, "10ba");
    StrToHex(std::string("\x01\xAB", 2), out);
    EXPECT_EQ(out, "01ab");
    BlobToHex("", out);
    EXPECT_EQ(out, "");
    StrToHex("", out);
    EXPECT_EQ(out, "");

    // Int64ToBytes is big-endian: 1 ends in 0x01, and -2 is eight bytes of two's complement ending
    // in 0xfe.
    std::string one = Int64ToBytes(1);
    EXPECT_EQ(one, std::string("\0\0\0\0\0\0\0\x01", 8));
    EXPECT_EQ(Int64ToBytes(-2), std::string("\xff\xff\xff\xff\xff\xff\xff\xfe", 8));
    char buffer[16] = {};
    // Copying the same eight bytes at offsets 0 to 7 puts them at every alignment, so
    // memoryAlignBe64toh must read unaligned input and still give 1.
    for (int shift = 0; shift < 8; ++shift) {
        memcpy(buffer + shift, one.data(), 8);
        long long v = 0;
        ASSERT_TRUE(memoryAlignBe64toh(reinterpret_cast<const long long*>(buffer + shift), v));
        EXPECT_EQ(v, 1) << shift;
    }
    long long v = 5;
    EXPECT_FALSE(memoryAlignBe64toh(nullptr, v));

    // StrTailCmp returns 0 when the text ends with the tail and non-zero otherwise; it returns -1
    // when the text is shorter than the tail or either pointer is null.
    EXPECT_EQ(StrTailCmp("12.db", ".db"), 0);
    EXPECT_NE(StrTailCmp("12.dbx", ".db"), 0);
    EXPECT_EQ(StrTailCmp("db", ".db"), -1);
    EXPECT_EQ(StrTailCmp(nullptr, ".db"), -1);
    EXPECT_EQ(StrTailCmp("x", nullptr), -1);
}

TEST(UtilPath, StripTrailingSlashes)
{
    const struct {
        const char* in;
        const char* out;
    } rows[] = {{"/a/b///", "/a/b"}, {"///", "/"}, {"", ""}, {"a", "a"}, {"/", "/"}, {"a/", "a"}};
    // Runs of trailing slashes are removed, but a path made only of slashes keeps one, and the
    // empty string stays empty.
    for (const auto& r : rows) {
        std::string p = r.in;
        PathStrip(p);
        EXPECT_EQ(p, r.out) << r.in;
    }
}

TEST_F(UtilTest, ExistCheckDoesNotFollowLinks)
{
    std::string file = dir.path() + "/f";
    std::string sub = dir.path() + "/d";
    std::string link = dir.path() + "/l";
    // Sets up one regular file, one folder and a symlink pointing at that folder.
    TestSupport::writeFileBytes(file, "x");
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(symlink(sub.c_str(), link.c_str()), 0);
    const struct {
        std::string path;
        bool exists;
        bool isFolder;
    } rows[] = {
        {file, true, false},
        {sub, true, true},
        {link, true, false},
        {dir.path() + "/missing", false, true},  // isFolder left as it was
        {file + "/below", false, true},          // parent is a file: ENOTDIR
    };
    // exists starts as the opposite of the expected answer and isFolder as true, so each row shows
    // the call wrote the flag; rows for absent paths expect isFolder left untouched. The link row
    // expects isFolder false even though the link points at a folder, so the check looks at the
    // link itself.
    for (const auto& r : rows) {
        bool exists = !r.exists, isFolder = true;
        EXPECT_EQ(PathExistCheck(r.path, exists, isFolder), 0) << r.path;
        EXPECT_EQ(exists, r.exists) << r.path;
        EXPECT_EQ(isFolder, r.isFolder) << r.path;
    }
    bool exists, isFolder;
    // An empty path is rejected with -1 and, as the next line checks, leaves no error record.
    EXPECT_EQ(PathExistCheck("", exists, isFolder), -1);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);

    // getFilesize reports the one byte written above and returns false for an absent path.
    long long size = -1;
    EXPECT_TRUE(getFilesize(file, size));
    EXPECT_EQ(size, 1);
    EXPECT_FALSE(getFilesize(dir.path() + "/missing", size));
}

TEST_F(UtilTest, ExistCheckRecordsAnUnreadableParent)
{
    std::string closed = dir.path() + "/closed";
    ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
    // The identity change happens in a forked child, so the test process keeps its own
    // credentials; the child reports its result through its exit status.
    pid_t pid = fork();
    if (pid == 0) {
        // As a plain user the folder cannot be searched.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            // The exit codes 10, 11 and 12 tell which stage failed: dropping the identity, the
            // return value, or the recorded error.
            _exit(10);
        }
        bool exists = false, isFolder = false;
        if (PathExistCheck(closed + "/x", exists, isFolder) != -1) {
            _exit(11);
        }
        // The error record is read inside the child, because the parent cannot see the child's
        // memory.
        ImgErrorCode::ErrorInfo info;
        ImgErrorCode::getError(info);
        // The recorded first option must be the full path that was asked for.
        _exit(info.code == ImgErrorCode::IMG_ERR_PERMISSION && info.opt1 == closed + "/x" ? 0 : 12);
    }
    // waitpid blocks until the child ends; WIFEXITED keeps a crash from being read as an exit
    // code.
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(UtilTest, DbSyncFlushesRollbackJournalsAndSetsWalLevel)
{
    // r.db stays in the default rollback-journal mode, and doDbSync must succeed there without
    // changing its synchronous setting of 1.
    sqlite3* db = openWritable(dir.path() + "/r.db");
    ASSERT_EQ(exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES(1);"), SQLITE_OK);
    ASSERT_EQ(exec(db, "PRAGMA synchronous = 1;"), SQLITE_OK);
    EXPECT_EQ(doDbSync(db, IMG_DB_SYNC_FULL), 0);
    EXPECT_EQ(pragmaInt(db, "PRAGMA synchronous;"), 1);  // never touched
    sqlite3_close(db);

    // In WAL mode the sync level is applied: IMG_DB_SYNC_OFF reads back as synchronous 0 and
    // IMG_DB_SYNC_FULL as 2.
    db = openWritable(dir.path() + "/w.db");
    ASSERT_EQ(exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(a);"), SQLITE_OK);
    EXPECT_EQ(doDbSync(db, IMG_DB_SYNC_OFF), 0);
    EXPECT_EQ(pragmaInt(db, "PRAGMA synchronous;"), 0);
    EXPECT_EQ(doDbSync(db, IMG_DB_SYNC_FULL), 0);
    EXPECT_EQ(pragmaInt(db, "PRAGMA synchronous;"), 2);
    sqlite3_close(db);

    // Both entry points reject a null handle with -1.
    EXPECT_EQ(doDbSync(nullptr, IMG_DB_SYNC_FULL), -1);
    EXPECT_EQ(setDbSync(nullptr, IMG_DB_SYNC_FULL), -1);
}

TEST_F(UtilTest, MagicStringOfVersionList)
{
    sqlite3* db = openWritable(dir.path() + "/1.db");
    ASSERT_EQ(exec(db, kVersionList), SQLITE_OK);
    std::string magic = "stale";
    // A version_list with no rows gives an empty magic string in place of "stale".
    EXPECT_EQ(DBMagicStringGet(db, magic), 0);
    EXPECT_EQ(magic, "");
    ASSERT_EQ(exec(db, "INSERT INTO version_list VALUES(10, 1600000000, 5, 1700000000, 7);"
                       "INSERT INTO version_list VALUES(5000000000, 1600000001, 6, 1700000001, 8);"),
              SQLITE_OK);
    EXPECT_EQ(DBMagicStringGet(db, magic), 0);
    // The string is the row count followed by the column sums, joined by "|": 2 rows,
    // 10+5000000000=5000000010, 1600000000+1600000001=3200000001, 5+6=11,
    // 1700000000+1700000001=3400000001 and 7+8=15; the size sum needs 64-bit arithmetic.
    EXPECT_EQ(magic, "2|5000000010|3200000001|11|3400000001|15");
    sqlite3_close(db);

    db = openWritable(dir.path() + "/other.db");
    // A database without a version_list table fails with -1.
    EXPECT_EQ(DBMagicStringGet(db, magic), -1);  // no such table
    sqlite3_close(db);
    EXPECT_EQ(DBMagicStringGet(nullptr, magic), -1);
}

TEST_F(UtilTest, FreeSizeReadsWithoutCreating)
{
    std::string path = dir.path() + "/free.db";
    sqlite3* db = openWritable(path);
    // Inserting and then deleting a 200000-byte blob leaves pages on the free list, so the free
    // size is non-zero.
    ASSERT_EQ(exec(db, "CREATE TABLE t(a BLOB); INSERT INTO t VALUES(zeroblob(200000)); DELETE FROM t;"),
              SQLITE_OK);
    // The expected value is the page size times the free-page count, both taken from SQLite.
    long long expected = pragmaInt(db, "PRAGMA page_size;") * pragmaInt(db, "PRAGMA freelist_count;");
    sqlite3_close(db);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(queryDbFreeSize(path), expected);

    std::string missing = dir.path() + "/missing.db";
    // For an absent file the call returns -1 and leaves no empty database behind, which the
    // access() check confirms.
    EXPECT_EQ(queryDbFreeSize(missing), -1);
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

TEST_F(UtilTest, LogDbErrorNamesTheDatabase)
{
    std::string path = dir.path() + "/ro.db";
    sqlite3* db = openWritable(path);
    ASSERT_EQ(exec(db, "CREATE TABLE t(a);"), SQLITE_OK);
    sqlite3_close(db);
    // Reopening read-only makes the INSERT fail, which gives log_db_error a real failure to
    // report.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_NE(exec(db, "INSERT INTO t VALUES(1);"), SQLITE_OK);
    log_db_error(db);
    sqlite3_close(db);
    // The failure is recorded as a permission error whose first option is the database file path.
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_PERMISSION);
    EXPECT_EQ(record().opt1, path);
}

TEST_F(UtilTest, DescriptorWritesRecordInTheChosenRecord)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // With the last argument true, a failure goes to the record that record() reads; with false it
    // goes to the client record, as the /dev/full calls below show.
    EXPECT_EQ(WriteToFile(fds[1], "abc", 3, true), 0);
    // A zero-length write returns 0 without using the descriptor, so even -1 is accepted.
    EXPECT_EQ(WriteToFile(-1, nullptr, 0, true), 0);  // nothing to write, no call
    char buf[8] = {};
    // readFromFile returns the byte count, 3 here, and returns 0 once the write end is closed and
    // the pipe is drained.
    EXPECT_EQ(readFromFile(fds[0], buf, sizeof(buf)), 3);
    EXPECT_STREQ(buf, "abc");
    close(fds[1]);
    EXPECT_EQ(readFromFile(fds[0], buf, sizeof(buf)), 0);
    close(fds[0]);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);

    // Writes to /dev/full fail with ENOSPC, which is recorded as IMG_ERR_NO_SPACE.
    int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    EXPECT_EQ(WriteToFile(full, "abc", 3, false), -1);
    ImgErrorCode::ErrorInfo client;
    ImgErrorCode::getClientError(client);
    EXPECT_EQ(client.code, ImgErrorCode::IMG_ERR_NO_SPACE);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);
    EXPECT_EQ(WriteToFile(full, "abc", 3, true), -1);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NO_SPACE);
    // Reading from a descriptor opened write-only fails with -1.
    EXPECT_EQ(readFromFile(full, buf, sizeof(buf)), -1);  // write-only: EBADF
    close(full);

    // The record is cleared so the next check sees only the error from writing to a read-only
    // descriptor, which is recorded as IMG_ERR_IO.
    ImgErrorCode::clearError();
    int ro = open("/dev/null", O_RDONLY);
    EXPECT_EQ(WriteToFile(ro, "abc", 3, true), -1);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_IO);
    close(ro);
}

TEST_F(UtilTest, StreamWrites)
{
    // The FILE* overload rejects a null stream.
    EXPECT_EQ(WriteToFile(static_cast<FILE*>(nullptr), "a", 1), -1);
    std::string path = dir.path() + "/s";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteToFile(f, "hello", 5), 0);
    fclose(f);
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "hello");

    FILE* full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Unbuffered, so the write itself hits ENOSPC and the error does not appear only at fclose.
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(WriteToFile(full, "hello", 5), -1);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NO_SPACE);
    fclose(full);
}

TEST(UtilIo, PositionalStubsOnlyCheckArguments)
{
    char buf[4];
    // Each call fails on a negative descriptor or a null buffer and returns 0 for a zero length,
    // but returns -1 for any non-zero length even on a valid descriptor.
    EXPECT_EQ(preadFd(-1, buf, 4, 0), -1);
    EXPECT_EQ(preadFd(0, nullptr, 4, 0), -1);
    EXPECT_EQ(preadFd(0, buf, 0, 0), 0);
    EXPECT_EQ(preadFd(0, buf, 4, 0), -1);
    EXPECT_EQ(pwriteFd(-1, buf, 0, 0), -1);
    EXPECT_EQ(pwriteFd(1, buf, 0, 0), 0);
    EXPECT_EQ(pwriteFd(1, buf, 4, 0), -1);
    // FileUnLock, isFsSetOwnerAdmin and getFlushRawDataThreshold are pinned to fixed results.
    EXPECT_EQ(FileUnLock(0, 0, 10), -1);
    EXPECT_FALSE(isFsSetOwnerAdmin("/"));
    EXPECT_EQ(getFlushRawDataThreshold(), 0x4800000);
}

TEST(UtilMissingItems, RoundTripAndMalformedElements)
{
    std::string json = "stale";
    // An empty list serialises to the empty string and still succeeds.
    EXPECT_TRUE(missingItemToJson({}, json));
    EXPECT_EQ(json, "");
    MissingItem item;
    item.first = 5;
    item.second = "a";
    item.third = 2;
    EXPECT_TRUE(missingItemToJson({item}, json));
    // Each item becomes a four-element array of first, second, third and fourth, with an empty
    // fourth written as "", and the text ends in a newline.
    EXPECT_EQ(json, "[[5,\"a\",2,\"\"]]\n");

    std::list<MissingItem> out;
    // Three elements are enough and leave fourth empty; with five, the extras are ignored and the
    // non-string fourth, 9, also leaves it empty.
    EXPECT_TRUE(JsonToMissingItems("[[1,\"x\",3],[4,\"y\",6,\"z\"],[7,\"w\",8,9,10]]", out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.front().fourth, "");
    EXPECT_EQ(std::next(out.begin())->fourth, "z");
    EXPECT_EQ(out.back().third, 8);
    EXPECT_EQ(out.back().fourth, "");

    // Each text here is rejected: empty or non-JSON text, fewer than three elements, a string
    // where first belongs, a number where second belongs, and a four-element array whose fourth is
    // not a string.
    const char* bad[] = {
        "",
        "not json",
        "[[1,\"x\"]]",
        "[[\"1\",\"x\",3]]",
        "[[1,2,3]]",
        "[[1,\"x\",3,4]]",
    };
    for (const char* text : bad) {
        std::list<MissingItem> none;
        EXPECT_FALSE(JsonToMissingItems(text, none)) << text;
    }
    // Items before the bad element stay appended; nothing is emptied.
    EXPECT_FALSE(JsonToMissingItems("[[1,\"x\",3],[2]]", out));
    EXPECT_EQ(out.size(), 4u);
}

TEST_F(UtilTest, TempFileBesideThePath)
{
    const std::string longName(250, 'n');  // with ".XXXXXX" too long for one name
    // Both a short name and one too long to take a temporary suffix must still produce a temporary
    // file in the same folder.
    for (const std::string& name : {std::string("dest.txt"), longName}) {
        std::string out;
        int err = 0;
        ASSERT_EQ(CreateTempFile(dir.path() + "/" + name, out, err), 0) << name.size();
        EXPECT_EQ(OVRE::Backup::Path::dirname(out), dir.path());
        struct stat st;
        ASSERT_EQ(stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        // The file is created empty, with read and write permission for the owner only.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        unlink(out.c_str());
    }
    std::string out = "keep";
    int err = 0;
    // When the parent folder is missing, the call fails with ENOENT in err.
    EXPECT_EQ(CreateTempFile(dir.path() + "/missing/dest", out, err), -1);
    EXPECT_EQ(err, ENOENT);
}

TEST_F(UtilTest, RenameReplacesWhateverTheDestinationNames)
{
    const std::string src = dir.path() + "/src";
    const std::string dst = dir.path() + "/dst";
    struct Case {
        const char* name;
        std::function<void()> prepareDst;
    };
    // dst is absent at the start of each case because the previous iteration unlinks the renamed
    // file.
    const Case cases[] = {
        {"missing", [] {}},
        {"file", [&] { TestSupport::writeFileBytes(dst, "old"); }},
        {"folder", [&] {
             mkdir(dst.c_str(), 0755);
             mkdir((dst + "/sub").c_str(), 0755);
             TestSupport::writeFileBytes(dst + "/sub/x", "old");
         }},
        {"link", [&] { symlink("/nonexistent", dst.c_str()); }},
    };
    for (const Case& c : cases) {
        c.prepareDst();
        TestSupport::writeFileBytes(src, "new");
        int err = 0;
        EXPECT_EQ(FileRename(src, dst, err), 0) << c.name;
        EXPECT_EQ(TestSupport::readFileBytes(dst), "new") << c.name;
        // Nothing is left under a temporary name beside the destination.
        EXPECT_EQ(TestSupport::listTree(dir.path()), std::vector<std::string>{"dst"}) << c.name;
        unlink(dst.c_str());
    }
}

TEST_F(UtilTest, FailedRenameKeepsTheOldEntryInPlace)
{
    const std::string dst = dir.path() + "/dst";
    TestSupport::writeFileBytes(dst, "old");
    int err = 0;
    // A missing source fails with ENOENT; the existing destination keeps its content and no extra
    // entry is left beside it.
    EXPECT_EQ(FileRename(dir.path() + "/absent", dst, err), -1);
    EXPECT_EQ(err, ENOENT);
    EXPECT_EQ(TestSupport::readFileBytes(dst), "old");
    EXPECT_EQ(TestSupport::listTree(dir.path()), std::vector<std::string>{"dst"});
}

TEST_F(UtilTest, FileChecksumIsBigEndianCrc32)
{
    const struct {
        std::string content;
        std::string crc;
    } rows[] = {
        {"", std::string(4, '\0')},
        {"abc", std::string("\x35\x24\x41\xc2", 4)},
        {"123456789", std::string("\xcb\xf4\x39\x26", 4)},
    };
    // Each row overwrites the same path; the checksum comes back as four bytes, most significant
    // first, and the empty file gives four zero bytes.
    for (const auto& r : rows) {
        const std::string path = dir.path() + "/f";
        TestSupport::writeFileBytes(path, r.content);
        std::string out = "stale";
        EXPECT_TRUE(getFileCRC32(path, out)) << r.content;
        EXPECT_EQ(out, r.crc) << r.content;
    }
    // Across several read blocks the sum is that of the whole file.
    const std::string big = TestSupport::deterministicBytes(7, 3 * 4096 + 17);
    TestSupport::writeFileBytes(dir.path() + "/big", big);
    // The reference value comes from one crc32 call over the whole buffer; the returned bytes are
    // turned back to host order to compare with it.
    uint32_t whole = crc32(0u, big.data(), big.size());
    std::string out;
    ASSERT_TRUE(getFileCRC32(dir.path() + "/big", out));
    uint32_t be;
    memcpy(&be, out.data(), 4);
    EXPECT_EQ(be32toh(be), whole);

    // A missing file fails with IMG_ERR_NOT_EXIST, and the path is recorded as the first option.
    EXPECT_FALSE(getFileCRC32(dir.path() + "/missing", out));
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NOT_EXIST);
    EXPECT_EQ(record().opt1, dir.path() + "/missing");
}

TEST(UtilDigest, Md5OfTheTextUpToItsEnd)
{
    std::string out, hex;
    // getMd5 returns the raw 16-byte digest, which StrToHex encodes for the comparison.
    ASSERT_EQ(getMd5("abc", out), 0);
    StrToHex(out, hex);
    EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_EQ(getMd5("", out), 0);
    StrToHex(out, hex);
    EXPECT_EQ(hex, "d41d8cd98f00b204e9800998ecf8427e");
    // A null text returns -1.
    EXPECT_EQ(getMd5(nullptr, out), -1);
}
