#pragma once
// The one home of the read-fully and write-fully loops: each repeats calls cut
// short by a signal or by a pipe or socket that hands over less at a time.

struct iovec;

namespace OVRE {
namespace Backup {

// Up to len bytes from fd into buf: the count read, short only at the end of
// the file, or -1 with errno set.
long long readFull(int fd, void* buf, long long len);

// The same from `offset` on, leaving the file position alone.
long long preadFull(int fd, void* buf, long long len, long long offset);

// All len bytes of buf to fd (at `offset` for pwriteFull): true, or false with
// errno set; a write that makes no progress fails with EIO instead of spinning.
bool writeFull(int fd, const void* buf, long long len);
bool pwriteFull(int fd, const void* buf, long long len, long long offset);
// The pieces of iov, one after the other, at `offset`; iov is used up (its
// entries move past what was written). true, or false with errno set.
bool pwritevFull(int fd, struct iovec* iov, int count, long long offset);

}  // namespace Backup
}  // namespace OVRE
