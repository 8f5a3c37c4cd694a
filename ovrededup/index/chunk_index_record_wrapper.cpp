/*
 * Adds checksum handling to the version 02 and version 10 chunk-index record wrappers, and
 * mode-byte access for version 10. Each CRC method hands the record length and the covered byte
 * range to the shared record helpers, so the two versions differ only in their constants.
 */
#include "ovrededup/index/chunk_index_record_wrapper.h"

#include "ovrededup/core/img_error_code.h"

namespace {

// The range starts at 0 and spans 8 bytes for version 02 and 9 for version 10. So the reference
// count at byte 8 of version 02, and both 8-byte counts of version 10, lie outside the CRC.
const std::initializer_list<std::pair<int, int>> kV02CrcRanges = {{0, 8}};
const std::initializer_list<std::pair<int, int>> kV10CrcRanges = {{0, 9}};
const char kCrcFailed[] = "failed to set crc";

}  // namespace

int ChunkIndexRecordWrapperV02::getCrc(const char* buf, int len, unsigned int& crc)
{
    return recordGetCrc(buf, len, RECORD_LENGTH, kV02CrcRanges, crc);
}

int ChunkIndexRecordWrapperV02::setCrc(char* buf, int len)
{
    return recordSetCrc(buf, len, RECORD_LENGTH, POS_CRC, kV02CrcRanges, kCrcFailed);
}

bool ChunkIndexRecordWrapperV02::checkCrc(const char* buf, int len)
{
    return recordCheckCrc(buf, len, RECORD_LENGTH, POS_CRC, kV02CrcRanges);
}

// Reads the mode byte directly rather than through the field helpers. Any length other than 29 is
// refused.
int ChunkIndexRecordWrapperV10::getMode(const char* buf, int len, unsigned char& out)
{
    if (!buf) {
        IMGERR(0, "Error: null buffer");
        return -1;
    }
    if (len != RECORD_LENGTH) {
        IMGERR(0, "Error: invalid buffer size [%d vs. %d]", len, RECORD_LENGTH);
        return -1;
    }
    // Only bit 0 of this byte marks a citation, so the whole byte is returned for the caller to
    // test.
    out = static_cast<unsigned char>(buf[POS_MODE]);
    return 0;
}

int ChunkIndexRecordWrapperV10::setMode(char* buf, int len, unsigned char value)
{
    if (!buf) {
        IMGERR(0, "Error: null buffer");
        return -1;
    }
    if (len != RECORD_LENGTH) {
        IMGERR(0, "Error: invalid buffer size [%d vs. %d]", len, RECORD_LENGTH);
        return -1;
    }
    buf[POS_MODE] = static_cast<char>(value);
    return 0;
}

int ChunkIndexRecordWrapperV10::getCrc(const char* buf, int len, unsigned int& crc)
{
    return recordGetCrc(buf, len, RECORD_LENGTH, kV10CrcRanges, crc);
}

int ChunkIndexRecordWrapperV10::setCrc(char* buf, int len)
{
    return recordSetCrc(buf, len, RECORD_LENGTH, POS_CRC, kV10CrcRanges, kCrcFailed);
}

bool ChunkIndexRecordWrapperV10::checkCrc(const char* buf, int len)
{
    return recordCheckCrc(buf, len, RECORD_LENGTH, POS_CRC, kV10CrcRanges);
}
