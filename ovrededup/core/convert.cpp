/*
 * Converts between integers, decimal text, big-endian byte strings and hex text, and compares text
 * endings. Decimal parsing goes through strtoll and is clamped to int where needed. Byte encoding
 * and decoding go through encodeBE and decodeBE, so results do not depend on the host's byte
 * order.
 */
#include "ovrededup/core/convert.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/coding.h"
#include "ovrededup/core/img_error_code.h"

namespace {

const char intToHex[] = "0123456789abcdef";

}  // namespace

std::string IntToStr(int value)
{
    return std::to_string(value);
}

std::string IntToStr(long value)
{
    return std::to_string(value);
}

std::string IntToStr(long long value)
{
    return std::to_string(value);
}

std::string IntToStr(unsigned long long value)
{
    return std::to_string(value);
}

std::string Int64ToBytes(long long value)
{
    char bytes[8];
    // For example, 1 gives seven zero bytes and then 0x01, and -1 gives eight 0xFF bytes.
    OVRE::Backup::encodeBE<uint64_t>(bytes, static_cast<uint64_t>(value));
    return std::string(bytes, sizeof(bytes));
}

int StrToInt(const std::string& text)
{
    long long value = StrToInt64(text);
    // strtoll already saturates at the long long range; this clamps again to the int range, so
    // "3000000000" gives INT_MAX.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

long long StrToInt64(const std::string& text)
{
    return strtoll(text.c_str(), nullptr, 10);
}

void BlobToHex(const std::string& in, std::string& out)
{
    out.clear();
    out.reserve(in.size() * 2);
    for (char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(intToHex[c & 0x0F]);
        out.push_back(intToHex[c >> 4]);
    }
}

void StrToHex(const std::string& in, std::string& out)
{
    out.clear();
    out.reserve(in.size() * 2);
    for (char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(intToHex[c >> 4]);
        out.push_back(intToHex[c & 0x0F]);
    }
}

bool memoryAlignBe64toh(const long long* p, long long& out)
{
    if (!p) {
        IMGERR(0, "Error: input pointer is NULL");
        return false;
    }
    // decodeBE reads the pointed-to memory as bytes, so p need not be aligned for long long.
    out = static_cast<long long>(OVRE::Backup::decodeBE<uint64_t>(reinterpret_cast<const unsigned char*>(p)));
    return true;
}

int StrTailCmp(const char* text, const char* suffix)
{
    if (!text || !suffix) {
        return -1;
    }
    size_t textLen = strlen(text);
    size_t suffixLen = strlen(suffix);
    if (textLen < suffixLen) {
        return -1;
    }
    // Only the last suffixLen bytes of text are compared: "a.db" against ".db" compares from
    // offset 1 and gives 0, and any other result is strncmp's own.
    return strncmp(text + textLen - suffixLen, suffix, suffixLen);
}
