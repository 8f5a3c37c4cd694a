#pragma once
// Field access to bucket-index records (integers big-endian).
//
//   0.1, 12 bytes: write length (0,4) bucket offset (4,4) modify version (8,4)
//   1.0, 28 bytes: write length (0,4) bucket offset (4,4) chunk length (8,4) checksum (12,16)
//   2.0 and 2.1, 32 bytes: as 1.0, then the CRC-32 of bytes 0-27 (28,4)
//
// The index setters queue a change in the record file (write side).

#include <string>

#include "ovrededup/index/file_index.h"
#include "ovrededup/index/record_field.h"

template <int RecordLen>
class BucketIndexRecordFields {
public:
    static const int RECORD_LENGTH = RecordLen;
    enum Pos : int { POS_WRITE_LENG = 0, POS_BUCKET_OFFSET = 4 };
    using F = RecordFields<RecordLen>;

    static int getWriteLeng(const char* b, int l, int& o) { return F::get(b, l, POS_WRITE_LENG, o); }
    static int getBucketOffset(const char* b, int l, int& o) { return F::get(b, l, POS_BUCKET_OFFSET, o); }
    static int setWriteLeng(char* b, int l, int v) { return F::set(b, l, POS_WRITE_LENG, v); }
    static int setBucketOffset(char* b, int l, int v) { return F::set(b, l, POS_BUCKET_OFFSET, v); }
    static int setWriteLeng(FileIndex<std::string>& index, long long off, int v)
    {
        return queueFieldSet(index, off, POS_WRITE_LENG, 4, v);
    }
    static int setBucketOffset(FileIndex<std::string>& index, long long off, int v)
    {
        return queueFieldSet(index, off, POS_BUCKET_OFFSET, 4, v);
    }
};

class BucketIndexRecordWrapperV01 : public BucketIndexRecordFields<12> {
public:
    static const int POS_MOD_VER = 8;
    static int getModVer(const char* b, int l, int& o) { return F::get(b, l, POS_MOD_VER, o); }
    static int setModVer(char* b, int l, int v) { return F::set(b, l, POS_MOD_VER, v); }
};

// The chunk length and checksum of the 1.0 layout and its successors.
template <int RecordLen>
class BucketIndexChecksumFields : public BucketIndexRecordFields<RecordLen> {
public:
    static const int POS_CHUNK_LENG = 8;
    static const int POS_CHECKSUM = 12;
    static const int CHECKSUM_LENGTH = 16;
    using F = RecordFields<RecordLen>;

    static int getChunkLeng(const char* b, int l, int& o) { return F::get(b, l, POS_CHUNK_LENG, o); }
    static int setChunkLeng(char* b, int l, int v) { return F::set(b, l, POS_CHUNK_LENG, v); }
    static int getChecksum(const char* buf, int len, std::string& out);
    static int setChecksum(char* buf, int len, const char* sum, int sumLen);
};

class BucketIndexRecordWrapperV10 : public BucketIndexChecksumFields<28> {
};

class BucketIndexRecordWrapperV20 : public BucketIndexChecksumFields<32> {
public:
    static const int POS_CRC = 28;

    static int getCrc(const char* buf, int len, unsigned int& crc);
    static int setCrc(char* buf, int len);
    static bool checkCrc(const char* buf, int len);
    static int setCrc(FileIndex<std::string>& index, long long off, unsigned int crc)
    {
        return queueFieldSet(index, off, POS_CRC, 4, static_cast<int>(crc));
    }
    // The CRC the record would carry with another bucket offset.
    static int getCrcAfterCompact(const char* buf, int len, int newBucketOffset, unsigned int& crc);
};

// 2.1 differs from 2.0 only in what the bucket reader makes of it.
class BucketIndexRecordWrapperV21 : public BucketIndexRecordWrapperV20 {
};
