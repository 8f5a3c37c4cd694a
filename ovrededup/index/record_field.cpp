#include "ovrededup/index/record_field.h"

#include <cstdint>

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/util.h"
#include "ovrededup/index/index_crc.h"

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
    if (pos < 0 || pos > bufLen - width) {
        IMGERR(0, "Error: invalid %s position [%d + %d not in %d]", verb, pos, width, bufLen);
        return false;
    }
    return true;
}

void putBe(char* p, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

}  // namespace

int get32_function(const char* buf, int bufLen, int recordLen, int pos, int& out)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 4, "read")) {
        return -1;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buf + pos);
    out = static_cast<int>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    return 0;
}

int get64_function(const char* buf, int bufLen, int recordLen, int pos, long long& out)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 8, "read")) {
        return -1;
    }
    long long value = 0;
    if (!memoryAlignBe64toh(reinterpret_cast<const long long*>(buf + pos), value)) {
        IMGERR(0, "Error: failed to memoryAlignBe64toh");
        return -1;
    }
    out = value;
    return 0;
}

int set32_function(char* buf, int bufLen, int recordLen, int pos, int value)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 4, "write")) {
        return -1;
    }
    putBe(buf + pos, static_cast<uint32_t>(value), 4);
    return 0;
}

int set64_function(char* buf, int bufLen, int recordLen, int pos, long long value)
{
    if (!checkAccess(buf, bufLen, recordLen, pos, 8, "write")) {
        return -1;
    }
    putBe(buf + pos, static_cast<uint64_t>(value), 8);
    return 0;
}

unsigned int recordRangesCrc(const char* buf, std::initializer_list<std::pair<int, int>> ranges)
{
    uint32_t crc = 0;
    for (const auto& range : ranges) {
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
    if (set32_function(buf, len, recordLen, crcPos, static_cast<int>(crc)) != 0) {
        IMGERR(0, "%s", failMessage);
        return -1;
    }
    return 0;
}

bool recordCheckCrc(const char* buf, int len, int recordLen, int crcPos,
                    std::initializer_list<std::pair<int, int>> ranges)
{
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
