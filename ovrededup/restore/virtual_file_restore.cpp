// Reading one entry of a version: its virtual-file record, its metadata and
// ACL blob, and the stored bytes of its chunks, buffer by buffer.
//
//   virtual-file record -> chunk list in file-chunk index N -> for each
//   chunk-index offset, Pool::RestoreRead into the caller's buffer
//
// A chunk's stored bytes may spread over several buffers; its boundary record
// comes with the buffer that holds its last byte. A chunk whose last byte ends
// a full buffer is recorded with endOffset 0 at the start of the next call.

#include <climits>
#include <string>
#include <utility>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/file_index.h"
#include "ovrededup/restore/virtual_file.h"
#include "ovrededup/restore/virtual_file_detail.h"

using namespace VirtualFileDetail;

namespace {

// Upper bound, 16 MiB, on an ACL blob's payload length. AclGet checks it before reading the blob
// whole into a string.
const long long kMaxAclBlob = 16 * 1024 * 1024;

// True once this error state already holds IMG_ERR_BAD_FILE. Callers use it to skip a second,
// generic log line when the damage has already been named with its place.
bool damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

// Sets IMG_ERR_BAD_FILE with the place of the damage and logs it. Afterwards damageRecorded
// returns true until the error is cleared.
void recordDamage(const std::string& where, const char* what)
{
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
    IMGERR(0, "Error: %s [%s]", what, where.c_str());
}

// Names a place in the whole virtual-file index as "path:offset". For example, offset 4096 gives
// the index path followed by ":4096".
std::string virtualFileWhere(long long vfOffset)
{
    return ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX).getPath() + ":" + std::to_string(vfOffset);
}

// Same form as virtualFileWhere, for file-chunk index number id at the given offset.
std::string fileChunkWhere(int id, long long offset)
{
    return ImgGuard::FileChunk(id, ImgGuard::WHOLE_INDEX).getPath() + ":" + std::to_string(offset);
}

// A position read from a virtual-file record must name one of the file-chunk
// indexes and an offset past its header.
bool positionUsable(long long position, long long vfOffset)
{
    const int id = VirtualFile::FileChunkIndexIdParse(position);
    const long long offset = VirtualFile::FileChunkOffsetParse(position);
    // An offset inside the header cannot start a record. A position whose id lies outside the
    // index range is damage as well.
    if (id < kFirstFileChunkIndex || id > kLastFileChunkIndex || offset < kIndexHeaderSize) {
        recordDamage(virtualFileWhere(vfOffset), "file-chunk position out of range in virtual file record");
        return false;
    }
    return true;
}

}  // namespace

// Transfer callback that openChunkList installs on the file-chunk reader, with the chunk pool as
// its argument. Each chunk-index offset read from a list is replaced in place by the pool's final
// offset. Returns 0 on success, or -1 with value left unchanged.
int parse_chunk_index_offset(void* pool, long long& value)
{
    if (pool == nullptr) {
        IMGERR(0, "Error: invalid pArg");
        return -1;
    }
    const long long final = static_cast<Pool*>(pool)->queryFinalChunkIndexOffset(value);
    if (final < 0) {
        // The pool may already have named the damage; a generic message would only repeat it.
        if (!damageRecorded()) {
            IMGERR(0, "Error: query final chunk-index offset for [%lld] failed", value);
        }
        return -1;
    }
    value = final;
    return 0;
}

// Keeps one file-chunk index open per reader: openId records which id the reader holds. Asking
// again for the same id costs nothing. Any other id closes the reader and opens the new index.
int VirtualFile::FileChunkOpen(int id, int& openId, FileChunkAdapter& reader)
{
    if (id == openId) {
        return 0;
    }
    openId = id;
    reader.close();
    const ImgGuard::FileChunk key(id, ImgGuard::WHOLE_INDEX);
    const std::string path = key.getAbsPath(repoPath_, targetId_);
    // An empty path or a part size that does not fit in an int makes the open below fail without
    // calling reader.open.
    const long long partSize = path.empty() ? -1
                                            : FileIndex<std::string>::SubIdxSizeParse(repoPath_, targetId_, path,
                                                                                      kDefaultSubIndexSize);
    reader.saveSetting(setting_);
    if (partSize < 0 || partSize > INT_MAX ||
        reader.open(repoPath_, targetId_, key, static_cast<int>(partSize), 0,
                    restore_ ? FileChunkAdapter::MODE_READ : FileChunkAdapter::MODE_WRITE, FILE_INDEX_DB_OPEN_READ,
                    fileHook_, FileChunkAdapter::VERSION_UNKNOWN) != 0) {
        IMGERR(0, "Error: opening file-chunk index (id:%d) failed\n", id);
        reader.close();
        // The next entry of this index tries again, and fails as this one did.
        openId = -1;
        return -1;
    }
    return 0;
}

// Opens the index named by the position's id and prepares a read at its offset, which yields the
// payload length. The blob is then appended to text in 1 KiB pieces until read returns 0. Text is
// not cleared first, so callers pass an empty string.
int VirtualFile::AclGet(long long position, std::string& text)
{
    const int id = FileChunkIndexIdParse(position);
    const long long offset = FileChunkOffsetParse(position);
    if (FileChunkOpen(id, fileChunkId_, fileChunkAdapter_) != 0) {
        return -1;
    }
    long long payload = 0;
    const int prepared = fileChunkAdapter_.prepareRead(offset, true, payload);
    if (prepared != 0) {
        // -2 means the offset lies past the end of the index, which is damage; any other failure
        // is only logged.
        if (prepared == -2) {
            recordDamage(fileChunkWhere(id, offset), "ACL position past the end of the file-chunk index");
        }
        IMGERR(0, "Error: preparing to read acl to restore failed\n");
        return -1;
    }
    // A blob is read whole into memory: a length no ACL has is damage.
    if (payload > kMaxAclBlob) {
        recordDamage(fileChunkWhere(id, offset), "ACL blob too long");
        return -1;
    }
    // A 3000-byte blob arrives as reads of 1024, 1024 and 952 bytes, then 0.
    char piece[1024];
    while (true) {
        const long long n = fileChunkAdapter_.read(piece, sizeof(piece));
        if (n < 0) {
            IMGERR(0, "Error: reading acl failed (readsize=%lld)\n", n);
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        text.append(piece, static_cast<size_t>(n));
    }
}

// Copies ownership and access/creation times from the record. The ACL is fetched only when the
// record names one; otherwise info.acl keeps whatever it held.
int VirtualFile::MetaGet(const VirtualFileRecord& record, FILE_INFO& info)
{
    if (!recordUsable(record)) {
        IMGERR(0, "invalid input record ");
        return -1;
    }
    info.uid = record.uid;
    info.gid = record.gid;
    info.atime_sec = record.atimeSec;
    info.atime_nsec = record.atimeNSec;
    info.crtime_sec = record.crtimeSec;
    info.crtime_nsec = record.crtimeNSec;
    // An aclOffset of 0 means the entry has no ACL.
    if (record.aclOffset != 0) {
        std::string acl;
        if (AclGet(record.aclOffset, acl) != 0) {
            IMGERR(0, "Error: getting acl and archive bits failed\n");
            return -1;
        }
        info.acl = acl;
    }
    return 0;
}

// vfOffset selects the kind of entry. Zero is an entry with no chunks, and hasData is left as it
// was. A negative value is a file-pool entry whose id is its negation, so -7 gives filePoolId_ 7.
// A positive value is an offset of a virtual-file record.
int VirtualFile::Open(long long vfOffset, FILE_INFO* info, bool& hasData, DataRestoreLackType& lackType)
{
    chunkReadOffset_ = 0;
    curChunkIndexOffset_ = 0;
    if (vfOffset == 0) {
        hasChunk_ = false;
        return 0;
    }
    if (vfOffset < 0) {
        // -LLONG_MIN does not fit in a long long, so this value cannot yield an id.
        if (vfOffset == LLONG_MIN) {
            recordDamage(virtualFileWhere(vfOffset), "invalid file pool id");
            return -1;
        }
        hasData = true;
        lackType.filePool = 1;
        filePoolEntry_ = true;
        filePoolId_ = -vfOffset;
        return 0;
    }
    lackType.filePool = 0;
    filePoolEntry_ = false;
    VirtualFileRecord record;
    if (readRecord(vfOffset, record) != 0) {
        return -1;
    }
    if (info != nullptr && MetaGet(record, *info) != 0) {
        IMGERR(0, "Error: getting metadata failed\n");
        return -1;
    }
    // A record without a chunk-list position is an entry with no data, for example an empty file.
    if (record.fileChunkOffset == 0) {
        hasData = false;
        return 0;
    }
    if (openChunkList(record.fileChunkOffset) != 0) {
        return -1;
    }
    hasData = true;
    return 0;
}

// Reads and checks the record at vfOffset. Only a position past the end is named as damage here.
// Other failures, and records that recordUsable rejects, return -1 as they are.
int VirtualFile::readRecord(long long vfOffset, VirtualFileRecord& record)
{
    const int got = virtualFileAdapter_.getVirtualFileInfo(vfOffset, true, record);
    if (got == -2) {
        // The file list names a record the index does not hold.
        recordDamage(virtualFileWhere(vfOffset), "virtual file offset past the end of the index");
        return -1;
    }
    if (got != 0 || !recordUsable(record)) {
        return -1;
    }
    // The ACL and chunk-list positions are both validated before anything is opened with them.
    for (const long long position : {record.aclOffset, record.fileChunkOffset}) {
        if (position != 0 && !positionUsable(position, vfOffset)) {
            return -1;
        }
    }
    return 0;
}

// Positions the file-chunk reader at the start of a chunk list. It installs
// parse_chunk_index_offset so every offset nextChunk later reads is translated by the pool. The
// prepare call reports the list's byte length in payload.
int VirtualFile::openChunkList(long long position)
{
    const int id = FileChunkIndexIdParse(position);
    const long long offset = FileChunkOffsetParse(position);
    if (FileChunkOpen(id, fileChunkId_, fileChunkAdapter_) != 0) {
        return -1;
    }
    fileChunkAdapter_._transferFunc = parse_chunk_index_offset;
    fileChunkAdapter_._transferArg = &chunkPool_;
    long long payload = 0;
    const int prepared = fileChunkAdapter_.prepareChunkIndexOffset(offset, true, payload, kChunkListBatch);
    if (prepared != 0) {
        if (prepared == -2) {
            recordDamage(fileChunkWhere(id, offset), "chunk list position past the end of the file-chunk index");
        }
        IMGERR(0, "Error: preparing to read record from file-chunk index (offset:%lld) failed\n", offset);
        return -1;
    }
    // A list holds whole offsets, at least one: a part cut short reads as zeros,
    // and an empty list would pass for an empty file.
    if (payload <= 0 || payload % 8 != 0) {
        recordDamage(fileChunkWhere(id, offset), "chunk list of a length no list has in the file-chunk index");
        return -1;
    }
    return 0;
}

// Drops the looked-up run places and the position inside a chunk. After this, neither read path
// continues the previous entry.
void VirtualFile::RestoreReset()
{
    runPlaces_.clear();
    runNext_ = 0;
    runListEnded_ = false;
    hasChunk_ = false;
    filePoolEntry_ = false;
    filePoolId_ = -1;
    chunkReadOffset_ = 0;
    curChunkIndexOffset_ = 0;
}

int VirtualFile::RestoreOpen(long long vfOffset, FILE_INFO& info)
{
    // Whatever happens below, the entry opened before is no longer readable.
    RestoreReset();
    DataRestoreLackType lackType;
    // hasChunk_ is passed as hasData, so it ends up true only for an entry that has a chunk list.
    // Open clears it itself for vfOffset 0, and the lack type is not kept.
    return Open(vfOffset, &info, hasChunk_, lackType);
}

long long VirtualFile::RestoreRead(char* buf, long long size, bool& allSparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                                   bool& compressed)
{
    // A limit of -1 means the read stops only on a full buffer or at the end of the list.
    return RestoreRead(buf, size, -1, allSparse, chunks, compressed);
}

long long VirtualFile::RestoreRead(char* buf, long long size, long long limit, bool& allSparse,
                                   std::list<CHUNK_RESTORE_INFO>& chunks, bool& compressed)
{
    if (filePoolEntry_) {
        allSparse = false;
        IMGERR(0, "RecoveryTool: all data are chunking");
        return -1;
    }
    return RestoreReadTrandition(buf, size, limit, allSparse, chunks, compressed);
}

// Returns a positive value after loading the next chunk's offset into curChunkIndexOffset_, 0 at
// the end of the list, and a negative value on failure.
int VirtualFile::nextChunk()
{
    const int got = fileChunkAdapter_.readChunkIndexOffset(curChunkIndexOffset_);
    if (got < 0) {
        IMGERR(0, "failed to read records from file-chunk index");
    }
    return got;
}

// Copies up to room stored bytes of the current chunk, starting at chunkReadOffset_, into buf and
// returns how many were copied. It fills every field of info except endOffset.
long long VirtualFile::readCurrentChunk(char* buf, long long room, CHUNK_RESTORE_INFO& info, int& compressType)
{
    bool sparse = false;
    int imgVerId = -1;
    int origLength = -1;
    int writeLength = -1;
    const long long n = chunkPool_.RestoreRead(curChunkIndexOffset_, chunkReadOffset_, buf, room, sparse, imgVerId,
                                               compressType, origLength, writeLength, info.checksum);
    if (n < 0) {
        // A damaged chunk list is reported as such by its reader.
        fileChunkAdapter_.checkCurRecord();
        if (!damageRecorded()) {
            IMGERR(0, "Error: VirtualFile calling _chunkPool.RestoreRead failed\n");
        }
        return -1;
    }
    info.imgVerId = imgVerId;
    info.compressType = static_cast<uint8_t>(compressType);
    info.origLength = origLength;
    info.isSparse = sparse;
    info.writeLength = writeLength;
    return n;
}

// Fills buf chunk by chunk. chunkReadOffset_ 0 means the reader stands at a chunk boundary. Trace
// with size 100, chunk A of 60 bytes and chunk B of 40: A gives endOffset 60; B fills the buffer,
// so chunkReadOffset_ becomes 40 and B is not recorded yet. The next call copies 0 bytes of B and
// records it with endOffset 0.
long long VirtualFile::RestoreReadTrandition(char* buf, long long size, long long limit, bool& allSparse,
                                             std::list<CHUNK_RESTORE_INFO>& chunks, bool& compressed)
{
    chunks.clear();
    if (buf == nullptr || size <= 0) {
        IMGERR(0, "Error: invalid input\n");
        return -1;
    }
    if (!hasChunk_) {
        return 0;
    }
    // This path and RestoreReadRun share the chunk-list reader, so places still unread from a run
    // would be skipped.
    if (runNext_ < runPlaces_.size()) {
        IMGERR(0, "BUG: chunks looked up for a run are still unread");
        return -1;
    }
    // A chunk's arithmetic is 32-bit: one call hands out less than 2 GiB.
    if (size > INT_MAX) {
        size = INT_MAX;
    }
    // allSparse stays true only if every chunk read in this call is sparse.
    allSparse = true;
    compressed = false;
    long long filled = 0;
    long long origTotal = 0;
    while (true) {
        if (chunkReadOffset_ == 0) {
            const int got = nextChunk();
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                return filled;
            }
        }
        CHUNK_RESTORE_INFO info;
        int compressType = 0;
        const long long n = readCurrentChunk(buf + filled, size - filled, info, compressType);
        if (n < 0) {
            return -1;
        }
        allSparse = allSparse && info.isSparse;
        filled += n;
        compressed = compressed || compressType != 0;
        if (filled == size) {
            chunkReadOffset_ += n;
            return filled;
        }
        // The chunk ended inside the buffer: its record marks where its bytes end in buf.
        chunkReadOffset_ = 0;
        info.endOffset = filled;
        origTotal += info.origLength;
        chunks.push_back(std::move(info));
        // The limit counts original lengths, not stored bytes. With a limit of 131072, the call
        // returns after the chunk that brings that total to 131072 or more, even if the buffer is
        // not full.
        if (limit != -1 && origTotal >= limit) {
            return filled;
        }
    }
}

int VirtualFile::stepBackOneChunk()
{
    // Returns -1 if the chunk-list reader cannot seek back by one entry, otherwise 0.
    if (fileChunkAdapter_.seekChunkIndexOffset(-1, 1) < 0) {
        IMGERR(0, "failed to seekChunkIndexOffset");
        return -1;
    }
    return 0;
}

// Moves the position by distance bytes of original length, chunk by chunk, using each chunk's
// original length from the pool. It returns how far it actually moved, which is less than distance
// when the list ends.
long long VirtualFile::RestoreSeekCurTradition(SEEK_TYPE type, long long distance)
{
    if (distance == 0 || !hasChunk_) {
        return 0;
    }
    if (type == SEEK_CHUNK_ALIGNED && chunkReadOffset_ != 0) {
        IMGERR(0, "BUG: this file was not parsed by chunk in previous operations");
        return -1;
    }
    const bool backwards = distance < 0;
    long long moved = 0;
    while (true) {
        if (chunkReadOffset_ == 0) {
            // Going back from a boundary, the reader first steps back so that nextChunk reloads
            // the chunk just finished.
            if (backwards && stepBackOneChunk() != 0) {
                return -1;
            }
            const int got = nextChunk();
            if (got < 0) {
                return -1;
            }
            if (got == 0) {
                return moved;
            }
        }
        int length = 0;
        if (!chunkPool_.getRestoreChunkOrigLength(curChunkIndexOffset_, length)) {
            IMGERR(0, "Error: VirtualFile calling _chunkPool.GetResotreChunkOrigLength failed");
            return -1;
        }
        const long long remaining = distance - moved;
        const std::optional<long long> ended = backwards ? seekBackwardInChunk(type, remaining, length, moved)
                                                         : seekForwardInChunk(type, remaining, length, moved);
        if (ended) {
            return *ended;
        }
    }
}

// rest is what is left of the current chunk. With length 100, chunkReadOffset_ 30 and remaining
// 200, the loop consumes 70 and continues. With remaining 70 it stops at the boundary. With
// remaining 20 the move ends inside the chunk.
std::optional<long long> VirtualFile::seekForwardInChunk(SEEK_TYPE type, long long remaining, long long length,
                                                         long long& moved)
{
    const long long rest = length - chunkReadOffset_;
    if (remaining > rest) {
        chunkReadOffset_ = 0;
        moved += rest;
        return std::nullopt;
    }
    if (remaining == rest) {
        chunkReadOffset_ = 0;
        return moved + remaining;
    }
    return endInsideChunk(type, remaining, moved, moved);
}

// back is minus the bytes before the position. With length 100, offset 30 and remaining -50, the
// loop moves -30 and continues to the previous chunk. Zeroing chunkReadOffset_ makes the loop step
// back once more, so nextChunk loads that previous chunk.
std::optional<long long> VirtualFile::seekBackwardInChunk(SEEK_TYPE type, long long remaining, long long length,
                                                          long long& moved)
{
    if (chunkReadOffset_ == 0) {
        chunkReadOffset_ = length;  // at the end of the chunk just read
    }
    const long long back = -chunkReadOffset_;
    if (remaining < back) {
        chunkReadOffset_ = 0;
        if (stepBackOneChunk() != 0) {
            return -1;
        }
        moved += back;
        return std::nullopt;
    }
    if (remaining == back) {
        chunkReadOffset_ = 0;
        if (stepBackOneChunk() != 0) {
            return -1;
        }
        return moved + remaining;
    }
    // moved - length is the distance to this chunk's start, which is where a chunk-aligned move
    // stops.
    return endInsideChunk(type, remaining, moved, moved - length);
}

// A byte-exact move adds remaining, which is negative when going back. A chunk-aligned move steps
// the reader back so the next read reloads this chunk from its start, and returns alignedResult.
long long VirtualFile::endInsideChunk(SEEK_TYPE type, long long remaining, long long moved, long long alignedResult)
{
    if (type == SEEK_BYTE_EXACT) {
        chunkReadOffset_ += remaining;
        return moved + remaining;
    }
    // Chunk-aligned: stop at the start of the chunk that holds the target.
    if (stepBackOneChunk() != 0) {
        return -1;
    }
    chunkReadOffset_ = 0;
    return alignedResult;
}
