/*
 * Reads the records of one bucket index file, read-only, for a recovery tool, decoding each
 * according to the index version (0.1, 1.0, or 2.0/2.1, which share one layout) through the
 * matching record wrapper. `open` settles the version with `makeVersionedIndex` and opens
 * `_index`. Every read then takes the same path: `fileOpenOrLog`, then `Prepare` at the record
 * offset, then `Read` into a stack buffer, then `decodeRecord`. Damage is recorded as a bad-file
 * error that names the file and the offset, in the form "path:offset". The static helpers read a
 * file's header, or walk all of its records to find the bucket's size, and need no open adapter.
 */
#include "ovrededup/index/bucket_index_adapter.h"

#include <algorithm>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/bucket_index_record_wrapper.h"
#include "ovrededup/index/file_index_iterator.h"
#include "ovrededup/index/index_version.h"
#include "ovrededup/index/record_runs.h"

namespace {

using V01 = BucketIndexRecordWrapperV01;
using V10 = BucketIndexRecordWrapperV10;
using V20 = BucketIndexRecordWrapperV20;

const int kMaxRecordSize = V20::RECORD_LENGTH;
// The extra length that follows a record's data in 0.1, and in files of unknown version, when the
// bucket's size is computed.
const long long kV01EntryOverhead = 16;
// The tail that follows each entry in 2.1 files written with entry tails.
const long long kV21EntryTail = 4;

}  // namespace

BucketIndexAdapter::~BucketIndexAdapter()
{
    close();
}

int BucketIndexAdapter::open(const std::string& repo, const std::string& target, const ImgGuard::BucketIndex& file,
                             OpenMode mode, const std::shared_ptr<ImgGuard::FileHook>& hook, int, bool)
{
    std::string path;
    if (beginOpen(file, repo, target, mode, path) != 0) {
        return -1;
    }
    // Write modes are refused only after `beginOpen` has run.
    if (mode == MODE_WRITE || mode == MODE_WRITE_APPEND) {
        IMGERR(0, "Error: Open for write in recovery tool");
        return -1;
    }
    IndexVersionDecision decision;
    if (makeVersionedIndex(bucketIndexKind(), path, false, decision) != 0) {
        return -1;
    }
    // Kept for `where`, so error messages can name the file.
    _bucketIndexId = static_cast<int>(file.getIndex());
    // Every record before the end offset must then be on disk: none reads as zeros.
    if (_index->Open(repo, target, file, FILE_INDEX_DB_OPEN_SINGLE, 0, 0, hook, decision.major, decision.minor) != 0 ||
        _index->checkEndOnDisk() != 0) {
        IMGERR(0, "failed to open bucket index[%d]", _bucketIndexId);
        return -1;
    }
    return 0;
}

int BucketIndexAdapter::close()
{
    if (closeIndex() != 0) {
        return -1;
    }
    // The id is reset only when the index really closed.
    _bucketIndexId = -1;
    return 0;
}

bool BucketIndexAdapter::fileOpenOrLog() const
{
    if (!_index || !_index->isOpen()) {
        IMGERR(0, "Error: index was not opened");
        return false;
    }
    return true;
}

// For example, offset 4096 gives the bucket index path followed by ":4096".
std::string BucketIndexAdapter::where(long long offRecord) const
{
    return ImgGuard::BucketIndex(_bucketIndexId).getPath() + ":" + std::to_string(offRecord);
}

void BucketIndexAdapter::recordDamage(long long offRecord, const char* what) const
{
    std::string at = where(offRecord);
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, at, "");
    IMGERR(0, "Error: damaged bucket index [%s]: %s", at.c_str(), what);
}

// `VERSION_UNKNOWN` gives -1 with a log line. A value outside the enum gives 0. Callers test for
// `len <= 0`.
int BucketIndexAdapter::recordSize(IndexVersion ver)
{
    switch (ver) {
    case VERSION_01:
        return V01::RECORD_LENGTH;
    case VERSION_10:
        return V10::RECORD_LENGTH;
    case VERSION_20:
    case VERSION_21:
        return V20::RECORD_LENGTH;
    case VERSION_UNKNOWN:
        IMGERR(0, "Error: invalid version number");
        return -1;
    }
    return 0;
}

int BucketIndexAdapter::getRecordLeng() const
{
    // An unknown version gives 0 here, without the log line `recordSize` writes.
    return _ver == VERSION_UNKNOWN ? 0 : recordSize(_ver);
}

int BucketIndexAdapter::getBucketIndexInfo(long long offRecord, bool checkCrc, BucketIndexRecord& record)
{
    if (!fileOpenOrLog()) {
        return -1;
    }
    record.reset();
    const int len = recordSize(_ver);
    if (len <= 0) {
        return -1;
    }
    // Offsets before the first record are not held to the record grid. Offsets at or past it must
    // start a record.
    if (offRecord >= _index->firstRecordOffset() && !_index->isRecordBoundary(offRecord)) {
        recordDamage(offRecord, "offset off the record grid");
        IMGERR(0, "Error: failed to read record");
        return -1;
    }
    long long length = 0;
    int ret = _index->Prepare(offRecord, length);
    if (ret == -1) {
        IMGERR(0, "Error: prepare to read chunk index failed");
        IMGERR(0, "Error: failed to read record");
        return -1;
    }
    // Negative results of `Prepare` other than -1 are passed back unlogged, for the caller to tell
    // apart.
    if (ret < 0) {
        return ret;
    }
    char buf[kMaxRecordSize];
    long long left = 0;
    // A short read is a failure: a record is never decoded from a partly filled buffer.
    if (_index->Read(buf, len, left) != len) {
        IMGERR(0, "Error: reading chunk index failed (unread size=%lld, offset=%lld)", length, offRecord);
        IMGERR(0, "Error: failed to read record");
        return -1;
    }
    return decodeRecord(offRecord, buf, checkCrc, record);
}

int BucketIndexAdapter::decodeRecord(long long offRecord, const char* buf, bool checkCrc, BucketIndexRecord& record)
{
    int got = getBucketIndexInfo(offRecord, buf, checkCrc, record);
    // A field that reads as -1 is treated as damage even when every field parsed.
    if (got == 0 && (record.writeLeng == -1 || record.bucketOffset == -1 || record.chunkLeng == -1)) {
        recordDamage(offRecord, "field holds -1");
        got = -1;
    }
    if (got != 0) {
        IMGERR(0, "Error: failed to get [offRecord=%lld ver=%d]", offRecord, static_cast<int>(_ver));
        return -1;
    }
    return 0;
}

// Version 0.1 has no chunk length, so the write length stands in for it, and no checksum. Version
// 1.0 has a checksum but no CRC.
int BucketIndexAdapter::getBucketIndexInfo(long long offRecord, const char* buf, bool checkCrc,
                                           BucketIndexRecord& record)
{
    record.reset();
    const int ver = static_cast<int>(_ver);
    if (_ver == VERSION_UNKNOWN) {
        IMGERR(0, "Error: invalid version number");
        return -1;
    }
    const int len = recordSize(_ver);
    int writeLeng = 0;
    int bucketOffset = 0;
    // The first two fields lie alike in every version.
    bool gotLeng = _ver == VERSION_01 ? V01::getWriteLeng(buf, len, writeLeng) == 0
                   : _ver == VERSION_10 ? V10::getWriteLeng(buf, len, writeLeng) == 0
                                        : V20::getWriteLeng(buf, len, writeLeng) == 0;
    if (!gotLeng) {
        IMGERR(0, "failed to getWriteLeng [_ver=%d]", ver);
        return -1;
    }
    record.writeLeng = writeLeng;
    bool gotOffset = _ver == VERSION_01 ? V01::getBucketOffset(buf, len, bucketOffset) == 0
                     : _ver == VERSION_10 ? V10::getBucketOffset(buf, len, bucketOffset) == 0
                                          : V20::getBucketOffset(buf, len, bucketOffset) == 0;
    if (!gotOffset) {
        IMGERR(0, "failed to getBucketOffset [_ver=%d]", ver);
        return -1;
    }
    record.bucketOffset = bucketOffset;
    if (_ver == VERSION_01) {
        record.chunkLeng = writeLeng;
        return 0;
    }
    int chunkLeng = 0;
    bool gotChunk = _ver == VERSION_10 ? V10::getChunkLeng(buf, len, chunkLeng) == 0
                                       : V20::getChunkLeng(buf, len, chunkLeng) == 0;
    if (!gotChunk) {
        IMGERR(0, "failed to getChunkLeng [_ver=%d]", ver);
        return -1;
    }
    record.chunkLeng = chunkLeng;
    bool gotSum = _ver == VERSION_10 ? V10::getChecksum(buf, len, record.checksum) == 0
                                     : V20::getChecksum(buf, len, record.checksum) == 0;
    if (!gotSum) {
        IMGERR(0, "failed to getChecksum [_ver=%d]", ver);
        return -1;
    }
    // The CRC is checked only for 2.0/2.1, when the caller asks, the setting allows it, and the
    // file is not of a future version.
    if (_ver == VERSION_10 || !checkCrc || !_setting.checkRecordCrc() || _blFutureVer) {
        return 0;
    }
    if (!V20::checkCrc(buf, len)) {
        std::string at = where(offRecord);
        IMGERR(0, "Bad crc: [%s]", at.c_str());
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, at, "");
        return -1;
    }
    // `crcChecked` is set only when a CRC was actually verified, so callers can tell a checked
    // record from a skipped one.
    record.crcChecked = true;
    return 0;
}

int BucketIndexAdapter::readRecordOrLog(long long offRecord, bool checkCrc, BucketIndexRecord& record)
{
    if (getBucketIndexInfo(offRecord, checkCrc, record) != 0) {
        IMGERR(0, "Error: failed to get [offRecord=%lld ver=%d]", offRecord, static_cast<int>(_ver));
        return -1;
    }
    return 0;
}

int BucketIndexAdapter::getBucketIndexInfos(const std::vector<long long>& offsets, bool checkCrc,
                                            std::vector<BucketIndexRecord>& records)
{
    // Single reads and reads of runs both decode with the same CRC choice, so a record gives the
    // same result by either road.
    auto readOne = [&](long long off, BucketIndexRecord& record) { return readRecordOrLog(off, checkCrc, record); };
    auto decode = [&](long long off, const char* buf, BucketIndexRecord& record) {
        return decodeRecord(off, buf, checkCrc, record);
    };
    // The shared helpers receive three callables: an open check, a reader for one offset, and a
    // reader for runs that passes on runs reaching past the end (`RunPastEnd::PassOn`).
    return readRecordList(offsets, records, readOne, [this] { return fileOpenOrLog(); },
                          [&] { return readRunsInto(offsets, RunPastEnd::PassOn, records, readOne, decode); });
}

int BucketIndexAdapter::getImgVerID()
{
    return fileOpenOrLog() ? _index->getImgVerID() : -1;
}

int BucketIndexAdapter::getCompressType()
{
    return fileOpenOrLog() ? _index->getCompType() : -1;
}

long long BucketIndexAdapter::getSeqId()
{
    return fileOpenOrLog() ? _index->getSeqId() : -1;
}

int BucketIndexAdapter::getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath, bool checkCrc)
{
    int major = -1;
    int minor = -1;
    long long fixLen = -1;
    // Only the result of the version probe is returned. Major, minor and the fixed length are
    // discarded.
    return get_bucket_index_ver(mapper, indexPath, checkCrc, major, minor, fixLen);
}

int BucketIndexAdapter::getImgVerID(const SeqIdQueryFunc& mapper, const std::string& indexPath)
{
    int major = -1;
    int minor = -1;
    long long fixLen = -1;
    int imgVerId = -1;
    if (FileIndex<std::string>::getHeaderInfo(mapper, indexPath, false, major, minor, fixLen, imgVerId) != 0) {
        IMGERR(0, "failed to get header info[%s]", indexPath.c_str());
        return -1;
    }
    return imgVerId;
}

// Returns the furthest end, bucketOffset + overhead + writeLeng, over the records with a positive
// write length, or -1 when there are none. For example, a 0.1 record at offset 1000 with length
// 200 ends at 1000 + 16 + 200 = 1216.
long long BucketIndexAdapter::calculateBucketSize(const std::string& repo, const std::string& target,
                                                  const ImgGuard::BucketIndex& file, bool checkCrc,
                                                  bool& lastNegative)
{
    lastNegative = false;
    const long long bucketId = file.getKey().idx;
    // The version is probed without a CRC check. An unknown version gets the 0.1 overhead below.
    IndexVersion ver = static_cast<IndexVersion>(getIndexVer(SeqIdQueryFunc(), file.getAbsPath(repo, target), false));
    FileIndexIterator it(ver);
    if (it.Open(repo, target, file, FILE_INDEX_IT_BATCH | 0x02, nullptr) != 0) {
        IMGERR(0, "Error: iterator open bucket index[%lld]", bucketId);
        return -1;
    }
    long long overhead = 0;
    if (ver == VERSION_01 || ver == VERSION_UNKNOWN) {
        overhead = kV01EntryOverhead;
    } else if (ver == VERSION_21 && it.HasMode(MODE_ENTRY_TAIL)) {
        overhead = kV21EntryTail;
    }
    const bool crcVersion = ver == VERSION_20 || ver == VERSION_21;
    const int len = it.DataLeng();
    long long size = -1;
    int ret = 0;
    // Any nonzero result from `Begin` or `Next` ends the loop, and is reported after it.
    for (ret = it.Begin(); ret == 0 && !it.IsEnd(); ret = it.Next()) {
        if (it.IsEmpty()) {
            continue;
        }
        const char* data = it.DataGet();
        int writeLeng = 0;
        int bucketOffset = 0;
        // Every version has write length and offset where 0.1 has them.
        if (!data || V01::getWriteLeng(data, V01::RECORD_LENGTH, writeLeng) != 0 ||
            V01::getBucketOffset(data, V01::RECORD_LENGTH, bucketOffset) != 0) {
            IMGERR(0, "failed to get offset or leng, offset[%lld]", it.Offset());
            return -1;
        }
        // This is rewritten for each non-empty record, so it tells only whether the last one has a
        // negative length.
        lastNegative = writeLeng < 0;
        if (writeLeng <= 0) {
            continue;
        }
        // Only records that count toward the size are CRC-checked, and only in 2.0/2.1 files.
        if (checkCrc && crcVersion && !V20::checkCrc(data, len)) {
            IMGERR(0, "Bad record CRC:[bi id:%lld offset:%lld]", bucketId, it.Offset());
            return -1;
        }
        size = std::max(size, static_cast<long long>(bucketOffset) + overhead + writeLeng);
    }
    if (ret != 0) {
        IMGERR(0, "Error: bucket index iterator failed");
        return -1;
    }
    return size;
}
