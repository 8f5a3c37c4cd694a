#pragma once
// The record file of the image engine: one index, a single file or a folder of
// part files, that starts with a 64-byte header (file_index_header.h) and holds
// records addressed by the offset of their first payload byte.
//
// Framing before the payload (integers big-endian, the divider magic 0x3BA9
// stored little-endian as A9 3B):
//
//   kind                    bytes before the payload            first record
//   fixed, no divider       -                                   64
//   fixed, divider          magic(2) status(2)                  68
//   variable, no divider    length(4)                           68
//   variable, divider       magic(2) status(2) length(4)        72
//
// Records follow one another from the first offset up to the header's end
// offset. Fixed-length record k lies at 64 + 4d + k(L + 4d), d = 1 with a divider.
// Reading is prepare-then-read; the write side exists only to refuse.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "ovrededup/core/img_open_manager.h"
#include "ovrededup/core/img_version_setting.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_index_header.h"
#include "ovrededup/index/file_index_io.h"

enum FILE_INDEX_DB_OPEN_MODE : int {
    FILE_INDEX_DB_OPEN_SINGLE = 0,  // the bound also covers the append buffer
    FILE_INDEX_DB_OPEN_READ = 1,    // the header's end offset bounds every read
};

enum FILE_INDEX_UPDATE_MODE : int {
    FILE_INDEX_UPDATE_SET = 0,
    FILE_INDEX_UPDATE_ADD = 1,
    FILE_INDEX_UPDATE_ADD_NONZERO = 2,
};

// Names an index of a target by its kind.
struct FILE_INDEX_OPEN_INFO {
    enum Type : int { INVALID = 0, VIRTUAL_FILE = 1, FILE_CHUNK = 2, CHUNK_INDEX = 3 };
    Type type = INVALID;

    std::string PathGet(const std::string& repo, const std::string& target) const;
    std::string PathGet(const std::string& repo, const std::string& target, int id) const;
    // A guard object of the whole index; the caller owns it. Null on error.
    ImgGuard::IndexFile* newIdxFile() const;
};

template <typename KeyT>
class FileIndex {
public:
    static const int DIVIDER_SIZE = 4;
    static const int LENGTH_SIZE = 4;
    static const unsigned short DIVIDER_MAGIC = 0x3BA9;
    static const long long DEFAULT_SUB_INDEX_SIZE = 0x800000;

    FileIndex();
    FileIndex(long long fixLen, bool divider);
    ~FileIndex();
    FileIndex(const FileIndex&) = delete;
    FileIndex& operator=(const FileIndex&) = delete;

    void saveSetting(const ImgVersionSetting& setting);
    void forgetReadBlocks()
    {
        if (headerIo_.io) {
            headerIo_.io->forgetReadBlock();
        }
        if (readIo_.io) {
            readIo_.io->forgetReadBlock();
        }
    }
    int Open(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
             FILE_INDEX_DB_OPEN_MODE mode, long long subIdxSize, int accessMode,
             const std::shared_ptr<ImgGuard::FileHook>& hook, int major, int minor);
    bool isOpen() const { return readIo_.io != nullptr; }
    int Close();

    // 0, -1, or -2 when the record lies at or past the end offset.
    int Prepare(long long offRecord, long long& length);
    int Prepare(long long offRecord, long long& length, char* status, int statusLen);
    int PrepareMultiRecord(long long offRecord, int count, long long& length);
    // Bytes copied, 0 when nothing is left, -1.
    long long Read(char* buf, long long len, long long& left);
    int Read(long long offset, char* buf, long long len);
    long long Seek(long long delta, int whence);
    long long Length(long long offRecord);
    bool MagicCheck(long long offRecord);
    int DataGet(long long offset, char* dst, long long size);

    long long SizeGet();
    int getImgVerID();
    int getCompType();
    bool hasMode(char mask);
    long long getCrcOffset();
    long long getSeqId();
    int FilePathGet(std::string& path) const;
    long long getFixLength() const { return fixLen_; }
    bool hasDivider() const { return divider_; }
    // The first record offset of this framing.
    long long firstRecordOffset() const;
    // Whether a record of a fixed-length index can start at offRecord (it lies
    // on the record grid); true for variable-length indexes, which have none.
    bool isRecordBoundary(long long offRecord) const;
    // The files holding a record's bytes (its framing first, nothing past the
    // end): 0, -1, or -2 when offRecord lies outside the records.
    int getIndexPath(long long offRecord, std::list<std::string>& paths);
    int getIndexPath(long long offRecord, long long length, std::list<std::string>& paths);

    // Walking a fixed-length index from its first record to the end offset.
    // One record at a time: its record offset, 0 at the end; isHole tells that
    // no bytes of it exist on disk.
    long long IterateOffsetGet(bool restart, bool& isHole);
    // A batch of whole records that fits in bufSize bytes, all with data or
    // all in a hole: the first record offset, `count` records `unit` bytes
    // apart; 0 at the end.
    long long IterateOffsetGet(bool restart, int bufSize, int& unit, bool& isHole, int& count);
    // The end offset, and whether the part sizes cached by the IO still hold.
    int iterateCheck(long long& end, bool& useCache);
    // An index kept in one file must hold every byte up to its end offset: a
    // shorter file is truncated (error 8). Parts of a folder may be absent.
    int checkEndOnDisk();

    static long long SubIdxSizeParse(const std::string& repo, const std::string& target,
                                     const std::string& indexPath, long long defaultSize);
    // The file that holds the header: part 0 of a folder index, else the index itself.
    static std::string getHeaderPath(const std::string& indexPath, bool subIndexed);
    static int getHeaderInfo(SeqIdQueryFunc mapper, const std::string& indexPath, bool checkCrc, int& major,
                             int& minor, long long& fixLen, int& imgVerId);
    static int getHeaderInfo(SeqIdQueryFunc mapper, const std::string& indexPath, bool checkCrc, int& major,
                             int& minor, long long& fixLen);
    static int setIndexVersion(const std::string& indexPath, int major, int minor);

    // Write side: changes queue here and are refused when flushed.
    int Update(long long offRecord, int fieldOffset, int fieldLen, long long value, FILE_INDEX_UPDATE_MODE mode);
    int IntraUpdate(long long offset, int len, long long value, FILE_INDEX_UPDATE_MODE mode);
    int UpdateStatus(long long offRecord, int pos, char value);
    int UpdateFlush();
    int ExecuteUpdateOperation(char* buf, long long len, long long bufOffset);
    int AppendFlush();
    int setAppendPos(long long offRecord);
    int setHeaderOffset(long long offset);
    int Clear(long long offRecord, int count);

private:
    struct UpdateOp {
        long long offset;
        int len;
        long long value;
        FILE_INDEX_UPDATE_MODE mode;
    };

    bool openedOrLog() const;
    bool preparedOrLog() const;
    void resetPrepared();
    void resetState();
    // Offset of the status bytes of a record with a divider.
    long long statusPos(long long offRecord) const;
    // The common start of an iteration step: the walk (re)started or going on,
    // then iterateCheck.
    int iterateStart(bool restart, long long& end, bool& useCache);
    int batchReach(long long start, int unit, long long limit, bool batchData, long long span, long long& covered);
    long long bound();

    PrivateIO headerIo_;
    PrivateIO readIo_;
    long long fixLen_;
    bool divider_;
    long long appendPos_ = -1;
    long long buffered_ = 0;
    long long flushed_ = 0;
    long long appendCapacity_ = 0;
    long long curLen_ = 0;
    long long curOffset_ = -1;
    long long readPos_ = 0;
    std::string path_;
    FileIndexHeader header_;
    std::vector<UpdateOp> updates_;
    long long updateLow_ = 0;
    long long updateHigh_ = INT64_MAX;
    FILE_INDEX_DB_OPEN_MODE openMode_ = FILE_INDEX_DB_OPEN_SINGLE;
    long long partSize_ = 0;       // 0: one file
    long long iterOffset_ = -1;    // where the next record's framing starts; -1 before a walk
    long long iterLastEnd_ = -1;   // the end offset seen by the last step
    ImgVersionSetting setting_;
};

extern template class FileIndex<std::string>;
