#pragma once
// The file store of a version: its virtual-file index, its file-chunk indexes
// 1 to 8, its chunk pool and its file pool.
//
//   Config/virtual_file.index      a file or a folder of index parts
//   Config/file_chunk{N}.index

#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_chunk_adapter.h"
#include "ovrededup/index/virtual_file_adapter.h"
#include "ovrededup/restore/chunk_restore_info.h"
#include "ovrededup/restore/file_pool.h"
#include "ovrededup/restore/pool.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {
namespace Utils {
class FileDB;
}  // namespace Utils
}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE

// {repo}/{target}/Config/virtual_file.index; empty for an invalid pair.
std::string VirtualFileIndexPath(const std::string& repoPath, const std::string& targetId);
// Absolute; empty for a negative id or an invalid pair.
std::string FileChunkIndexPath(const std::string& repoPath, const std::string& targetId, int id);
// "Config/avai_file_chunk.db": the writer's free file-chunk index ids, never opened here.
std::string AvaiFileChunkDbPath();
std::string AvaiFileChunkDbPath(const std::string& repoPath, const std::string& targetId);
// The N of a path holding "file_chunk{N}.index" with N from 1 to 8 in plain
// decimal; -1 otherwise.
int parseFileChunkIndexId(const std::string& path);
// The path holds both "file_chunk" and ".index".
bool isFileChunkIndexPath(const std::string& path);

// Whether an opened entry lies whole in the file pool.
struct DataRestoreLackType {
    int filePool = 0;  // 1 stored whole in the file pool
};

// The citation resolver of a file's chunk list, run on every entry of a
// refilled batch: pool is the chunk pool, value a chunk-index offset (the
// reader has turned the stored big-endian bytes into a number), replaced in
// place by the offset of the record that holds the chunk's bucket reference.
// 0 or -1.
int parse_chunk_index_offset(void* pool, long long& value);

// The file store of one loaded version (virtual_file.cpp) and the reading of
// one entry's stored chunks (virtual_file_restore.cpp). It loads for restore
// only.
//
// A file's place in a file-chunk index is one 64-bit position: the index id
// (1 to 8) in bits 63-48, the record's byte offset in bits 47-0; 0 is none.
// A virtual-file offset is above 63 for a record, 0 when the entry has none,
// and the negated pool file id when the entry lies whole in the file pool.
class VirtualFile {
public:
    enum SEEK_TYPE : int {
        SEEK_CHUNK_ALIGNED = 1,  // a seek starts and ends on chunk boundaries
        SEEK_BYTE_EXACT = 2,     // a seek may end inside a chunk
    };

    VirtualFile();
    ~VirtualFile();
    VirtualFile(const VirtualFile&) = delete;
    VirtualFile& operator=(const VirtualFile&) = delete;

    int Load(const std::string& repoPath, const std::string& targetId, int versionId, IMG_REPO_MIRROR_TYPE mirrorType,
             const TargetEnc& enc, std::shared_ptr<ImgGuard::FileHook> hook, bool readOnly);
    int FreeAll();
    // The store, its index readers and its chunk pool open every later file
    // through the setting's mapping and check records by its flags.
    void saveSetting(const ImgVersionSetting& setting);
    bool isSupportChunkIndexIntraCite() const;
    // What a middle file at a virtual-file offset has stored so far.
    int queryMiddleFileInfo(long long vfOffset, int& fileChunkId, long long& storedLength, long long& storedChunks);

    static int FileChunkIndexIdParse(long long position);
    static long long FileChunkOffsetParse(long long position);
    // Both positions of the record against the sizes of file-chunk indexes 0 to 8.
    static bool FileChunkSizeCheck(const VirtualFileRecord& record, const long long sizes[9]);
    // The writer's pick of a free file-chunk index id: refused, the database
    // of free ids is never opened.
    int getAvaiFileChunkIndexId(const std::set<int>& excluded);

    // ---- reading one entry (virtual_file_restore.cpp) -----------------------
    // Opens the entry at a virtual-file offset for reading; info gets the
    // metadata the record holds (owner, access and creation time, ACL).
    int RestoreOpen(long long vfOffset, FILE_INFO& info);
    // Drops the open entry: reads return 0 until the next RestoreOpen.
    void RestoreReset();
    int Open(long long vfOffset, FILE_INFO* info, bool& hasData, DataRestoreLackType& lackType);
    // The next stored bytes of the open entry into buf: the count, 0 at the
    // end, -1. chunks gets a record for every chunk that ends in buf; keys is
    // emptied and left so. The limited form stops once the chunks ended in
    // this call reach limit original bytes (-1 for none).
    long long RestoreRead(char* buf, long long size, bool& allSparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                          bool& compressed);
    long long RestoreRead(char* buf, long long size, long long limit, bool& allSparse,
                          std::list<CHUNK_RESTORE_INFO>& chunks, bool& compressed);
    long long RestoreReadTrandition(char* buf, long long size, long long limit, bool& allSparse,
                                    std::list<CHUNK_RESTORE_INFO>& chunks, bool& compressed);
    // Whole chunks of the open entry from a chunk boundary on, for a reader
    // that takes a chunk at a time (virtual_file_runs.cpp): their stored
    // bytes appended to stored and one record each appended to chunks
    // (endOffset: just past its bytes in stored; a sparse chunk adds none),
    // until about budget stored bytes. Chunks that lie together in a bucket
    // are read together. The count of chunks, 0 at the end, -1. Not mixed
    // with RestoreRead on one entry.
    long long RestoreReadRun(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks);
    // Every chunk place of the open entry, before any of it is read: the
    // index records only, no stored bytes; each place holds its bucket's
    // data file open. RestoreReadRun then reads exactly the runs
    // ChunkRunPlan::runsOf plans for them. 0, or -1.
    int RestoreLookUpPlaces(std::vector<Pool::ChunkPlace>& places);
    // Moves the read position by distance original bytes; the distance moved or -1.
    long long RestoreSeekCurTradition(SEEK_TYPE type, long long distance);
    // The entry's record as every reader takes it: inside the index, on its
    // grid, its CRC and both positions checked. Damage is recorded.
    int readRecord(long long vfOffset, VirtualFileRecord& record);
    int MetaGet(const VirtualFileRecord& record, FILE_INFO& info);
    int AclGet(long long position, std::string& text);
    int FileChunkOpen(int id, int& openId, FileChunkAdapter& reader);

    // ---- files a cloud cache image lacks (virtual_file_relink.cpp) ----------
    // The offsets of a selection go into private record files; each
    // enumRestoreLackFile call then names the next stage's missing index
    // parts, as absolute paths, until more comes back false.
    int newRestoreRelinkOffset();
    int delRestoreRelinkOffset();
    int resetRestoreRelinkOffset(bool closeOnly);
    int addRestoreRelinkOffset(long long vfOffset);
    int prepareRestoreRelink();
    int enumRestoreLackFile(std::set<std::string>& result, bool& more);
    // The buckets (or the file-pool file) that one entry's data needs.
    int prepareDataRestoreLackQuery(long long vfOffset, int bucketLimit, int& lastBucket,
                                    DataRestoreLackType& lackType);
    int getDataRestoreLackBucket(std::set<int>& buckets, int& lastBucket, std::list<std::string>& unused);
    int getDataRestoreLackFile(std::list<std::string>& files, std::list<std::string>& other);

private:
    // One offset store: whether the holder exists, and its record file.
    struct RelinkStore {
        bool held = false;
        std::unique_ptr<OVRE::Dedup::Cloud::Utils::FileDB> db;
    };

    // queryMiddleFileInfo's steps: the file-chunk position of the entry at
    // vfOffset, refused for an entry without a chunk list; then the original
    // length and count of the chunks listed at offset in file-chunk index id.
    int middleFileChunkPosition(long long vfOffset, long long& position);
    int sumStoredChunks(int id, long long offset, long long& storedLength, long long& storedChunks);

    int parseNeedVirtualFileIndexPath(std::set<std::string>& result);
    int parseNeedFileChunkOffset(std::set<std::string>& result);
    // Stage 2's step for one selected entry: its chunk-list and ACL positions
    // into the file-chunk offset store; ids gets each file-chunk index they
    // point into (lastId skips repeats in a row).
    int recordFileChunkPositions(long long vfOffset, std::set<int>& ids, int& lastId);
    int parseNeedFileChunkIndexHeadPath(std::set<std::string>& result);
    int parseNeedFileChunkIndexBodyPath(std::set<std::string>& result);
    int parseNeedChunkIndexPath(std::set<std::string>& result);
    int getChunkIndexPathFromPool(std::set<std::string>& result, size_t bound);
    int parseNeedCiteChunkIndexPath(std::set<std::string>& result, bool& more);
    // Stages 3 and 4: the parts under each file-chunk record's head or whole body.
    int parseNeedFileChunkIndexPaths(std::set<std::string>& result, bool wholeRecord);

    // The next chunk-index offset of the open list into curChunkIndexOffset_:
    // 8, 0 when the list has ended, -1.
    int nextChunk();
    // Opens the chunk list at a file-chunk position for nextChunk: 0, or -1
    // with damage recorded where found.
    int openChunkList(long long position);
    // Reads from the current chunk at chunkReadOffset_ into buf, at most room
    // bytes: the count, or -1. info gets the chunk's record but its end.
    long long readCurrentChunk(char* buf, long long room, CHUNK_RESTORE_INFO& info, int& compressType);
    int stepBackOneChunk();
    // One chunk of a seek, with remaining original bytes still to go and the
    // current chunk length bytes long: nothing when the seek goes on into the
    // next chunk (moved then counts this one), else its result.
    std::optional<long long> seekForwardInChunk(SEEK_TYPE type, long long remaining, long long length,
                                                long long& moved);
    std::optional<long long> seekBackwardInChunk(SEEK_TYPE type, long long remaining, long long length,
                                                 long long& moved);
    // The target lies inside the current chunk: a byte-exact seek moves there;
    // a chunk-aligned one steps back to the chunk's start and ends with
    // alignedResult.
    long long endInsideChunk(SEEK_TYPE type, long long remaining, long long moved, long long alignedResult);

    std::string repoPath_;
    std::string targetId_;
    int versionId_ = -1;
    Pool chunkPool_;
    bool restore_ = false;
    bool indexVerAboveZero_ = false;
    VirtualFileAdapter virtualFileAdapter_;
    FileChunkAdapter fileChunkAdapter_;
    int fileChunkId_ = -1;
    bool hasChunk_ = false;
    bool lackQuery_ = false;
    bool filePoolEntry_ = false;
    int lackBucketMax_ = 0;
    long long filePoolId_ = -1;
    std::unique_ptr<FilePool> filePool_;
    ImgVersionSetting setting_;
    long long chunkReadOffset_ = 0;
    long long curChunkIndexOffset_ = 0;
    std::shared_ptr<ImgGuard::FileHook> fileHook_;
    // Chunks of the open entry looked up ahead by RestoreReadRun, and the
    // first of them not read yet.
    std::vector<Pool::ChunkPlace> runPlaces_;
    size_t runNext_ = 0;
    bool runListEnded_ = false;
    // Drops the places read and adds those of the next chunks of the list,
    // asking the disk for their bytes with `advise`: 0, or -1.
    int lookUpRunAhead(bool advise);
    // How many chunks a lookup takes: few when buckets arrive while it reads.
    size_t lookAhead() const;

    RelinkStore relinkVfOffset_;  // one virtual-file offset per record
    RelinkStore relinkFcOffset_;  // file-chunk index id, offset, kind (0 list, 1 ACL)
    RelinkStore relinkCiOffset_;  // one chunk-index offset of a chunk list per record
    int relinkStage_ = 0;
    FileChunkAdapter relinkFileChunkAdapter_;
    int relinkFileChunkId_ = -1;
    bool relinkListOpen_ = false;
    std::string relinkLastPath_;
};
