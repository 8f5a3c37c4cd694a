#pragma once
// The file type in an entry's stored mode (the st_mode bits under
// 0170000), and which of them an entry of a version can have.

#include <cstdint>

namespace EntryMode {

constexpr int64_t kTypeMask = 0170000;
constexpr int64_t kRegular = 0100000;
constexpr int64_t kFolder = 0040000;
constexpr int64_t kLink = 0120000;
constexpr int64_t kPipe = 0010000;
constexpr int64_t kCharDevice = 0020000;
constexpr int64_t kBlockDevice = 0060000;
constexpr int64_t kSocket = 0140000;

// Whether the mode's type is one a file system gives an entry; a row with any
// other (0, 0170000) was never written by a backup.
constexpr bool hasEntryType(int64_t mode)
{
    switch (mode & kTypeMask) {
    case kRegular:
    case kFolder:
    case kLink:
    case kPipe:
    case kCharDevice:
    case kBlockDevice:
    case kSocket:
        return true;
    default:
        return false;
    }
}

}  // namespace EntryMode
