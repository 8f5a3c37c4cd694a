#pragma once
// The chunk size levels of content-defined chunking, chosen by file size, and
// the recognition of sparse chunks: a chunk whose original length is one of
// the levels' maximum sizes and whose checksum is the MD5 of that many zero
// bytes is restored as zeros without reading its stored bytes.
//
//   level  average   maximum   mask     file sizes
//   1      8 KiB     32 KiB    1023     below 4 GiB
//   2      32 KiB    128 KiB   4095     4 GiB to below 16 GiB
//   3      128 KiB   512 KiB   16383    16 GiB to below 64 GiB
//   4      512 KiB   2 MiB     65535    64 GiB to below 256 GiB
//   5      2 MiB     8 MiB     262143   256 GiB and more
//
// The tables are process-wide. The first check computes the sparse checksums
// once, under a lock, whichever thread comes first; the other tables are set
// before any restore runs.

#include <atomic>
#include <cstdint>

static const int CDC_NUMBER_CHUNK_SIZE = 32;

class ChunkParam {
public:
    static const int CHECKSUM_LENGTH = 16;

    ChunkParam() = delete;

    // The level of a file of that size; -1 for a negative size or none.
    static int FileSizeLv(long long fileSize);
    // Points at the four tables; returns their length, 32.
    static int ParamGet(int*& maxChunkSize, int*& avgChunkSize, int*& winMask, long long*& fileSizeRange);
    static int ParamSet(int idx, int winMask, int avgChunkSize, int maxChunkSize, long long fileSizeRange);
    // Computes the MD5 of a zero block of each level's maximum size; 0 or -1.
    static int SparseChecksumGet();
    // 1 for a maximum-size chunk of zeros, 0 otherwise, -1 when the
    // checksums cannot be computed.
    static int SparseChecksumCheck(const char* checksum, int checksumLen, int origLength);
    // The largest chunk the format holds: the maximum size of the highest
    // level in use. A chunk that declares more is damaged.
    static int LargestChunkSize();

    static int _avgChunkSize[CDC_NUMBER_CHUNK_SIZE];
    static int _maxLv;
    static std::atomic<bool> _blNeedSparseChecksum;
    static int _winMask[CDC_NUMBER_CHUNK_SIZE];
    static int _maxChunkSize[CDC_NUMBER_CHUNK_SIZE];
    static long long _fileSizeRange[CDC_NUMBER_CHUNK_SIZE];
    static unsigned char _stSparseChecksum[CDC_NUMBER_CHUNK_SIZE][CHECKSUM_LENGTH];
};
