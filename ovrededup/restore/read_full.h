#pragma once
// The one read loop of the pool readers.

// Up to len bytes from fd into buf, repeating reads cut by a signal: the count
// read, short only at the end of the file, or -1 with errno set.
long long readFull(int fd, char* buf, long long len);
