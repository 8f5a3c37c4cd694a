#pragma once
// The integrity guard names every file of a target by a typed key instead of a
// path: a file kind, a name and an index. The guard databases and the cloud
// upload log store keys in their text form
//
//   "<" type "|" idx "|" name ">"      e.g. <3|-777|>, <4|12|5>
//
// type and idx in decimal; the name is written unchanged and may itself hold
// "|", "<" or ">", so a reader takes everything after the second bar.

#include <cstdint>
#include <string>

namespace ImgGuard {

enum FileType : int32_t {
    FILE_TYPE_NONE = 0,
    FILE_TYPE_TARGET_FILE = 1,   // name: path relative to the target folder, idx -1
    FILE_TYPE_VERSION_LIST = 2,  // name: share-folder name, idx: version id
    FILE_TYPE_VIRTUAL_FILE = 3,  // idx: index part, or WHOLE_INDEX
    FILE_TYPE_FILE_CHUNK = 4,    // name: file-chunk index number, idx: index part
    FILE_TYPE_CHUNK_INDEX = 5,   // idx: index part
    FILE_TYPE_BUCKET_INDEX = 6,  // idx: bucket id
    FILE_TYPE_BUCKET_FILE = 7,   // idx: bucket id
    FILE_TYPE_POOL_FILE = 8,     // idx: pool file id
    FILE_TYPE_OTHER = 9,         // counted in size totals; has no path
    FILE_TYPE_VERSION_LOG = 10,  // idx: version id
};

// The idx that names an index file as a whole rather than one of its parts.
constexpr long long WHOLE_INDEX = -777;

struct FileKey {
    FileType type = FILE_TYPE_NONE;
    std::string name;
    long long idx = 0;

    FileKey() = default;
    FileKey(FileType t, std::string n, long long i) : type(t), name(std::move(n)), idx(i) {}

    // By type, then idx, then name byte by byte (a prefix first).
    bool operator<(const FileKey& other) const;
    bool operator==(const FileKey& other) const;
    bool operator!=(const FileKey& other) const { return !(*this == other); }

    std::string toString() const;
    // False, with the key untouched, unless the text has the form above.
    bool fromString(const std::string& text);
};

}  // namespace ImgGuard
