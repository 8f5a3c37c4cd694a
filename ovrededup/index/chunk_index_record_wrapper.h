/*
 * Gives typed, position-named access to the three chunk-index record layouts, using a raw buffer
 * or a queued change in the record file. The buffer accessors pass a field position to
 * RecordFields of the version's length. The index setters pass the record offset, field position
 * and field width (4 or 8 bytes) to queueFieldSet or queueFieldAdd. Versions 01 and 02 share their
 * first 12 bytes and differ only in the last 4; version 10 is a separate 29-byte layout.
 */
#pragma once
// Field access to chunk-index records (integers big-endian).
//
//   0.1, 16 bytes: bucket id (0,4) bucket offset (4,4) ref count (8,4) modify version (12,4)
//   0.2, 16 bytes: bucket id (0,4) bucket offset (4,4) ref count (8,4) CRC-32 of 0-7 (12,4)
//   1.0, 29 bytes: mode (0,1) bucket id (1,4) bucket offset (5,4), or as a citation
//                  the cited offset (1,8); intra-cite count (9,8) direct ref count (17,8)
//                  CRC-32 of 0-8 (25,4)
//
// The index setters queue a change in the record file (write side).

#include <string>

#include "ovrededup/index/file_index.h"
#include "ovrededup/index/record_field.h"

class ChunkIndexRecordWrapperV01 {
public:
    // Versions 01 and 02 both use 16 bytes, so the length alone cannot tell them apart.
    static const int RECORD_LENGTH = 16;
    enum Pos : int { POS_BUCKET_ID = 0, POS_BUCKET_OFFSET = 4, POS_REF_COUNT = 8, POS_MOD_VER = 12 };
    using F = RecordFields<RECORD_LENGTH>;

    static int getBucketId(const char* b, int l, int& o) { return F::get(b, l, POS_BUCKET_ID, o); }
    static int getBucketOffset(const char* b, int l, int& o) { return F::get(b, l, POS_BUCKET_OFFSET, o); }
    static int getRefCount(const char* b, int l, int& o) { return F::get(b, l, POS_REF_COUNT, o); }
    // Only version 01 carries a modify version, which sits where version 02 keeps its CRC.
    static int getModVer(const char* b, int l, int& o) { return F::get(b, l, POS_MOD_VER, o); }
    static int setBucketId(char* b, int l, int v) { return F::set(b, l, POS_BUCKET_ID, v); }
    static int setBucketOffset(char* b, int l, int v) { return F::set(b, l, POS_BUCKET_OFFSET, v); }
    static int setRefCount(char* b, int l, int v) { return F::set(b, l, POS_REF_COUNT, v); }
    static int setModVer(char* b, int l, int v) { return F::set(b, l, POS_MOD_VER, v); }

    // The 4-byte width must match the int field at POS_REF_COUNT; the version 10 counterparts use
    // 8.
    static int setRefCount(FileIndex<std::string>& index, long long off, int v)
    {
        return queueFieldSet(index, off, POS_REF_COUNT, 4, v);
    }
    static int plusRefCount(FileIndex<std::string>& index, long long off, int d, bool onlyNonZero)
    {
        return queueFieldAdd(index, off, POS_REF_COUNT, 4, d, onlyNonZero);
    }
    static int setModVer(FileIndex<std::string>& index, long long off, int v)
    {
        return queueFieldSet(index, off, POS_MOD_VER, 4, v);
    }
};

class ChunkIndexRecordWrapperV02 {
public:
    static const int RECORD_LENGTH = 16;
    // Only POS_CRC differs from version 01, which is why the two layouts share their bucket and
    // reference-count accessors.
    enum Pos : int { POS_BUCKET_ID = 0, POS_BUCKET_OFFSET = 4, POS_REF_COUNT = 8, POS_CRC = 12 };
    using F = RecordFields<RECORD_LENGTH>;

    static int getBucketId(const char* b, int l, int& o) { return F::get(b, l, POS_BUCKET_ID, o); }
    static int getBucketOffset(const char* b, int l, int& o) { return F::get(b, l, POS_BUCKET_OFFSET, o); }
    static int getRefCount(const char* b, int l, int& o) { return F::get(b, l, POS_REF_COUNT, o); }
    static int setBucketId(char* b, int l, int v) { return F::set(b, l, POS_BUCKET_ID, v); }
    static int setBucketOffset(char* b, int l, int v) { return F::set(b, l, POS_BUCKET_OFFSET, v); }
    static int setRefCount(char* b, int l, int v) { return F::set(b, l, POS_REF_COUNT, v); }

    static int getCrc(const char* buf, int len, unsigned int& crc);
    static int setCrc(char* buf, int len);
    static bool checkCrc(const char* buf, int len);

    static int setRefCount(FileIndex<std::string>& index, long long off, int v)
    {
        return queueFieldSet(index, off, POS_REF_COUNT, 4, v);
    }
    static int plusRefCount(FileIndex<std::string>& index, long long off, int d, bool onlyNonZero)
    {
        return queueFieldAdd(index, off, POS_REF_COUNT, 4, d, onlyNonZero);
    }
    // The CRC travels as unsigned but the field setter takes int, so it is cast for the 4-byte
    // field at POS_CRC.
    static int setCrc(FileIndex<std::string>& index, long long off, unsigned int crc)
    {
        return queueFieldSet(index, off, POS_CRC, 4, static_cast<int>(crc));
    }
};

class ChunkIndexRecordWrapperV10 {
public:
    static const int RECORD_LENGTH = 29;
    // POS_CITE_OFFSET and POS_BUCKET_ID both start at 1. The 8-byte cited offset spans bytes 1 to
    // 8, over bucket id (1 to 4) and bucket offset (5 to 8), and the mode byte decides which
    // reading applies.
    enum Pos : int {
        POS_MODE = 0,
        POS_BUCKET_ID = 1,
        POS_BUCKET_OFFSET = 5,
        POS_CITE_OFFSET = 1,
        POS_INTRA_CITE_COUNT = 9,
        POS_DIRECT_REF_COUNT = 17,
        POS_CRC = 25,
    };
    using F = RecordFields<RECORD_LENGTH>;

    // Unlike the other getters these are defined out of line, with their own null and length
    // checks on the buffer.
    static int getMode(const char* buf, int len, unsigned char& out);
    static int setMode(char* buf, int len, unsigned char value);
    static int getBucketId(const char* b, int l, int& o) { return F::get(b, l, POS_BUCKET_ID, o); }
    static int getBucketOffset(const char* b, int l, int& o) { return F::get(b, l, POS_BUCKET_OFFSET, o); }
    // A long long output reads the 8-byte cited offset, where the int getters above read 4-byte
    // fields from the same bytes.
    static int getCiteOffset(const char* b, int l, long long& o) { return F::get(b, l, POS_CITE_OFFSET, o); }
    static int getIntraCiteCount(const char* b, int l, long long& o) { return F::get(b, l, POS_INTRA_CITE_COUNT, o); }
    static int getDirectRefCount(const char* b, int l, long long& o) { return F::get(b, l, POS_DIRECT_REF_COUNT, o); }
    static int setBucketId(char* b, int l, int v) { return F::set(b, l, POS_BUCKET_ID, v); }
    static int setBucketOffset(char* b, int l, int v) { return F::set(b, l, POS_BUCKET_OFFSET, v); }
    static int setCiteOffset(char* b, int l, long long v) { return F::set(b, l, POS_CITE_OFFSET, v); }
    static int setIntraCiteCount(char* b, int l, long long v) { return F::set(b, l, POS_INTRA_CITE_COUNT, v); }
    static int setDirectRefCount(char* b, int l, long long v) { return F::set(b, l, POS_DIRECT_REF_COUNT, v); }

    static int getCrc(const char* buf, int len, unsigned int& crc);
    static int setCrc(char* buf, int len);
    static bool checkCrc(const char* buf, int len);

    // Both counts are 8 bytes wide here, so the index setters pass width 8 with long long values,
    // unlike the 4-byte int fields of 01 and 02.
    static int setDirectRefCount(FileIndex<std::string>& index, long long off, long long v)
    {
        return queueFieldSet(index, off, POS_DIRECT_REF_COUNT, 8, v);
    }
    static int plusDirectRefCount(FileIndex<std::string>& index, long long off, long long d, bool onlyNonZero)
    {
        return queueFieldAdd(index, off, POS_DIRECT_REF_COUNT, 8, d, onlyNonZero);
    }
    static int setIntraCiteCount(FileIndex<std::string>& index, long long off, long long v)
    {
        return queueFieldSet(index, off, POS_INTRA_CITE_COUNT, 8, v);
    }
    // The intra-citation count is always added with onlyNonZero false, so callers have no way to
    // choose it.
    static int plusIntraCiteCount(FileIndex<std::string>& index, long long off, long long d)
    {
        return queueFieldAdd(index, off, POS_INTRA_CITE_COUNT, 8, d, false);
    }
};
