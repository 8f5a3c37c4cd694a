#pragma once
// Bounds-checked access to the big-endian fields of one record buffer, shared
// by the record wrappers of every index kind. Each checks, in order: a null
// buffer, a buffer whose length is not the record length, a field that does
// not fit. The output is left unchanged on failure.

#include <initializer_list>
#include <string>
#include <utility>

#include "ovrededup/index/file_index.h"

int get32_function(const char* buf, int bufLen, int recordLen, int pos, int& out);
int get64_function(const char* buf, int bufLen, int recordLen, int pos, long long& out);
int set32_function(char* buf, int bufLen, int recordLen, int pos, int value);
int set64_function(char* buf, int bufLen, int recordLen, int pos, long long value);

// The CRC-32 of the byte ranges [first, second) of a record, as one running sum.
unsigned int recordRangesCrc(const char* buf, std::initializer_list<std::pair<int, int>> ranges);

// The CRC members of a layout whose CRC-32 at crcPos covers `ranges`.
// "Invalid input parameters" for a null buffer or a wrong length.
int recordGetCrc(const char* buf, int len, int recordLen, std::initializer_list<std::pair<int, int>> ranges,
                 unsigned int& crc);
// Stores the CRC; a failed store logs failMessage after it.
int recordSetCrc(char* buf, int len, int recordLen, int crcPos, std::initializer_list<std::pair<int, int>> ranges,
                 const char* failMessage);
// True when the stored CRC equals the computed one.
bool recordCheckCrc(const char* buf, int len, int recordLen, int crcPos,
                    std::initializer_list<std::pair<int, int>> ranges);

// Queues a set, or an add (onlyNonZero: only to a non-zero value), of one field.
inline int queueFieldSet(FileIndex<std::string>& index, long long off, int pos, int width, long long value)
{
    return index.Update(off, pos, width, value, FILE_INDEX_UPDATE_SET);
}
inline int queueFieldAdd(FileIndex<std::string>& index, long long off, int pos, int width, long long delta,
                         bool onlyNonZero)
{
    return index.Update(off, pos, width, delta, onlyNonZero ? FILE_INDEX_UPDATE_ADD_NONZERO : FILE_INDEX_UPDATE_ADD);
}

// The fields of one record layout of RecordLen bytes.
template <int RecordLen>
struct RecordFields {
    static const int LENGTH = RecordLen;

    static int get(const char* buf, int len, int pos, int& out) { return get32_function(buf, len, RecordLen, pos, out); }
    static int get(const char* buf, int len, int pos, long long& out)
    {
        return get64_function(buf, len, RecordLen, pos, out);
    }
    // Owner ids: whatever was read, 0 after a failure.
    static int get(const char* buf, int len, int pos, unsigned int& out)
    {
        int value = 0;
        int ret = get32_function(buf, len, RecordLen, pos, value);
        out = static_cast<unsigned int>(value);
        return ret;
    }
    static int set(char* buf, int len, int pos, int value) { return set32_function(buf, len, RecordLen, pos, value); }
    static int set(char* buf, int len, int pos, long long value)
    {
        return set64_function(buf, len, RecordLen, pos, value);
    }
};
