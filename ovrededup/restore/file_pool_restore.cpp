// Reading one pool file block by block (pool_file_format.h for the bytes).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "base/checksum.h"
#include "base/read_full.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/guard/target_file.h"
#include "ovrededup/restore/file_pool.h"
#include "ovrededup/restore/pool_file_format.h"

using OVRE::Backup::readFull;
using OVRE::Backup::UniqueFd;

namespace {

// Header parsing and block reading set IMG_ERR_BAD_FILE when they find damage; callers test for it
// so they do not log a second, generic line.
bool damageRecorded()
{
    return ImgErrorCode::getErrno() == ImgErrorCode::IMG_ERR_BAD_FILE;
}

}  // namespace

void FilePool::resetBlock()
{
    // blockStored_ of -1 means no block is current, so the next readData reads a divider before
    // any data.
    blockRead_ = 0;
    blockStored_ = -1;
    blockOrig_ = -1;
    blockCrc_ = 0;
    dividerCrc_ = 0;
}

int FilePool::openRestore(long long id, int& imgVerId, VKeyPair& key, bool checkHeaderCrc, bool checkBlockCrc)
{
    if (!initedOrLog()) {
        return -1;
    }
    // Pool file ids start at 1.
    if (id < 1) {
        IMGERR(0, "Error: invalid file id %lld", id);
        return -1;
    }
    // Only one pool file is read at a time; closeRestore must come between two openRestore calls.
    if (fd_.valid()) {
        IMGERR(0, "Error: the last restore was not closed");
        return -1;
    }
    const std::string path = ImgGuard::PoolFile(id).getAbsPath(repoPath_, targetId_);
    if (path.empty()) {
        IMGERR(0, "Invalid empty path");
        return -1;
    }
    PoolFileHeader header;
    if (header.import(setting_.seqIdQuery, path, checkHeaderCrc) != 0) {
        if (!damageRecorded()) {
            IMGERR(0, "Error: parsing pool file %s header failed", path.c_str());
        }
        return -1;
    }
    // The outputs are filled before the open and the seek, so a failure below still leaves them
    // written.
    imgVerId = header.imgVerId();
    key = header.getEncVKey();
    // The descriptor stays local until the seek succeeds; on any failure it closes here and fd_
    // stays invalid, so readData keeps refusing.
    UniqueFd fd(ImgOpenManager::openFd(setting_.seqIdQuery, path, O_RDONLY));
    if (!fd.valid()) {
        IMGERR(1, "Error: opening %s failed", path.c_str());
        return -1;
    }
    if (lseek(fd.get(), static_cast<off_t>(header.dataOffset()), SEEK_SET) !=
        static_cast<off_t>(header.dataOffset())) {
        ImgErrorCode::setError(path, "");
        IMGERR(1, "Error: seeking file failed (offset=%d)", static_cast<int>(header.dataOffset()));
        return -1;
    }
    fd_ = std::move(fd);
    openPath_ = path;
    imgVerId_ = header.imgVerId();
    compressType_ = header.compressType();
    headerBlockCrc_ = header.hasBlockCrc();
    // Block CRCs are checked only when the file carries them and the caller asks for it.
    checkBlockCrc_ = headerBlockCrc_ && checkBlockCrc;
    // Leaves no block current, so the first readData starts at the divider found at dataOffset.
    resetBlock();
    return 0;
}

int FilePool::nextBlock()
{
    char bytes[PoolFileDivider::SIZE];
    // Reading nothing means the file ends cleanly between blocks; a short read means a cut
    // divider, which counts as damage.
    const long long n = readFull(fd_.get(), bytes, PoolFileDivider::SIZE);
    if (n < 0) {
        ImgErrorCode::setError(openPath_, "");
        IMGERR(1, "Error: reading data failed");
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    if (n != PoolFileDivider::SIZE) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, openPath_, "");
        IMGERR(0, "Error: divider size %d error", static_cast<int>(n));
        return -1;
    }
    PoolFileDivider divider;
    if (divider.assign(bytes, PoolFileDivider::SIZE) != 0) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, openPath_, "");
        IMGERR(0, "Error: parsing divider failed");
        return -1;
    }
    // A new block restarts the byte count and the CRC accumulator.
    blockRead_ = 0;
    blockStored_ = divider.storedLength;
    blockOrig_ = divider.origLength;
    blockCrc_ = 0;
    dividerCrc_ = divider.crcByte;
    return 1;
}

int FilePool::endBlock(int placed, std::list<CHUNK_RESTORE_INFO>& blocks)
{
    // Only the top byte of the running CRC is stored in the divider. For example, a CRC of
    // 0xA1B2C3D4 must meet a crcByte of 0xA1.
    if (checkBlockCrc_ && static_cast<unsigned char>(blockCrc_ >> 24) != dividerCrc_) {
        ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, openPath_, "");
        IMGERR(0, "Error: bad block crc in %s", openPath_.c_str());
        return -1;
    }
    CHUNK_RESTORE_INFO info;
    // endOffset is the position in buf where this block's stored bytes end.
    info.endOffset = placed;
    info.imgVerId = imgVerId_;
    info.compressType = static_cast<uint8_t>(compressType_);
    info.origLength = blockOrig_;
    info.isSparse = false;
    blocks.push_back(info);
    return 0;
}

int FilePool::readData(char* buf, int bufLen, std::list<CHUNK_RESTORE_INFO>& blocks, bool& compressed)
{
    if (!initedOrLog()) {
        return -1;
    }
    if (buf == nullptr) {
        IMGERR(0, "Error: null buffer");
        return -1;
    }
    if (!fd_.valid()) {
        IMGERR(0, "Error: calling openRestore() at first");
        return -1;
    }
    // Records from an earlier call are dropped; the list describes only this buffer.
    blocks.clear();
    compressed = compressType_ != 0;
    // Returns 0 without reading anything, the same value that signals the end of the file.
    if (bufLen < 1) {
        return 0;
    }
    int placed = 0;
    while (true) {
        // This is a block boundary: either no block is current or the current one has been read
        // whole. A zero-length block gets no record and no CRC check.
        if (blockStored_ < 0 || blockRead_ == blockStored_) {
            if (blockStored_ > 0 && endBlock(placed, blocks) != 0) {
                return -1;
            }
            const int next = nextBlock();
            if (next < 0) {
                return -1;
            }
            if (next == 0) {
                // Clearing the block state makes a further call read past the end again and return
                // 0.
                resetBlock();
                return placed;
            }
            continue;
        }
        // Reads no more than the rest of the block and the rest of the buffer. For example, a
        // block storing 10000 bytes with 6000 already read, and 2000 bytes placed in an 8192-byte
        // buffer, gives min(4000, 6192) = 4000.
        const long long want = std::min(blockStored_ - blockRead_, static_cast<long long>(bufLen - placed));
        const long long n = readFull(fd_.get(), buf + placed, want);
        if (n < 0) {
            ImgErrorCode::setError(openPath_, "");
            IMGERR(1, "Error: reading failed");
            return -1;
        }
        if (n != want) {
            // The file ends inside a block: never hand out a cut block.
            ImgErrorCode::setError(ImgErrorCode::IMG_ERR_BAD_FILE, openPath_, "");
            IMGERR(0, "Error: pool file %s ends inside a block", openPath_.c_str());
            return -1;
        }
        if (checkBlockCrc_) {
            // The CRC accumulates over the stored bytes as they land in buf, continuing across
            // calls.
            blockCrc_ = crc32(blockCrc_, static_cast<const void*>(buf + placed), static_cast<size_t>(n));
        }
        blockRead_ += n;
        placed += static_cast<int>(n);
        // A full buffer returns mid-block; blockRead_ keeps the position so the next call carries
        // on.
        if (placed == bufLen) {
            return placed;
        }
    }
}

int FilePool::closeRestore()
{
    if (!initedOrLog()) {
        return -1;
    }
    // Closing with nothing open succeeds. Either way openPath_ is cleared.
    if (fd_.valid()) {
        if (fd_.close() != 0) {
            ImgErrorCode::setError(openPath_, "");
            IMGERR(1, "Error: closing fd failed");
            return -1;
        }
        resetBlock();
    }
    openPath_.clear();
    return 0;
}
