/*
 * Checks the process-wide engine error record of ImgErrorCode and its separate client record. The
 * first error recorded sticks until cleared. errno values and SQLite result codes map to engine
 * codes, the short getters and messages report the record, and the record is exported to and
 * imported from an option-file section. The base fixture empties both records before and after
 * each test. This subclass also resets the debug level to -1, so a level set in one test cannot
 * show debug lines in another.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/option_map.h"
#include "engine_fixture.h"
#include "ovrededup/core/img_error_code.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

namespace {

class ImgErrorCodeTest : public TestSupport::ImgErrorFixture<> {
protected:
    void TearDown() override
    {
        ImgErrorFixture::TearDown();
        ImgBkpDbgLevelSet(-1);
    }
};

// An empty record reports this uid, all bits set, which exports as 4294967295.
const unsigned int kNoUid = static_cast<unsigned int>(-1);

}  // namespace

TEST_F(ImgErrorCodeTest, FirstErrorWinsUntilCleared)
{
    EXPECT_EQ(record().uid, kNoUid);
    // Only the first call records anything. The later explicit code, the errno-based call and the
    // SQLite call are all ignored, so the code stays IMG_ERR_IO with the options "/a" and "x".
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_IO, "/a", "x");
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "/b", "y");
    errno = ENOSPC;
    ImgErrorCode::setError("/c", "");
    ImgErrorCode::setSqlError(SQLITE_CORRUPT, "/d", "");
    ImgErrorCode::ErrorInfo info = record();
    EXPECT_EQ(info.code, ImgErrorCode::IMG_ERR_IO);
    // A recorded error carries the effective uid of the process.
    EXPECT_EQ(info.uid, geteuid());
    EXPECT_EQ(info.opt1, "/a");
    EXPECT_EQ(info.opt2, "x");

    // The explicit overwrite: clear, then record the new error.
    ImgErrorCode::clearError();
    info = record();
    EXPECT_EQ(info.code, ImgErrorCode::IMG_ERR_NONE);
    EXPECT_EQ(info.uid, kNoUid);
    EXPECT_EQ(info.opt1, "");
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "/b", "");
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_BAD_FILE);
    EXPECT_EQ(record().opt1, "/b");
}

TEST_F(ImgErrorCodeTest, CodeZeroFillsOptionsButLeavesTheRecordEmpty)
{
    // An errno that maps to no code still fills uid and options, but the code stays none. The
    // record therefore counts as empty, and the next setError replaces both options: opt2 "one"
    // becomes "".
    errno = EINVAL;  // maps to no code
    ImgErrorCode::setError("/first", "one");
    ImgErrorCode::ErrorInfo info = record();
    EXPECT_EQ(info.code, ImgErrorCode::IMG_ERR_NONE);
    EXPECT_EQ(info.uid, geteuid());
    EXPECT_EQ(info.opt1, "/first");

    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_IO, "/second", "");
    info = record();
    EXPECT_EQ(info.code, ImgErrorCode::IMG_ERR_IO);
    EXPECT_EQ(info.opt1, "/second");
    EXPECT_EQ(info.opt2, "");
}

TEST_F(ImgErrorCodeTest, AddOptFillsFreeOptionsOfARecordedError)
{
    // addOpt is dropped while no error is recorded. Once one is, it fills opt1 and then opt2, and
    // the third option finds no free slot.
    ImgErrorCode::addOpt("ignored");
    EXPECT_EQ(record().opt1, "");
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_IO, "", "");
    ImgErrorCode::addOpt("one");
    ImgErrorCode::addOpt("two");
    ImgErrorCode::addOpt("three");
    EXPECT_EQ(record().opt1, "one");
    EXPECT_EQ(record().opt2, "two");
}

// Which errno names which engine code is checked against the restore road's
// own errno table (protocol tests, ErrnosAgreeWithTheEngineErrorTable). Here:
// an errno the engine does not know falls back to no code, and recording an
// errno records exactly what the table gives.
TEST_F(ImgErrorCodeTest, ErrnoMap)
{
    // These errno values, including 0 and a negative one, map to no engine code.
    for (int err : {0, EINVAL, ENOTDIR, EISDIR, EINTR, -1}) {
        errno = err;
        EXPECT_EQ(ImgErrorCode::transfer_errno(), ImgErrorCode::IMG_ERR_NONE) << err;
    }
    int named = 0;
    // For each errno from 0 to 200, the mapped code must lie in the enum range, and the errno form
    // of setError must record exactly that code. clearError comes first because otherwise the
    // first recorded error would win.
    for (int err = 0; err <= 200; ++err) {
        errno = err;
        const ImgErrorCode::Error code = ImgErrorCode::transfer_errno();
        EXPECT_GE(code, ImgErrorCode::IMG_ERR_NONE) << err;
        EXPECT_LE(code, ImgErrorCode::IMG_ERR_DATA_CHECKSUM) << err;
        named += code != ImgErrorCode::IMG_ERR_NONE;
        ImgErrorCode::clearError();
        errno = err;
        ImgErrorCode::setError("/p", "");
        EXPECT_EQ(record().code, code) << err;
    }
    // Guards against a map that returns none for every errno, which would pass the loop trivially.
    EXPECT_GT(named, 0);
    ImgErrorCode::clearError();
}

TEST_F(ImgErrorCodeTest, SqliteMapReadsErrnoWhereItDecides)
{
    // PERM and READONLY map without looking at errno. IOERR and FULL read errno: EDQUOT gives
    // quota, ENOSPC gives no space, and FULL without errno gives no space. CANTOPEN gives
    // permission only for ENOENT, EACCES or EPERM. An extended code such as SQLITE_IOERR_READ is
    // not reduced to its primary code, so it matches no row.
    const struct {
        int result;
        int err;
        ImgErrorCode::Error code;
    } rows[] = {
        {SQLITE_PERM, 0, ImgErrorCode::IMG_ERR_PERMISSION},
        {SQLITE_READONLY, 0, ImgErrorCode::IMG_ERR_PERMISSION},
        {SQLITE_IOERR, EDQUOT, ImgErrorCode::IMG_ERR_QUOTA},
        {SQLITE_IOERR, ENOSPC, ImgErrorCode::IMG_ERR_NO_SPACE},
        {SQLITE_IOERR, EINVAL, ImgErrorCode::IMG_ERR_IO},
        {SQLITE_CORRUPT, 0, ImgErrorCode::IMG_ERR_BAD_FILE},
        {SQLITE_FULL, EDQUOT, ImgErrorCode::IMG_ERR_QUOTA},
        {SQLITE_FULL, 0, ImgErrorCode::IMG_ERR_NO_SPACE},
        {SQLITE_CANTOPEN, ENOENT, ImgErrorCode::IMG_ERR_PERMISSION},
        {SQLITE_CANTOPEN, EACCES, ImgErrorCode::IMG_ERR_PERMISSION},
        {SQLITE_CANTOPEN, EPERM, ImgErrorCode::IMG_ERR_PERMISSION},
        {SQLITE_CANTOPEN, EISDIR, ImgErrorCode::IMG_ERR_NONE},
        {SQLITE_IOERR_READ, EIO, ImgErrorCode::IMG_ERR_NONE},  // extended codes match no row
        {SQLITE_BUSY, 0, ImgErrorCode::IMG_ERR_NONE},
        {SQLITE_OK, 0, ImgErrorCode::IMG_ERR_NONE},
    };
    for (const auto& r : rows) {
        errno = r.err;
        EXPECT_EQ(ImgErrorCode::transfer_sql_error(r.result), r.code) << r.result << "/" << r.err;
    }
    // setSqlError uses the same mapping. The clear between the two calls is needed because the
    // first error wins.
    errno = ENOENT;
    ImgErrorCode::setSqlError(SQLITE_CANTOPEN, "/db", "");
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_PERMISSION);
    ImgErrorCode::clearError();
    errno = EDQUOT;
    ImgErrorCode::setSqlError(SQLITE_IOERR, "/db", "");
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_QUOTA);
}

TEST_F(ImgErrorCodeTest, MessagesAndTheShortGetter)
{
    // With true, getErrMsg returns the code's text without the recorded options. The bad-file text
    // shows empty brackets, and a code past the enum (12) gives an empty text.
    const struct {
        ImgErrorCode::Error code;
        const char* text;
    } rows[] = {
        {ImgErrorCode::IMG_ERR_NONE, ""},
        {ImgErrorCode::IMG_ERR_NO_SPACE, "insufficient space on "},
        {ImgErrorCode::IMG_ERR_QUOTA, " has insufficient quota on "},
        {ImgErrorCode::IMG_ERR_PERMISSION, " has no permission on accessing "},
        {ImgErrorCode::IMG_ERR_NOT_EXIST, " not exist"},
        {ImgErrorCode::IMG_ERR_DEST_NOT_READY, "backup destination not ready"},
        {ImgErrorCode::IMG_ERR_INVALID_OWNER, "invalid owner of the destination"},
        {ImgErrorCode::IMG_ERR_IO, "disk I/O error"},
        {ImgErrorCode::IMG_ERR_BAD_FILE, "destination file [] was not existed or had invalid content"},
        {ImgErrorCode::IMG_ERR_READ_ONLY_FS, " is on a read-only filesystem"},
        {ImgErrorCode::IMG_ERR_MISSING, " not exist"},
        {ImgErrorCode::IMG_ERR_DATA_CHECKSUM, "insufficient data checksum"},
        {static_cast<ImgErrorCode::Error>(12), ""},
    };
    for (const auto& r : rows) {
        ImgErrorCode::clearError();
        ImgErrorCode::setError(r.code, "user", "/where");
        EXPECT_EQ(ImgErrorCode::getErrMsg(true), r.text) << r.code;
        EXPECT_EQ(ImgErrorCode::getErrno(), r.code);
        ImgErrorCode::Error code = ImgErrorCode::IMG_ERR_NONE;
        unsigned int uid = 0;
        std::string text = "stale";
        // The four-argument getter with true reports the code but returns the no-uid value and an
        // empty text, overwriting the preset "stale".
        ImgErrorCode::getError(code, uid, text, true);
        EXPECT_EQ(code, r.code);
        EXPECT_EQ(uid, kNoUid);
        EXPECT_EQ(text, "");
    }
}

TEST_F(ImgErrorCodeTest, ClientRecordIsIndependent)
{
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_IO, "/engine", "keep");
    errno = ENOSPC;
    // With errno ENOSPC the client record takes no space and "/dest/a". The quota and SQLite calls
    // after it are ignored because the first error wins, and addClientOpt fills the free opt2.
    ImgErrorCode::setClientError("/dest/a");
    ImgErrorCode::setClientError(ImgErrorCode::IMG_ERR_QUOTA, "/dest/b");
    ImgErrorCode::setClientSqlError(SQLITE_CORRUPT, "/dest/c");
    ImgErrorCode::addClientOpt("more");
    ImgErrorCode::ErrorInfo client;
    ImgErrorCode::getClientError(client);
    EXPECT_EQ(client.code, ImgErrorCode::IMG_ERR_NO_SPACE);
    EXPECT_EQ(client.opt1, "/dest/a");
    EXPECT_EQ(client.opt2, "more");
    EXPECT_EQ(client.uid, geteuid());
    // The client calls leave the engine record as it was.
    EXPECT_EQ(record().opt1, "/engine");

    ImgErrorCode::Error code;
    unsigned int uid = 0;
    std::string text = "x";
    // The three-argument client getter returns the code but the no-uid value and an empty text,
    // like its engine counterpart.
    ImgErrorCode::getClientError(code, uid, text);
    EXPECT_EQ(code, ImgErrorCode::IMG_ERR_NO_SPACE);
    EXPECT_EQ(uid, kNoUid);
    EXPECT_EQ(text, "");
    ImgErrorCode::clearClientError();
    ImgErrorCode::getClientError(client);
    EXPECT_EQ(client.code, ImgErrorCode::IMG_ERR_NONE);
    // Clearing the client record does not clear the engine record.
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_IO);
}

TEST_F(ImgErrorCodeTest, ErrLogsTheErrnoOfEntryAndKeepsIt)
{
    TestSupport::LogTail log;
    errno = EACCES;
    // With 1 as the first argument, IMGERR adds a second line naming strerror of the errno seen on
    // entry, and errno comes back unchanged afterwards.
    IMGERR(1, "Error: open %s failed", "/marker-errlog");
    EXPECT_EQ(errno, EACCES);
    IMGERR(0, "Warning: plain %d", 42);
    std::string text = log.text();
    // Each logged line carries a prefix ending in "]" followed by the source path and a colon.
    std::string first = "]tests/ovrededup/core/img_error_code_test.cpp:";
    ASSERT_NE(text.find("Error: open /marker-errlog failed\n"), std::string::npos) << text;
    EXPECT_NE(text.find(first), std::string::npos) << text;
    // The errno line is followed by an empty line, hence the two newlines.
    std::string second = std::string("Error: ") + strerror(EACCES) + "\n\n";
    EXPECT_NE(text.find(second), std::string::npos) << text;
    EXPECT_NE(text.find("Warning: plain 42\n"), std::string::npos);
    // With 0 as the first argument, no errno line follows the message.
    EXPECT_EQ(text.find(std::string("Warning: plain 42\n") + "Error:"), std::string::npos);
}

TEST_F(ImgErrorCodeTest, DebugLinesFollowTheLevel)
{
    TestSupport::LogTail log;
    // At level -1 no debug line is written. At level 0, depth 0 is shown and depth 1 is not.
    EXPECT_EQ(ImgBkpDbgLevelGet(), -1);
    IMGDBG(0, "dbg-marker-hidden");
    ImgBkpDbgLevelSet(0);
    IMGDBG(0, "dbg-marker-shown");
    IMGDBG(1, "dbg-marker-too-deep");
    EXPECT_FALSE(log.contains("dbg-marker-hidden"));
    EXPECT_TRUE(log.contains("dbg-marker-shown"));
    EXPECT_FALSE(log.contains("dbg-marker-too-deep"));
}

TEST_F(ImgErrorCodeTest, ExportAndImportCarryTheWholeRecord)
{
    TestSupport::TempDir dir;
    const std::string file = dir.path() + "/err.conf";
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, "/t/Pool/0/0/5.index", "second");
    ImgErrorCode::exportError(file);

    OVRE::Backup::OptionMap map;
    // The export writes section ImgErrorInfo with the keys error, uid and opt1. The error key
    // holds the numeric code, which for bad file is 8.
    ASSERT_TRUE(map.optSectionLoad(file, "ImgErrorInfo"));
    int code = 0;
    long long uid = 0;
    EXPECT_TRUE(map.optGet("error", code));
    EXPECT_TRUE(map.optGet("uid", uid));
    EXPECT_EQ(code, 8);
    EXPECT_EQ(uid, static_cast<long long>(geteuid()));
    EXPECT_EQ(map.optString("opt1", ""), "/t/Pool/0/0/5.index");

    // An import overwrites whatever is recorded.
    ImgErrorCode::clearError();
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_IO, "other", "");
    // Unlike setError, import does not keep the first error: it replaces the recorded IO error
    // with the file's whole record.
    ImgErrorCode::importError(file);
    ImgErrorCode::ErrorInfo info = record();
    EXPECT_EQ(info.code, ImgErrorCode::IMG_ERR_BAD_FILE);
    EXPECT_EQ(info.uid, geteuid());
    EXPECT_EQ(info.opt1, "/t/Pool/0/0/5.index");
    EXPECT_EQ(info.opt2, "second");

    // The section exists already: the export is refused and the file keeps its content.
    ImgErrorCode::clearError();
    TestSupport::LogTail log;
    // The section already exists in the file, so creating it fails. The warning is logged, and the
    // file still holds the bad-file record that the import below reads back.
    ImgErrorCode::exportError(file);
    EXPECT_TRUE(log.contains("Warning: creating option failed " + file)) << log.text();
    ImgErrorCode::importError(file);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_BAD_FILE);
}

TEST_F(ImgErrorCodeTest, EmptyRecordExportsNoUid)
{
    TestSupport::TempDir dir;
    const std::string file = dir.path() + "/err.conf";
    ImgErrorCode::exportError(file);
    OVRE::Backup::OptionMap map;
    ASSERT_TRUE(map.optSectionLoad(file, "ImgErrorInfo"));
    long long uid = 0;
    EXPECT_TRUE(map.optGet("uid", uid));
    // An empty record exports the no-uid value rather than a real uid.
    EXPECT_EQ(uid, 4294967295LL);
}

TEST_F(ImgErrorCodeTest, IncompleteImportKeepsCodeAndUid)
{
    TestSupport::TempDir dir;
    const std::string file = dir.path() + "/err.conf";
    OVRE::Backup::OptionMap map;
    ASSERT_TRUE(map.optSectionCreate(file, "ImgErrorInfo", false));
    map.optSet("error", 7);
    map.optSet("uid", 12LL);
    map.optSet("opt1", std::string("from-file"), false);
    ASSERT_TRUE(map.optSectionSave());

    // The file has error, uid and opt1 but no opt2. The import takes opt1 from it, keeps the
    // recorded code, uid and opt2, and logs the failed lookup.
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_QUOTA, "old1", "old2");
    TestSupport::LogTail log;
    ImgErrorCode::importError(file);
    ImgErrorCode::ErrorInfo info = record();
    EXPECT_EQ(info.code, ImgErrorCode::IMG_ERR_QUOTA);
    EXPECT_EQ(info.uid, geteuid());
    EXPECT_EQ(info.opt1, "from-file");
    EXPECT_EQ(info.opt2, "old2");
    EXPECT_TRUE(log.contains("Warning: get option failed " + file)) << log.text();

    // A file that cannot be loaded logs a warning and leaves the record as it was.
    ImgErrorCode::importError(dir.path() + "/missing.conf");
    EXPECT_TRUE(log.contains("Warning: loading option failed " + dir.path() + "/missing.conf"));
    EXPECT_EQ(record().opt1, "from-file");
}
