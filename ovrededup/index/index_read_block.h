#pragma once
// The last block read from one index file, kept for the small reads after it.
//
// Index records are a few dozen bytes each and a restore reads them nearly in
// the order they were written: one positioned read of a block serves the
// records of many files. A block is read only once reads go forward one
// after the other, and it serves reads going forward only: a record read
// again, or one behind, comes from the file, as does a read that reaches past
// the bytes the file held (a file cut short, a part still growing). Records
// looked up out of order, or read back to front, still go forward for a few
// bytes each: blocks that serve little of themselves shrink, so that they
// cost little more than the read itself.

#include <memory>

class IndexReadBlock {
public:
    // Reads of more than this go to the file directly.
    static constexpr long long kMaxCachedRead = 1024;
    static constexpr long long kBlockBytes = 16 * 1024;
    // The smallest block read once blocks go unused.
    static constexpr long long kMinBlockBytes = 1024;

    // len bytes at fileOffset of fd into out, through the block. key is the
    // index offset of the file's byte 0, limit the bytes a block may span
    // from it (a part's size). 1 served, 0 not served (the caller reads
    // itself; a failed read is reported there).
    int read(int fd, char* out, long long len, long long fileOffset, long long key, long long limit);
    // Forgets the block: the file behind an offset may be another one now.
    void forget()
    {
        start_ = -1;
        valid_ = 0;
        next_ = -1;
    }
    // Forgets the block and gives its memory back.
    void release()
    {
        forget();
        block_.reset();
    }

private:
    std::unique_ptr<char[]> block_;
    long long start_ = -1;               // index offset of the block's first byte
    long long valid_ = 0;                // bytes the file held there
    long long next_ = -1;                // index offset just past the last read
    long long wantBytes_ = kBlockBytes;  // the size of the next block read
    long long served_ = 0;               // bytes the block served after its first read
};
