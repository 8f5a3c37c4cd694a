#pragma once
// One entry of a folder listing, read from a file-list row. A new record is
// all zero and empty.

#include <cstdint>
#include <string>

struct BROWSE_INFO {
    enum Type : int32_t {
        TYPE_OTHER = 0,
        TYPE_FILE = 1,
        TYPE_DIR = 2,
        TYPE_LINK = 4,
    };

    std::string name;           // file_name, byte for byte
    int64_t mtime_sec = 0;
    int32_t mtime_nsec = 0;     // 0 for an inconsistent entry
    int64_t chtime_sec = 0;
    int32_t chtime_nsec = 0;
    int64_t size = 0;
    int32_t type = TYPE_OTHER;  // from mode & 0xF000
    bool inconsistent = false;  // the row's mtime_nsec was -777
    // Another row stands for the same path: a listing of a whole folder tells
    // it by a name it holds twice, a page, a filtered listing and a stat by a
    // name id two rows hold.
    bool listedTwice = false;
    // The row's mode is none an entry has (out of range, or a type no file
    // system gives): listed as a damaged entry of its folder.
    bool noEntryMode = false;

    // What a listing marks as damaged.
    bool damaged() const { return inconsistent || listedTwice || noEntryMode; }

    // 0x8000 a regular file, 0x4000 a folder, 0xA000 a link, anything else other.
    static int32_t typeFromMode(int64_t mode);
};
