/*
 * Reads the fixed-size header of a pool file: a little-endian magic, big-endian version,
 * image-version id and CRC fields, single-byte flags, compression and key-wrap fields, and a
 * 256-byte key area. import opens the file through ImgOpenManager and reads exactly HEADER_SIZE
 * bytes. It checks the magic and a version of 0.0 to 0.3, then, when FLAG_KEY is set, takes the
 * key and IV by wrap type. When both the caller and FLAG_HEADER_CRC ask for it, it verifies a CRC
 * over the header's leading bytes and the IV. dataOffset_ records where data starts after the
 * header and any IV. PoolFileDivider validates one fixed-size divider and takes its two block
 * lengths and CRC byte.
 */
#include "ovrededup/restore/pool_file_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "base/checksum.h"
#include "base/coding.h"
#include "base/read_full.h"
#include "base/unique_fd.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::decodeBE;
using OVRE::Backup::decodeLE;
using OVRE::Backup::readFull;
using OVRE::Backup::UniqueFd;

namespace {

// Byte offsets within the header; the CRC at 316 covers every byte before it.
const int kMagicOffset = 0;
const int kKeyAreaOffset = 4;
const int kKeyAreaSize = 256;
const int kFlagsOffset = 260;
const int kImgVerIdOffset = 261;
const int kMajorOffset = 265;
const int kMinorOffset = 269;
const int kCompressOffset = 273;
const int kWrapTypeOffset = 274;
const int kCrcOffset = 316;
const int kMaxMinor = 3;
// Wrap type 1: the key and its IV inside the key area, the IV repeated after the header.
const int kEccKeySize = 80;
// Wrap type 1 uses 80 + 64 = 144 of the 256 key-area bytes. The IV copy after the header is
// skipped, not read.
const int kEccIvSize = 64;
// Wrap type 0: a 256-byte IV follows the header.
const int kRsaIvSize = 256;

// Divider layout: a 2-byte little-endian magic at 0, big-endian stored and original lengths at 2
// and 6, and a CRC byte at 10.
const int kDividerStoredOffset = 2;
const int kDividerOrigOffset = 6;
const int kDividerCrcOffset = 10;

// A read of exactly len bytes; a short one is damage, a failed one the errno's error.
bool readExact(int fd, char* buf, long long len, const std::string& path)
{
    // A negative count means the read failed; a shorter one means the file ended early.
    long long n = readFull(fd, buf, len);
    if (n < 0) {
        ImgErrorCode::setError(path, "");
        IMGERR(1, "Error: reading data failed");
        return false;
    }
    if (n != len) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
        IMGERR(0, "Error: invalid read size %jd", static_cast<intmax_t>(n));
        return false;
    }
    return true;
}

}  // namespace

// Data starts right after the header unless importKey finds an IV following it.
void PoolFileHeader::reset()
{
    flags_ = 0;
    imgVerId_ = -1;
    compressType_ = 0;
    key_.clear();
    iv_.clear();
    dataOffset_ = HEADER_SIZE;
}

// This relies on fd sitting just past the header, where import's read left it, because wrap type 0
// reads its IV from there. Any other wrap type leaves key_ empty and is reported as a bad file.
bool PoolFileHeader::importKey(int fd, const char* header, unsigned wrapType, const std::string& path)
{
    if (wrapType == 1) {
        key_.assign(header + kKeyAreaOffset, kEccKeySize);
        iv_.assign(header + kKeyAreaOffset + kEccKeySize, kEccIvSize);
        dataOffset_ = HEADER_SIZE + kEccIvSize;
    } else if (wrapType == 0) {
        key_.assign(header + kKeyAreaOffset, kKeyAreaSize);
        // Without FLAG_IV a wrap-0 header has no IV, so iv_ stays empty and dataOffset_ stays at
        // HEADER_SIZE.
        if (flags_ & FLAG_IV) {
            iv_.resize(kRsaIvSize);
            if (!readExact(fd, &iv_[0], kRsaIvSize, path)) {
                return false;
            }
            dataOffset_ = HEADER_SIZE + kRsaIvSize;
        }
    }
    if (key_.empty()) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
        IMGERR(0, "Invalid key wrap type[%u]", wrapType);
        return false;
    }
    return true;
}

int PoolFileHeader::import(const SeqIdQueryFunc& func, const std::string& path, bool checkCrc)
{
    // Reset first, so every failure leaves default fields. Later failures after fields are filled
    // call reset again.
    reset();
    if (path.empty()) {
        IMGERR(0, "Error: invalid input");
        return -1;
    }
    // The opener maps the path first and says when the file is absent.
    UniqueFd fd(ImgOpenManager::openFd(func, path, O_RDONLY));
    if (!fd.valid()) {
        IMGERR(1, "Error: opening %s failed", path.c_str());
        return -1;
    }
    char header[HEADER_SIZE];
    if (!readExact(fd.get(), header, HEADER_SIZE, path)) {
        return -1;
    }
    if (decodeLE<uint32_t>(header + kMagicOffset) != MAGIC) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
        IMGERR(0, "Error: invalid file header");
        return -1;
    }
    const int major = static_cast<int>(decodeBE<uint32_t>(header + kMajorOffset));
    const int minor = static_cast<int>(decodeBE<uint32_t>(header + kMinorOffset));
    if (major != 0 || minor < 0 || minor > kMaxMinor) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
        IMGERR(0, "file header version[%d][%d] is not supported", major, minor);
        return -1;
    }
    flags_ = static_cast<unsigned char>(header[kFlagsOffset]);
    // An id of 2^31 or more reads back as negative.
    imgVerId_ = static_cast<int>(decodeBE<uint32_t>(header + kImgVerIdOffset));
    compressType_ = static_cast<unsigned char>(header[kCompressOffset]);
    const unsigned wrapType = static_cast<unsigned char>(header[kWrapTypeOffset]);

    if ((flags_ & FLAG_KEY) && !importKey(fd.get(), header, wrapType, path)) {
        reset();
        return -1;
    }
    if (checkCrc && (flags_ & FLAG_HEADER_CRC)) {
        // The CRC chains the header bytes before the CRC field with the IV; an empty IV adds
        // nothing.
        uint32_t crc = crc32(0u, static_cast<const void*>(header), static_cast<size_t>(kCrcOffset));
        crc = crc32(crc, static_cast<const void*>(iv_.data()), iv_.size());
        if (crc != decodeBE<uint32_t>(header + kCrcOffset)) {
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, path, "");
            IMGERR(0, "Error: bad header crc of pool file %s", path.c_str());
            reset();
            return -1;
        }
    }
    return 0;
}

VKeyPair PoolFileHeader::getEncVKey() const
{
    VKeyPair pair;
    pair.key = key_;
    pair.iv = iv_;
    return pair;
}

int PoolFileDivider::assign(const char* bytes, int len)
{
    if (bytes == nullptr || len != SIZE) {
        IMGERR(0, "Error: invalid divider size %d", len);
        return -1;
    }
    if (decodeLE<uint16_t>(bytes) != MAGIC) {
        IMGERR(0, "Error: invalid divider magic");
        return -1;
    }
    // Both lengths are read as unsigned and reinterpreted as signed. For example, 0x80000000
    // becomes -2147483648 and is rejected, so only values below 2^31 pass.
    const int32_t stored = static_cast<int32_t>(decodeBE<uint32_t>(bytes + kDividerStoredOffset));
    const int32_t orig = static_cast<int32_t>(decodeBE<uint32_t>(bytes + kDividerOrigOffset));
    if (stored < 0 || orig < 0) {
        IMGERR(0, "Error: negative block length in divider [stored=%d orig=%d]", stored, orig);
        return -1;
    }
    // Fields change only after every check passes, so a rejected divider leaves the previous
    // values.
    storedLength = stored;
    origLength = orig;
    crcByte = static_cast<unsigned char>(bytes[kDividerCrcOffset]);
    return 0;
}
