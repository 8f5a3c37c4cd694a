/*
 * Record-level helpers for the 56-byte virtual-file layouts: an emptiness test over the 0.1
 * fields, and the CRC members of 0.2, whose CRC covers three byte ranges.
 */
#include "ovrededup/index/virtual_file_record_wrapper.h"

namespace {

// Bytes 8 to 12 and 44 to 48 lie outside the CRC.
const std::initializer_list<std::pair<int, int>> kCrcRanges = {{0, 8}, {12, 44}, {48, 56}};

}  // namespace

// Returns 1 only when every checked field is zero, 0 at the first non-zero field, and -1 on a
// failed read; the reference count and modVer are never examined.
int VirtualFileRecordWrapperV01::isEmptyData(const char* buf, int len)
{
    long long v64 = 0;
    unsigned int id = 0;
    int v32 = 0;
    const int positions64[] = {POS_FILE_CHUNK_OFFSET, POS_ATIME_SEC, POS_CRTIME_SEC, POS_ACL_OFFSET};
    const int positionsId[] = {POS_UID, POS_GID};
    const int positions32[] = {POS_ATIME_NSEC, POS_CRTIME_NSEC};
    // In record order: chunk position, owner, times, ACL position.
    if (F::get(buf, len, positions64[0], v64) != 0) {
        return -1;
    }
    if (v64 != 0) {
        return 0;
    }
    for (int pos : positionsId) {
        if (F::get(buf, len, pos, id) != 0) {
            return -1;
        }
        if (id != 0) {
            return 0;
        }
    }
    // Pass 0 tests the atime seconds and nanoseconds, and pass 1 tests crtime.
    for (int i = 0; i < 2; ++i) {
        if (F::get(buf, len, positions64[1 + i], v64) != 0 || F::get(buf, len, positions32[i], v32) != 0) {
            return -1;
        }
        if (v64 != 0 || v32 != 0) {
            return 0;
        }
    }
    if (F::get(buf, len, positions64[3], v64) != 0) {
        return -1;
    }
    return v64 == 0 ? 1 : 0;
}

int VirtualFileRecordWrapperV02::getCrc(const char* buf, int len, unsigned int& crc)
{
    return recordGetCrc(buf, len, RECORD_LENGTH, kCrcRanges, crc);
}

int VirtualFileRecordWrapperV02::setCrc(char* buf, int len)
{
    return recordSetCrc(buf, len, RECORD_LENGTH, POS_CRC, kCrcRanges, "failed to set crc and ref-count values");
}

bool VirtualFileRecordWrapperV02::checkCrc(const char* buf, int len)
{
    return recordCheckCrc(buf, len, RECORD_LENGTH, POS_CRC, kCrcRanges);
}
