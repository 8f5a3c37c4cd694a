/*
 * Repeats read, write and their positional and vector forms until the whole length is moved.
 * transferFull runs the loop: it retries EINTR, stops on a return of 0, and returns -1 on an
 * error. The read functions return the count, which is short at end-of-file. The write functions
 * pass the count to allWritten, which turns a short count into false with EIO. pwritevFull
 * advances the caller's iovec array in place.
 */
#include "base/read_full.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>

namespace OVRE {
namespace Backup {

namespace {

// Calls `io(done)` for the rest of the range until it is done, the call gives
// 0 or fails; EINTR is retried. The count done, or -1 with errno.
template <typename Io>
long long transferFull(long long len, Io io)
{
    // The lambda gets done so that it can offset both the buffer and any file position.
    long long done = 0;
    while (done < len) {
        const ssize_t n = io(done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // Zero is end-of-file for a read, or no progress for a write; stopping returns the partial
        // count instead of looping forever.
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

bool allWritten(long long done, long long len)
{
    // With len 100 and done 60 the result is false with EIO; a done of -1 keeps the errno of the
    // failing call.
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
        // Asks for the rest: with len 10 and a first read of 4, the next call reads 6 bytes at
        // out+4.
        return ::read(fd, out + done, static_cast<size_t>(len - done));
    });
}

long long preadFull(int fd, void* buf, long long len, long long offset)
{
    char* out = static_cast<char*>(buf);
    return transferFull(len, [&](long long done) {
        // The position follows the buffer, and pread leaves the descriptor's own offset untouched.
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

bool pwritevFull(int fd, struct iovec* iov, int count, long long offset)
{
    // The sum of all pieces is the length transferFull must reach.
    long long len = 0;
    for (int i = 0; i < count; ++i) {
        len += static_cast<long long>(iov[i].iov_len);
    }
    // The index of the first piece not yet fully written.
    int first = 0;
    long long skipped = 0;  // the bytes of iov[0, first)
    return allWritten(transferFull(len, [&](long long done) -> ssize_t {
                          // Past what an earlier call wrote: whole pieces, then part of one.
                          while (first < count && skipped + static_cast<long long>(iov[first].iov_len) <= done) {
                              skipped += static_cast<long long>(iov[first].iov_len);
                              ++first;
                          }
                          // With pieces of 4 and 6 and done 7, the loop skips piece 0 (skipped 4),
                          // then piece 1 starts 3 bytes in with 3 left.
                          if (first < count && done > skipped) {
                              const size_t cut = static_cast<size_t>(done - skipped);
                              iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + cut;
                              iov[first].iov_len -= cut;
                              // The trimmed piece now begins exactly at done.
                              skipped = done;
                          }
                          // At most IOV_MAX pieces go per call; the short count brings the rest on
                          // later calls.
                          return ::pwritev(fd, iov + first, std::min(count - first, IOV_MAX),
                                           static_cast<off_t>(offset + done));
                      }),
                      len);
}

}  // namespace Backup
}  // namespace OVRE
