#pragma once
// Where the index fuzz targets ask their reader: the first records of both
// record grids (with and without divider) of a record length, the end of
// what the input holds, and offsets no record can have (negative, off the
// grid, far past any end); and the walk of a fixed-length index with the
// iterator, one record at a time and in batches.

#include <climits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "ovrededup/index/file_index_iterator.h"

namespace Fuzz {

inline std::vector<long long> probeOffsets(long long recordLen, size_t inputSize)
{
    const int kRecords = 40;
    std::vector<long long> out = {-1, 0, 63, 65, LLONG_MAX, LLONG_MAX - 3, 1LL << 40,
                                  static_cast<long long>(inputSize)};
    for (long long divider : {0LL, 4LL}) {
        for (long long k = 0; k < kRecords; ++k) {
            out.push_back(64 + divider + k * (recordLen + divider));
        }
    }
    return out;
}

template <typename Version>
void walkIterator(const ImgGuard::IndexFile& file, Version ver, const char* what)
{
    const Scratch& s = Scratch::get();
    for (int mode : {0, static_cast<int>(FILE_INDEX_IT_BATCH)}) {
        FileIndexIterator it(ver);
        int ret = it.Open(s.repo(), s.target(), file, mode, nullptr);
        expectOnlyDamage(ret, what);
        if (ret != 0) {
            continue;
        }
        int steps = 0;
        for (ret = it.Begin(); ret == 0 && !it.IsEnd() && steps < 512; ret = it.Next(), ++steps) {
            if (!it.IsEmpty() && !it.DataGet()) {
                fail(std::string(what) + ": a record without bytes");
            }
        }
        expectOnlyDamage(ret, what);
    }
}

}  // namespace Fuzz
