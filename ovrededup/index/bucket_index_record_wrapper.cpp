/*
 * Implements the checksum accessors shared by the 28- and 32-byte bucket-index layouts, and the
 * CRC-32 operations of the 32-byte layout. The checksum getter and setter copy the 16 bytes at
 * offset 12, but only after checking that the buffer length equals the record length. The CRC
 * calls go through the shared record helpers with one range, bytes 0-27. getCrcAfterCompact works
 * out that CRC for another bucket offset without touching the buffer.
 */
#include "ovrededup/index/bucket_index_record_wrapper.h"

#include <cstring>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/index_crc.h"

namespace {

// One range starting at byte 0 and spanning 28 bytes, so the CRC covers everything ahead of its
// own field at 28.
const std::initializer_list<std::pair<int, int>> kV20CrcRanges = {{0, 28}};

}  // namespace

template <int RecordLen>
int BucketIndexChecksumFields<RecordLen>::getChecksum(const char* buf, int len, std::string& out)
{
    if (!buf || len != RecordLen) {
        IMGERR(0, "Invalid parameters");
        return -1;
    }
    out.assign(buf + POS_CHECKSUM, CHECKSUM_LENGTH);
    return 0;
}

template <int RecordLen>
int BucketIndexChecksumFields<RecordLen>::setChecksum(char* buf, int len, const char* sum, int sumLen)
{
    if (sumLen != CHECKSUM_LENGTH) {
        IMGERR(0, "Invalid parameters[%d]", sumLen);
        return -1;
    }
    if (!buf || len != RecordLen || !sum) {
        IMGERR(0, "Invalid parameters");
        return -1;
    }
    memcpy(buf + POS_CHECKSUM, sum, CHECKSUM_LENGTH);
    return 0;
}

// The member definitions live in this file, so only the 1.0 (28-byte) and 2.x (32-byte)
// instantiations exist for callers to link against.
template class BucketIndexChecksumFields<28>;
template class BucketIndexChecksumFields<32>;

int BucketIndexRecordWrapperV20::getCrc(const char* buf, int len, unsigned int& crc)
{
    return recordGetCrc(buf, len, RECORD_LENGTH, kV20CrcRanges, crc);
}

int BucketIndexRecordWrapperV20::setCrc(char* buf, int len)
{
    return recordSetCrc(buf, len, RECORD_LENGTH, POS_CRC, kV20CrcRanges, "failed to set crc");
}

bool BucketIndexRecordWrapperV20::checkCrc(const char* buf, int len)
{
    return recordCheckCrc(buf, len, RECORD_LENGTH, POS_CRC, kV20CrcRanges);
}

int BucketIndexRecordWrapperV20::getCrcAfterCompact(const char* buf, int len, int newBucketOffset, unsigned int& crc)
{
    if (!buf || len != RECORD_LENGTH) {
        IMGERR(0, "Invalid input parameters");
        return -1;
    }
    // Encodes the substitute offset big-endian like the stored fields: i=0 shifts by 24, so
    // 0x00010203 becomes 00 01 02 03.
    unsigned char offset[4];
    for (int i = 0; i < 4; ++i) {
        offset[i] = static_cast<unsigned char>(static_cast<unsigned int>(newBucketOffset) >> (24 - 8 * i));
    }
    // Chains the CRC over bytes 0-3, then the four substitute bytes, then the 20 bytes from 8 to
    // 27, which gives the CRC of the record as if its offset were replaced.
    uint32_t c = indexCrc32(0, buf, POS_BUCKET_OFFSET);
    c = indexCrc32(c, offset, sizeof(offset));
    crc = indexCrc32(c, buf + POS_CHUNK_LENG, static_cast<size_t>(POS_CRC - POS_CHUNK_LENG));
    return 0;
}
