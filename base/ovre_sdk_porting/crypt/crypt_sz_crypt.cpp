// Texts to and from their stored form: scrambled, then standard Base64.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/logging.h"
#include "base/ovre_sdk_porting/base64/klibc_base64.h"
#include "base/ovre_sdk_porting/crypt/klibc_crypt.h"
#include "base/ovre_sdk_porting/klibc_error.h"

namespace {

// A zeroed work buffer that is wiped again before it is freed.
struct WorkBuffer {
    // calloc zero-fills the buffer; data is null when allocation fails, and callers test it before
    // use.
    explicit WorkBuffer(size_t n) : size(n), data(static_cast<unsigned char*>(calloc(n, 1))) {}
    ~WorkBuffer()
    {
        if (data) {
            // Writing through a volatile pointer keeps the wipe from being dropped as a store to
            // memory that is about to be freed.
            volatile unsigned char* p = data;
            for (size_t i = 0; i < size; ++i) {
                p[i] = 0;
            }
            free(data);
        }
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    size_t size;
    unsigned char* data;
};

}  // namespace

#define KLIBC_SET_ERR(code) KLIBCErrSetEx((code), ovreSourceName(__FILE__), __LINE__)

// Logs the failed condition and returns nullptr from the enclosing function; it sets no error
// code.
#define KLIBC_CHECK_ARG(cond)                                                                              \
    do {                                                                                                   \
        if (!(cond)) {                                                                                     \
            filelog(LOG_PRIO_ERR, "%s:%d Invaild Argument (%s)=[%d]\n\n", ovreSourceName(__FILE__), __LINE__, \
                    #cond, 0);                                                                             \
            return nullptr;                                                                                \
        }                                                                                                  \
    } while (0)

char* KLIBCCryptSzEncrypt(const char* plain, char* output, size_t outputSize)
{
    KLIBC_CHECK_ARG(NULL != plain);
    KLIBC_CHECK_ARG(NULL != output);
    const size_t n = strlen(plain);
    // Same bound as Base64Codec::encodedLength(n) + 1: a 5-byte text needs 8 characters plus the
    // zero byte, so 9.
    if (outputSize < 4 * ((n + 2) / 3) + 1) {
        KLIBC_SET_ERR(KLIBC_ERR_CRYPT_OUT_TOO_SMALL);
        return nullptr;
    }
    // The extra byte keeps the allocation non-empty even for an empty text.
    WorkBuffer work(n + 1);
    if (!work.data) {
        KLIBC_SET_ERR(KLIBC_ERR_CRYPT_NO_MEMORY);
        return nullptr;
    }
    size_t scrambled = work.size;
    // scrambled comes back as n, so the extra zero byte is not encoded.
    if (KLIBCCryptBufEncrypt(plain, n, work.data, &scrambled) != 0) {
        return nullptr;
    }
    if (!KLIBCBase64SzEncode(work.data, scrambled, output, outputSize)) {
        // Only a size failure is renamed to the crypt code; any other Base64 error stays in the
        // record as it was.
        if (KLIBCErrGet() == KLIBC_ERR_BASE64_OUT_TOO_SMALL) {
            KLIBC_SET_ERR(KLIBC_ERR_CRYPT_OUT_TOO_SMALL);
        }
        return nullptr;
    }
    return output;
}

char* KLIBCCryptSzDecrypt(const char* stored, char* output, size_t outputSize)
{
    KLIBC_CHECK_ARG(NULL != stored);
    KLIBC_CHECK_ARG(NULL != output);
    const size_t len = strlen(stored);
    // Padded Base64 comes in whole groups of four, so any other length is refused before decoding.
    if (len % 4 != 0) {
        KLIBC_SET_ERR(KLIBC_ERR_CRYPT_BAD_BASE64);
        return nullptr;
    }
    // The decoded bytes and the zero byte after them.
    if (outputSize < len / 4 * 3 + 1) {
        KLIBC_SET_ERR(KLIBC_ERR_CRYPT_OUT_TOO_SMALL);
        return nullptr;
    }
    // len + 1 bytes exceed the len / 4 * 3 bytes that decoding can produce, so capacity never
    // stops it.
    WorkBuffer work(len + 1);
    if (!work.data) {
        KLIBC_SET_ERR(KLIBC_ERR_CRYPT_NO_MEMORY);
        return nullptr;
    }
    unsigned long decoded = work.size;
    if (!KLIBCBase64Decode(stored, len, work.data, &decoded)) {
        KLIBC_SET_ERR(KLIBC_ERR_CRYPT_BAD_BASE64);
        return nullptr;
    }
    size_t outSize = outputSize;
    // outputSize exceeds decoded by at least one, and KLIBCCryptBufDecrypt zeroes everything after
    // the clear bytes, which terminates the text.
    if (KLIBCCryptBufDecrypt(work.data, decoded, output, &outSize) != 0) {
        return nullptr;
    }
    return output;
}
