/*
 * Computes MD5 digests of strings and files through OpenSSL's EVP interface, a copyable
 * incremental MD5 over the legacy state struct, and CRC-32 through zlib. Both one-shot string
 * helpers go through md5Digest, and every EVP path takes its method from md5Method, so the method
 * is looked up once per process. Md5Stream keeps the OpenSSL state as raw bytes, so its header
 * names no OpenSSL MD5 type.
 */
#include "base/checksum.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <unistd.h>
#include <zlib.h>

#include "base/logging.h"
#include "base/read_full.h"
#include "base/unique_fd.h"

namespace OVRE {
namespace Backup {

namespace {

constexpr size_t kMd5Size = 16;
constexpr size_t kFileBlock = 4096;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

const EVP_MD* md5Method()
{
    // A function-local static is set up once, even with threads. If the fetch gives null, each
    // call falls back to the built-in EVP_md5().
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
}

namespace {

bool md5Digest(const std::string& input, unsigned char (&digest)[kMd5Size])
{
    unsigned int len = 0;
    // A success return code alone is not enough: the reported length must also be exactly 16
    // bytes.
    return EVP_Digest(input.data(), input.size(), digest, &len, md5Method(), nullptr) == 1 &&
           len == kMd5Size;
}

}  // namespace

bool getMD5(const std::string& input, std::string& out)
{
    unsigned char digest[kMd5Size];
    if (input.empty() || !md5Digest(input, digest)) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(digest), kMd5Size);
    return true;
}

bool getMD5Hex(const std::string& input, std::string& out)
{
    static const char kHex[] = "0123456789abcdef";
    unsigned char digest[kMd5Size];
    if (input.empty() || !md5Digest(input, digest)) {
        return false;
    }
    // Each byte becomes two digits, high nibble first; for example 0xA7 gives "a7". out is
    // appended to and never cleared.
    for (unsigned char byte : digest) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
    }
    return true;
}

bool getFileMD5(const std::string& path, std::string& out)
{
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        OVRE_LOG_ERR("failed to open file[%s], %m", path.c_str());
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md5Method(), nullptr) != 1) {
        OVRE_LOG_ERR("failed to init MD5");
        return false;
    }
    char block[kFileBlock];
    for (;;) {
        // Reads until readFull reports 0, which ends the loop as end of file. A negative value is
        // a read error and abandons the digest.
        const long long got = readFull(fd.get(), block, sizeof(block));
        if (got < 0) {
            OVRE_LOG_ERR("failed to read flie[%s], %m", path.c_str());
            return false;
        }
        if (got == 0) {
            break;
        }
        if (EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(got)) != 1) {
            OVRE_LOG_ERR("failed to update MD5");
            return false;
        }
    }
    // Final output goes into a buffer sized for any digest, and is then checked to be exactly 16
    // bytes before it is copied out.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1 || len != kMd5Size) {
        OVRE_LOG_ERR("failed to final MD5");
        return false;
    }
    out.assign(reinterpret_cast<const char*>(digest), kMd5Size);
    return true;
}

// The one use of the legacy MD5 calls: their state is a plain struct, which
// a stream copies without the allocation an EVP context copy makes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

Md5Stream::Md5Stream()
{
    // Fails the build if the MD5_CTX state cannot fit in, or be aligned within, the byte array the
    // header reserves.
    static_assert(sizeof(MD5_CTX) <= kStateSize && alignof(MD5_CTX) <= 8, "the MD5 state does not fit");
    MD5_Init(reinterpret_cast<MD5_CTX*>(state_));
}

Md5Stream& Md5Stream::update(const void* data, size_t length)
{
    MD5_Update(reinterpret_cast<MD5_CTX*>(state_), data, length);
    return *this;
}

void Md5Stream::digest(unsigned char (&out)[kSize]) const
{
    MD5_CTX last;
    // Finishes a copy of the state, so the stream can keep taking bytes after each digest.
    memcpy(&last, state_, sizeof last);
    MD5_Final(out, &last);
}

#pragma GCC diagnostic pop

}  // namespace Backup
}  // namespace OVRE

uint32_t crc32(uint32_t previousCrc32, const void* data, size_t length)
{
    // An empty buffer returns the running value unchanged, without calling zlib.
    if (length == 0) {
        return previousCrc32;
    }
    // crc32_z takes a size_t length, so buffers beyond 4 GiB are not cut short.
    return static_cast<uint32_t>(
        crc32_z(previousCrc32, static_cast<const Bytef*>(data), static_cast<z_size_t>(length)));
}
