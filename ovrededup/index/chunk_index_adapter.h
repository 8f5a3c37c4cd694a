#pragma once
// The reader of a target's chunk index, Pool/chunk_index: one fixed-length
// record per stored chunk, named everywhere else by its record offset. The
// record says in which bucket the chunk lies and where its bucket-index
// record is; from 1.0 on a record may cite another record instead, whose
// bucket reference then stands for both (followed one hop, never more).
//
//   0.1, 16 bytes: bucket id (0,4) bucket offset (4,4) ref count (8,4) modify version (12,4)
//   0.2, 16 bytes: bucket id (0,4) bucket offset (4,4) ref count (8,4) CRC-32 of 0-7 (12,4)
//   1.0, 29 bytes: mode (0,1; bit 0: citation) bucket id (1,4) bucket offset (5,4), or the
//                  cited offset (1,8); intra-cite count (9,8) direct ref count (17,8)
//                  CRC-32 of 0-8 (25,4)

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/index_adapter_base.h"

// One record as read; reset before every read (flags false, numbers -1).
struct ChunkIndexRecord {
    bool hasModVer = false;
    int modVer = -1;
    bool isCite = false;
    long long citeOffset = -1;
    int bucketId = -1;
    int bucketOffset = -1;
    bool hasIntraCiteCount = false;
    long long intraCiteCount = -1;
    long long refCount = -1;
    bool crcChecked = false;

    void reset() { *this = ChunkIndexRecord(); }
};

class ChunkIndexAdapter : public IndexAdapterBase<ChunkIndexAdapter> {
public:
    enum OpenMode : int { MODE_READ = 0, MODE_WRITE = 1 };
    enum IndexVersion : int { VERSION_UNKNOWN = 0, VERSION_01 = 1, VERSION_02 = 2, VERSION_10 = 3 };

    ChunkIndexAdapter() = default;
    ~ChunkIndexAdapter();
    ChunkIndexAdapter(const ChunkIndexAdapter&) = delete;
    ChunkIndexAdapter& operator=(const ChunkIndexAdapter&) = delete;

    // The second int has no effect.
    int open(const std::string& repo, const std::string& target, const ImgGuard::ChunkIndex& file, int subIdxSize,
             int unused, OpenMode mode, const std::shared_ptr<ImgGuard::FileHook>& hook);
    int close();
    bool isOpen() const { return _index != nullptr; }

    // One record; 0 or -1. An offset off the record grid or past the end of
    // the index is damage (error 8).
    int getChunkIndexInfo(long long offRecord, bool checkCrc, ChunkIndexRecord& record);
    // Decodes a record already read into buf (the record size of the version).
    int getChunkIndexInfo(long long offRecord, const char* buf, int len, bool checkCrc, ChunkIndexRecord& record);
    // The bucket reference of a chunk, following a citation once.
    int getBucketInfo(long long offRecord, bool checkCrc, int& bucketId, int& bucketOffset);
    // The same, giving the record that holds the reference (the cited one).
    int getBucketInfo(long long offRecord, bool checkCrc, ChunkIndexRecord& record);
    // getBucketInfo for a list, reading runs of adjacent records at once;
    // appends one record per offset, in order.
    int getBucketInfos(const std::vector<long long>& offsets, bool checkCrc, std::vector<ChunkIndexRecord>& records);
    int getIndexPath(long long offRecord, std::list<std::string>& paths);
    // 16, 16 or 29; -1 when closed.
    int getRecordSize() const;
    static int recordSize(IndexVersion ver);

    // Write side: queued, and refused when flushed.
    int addDirectRefCount(long long offRecord, long long delta, bool onlyNonZero, int modVer);
    int addIntraCiteCount(long long offRecord, long long delta);
    int clear(long long offRecord, int count);
    int appendFlush();
    int updateFlush();

    IndexVersion version() const { return _ver; }

    static int getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath);
    static int getIndexVer(const SeqIdQueryFunc& mapper, const std::string& repo, const std::string& target);
    static bool checkHeaderCRC(const SeqIdQueryFunc& mapper, const std::string& repo, const std::string& target);

private:
    friend class IndexAdapterBase<ChunkIndexAdapter>;

    // Damage at a record offset: "Pool/chunk_index:<offset>" as option of error 8.
    void recordDamage(long long offRecord, const char* what) const;
    bool onGridOrDamage(long long offRecord) const;
    // A bucket reference that can name a bucket-index record.
    bool validReferenceOrDamage(long long offRecord, const ChunkIndexRecord& record) const;
    // Reads runs of adjacent offsets and decodes them into out, in order.
    int readRuns(const std::vector<long long>& offsets, bool checkCrc, std::vector<ChunkIndexRecord>& out);
    // getBucketInfos for a list of two or more, the index open.
    int getBucketInfoRuns(const std::vector<long long>& offsets, bool checkCrc, std::vector<ChunkIndexRecord>& records);
    // getChunkIndexInfo on bytes already read, logging its failure.
    int decodeRecord(long long offRecord, const char* buf, int len, bool checkCrc, ChunkIndexRecord& record);
    // The steps of decoding a record of len bytes at offRecord: what precedes
    // the reference (version 01's mod version; version 10's intra-citation
    // count; the CRC check of 02 and 10), version 10's citation (cited tells
    // whether the record cites another one), and the bucket reference.
    int decodeRecordHead(long long offRecord, const char* buf, int len, bool checkCrc, ChunkIndexRecord& record);
    int decodeCitation(long long offRecord, const char* buf, int len, ChunkIndexRecord& record, bool& cited);
    int decodeBucketReference(long long offRecord, const char* buf, int len, ChunkIndexRecord& record);
    // The reference count, which both a citation and a bucket reference carry.
    int decodeRefCount(long long offRecord, const char* buf, int len, ChunkIndexRecord& record);

    OpenMode _mode = MODE_READ;
    IndexVersion _ver = VERSION_UNKNOWN;
};
