/*
 * Provides bounds-checked big-endian reads and writes of 32- and 64-bit fields in one fixed-length
 * record buffer, plus CRC-32 helpers over chosen byte ranges. All field accessors share
 * checkAccess. The CRC setter and checker reuse the 32-bit accessors to store or fetch the CRC.
 */
#include "ovrededup/index/record_field.h"

#include <cstdint>

#include "base/coding.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/index/index_crc.h"

using OVRE::Backup::decodeBE;
using OVRE::Backup::encodeBE;

namespace {

bool checkAccess(const char* buf, int bufLen, int recordLen, int pos, int width, const char* verb)
{
    if (!buf) {
        IMGERR(0, "Error: null buffer");
        return false;
    }
    if (bufLen != recordLen) {
        IMGERR(0, "Error: invalid buffer size [%d vs. %d]", bufLen, recordLen);
        return false;
    }
    // Written as pos > bufLen - width so that no sum can overflow: in a 56-byte record an 8-byte
    // field may start at 0 through 48, and 49 is refused.
    if (pos < 0 || pos > bufLen - width) {
        IMGERR(0, "Error: invalid %s position [%d + %d not in %d]", verb, pos, width, bufLen);
        return false;
    }
    return true;
}

}  // namespace

int get32_function(const char* buf, int bufLen, int recordLen, int pos, int& out)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 4, "read")) {
        return -1;
    }
    // The unsigned value is cast to int, so stored values of 2^31 and above come back negative.
    out = static_cast<int>(decodeBE<uint32_t>(buf + pos));
    return 0;
}

int get64_function(const char* buf, int bufLen, int recordLen, int pos, long long& out)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 8, "read")) {
        return -1;
    }
    out = static_cast<long long>(decodeBE<uint64_t>(buf + pos));
    return 0;
}

int set32_function(char* buf, int bufLen, int recordLen, int pos, int value)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 4, "write")) {
        return -1;
    }
    encodeBE<uint32_t>(buf + pos, static_cast<uint32_t>(value));
    return 0;
}

int set64_function(char* buf, int bufLen, int recordLen, int pos, long long value)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 8, "write")) {
        return -1;
    }
    encodeBE<uint64_t>(buf + pos, static_cast<uint64_t>(value));
    return 0;
}

unsigned int recordRangesCrc(const char* buf, std::initializer_list<std::pair<int, int>> ranges)
{
    uint32_t crc = 0;
    for (const auto& range : ranges) {
        // Each range continues the running CRC, so the result equals one CRC over the ranges'
        // bytes laid end to end; recordGetCrc guards the buffer before this runs.
        crc = indexCrc32(crc, buf + range.first, static_cast<size_t>(range.second - range.first));
    }
    return crc;
}

int recordGetCrc(const char* buf, int len, int recordLen, std::initializer_list<std::pair<int, int>> ranges,
                 unsigned int& crc)
{
    if (!buf || len != recordLen) {
        IMGERR(0, "Invalid input parameters");
        return -1;
    }
    crc = recordRangesCrc(buf, ranges);
    return 0;
}

int recordSetCrc(char* buf, int len, int recordLen, int crcPos, std::initializer_list<std::pair<int, int>> ranges,
                 const char* failMessage)
{
    unsigned int crc = 0;
    if (recordGetCrc(buf, len, recordLen, ranges, crc) != 0) {
        return -1;
    }
    // The CRC is stored as an int with the same bits, which recordCheckCrc reads back and compares
    // as unsigned.
    if (set32_function(buf, len, recordLen, crcPos, static_cast<int>(crc)) != 0) {
        IMGERR(0, "%s", failMessage);
        return -1;
    }
    return 0;
}

bool recordCheckCrc(const char* buf, int len, int recordLen, int crcPos,
                    std::initializer_list<std::pair<int, int>> ranges)
{
    // The length is checked first; a null buffer is caught afterwards by get32_function.
    if (len != recordLen) {
        IMGERR(0, "Error: invalid buffer size [%d vs. %d]", len, recordLen);
        return false;
    }
    int stored = 0;
    if (get32_function(buf, len, recordLen, crcPos, stored) != 0) {
        return false;
    }
    return static_cast<unsigned int>(stored) == recordRangesCrc(buf, ranges);
}
