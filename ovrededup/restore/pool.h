#pragma once
// The chunk pool of a target: the chunk index and the bucket files.
//
//   Pool/chunk_index          the chunk index (a file or a folder of parts)
//   Pool/bucketID.counter     the bucket-id counter
//   Pool/{a}/{b}/{c}.index    index of bucket n (bucket_index_adapter.h)
//   Pool/{a}/{b}/{c}.bucket   data of bucket n, with .lock beside it
//
// where a = (n >> 21) & 1023, b = (n >> 11) & 1023 and c = n & 2047. An
// isolated bucket folder, when set, stands in for {repo}/{target}/Pool for both
// files of every bucket; the chunk index always stays below the target.
//
// A chunk's entry in a bucket data file, from the record's bucket offset:
//
//   record checksum     entry
//   16 bytes (1.0 on)   stored bytes (write length)
//   none (0.1)          MD5 of the chunk (16), then the stored bytes
//
// Every entry lies wholly inside the data file; one that does not is damage.
// The pool keeps the last maxOpenBuckets() buckets it read from open (index
// reader and data file): a restore walks files in another order than they were
// backed up, and after a few versions its chunks hop between many buckets, so
// the cache grows with the descriptor limit and each bucket is opened once.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/bucket_index_adapter.h"
#include "ovrededup/index/chunk_index_adapter.h"
#include "ovrededup/restore/chunk_restore_info.h"
#include "ovrededup/restore/img_recycle.h"

class Pool {
public:
    struct BucketPathInfo {
        std::string isolatePath;   // below the isolated folder; relativePath when none
        std::string relativePath;  // "Pool/{a}/{b}/{c}"
    };

    // A caller-owned cache of one bucket index for chunk-length queries.
    struct BucketIndexCache {
        BucketIndexAdapter reader;
        int bucketId = -1;
    };

    // The fewest and the most buckets kept open at once; each holds three
    // descriptors (its data file and two of its index) and maps its index.
    static constexpr size_t kMaxOpenBuckets = 8;
    static constexpr size_t kMaxOpenBucketsCap = 128;
    // The buckets kept open at once: a quarter of the soft descriptor limit at
    // three descriptors each, between the two bounds above.
    static size_t maxOpenBuckets();
    // Buckets arrive while the restore reads (the setting has a gate).
    bool gated() const { return static_cast<bool>(setting.bucketGate); }

    Pool();
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int Load(const std::string& repoPath, const std::string& targetId, IMG_REPO_MIRROR_TYPE mirrorType,
             const TargetEnc& enc, const std::shared_ptr<ImgGuard::FileHook>& hook, bool restoreOnly,
             bool skipChunkIndex);
    int FreeAll();
    bool isDataEnc() const { return dataEnc; }
    // Copies the setting into the pool and the chunk-index reader, and closes
    // the open buckets: the next read opens its bucket under the new setting.
    void saveSetting(const ImgVersionSetting& setting);
    bool isSupportChunkIndexIntraCite() const;

    // Paths without suffix.
    int BucketPathGet(int id, std::string& out) const;
    static int BucketPathGet(const std::string& repoPath, const std::string& targetId, int id,
                             const std::string& isolateFolder, std::string& out);
    static int BucketRelativePathGet(int id, std::string& out);
    static int BucketRelativePathGet(int id, const std::string& isolateFolder, BucketPathInfo& info);
    // The id and kind of a ".index" or ".bucket" path; -1 for anything else.
    static int BucketPathParse(const std::string& path, bool& isIndex, int& id);

    int BucketIndexGet(int id, ImgGuard::BucketIndex& key) const;
    int BucketFileGet(int id, ImgGuard::BucketFile& key) const;
    // Opens bucket id's index into a caller's reader.
    int openReadBucketIndex(int id, BucketIndexAdapter& reader);
    // Makes bucket id the open bucket of the triple; nothing to do when it is already.
    int ReadBucketInit(int id, int& openId, OVRE::Backup::UniqueFd& fd, BucketIndexAdapter& reader);

    // Reading chunks (pool_restore.cpp).
    //
    // The next stored bytes of a chunk from offsetInChunk on, at most bufLen
    // (below 2^31): the count, 0 when the chunk has ended, or -1. A sparse chunk
    // gives zeros of its original length without touching its stored bytes.
    long long RestoreRead(long long chunkIndexOffset, long long offsetInChunk, char* buf, long long bufLen,
                          bool& isSparse, int& imgVerId, int& compressType, int& origLength);
    // The same, also giving what the chunk is verified against once whole: its
    // stored length and the 16-byte MD5 of its original bytes.
    long long RestoreRead(long long chunkIndexOffset, long long offsetInChunk, char* buf, long long bufLen,
                          bool& isSparse, int& imgVerId, int& compressType, int& origLength, int& writeLength,
                          std::string& checksum);
    int prepareRestoreBucket(int bucketId, int bucketIndexOffset, BucketIndexRecord& record, int& imgVerId,
                             int& compressType);
    int ChunkIndexParse(long long chunkIndexOffset, int& bucketId, int& bucketIndexOffset);
    // The offset of the record holding the chunk's bucket reference; -1.
    long long queryFinalChunkIndexOffset(long long chunkIndexOffset);
    // Reads bucket indexes only, through the cache; the open bucket stays.
    bool getChunkOrigLength(long long chunkIndexOffset, int& origLength, BucketIndexCache& cache);
    // Moves the open bucket to the chunk's.
    bool getRestoreChunkOrigLength(long long chunkIndexOffset, int& origLength);
    int parseNeedChunkIndexPath(long long chunkIndexOffset, std::list<std::string>& paths);
    int parseNeedCiteChunkIndexPath(long long chunkIndexOffset, std::list<std::string>& paths);

    // The bucket of the latest read, open; -1 when none or when that read failed.
    int openBucket() const { return openBucketId; }

    // Reading runs of whole chunks (pool_runs.cpp).
    //
    // A bucket's data file as a reader on another thread sees it: open for as
    // long as anyone holds it, even once the pool has closed the bucket, with
    // its size as stamped when it was opened and its name for messages.
    struct BucketData {
        OVRE::Backup::UniqueFd fd;
        long long size = -1;
        std::string where;  // "Pool/{a}/{b}/{c}.bucket"
    };
    // Where one chunk's entry lies in its bucket and what its bytes are
    // checked against, from its chunk-index and bucket-index records.
    struct ChunkPlace {
        int bucketId = -1;
        long long entryStart = 0;  // the entry in the data file (a 0.1 entry starts with its checksum)
        long long dataStart = 0;   // its stored bytes
        int writeLength = -1;
        int origLength = -1;
        int imgVerId = -1;
        int compressType = 0;
        std::string checksum;                    // empty when it lies in the data file ahead of the bytes
        std::shared_ptr<const BucketData> data;  // the bucket's data file, open

        long long entryEnd() const { return dataStart + writeLength; }
    };
    // The places of the chunks at chunk-index offsets, appended in order; the
    // records of neighbouring chunks are read together. 0, or -1 with damage
    // recorded as RestoreRead records it. With `advise` the kernel is asked
    // to read their entries ahead, for a caller that reads them soon.
    int lookUpChunkPlaces(const std::vector<long long>& chunkIndexOffsets, std::vector<ChunkPlace>& places,
                          bool advise = true);
    // The stored bytes of places[first, last) appended to stored, one record
    // each appended to chunks (endOffset: just past its bytes in stored; a
    // sparse chunk adds none). Entries lying one after the other in a bucket
    // come in one positioned read. 0, or -1 with damage recorded.
    int readChunkPlaces(const std::vector<ChunkPlace>& places, size_t first, size_t last, std::string& stored,
                        std::vector<CHUNK_RESTORE_INFO>& chunks);

private:
    // What identifies a file's content as it was when opened.
    struct FileStamp {
        bool valid = false;
        unsigned long long dev = 0;
        unsigned long long ino = 0;
        long long size = 0;
        long long mtimeNs = 0;
        long long ctimeNs = 0;

        bool sameAs(const FileStamp& o) const
        {
            return valid && o.valid && dev == o.dev && ino == o.ino && size == o.size && mtimeNs == o.mtimeNs &&
                   ctimeNs == o.ctimeNs;
        }
    };
    // One bucket kept open. A switch back to it reuses it only while neither of
    // its files has changed since; otherwise it opens afresh, as a first read does.
    struct OpenBucket {
        OpenBucket() = default;
        OpenBucket(const OpenBucket&) = delete;
        OpenBucket& operator=(const OpenBucket&) = delete;

        int id = -1;
        unsigned long long serial = 0;  // which opening this is: a window of an earlier one is stale
        std::shared_ptr<BucketData> data;
        BucketIndexAdapter reader;
        std::string indexPath;  // the index file as opened (after any path mapping)
        FileStamp indexStamp;
        FileStamp dataStamp;
    };

    // Stamps an open descriptor, or the path when fd < 0; false for an unlinked file.
    static bool stampFile(int fd, const std::string& path, FileStamp& out);
    // The path a file opens at under the setting's mapping, quietly; empty when it has none.
    std::string mappedPath(const std::string& path) const;
    bool checkBucketId(int id) const;
    // ReadBucketInit after the id checks; stamps the index file first when asked.
    int openBucketFiles(int id, int& openId, OVRE::Backup::UniqueFd& fd, BucketIndexAdapter& reader,
                        OpenBucket* stamped);
    // The setting's gate lets the bucket's files be opened (or there is none),
    // and hears when a bucket's data is read.
    bool bucketAtHand(int id) const;
    void noteRead(int id) const;
    // Closes the open buckets whose files have been removed meanwhile.
    void dropRemovedBuckets();
    // Makes bucket id the open bucket, reusing or opening it; nullptr on failure.
    OpenBucket* useBucket(int id);
    bool unchanged(const OpenBucket& bucket) const;
    // The data file's size as stamped when the bucket was last checked; a file
    // cut shorter since then shows as a short read.
    static bool bucketDataSize(const OpenBucket& bucket, long long& size);
    // The open bucket's data file holds an entry ending at entryEnd: 0, or -1
    // with the damage recorded and the bucket closed.
    int checkEntryInFile(int bucketId, long long entryStart, long long entryEnd);
    // The bucket record of the chunk at a chunk-index offset, its bucket made
    // the open one: 0, or -1 (logged unless damage was recorded).
    int openChunkRecord(long long chunkIndexOffset, int& bucketId, BucketIndexRecord& record, int& imgVerId,
                        int& compressType);
    // Closes the bucket of the latest read after it failed: the next read opens it afresh.
    void dropOpenBucket();
    int closeBuckets();
    int openBucketIndex(const ImgGuard::BucketIndex& key, BucketIndexAdapter& reader);
    // A record of an open bucket index that names a readable entry.
    int readBucketRecord(BucketIndexAdapter& reader, int bucketId, int bucketIndexOffset, BucketIndexRecord& record);
    // Seeks and reads exactly len bytes of the open bucket's data file at pos.
    int readBucketData(int bucketId, long long pos, char* buf, long long len);
    // A small read served from the windows of data read ahead, reading a
    // window when none holds it; false when the caller reads itself.
    bool readThroughWindow(const OpenBucket& bucket, long long pos, char* buf, long long len);
    void recordDataError(int bucketId) const;
    // The bucket reference of a chunk-index record, from those kept by
    // queryFinalChunkIndexOffset when it is one of them.
    int bucketRefOf(long long chunkIndexOffset, int& bucketId, int& bucketIndexOffset);
    // Steps of the run reads: the places of chunks [first, last) of refs, all
    // in one bucket; one positioned read of places [first, last) of one bucket.
    int lookUpPlacesInBucket(const std::vector<ChunkIndexRecord>& refs, size_t first, size_t last,
                             std::vector<ChunkPlace>& places, bool advise);
    // Asks the kernel ahead for the entries of places[first, end) in the bucket.
    void adviseWillNeed(const OpenBucket& bucket, const std::vector<ChunkPlace>& places, size_t first);
    int readSpan(const std::vector<ChunkPlace>& places, size_t first, size_t last, std::string& stored,
                 std::vector<CHUNK_RESTORE_INFO>& chunks);

    std::string repoPath;
    std::string targetId;
    ImgRecycle recycle;
    bool restoreOnly = false;
    bool skipChunkIndex = false;
    ChunkIndexAdapter chunkIndex;
    bool dataEnc = false;
    // Most recently used first; the front is the open bucket while openBucketId names it.
    std::vector<std::unique_ptr<OpenBucket>> openBuckets;
    int openBucketId = -1;
    unsigned long long openSerial = 0;
    // The chunks of small files lie one after the other in their buckets:
    // the pool reads a window of the open bucket's data at once and hands the
    // following small reads out of it, as long as they go forward. A switch
    // to another bucket forgets it, and a read going back reads the file
    // again: nothing read before is handed out again from a copy.
    struct DataWindow {
        unsigned long long serial = 0;  // of the bucket opening; 0 for none
        long long start = 0;
        long long valid = 0;
        long long next = 0;  // the end of the last read handed out
        std::unique_ptr<char[]> bytes;
    };
    static constexpr long long kDataWindowBytes = 64 * 1024;
    static constexpr long long kMaxWindowRead = 8 * 1024;
    DataWindow window;
    ImgVersionSetting setting;
    std::shared_ptr<ImgGuard::FileHook> fileHook;
    // A file's chunk records are looked up together to find their final
    // offsets and then again one by one as their data is read: the references
    // of records that cite nothing are kept, one slot per offset's hash.
    struct ChunkRef {
        long long offset = -1;
        int bucketId = -1;
        int bucketIndexOffset = -1;
    };
    static constexpr size_t kChunkRefSlots = 4096;
    std::vector<ChunkRef> chunkRefs;
    ChunkRef& chunkRefSlot(long long chunkIndexOffset);
    void forgetChunkRefs();
};

// {repo}/{target}/Pool/chunk_index; empty for an invalid pair.
std::string ChunkIndexPath(const std::string& repoPath, const std::string& targetId);
// "Pool/bucketID.counter"
std::string BucketIdCounterPath();
// {repo}/{target}/Pool/bucketID.counter; empty for an invalid pair.
std::string BucketIdCounterPath(const std::string& repoPath, const std::string& targetId);
