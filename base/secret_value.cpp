/*
 * Turns option texts into their stored form and back through the porting layer's crypt calls. Each
 * call works in a zero-filled SecretBuffer that is overwritten with zeros before it is freed. Both
 * functions log the porting layer's error code, file and line, and return the empty text on any
 * failure.
 */
#include "base/secret_value.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/logging.h"
#include "base/ovre_sdk_porting/crypt/klibc_crypt.h"
#include "base/ovre_sdk_porting/klibc_error.h"

namespace OVRE {
namespace Backup {

namespace {

// Holds a clear secret for a moment: wiped before it is freed.
class SecretBuffer {
public:
    explicit SecretBuffer(size_t n) : size_(n), data_(static_cast<char*>(calloc(n, 1))) {}
    ~SecretBuffer()
    {
        if (data_) {
            // The writes go through a volatile pointer so the compiler cannot drop them as dead
            // stores before free.
            volatile char* p = data_;
            for (size_t i = 0; i < size_; ++i) {
                p[i] = 0;
            }
            free(data_);
        }
    }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    size_t size_;
    char* data_;
};

}  // namespace

std::string sdk_encode(const std::string& text)
{
    // Room for the stored form: 5 bytes give 4 * 2 = 8 characters plus a NUL, within the 14
    // allocated.
    SecretBuffer buffer(2 * text.size() + 4);
    if (!buffer.data()) {
        OVRE_LOG_ERR("calloc: %m");
        return std::string();
    }
    if (!KLIBCCryptSzEncrypt(text.c_str(), buffer.data(), buffer.size())) {
        OVRE_LOG_ERR("KLIBCCryptSzEncrypt: [0x%04X %s:%d]", KLIBCErrGet(), KLIBCErrorGetFile(), KLIBCErrorGetLine());
        return std::string();
    }
    return std::string(buffer.data());
}

std::string sdk_decode(const std::string& stored)
{
    if (stored.empty()) {
        return std::string();
    }
    // A Base64 form of n clear bytes has at least n + 1 characters, so its size fits the text and
    // its NUL.
    SecretBuffer buffer(std::max<size_t>(stored.size(), 10));
    if (!buffer.data()) {
        OVRE_LOG_ERR("calloc: %m");
        return std::string();
    }
    if (!KLIBCCryptSzDecrypt(stored.c_str(), buffer.data(), buffer.size())) {
        OVRE_LOG_ERR("KLIBCCryptSzDecrypt: [0x%04X %s:%d]", KLIBCErrGet(), KLIBCErrorGetFile(), KLIBCErrorGetLine());
        return std::string();
    }
    return std::string(buffer.data());
}

}  // namespace Backup
}  // namespace OVRE
