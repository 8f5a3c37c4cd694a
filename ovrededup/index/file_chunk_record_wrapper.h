#pragma once
// A chunk list as a file-chunk record holds it: n big-endian 64-bit offsets of
// chunk-index records, one after another.

class FileChunkRecordWrapper {
public:
    static const int ENTRY_SIZE = 8;

    // The number of entries; -1 for a length that is not a multiple of 8.
    static int size(int len);
    static int getChunkIndexOffset(const char* buf, int len, int i, long long& out);
};
