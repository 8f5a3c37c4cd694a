/*
 * Standard-alphabet Base64 for the porting layer, built on Base64Codec. KLIBCBase64SzEncode
 * refuses an output too small for the whole text and records why. KLIBCBase64SzEncodeFull writes
 * whatever whole groups fit. The Buf variants pass through Full into a per-thread buffer. Decoding
 * uses a table computed at compile time from the same alphabet.
 */
#include <cstring>

#include "base/ovre_sdk_porting/base64/base64_codec.h"
#include "base/ovre_sdk_porting/base64/klibc_base64.h"
#include "base/ovre_sdk_porting/klibc_error.h"

namespace {

constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr OVRE::Base64Codec::DecodeTable kStandardTable =
    OVRE::Base64Codec::makeDecodeTable(kStandardAlphabet);
// The error record names the encoder by its historical unit name.
const char kSourceName[] = "ovre_sdk_porting/base64/base64_encode_one_line";
// 3072 bytes hold 767 groups plus the zero byte, so at most 2301 input bytes are encoded.
constexpr unsigned long kStaticBufferSize = 3072;

}  // namespace

int KLIBCBase64SzEncode(const void* input, unsigned long length, char* output, unsigned long outputSize)
{
    if (!input || !output) {
        KLIBCErrSetEx(KLIBC_ERR_BASE64_NULL_ARG, kSourceName, __LINE__);
        return 0;
    }
    // Room for every group and the zero byte: (size - 1) / 4 groups of 3 bytes.
    if (outputSize == 0 || (outputSize - 1) / 4 * 3 < length) {
        KLIBCErrSetEx(KLIBC_ERR_BASE64_OUT_TOO_SMALL, kSourceName, __LINE__);
        return 0;
    }
    // Zero-filling first supplies the terminating zero, because encode writes none.
    memset(output, 0, outputSize);
    OVRE::Base64Codec::encode(static_cast<const unsigned char*>(input), length, output, outputSize,
                              kStandardAlphabet, false);
    return 1;
}

int KLIBCBase64SzEncodeFull(const void* input, int length, char* output, unsigned long outputSize,
                            int stopAtZero)
{
    if (!input || !output) {
        return 0;
    }
    memset(output, 0, outputSize);
    // A zero or negative length leaves an empty string and still returns 1.
    if (length > 0) {
        OVRE::Base64Codec::encode(static_cast<const unsigned char*>(input), static_cast<size_t>(length),
                                  output, outputSize, kStandardAlphabet, stopAtZero != 0);
    }
    return 1;
}

const char* KLIBCBase64SzEncodeBuf(const void* input, int length, int stopAtZero)
{
    // One buffer per thread, so callers on two threads do not overwrite each other.
    static thread_local char szEncodedSub[kStaticBufferSize];
    if (!input) {
        return nullptr;
    }
    // The result is ignored: the buffer is zero-filled, so cut or empty input still yields a
    // terminated string.
    KLIBCBase64SzEncodeFull(input, length, szEncodedSub, sizeof(szEncodedSub), stopAtZero);
    return szEncodedSub;
}

const char* KLIBCBase64SzEncodeBuffer(const void* input, int length)
{
    return KLIBCBase64SzEncodeBuf(input, length, 0);
}

const char* KLIBCBase64SzEncodeOneLine(const void* input, int length)
{
    return KLIBCBase64SzEncodeBuf(input, length, 1);
}

int KLIBCBase64Decode(const char* text, unsigned long length, void* output, unsigned long* outputSize)
{
    if (!text || !output || !outputSize) {
        return 0;
    }
    // The capacity is copied into a size_t, and the written count is copied back whether or not
    // decoding succeeded.
    size_t size = *outputSize;
    bool ok = OVRE::Base64Codec::decode(text, length, static_cast<unsigned char*>(output), &size, kStandardTable);
    *outputSize = size;
    return ok ? 1 : 0;
}

char KLIBCBase64Table(unsigned value)
{
    // Masking keeps any value in range, so 64 gives 'A' and 65 gives 'B'.
    return kStandardAlphabet[value & 63];
}
