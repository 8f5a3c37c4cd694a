/*
 * Reads records from a file-chunk index through the record file in _index, keeping one record at a
 * time as the current record. A prepare call loads its flags, CRC byte and payload length and sets
 * the position to 0. Sequential reads then advance through the payload, adding the bytes to a
 * running CRC-32 that is compared with the status byte or the 8-byte tail once the last payload
 * byte arrives. For chunk lists, CIOffBuffer batches big-endian 8-byte offsets from the payload,
 * converts them in place through _transferFunc when one is set, and hands them out one by one.
 * Seeks move either inside that batch or the payload position itself. read and prepareRead release
 * the batch, so offset reading must begin with prepareChunkIndexOffset.
 */
#include "ovrededup/index/file_chunk_adapter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/coding.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/index_crc.h"
#include "ovrededup/index/index_damage.h"
#include "ovrededup/index/index_version.h"

using OVRE::Backup::decodeBE;
using OVRE::Backup::encodeBE;

namespace {

// Size of one chunk-list entry, a big-endian 64-bit chunk-index offset.
const long long kEntrySize = 8;
// Stack buffer sizes for checkCurRecord and calculateRecordCrc; both read the payload in slices of
// at most this many bytes.
const long long kCheckStep = 8192;
const long long kCrcStep = 4096;

// Lets callers avoid a second generic log line when a bad-file error has already been recorded
// with its location.
bool isBadFileRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

}  // namespace

// ---------------------------------------------------------------------------
// CIOffBuffer

int FileChunkAdapter::CIOffBuffer::prepare(long long size)
{
    // The batch must hold whole entries: 4096 bytes holds 512 offsets, while 100 is refused.
    if (size <= 0 || size % kEntrySize != 0) {
        IMGERR(0, "Invalid parameters[%lld]", size);
        return -1;
    }
    // A buffer of the same size is reused and only emptied, which saves an allocation when the
    // same batch size is prepared again.
    if (_buf && size == _cbBuf) {
        _offRead = 0;
        _cbData = 0;
        return 0;
    }
    // On a failed malloc the buffer is left released, so isReleased reports it and the offset
    // readers refuse.
    release();
    _buf = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (!_buf) {
        IMGERR(0, "failed to malloc[%lld]", size);
        return -1;
    }
    _cbBuf = size;
    _offRead = 0;
    _cbData = 0;
    return 0;
}

int FileChunkAdapter::CIOffBuffer::readOffset(long long& out)
{
    // Returning 0 rather than an error tells readChunkIndexOffset to refill; after an empty refill
    // it marks the end of the list.
    if (!_buf || _offRead >= _cbData) {
        return 0;
    }
    out = static_cast<long long>(decodeBE<uint64_t>(_buf + _offRead));
    _offRead += kEntrySize;
    return static_cast<int>(kEntrySize);
}

// The result is measured from the end of the buffered bytes, which matches the payload position.
// With bytes 128 to 191 buffered (_cbData 64), _offRead 16 and count -5, target is -24. It falls
// outside, so the method returns -88 and the caller arrives at 192 - 88 = 104.
long long FileChunkAdapter::CIOffBuffer::seek(long long count)
{
    long long target = _offRead + kEntrySize * count;
    if (target >= 0 && target <= _cbData) {
        _offRead = target;
        return 0;
    }
    long long past = target - _cbData;
    _offRead = 0;
    _cbData = 0;
    return past;
}

long long FileChunkAdapter::CIOffBuffer::transferOffset(void* arg, TransferFunc fn)
{
    // fn receives the decoded value by reference and may rewrite it; the result is encoded back
    // into the same 8 bytes.
    for (long long pos = 0; pos + kEntrySize <= _cbData; pos += kEntrySize) {
        long long value = static_cast<long long>(decodeBE<uint64_t>(_buf + pos));
        if (fn(arg, value) < 0) {
            // Entries before the failing one are already converted; the failing entry and the ones
            // after it keep their bytes as read.
            return pos / kEntrySize;
        }
        encodeBE<uint64_t>(_buf + pos, static_cast<uint64_t>(value));
    }
    return -1;
}

void FileChunkAdapter::CIOffBuffer::release()
{
    free(_buf);
    _buf = nullptr;
    // isReleased looks only at _buf; the -1 sizes also make readOffset and seek find no data.
    _cbBuf = -1;
    _offRead = -1;
    _cbData = -1;
}

// ---------------------------------------------------------------------------
// Opening and closing

FileChunkAdapter::~FileChunkAdapter()
{
    close();
}

int FileChunkAdapter::open(const std::string& repo, const std::string& target, const ImgGuard::FileChunk& file,
                           int subIdxSize, int, OpenMode mode, FILE_INDEX_DB_OPEN_MODE openMode,
                           const std::shared_ptr<ImgGuard::FileHook>& hook, IndexVersion ver)
{
    std::string path;
    if (beginOpen(file, repo, target, mode, path) != 0) {
        return -1;
    }
    int major = -1;
    int minor = -1;
    // An explicit version is meant for writing a new index, and is mapped to the major.minor pair
    // passed to Open.
    if (ver != VERSION_UNKNOWN) {
        if (mode != MODE_WRITE) {
            IMGERR(0, "Error: try to set index version[%d] in readonly mode", static_cast<int>(ver));
            return -1;
        }
        // VERSION_10 becomes 1.0 and any other explicit version becomes 0.1.
        major = ver == VERSION_10 ? 1 : 0;
        minor = ver == VERSION_10 ? 0 : 1;
        _ver = ver;
    } else {
        long long fixLen = -1;
        _ver = static_cast<IndexVersion>(
            get_index_ver(fileChunkIndexKind(), _setting.seqIdQuery, path, false, major, minor, fixLen));
        if (_ver == VERSION_UNKNOWN) {
            // A probe that failed after reading the version still names a known one.
            _ver = static_cast<IndexVersion>(known_version(fileChunkIndexKind(), major, minor));
        }
        // In read mode an unknown version of 1.0 or newer is read as VERSION_10 and marked as
        // future. prepare then turns CRC checking off for every record of that index.
        if (_ver == VERSION_UNKNOWN) {
            if (mode == MODE_WRITE) {
                IMGERR(0, "Error: try to write an unknown version file-chunk index");
                return -1;
            }
            bool newer = compareIndexVersion(major, minor, 1, 0) >= 0;
            // An unknown version older than 1.0 is treated as header damage, not as a future
            // format.
            if (!newer) {
                // The probe may have recorded the unknown version without a path.
                ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, path + ":header");
                IMGERR(0, "Error: get index version failed");
                return -1;
            }
            _ver = VERSION_10;
            _blFutureVer = true;
        }
    }
    makeIndex(0, true);
    // Kept so recordText can name this index file in damage reports after failures.
    _indexId = file.getProcId();
    // Write mode is passed to Open as 2 and read mode as 0, together with the version pair decided
    // above.
    return _index->Open(repo, target, file, openMode, subIdxSize, mode == MODE_WRITE ? 2 : 0, hook, major, minor);
}

int FileChunkAdapter::close()
{
    // Everything but the record file is forgotten, even when its close fails.
    forgetOpen();
    // Resetting the record state and the batch means no read can continue on a closed adapter, and
    // the result is that of closeIndex alone.
    _indexId = -1;
    resetRecord();
    _ciOffBuffer.release();
    _transferFunc = nullptr;
    _transferArg = nullptr;
    return closeIndex();
}

void FileChunkAdapter::resetRecord()
{
    // With _offRecord at -1, checkCurRecord and intraSeek refuse until a new prepare.
    _offRecord = -1;
    _recordFlags = 0;
    _crcByte = 0;
    _cbCurRecord = -1;
    _offInRecord = -1;
    _blCheckCrc = false;
    _crc = 0;
}

std::string FileChunkAdapter::recordText(long long offRecord) const
{
    // Damage is named as the whole-index path, a colon and the record offset, the format used for
    // error 8 elsewhere.
    return ImgGuard::FileChunk(_indexId, ImgGuard::WHOLE_INDEX).getPath() + ":" + std::to_string(offRecord);
}

// ---------------------------------------------------------------------------
// Preparing

int FileChunkAdapter::prepare(long long offRecord, bool checkCrc, long long& payloadLen)
{
    // Reset first, so a failed prepare leaves no stale record to read from.
    resetRecord();
    long long length = 0;
    char status[2] = {0, 0};
    // Asks for two status bytes: flags, then the CRC byte used when FLAG_CRC_BYTE is set.
    int ret = _index->Prepare(offRecord, length, status, 2);
    if (ret < 0) {
        // Only -1 is logged and possibly reported as damage; other negative codes go back to the
        // caller unchanged.
        if (ret == -1) {
            IMGERR(0, "failed to prepare[%lld][%d]", offRecord, ret);
            if (!_index->hasDivider()) {
                // Every file-chunk record carries a divider: a header without the mode is damaged.
                ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, recordText(offRecord), "");
            }
        }
        return ret;
    }
    unsigned char flags = static_cast<unsigned char>(status[0]);
    // A tail record needs at least 8 stored bytes: a length of 5 with FLAG_CRC_TAIL cannot hold
    // its tail.
    if ((flags & FLAG_CRC_TAIL) && length < TAIL_SIZE) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, recordText(offRecord), "");
        std::string path;
        _index->FilePathGet(path);
        IMG_LOG_DAMAGE(path, offRecord, "record too short for its tail");
        return -1;
    }
    _offRecord = offRecord;
    _crc = 0;
    _offInRecord = 0;
    _recordFlags = flags;
    _crcByte = (flags & FLAG_CRC_BYTE) ? static_cast<unsigned char>(status[1]) : 0;
    // Checking needs the caller's request, the adapter setting, a known version and at least one
    // CRC flag. Otherwise sequentialRead skips the CRC work entirely.
    _blCheckCrc = checkCrc && _setting.checkRecordCrc() && !_blFutureVer &&
                  (flags & (FLAG_CRC_BYTE | FLAG_CRC_TAIL));
    // The tail is not payload: 100 stored bytes with a tail give a payload of 92.
    _cbCurRecord = (flags & FLAG_CRC_TAIL) ? length - TAIL_SIZE : length;
    payloadLen = _cbCurRecord;
    return 0;
}

int FileChunkAdapter::prepareRead(long long offRecord, bool checkCrc, long long& payloadLen)
{
    if (!openedOrLog()) {
        return -1;
    }
    // Dropping the batch keeps a later readChunkIndexOffset from returning offsets of an earlier
    // record.
    _ciOffBuffer.release();
    return prepare(offRecord, checkCrc, payloadLen);
}

int FileChunkAdapter::prepareRead(long long offRecord, bool checkCrc, long long& payloadLen, unsigned char& flags)
{
    int ret = prepareRead(offRecord, checkCrc, payloadLen);
    if (ret == 0) {
        flags = _recordFlags;
    }
    return ret;
}

int FileChunkAdapter::prepareChunkIndexOffset(long long offRecord, bool checkCrc, long long& payloadLen,
                                              int batchBytes)
{
    if (!openedOrLog()) {
        return -1;
    }
    int ret = prepare(offRecord, checkCrc, payloadLen);
    if (ret != 0) {
        return ret;
    }
    // The record stays prepared even when the batch size is refused, but the -1 tells the caller
    // offset reading is unavailable.
    return _ciOffBuffer.prepare(batchBytes) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Reading

long long FileChunkAdapter::sequentialRead(char* buf, long long len)
{
    // Position and length are payload-relative, so 0 remaining means the end of the payload even
    // when a tail follows.
    long long remaining = _cbCurRecord - _offInRecord;
    if (remaining == 0) {
        return 0;
    }
    if (remaining < 0) {
        IMGERR(0, "Bug: _offInRecord[%lld], _cbCurRecord[%lld], offRecord[%lld]", _offInRecord, _cbCurRecord,
               _offRecord);
        return -1;
    }
    long long left = 0;
    // Capping at the remaining length keeps the read out of the tail bytes.
    long long n = _index->Read(buf, std::min(len, remaining), left);
    if (n < 0) {
        return -1;
    }
    _offInRecord += n;
    // The CRC is fed in payload order and verified on the call that brings in the last byte. That
    // call returns -1 on a mismatch even though buf already holds the bytes.
    if (_blCheckCrc) {
        _crc = indexCrc32(_crc, buf, static_cast<size_t>(n));
        if (_offInRecord == _cbCurRecord && verifyCrc() != 0) {
            return -1;
        }
    }
    if (_offInRecord > _cbCurRecord) {
        IMGERR(0, "Bug: _offInRecord[%lld], _cbCurRecord[%lld], offRecord[%lld]", _offInRecord, _cbCurRecord,
               _offRecord);
        return -1;
    }
    return n;
}

int FileChunkAdapter::verifyCrc()
{
    if (!_blCheckCrc) {
        IMGERR(0, "BUG: invalid situation");
        return -1;
    }
    if (_offInRecord != _cbCurRecord) {
        IMGERR(0, "Error: check crc before read all record");
        return -1;
    }
    bool pass;
    // The byte check wins when both flags are set, so the tail is never read then. A payload CRC
    // of 0x1A2B3C4D needs status byte 0x1A.
    if (_recordFlags & FLAG_CRC_BYTE) {
        pass = _crcByte == (_crc >> 24);
    } else if (_recordFlags & FLAG_CRC_TAIL) {
        char tail[TAIL_SIZE];
        // The tail starts right after the payload; it is read by offset, leaving the sequential
        // position at the end of the payload.
        if (_index->Read(_cbCurRecord, tail, TAIL_SIZE) != 0) {
            IMGERR(0, "failed to read file chunk tail, from[%lld][offset %lld]", _cbCurRecord, _offRecord);
            return -1;
        }
        const unsigned char* t = reinterpret_cast<const unsigned char*>(tail);
        // Tail layout: a 't' marker, three bytes that are not checked, then the big-endian CRC-32
        // at bytes 4 to 7.
        if (t[0] != 't') {
            IMGERR(0, "Invalid file chunk tail[offset %lld]", _offRecord);
            pass = false;
        } else {
            const uint32_t stored = decodeBE<uint32_t>(t + 4);
            pass = stored == _crc;
        }
    } else {
        IMGERR(0, "Bug: invalid situation");
        return -1;
    }
    if (pass) {
        // Turning the check off after a pass keeps verifyCrc from running again on the same
        // record.
        _blCheckCrc = false;
        return 0;
    }
    std::string text = recordText(_offRecord);
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, text, "");
    IMGERR(0, "Bad crc: [%s]", text.c_str());
    return -1;
}

long long FileChunkAdapter::read(char* buf, long long len)
{
    if (!openedOrLog()) {
        return -1;
    }
    _ciOffBuffer.release();
    return sequentialRead(buf, len);
}

int FileChunkAdapter::readFrom(long long offset, char* buf, long long len)
{
    if (!openedOrLog()) {
        return -1;
    }
    // Written as offset > _cbCurRecord - len so the sum cannot overflow. With a payload of 100,
    // offset 90 and len 20 are refused because 90 > 80.
    if (len < 0 || offset > _cbCurRecord - len) {
        IMGERR(0, "Invalid offset to read, [%lld][%lld], offRecord[%lld]", offset, _cbCurRecord, _offRecord);
        return -1;
    }
    _ciOffBuffer.release();
    // A random-access read breaks the running CRC, so checking stops for the rest of this record.
    _blCheckCrc = false;
    return _index->Read(offset, buf, len);
}

long long FileChunkAdapter::refill()
{
    // Fills up to the whole buffer from the current payload position. Going through sequentialRead
    // keeps the CRC running across batches.
    long long n = sequentialRead(_ciOffBuffer._buf, _ciOffBuffer._cbBuf);
    if (n < 0) {
        return -1;
    }
    // For example, a 12-byte read leaves half an entry, which only a damaged record can produce.
    if (n % kEntrySize != 0) {
        // A chunk list is whole entries; anything else is damage.
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, recordText(_offRecord), "");
        IMGERR(0, "Error: read failed or invalid read size[%lld]", n);
        return -1;
    }
    // A read of 0 bytes leaves _offRead equal to _cbData, so the following readOffset returns 0
    // and signals the end of the list.
    if (n > 0) {
        _ciOffBuffer._cbData = n;
        _ciOffBuffer._offRead = 0;
    }
    if (_transferFunc && n > 0) {
        // Conversion runs once per batch, so every offset later returned by readOffset is already
        // converted.
        long long failed = _ciOffBuffer.transferOffset(_transferArg, _transferFunc);
        if (failed >= 0) {
            if (!isBadFileRecorded()) {
                IMGERR(0, "Error: query final chunk-index offset for [%lld] failed",
                       static_cast<long long>(decodeBE<uint64_t>(_ciOffBuffer._buf + failed * kEntrySize)));
            }
            // The record is re-read from its start with checking requested, so damage behind the
            // failed conversion can be reported as a bad file. This also releases the batch, and
            // the call returns -1 whatever the outcome.
            checkCurRecord();
            return -1;
        }
    }
    return n;
}

int FileChunkAdapter::readChunkIndexOffset(long long& chunkIndexOffset)
{
    if (!openedOrLog()) {
        return -1;
    }
    // The batch exists only after prepareChunkIndexOffset; read, prepareRead and the checking
    // methods release it.
    if (_ciOffBuffer.isReleased()) {
        IMGERR(0, "Invalid chunk index buffer");
        return -1;
    }
    if (_ciOffBuffer._offRead < _ciOffBuffer._cbData) {
        return _ciOffBuffer.readOffset(chunkIndexOffset);
    }
    if (refill() < 0) {
        return -1;
    }
    return _ciOffBuffer.readOffset(chunkIndexOffset);
}

long long FileChunkAdapter::moveTo(long long position)
{
    // Moves relative to the current position (whence 1) by the distance between the target and
    // _offInRecord.
    long long now = _index->Seek(position - _offInRecord, 1);
    if (now < 0) {
        return -1;
    }
    // A move of zero keeps the CRC check; any real move leaves a gap or repeat in the hashed
    // bytes, so the check is dropped.
    if (now != _offInRecord) {
        // A record read with gaps cannot be checked.
        _offInRecord = now;
        _blCheckCrc = false;
    }
    if (_offInRecord > _cbCurRecord) {
        IMGERR(0, "Bug: _offInRecord[%lld], _cbCurRecord[%lld], offRecord[%lld]", _offInRecord, _cbCurRecord,
               _offRecord);
        return -1;
    }
    return _offInRecord;
}

long long FileChunkAdapter::seekChunkIndexOffset(long long count, int whence)
{
    if (!openedOrLog()) {
        return -1;
    }
    // Only relative moves are supported, counted in entries.
    if (whence != 1) {
        IMGERR(0, "Bug: not support!");
        return -1;
    }
    if (_ciOffBuffer.isReleased()) {
        IMGERR(0, "Invalid chunk index buffer");
        return -1;
    }
    // Far beyond any payload: refuse before the arithmetic could overflow.
    const long long limit = LLONG_MAX / (4 * kEntrySize);
    if (count > limit || count < -limit) {
        IMGERR(0, "Error: seekChukIndexOffset out of range, [%lld/%lld]", count, _cbCurRecord);
        return -1;
    }
    long long target = _ciOffBuffer._offRead + kEntrySize * count;
    // A target inside the batch changes only _offRead. The return value is the payload position
    // after the batch, not the entry itself.
    if (target >= 0 && target <= _ciOffBuffer._cbData) {
        _ciOffBuffer._offRead = target;
        return _offInRecord;
    }
    long long past = _ciOffBuffer.seek(count);
    long long p = _offInRecord + past;
    // The target must be the start of an entry inside the payload, so seeking to exactly the end
    // of the list is refused.
    if (p < 0 || p >= _cbCurRecord) {
        IMGERR(0, "Error: seekChukIndexOffset out of range, [%lld/%lld]", p, _cbCurRecord);
        return -1;
    }
    // Forward: the batch is already empty, so the next readChunkIndexOffset refills from p.
    if (past > 0) {
        return moveTo(p);
    }
    // Backwards: refill a window that ends just after the target entry.
    long long windowStart = moveTo(std::max(0LL, p + kEntrySize - _ciOffBuffer._cbBuf));
    if (windowStart < 0) {
        return -1;
    }
    if (refill() < 0) {
        return -1;
    }
    // The refill must have covered the target and ended at the current position. A short read
    // would place _offRead on the wrong entry.
    if (p + kEntrySize > _offInRecord || windowStart + _ciOffBuffer._cbData != _offInRecord) {
        IMGERR(0, "Bug: offTarget[%lld],  _offInRecord[%lld], offSeek[%lld]", p, _offInRecord, windowStart);
        return -1;
    }
    _ciOffBuffer._offRead = p - windowStart;
    return _offInRecord;
}

bool FileChunkAdapter::checkCurRecord()
{
    if (_offRecord < 0 || !_index) {
        IMGERR(0, "invalid offset[%lld]", _offRecord);
        return false;
    }
    long long offRecord = _offRecord;
    long long payloadLen = 0;
    // Re-prepares the same record with checking requested, which restarts the position and the CRC
    // at 0.
    if (prepare(offRecord, true, payloadLen) != 0) {
        IMGERR(0, "failed to prepareRead[%lld]", offRecord);
        return false;
    }
    _ciOffBuffer.release();
    char buf[kCheckStep];
    for (;;) {
        long long n = sequentialRead(buf, kCheckStep);
        // True once the whole payload has been read. This counts as a pass only when prepare
        // actually turned checking on.
        if (n == 0) {
            return true;
        }
        if (n < 0) {
            if (!isBadFileRecorded()) {
                IMGERR(0, "failed to read[%lld]", offRecord);
            }
            return false;
        }
    }
}

long long FileChunkAdapter::intraSeek(long long delta, int whence)
{
    if (whence != 1) {
        IMGERR(0, "Bug: not support!");
        return -1;
    }
    if (!openedOrLog()) {
        return -1;
    }
    if (_offRecord < 0) {
        IMGERR(0, "Error: please call prepare() to notify the targeted record before reading\n");
        return -1;
    }
    // Forward moves stop at the end of the payload: with 30 bytes left, a delta of 100 becomes 30.
    // Negative deltas go to moveTo as given.
    if (delta > _cbCurRecord - _offInRecord) {
        delta = _cbCurRecord - _offInRecord;
    }
    return moveTo(_offInRecord + delta);
}

int FileChunkAdapter::calculateRecordCrc(long long offRecord, unsigned int& crc)
{
    if (!openedOrLog()) {
        return -1;
    }
    long long payloadLen = 0;
    // Verification is off here because only the value is wanted. The result covers the payload
    // alone, with the tail excluded, and leaves the record prepared at its end.
    if (prepare(offRecord, false, payloadLen) != 0) {
        IMGERR(0, "failed to prepareRead[%lld]", offRecord);
        return -1;
    }
    _ciOffBuffer.release();
    char buf[kCrcStep];
    // The CRC starts from 0, the same seed that prepare gives _crc, so the result matches what a
    // checked read compares against.
    crc = 0;
    for (;;) {
        long long n = sequentialRead(buf, kCrcStep);
        if (n == 0) {
            return 0;
        }
        if (n < 0) {
            IMGERR(0, "failed to read file chunk, offRecord[%lld]", offRecord);
            return -1;
        }
        crc = indexCrc32(crc, buf, static_cast<size_t>(n));
    }
}

int FileChunkAdapter::getIndexPath(long long offRecord, long long length, std::list<std::string>& paths)
{
    return openedOrLog() ? _index->getIndexPath(offRecord, length, paths) : -1;
}

long long FileChunkAdapter::sizeGet()
{
    return openedOrLog() ? _index->SizeGet() : -1;
}

int FileChunkAdapter::setAppendPos(long long offRecord)
{
    return openedOrLog() ? _index->setAppendPos(offRecord) : -1;
}

// ---------------------------------------------------------------------------
// Versions

int FileChunkAdapter::getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath)
{
    // Probes the version with its last flag false; checkHeaderCRC uses the same probe with it
    // true.
    return probe_index_ver(fileChunkIndexKind(), mapper, indexPath, false);
}

bool FileChunkAdapter::checkHeaderCRC(const SeqIdQueryFunc& mapper, const std::string& repo,
                                      const std::string& target, int id)
{
    std::string path = ImgGuard::FileChunk(id, ImgGuard::WHOLE_INDEX).getAbsPath(repo, target);
    // Any nonzero result of the probe counts as a pass.
    return probe_index_ver(fileChunkIndexKind(), mapper, path, true) != 0;
}
