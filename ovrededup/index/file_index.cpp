/*
 * Reads a record index stored as a header followed by records, each either of one fixed length or
 * preceded by a length field, and optionally preceded by a divider holding a magic value and two
 * status bytes. Open builds two I/O objects over the index, whole-file or per-part depending on
 * subIdxSize: one loads the header, which is checked against the expected record length, part size
 * and version, and the other serves record reads. A caller prepares a record with Prepare or
 * PrepareMultiRecord, then reads it sequentially or at offsets. Fixed-length indexes can also be
 * walked record by record, or in batches that are all data or all holes. Updates can be queued,
 * but flushing, appending, clearing and version writes report an error instead of writing.
 */
#include "ovrededup/index/file_index.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/coding.h"
#include "base/json_util.h"
#include "base/path/path_util.h"
#include "base/unique_fd.h"
#include "ovrededup/core/file_io.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"
#include "ovrededup/index/index_damage.h"

using OVRE::Backup::decodeBE;
using OVRE::Backup::decodeBigEndian;
using OVRE::Backup::decodeLE;
using OVRE::Backup::encodeBigEndian;
using OVRE::Backup::UniqueFd;

namespace {

const long long kHeaderSize = FileIndexHeader::HEADER_SIZE;
// Base size of the append buffer; Open rounds it up to whole records.
const long long kAppendBufferBase = 65536;
// IntraUpdate flushes first once the queue holds this many operations, or once the byte span it
// covers would grow past kMaxUpdateSpan.
const int kMaxQueuedUpdates = 1024;
const long long kMaxUpdateSpan = 8192;

// The index format version of a target, from Config/index_ver.json; a missing
// file is 0.0.0.
bool readIndexFormatVersion(const std::string& repo, const std::string& target, int& major, int& minor,
                            int& subMinor)
{
    // Zeroing first means every failure and every missing field leaves 0 in the outputs.
    major = minor = subMinor = 0;
    std::string path = TargetIndexVerPath(repo, target);
    bool exists = false;
    bool isFolder = false;
    // An empty path or a failed existence check is an error; a path that does not exist is not.
    if (path.empty() || PathExistCheck(path, exists, isFolder) != 0) {
        return false;
    }
    if (!exists) {
        return true;
    }
    Json::Value root;
    if (!Json::fromFile(root, path) || !root.isObject()) {
        return false;
    }
    // A field that is absent or not convertible to int reads as 0, so a file with only "major": 2
    // gives 2.0.0.
    auto field = [&root](const char* key) {
        const Json::Value& v = root[key];
        return Json::isConvertibleTo(v, Json::intValue) ? Json::asInt(v) : 0;
    };
    major = field("major");
    minor = field("minor");
    subMinor = field("sub_minor");
    return true;
}

// A header value the opener must agree with, and the words its two failures
// are logged with.
struct HeaderSetting {
    const char* field;    // "checking <field> from the header failed"
    const char* setting;  // "the opened index <path>'s <setting> <found> is different ..."
    const char* tail;     // the record-length texts have always ended in a newline
};

const HeaderSetting kFixLenSetting = {"fixLeng", "length setting", "\n"};
const HeaderSetting kSubIdxSetting = {"sub index size", "sub index setting", ""};

// A negative value (the header could not give it) or one other than `given`
// is damage of the index at path.
bool headerSettingAgrees(const std::string& path, long long found, long long given, const HeaderSetting& what)
{
    if (found < 0) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
        IMGERR(0, "Error: checking %s from the header failed%s", what.field, what.tail);
        return false;
    }
    if (found != given) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
        IMGERR(0, "Error: the opened index %s's %s %lld is different the given setting %lld%s", path.c_str(),
               what.setting, found, given, what.tail);
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// FILE_INDEX_OPEN_INFO

std::string FILE_INDEX_OPEN_INFO::PathGet(const std::string& repo, const std::string& target) const
{
    // Only the whole-index kinds have one path per target; FILE_CHUNK needs the id the other
    // overload takes, so it gets an empty path here.
    switch (type) {
    case VIRTUAL_FILE:
        return ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX).getAbsPath(repo, target);
    case CHUNK_INDEX:
        return ImgGuard::ChunkIndex(ImgGuard::WHOLE_INDEX).getAbsPath(repo, target);
    case FILE_CHUNK:
        IMGERR(0, "Error: not support file-chunk index");
        return std::string();
    default:
        IMGERR(0, "Error: invalid type");
        return std::string();
    }
}

// Only FILE_CHUNK indexes are numbered, so id selects which one; the other kinds return an empty
// path.
std::string FILE_INDEX_OPEN_INFO::PathGet(const std::string& repo, const std::string& target, int id) const
{
    switch (type) {
    case FILE_CHUNK:
        return ImgGuard::FileChunk(id, ImgGuard::WHOLE_INDEX).getAbsPath(repo, target);
    case VIRTUAL_FILE:
        IMGERR(0, "Error: not support virtual-file index");
        return std::string();
    case CHUNK_INDEX:
        IMGERR(0, "Error: not support chunk-index");
        return std::string();
    default:
        IMGERR(0, "Error: invalid type");
        return std::string();
    }
}

// The object comes from new and passes to the caller, who must delete it; FILE_CHUNK and unknown
// kinds return nullptr.
ImgGuard::IndexFile* FILE_INDEX_OPEN_INFO::newIdxFile() const
{
    switch (type) {
    case VIRTUAL_FILE:
        return new ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX);
    case CHUNK_INDEX:
        return new ImgGuard::ChunkIndex(ImgGuard::WHOLE_INDEX);
    case FILE_CHUNK:
        IMGERR(0, "Error: not support file-chunk index");
        return nullptr;
    default:
        IMGERR(0, "Error: invalid type");
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Construction and opening

template <typename KeyT>
FileIndex<KeyT>::FileIndex() : fixLen_(0), divider_(true)
{
}

// A fixLen of 0, the default constructor's value, selects length-prefixed records; a positive
// fixLen makes every record that long. Open overwrites divider with the header's mode bit.
template <typename KeyT>
FileIndex<KeyT>::FileIndex(long long fixLen, bool divider) : fixLen_(fixLen), divider_(divider)
{
}

template <typename KeyT>
FileIndex<KeyT>::~FileIndex()
{
    Close();
}

// The setting is kept for the I/O objects a later Open creates and is also handed to any already
// open.
template <typename KeyT>
void FileIndex<KeyT>::saveSetting(const ImgVersionSetting& setting)
{
    setting_ = setting;
    if (headerIo_.io) {
        headerIo_.io->saveSetting(setting);
    }
    if (readIo_.io) {
        readIo_.io->saveSetting(setting);
    }
}

// Returns 0 on success and -1 on any failure; most failures from here on mark the index as a bad
// file through ImgErrorCode.
template <typename KeyT>
int FileIndex<KeyT>::Open(const std::string& repo, const std::string& target, const ImgGuard::IndexFile& file,
                          FILE_INDEX_DB_OPEN_MODE mode, long long subIdxSize, int accessMode,
                          const std::shared_ptr<ImgGuard::FileHook>& hook, int major, int minor)
{
    if (subIdxSize < 0) {
        IMGERR(0, "Error: invalid sbSubIdx %lld", subIdxSize);
        return -1;
    }
    // Reopening closes the previous index first and stops if that close fails.
    if ((headerIo_.io || readIo_.io) && Close() != 0) {
        IMGERR(0, "Error: closing pre-opened file %s failed", path_.c_str());
        return -1;
    }
    path_ = file.getAbsPath(repo, target);
    if (path_.empty()) {
        IMGERR(0, "Error: empty path");
        return -1;
    }
    // A positive subIdxSize means the index is split into parts of that size; 0 means one file.
    // headerIo_ serves only header_, readIo_ serves record reads.
    if (subIdxSize > 0) {
        readIo_.io = new FileSubIndexIO(repo, target, file, subIdxSize, accessMode, setting_, hook);
        headerIo_.io = new FileSubIndexIO(repo, target, file, subIdxSize, accessMode, setting_, hook);
    } else {
        readIo_.io = new FileFullIndexIO(repo, target, file, accessMode, setting_, hook);
        headerIo_.io = new FileFullIndexIO(repo, target, file, accessMode, setting_, hook);
    }
    // A missing index, or one without its header, is damaged target data;
    // a failure with a cause of its own (permissions, I/O) keeps that cause.
    if (!readIo_.io->IsValid() || !headerIo_.io->IsValid()) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_, "");
        IMGERR(0, "Error: opening index io for %s failed", path_.c_str());
        path_.clear();
        return -1;
    }
    openMode_ = mode;
    if (header_.Load(&headerIo_, 0, 0, 0, 0, 0, 0, 0) != 0) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_, "");
        IMGERR(0, "Error: loading header failed\n");
        return -1;
    }
    // A header that disagrees with what the index kind expects is damage.
    if (!header_.checkBounds() || !headerSettingAgrees(path_, header_.FixLengGet(), fixLen_, kFixLenSetting) ||
        !headerSettingAgrees(path_, header_.SubIdxSize(), subIdxSize, kSubIdxSetting)) {
        return -1;
    }
    // Both numbers must match exactly, so a 1.2 header opened as 1.1 fails.
    int headerMajor = -1;
    int headerMinor = -1;
    header_.VersionGet(headerMajor, headerMinor);
    if (headerMajor != major || headerMinor != minor) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_, "");
        IMGERR(0, "Error: the opened index %s's version:%d.%d is different the given setting %d.%d",
               path_.c_str(), headerMajor, headerMinor, major, minor);
        return -1;
    }
    // The end offset is where records stop; one below kHeaderSize would put records inside the
    // header.
    long long endOffset = header_.OffsetGet();
    if (endOffset < kHeaderSize) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_, "");
        IMG_LOG_DAMAGE(path_, 20, "end offset before the first record");
        return -1;
    }
    // From here on the header, not the constructor argument, decides whether records carry
    // dividers.
    divider_ = header_.HasMode(FileIndexHeader::MODE_DIVIDER);
    partSize_ = subIdxSize;
    long long unit = fixLen_ + (divider_ ? DIVIDER_SIZE : 0);
    // The capacity is the smallest multiple of a record unit above 65536: with fixLen 100 and no
    // divider, 100 * (655 + 1) = 65600. Variable-length indexes keep 65536.
    appendCapacity_ = fixLen_ > 0 ? unit * (kAppendBufferBase / unit + 1) : kAppendBufferBase;
    return 0;
}

// curOffset_ -1 marks that no record is prepared; Read and Seek refuse until Prepare succeeds.
template <typename KeyT>
void FileIndex<KeyT>::resetPrepared()
{
    curLen_ = 0;
    curOffset_ = -1;
    readPos_ = 0;
}

// updateLow_ and updateHigh_ mean something only while updates_ holds entries; IntraUpdate reloads
// them from the first queued operation.
template <typename KeyT>
void FileIndex<KeyT>::resetState()
{
    appendPos_ = -1;
    buffered_ = 0;
    flushed_ = 0;
    updates_.clear();
    updateLow_ = 0;
    updateHigh_ = INT64_MAX;
    resetPrepared();
}

// Queued updates and buffered appends must be gone before readIo_ is deleted, and the header is
// unloaded only after that, so either one pending leaves both I/O objects open and returns -1.
template <typename KeyT>
int FileIndex<KeyT>::Close()
{
    int result = 0;
    bool readClosed = true;
    if (readIo_.io) {
        if (UpdateFlush() != 0) {
            IMGERR(0, "Error: flushing update operations before closing file failed\n");
            result = -1;
            readClosed = false;
        } else if (buffered_ > 0) {
            IMGERR(0, "Error: call update in recovery tool");
            IMGERR(0, "Error: appending data into file before closing failed  (offset=%lld, size=%lld)\n",
                   appendPos_, buffered_);
            result = -1;
            readClosed = false;
        } else {
            delete readIo_.io;
            readIo_.io = nullptr;
        }
    }
    if (readClosed && headerIo_.io) {
        if (header_.Unload() != 0) {
            IMGERR(0, "failed to unload header[%s]", path_.c_str());
            result = -1;
        }
        delete headerIo_.io;
        headerIo_.io = nullptr;
    }
    // State is reset even after a failure, which drops any queued updates and the buffered byte
    // count.
    resetState();
    iterOffset_ = -1;
    iterLastEnd_ = -1;
    return result;
}

// ---------------------------------------------------------------------------
// Reading

template <typename KeyT>
bool FileIndex<KeyT>::openedOrLog() const
{
    if (!readIo_.io) {
        IMGERR(0, "Error: no file-based index was opened");
        return false;
    }
    return true;
}

template <typename KeyT>
bool FileIndex<KeyT>::preparedOrLog() const
{
    if (curOffset_ < 0) {
        IMGERR(0, "Error: please call prepare() to notify the targeted record before reading\n");
        return false;
    }
    return true;
}

// The first record's data lies past the header, its divider when dividers are on, and its length
// field when records have variable length.
template <typename KeyT>
long long FileIndex<KeyT>::firstRecordOffset() const
{
    return kHeaderSize + (divider_ ? DIVIDER_SIZE : 0) + (fixLen_ > 0 ? 0 : LENGTH_SIZE);
}

// Variable-length offsets cannot be checked by arithmetic, so any passes. Fixed-length records sit
// at first + k * unit: with fixLen 16 and no divider, first and first + 32 pass, first + 8 does
// not.
template <typename KeyT>
bool FileIndex<KeyT>::isRecordBoundary(long long offRecord) const
{
    if (fixLen_ <= 0) {
        return true;
    }
    long long first = firstRecordOffset();
    long long unit = fixLen_ + (divider_ ? DIVIDER_SIZE : 0);
    return offRecord >= first && (offRecord - first) % unit == 0;
}

// The two status bytes sit just before the record data, or before its length field for
// variable-length records; MagicCheck reads the divider magic from the two bytes before them.
template <typename KeyT>
long long FileIndex<KeyT>::statusPos(long long offRecord) const
{
    return fixLen_ > 0 ? offRecord - 2 : offRecord - 2 - LENGTH_SIZE;
}

// In single-open mode the readable end also covers bytes appended since the header offset, both
// buffered and flushed. A negative header offset is passed on unchanged.
template <typename KeyT>
long long FileIndex<KeyT>::bound()
{
    long long end = header_.OffsetGet();
    if (openMode_ == FILE_INDEX_DB_OPEN_SINGLE && end >= 0) {
        end += buffered_ + flushed_;
    }
    return end;
}

template <typename KeyT>
int FileIndex<KeyT>::Prepare(long long offRecord, long long& length)
{
    return PrepareMultiRecord(offRecord, 1, length);
}

// The record stays prepared even when the status checks or the status read fail.
template <typename KeyT>
int FileIndex<KeyT>::Prepare(long long offRecord, long long& length, char* status, int statusLen)
{
    int ret = PrepareMultiRecord(offRecord, 1, length);
    if (ret < 0) {
        return ret;
    }
    if (!status || statusLen != 2) {
        IMGERR(0, "Invalid parameters");
        return -1;
    }
    if (!divider_) {
        IMGERR(0, "Error: try to get divider but no divider");
        return -1;
    }
    if (DataGet(statusPos(offRecord), status, 2) != 0) {
        IMGERR(0, "Error: read record divider status failed");
        return -1;
    }
    return 0;
}

// Returns 0 with length set, -2 when offRecord is at or past the readable end or a multi-record
// span cannot fit, -1 on errors. count > 1 needs fixed-length records and spans from the first
// record's data to the end of the last.
template <typename KeyT>
int FileIndex<KeyT>::PrepareMultiRecord(long long offRecord, int count, long long& length)
{
    if (!openedOrLog()) {
        return -1;
    }
    // Earlier preparation is dropped first, so any failure leaves nothing prepared and length at
    // -1.
    resetPrepared();
    length = -1;
    // Offsets inside the header or its framing hold no record: the reference
    // that led here, or the header's framing, is damaged.
    if (offRecord < firstRecordOffset()) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_ + ":" + std::to_string(offRecord), "");
        IMGERR(0, "Error: invalid read range offset=%lld", offRecord);
        return -1;
    }
    // Any queued update makes this flush, and so the prepare, fail.
    if (UpdateFlush() != 0) {
        IMGERR(0, "Error: flushing update operations before preparing failed\n");
        return -1;
    }
    if (count < 1) {
        IMGERR(0, "Invalid prepare leng[%d]", count);
        return -1;
    }
    if (count > 1 && fixLen_ <= 0) {
        IMGERR(0, "Error: multi-record only supported in fix-leng record");
        return -1;
    }
    long long end = bound();
    // Nothing at or past the end is read, not even a length field.
    if (offRecord >= end) {
        return -2;
    }
    long long recordLen;
    if (count == 1) {
        recordLen = Length(offRecord);
        if (recordLen < 0) {
            IMGERR(0, "invalid record length[%lld]", recordLen);
            return -1;
        }
    } else {
        long long unit = fixLen_ + (divider_ ? DIVIDER_SIZE : 0);
        // Guards count * unit against overflow; a span too large to represent counts as past the
        // end.
        if (unit > (LLONG_MAX - DIVIDER_SIZE) / count) {
            return -2;
        }
        // The divider after the last record is not in the span: three 10-byte records give 30
        // without dividers, and 30 plus two divider sizes with them.
        recordLen = count * unit - (divider_ ? DIVIDER_SIZE : 0);
    }
    // Comparing with end - offRecord avoids computing offRecord + recordLen.
    if (recordLen > end - offRecord) {
        if (count > 1) {
            return -2;
        }
        // A record that begins before the end must end before it too.
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_ + ":" + std::to_string(offRecord), "");
        IMG_LOG_DAMAGE(path_, offRecord, "record runs past the end offset");
        return -1;
    }
    if (!MagicCheck(offRecord)) {
        return -1;
    }
    curOffset_ = offRecord;
    curLen_ = recordLen;
    length = recordLen;
    return 0;
}

// Fixed-length indexes answer without I/O; otherwise the length field sits immediately before the
// record data.
template <typename KeyT>
long long FileIndex<KeyT>::Length(long long offRecord)
{
    if (offRecord < kHeaderSize) {
        IMGERR(0, "Error: invalid query range offRecord = %lld", offRecord);
        return -1;
    }
    if (fixLen_ > 0) {
        return fixLen_;
    }
    unsigned char bytes[LENGTH_SIZE];
    if (DataGet(offRecord - LENGTH_SIZE, reinterpret_cast<char*>(bytes), LENGTH_SIZE) != 0) {
        IMGERR(0, "Error: read record length failed\n");
        return -1;
    }
    // The unsigned 32-bit decode never gives a negative length, so -1 comes only from the failure
    // paths.
    return static_cast<long long>(decodeBE<uint32_t>(bytes));
}

// Indexes without dividers always pass. Otherwise the status bytes must be readable, and the two
// bytes before them must decode, little-endian, to DIVIDER_MAGIC; a mismatch is logged as damage
// at the magic's offset.
template <typename KeyT>
bool FileIndex<KeyT>::MagicCheck(long long offRecord)
{
    if (!divider_) {
        return true;
    }
    long long pos = statusPos(offRecord);
    unsigned char bytes[2];
    if (DataGet(pos, reinterpret_cast<char*>(bytes), 2) != 0) {
        IMGERR(0, "Error: read divider status failed\n");
        return false;
    }
    if (DataGet(pos - 2, reinterpret_cast<char*>(bytes), 2) != 0) {
        IMGERR(0, "Error: read divider magic failed\n");
        return false;
    }
    if (decodeLE<uint16_t>(bytes) != DIVIDER_MAGIC) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_, "");
        IMGERR(0, "Error: invalid divider magic\n");
        IMG_LOG_DAMAGE(path_, pos - 2, "bad divider");
        return false;
    }
    return true;
}

// Copies up to len bytes of the prepared record from readPos_, advances readPos_ and sets left to
// what remains; returns the byte count, 0 at the end, -1 on error.
template <typename KeyT>
long long FileIndex<KeyT>::Read(char* buf, long long len, long long& left)
{
    if (!openedOrLog()) {
        return -1;
    }
    if (!buf) {
        IMGERR(0, "Error: output buffer can not be NULL\n");
        return -1;
    }
    if (!preparedOrLog()) {
        return -1;
    }
    if (len < 0) {
        IMGERR(0, "Error: invalid read length %lld", len);
        return -1;
    }
    // After a nonempty record is fully read, calls return 0 without touching left. A zero-length
    // record passes here and returns 0 with left 0 through the zero-size DataGet.
    if (readPos_ != 0 && readPos_ == curLen_) {
        return 0;
    }
    if (UpdateFlush() != 0) {
        IMGERR(0, "Error: flushing update operations before reading failed\n");
        return -1;
    }
    // With curLen_ 100, readPos_ 90 and len 64, n is 10 and left becomes 0.
    long long n = std::min(len, curLen_ - readPos_);
    if (DataGet(curOffset_ + readPos_, buf, n) != 0) {
        IMGERR(0, "Error: read data failed\n");
        return -1;
    }
    readPos_ += n;
    left = curLen_ - readPos_;
    return n;
}

// Reads at an offset inside the prepared record without using or moving readPos_.
template <typename KeyT>
int FileIndex<KeyT>::Read(long long offset, char* buf, long long len)
{
    if (!openedOrLog()) {
        return -1;
    }
    if (!buf) {
        IMGERR(0, "Error: output buffer can not be NULL\n");
        return -1;
    }
    if (!preparedOrLog()) {
        return -1;
    }
    if (UpdateFlush() != 0) {
        IMGERR(0, "Error: flushing update operations before reading failed\n");
        return -1;
    }
    // offset > curLen_ - len rejects, for example, offset 95 with len 10 on a 100-byte record
    // without forming offset + len.
    if (offset < 0 || len < 0 || offset > curLen_ - len) {
        IMGERR(0, "Error: invalid read range, the offset %lld is out of the scope of the targeted record\n",
               offset);
        return -1;
    }
    if (DataGet(curOffset_ + offset, buf, len) != 0) {
        IMGERR(0, "Error: read data failed\n");
        return -1;
    }
    return 0;
}

// Only relative moves (whence 1) work. The position is clamped to [0, curLen_]: with curLen_ 10
// and readPos_ 5, delta -8 gives 0 and delta 20 gives 10.
template <typename KeyT>
long long FileIndex<KeyT>::Seek(long long delta, int whence)
{
    if (!openedOrLog()) {
        return -1;
    }
    if (whence != 1) {
        IMGERR(0, "Bug: not support!");
        return -1;
    }
    if (!preparedOrLog()) {
        return -1;
    }
    if (delta < -readPos_) {
        readPos_ = 0;
    } else if (delta > curLen_ - readPos_) {
        readPos_ = curLen_;
    } else {
        readPos_ += delta;
    }
    return readPos_;
}

// Every index read goes through here at absolute offsets; a nonpositive size succeeds without I/O.
template <typename KeyT>
int FileIndex<KeyT>::DataGet(long long offset, char* dst, long long size)
{
    if (!dst) {
        IMGERR(0, "Error: output buffer can not be NULL\n");
        return -1;
    }
    if (offset < 0) {
        IMGERR(0, "Error: invalid read range offset=%lld\n", offset);
        return -1;
    }
    if (size <= 0) {
        return 0;
    }
    if (!readIo_.io || readIo_.io->Read(dst, size, offset) != 0) {
        IMGERR(0, "Error: read data from file failed (offset=%lld size=%lld)\n", offset, size);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Header facts

template <typename KeyT>
long long FileIndex<KeyT>::SizeGet()
{
    // The header's end offset, without the appended bytes bound() adds.
    return isOpen() ? header_.OffsetGet() : -1;
}

template <typename KeyT>
int FileIndex<KeyT>::getImgVerID()
{
    return isOpen() ? header_.ImgVerIDGet() : -1;
}

template <typename KeyT>
int FileIndex<KeyT>::getCompType()
{
    return isOpen() ? header_.CompTypeGet() : -1;
}

// hasMode and getCrcOffset read header_ without checking that an index is open.
template <typename KeyT>
bool FileIndex<KeyT>::hasMode(char mask)
{
    return header_.HasMode(mask);
}

template <typename KeyT>
long long FileIndex<KeyT>::getCrcOffset()
{
    return header_.getCrcOffset();
}

template <typename KeyT>
long long FileIndex<KeyT>::getSeqId()
{
    if (!readIo_.io) {
        IMGERR(0, "Error: invalid pointer");
        return -1;
    }
    return readIo_.io->getSeqId();
}

template <typename KeyT>
int FileIndex<KeyT>::FilePathGet(std::string& path) const
{
    path = path_;
    return 0;
}

// Uses one fixed-length record as the range; variable-length callers must pass a length to the
// other overload.
template <typename KeyT>
int FileIndex<KeyT>::getIndexPath(long long offRecord, std::list<std::string>& paths)
{
    if (fixLen_ <= 0) {
        IMGERR(0, "Error: not support varial-length index");
        return -1;
    }
    return getIndexPath(offRecord, fixLen_, paths);
}

// Lists the index files that hold the range, widened backwards over the record's length field and
// divider. Returns -2 for offsets outside [first record, readable end), -1 on errors.
template <typename KeyT>
int FileIndex<KeyT>::getIndexPath(long long offRecord, long long length, std::list<std::string>& paths)
{
    if (!openedOrLog()) {
        return -1;
    }
    // A reference outside the records names no part of the index: its reader
    // finds the damage. Nothing past the end is asked for either.
    const long long end = bound();
    if (offRecord < firstRecordOffset() || offRecord >= end) {
        return -2;
    }
    long long framing = (fixLen_ > 0 ? 0 : LENGTH_SIZE) + (divider_ ? DIVIDER_SIZE : 0);
    if (length < 0) {
        IMGERR(0, "Error: invalid input offset[%lld] leng[%lld]", offRecord, length);
        return -1;
    }
    // A length reaching past the readable end is clipped to it.
    length = std::min(length, end - offRecord);
    return readIo_.io->getIndexPath(offRecord - framing, length + framing, paths);
}

// ---------------------------------------------------------------------------
// Iteration

template <typename KeyT>
int FileIndex<KeyT>::iterateCheck(long long& end, bool& useCache)
{
    // Iteration steps through records by arithmetic, so it needs fixed-length records.
    if (fixLen_ <= 0) {
        IMGERR(0, "Error: FileIndex iterator is only used for fix-length records");
        return -1;
    }
    end = header_.OffsetGet();
    if (end < 0) {
        IMGERR(0, "Error: requesting header offset failed");
        return -1;
    }
    // A grown index may have grown parts: look at the disk again.
    useCache = end == iterLastEnd_;
    iterLastEnd_ = end;
    return 0;
}

// restart sets the cursor to kHeaderSize, where the first record's framing begins; without
// restart, an earlier restart must have set it.
template <typename KeyT>
int FileIndex<KeyT>::iterateStart(bool restart, long long& end, bool& useCache)
{
    if (!isOpen()) {
        IMGERR(0, "Error: no file-based index was opened");
        return -1;
    }
    if (!restart && iterOffset_ < 0) {
        IMGERR(0, "Error: IterateOffsetGet without starting");
        return -1;
    }
    if (restart) {
        iterOffset_ = kHeaderSize;
    }
    return iterateCheck(end, useCache);
}

// Split indexes return 0 without looking. For a single file, the byte before the header's end
// offset must hold data; otherwise the file is shorter than its header says and is marked damaged.
template <typename KeyT>
int FileIndex<KeyT>::checkEndOnDisk()
{
    if (!openedOrLog()) {
        return -1;
    }
    if (partSize_ > 0) {
        return 0;
    }
    long long end = header_.OffsetGet();
    bool hasData = false;
    if (end < kHeaderSize || readIo_.io->HasData(end - 1, 1, false, hasData) != 0) {
        return -1;
    }
    if (!hasData) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_ + ":header", "");
        IMG_LOG_DAMAGE(path_, end, "the file ends before its end offset");
        return -1;
    }
    return 0;
}

// Returns the next record's data offset, past its divider, with isHole set when its bytes are not
// on disk; returns 0 with isHole set at the end offset, -1 on errors.
template <typename KeyT>
long long FileIndex<KeyT>::IterateOffsetGet(bool restart, bool& isHole)
{
    long long end = 0;
    bool useCache = false;
    if (iterateStart(restart, end, useCache) != 0) {
        return -1;
    }
    if (iterOffset_ >= end) {
        isHole = true;
        return 0;
    }
    // The check starts at the cursor, divider included, and covers fixLen_ bytes capped to fit an
    // int.
    bool hasData = false;
    if (readIo_.io->HasData(iterOffset_, static_cast<int>(std::min<long long>(fixLen_, INT_MAX)), useCache,
                            hasData) != 0) {
        IMGERR(0, "Error: check HasData() failed");
        return -1;
    }
    isHole = !hasData;
    // The cursor moves to the end of this record, where the next record's divider begins.
    long long offRecord = iterOffset_ + (divider_ ? DIVIDER_SIZE : 0);
    iterOffset_ = offRecord + fixLen_;
    return offRecord;
}

// How far from start a batch of one kind (data or a hole) reaches, at most
// limit: the spans HasData gives, from the first one (span), until the kind
// changes.
template <typename KeyT>
int FileIndex<KeyT>::batchReach(long long start, int unit, long long limit, bool batchData, long long span,
                                long long& covered)
{
    covered = 0;
    bool hasData = batchData;
    while (true) {
        // A hole stops before the record that runs into a part with bytes;
        // when that record is where the hole stands, the hole ends there.
        if (span == 0 && !batchData) {
            return 0;
        }
        if (span <= 0) {
            IMGERR(0, "Bug: impossible case");
            return -1;
        }
        // covered grows by each span but never past limit: with limit 300 and data spans of 100
        // then 250, covered becomes 100, then 300, and the loop stops.
        covered = span >= limit - covered ? limit : covered + span;
        if (covered >= limit) {
            return 0;
        }
        // Each query starts where covered ends, asks for one unit, and refreshes hasData and span
        // for the next turn.
        if (readIo_.io->HasData(start + covered, unit, true, hasData, span) != 0) {
            IMGERR(0, "Error: check HasData() failed");
            return -1;
        }
        // A kind change ends the batch at covered, which may fall inside a record; the caller
        // rounds it.
        if (hasData != batchData) {
            return 0;
        }
    }
}

// Returns the data offset of the first record in a run that is all data or all holes, sets unit
// and count, and moves the cursor past the run. Returns 0 with isHole set and count 0 at the end
// offset, -1 on errors.
template <typename KeyT>
long long FileIndex<KeyT>::IterateOffsetGet(bool restart, int bufSize, int& unit, bool& isHole, int& count)
{
    long long end = 0;
    bool useCache = false;
    if (iterateStart(restart, end, useCache) != 0) {
        return -1;
    }
    count = 0;
    if (iterOffset_ >= end) {
        isHole = true;
        return 0;
    }
    const long long d = divider_ ? DIVIDER_SIZE : 0;
    const long long cbUnit = fixLen_ + d;
    if (bufSize < 0 || cbUnit > INT_MAX) {
        IMGERR(0, "Invalid parameters cbBuf[%d], recLeng[%lld]", bufSize, fixLen_);
        return -1;
    }
    unit = static_cast<int>(cbUnit);
    // A buffer filled from start + d holds count units less the leading divider, so bufSize + d
    // index bytes fit it; the window is then cut to whole units. With no divider, fixLen 30 and
    // bufSize 100, that is 90 bytes, three records.
    long long window = std::min(static_cast<long long>(bufSize) + d, end - iterOffset_);
    // Fails when the buffer is smaller than one record or less than one record remains before the
    // end offset.
    if (window < cbUnit) {
        IMGERR(0, "Error: offset[%lld], offMax[%lld], cbBuf[%d], cbUnit[%d]", iterOffset_, end, bufSize, unit);
        if (end - iterOffset_ < cbUnit) {
            // The end offset cuts a record in two.
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path_ + ":header", "");
            IMG_LOG_DAMAGE(path_, iterOffset_, "end offset inside a record");
        }
        return -1;
    }
    window -= window % cbUnit;
    const long long start = iterOffset_;
    bool hasData = false;
    long long span = 0;
    // The first unit decides the batch kind; span tells how far that kind reaches from start.
    if (readIo_.io->HasData(start, unit, useCache, hasData, span) != 0) {
        IMGERR(0, "Error: check HasData() failed");
        return -1;
    }
    const bool batchData = hasData;
    // A data batch must fit the buffer; a hole is never read, so it may reach
    // as far as the hole does, up to the end offset.
    long long limit = window;
    if (!batchData) {
        // The hole limit stays a whole number of units whose count fits an int.
        limit = std::min(end - start, (INT_MAX / cbUnit) * cbUnit);
        limit -= limit % cbUnit;
    }
    long long covered = 0;
    if (batchReach(start, unit, limit, batchData, span, covered) != 0) {
        return -1;
    }
    // Whole records only: a record partly on disk belongs to a data batch, never
    // to a hole; a hole batch holds at least its first record.
    long long cbData = batchData ? std::min(limit, (covered + cbUnit - 1) / cbUnit * cbUnit)
                                 : std::max(cbUnit, covered - covered % cbUnit);
    // With cbUnit 30 and covered 70, a data batch rounds up to 90, capped at limit, and a hole
    // batch down to 60; a hole covering 20 still takes one unit, 30.
    if (cbData <= 0 || cbData % cbUnit != 0) {
        IMGERR(0, "BUG: offset[%lld], cbData[%lld], offBuf[%d], cbUnit[%d]", start, cbData, 0, unit);
        return -1;
    }
    isHole = !batchData;
    count = static_cast<int>(cbData / cbUnit);
    iterOffset_ = start + cbData;
    return start + d;
}

// ---------------------------------------------------------------------------
// Static operations on index paths

template <typename KeyT>
long long FileIndex<KeyT>::SubIdxSizeParse(const std::string& repo, const std::string& target,
                                           const std::string& indexPath, long long defaultSize)
{
    // An existing folder means parts of defaultSize, an existing file means one file (0). For a
    // path that does not exist yet, the target's index format version decides: 0.0.0, including a
    // missing version file, gives 0 and anything else defaultSize. Returns -1 on errors.
    if (indexPath.empty()) {
        IMGERR(0, "Error: empty input path");
        return -1;
    }
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(indexPath, exists, isFolder) != 0) {
        IMGERR(0, "Error: path exist check failed");
        return -1;
    }
    if (exists) {
        return isFolder ? defaultSize : 0;
    }
    if (repo.empty() || target.empty()) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    int major = 0;
    int minor = 0;
    int subMinor = 0;
    if (!readIndexFormatVersion(repo, target, major, minor, subMinor)) {
        IMGERR(0, "Error: getting index version for %s:%s failed", repo.c_str(), target.c_str());
        return -1;
    }
    return (major == 0 && minor == 0 && subMinor == 0) ? 0 : defaultSize;
}

template <typename KeyT>
std::string FileIndex<KeyT>::getHeaderPath(const std::string& indexPath, bool subIndexed)
{
    if (indexPath.empty()) {
        IMGERR(0, "Error: invalid input");
        return std::string();
    }
    // A split index keeps its header in part 0.
    return subIndexed ? FileSubIndexIO::getSubIndexPath(indexPath, 0) : indexPath;
}

// Reads the version, fixed length and image version id from a header without opening a FileIndex.
// The path is looked up locally, then through mapper; the header is unloaded on every path past
// loading, and a failed unload fails the call.
template <typename KeyT>
int FileIndex<KeyT>::getHeaderInfo(SeqIdQueryFunc mapper, const std::string& indexPath, bool checkCrc, int& major,
                                   int& minor, long long& fixLen, int& imgVerId)
{
    bool exists = false;
    bool isFolder = false;
    if (PathExistCheck(indexPath, exists, isFolder) != 0) {
        IMGERR(0, "Error: checking %s failed", indexPath.c_str());
        return -1;
    }
    if (!exists) {
        if (ImgOpenManager::checkExist(mapper, indexPath, exists, isFolder) != 0) {
            IMGERR(0, "Error: checking %s failed", indexPath.c_str());
            return -1;
        }
        if (!exists) {
            IMGERR(0, "Error: %s not exist", indexPath.c_str());
            return -1;
        }
    }
    // isFolder, from whichever lookup found the path, decides whether the header is read from part
    // 0.
    std::string headerPath = getHeaderPath(indexPath, isFolder);
    UniqueFd fd(ImgOpenManager::openFd(mapper, headerPath, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        ImgErrorCode::setError(headerPath, "");
        IMGERR(1, "Error: opening %s failed", headerPath.c_str());
        return -1;
    }
    FileIndexHeader header;
    if (header.Load(fd.get(), ImgVersionSetting()) != 0) {
        ImgErrorCode::addOpt(headerPath);
        IMGERR(0, "Error: loading header on %s failed", headerPath.c_str());
        return -1;
    }
    int result = 0;
    // Bounds are checked only when the CRC check passes or was not asked for; the two failures are
    // recorded differently with ImgErrorCode.
    if (checkCrc && !header.checkHeaderCRC()) {
        ImgErrorCode::addOpt(headerPath);
        result = -1;
    } else if (!header.checkBounds()) {
        ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, headerPath);
        result = -1;
    }
    // Outputs are written in order, major and minor first, so a negative fixed length or image
    // version id fails the call after earlier outputs are already set.
    if (result == 0) {
        header.VersionGet(major, minor);
        fixLen = header.FixLengGet();
        if (fixLen < 0) {
            result = -1;
        } else {
            imgVerId = header.ImgVerIDGet();
            if (imgVerId < 0) {
                result = -1;
            }
        }
    }
    if (header.Unload() != 0) {
        result = -1;
    }
    return result;
}

// Same as the overload above, discarding the image version id.
template <typename KeyT>
int FileIndex<KeyT>::getHeaderInfo(SeqIdQueryFunc mapper, const std::string& indexPath, bool checkCrc, int& major,
                                   int& minor, long long& fixLen)
{
    int imgVerId = 0;
    return getHeaderInfo(std::move(mapper), indexPath, checkCrc, major, minor, fixLen, imgVerId);
}

template <typename KeyT>
int FileIndex<KeyT>::setIndexVersion(const std::string&, int, int)
{
    IMGERR(0, "Error: write action in recovery tool");
    return -1;
}

// ---------------------------------------------------------------------------
// Write side

template <typename KeyT>
int FileIndex<KeyT>::Update(long long offRecord, int fieldOffset, int fieldLen, long long value,
                            FILE_INDEX_UPDATE_MODE mode)
{
    // offRecord > LLONG_MAX - fieldOffset rejects sums that would overflow.
    if (offRecord < 0 || fieldOffset < 0 || offRecord > LLONG_MAX - fieldOffset) {
        IMGERR(0, "Error: invalid update offset %lld+%d", offRecord, fieldOffset);
        return -1;
    }
    return IntraUpdate(offRecord + fieldOffset, fieldLen, value, mode);
}

// Queues a change to a 1, 2, 4 or 8-byte field at an absolute offset; ExecuteUpdateOperation
// applies queued changes to a buffer, and nothing is written here.
template <typename KeyT>
int FileIndex<KeyT>::IntraUpdate(long long offset, int len, long long value, FILE_INDEX_UPDATE_MODE mode)
{
    if (len != 1 && len != 2 && len != 4 && len != 8) {
        IMGERR(0, "Error: invalid update length %d", len);
        return -1;
    }
    // The span is measured as if this operation were added: with the queue covering [1000, 1004)
    // and a 4-byte field at 9500, 9504 - 1000 = 8504 exceeds 8192, so the queue is flushed first.
    bool outOfRange = !updates_.empty() && (std::max(updateHigh_, offset + len) - std::min(updateLow_, offset) >
                                            kMaxUpdateSpan);
    // Flushing fails whenever updates are queued, so the 1025th operation, or one out of range,
    // returns -1.
    if ((static_cast<int>(updates_.size()) >= kMaxQueuedUpdates || outOfRange) && UpdateFlush() != 0) {
        return -1;
    }
    // The first operation in an empty queue replaces the bounds resetState left.
    if (updates_.empty()) {
        updateLow_ = offset;
        updateHigh_ = offset + len;
    }
    updateLow_ = std::min(updateLow_, offset);
    updateHigh_ = std::max(updateHigh_, offset + len);
    updates_.push_back(UpdateOp{offset, len, value, mode});
    return 0;
}

// pos 0 or 1 selects the first or second status byte; the value goes through unsigned char, so
// bytes above 0x7F become 128 to 255 rather than negative.
template <typename KeyT>
int FileIndex<KeyT>::UpdateStatus(long long offRecord, int pos, char value)
{
    if (!divider_) {
        IMGERR(0, "Error: try to get divider but no divider");
        return -1;
    }
    if (pos != 0 && pos != 1) {
        IMGERR(0, "Invalid parameters");
        return -1;
    }
    return IntraUpdate(statusPos(offRecord) + pos, 1, static_cast<unsigned char>(value), FILE_INDEX_UPDATE_SET);
}

// An empty queue succeeds; otherwise this fails and the queue is kept.
template <typename KeyT>
int FileIndex<KeyT>::UpdateFlush()
{
    if (updates_.empty()) {
        return 0;
    }
    IMGERR(0, "Error: call update in recovery tool");
    return -1;
}

// Applies queued operations to a buffer holding index bytes from bufOffset on; an operation not
// wholly inside [bufOffset, bufOffset + len), including one straddling an edge, is skipped.
template <typename KeyT>
int FileIndex<KeyT>::ExecuteUpdateOperation(char* buf, long long len, long long bufOffset)
{
    if (!buf || len < 0) {
        IMGERR(0, "Invalid parameters");
        return -1;
    }
    for (const UpdateOp& op : updates_) {
        if (op.offset < bufOffset || op.offset + op.len > bufOffset + len) {
            continue;
        }
        char* p = buf + (op.offset - bufOffset);
        const unsigned long long old = decodeBigEndian(p, static_cast<size_t>(op.len));
        unsigned long long next = static_cast<unsigned long long>(op.value);
        // SET writes value, ADD adds it to the stored field, and ADD_NONZERO adds only to a
        // nonzero field and otherwise keeps it: stored 5 with ADD 3 gives 8, stored 0 with
        // ADD_NONZERO 3 stays 0. Sums use unsigned 64-bit arithmetic.
        if (op.mode == FILE_INDEX_UPDATE_ADD || (op.mode == FILE_INDEX_UPDATE_ADD_NONZERO && old != 0)) {
            next = old + static_cast<unsigned long long>(op.value);
        } else if (op.mode == FILE_INDEX_UPDATE_ADD_NONZERO) {
            next = old;
        }
        encodeBigEndian(p, static_cast<size_t>(op.len), next);
    }
    return 0;
}

template <typename KeyT>
int FileIndex<KeyT>::AppendFlush()
{
    if (buffered_ == 0) {
        return 0;
    }
    IMGERR(0, "Error: call update in recovery tool");
    return -1;
}

// The mode is checked first, so a multi-open caller gets its own error; single-open callers still
// fail.
template <typename KeyT>
int FileIndex<KeyT>::setAppendPos(long long offRecord)
{
    if (openMode_ != FILE_INDEX_DB_OPEN_SINGLE) {
        IMGERR(0, "Error: setAppendPos is only used for single-open mode");
        return -1;
    }
    (void)offRecord;
    IMGERR(0, "Error: call write in recovery tool");
    return -1;
}

// Reads and bound() take the end from header_.OffsetGet, which this call sets through OffsetSet.
template <typename KeyT>
int FileIndex<KeyT>::setHeaderOffset(long long offset)
{
    return header_.OffsetSet(offset);
}

template <typename KeyT>
int FileIndex<KeyT>::Clear(long long offRecord, int count)
{
    (void)offRecord;
    (void)count;
    IMGERR(0, "Error: call write in recovery tool");
    return -1;
}

// Member definitions live in this file, so other files can link only FileIndex<std::string>.
template class FileIndex<std::string>;
