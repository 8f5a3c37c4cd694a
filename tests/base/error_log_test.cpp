/*
 * Checks the error and logging helpers. setError replaces code, message and path together, and
 * errno values map to error codes through the file-I/O and stat tables for the local and
 * destination sides. Also covered: stringf at short and long lengths, the porting layer's error
 * record, and the file log. The log destination comes from OVRE_LOGFILE and the stream opens once
 * per process, so each log test runs its body in a child forked by inChild, then reads what the
 * child wrote. The log tests also require that logging leaves the caller's errno as it was.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "base/error_code.h"
#include "base/filelog.h"
#include "base/logging.h"
#include "base/ovre_sdk_porting/klibc_error.h"
#include "base/path/path_util.h"
#include "support/file_util.h"
#include "support/temp_dir.h"

using namespace OVRE::Backup;

TEST(LastError, LastCallWinsForAllThreeFields)
{
    // ERR_NOT_EXIST must equal 2003.
    setError(ERR_NOT_EXIST, "m", "/p");
    EXPECT_EQ(getError(), 2003);
    EXPECT_EQ(getErrorMsg(), "m");
    EXPECT_EQ(getErrorPath(), "/p");
    // Setting only a code also clears the message and path left by the previous call.
    setError(ERR_CANCEL);
    EXPECT_EQ(getError(), ERR_CANCEL);
    EXPECT_EQ(getErrorMsg(), "");
    EXPECT_EQ(getErrorPath(), "");
}

TEST(LastError, ErrnoConversionTables)
{
    // Columns: errno value, file-I/O code for local and destination, then stat code for local and
    // destination. ENOENT gives 1003 locally and 2003 at the destination in both tables, while
    // EPERM gives 1000/2000 for I/O but 1 for stat. 0 and EBUSY give 1 in every column.
    struct Row { int err; int ioLocal, ioDest, statLocal, statDest; };
    const Row rows[] = {
        {EPERM, 1000, 2000, 1, 1},      {EROFS, 1000, 2000, 1, 1},
        {EACCES, 1000, 2000, 1000, 2000}, {ENOENT, 1003, 2003, 1003, 2003},
        {ENOTDIR, 1005, 2005, 1005, 2005}, {EISDIR, 1004, 2004, 1, 1},
        {ENOSPC, 1001, 2001, 1, 1},     {EDQUOT, 1002, 2002, 1, 1},
        {EINTR, 4, 4, 1, 1},            {EINVAL, 3, 3, 1, 1},
        {EFBIG, 6, 6, 1, 1},            {EOVERFLOW, 6, 6, 6, 6},
        {ENAMETOOLONG, 7, 7, 7, 7},     {EFAULT, 1, 1, 7, 7},
        {ELOOP, 1, 1, 7, 7},            {0, 1, 1, 1, 1},
        {EBUSY, 1, 1, 1, 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(getErrorCodeByLibcFileIo(r.err, true), r.ioLocal) << r.err;
        EXPECT_EQ(getErrorCodeByLibcFileIo(r.err, false), r.ioDest) << r.err;
        EXPECT_EQ(getErrorCodeByLibcStat(r.err, true), r.statLocal) << r.err;
        EXPECT_EQ(getErrorCodeByLibcStat(r.err, false), r.statDest) << r.err;
    }
}

TEST(Stringf, ShortAndLongTexts)
{
    EXPECT_EQ(stringf("%d-%s", 7, "x"), "7-x");
    // Lengths on either side of 128 and one far beyond it must all come back whole.
    std::string t127(127, 'a'), t128(128, 'b'), t5000(5000, 'c');
    EXPECT_EQ(stringf("%s", t127.c_str()), t127);
    EXPECT_EQ(stringf("%s", t128.c_str()), t128);
    EXPECT_EQ(stringf("%s", t5000.c_str()), t5000);
}

TEST(PortingError, StoresCodeFileAndLine)
{
    // The getters return the code, file and line from the last call.
    KLIBCErrSetEx(42, "file.c", 9);
    EXPECT_EQ(KLIBCErrGet(), 42);
    EXPECT_STREQ(KLIBCErrorGetFile(), "file.c");
    EXPECT_EQ(KLIBCErrorGetLine(), 9);
}

namespace {

// The log stream opens once per process, so each destination is tried in a child.
int inChild(const std::function<void()>& body)
{
    // The child runs the body, then calls _exit(0), which skips gtest's teardown and atexit
    // handlers; a body may call _exit itself with its own status.
    pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    // The raw wait status is returned; callers compare it with 0 or read it with WEXITSTATUS.
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

TEST(FileLog, LinesCarryLocalTimeStampAndOneNewline)
{
    TestSupport::TempDir dir;
    std::string log = dir.path() + "/x.log";
    int status = inChild([&] {
        // The variable is set only in the child, so the parent's environment is unchanged.
        setenv("OVRE_LOGFILE", log.c_str(), 1);
        // The first line opens the log; errno must still be the caller's.
        errno = ENOENT;
        // %m expands to the text for the current errno, here "No such file or directory" for
        // ENOENT, which line1 expects.
        OVRE_LOG_ERR("open %s failed, %m", "/a");
        if (errno != ENOENT) {
            // Exit code 3 tells the parent that opening the log changed errno.
            _exit(3);
        }
        filelog(7, "plain");
    });
    EXPECT_EQ(status, 0) << "errno changed by logging";
    std::string text = TestSupport::readFileBytes(log);
    // An error line carries a local timestamp, the pid in parentheses, the level, the source file
    // and line, the message and exactly one newline.
    std::regex line1(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d \(\d+\) \[err\] tests/base/error_log_test\.cpp:\d+ open /a failed, No such file or directory\n)");
    EXPECT_TRUE(std::regex_search(text, line1)) << text;
    // A filelog line has only the timestamp and the text, with no pid, level or source.
    std::regex line2(R"(\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d plain\n$)");
    EXPECT_TRUE(std::regex_search(text, line2)) << text;
}

TEST(FileLog, EmptyDestinationWritesNothingAndIsAskedAgain)
{
    TestSupport::TempDir dir;
    std::string log = dir.path() + "/later.log";
    inChild([&] {
        // With an empty destination the line is dropped, and the variable is read again on the
        // next call.
        setenv("OVRE_LOGFILE", "", 1);
        filelog(3, "lost");
        setenv("OVRE_LOGFILE", log.c_str(), 1);
        filelog(3, "kept");
    });
    std::string text = TestSupport::readFileBytes(log);
    EXPECT_EQ(text.find("lost"), std::string::npos);
    EXPECT_NE(text.find("kept"), std::string::npos);
}

TEST(FileLog, UnwritableFolderIsSilentAndRetried)
{
    TestSupport::TempDir dir;
    std::string log = dir.path() + "/missing/x.log";
    int status = inChild([&] {
        setenv("OVRE_LOGFILE", log.c_str(), 1);
        // The folder does not exist yet, so this line is lost without a failure; after mkdir the
        // next call opens the log.
        filelog(3, "first");
        mkdir((dir.path() + "/missing").c_str(), 0755);
        filelog(3, "second");
    });
    EXPECT_EQ(status, 0);
    std::string text = TestSupport::readFileBytes(log);
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("second"), std::string::npos);
}

TEST(FileLog, LoggingKeepsTheCallersErrno)
{
    // Callers log a failure and then return it through errno.
    TestSupport::TempDir dir;
    std::string log = dir.path() + "/x.log";
    int status = inChild([&] {
        setenv("OVRE_LOGFILE", (dir.path() + "/missing/x.log").c_str(), 1);
        errno = EACCES;
        // Even when the log cannot be opened, errno must still be EACCES afterwards.
        OVRE_LOG_ERR("lost, %m");  // the log cannot be opened
        int afterLost = errno;
        setenv("OVRE_LOGFILE", log.c_str(), 1);
        errno = ENOENT;
        OVRE_LOG_ERR("kept, %m");
        // The child exits 0 only if both errno values survived their log calls.
        _exit(afterLost == EACCES && errno == ENOENT ? 0 : 1);
    });
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(TestSupport::readFileBytes(log).find("kept, No such file or directory\n"), std::string::npos);
}

TEST(FileLog, StderrAndDefaultDestinations)
{
    TestSupport::TempDir dir;
    std::string errFile = dir.path() + "/stderr.txt";
    inChild([&] {
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // fd 2 now points at the file, so the "stderr" destination writes there.
        dup2(fd, 2);
        setenv("OVRE_LOGFILE", "stderr", 1);
        filelog(3, "to stderr");
    });
    EXPECT_NE(TestSupport::readFileBytes(errFile).find("to stderr\n"), std::string::npos);

    inChild([&] {
        unsetenv("OVRE_LOGFILE");
        // With OVRE_LOGFILE unset, the log is Varnel.log in the binary's folder.
        _exit(Path::getLogPath() == Path::join(Path::dirname(Path::getBinPath()), "Varnel.log") ? 0 : 1);
    });
    int status = inChild([&] {
        unsetenv("OVRE_LOGFILE");
        _exit(Path::getLogPath() == Path::join(Path::dirname(Path::getBinPath()), "Varnel.log") ? 0 : 1);
    });
    // WEXITSTATUS pulls the child's exit code out of the raw status.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
