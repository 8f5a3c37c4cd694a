/*
 * Reads and updates chunk-index records in versions 0.1, 0.2 and 1.0 through the file index that
 * openVersionedIndex sets up. A read positions the index with Prepare, reads one record, then
 * decodes it in stages: the head (modify version or intra-citation count, plus the optional CRC),
 * the 1.0 citation, the bucket reference, and the reference count. getBucketInfo and its batch
 * form follow one citation hop at most, so a citing record resolves to the bucket location of the
 * record it cites. The update methods queue changes on the index, and appendFlush and updateFlush
 * hand them to it. Damage is reported as IMG_ERR_BAD_FILE at "path:offset".
 */
#include "ovrededup/index/chunk_index_adapter.h"

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/chunk_index_record_wrapper.h"
#include "ovrededup/index/index_version.h"
#include "ovrededup/index/record_runs.h"

namespace {

using V01 = ChunkIndexRecordWrapperV01;
using V02 = ChunkIndexRecordWrapperV02;
using V10 = ChunkIndexRecordWrapperV10;

// A 1.0 record with this mode bit cites another record instead of naming a bucket location.
const unsigned char kModeCite = 0x01;
// The 1.0 length is taken as the largest record and sizes the stack buffer of getChunkIndexInfo.
const int kMaxRecordSize = V10::RECORD_LENGTH;

// Built from WHOLE_INDEX, so every damage location names the same path whatever record offset
// follows it.
std::string chunkIndexRelPath()
{
    return ImgGuard::ChunkIndex(ImgGuard::WHOLE_INDEX).getPath();
}

}  // namespace

ChunkIndexAdapter::~ChunkIndexAdapter()
{
    close();
}

// The unnamed int is ignored. The result of checkEndOnDisk becomes the return value, so open can
// fail after the index has opened.
int ChunkIndexAdapter::open(const std::string& repo, const std::string& target, const ImgGuard::ChunkIndex& file,
                            int subIdxSize, int, OpenMode mode, const std::shared_ptr<ImgGuard::FileHook>& hook)
{
    if (openVersionedIndex(chunkIndexKind(), repo, target, file, subIdxSize, mode, hook) != 0) {
        return -1;
    }
    return _index->checkEndOnDisk();
}

int ChunkIndexAdapter::close()
{
    return closeIndex();
}

// 0.1 and 0.2 share one record length. The trailing -1 covers values outside the enumerators.
int ChunkIndexAdapter::recordSize(IndexVersion ver)
{
    switch (ver) {
    case VERSION_01:
    case VERSION_02:
        return V01::RECORD_LENGTH;
    case VERSION_10:
        return V10::RECORD_LENGTH;
    case VERSION_UNKNOWN:
        IMGERR(0, "Invalid record version[%d]", static_cast<int>(ver));
        return -1;
    }
    return -1;
}

// Returns -1 when nothing is open or the version is unknown.
int ChunkIndexAdapter::getRecordSize() const
{
    if (!_index || _ver == VERSION_UNKNOWN) {
        return -1;
    }
    return recordSize(_ver);
}

// For example, offset 128 gives the location "<chunk index path>:128".
void ChunkIndexAdapter::recordDamage(long long offRecord, const char* what) const
{
    std::string where = chunkIndexRelPath() + ":" + std::to_string(offRecord);
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
    IMGERR(0, "Error: damaged chunk index [%s]: %s", where.c_str(), what);
}

bool ChunkIndexAdapter::onGridOrDamage(long long offRecord) const
{
    if (_index->isRecordBoundary(offRecord)) {
        return true;
    }
    recordDamage(offRecord, "offset off the record grid");
    return false;
}

// A citing record has no bucket location of its own, so callers use this check only on records
// that hold one.
bool ChunkIndexAdapter::validReferenceOrDamage(long long offRecord, const ChunkIndexRecord& record) const
{
    if (record.bucketId >= 0 && record.bucketOffset >= 0) {
        return true;
    }
    recordDamage(offRecord, "negative bucket reference");
    return false;
}

// The record is reset first, so a failure leaves default fields rather than stale ones.
int ChunkIndexAdapter::getChunkIndexInfo(long long offRecord, bool checkCrc, ChunkIndexRecord& record)
{
    if (!openedOrLog()) {
        return -1;
    }
    record.reset();
    const int size = recordSize(_ver);
    if (size <= 0) {
        return -1;
    }
    // Only offsets at or past the first record are checked against the grid. Smaller ones go
    // straight to Prepare and stand or fall by its result.
    if (offRecord >= _index->firstRecordOffset() && !onGridOrDamage(offRecord)) {
        IMGERR(0, "Error: failed to get chunk-index info [offset=%lld]", offRecord);
        return -1;
    }
    long long length = 0;
    int ret = _index->Prepare(offRecord, length);
    if (ret < 0) {
        // Only -2 (past the end) counts as damage of the index; other failures of Prepare are just
        // logged.
        if (ret == -2) {
            recordDamage(offRecord, "offset past the end of the index");
        }
        IMGERR(0, "Error: failed to get chunk-index info [offset=%lld]", offRecord);
        return -1;
    }
    // Only size bytes of the buffer are filled. A short read of any kind fails without decoding.
    char buf[kMaxRecordSize];
    long long left = 0;
    if (_index->Read(buf, size, left) != size) {
        IMGERR(0, "Error: reading chunk index failed (unread size=%lld, offset=%lld)", length, offRecord);
        IMGERR(0, "Error: failed to get chunk-index info [offset=%lld]", offRecord);
        return -1;
    }
    return decodeRecord(offRecord, buf, size, checkCrc, record);
}

// Adds the version to the log line when decoding from a buffer fails.
int ChunkIndexAdapter::decodeRecord(long long offRecord, const char* buf, int len, bool checkCrc,
                                    ChunkIndexRecord& record)
{
    if (getChunkIndexInfo(offRecord, buf, len, checkCrc, record) != 0) {
        IMGERR(0, "Error: failed to get [offRecord=%lld ver=%d]", offRecord, static_cast<int>(_ver));
        return -1;
    }
    return 0;
}

// The length argument is ignored and recomputed from _ver, so buf must hold a whole record of the
// open version. A 1.0 record that cites stops after its citation and reference count; any other
// record goes on to the bucket reference.
int ChunkIndexAdapter::getChunkIndexInfo(long long offRecord, const char* buf, int, bool checkCrc,
                                         ChunkIndexRecord& record)
{
    record.reset();
    if (_ver == VERSION_UNKNOWN) {
        IMGERR(0, "Error: invalid version number");
        return -1;
    }
    const int len = recordSize(_ver);
    if (decodeRecordHead(offRecord, buf, len, checkCrc, record) != 0) {
        return -1;
    }
    if (_ver == VERSION_10) {
        bool cited = false;
        if (decodeCitation(offRecord, buf, len, record, cited) != 0) {
            return -1;
        }
        if (cited) {
            return 0;
        }
    }
    return decodeBucketReference(offRecord, buf, len, record);
}

// 0.1 returns right after its modify version, so 0.1 records never get a CRC check. The check runs
// only when the caller asks, the setting allows it and _blFutureVer is false. 0.2 uses the V02
// checker and every other version the V10 one. crcChecked is set only when the check passes.
int ChunkIndexAdapter::decodeRecordHead(long long offRecord, const char* buf, int len, bool checkCrc,
                                        ChunkIndexRecord& record)
{
    const int ver = static_cast<int>(_ver);
    if (_ver == VERSION_01) {
        int modVer = 0;
        if (V01::getModVer(buf, len, modVer) != 0) {
            IMGERR(0, "Error: failed to get version-id [offRecord=%lld ver=%d]", offRecord, ver);
            return -1;
        }
        record.hasModVer = true;
        record.modVer = modVer;
        return 0;
    }
    if (_ver == VERSION_10) {
        long long intra = 0;
        if (V10::getIntraCiteCount(buf, len, intra) != 0) {
            IMGERR(0, "Error: failed to get cand-id [offRecord=%lld ver=%d]", offRecord, ver);
            return -1;
        }
        record.hasIntraCiteCount = true;
        record.intraCiteCount = intra;
    }
    if (checkCrc && _setting.checkRecordCrc() && !_blFutureVer) {
        bool good = _ver == VERSION_02 ? V02::checkCrc(buf, len) : V10::checkCrc(buf, len);
        if (!good) {
            std::string where = chunkIndexRelPath() + ":" + std::to_string(offRecord);
            IMGERR(0, "Bad crc: [%s]", where.c_str());
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
            return -1;
        }
        record.crcChecked = true;
    }
    return 0;
}

// When the mode bit is clear, cited is false and the record is left as it was for
// decodeBucketReference.
int ChunkIndexAdapter::decodeCitation(long long offRecord, const char* buf, int len, ChunkIndexRecord& record,
                                      bool& cited)
{
    const int ver = static_cast<int>(_ver);
    unsigned char mode = 0;
    if (V10::getMode(buf, len, mode) != 0) {
        IMGERR(0, "Error: failed to get chunk-index record mode [offset=%lld ver=%d]", offRecord, ver);
        return -1;
    }
    cited = (mode & kModeCite) != 0;
    if (!cited) {
        return 0;
    }
    long long cite = 0;
    if (V10::getCiteOffset(buf, len, cite) != 0) {
        IMGERR(0, "Error: failed to get intra-citation offset [offRecord=%lld ver=%d]", offRecord, ver);
        return -1;
    }
    // A citation into the header, or below it, names no record: the
    // citing record is damaged (its reader would take the offset for a
    // failure of its own).
    if (cite < _index->firstRecordOffset()) {
        recordDamage(offRecord, "citation outside the index");
        return -1;
    }
    record.isCite = true;
    record.citeOffset = cite;
    return decodeRefCount(offRecord, buf, len, record);
}

// 0.1 and 0.2 read both fields through the V01 accessors. isCite is cleared so a decoded reference
// is never taken for a citation.
int ChunkIndexAdapter::decodeBucketReference(long long offRecord, const char* buf, int len, ChunkIndexRecord& record)
{
    const int ver = static_cast<int>(_ver);
    int bucketId = 0;
    int gotId = _ver == VERSION_10 ? V10::getBucketId(buf, len, bucketId) : V01::getBucketId(buf, len, bucketId);
    if (gotId != 0) {
        IMGERR(0, "Error: get bucket id failed [offset=%lld ver=%d]", offRecord, ver);
        return -1;
    }
    int bucketOffset = 0;
    int got = _ver == VERSION_10 ? V10::getBucketOffset(buf, len, bucketOffset)
                                 : V01::getBucketOffset(buf, len, bucketOffset);
    if (got != 0) {
        IMGERR(0, "Error: get bucket offset failed [offset=%lld ver=%d]", offRecord, ver);
        return -1;
    }
    record.isCite = false;
    record.bucketId = bucketId;
    record.bucketOffset = bucketOffset;
    return decodeRefCount(offRecord, buf, len, record);
}

// The 1.0 direct count is read as 64-bit; 0.x counts are read as int and widened.
int ChunkIndexAdapter::decodeRefCount(long long offRecord, const char* buf, int len, ChunkIndexRecord& record)
{
    long long refs = 0;
    int got = 0;
    if (_ver == VERSION_10) {
        got = V10::getDirectRefCount(buf, len, refs);
    } else {
        int narrow = 0;
        got = V01::getRefCount(buf, len, narrow);
        refs = narrow;
    }
    if (got != 0) {
        IMGERR(0, "Error: failed to get ref-count [offRecord=%lld ver=%d]", offRecord, static_cast<int>(_ver));
        return -1;
    }
    record.refCount = refs;
    return 0;
}

// A citing record is overwritten by the record it cites, so the caller gets that record's fields,
// its reference count included. For example, a record at 200 citing 100 returns the bucket id and
// offset stored at 100. Damage in the cited record is reported at its own offset.
int ChunkIndexAdapter::getBucketInfo(long long offRecord, bool checkCrc, ChunkIndexRecord& record)
{
    if (getChunkIndexInfo(offRecord, checkCrc, record) != 0) {
        return -1;
    }
    if (record.isCite) {
        const long long citeOffset = record.citeOffset;
        if (getChunkIndexInfo(citeOffset, checkCrc, record) != 0) {
            return -1;
        }
        if (record.isCite) {
            // A chain of citations is damage; following it could loop.
            IMGERR(0, "Bug: citation hop count is at most 1 [offset1=%lld offset2=%lld]", offRecord, citeOffset);
            recordDamage(citeOffset, "cited record cites again");
            return -1;
        }
        return validReferenceOrDamage(citeOffset, record) ? 0 : -1;
    }
    return validReferenceOrDamage(offRecord, record) ? 0 : -1;
}

int ChunkIndexAdapter::getBucketInfo(long long offRecord, bool checkCrc, int& bucketId, int& bucketOffset)
{
    ChunkIndexRecord record;
    if (getBucketInfo(offRecord, checkCrc, record) != 0) {
        return -1;
    }
    bucketId = record.bucketId;
    bucketOffset = record.bucketOffset;
    return 0;
}

// readOne reads a single record and decode handles one already in a buffer. RunPastEnd::Damage is
// the policy passed for runs reaching past the end.
int ChunkIndexAdapter::readRuns(const std::vector<long long>& offsets, bool checkCrc,
                                std::vector<ChunkIndexRecord>& out)
{
    auto readOne = [&](long long off, ChunkIndexRecord& record) { return getChunkIndexInfo(off, checkCrc, record); };
    auto decode = [&](long long off, const char* buf, ChunkIndexRecord& record) {
        return decodeRecord(off, buf, recordSize(_ver), checkCrc, record);
    };
    return readRunsInto(offsets, RunPastEnd::Damage, out, readOne, decode);
}

// Hands readRecordList a per-offset reader, the open check and the run-based reader below;
// readRecordList decides which of them is used.
int ChunkIndexAdapter::getBucketInfos(const std::vector<long long>& offsets, bool checkCrc,
                                      std::vector<ChunkIndexRecord>& records)
{
    auto readOne = [&](long long off, ChunkIndexRecord& record) { return getBucketInfo(off, checkCrc, record); };
    return readRecordList(offsets, records, readOne, [this] { return openedOrLog(); },
                          [&] { return getBucketInfoRuns(offsets, checkCrc, records); });
}

// Works in two batches: first every requested record, then every cited record. Records are
// appended, so base is the count already present. With 3 existing entries and two offsets, the new
// ones sit at records[3] and records[4].
int ChunkIndexAdapter::getBucketInfoRuns(const std::vector<long long>& offsets, bool checkCrc,
                                         std::vector<ChunkIndexRecord>& records)
{
    records.reserve(records.size() + offsets.size());
    const size_t base = records.size();
    if (readRuns(offsets, checkCrc, records) != 0) {
        return -1;
    }
    std::vector<size_t> citing;
    std::vector<long long> cited;
    // Non-citing records must hold a valid reference right away; citing ones are remembered with
    // their target for the second batch.
    for (size_t k = 0; k < offsets.size(); ++k) {
        const ChunkIndexRecord& record = records[base + k];
        if (record.isCite) {
            citing.push_back(base + k);
            cited.push_back(record.citeOffset);
        } else if (!validReferenceOrDamage(offsets[k], record)) {
            return -1;
        }
    }
    if (cited.empty()) {
        return 0;
    }
    std::vector<ChunkIndexRecord> citedRecords;
    if (readRuns(cited, checkCrc, citedRecords) != 0) {
        return -1;
    }
    for (size_t k = 0; k < cited.size(); ++k) {
        if (citedRecords[k].isCite) {
            // Subtracting base recovers the position in offsets, so the log names the citing
            // record's own offset.
            IMGERR(0, "Bug: citation hop count is at most 1 [offset1=%lld offset2=%lld]", offsets[citing[k] - base],
                   cited[k]);
            recordDamage(cited[k], "cited record cites again");
            return -1;
        }
        if (!validReferenceOrDamage(cited[k], citedRecords[k])) {
            return -1;
        }
        // The citing slot receives the cited record, which matches what getBucketInfo returns for
        // one offset.
        records[citing[k]] = citedRecords[k];
    }
    return 0;
}

int ChunkIndexAdapter::getIndexPath(long long offRecord, std::list<std::string>& paths)
{
    return openedOrLog() ? _index->getIndexPath(offRecord, paths) : -1;
}

int ChunkIndexAdapter::addDirectRefCount(long long offRecord, long long delta, bool onlyNonZero, int modVer)
{
    if (!openedOrLog()) {
        return -1;
    }
    int ret = -1;
    switch (_ver) {
    case VERSION_01:
        ret = V01::plusRefCount(*_index, offRecord, static_cast<int>(delta), onlyNonZero);
        break;
    case VERSION_02:
        ret = V02::plusRefCount(*_index, offRecord, static_cast<int>(delta), onlyNonZero);
        break;
    case VERSION_10:
        ret = V10::plusDirectRefCount(*_index, offRecord, delta, onlyNonZero);
        break;
    case VERSION_UNKNOWN:
        IMGERR(0, "Error: invalid version number");
        return -1;
    }
    if (ret != 0) {
        IMGERR(0, "Error: updating chunk (chunk-index offset=%lld) ref-count failed", offRecord);
        return -1;
    }
    if (_ver == VERSION_01 && modVer > 0 && V01::setModVer(*_index, offRecord, modVer) != 0) {
        IMGERR(0, "Error: updating chunk (chunk-index offset=%lld) modify-version failed", offRecord);
        return -1;
    }
    return 0;
}

int ChunkIndexAdapter::addIntraCiteCount(long long offRecord, long long delta)
{
    if (!openedOrLog()) {
        return -1;
    }
    // Only 1.0 records carry an intra-citation count.
    if (_ver != VERSION_10) {
        IMGERR(0, "Error: invalid version number [%d]", static_cast<int>(_ver));
        return -1;
    }
    if (V10::plusIntraCiteCount(*_index, offRecord, delta) != 0) {
        IMGERR(0, "Error: updating chunk (chunk-index offset=%lld) ref-count failed", offRecord);
        return -1;
    }
    return 0;
}

int ChunkIndexAdapter::clear(long long offRecord, int count)
{
    return openedOrLog() ? _index->Clear(offRecord, count) : -1;
}

int ChunkIndexAdapter::appendFlush()
{
    return openedOrLog() ? _index->AppendFlush() : -1;
}

int ChunkIndexAdapter::updateFlush()
{
    return openedOrLog() ? _index->UpdateFlush() : -1;
}

// Passes false for the header check that checkHeaderCRC enables.
int ChunkIndexAdapter::getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath)
{
    return probe_index_ver(chunkIndexKind(), mapper, indexPath, false);
}

int ChunkIndexAdapter::getIndexVer(const SeqIdQueryFunc& mapper, const std::string& repo, const std::string& target)
{
    return getIndexVer(mapper, ImgGuard::ChunkIndex(ImgGuard::WHOLE_INDEX).getAbsPath(repo, target));
}

// Any nonzero result of the probe counts as true.
bool ChunkIndexAdapter::checkHeaderCRC(const SeqIdQueryFunc& mapper, const std::string& repo,
                                       const std::string& target)
{
    std::string path = ImgGuard::ChunkIndex(ImgGuard::WHOLE_INDEX).getAbsPath(repo, target);
    return probe_index_ver(chunkIndexKind(), mapper, path, true) != 0;
}
