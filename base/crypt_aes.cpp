// AES-256-CBC and SHA-256 through OpenSSL EVP.

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "base/crypt.h"
#include "base/crypt_ssl_error.h"
#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

// Size of each slice fed to the cipher update; it is a multiple of the 16-byte block, so on
// encryption every full slice is written out whole and only the final call adds bytes.
constexpr int kAesPiece = 4096;

// Deleter that lets std::unique_ptr release the cipher context on every return path of aesPass.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The same for the digest context of SHA256.
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The cipher is looked up once: an implicit lookup at every set-up costs
// more than decrypting a small chunk.
const EVP_CIPHER* aes256Cbc()
{
    // When the fetch yields null, every call falls back to the built-in AES-256-CBC object, so
    // set-up still works.
    static EVP_CIPHER* const fetched = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return fetched ? fetched : EVP_aes_256_cbc();
}

// Only null pointers and a negative length are refused here; key and IV lengths cannot be checked
// through raw pointers, so callers must pass 32 and 16 readable bytes.
bool validRawArgs(const char* input, int length, const char* key, const char* iv, const char* output)
{
    return input && key && iv && output && length >= 0;
}

bool validKeyAndIv(const std::string& key, const std::string& iv)
{
    return key.size() == static_cast<size_t>(Crypt::AES_KEY_SIZE) &&
           iv.size() == static_cast<size_t>(Crypt::AES_IV_SIZE);
}

}  // namespace

// PKCS #7 adds 1 to 16 bytes, so this is the most room either direction needs: 10 plain bytes
// encrypt to 16, and AESLength(10) is 26. AES_IV_SIZE serves as the block size because both are
// 16.
int Crypt::AESLength(int length)
{
    return length + AES_IV_SIZE;
}

namespace {

// One AES-256-CBC pass over checked arguments, fed in pieces of kAesPiece
// bytes. Decryption holds one block back, so its bytes written never run
// ahead of the bytes read: the output needs no more room than the input.
int aesPass(bool encrypt, const char* input, int length, const char* key, const char* iv, char* output)
{
    // An empty input gives 0 without touching OpenSSL, so no padding block is produced for it.
    if (length == 0) {
        return 0;
    }
    // Clears OpenSSL's error queue so that the error logged on a failure belongs to this pass.
    ERR_clear_error();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        OVRE_LOG_ERR("Error:EVP_CIPHER_CTX_new");
        return -1;
    }
    // One set-up serves both directions; the last argument picks encryption (1) or decryption (0).
    if (EVP_CipherInit_ex(ctx.get(), aes256Cbc(), nullptr, reinterpret_cast<const unsigned char*>(key),
                          reinterpret_cast<const unsigned char*>(iv), encrypt ? 1 : 0) != 1) {
        OVRE_LOG_SSL_ERR(encrypt ? "EVP_EncryptInit_ex" : "EVP_DecryptInit_ex");
        return -1;
    }
    auto* out = reinterpret_cast<unsigned char*>(output);
    const auto* in = reinterpret_cast<const unsigned char*>(input);
    int total = 0;
    // Example: 10000 bytes go in as 4096, 4096 and 1808; encryption writes all of them, and the
    // final call adds a full padding block, returning 10016, which is AESLength(10000).
    for (int done = 0; done < length;) {
        const int piece = std::min(kAesPiece, length - done);
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), out + total, &written, in + done, piece) != 1) {
            if (encrypt) {
                const CryptDetail::SslError e = CryptDetail::takeSslError();
                OVRE_LOG_ERR("Error: EVP_EncryptUpdate [%s][%d][%s], length[%d]", OVRE_SSL_ERR_ARGS(e), piece);
            } else {
                OVRE_LOG_SSL_ERR("EVP_DecryptUpdate");
            }
            return -1;
        }
        total += written;
        done += piece;
    }
    int written = 0;
    // On decryption this checks and strips the padding, so a wrong key or damaged text usually
    // fails here rather than in the update.
    if (EVP_CipherFinal_ex(ctx.get(), out + total, &written) != 1) {
        OVRE_LOG_SSL_ERR(encrypt ? "EVP_EncryptFinal_ex" : "EVP_DecryptFinal_ex");
        return -1;
    }
    return total + written;
}

}  // namespace

int Crypt::AES_encrypt(const char* input, int length, const char* key, const char* iv, char* output)
{
    if (!validRawArgs(input, length, key, iv, output)) {
        return -1;
    }
    return aesPass(true, input, length, key, iv, output);
}

int Crypt::AES_decrypt(const char* input, int length, const char* key, const char* iv, char* output)
{
    // CBC cipher text with padding is always whole 16-byte blocks, so a length such as 33 is
    // refused before any OpenSSL call.
    if (!validRawArgs(input, length, key, iv, output) || length % AES_IV_SIZE != 0) {
        return -1;
    }
    return aesPass(false, input, length, key, iv, output);
}

namespace {

using RawAes = int (*)(const char*, int, const char*, const char*, char*);

bool runAes(RawAes raw, const std::string& input, const std::string& key, const std::string& iv,
            std::string& output)
{
    // An empty input succeeds with an empty output before the key and IV are even checked.
    if (input.empty()) {
        output.clear();
        return true;
    }
    // The cap keeps AESLength(length) inside int; key and IV sizes are checked here because the
    // raw forms cannot check them.
    if (!validKeyAndIv(key, iv) || input.size() > static_cast<size_t>(INT_MAX - Crypt::AES_IV_SIZE)) {
        OVRE_LOG_ERR("Invalid arguments");
        return false;
    }
    const int length = static_cast<int>(input.size());
    // Room for the padded result in either direction; output is assigned only at the end, so it is
    // left untouched on any failure.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(Crypt::AESLength(length))]);
    if (!buffer) {
        return false;
    }
    const int written = raw(input.data(), length, key.data(), iv.data(), buffer.get());
    if (written < 0) {
        return false;
    }
    output.assign(buffer.get(), static_cast<size_t>(written));
    return true;
}

}  // namespace

bool Crypt::AES_encrypt(const std::string& input, const std::string& key, const std::string& iv,
                        std::string& output)
{
    return runAes(&Crypt::AES_encrypt, input, key, iv, output);
}

bool Crypt::AES_decrypt(const std::string& input, const std::string& key, const std::string& iv,
                        std::string& output)
{
    return runAes(&Crypt::AES_decrypt, input, key, iv, output);
}

bool Crypt::SHA256(const std::string& input, std::string& out)
{
    ERR_clear_error();
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        OVRE_LOG_SSL_ERR("SHA256_Init");
        return false;
    }
    if (EVP_DigestUpdate(ctx.get(), input.data(), input.size()) != 1) {
        OVRE_LOG_SSL_ERR("SHA256_Update");
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The length check makes sure exactly 32 digest bytes reach out.
    if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1 || len != static_cast<unsigned>(SHA256_SIZE)) {
        OVRE_LOG_SSL_ERR("SHA256_Final");
        return false;
    }
    out.assign(reinterpret_cast<const char*>(digest), len);
    return true;
}

bool Crypt::enableEncryptionHW()
{
    return true;
}

}  // namespace Backup
}  // namespace OVRE
