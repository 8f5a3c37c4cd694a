#include "ovrededup/index/file_index_header.h"

#include <cstring>

#include "base/coding.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/index_crc.h"

using OVRE::Backup::decodeBE;
using OVRE::Backup::decodeLE;

namespace {

const int kMagicPos = 0;
const int kMajorPos = 4;
const int kMinorPos = 8;
const int kFixLenPos = 12;
const int kEndOffsetPos = 20;
const int kModePos = 28;
const int kSubIdxSizePos = 29;
const int kImgVerIdPos = 37;
const int kCompTypePos = 41;
const int kCrcOffsetPos = 42;
const int kCrcPos = 60;

}  // namespace

FileIndexHeader::FileIndexHeader() : ioRef_(new PrivateIO()), tempIo_(new PrivateIO()) {}

FileIndexHeader::~FileIndexHeader()
{
    Unload();
    delete ioRef_;
    delete tempIo_;
}

std::string FileIndexHeader::ioPath() const
{
    return ioRef_->io ? ioRef_->io->PathGet() : std::string();
}

int FileIndexHeader::Load(PrivateIO* io)
{
    if (!io || !io->io || !io->io->IsValid()) {
        IMGERR(0, "Error: invalid index IO");
        return -1;
    }
    bool exists = false;
    long long span = 0;
    if (io->io->HasData(0, HEADER_SIZE, false, exists, span) != 0) {
        IMGERR(0, "Error: check header existence failed");
        return -1;
    }
    if (!exists) {
        IMGERR(0, "Error: loading an empty index");
        return -1;
    }
    // A file too short for the header would be mapped past its end.
    if (span < HEADER_SIZE) {
        ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, io->io->PathGet());
        IMGERR(0, "Error: index header of %s at offset 0 is cut short (%lld bytes)", io->io->PathGet().c_str(),
               span);
        return -1;
    }
    InfoClear();
    if (io->io->Read(bytes_, HEADER_SIZE, 0) != 0) {
        IMGERR(0, "Error: reading index header failed");
        return -1;
    }
    mapped_ = bytes_;
    if (decodeLE<uint32_t>(mapped_ + kMagicPos) != MAGIC) {
        ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, io->io->PathGet());
        IMGERR(0, "Error: header magic not match\n");
        IMGERR(0, "Error: bad magic at offset 0 of %s", io->io->PathGet().c_str());
        // Nothing of a header with a foreign magic is read.
        InfoClear();
        return -1;
    }
    ioRef_->io = io->io;
    return 0;
}

int FileIndexHeader::Load(PrivateIO* io, int major, int minor, long long fixLen, char mode, long long subIdxSize,
                          int imgVerId, unsigned char compType)
{
    if (!io || !io->io || !io->io->IsValid()) {
        IMGERR(0, "Error: invalid index io");
        return -1;
    }
    bool exists = false;
    if (io->io->HasData(0, HEADER_SIZE, false, exists) != 0) {
        IMGERR(0, "Error: check header existence failed");
        return -1;
    }
    if (exists) {
        return Load(io);
    }
    (void)major, (void)minor, (void)fixLen, (void)mode, (void)subIdxSize, (void)imgVerId, (void)compType;
    IMGERR(0, "Error: call write in recovery tool");
    return -1;
}

int FileIndexHeader::Load(int fd, const ImgVersionSetting& setting)
{
    FreeTempIo();
    tempIo_->io = new FileFullIndexIO(fd);
    if (Load(tempIo_) != 0) {
        FreeTempIo();
        return -1;
    }
    tempIo_->io->saveSetting(setting);
    return 0;
}

int FileIndexHeader::Load(int fd, int major, int minor, long long fixLen, char mode, long long subIdxSize,
                          const ImgVersionSetting& setting, int imgVerId, unsigned char compType)
{
    FreeTempIo();
    tempIo_->io = new FileFullIndexIO(fd);
    if (Load(tempIo_, major, minor, fixLen, mode, subIdxSize, imgVerId, compType) != 0) {
        FreeTempIo();
        return -1;
    }
    tempIo_->io->saveSetting(setting);
    return 0;
}

int FileIndexHeader::HeaderParse()
{
    if (!mapped_) {
        IMGERR(0, "Error: null file index header");
        return -1;
    }
    return 0;
}

bool FileIndexHeader::loadedOrLog() const
{
    if (!mapped_) {
        IMGERR(0, "Error: header unload\n");
        return false;
    }
    return true;
}

bool FileIndexHeader::get64(int pos, long long& out) const
{
    if (!loadedOrLog()) {
        return false;
    }
    out = static_cast<long long>(decodeBE<uint64_t>(mapped_ + pos));
    return true;
}

int FileIndexHeader::get32(int pos) const
{
    return static_cast<int>(decodeBE<uint32_t>(mapped_ + pos));
}

int FileIndexHeader::VersionGet(int& major, int& minor)
{
    if (!loadedOrLog()) {
        return -1;
    }
    major = get32(kMajorPos);
    minor = get32(kMinorPos);
    return 0;
}

long long FileIndexHeader::FixLengGet()
{
    long long v = -1;
    return get64(kFixLenPos, v) ? v : -1;
}

long long FileIndexHeader::OffsetGet()
{
    long long v = -1;
    return get64(kEndOffsetPos, v) ? v : -1;
}

bool FileIndexHeader::HasMode(char mask)
{
    if (!loadedOrLog()) {
        return false;
    }
    return (mapped_[kModePos] & static_cast<unsigned char>(mask)) != 0;
}

long long FileIndexHeader::SubIdxSize()
{
    long long v = -1;
    return get64(kSubIdxSizePos, v) ? v : -1;
}

int FileIndexHeader::ImgVerIDGet()
{
    return loadedOrLog() ? get32(kImgVerIdPos) : -1;
}

int FileIndexHeader::CompTypeGet()
{
    return loadedOrLog() ? mapped_[kCompTypePos] : -1;
}

long long FileIndexHeader::getCrcOffset()
{
    long long v = -1;
    return get64(kCrcOffsetPos, v) ? v : -1;
}

bool FileIndexHeader::checkHeaderCRC()
{
    if (!loadedOrLog()) {
        return false;
    }
    if (!(mapped_[kModePos] & MODE_HEADER_CRC)) {
        return true;
    }
    if (indexCrc32(0, mapped_, kCrcPos) == decodeBE<uint32_t>(mapped_ + kCrcPos)) {
        return true;
    }
    ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, ioPath());
    IMGERR(0, "Error: bad header crc at offset %d of %s", kCrcPos, ioPath().c_str());
    return false;
}

bool FileIndexHeader::checkBounds()
{
    if (!loadedOrLog()) {
        return false;
    }
    struct Field {
        int pos;
        long long low;
        long long high;
        const char* what;
    };
    static const Field kFields[] = {
        {kFixLenPos, 0, MAX_RECORD_LENGTH, "record length"},
        {kEndOffsetPos, 0, MAX_INDEX_BYTES, "end offset"},
        {kSubIdxSizePos, 0, MAX_INDEX_BYTES, "part size"},
    };
    for (const Field& field : kFields) {
        const long long value = static_cast<long long>(decodeBE<uint64_t>(mapped_ + field.pos));
        if (value < field.low || value > field.high) {
            ImgErrorCode::nameDamagedFile(ImgErrorCode::IMG_ERR_BAD_FILE, ioPath());
            IMGERR(0, "Error: damaged index %s at offset %d: %s %lld out of bounds", ioPath().c_str(), field.pos,
                   field.what, value);
            return false;
        }
    }
    return true;
}

ImgGuard::FileKey FileIndexHeader::getHeaderFileKey()
{
    ImgGuard::FileKey key;
    key.idx = -1;
    FileIndexIO* io = ioRef_->io;
    if (!io || !io->getGuardFile()) {
        return key;
    }
    std::unique_ptr<ImgGuard::IndexFile> file(ImgGuard::IndexFile::newIndexFile(*io->getGuardFile()));
    if (!file) {
        return key;
    }
    if (SubIdxSize() > 0) {
        file->setIndex(0);
    }
    return file->getKey();
}

int FileIndexHeader::OffsetSet(long long offset)
{
    if (offset < 0) {
        IMGERR(0, "Error: it is disallowed to set negative offset (input:%lld)\n", offset);
        return -1;
    }
    // The mapping is read-only: storing into it would fault.
    IMGERR(0, "Error: call write in recovery tool");
    return -1;
}

int FileIndexHeader::VersionSet(int major, int minor)
{
    (void)major;
    (void)minor;
    IMGERR(0, "Error: call write in recovery tool");
    return -1;
}

int FileIndexHeader::HeaderCreate(char* buf, long long bufLen, int major, int minor, long long fixLen,
                                  long long endOffset, char mode, long long subIdxSize, int imgVerId,
                                  unsigned char compType)
{
    if (!buf || bufLen < HEADER_SIZE) {
        IMGERR(0, "Error: input buffer size %lld is insufficient", bufLen);
        return -1;
    }
    memset(buf, 0, static_cast<size_t>(bufLen));
    unsigned char* p = reinterpret_cast<unsigned char*>(buf);
    auto put32 = [p](int pos, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            p[pos + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
        }
    };
    auto put64 = [p](int pos, uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            p[pos + i] = static_cast<unsigned char>(v >> (56 - 8 * i));
        }
    };
    for (int i = 0; i < 4; ++i) {
        p[kMagicPos + i] = static_cast<unsigned char>(MAGIC >> (8 * i));
    }
    put32(kMajorPos, static_cast<uint32_t>(major));
    put32(kMinorPos, static_cast<uint32_t>(minor));
    put64(kFixLenPos, static_cast<uint64_t>(fixLen));
    put64(kEndOffsetPos, static_cast<uint64_t>(endOffset));
    p[kModePos] = static_cast<unsigned char>(mode | MODE_HEADER_CRC);
    put64(kSubIdxSizePos, static_cast<uint64_t>(subIdxSize));
    put32(kImgVerIdPos, static_cast<uint32_t>(imgVerId));
    p[kCompTypePos] = compType;
    put32(kCrcPos, indexCrc32(0, p, kCrcPos));
    dirty_ = true;
    return 0;
}

int FileIndexHeader::setNotUpgradeHeaderCRC()
{
    notUpgradeCrc_ = true;
    return 0;
}

void FileIndexHeader::InfoClear()
{
    // Only a dirty header would be flushed, and nothing here makes one dirty.
    mapped_ = nullptr;
    ioRef_->io = nullptr;
    dirty_ = false;
    notUpgradeCrc_ = false;
}

int FileIndexHeader::Unload()
{
    int result = 0;
    if (dirty_) {
        IMGERR(0, "Error: write action in recovery tool");
        result = -1;
    }
    InfoClear();
    FreeTempIo();
    return result;
}

void FileIndexHeader::FreeTempIo()
{
    if (tempIo_->io && ioRef_->io == tempIo_->io) {
        InfoClear();
    }
    delete tempIo_->io;
    tempIo_->io = nullptr;
}
