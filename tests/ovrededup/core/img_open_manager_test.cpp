/*
 * Tests ImgOpenManager, whose openers and probes take a SeqIdQueryFunc that maps a logical path to
 * a stored generation file and its sequence number before the system or SQLite call. cacheMapper
 * builds such a function over files named "name.N" in a temporary folder, and brokenMapper fails
 * outright. Before every test, the fixture clears the error records and writes a.5, a.7, a.9,
 * plain, and a SQLite file t.db.4. The tests check which generation is chosen, that no function
 * means the plain path with sequence -1, and how missing files, failing functions and failing
 * system calls show up in errno, the error record and the log. They also check that openDb never
 * creates a database.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "base/path/path_util.h"
#include "engine_fixture.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/img_layout.h"
#include "support/file_util.h"
#include "support/image_writer.h"
#include "support/log_tail.h"
#include "support/temp_dir.h"

using OVRE::Backup::Path::basename;
using OVRE::Backup::Path::dirname;

namespace {

// A stand-in for the cloud cache's query: "name" is stored as "name.N"; the
// generation used is the highest N not above the committed one.
SeqIdQueryFunc cacheMapper(int committed, int* calls = nullptr)
{
    // Captures committed and the counter pointer by value. It writes the chosen file's path to
    // real and returns its N, or returns -1 after setting notExist.
    return [committed, calls](const std::string& path, std::string& real, bool& notExist) -> int {
        // The counter is optional and is bumped once per query when a pointer is given.
        if (calls) {
            ++*calls;
        }
        std::string folder = dirname(path);
        std::string prefix = basename(path) + ".";
        DIR* dir = opendir(folder.c_str());
        // An unreadable folder counts as absent only for ENOENT; any other errno leaves notExist
        // as the caller set it.
        if (!dir) {
            notExist = errno == ENOENT;
            return -1;
        }
        long best = -1;
        while (struct dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            // Skips names without the "name." prefix, such as "ab.5" for "a", and names that end
            // right after the prefix, such as "a.".
            if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) {
                continue;
            }
            std::string digits = name.substr(prefix.size());
            // Only all-digit suffixes count, so a name like "t.db.4-journal" is skipped and stol
            // sees digits alone.
            if (digits.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            long n = std::stol(digits);
            // Example with a.5, a.7 and a.9 and committed 8: 5 and then 7 pass the bound, and 9
            // does not, so best ends at 7.
            if (n <= committed && n > best) {
                best = n;
            }
        }
        closedir(dir);
        // If no generation is at or below the committed one (for example committed 3 with only
        // t.db.4 present), the file is reported absent.
        if (best < 0) {
            notExist = true;
            return -1;
        }
        real = folder + "/" + prefix + std::to_string(best);
        return static_cast<int>(best);
    };
}

// Fails without saying the file is absent.
int brokenMapper(const std::string&, std::string&, bool&)
{
    // The -3 comes back to callers as openFd's sequence number, which the broken-function test
    // checks.
    return -3;
}

// Reads at most 64 bytes with one read call, which covers the few-byte files here. EOF or an error
// gives "".
std::string readFd(int fd)
{
    char buf[64];
    ssize_t n = read(fd, buf, sizeof(buf));
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// lstat does not follow a symlink, so a link counts as present by itself; the tests use this to
// prove that nothing was created.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

class OpenManagerTest : public TestSupport::ImgErrorFixture<> {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the error records are empty before the files are written.
        ImgErrorFixture::SetUp();
        base = dir.path();
        TestSupport::writeFileBytes(base + "/a.5", "five");
        TestSupport::writeFileBytes(base + "/a.7", "seven");
        TestSupport::writeFileBytes(base + "/a.9", "nine");
        TestSupport::writeFileBytes(base + "/plain", "plain");
        sqlite3* db = nullptr;
        // Creates t.db.4 holding table t with the single row 'four'; the logical name t.db is
        // never written.
        sqlite3_open((base + "/t.db.4").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t(v); INSERT INTO t VALUES('four');", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    TestSupport::TempDir dir;
    std::string base;
};

// Returns column v of the first row of t, or "" when prepare or step does not yield a row.
std::string firstValue(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    std::string v;
    if (sqlite3_prepare_v2(db, "SELECT v FROM t;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        v = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return v;
}

}  // namespace

// cacheMapper(7) picks a.7, so seq becomes 7 and the read gives "seven". Committed 8 also stops at
// 7, and 100 reaches a.9 ("nine"). With 6 the real path is a.5, and 4 maps t.db to t.db.4.
TEST_F(OpenManagerTest, HighestGenerationNotAboveTheCommittedOne)
{
    // Seeded with 99 to show the output is overwritten.
    long long seq = 99;
    int fd = ImgOpenManager::openFd(cacheMapper(7), base + "/a", O_RDONLY, seq);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(seq, 7);
    EXPECT_EQ(readFd(fd), "seven");
    close(fd);

    fd = ImgOpenManager::openFd(cacheMapper(8), base + "/a", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readFd(fd), "seven");
    close(fd);

    FILE* fp = ImgOpenManager::openFile(cacheMapper(100), base + "/a", "r");
    ASSERT_NE(fp, nullptr);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, sizeof(buf), fp), 4u);
    EXPECT_STREQ(buf, "nine");
    fclose(fp);

    EXPECT_EQ(ImgOpenManager::getRealPath(cacheMapper(6), base + "/a"), base + "/a.5");
    EXPECT_EQ(ImgOpenManager::accessFile(cacheMapper(5), base + "/a", R_OK), 0);
    struct stat st;
    ASSERT_EQ(ImgOpenManager::doStat(cacheMapper(5), base + "/a", st), 0);
    EXPECT_EQ(st.st_size, 4);
    bool there = false, folder = true;
    EXPECT_EQ(ImgOpenManager::checkExist(cacheMapper(5), base + "/a", there, folder), 0);
    EXPECT_TRUE(there);
    EXPECT_FALSE(folder);

    sqlite3* db = ImgOpenManager::openDb(cacheMapper(4), base + "/t.db", seq);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(seq, 4);
    EXPECT_EQ(firstValue(db), "four");
    sqlite3_close(db);
    // A whole run of successful calls leaves the engine record at IMG_ERR_NONE.
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);
}

TEST_F(OpenManagerTest, WithoutAFunctionThePlainPathIsUsed)
{
    long long seq = 99;
    int fd = ImgOpenManager::openFd(nullptr, base + "/plain", O_RDONLY, seq);
    ASSERT_GE(fd, 0);
    // With no function there is no generation, so the sequence output becomes -1.
    EXPECT_EQ(seq, -1);
    EXPECT_EQ(readFd(fd), "plain");
    close(fd);
    // A default-constructed SeqIdQueryFunc acts just like nullptr.
    FILE* fp = ImgOpenManager::openFile(SeqIdQueryFunc(), base + "/plain", "r");
    ASSERT_NE(fp, nullptr);
    fclose(fp);
    EXPECT_EQ(ImgOpenManager::getRealPath(nullptr, base + "/plain"), base + "/plain");
    EXPECT_EQ(ImgOpenManager::accessFile(nullptr, base + "/plain", F_OK), 0);
    struct stat st;
    EXPECT_EQ(ImgOpenManager::doStat(nullptr, base + "/plain", st), 0);

    seq = 99;
    sqlite3* db = ImgOpenManager::openDb(nullptr, base + "/t.db.4", seq);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(seq, -1);
    EXPECT_EQ(firstValue(db), "four");
    // The default form is read-only: a target database cannot be changed through it.
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES('x');", nullptr, nullptr, nullptr), SQLITE_READONLY);
    sqlite3_close(db);

    // Passing SQLite open flags instead of a sequence reference uses those flags; READWRITE
    // without CREATE allows writes to a file that already exists.
    db = ImgOpenManager::openDb(nullptr, base + "/t.db.4", SQLITE_OPEN_READWRITE);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO t VALUES('x');", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Every case must return null, record IMG_ERR_NOT_EXIST with the logical path in opt1, and leave
// nothing on disk. In the last case t.db.4 exists but committed is 3, so the function reports it
// absent and the recorded path is the unmapped t.db.
TEST_F(OpenManagerTest, MissingDatabaseIsReportedAndNeverCreated)
{
    struct Case {
        const char* name;
        std::function<sqlite3*()> open;
        std::string recorded;
    };
    const std::string missing = base + "/missing.db";
    const Case cases[] = {
        {"default, no function", [&] { return ImgOpenManager::openDb(nullptr, missing); }, missing},
        {"read-only, no function",
         [&] { return ImgOpenManager::openDb(nullptr, missing, SQLITE_OPEN_READONLY); }, missing},
        {"default, function says absent", [&] { return ImgOpenManager::openDb(cacheMapper(9), missing); },
         missing},
        {"read-only, function says absent",
         [&] { return ImgOpenManager::openDb(cacheMapper(9), missing, SQLITE_OPEN_READONLY); }, missing},
        {"generation above the commit", [&] { return ImgOpenManager::openDb(cacheMapper(3), base + "/t.db"); },
         base + "/t.db"},
    };
    for (const Case& c : cases) {
        // Clears only the engine record between cases, because the same fixture instance serves
        // the whole loop.
        ImgErrorCode::clearError();
        sqlite3* db = c.open();
        EXPECT_EQ(db, nullptr) << c.name;
        EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NOT_EXIST) << c.name;
        EXPECT_EQ(record().opt1, c.recorded) << c.name;
        EXPECT_FALSE(exists(missing)) << c.name;
    }
    // The logical database name must not have been created by any case.
    EXPECT_FALSE(exists(base + "/t.db"));

    long long seq = 5;
    // On a refused lookup, the sequence output holds what the function returned, -1 here, rather
    // than staying at 5.
    EXPECT_EQ(ImgOpenManager::openDb(cacheMapper(3), base + "/t.db", seq), nullptr);
    EXPECT_EQ(seq, -1);  // the function's own answer
}

// checkExist treats "absent" as a valid answer: it returns 0 and sets both flags false. doStat,
// accessFile, openFd and openFile fail with -1 or null and errno ENOENT, and getRealPath returns
// "".
TEST_F(OpenManagerTest, AbsentFileIsAnAnswerForCheckExistButNotForStat)
{
    bool there = true, folder = true;
    EXPECT_EQ(ImgOpenManager::checkExist(cacheMapper(9), base + "/b", there, folder), 0);
    EXPECT_FALSE(there);
    EXPECT_FALSE(folder);
    struct stat st;
    // errno is zeroed before each call so any ENOENT seen must come from that call.
    errno = 0;
    EXPECT_EQ(ImgOpenManager::doStat(cacheMapper(9), base + "/b", st), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(ImgOpenManager::accessFile(cacheMapper(9), base + "/b", F_OK), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(ImgOpenManager::openFd(cacheMapper(9), base + "/b", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(ImgOpenManager::openFile(cacheMapper(9), base + "/b", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ImgOpenManager::getRealPath(cacheMapper(9), base + "/b"), "");
    // Only the database opener records a missing file.
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);
}

// If the function returns -3 without marking the file absent, every call fails before touching the
// file system. openFd hands back -3 as the sequence, and openDb creates nothing even with CREATE.
// The error record stays at IMG_ERR_NONE with uid equal to unsigned -1, and the log names the
// path.
TEST_F(OpenManagerTest, BrokenFunctionTouchesNeitherFilesNorTheRecord)
{
    TestSupport::LogTail log;
    std::string path = base + "/broken-marker";
    long long seq = 0;
    bool there = true, folder = true;
    struct stat st;
    EXPECT_EQ(ImgOpenManager::openFd(brokenMapper, path, O_RDONLY, seq), -1);
    EXPECT_EQ(seq, -3);
    EXPECT_EQ(ImgOpenManager::openFile(brokenMapper, path, "r"), nullptr);
    EXPECT_EQ(ImgOpenManager::openDb(brokenMapper, path, seq), nullptr);
    EXPECT_EQ(ImgOpenManager::openDb(brokenMapper, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), nullptr);
    EXPECT_EQ(ImgOpenManager::accessFile(brokenMapper, path, F_OK), -1);
    EXPECT_EQ(ImgOpenManager::doStat(brokenMapper, path, st), -1);
    EXPECT_EQ(ImgOpenManager::checkExist(brokenMapper, path, there, folder), -1);
    EXPECT_EQ(ImgOpenManager::getRealPath(brokenMapper, path), "");
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NONE);
    EXPECT_EQ(record().uid, static_cast<unsigned int>(-1));
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(log.contains("Error: find seqId for " + path + " failed")) << log.text();
}

TEST_F(OpenManagerTest, SystemCallFailuresRecordTheMappedPath)
{
    // The function maps to a generation that is gone by the time it is opened.
    SeqIdQueryFunc stale = [&](const std::string& p, std::string& real, bool&) {
        // Maps to a generation file that was never written, so the system call itself fails on a
        // path the function chose.
        real = p + ".12";
        return 12;
    };
    FILE* fp = ImgOpenManager::openFile(stale, base + "/gone", "r");
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NOT_EXIST);
    // opt1 holds the mapped name gone.12, not the logical gone.
    EXPECT_EQ(record().opt1, base + "/gone.12");

    ImgErrorCode::clearError();
    EXPECT_EQ(ImgOpenManager::openFd(stale, base + "/gone", O_RDONLY), -1);
    EXPECT_EQ(record().opt1, base + "/gone.12");

    ImgErrorCode::clearError();
    // openDb reports the same mapped path and does not create gone.12.
    EXPECT_EQ(ImgOpenManager::openDb(stale, base + "/gone"), nullptr);
    EXPECT_EQ(record().code, ImgErrorCode::IMG_ERR_NOT_EXIST);
    EXPECT_EQ(record().opt1, base + "/gone.12");
    EXPECT_FALSE(exists(base + "/gone.12"));

    // A folder where a database should be: SQLite refuses it.
    TestSupport::LogTail log;
    ImgErrorCode::clearError();
    // A directory named like a database; with no function the path is used as given.
    ASSERT_EQ(mkdir((base + "/folder.db").c_str(), 0755), 0);
    // SQLite refuses the folder; the record names it and an "sqlite open failed" line is logged.
    EXPECT_EQ(ImgOpenManager::openDb(nullptr, base + "/folder.db"), nullptr);
    EXPECT_EQ(record().opt1, base + "/folder.db");
    EXPECT_TRUE(log.contains("Error: sqlite open failed, err = ")) << log.text();
}

// Writes a target with a missing version database and a garbage target database, then snapshots
// the tree. The missing database gives null and IMG_ERR_NOT_EXIST. The damaged one opens but fails
// its first query with SQLITE_NOTADB. Afterward the listing must be unchanged.
TEST(OpenManagerOnTarget, CatalogueOpensReadOnlyAndTheTargetStaysAsWritten)
{
    TestSupport::TempDir repo;
    TestSupport::ImageWriter writer(repo.path());
    TestSupport::TargetLayout desc;
    desc.versionDb = TestSupport::DbFile::Missing;
    desc.targetDb = TestSupport::DbFile::Garbage;
    writer.writeTarget(desc);
    const std::vector<std::string> before = TestSupport::listTree(repo.path());

    // This test has no fixture, so the record is cleared by hand before and after.
    ImgErrorCode::clearError();
    sqlite3* db = ImgOpenManager::openDb(nullptr, VersionInfoDbPath(repo.path(), desc.id));
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(ImgErrorCode::getErrno(), ImgErrorCode::IMG_ERR_NOT_EXIST);

    // A damaged catalogue opens (SQLite reads lazily) and fails on the first read.
    db = ImgOpenManager::openDb(nullptr, TargetInfoDbPath(repo.path(), desc.id));
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "SELECT * FROM target_info;", nullptr, nullptr, nullptr), SQLITE_NOTADB);
    sqlite3_close(db);

    // Comparing the full tree listing catches any journal or new file left by the opens.
    EXPECT_EQ(TestSupport::listTree(repo.path()), before);
    ImgErrorCode::clearError();
}
