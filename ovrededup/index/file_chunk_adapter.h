#pragma once
// The reader of one file-chunk index, Config/file_chunk{N}.index: variable-
// length records with divider, each a chunk list (big-endian 64-bit chunk-index
// offsets) or an ACL blob. Status byte 0 says how the payload is checked:
//
//   flags        stored bytes              check
//   0            payload                   none
//   0x01         payload                   status byte 1 = bits 31..24 of the payload's CRC-32
//   0x02         payload, 8-byte tail      tail 't' ? ? ? then the CRC-32, big-endian
//   0x01|0x02    payload, 8-byte tail      as 0x01; the tail is skipped
//
// A record read front to back is checked once its last payload byte is in;
// a seek that moves the position, or a random-access read, turns the check off.

#include <list>
#include <memory>
#include <string>

#include "ovrededup/guard/target_file.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/index/index_adapter_base.h"

class FileChunkAdapter : public IndexAdapterBase<FileChunkAdapter> {
public:
    enum OpenMode : int { MODE_READ = 0, MODE_WRITE = 1 };
    enum IndexVersion : int { VERSION_UNKNOWN = 0, VERSION_01 = 1, VERSION_10 = 2 };
    static const unsigned char FLAG_CRC_BYTE = 0x01;
    static const unsigned char FLAG_CRC_TAIL = 0x02;
    static const int TAIL_SIZE = 8;

    using TransferFunc = int (*)(void* arg, long long& offset);

    // A batch of chunk-index offsets, kept big-endian as read.
    class CIOffBuffer {
    public:
        CIOffBuffer() = default;
        ~CIOffBuffer() { release(); }
        CIOffBuffer(const CIOffBuffer&) = delete;
        CIOffBuffer& operator=(const CIOffBuffer&) = delete;

        int prepare(long long size);
        // 8 with the next entry, 0 when none is left.
        int readOffset(long long& out);
        // Moves by count entries inside the buffer (0); otherwise empties it and
        // returns how far the position lies past the buffered bytes.
        long long seek(long long count);
        // Applies fn to every entry in place; the index of the failing entry, or -1.
        long long transferOffset(void* arg, TransferFunc fn);
        void release();
        bool isReleased() const { return _buf == nullptr; }

        char* _buf = nullptr;
        long long _cbBuf = -1;
        long long _offRead = -1;
        long long _cbData = -1;
    };

    FileChunkAdapter() = default;
    ~FileChunkAdapter();
    FileChunkAdapter(const FileChunkAdapter&) = delete;
    FileChunkAdapter& operator=(const FileChunkAdapter&) = delete;

    int open(const std::string& repo, const std::string& target, const ImgGuard::FileChunk& file, int subIdxSize,
             int unused, OpenMode mode, FILE_INDEX_DB_OPEN_MODE openMode,
             const std::shared_ptr<ImgGuard::FileHook>& hook, IndexVersion ver);
    int close();

    int prepareRead(long long offRecord, bool checkCrc, long long& payloadLen);
    int prepareRead(long long offRecord, bool checkCrc, long long& payloadLen, unsigned char& flags);
    int prepareChunkIndexOffset(long long offRecord, bool checkCrc, long long& payloadLen, int batchBytes);
    // The count, 0 at the end of the payload, -1.
    long long read(char* buf, long long len);
    int readFrom(long long offset, char* buf, long long len);
    // 8 with the next offset, 0 when the list is exhausted, -1.
    int readChunkIndexOffset(long long& chunkIndexOffset);
    long long seekChunkIndexOffset(long long count, int whence);
    bool checkCurRecord();
    long long intraSeek(long long delta, int whence);
    int calculateRecordCrc(long long offRecord, unsigned int& crc);
    int getIndexPath(long long offRecord, long long length, std::list<std::string>& paths);
    // The record prepared last; -1 for none.
    long long recordOffset() const { return _offRecord; }
    long long sizeGet();
    int setAppendPos(long long offRecord);

    IndexVersion version() const { return _ver; }

    static int getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath);
    static bool checkHeaderCRC(const SeqIdQueryFunc& mapper, const std::string& repo, const std::string& target,
                               int id);

    // Written by the owner after open: the conversion of the offsets read.
    TransferFunc _transferFunc = nullptr;
    void* _transferArg = nullptr;

private:
    friend class IndexAdapterBase<FileChunkAdapter>;

    void resetRecord();
    int prepare(long long offRecord, bool checkCrc, long long& payloadLen);
    long long sequentialRead(char* buf, long long len);
    int verifyCrc();
    // Refills the batch from the current payload position; the byte count or -1.
    long long refill();
    std::string recordText(long long offRecord) const;
    long long moveTo(long long position);

    OpenMode _mode = MODE_READ;
    IndexVersion _ver = VERSION_UNKNOWN;
    int _indexId = -1;
    long long _offRecord = -1;
    unsigned char _recordFlags = 0;
    unsigned char _crcByte = 0;
    long long _cbCurRecord = -1;
    long long _offInRecord = -1;
    bool _blCheckCrc = false;
    unsigned int _crc = 0;
    CIOffBuffer _ciOffBuffer;
};
