#include "base/read_full.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace OVRE {
namespace Backup {

namespace {

// Calls `io(done)` for the rest of the range until it is done, the call gives
// 0 or fails; EINTR is retried. The count done, or -1 with errno.
template <typename Io>
long long transferFull(long long len, Io io)
{
    long long done = 0;
    while (done < len) {
        const ssize_t n = io(done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

bool allWritten(long long done, long long len)
{
    if (done == len) {
        return true;
    }
    if (done >= 0) {
        errno = EIO;
    }
    return false;
}

}  // namespace

long long readFull(int fd, void* buf, long long len)
{
    char* out = static_cast<char*>(buf);
    return transferFull(len, [&](long long done) {
        return ::read(fd, out + done, static_cast<size_t>(len - done));
    });
}

long long preadFull(int fd, void* buf, long long len, long long offset)
{
    char* out = static_cast<char*>(buf);
    return transferFull(len, [&](long long done) {
        return ::pread(fd, out + done, static_cast<size_t>(len - done), static_cast<off_t>(offset + done));
    });
}

bool writeFull(int fd, const void* buf, long long len)
{
    const char* in = static_cast<const char*>(buf);
    return allWritten(transferFull(len, [&](long long done) {
                          return ::write(fd, in + done, static_cast<size_t>(len - done));
                      }),
                      len);
}

bool pwriteFull(int fd, const void* buf, long long len, long long offset)
{
    const char* in = static_cast<const char*>(buf);
    return allWritten(transferFull(len, [&](long long done) {
                          return ::pwrite(fd, in + done, static_cast<size_t>(len - done),
                                          static_cast<off_t>(offset + done));
                      }),
                      len);
}

}  // namespace Backup
}  // namespace OVRE
