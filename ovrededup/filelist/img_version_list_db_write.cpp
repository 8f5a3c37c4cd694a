// The write operations of the file-list format. This system never writes a
// backup target: every database is opened read-only and no write statement is
// ever prepared, so each operation refuses before it touches anything.

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/filelist/img_version_list_db.h"

namespace {

bool hasXattr(const FILE_INFO& info)
{
    return !info.xattr_name.empty() || !info.xattr_value.empty();
}

}  // namespace

bool ImgVersionListDb::refuseWrite() const
{
    if (readOnly_) {
        IMGERR(0, "Bug: this function is not unavailable for read-only mode");
        return true;
    }
    // Closed: no writable open exists, so no write statement was ever prepared.
    IMGERR(0, "Error: statement is not prepared");
    return true;
}

int ImgVersionListDb::addNewRow(const RowData&)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::addNewFile(FILE_INFO&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::addNewDir(FILE_INFO&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileMeta(const FILE_INFO&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileMetaWithAttributes(const FILE_INFO&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileUnchange(const FILE_INFO&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileUnchangeWithAttributes(const FILE_INFO&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileContinue(const ImgNameId&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileModify(const FILE_INFO&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateVfOffset(const ImgNameId&, int64_t)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::markMiddleFile(const ImgNameId&, const std::string&)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::backupFileXattr(const FILE_INFO& info)
{
    if (!hasXattr(info)) {
        return 0;
    }
    if (!hasXattrTable_) {
        IMGERR(0, "Error: xattr table does not exist");
        return -1;
    }
    refuseWrite();
    return -1;
}

int ImgVersionListDb::deleteFileXattr(const FILE_INFO&)
{
    if (!hasXattrTable_) {
        IMGERR(0, "Error: xattr table does not exist");
        return -1;
    }
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileXattr(const FILE_INFO& info)
{
    return hasXattr(info) ? backupFileXattr(info) : deleteFileXattr(info);
}

int ImgVersionListDb::insertFileFs(uint64_t, const std::string&, int, int64_t&)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::updateFileFs(int64_t fsId, int versionId)
{
    // A file system this open already resolved needs no confirmation.
    if (fsCache_.isFsIdExist(fsId)) {
        return 0;
    }
    const int result = updateFs(fsId, versionId);
    if (result != 0) {
        IMGERR(0, "updateFs failed fsId[%lld] versionId[%d]", static_cast<long long>(fsId), versionId);
    }
    return result;
}

int ImgVersionListDb::updateFs(int64_t, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::addNewFs(uint64_t, const std::string&, int)
{
    refuseWrite();
    return -1;
}

int ImgVersionListDb::beginTransaction()
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    // An exclusive lock on a target's list would only stall its writer.
    refuseWrite();
    return -1;
}

int ImgVersionListDb::endTransaction()
{
    if (db_ == nullptr) {
        IMGERR(0, "Error: db is not opened");
        return -1;
    }
    refuseWrite();
    return -1;
}
