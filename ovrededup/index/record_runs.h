#pragma once
// Reading a list of records of one fixed-length index with few reads: offsets
// that lie one record apart form a run, read in one go into a buffer that
// holds the whole list. An index whose records are longer than the reader's
// version (a newer one) has no runs: each record is read on its own.

#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/file_index.h"

// What a run that reaches past the end of the index gives.
enum class RunPastEnd {
    Damage,  // error 8 at the run's first offset, and -1
    PassOn,  // the record file's own result (-2 at the end), for the caller to stop on
};

// Whether `next` lies one record after `prev`. Offsets come from records that
// may be hostile: their difference is computed without overflow.
inline bool followsInRun(long long prev, long long next, int recordLen)
{
    long long diff = 0;
    return !__builtin_sub_overflow(next, prev, &diff) && diff == recordLen;
}

// readOne(offset) reads and decodes a record on its own, decode(offset, bytes)
// one read in a run; both give 0 or -1 and log their own failure.
// damage(offset, what) records damage found at an offset.
template <typename ReadOne, typename Decode, typename Damage>
int readRecordRuns(FileIndex<std::string>& index, const std::vector<long long>& offsets, int recordLen,
                   RunPastEnd pastEnd, ReadOne readOne, Decode decode, Damage damage)
{
    if (index.getFixLength() != recordLen) {
        for (long long off : offsets) {
            if (readOne(off) != 0) {
                return -1;
            }
        }
        return 0;
    }
    const size_t bufLen = offsets.size() * static_cast<size_t>(recordLen);
    std::unique_ptr<char[]> buf(new (std::nothrow) char[bufLen]());
    if (!buf) {
        errno = ENOMEM;
        IMGERR(1, "Error: malloc internal buffer failed[%d]", static_cast<int>(bufLen));
        return -1;
    }
    size_t i = 0;
    while (i < offsets.size()) {
        size_t count = 1;
        while (i + count < offsets.size() && followsInRun(offsets[i + count - 1], offsets[i + count], recordLen)) {
            ++count;
        }
        const long long first = offsets[i];
        if (first >= index.firstRecordOffset() && !index.isRecordBoundary(first)) {
            damage(first, "offset off the record grid");
            IMGERR(0, "Error: preparing %lld failed", first);
            return -1;
        }
        long long length = 0;
        int ret = index.PrepareMultiRecord(first, static_cast<int>(count), length);
        if (ret < 0) {
            if (pastEnd == RunPastEnd::Damage && ret == -2) {
                damage(first, "offset past the end of the index");
            }
            IMGERR(0, "Error: preparing %lld failed", first);
            return pastEnd == RunPastEnd::Damage ? -1 : ret;
        }
        if (length > static_cast<long long>(bufLen)) {
            IMGERR(0, "BUG: buffer size too small[%lld][%lld]", static_cast<long long>(bufLen), length);
            return -1;
        }
        long long left = 0;
        if (index.Read(buf.get(), length, left) != length) {
            IMGERR(0, "Error: reading on %lld with size %lld failed", first, static_cast<long long>(length));
            return -1;
        }
        for (size_t k = 0; k < count; ++k) {
            if (decode(offsets[i + k], buf.get() + k * recordLen) != 0) {
                return -1;
            }
        }
        i += count;
    }
    return 0;
}

// Fills a fresh record through read(record) and appends it to out when read
// gives 0: 0, or -1.
template <typename Record, typename Read>
int appendRecord(std::vector<Record>& out, Read read)
{
    Record record;
    if (read(record) != 0) {
        return -1;
    }
    out.push_back(record);
    return 0;
}

// How a list read begins: a list of one is read on its own through
// readSingle(offset, record) and appended (no run buffer), an empty list gives
// 0; a longer one needs opened() and then readMany(), which appends the rest.
template <typename Record, typename ReadSingle, typename Opened, typename ReadMany>
int readRecordList(const std::vector<long long>& offsets, std::vector<Record>& out, ReadSingle readSingle,
                   Opened opened, ReadMany readMany)
{
    if (offsets.size() == 1) {
        return appendRecord(out, [&](Record& record) { return readSingle(offsets[0], record); });
    }
    if (offsets.empty()) {
        return 0;
    }
    if (!opened()) {
        return -1;
    }
    return readMany();
}
