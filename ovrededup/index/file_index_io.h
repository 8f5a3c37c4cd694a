#pragma once
// I/O of an index file. An index is either one file or a folder of part files
// {n}.idx; part n at or above 4096 lies below layer folders named by the
// base-1024 digits of n / 4096, most significant first:
//
//   part 0        -> 0.idx
//   part 4095     -> 4095.idx
//   part 4096     -> 1/4096.idx
//   part 4194304  -> 1/0/4194304.idx

#include <string>

static const std::string STR_SUB_INDEX_TAIL = ".idx";

class FileSubIndexIO {
public:
    // The path of part `id` below `folder`; empty for a negative id or an empty folder.
    static std::string getSubIndexPath(const std::string& folder, long long id);
};
