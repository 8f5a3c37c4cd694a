/*
 * Walks the fixed-length records of an index from the first record to the end, and separately
 * loads one record by path. A FileIndexIterator takes its record length, part size and version
 * from the row of its kind's version table. Open opens the record file read-only and sizes an
 * IterCache to one record or to a 16 KiB batch. Each Begin or Next asks the cache for the next
 * record; the cache gets the next offset from the FileIndex and either reads a batch into its
 * buffer or marks the whole run as a hole. loadIndexRecord reads the header on its own, checks its
 * lengths and the offset, then reads the bytes from the single file or piece by piece across the
 * parts of a folder index.
 */
#include "ovrededup/index/file_index_iterator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/read_full.h"
#include "base/unique_fd.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/file_index_header.h"
#include "ovrededup/index/index_version.h"

using OVRE::Backup::readFull;
using OVRE::Backup::UniqueFd;

namespace {

// Part size handed to the virtual-file and chunk iterators (8 MiB, as in the header's table); the
// bucket iterator passes 0, an index of one file with no parts.
const long long kIndexPartSize = 8388608;

// Compares in slices of at most 128 bytes against a static zero block, so any length works without
// allocating; len 300 compares 128, 128, then 44 bytes, and len 0 returns true.
bool allZero(const char* data, int len)
{
    static const char zeros[128] = {};
    while (len > 0) {
        int n = len < static_cast<int>(sizeof(zeros)) ? len : static_cast<int>(sizeof(zeros));
        if (memcmp(data, zeros, static_cast<size_t>(n)) != 0) {
            return false;
        }
        data += n;
        len -= n;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// IterCache

int IterCache::init(int size)
{
    // A negative size is refused before anything changes, so the old buffer and batch state stay
    // as they were.
    if (size < 0) {
        IMGERR(0, "invalid parameters[%d]", size);
        return -1;
    }
    // Size 0 still allocates one byte so buf_ is non-null; bufSize_ stays 0, and getNext then
    // accepts only recLen 0.
    buf_.reset(new (std::nothrow) char[size > 0 ? static_cast<size_t>(size) : 1]);
    if (!buf_) {
        errno = ENOMEM;
        IMGERR(1, "Error: malloc internal buffer failed[%d]", size);
        bufSize_ = 0;
        return -1;
    }
    bufSize_ = size;
    // Starts with no batch: current() returns null until getNext reads one.
    recOffset_ = -1;
    unit_ = 0;
    hole_ = false;
    count_ = 0;
    index_ = 0;
    return 0;
}

const char* IterCache::current() const
{
    if (!buf_ || count_ <= 0 || index_ < 0 || index_ >= count_ || unit_ <= 0) {
        return nullptr;
    }
    // A hole batch counts more records than the buffer holds: only records
    // that lie inside the buffer have bytes.
    const long long start = static_cast<long long>(index_) * unit_;
    // With bufSize 16384 and unit 56, index 292 starts at 16352 and would end at 16408, past the
    // buffer, so it has no bytes.
    if (start + unit_ > bufSize_) {
        return nullptr;
    }
    return buf_.get() + start;
}

int IterCache::getNext(bool restart, int recLen, FileIndex<std::string>& index, bool& end, bool& empty)
{
    end = false;
    // recLen must fit the buffer; this also catches a cache whose init failed, where buf_ is null.
    if (recLen < 0 || recLen > bufSize_ || !buf_) {
        IMGERR(0, "Invalid parameters cbBuf[%d], recLeng[%d], _pBuf[%d]", bufSize_, recLen, buf_ ? 1 : 0);
        return -1;
    }
    // The next record of the batch read last, if any (a cache of one record has none).
    if (!restart && index_ + 1 < count_) {
        ++index_;
        recOffset_ += unit_;
        empty = hole_;
        return 0;
    }
    // Clearing the batch first means that on any failure below current() returns null, and the
    // next call looks up a new batch instead of reusing a stale one.
    count_ = 0;
    index_ = 0;
    // A cache of one record walks record by record: a hole, too, is one record.
    const bool oneRecord = bufSize_ == recLen;
    int unit = recLen;
    int count = 1;
    bool hole = false;
    // unit and count start as one record of recLen; the values that unit, count and hole hold
    // after the call describe the batch stored below. A negative offset is an error and 0 means no
    // record is left.
    long long off = oneRecord ? index.IterateOffsetGet(restart, hole)
                              : index.IterateOffsetGet(restart, bufSize_, unit, hole, count);
    if (off < 0) {
        IMGERR(0, "failed to get next iteration offset");
        return -1;
    }
    if (off == 0) {
        end = true;
        return 0;
    }
    // The buffer is all zero for a hole, and zero past length after a read.
    memset(buf_.get(), 0, static_cast<size_t>(bufSize_));
    if (!hole) {
        long long length = 0;
        // length, set by PrepareMultiRecord for off and count, is checked against the buffer
        // before Read, so the read cannot go past buf_'s end.
        if (index.PrepareMultiRecord(off, count, length) != 0) {
            IMGERR(0, "Error: preparing %lld failed", off);
            return -1;
        }
        if (length > bufSize_) {
            IMGERR(0, "BUG: buffer size too small[%d][%lld]", bufSize_, length);
            return -1;
        }
        long long left = 0;
        if (index.Read(buf_.get(), length, left) != length) {
            IMGERR(0, "Error: reading on %lld failed", off);
            return -1;
        }
    }
    // The batch is stored only after every step succeeded, so on failure recordOffset() still
    // gives the previous record.
    unit_ = unit;
    count_ = count;
    hole_ = hole;
    recOffset_ = off;
    empty = hole;
    return 0;
}

// ---------------------------------------------------------------------------
// FileIndexIterator

FileIndexIterator::FileIndexIterator(VirtualFileAdapter::IndexVersion ver)
{
    // A version without a row in the kind's table leaves index_ and cache_ null, and Open then
    // fails with "construct failed".
    constructFor(virtualFileIndexKind(), ver, kIndexPartSize);
}

FileIndexIterator::FileIndexIterator(ChunkIndexAdapter::IndexVersion ver)
{
    constructFor(chunkIndexKind(), ver, kIndexPartSize);
}

FileIndexIterator::FileIndexIterator(BucketIndexAdapter::IndexVersion ver)
{
    constructFor(bucketIndexKind(), ver, 0);
}

FileIndexIterator::~FileIndexIterator()
{
    // A failing close is logged inside Close, but the destructor cannot report it.
    Close();
}

void FileIndexIterator::constructFor(const IndexKindInfo& kind, int ver, long long partSize)
{
    // Only version 0 is logged; any other value without a row leaves the iterator unmade without a
    // message.
    const IndexVersionRow* row = version_row(kind, ver);
    if (row) {
        construct(static_cast<int>(row->recordLen), partSize, row->major, row->minor);
    } else if (ver == 0) {
        IMGERR(0, "Invalid index version");
    }
}

void FileIndexIterator::construct(int recLen, long long partSize, int major, int minor)
{
    recLen_ = recLen;
    partSize_ = partSize;
    major_ = major;
    minor_ = minor;
    index_.reset(new FileIndex<std::string>(recLen, false));
    cache_.reset(new IterCache());
}

int FileIndexIterator::Open(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
                            int mode, const std::shared_ptr<ImgGuard::FileHook>& hook)
{
    // An index still open from an earlier Open is closed first; if that close fails, nothing is
    // changed.
    if (index_ && index_->isOpen() && Close() != 0) {
        IMGERR(0, "Error: failed to close the last opening");
        return -1;
    }
    std::string path = file.getAbsPath(repo, target);
    if (path.empty()) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    if (!index_ || !cache_ || partSize_ < 0 || recLen_ <= 0) {
        IMGERR(0, "Error: construct failed");
        return -1;
    }
    // Batch mode uses the 16 KiB buffer; otherwise the buffer holds exactly one record, which
    // makes getNext walk record by record. init runs on every Open and reallocates the buffer.
    if (cache_->init((mode & FILE_INDEX_IT_BATCH) ? IterCache::BATCH_BUFFER_SIZE : recLen_) != 0) {
        IMGERR(0, "failed to init cache");
        return -1;
    }
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(path, exists, isFolder) != 0) {
        IMGERR(0, "Error: checking %s failed", path.c_str());
        return -1;
    }
    if (!exists) {
        IMGERR(0, "Error: %s not exist", path.c_str());
        return -1;
    }
    // The part size is resolved from the index on disk, starting from the kind's size; a negative
    // result fails Open without a log here.
    long long partSize = FileIndex<std::string>::SubIdxSizeParse(repo, target, path, partSize_);
    if (partSize < 0) {
        return -1;
    }
    // Always opened for reading; the write flag only changes the argument after the part size from
    // 0 to 2.
    if (index_->Open(repo, target, file, FILE_INDEX_DB_OPEN_READ, partSize, (mode & FILE_INDEX_IT_WRITE) ? 2 : 0,
                     hook, major_, minor_) != 0) {
        return -1;
    }
    // A one-file index cut short would otherwise walk an endless hole.
    if (index_->checkEndOnDisk() != 0) {
        // The record file is closed again, so a failed Open leaves nothing open.
        index_->Close();
        return -1;
    }
    // path_ is set only at the end: step treats an empty path_ as not opened, so after a failed
    // Open stepping is refused.
    path_ = path;
    end_ = false;
    empty_ = false;
    return 0;
}

int FileIndexIterator::step(bool restart)
{
    if (!index_ || !index_->isOpen() || !cache_ || path_.empty()) {
        IMGERR(0, "Error: file index is not opened");
        return -1;
    }
    bool end = false;
    bool empty = false;
    if (cache_->getNext(restart, recLen_, *index_, end, empty) != 0) {
        IMGERR(0, "failed to getNext on [%s]", path_.c_str());
        return -1;
    }
    end_ = end;
    if (end) {
        // At the end the record also counts as empty, and DataGet returns null.
        empty_ = true;
        return 0;
    }
    if (empty) {
        // A record of a hole: it may lie beyond what the buffer holds.
        empty_ = true;
        return 0;
    }
    const char* data = cache_->current();
    // A record outside a hole must lie inside the buffer; null here is an error, not an empty
    // record.
    if (!data) {
        IMGERR(0, "failed to get cache data");
        return -1;
    }
    // A record of only zeros is reported empty even though it was read from disk.
    empty_ = allZero(data, recLen_);
    return 0;
}

int FileIndexIterator::Begin()
{
    return step(true);
}

int FileIndexIterator::Next()
{
    // Once the end is reached, only Begin or a new Open moves the iterator again.
    if (end_) {
        IMGERR(0, "Error: index reach end");
        return -1;
    }
    return step(false);
}

const char* FileIndexIterator::DataGet() const
{
    if (!index_ || !index_->isOpen() || !cache_ || end_) {
        return nullptr;
    }
    // Points into the cache buffer; the bytes change when a later step reads another batch.
    return cache_->current();
}

long long FileIndexIterator::Offset() const
{
    // -1 before any batch or for an iterator left unmade; at the end it keeps the last record's
    // offset.
    return cache_ ? cache_->recordOffset() : -1;
}

bool FileIndexIterator::HasMode(char mask)
{
    return index_ && index_->isOpen() && index_->hasMode(mask);
}

int FileIndexIterator::Close()
{
    // Position state is cleared only after a successful close; index_ and cache_ are kept for the
    // next Open.
    if (index_ && index_->isOpen() && index_->Close() != 0) {
        IMGERR(0, "Error: closing index failed");
        return -1;
    }
    path_.clear();
    end_ = false;
    empty_ = false;
    return 0;
}

// ---------------------------------------------------------------------------
// loadIndexRecord

namespace {

// What a record read takes from the index header.
struct RecordLayout {
    long long partSize = -1;  // 0 for an index of one file
    long long recLen = -1;
    long long end = -1;
};

int loadRecordLayout(const std::string& headerPath, RecordLayout& layout)
{
    // The header is read with its own descriptor, not through FileIndex; UniqueFd closes it on
    // every return.
    UniqueFd fd(::open(headerPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        IMGERR(1, "failed to open[%s]", headerPath.c_str());
        return -1;
    }
    FileIndexHeader header;
    if (header.Load(fd.get(), ImgVersionSetting()) != 0) {
        IMGERR(0, "failed to load header[%s]", headerPath.c_str());
        return -1;
    }
    layout.partSize = header.SubIdxSize();
    layout.recLen = header.FixLengGet();
    layout.end = header.OffsetGet();
    // The three values are copied out before the header is unloaded.
    header.Unload();
    return 0;
}

// Lengths and sizes from the header are checked before anything is allocated
// or read with them; a folder index has parts, a one-file index none.
bool layoutValid(const RecordLayout& layout, bool isFolder)
{
    // A folder index needs a valid nonzero part size and a single file needs 0, hence (partSize ==
    // 0) != isFolder. recLen 0 would pass here, but the caller refuses it first.
    const long long partSize = layout.partSize;
    return layout.recLen >= 0 && layout.recLen <= FileIndexHeader::MAX_RECORD_LENGTH && layout.end >= 0 &&
           partSize >= 0 && (partSize == 0 || FileSubIndexIO::isValidPartSize(partSize)) &&
           (partSize == 0) != isFolder;
}

// A record starts on a record boundary and ends by the header's end offset.
bool recordOffsetValid(const std::string& indexPath, const RecordLayout& layout, unsigned long long offset)
{
    const unsigned long long header = FileIndexHeader::HEADER_SIZE;
    const unsigned long long len = static_cast<unsigned long long>(layout.recLen);
    // offset < header is tested first, so the unsigned subtraction cannot wrap; recLen is nonzero
    // here, so % is defined.
    if (offset < header || (offset - header) % len != 0) {
        IMGERR(0, "Invalid offset[%llu]", offset);
        return false;
    }
    const unsigned long long end = static_cast<unsigned long long>(layout.end);
    // Testing len > end - offset avoids overflowing offset + len; with end 1000 and len 16, offset
    // 984 passes and offset 1000 fails.
    if (offset > end || len > end - offset) {
        IMGERR(0, "Record not exist[%s], offset[%llu]", indexPath.c_str(), offset);
        return false;
    }
    return true;
}

// The bytes [offset, offset + len) of one file of an index: 1 read, 0 for an
// absent part (its bytes stay zero), -1 (logged). A one-file index must exist.
// The seek comes first, not a pread: an offset past what the file system can
// seek to fails there with its own errno, for a one-file index with its own
// message.
int readIndexBytes(const std::string& path, bool isPart, long long offset, char* buf, long long len)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        // Only for a part is a missing file normal: its bytes stay as the caller filled them.
        if (isPart && errno == ENOENT) {
            return 0;
        }
        IMGERR(1, "failed to open[%s]", path.c_str());
        return -1;
    }
    const bool seeked = lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
    if (!seeked && !isPart) {
        IMGERR(1, "failed to lseek[%s]", path.c_str());
        return -1;
    }
    // For a part, a failed seek ends here as a read error.
    if (!seeked || readFull(fd.get(), buf, len) != len) {
        IMGERR(1, "failed to read[%s][%u]", path.c_str(), static_cast<unsigned>(len));
        return -1;
    }
    // The close is checked, so an error reported on close fails the read.
    if (fd.close() != 0) {
        IMGERR(1, "failed to close");
        return -1;
    }
    return 1;
}

// The record at `offset` of a folder index, piece by piece over its parts; a
// record with none of its parts present does not exist.
int readPartsRecord(const std::string& indexPath, long long partSize, unsigned long long offset, std::string& out)
{
    const long long len = static_cast<long long>(out.size());
    SUB_INDEX_POS pos;
    // [offset, offset + len) is split into pos.count pieces: the first starts pos.offsetInFirst
    // into part pos.firstId, middle pieces take whole parts, and the last takes pos.lastLen bytes.
    // A single piece is pos.firstLen.
    if (FileSubIndexIO::PositionParse(partSize, static_cast<long long>(offset), len, pos) != 0) {
        IMGERR(0, "Invalid offset[%llu]", offset);
        return -1;
    }
    bool anyPart = false;
    long long done = 0;
    for (long long i = 0; i < pos.count; ++i) {
        const bool first = i == 0;
        const long long piece = first ? pos.firstLen : (i == pos.count - 1 ? pos.lastLen : partSize);
        const std::string partPath = FileSubIndexIO::getSubIndexPath(indexPath, pos.firstId + i);
        const long long inPart = first ? pos.offsetInFirst : 0;
        // Each piece lands right after the previous one in out; an absent part leaves its piece
        // zero.
        const int got = readIndexBytes(partPath, true, inPart, &out[static_cast<size_t>(done)], piece);
        if (got < 0) {
            return -1;
        }
        anyPart = anyPart || got > 0;
        done += piece;
    }
    // A record with some parts present is returned with zeros for the missing pieces; only one
    // with none present is missing.
    if (!anyPart) {
        IMGERR(0, "Record not exist[%s], offset[%llu]", indexPath.c_str(), offset);
        return -1;
    }
    return 0;
}

}  // namespace

int loadIndexRecord(const std::string& indexPath, unsigned long long offset, std::string& record)
{
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(indexPath, exists, isFolder) != 0 || !exists) {
        if (!exists) {
            // A successful check that finds nothing sets ENOENT for the error below.
            errno = ENOENT;
        }
        IMGERR(1, "failed to check exist[%s]", indexPath.c_str());
        return -1;
    }
    const std::string headerPath = FileIndex<std::string>::getHeaderPath(indexPath, isFolder);
    RecordLayout layout;
    if (loadRecordLayout(headerPath, layout) != 0) {
        return -1;
    }
    // recLen 0 marks a variable-length index, which is refused here before layoutValid so that it
    // gets its own message.
    if (layout.recLen == 0) {
        IMGERR(0, "Not support variable length index[%s]", indexPath.c_str());
        return -1;
    }
    if (!layoutValid(layout, isFolder)) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, headerPath + ":header", "");
        IMGERR(0, "Error: invalid index header[%s]", headerPath.c_str());
        return -1;
    }
    if (!recordOffsetValid(indexPath, layout, offset)) {
        return -1;
    }
    // out is zero-filled, so pieces of absent parts read as zeros; record is replaced only on
    // success and left untouched on failure.
    std::string out(static_cast<size_t>(layout.recLen), '\0');
    const long long off = static_cast<long long>(offset);
    // For a single file readIndexBytes gives 1 or -1, because a missing file is an error when
    // isPart is false.
    const int read = isFolder ? readPartsRecord(indexPath, layout.partSize, offset, out)
                              : readIndexBytes(indexPath, false, off, &out[0], layout.recLen);
    if (read < 0) {
        return -1;
    }
    record.swap(out);
    return 0;
}
