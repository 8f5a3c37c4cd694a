#pragma once
// Walking every record of a fixed-length index (virtual-file, chunk or bucket)
// from the first to the end offset without a reader of its kind, and loading
// one record of such an index by path. Holes of a folder index (absent or
// short parts) are passed over in whole runs and their records reported
// empty, never read.
//
//   kind          version value   record length   part size   version
//   virtual-file  1, 2            56              8 MiB       0.1, 0.2
//   chunk         1, 2            16              8 MiB       0.1, 0.2
//   chunk         3               29              8 MiB       1.0
//   bucket        1               12              0           0.1
//   bucket        2               28              0           1.0
//   bucket        3               32              0           2.0
//   bucket        4               32              0           2.1

#include <memory>
#include <string>

#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/bucket_index_adapter.h"
#include "ovrededup/index/chunk_index_adapter.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/index_version.h"
#include "ovrededup/index/virtual_file_adapter.h"

enum FileIndexItMode : int {
    FILE_INDEX_IT_WRITE = 0x04,   // data files for writing: refused
    FILE_INDEX_IT_BATCH = 0x08,   // read in batches through a 16 KiB cache
};

// The records of the current batch, read in one go.
class IterCache {
public:
    static const int BATCH_BUFFER_SIZE = 16384;

    IterCache() = default;
    IterCache(const IterCache&) = delete;
    IterCache& operator=(const IterCache&) = delete;

    // (Re)allocates the buffer; 0 or -1.
    int init(int size);
    // Moves to the next record, reading the next batch when needed; a cache
    // of one record (bufSize == recLen) reads one record at a time. index is
    // the record file of recLen-byte records.
    int getNext(bool restart, int recLen, FileIndex<std::string>& index, bool& end, bool& empty);

    // The current record's bytes; null outside the batch.
    const char* current() const;
    long long recordOffset() const { return recOffset_; }
    int bufferSize() const { return bufSize_; }

private:
    std::unique_ptr<char[]> buf_;
    int bufSize_ = 0;
    long long recOffset_ = -1;
    int unit_ = 0;
    bool hole_ = false;
    int count_ = 0;
    int index_ = 0;
};

class FileIndexIterator {
public:
    explicit FileIndexIterator(VirtualFileAdapter::IndexVersion ver);
    explicit FileIndexIterator(ChunkIndexAdapter::IndexVersion ver);
    explicit FileIndexIterator(BucketIndexAdapter::IndexVersion ver);
    ~FileIndexIterator();
    FileIndexIterator(const FileIndexIterator&) = delete;
    FileIndexIterator& operator=(const FileIndexIterator&) = delete;

    int Open(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file, int mode,
             const std::shared_ptr<ImgGuard::FileHook>& hook);
    // Reads the first record; 0 or -1.
    int Begin();
    // Reads the next record; past the end -1.
    int Next();
    bool IsEnd() const { return end_; }
    // The current record has no bytes on disk, or only zeros.
    bool IsEmpty() const { return empty_; }
    const char* DataGet() const;
    int DataLeng() const { return recLen_; }
    long long Offset() const;
    // The header's mode flags; false when not open.
    bool HasMode(char mask);
    int Close();

private:
    // The iterator for version value ver, from the row of kind's table;
    // VERSION_UNKNOWN (0 in every kind) is logged and leaves it unmade.
    void constructFor(const IndexKindInfo& kind, int ver, long long partSize);
    void construct(int recLen, long long partSize, int major, int minor);
    int step(bool restart);

    std::string path_;
    std::unique_ptr<FileIndex<std::string>> index_;
    int recLen_ = -1;
    long long partSize_ = -1;
    int major_ = -1;
    int minor_ = -1;
    bool end_ = false;
    bool empty_ = false;
    std::unique_ptr<IterCache> cache_;
};

// The raw bytes of the record at offset of a fixed-length index without
// dividers, read from the local disk; 0 or -1.
int loadIndexRecord(const std::string& indexPath, unsigned long long offset, std::string& record);
