/*
 * Writes log lines to one lazily opened stream that all threads share under a mutex, and also
 * supplies printf-style string formatting, the log path lookup and a printable filter. Each line
 * gets a local timestamp, the formatted text and a newline, and is flushed and synced before the
 * lock is released. errno is restored after every step, so logging leaves the caller's errno as it
 * was.
 */
#include "base/filelog.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unistd.h>

#include "base/path/path_util.h"

namespace {

std::mutex gLogLock;
FILE* _filelog_fp = nullptr;

// Opens the stream on the first line that finds a destination; it then stays open.
bool ensureStream()
{
    // Once the stream is open, the destination is never read again. If opening fails, the next
    // line tries again.
    if (_filelog_fp) {
        return true;
    }
    const std::string dest = OVRE::Backup::Path::getLogPath();
    if (dest.empty()) {
        return false;
    }
    if (dest == "stderr") {
        _filelog_fp = stderr;
        return true;
    }
    _filelog_fp = fopen(dest.c_str(), "a+");
    return _filelog_fp != nullptr;
}

}  // namespace

void vfilelog(int /*level*/, const char* format, va_list args)
{
    if (!format) {
        return;
    }
    // "%m" must name the caller's errno, not one left by opening the log.
    const int callerErrno = errno;
    std::lock_guard<std::mutex> guard(gLogLock);
    if (!ensureStream()) {
        errno = callerErrno;
        return;
    }
    char stamp[32];
    time_t now = time(nullptr);
    struct tm local;
    // When the time cannot be converted, the line is written without a stamp.
    if (localtime_r(&now, &local) && strftime(stamp, sizeof(stamp), "%Y-%m-%dT%H:%M:%S ", &local) > 0) {
        fputs(stamp, _filelog_fp);
    }
    errno = callerErrno;
    vfprintf(_filelog_fp, format, args);
    fputc('\n', _filelog_fp);
    fflush(_filelog_fp);
    // Each line is synced to disk before the call returns, at the cost of one sync per line.
    fsync(fileno(_filelog_fp));
    errno = callerErrno;
}

void filelogOpenNow()
{
    const int callerErrno = errno;
    std::lock_guard<std::mutex> guard(gLogLock);
    ensureStream();
    errno = callerErrno;
}

void filelog(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfilelog(level, format, args);
    va_end(args);
}

namespace OVRE {
namespace Backup {

std::string vstringf(const char* format, va_list args)
{
    char small[128];
    va_list first;
    va_copy(first, args);
    // The first pass formats into a 128-byte stack buffer. A va_list cannot be reused, so each
    // pass formats from its own copy.
    int len = vsnprintf(small, sizeof(small), format, first);
    va_end(first);
    if (len < 0) {
        return std::string();
    }
    if (len < static_cast<int>(sizeof(small))) {
        return std::string(small, static_cast<size_t>(len));
    }
    // For example, a 200-character result returns 200 from the first pass. The buffer is sized 201
    // for the terminator, then resized back to 200.
    std::string out(static_cast<size_t>(len) + 1, '\0');
    va_list second;
    va_copy(second, args);
    int written = vsnprintf(&out[0], out.size(), format, second);
    va_end(second);
    out.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return out;
}

std::string stringf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vstringf(format, args);
    va_end(args);
    return out;
}

std::string Path::getLogPath()
{
    // A variable that is set but empty is returned as is, and ensureStream treats an empty
    // destination as no log.
    if (const char* env = getenv("OVRE_LOGFILE")) {
        return env;
    }
    return join(dirname(getBinPath()), "Varnel.log");
}

std::string printable(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        // The cast to unsigned char keeps isprint defined for bytes whose char value is negative.
        if (!isprint(static_cast<unsigned char>(c))) {
            c = '?';
        }
    }
    return out;
}

}  // namespace Backup
}  // namespace OVRE
