#pragma once
// The reader of one bucket index, Pool/{a}/{b}/{c}.index: always one file, one
// fixed-length record per chunk entry of the bucket's data file. Its header
// gives, for the whole bucket, the image version id (byte 37: whose data key
// encrypted the chunks) and the compression type (byte 41).
//
//   offset width  0.1 (12)         1.0 (28)          2.0 and 2.1 (32)
//   0      4      write length     write length      write length
//   4      4      bucket offset    bucket offset     bucket offset
//   8      4      modify version   original length   original length
//   12     16     -                checksum          checksum
//   28     4      -                -                 CRC-32 of bytes 0-27
//
// A 0.1 entry in the data file takes 16 bytes more than its write length (the
// checksum ahead of the bytes), a 2.1 entry 4 more when the header has mode
// flag 0x02, the others exactly their write length.

#include <memory>
#include <string>
#include <vector>

#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/index_adapter_base.h"

// One record as read; a record read successfully has none of its three
// integers at -1.
struct BucketIndexRecord {
    int writeLeng = -1;
    int bucketOffset = -1;
    int chunkLeng = -1;       // the write length for 0.1
    std::string checksum;     // 16 bytes; empty for 0.1
    bool crcChecked = false;

    void reset() { *this = BucketIndexRecord(); }
};

class BucketIndexAdapter : public IndexAdapterBase<BucketIndexAdapter> {
public:
    enum OpenMode : int { MODE_READ = 0, MODE_WRITE = 1, MODE_WRITE_APPEND = 2 };
    enum IndexVersion : int { VERSION_UNKNOWN = 0, VERSION_01 = 1, VERSION_10 = 2, VERSION_20 = 3, VERSION_21 = 4 };
    static const char MODE_ENTRY_TAIL = 0x02;  // header flag of 2.1: entries carry 4 more bytes

    BucketIndexAdapter() = default;
    ~BucketIndexAdapter();
    BucketIndexAdapter(const BucketIndexAdapter&) = delete;
    BucketIndexAdapter& operator=(const BucketIndexAdapter&) = delete;

    // The trailing int and bool have no effect. Write modes are refused.
    int open(const std::string& repo, const std::string& target, const ImgGuard::BucketIndex& file, OpenMode mode,
             const std::shared_ptr<ImgGuard::FileHook>& hook, int unused, bool unusedFlag);
    int close();
    bool isOpen() const { return _index != nullptr; }

    // 0, -1, or -2 at or past the end of the index. An offset off the record
    // grid is damage (error 8).
    int getBucketIndexInfo(long long offRecord, bool checkCrc, BucketIndexRecord& record);
    // Decodes a record already read into buf (the record length of the version).
    int getBucketIndexInfo(long long offRecord, const char* buf, bool checkCrc, BucketIndexRecord& record);
    // Reads runs of adjacent records at once; appends one record per offset.
    int getBucketIndexInfos(const std::vector<long long>& offsets, bool checkCrc,
                            std::vector<BucketIndexRecord>& records);

    int getImgVerID();
    int getCompressType();
    long long getSeqId();
    int getRecordLeng() const;
    int bucketId() const { return _bucketIndexId; }
    IndexVersion version() const { return _ver; }

    static int recordSize(IndexVersion ver);
    static int getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath, bool checkCrc);
    static int getImgVerID(const SeqIdQueryFunc& mapper, const std::string& indexPath);
    // The size the bucket's data file needs, from its index: the furthest end of
    // an entry with a positive write length; -1 when there is none or on failure.
    // lastNegative tells whether the last non-empty record has a negative write length.
    static long long calculateBucketSize(const std::string& repo, const std::string& target,
                                         const ImgGuard::BucketIndex& file, bool checkCrc, bool& lastNegative);

private:
    friend class IndexAdapterBase<BucketIndexAdapter>;

    // Stricter than openedOrLog: the record file must also have opened.
    bool fileOpenOrLog() const;
    // "Pool/{a}/{b}/{c}.index:<offset>" of the open bucket.
    std::string where(long long offRecord) const;
    // Damage at a record offset: error 8 with where(offRecord).
    void recordDamage(long long offRecord, const char* what) const;
    // Decodes a record read into buf; a field at -1 is damage. Logs a failure.
    int decodeRecord(long long offRecord, const char* buf, bool checkCrc, BucketIndexRecord& record);
    // getBucketIndexInfo that logs its failure as -1.
    int readRecordOrLog(long long offRecord, bool checkCrc, BucketIndexRecord& record);

    OpenMode _mode = MODE_READ;
    IndexVersion _ver = VERSION_UNKNOWN;
    int _bucketIndexId = -1;
};
