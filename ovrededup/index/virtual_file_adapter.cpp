/*
 * Reads single records of a target's virtual-file index and decodes them into VirtualFileRecord.
 * open must succeed first, because every accessor is gated on openedOrLog. getVirtualFileInfo
 * prepares the index at an offset, rejects offsets off the record grid, reads 56 bytes and decodes
 * the fields; for version 0.2 it may also verify the record CRC. The static probes call
 * probe_index_ver with the virtual-file kind and need no open adapter.
 */
#include "ovrededup/index/virtual_file_adapter.h"

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/index_version.h"
#include "ovrededup/index/virtual_file_record_wrapper.h"

namespace {

using V01 = VirtualFileRecordWrapperV01;
using V02 = VirtualFileRecordWrapperV02;

}  // namespace

VirtualFileAdapter::~VirtualFileAdapter()
{
    // Closing here releases the index even when the owner never calls close.
    close();
}

int VirtualFileAdapter::open(const std::string& repo, const std::string& target, const ImgGuard::VirtualFile& file,
                             int subIdxSize, int, OpenMode mode, const std::shared_ptr<ImgGuard::FileHook>& hook)
{
    // The unnamed int argument is ignored; the versions come from the virtual-file kind table.
    return openVersionedIndex(virtualFileIndexKind(), repo, target, file, subIdxSize, mode, hook);
}

int VirtualFileAdapter::close()
{
    return closeIndex();
}

int VirtualFileAdapter::getVirtualFileInfo(long long offRecord, bool checkCrc, VirtualFileRecord& record)
{
    if (!openedOrLog()) {
        return -1;
    }
    // Only 0.1 and 0.2 are decoded, so an adapter that holds no known version stops here.
    if (_ver != VERSION_01 && _ver != VERSION_02) {
        IMGERR(0, "Error: invalid version number");
        return -1;
    }
    // Cleared before any read, so a failure leaves the -1 and false defaults past the failing
    // field.
    record.reset();
    long long length = 0;
    int ret = _index->Prepare(offRecord, length);
    // Only -1 is logged here; other negative results are returned to the caller silently.
    if (ret == -1) {
        IMGERR(0, "Error: prepare to read virtual file index failed");
        IMGERR(0, "Error: failed to read record");
        return -1;
    }
    if (ret < 0) {
        return ret;
    }
    if (!_index->isRecordBoundary(offRecord)) {
        // A reference into the middle of a record would read another's fields.
        std::string where = ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX).getPath() + ":" + std::to_string(offRecord);
        // Recorded as a bad-file error located at the index path plus the offset, the same form
        // the CRC failure below uses.
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
        IMGERR(0, "Error: virtual file index offset off the record grid [%s]", where.c_str());
        return -1;
    }
    char buf[RECORD_LENGTH];
    long long left = 0;
    // A short read fails even after Prepare succeeded; the size Prepare reported is logged.
    if (_index->Read(buf, RECORD_LENGTH, left) != RECORD_LENGTH) {
        IMGERR(0, "Error: reading virtual file index failed (unread size=%lld, offset=%lld)", length, offRecord);
        IMGERR(0, "Error: failed to read record");
        return -1;
    }
    if (readFields(buf, offRecord, record) != 0) {
        return -1;
    }
    // The CRC check is skipped, leaving crcChecked false, unless the index is 0.2, both the caller
    // and the setting ask for it, and the header was not a future version.
    if (_ver != VERSION_02 || !checkCrc || !_setting.checkRecordCrc() || _blFutureVer) {
        return 0;
    }
    if (V02::checkCrc(buf, RECORD_LENGTH)) {
        record.crcChecked = true;
        return 0;
    }
    // On a bad CRC the decoded fields stay in record, but the call still returns -1 with a
    // bad-file error.
    std::string where = ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX).getPath() + ":" + std::to_string(offRecord);
    IMGERR(0, "Bad crc: [%s]", where.c_str());
    ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, where, "");
    return -1;
}

// Both versions are decoded with the 0.1 accessors, and only modVer is read for 0.1 alone. Owner
// and times go through a local copy, so they reach record together with hasMeta or not at all.
int VirtualFileAdapter::readFields(const char* buf, long long, VirtualFileRecord& record)
{
    const int len = RECORD_LENGTH;
    auto failed = [this](const char* field) {
        IMGERR(0, "failed to virtual-file get%s, [_ver=%d]", field, static_cast<int>(_ver));
        return -1;
    };
    long long chunkOffset = 0;
    if (V01::getFileChunkOffset(buf, len, chunkOffset) != 0) {
        return failed("FileChunkOffset");
    }
    record.fileChunkOffset = chunkOffset;
    record.hasFileChunkOffset = true;
    int refCount = 0;
    if (V01::getRefCount(buf, len, refCount) != 0) {
        return failed("RefCount");
    }
    record.refCount = refCount;
    record.hasRefCount = true;
    VirtualFileRecord meta;
    if (V01::getUid(buf, len, meta.uid) != 0) {
        return failed("Uid");
    }
    if (V01::getGid(buf, len, meta.gid) != 0) {
        return failed("Gid");
    }
    if (V01::getAtimeSec(buf, len, meta.atimeSec) != 0) {
        return failed("AtimeSec");
    }
    if (V01::getAtimeNSec(buf, len, meta.atimeNSec) != 0) {
        return failed("AtimeNSec");
    }
    if (V01::getCrtimeSec(buf, len, meta.crtimeSec) != 0) {
        return failed("CrtimeSec");
    }
    if (V01::getCrtimeNSec(buf, len, meta.crtimeNSec) != 0) {
        return failed("CrtimeNSec");
    }
    record.uid = meta.uid;
    record.gid = meta.gid;
    record.atimeSec = meta.atimeSec;
    record.atimeNSec = meta.atimeNSec;
    record.crtimeSec = meta.crtimeSec;
    record.crtimeNSec = meta.crtimeNSec;
    record.hasMeta = true;
    // For 0.2, modVer stays -1 and hasModVer stays false.
    if (_ver == VERSION_01) {
        int modVer = 0;
        if (V01::getModVer(buf, len, modVer) != 0) {
            return failed("ModVer");
        }
        record.modVer = modVer;
        record.hasModVer = true;
    }
    long long aclOffset = 0;
    if (V01::getAclOffset(buf, len, aclOffset) != 0) {
        return failed("AclOffset");
    }
    record.aclOffset = aclOffset;
    record.hasAclOffset = true;
    return 0;
}

int VirtualFileAdapter::getIndexPath(long long offRecord, std::list<std::string>& paths)
{
    return openedOrLog() ? _index->getIndexPath(offRecord, paths) : -1;
}

int VirtualFileAdapter::clear(long long offRecord)
{
    // Clears exactly one record at the offset.
    return openedOrLog() ? _index->Clear(offRecord, 1) : -1;
}

int VirtualFileAdapter::appendFlush()
{
    return openedOrLog() ? _index->AppendFlush() : -1;
}

int VirtualFileAdapter::updateFlush()
{
    return openedOrLog() ? _index->UpdateFlush() : -1;
}

int VirtualFileAdapter::getIndexVer(const SeqIdQueryFunc& mapper, const std::string& indexPath)
{
    return probe_index_ver(virtualFileIndexKind(), mapper, indexPath, false);
}

int VirtualFileAdapter::getIndexVer(const SeqIdQueryFunc& mapper, const std::string& repo, const std::string& target)
{
    // The index path is the whole-index virtual file's absolute path under repo and target.
    return getIndexVer(mapper, ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX).getAbsPath(repo, target));
}

bool VirtualFileAdapter::checkHeaderCRC(const SeqIdQueryFunc& mapper, const std::string& repo,
                                        const std::string& target)
{
    std::string path = ImgGuard::VirtualFile(ImgGuard::WHOLE_INDEX).getAbsPath(repo, target);
    // Probes with the header CRC checked. The result is true for a known version, and also for an
    // absent index, which probes as the newest value 2.
    return probe_index_ver(virtualFileIndexKind(), mapper, path, true) != 0;
}
