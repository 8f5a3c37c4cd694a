/*
 * Keeps calling read on the unfilled tail of buf, advancing by each partial count, because one
 * read may return fewer bytes than asked.
 */
#include "ovrededup/restore/read_full.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

long long readFull(int fd, char* buf, long long len)
{
    long long done = 0;
    while (done < len) {
        ssize_t n = ::read(fd, buf + done, static_cast<size_t>(len - done));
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
