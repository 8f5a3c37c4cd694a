#pragma once
// MD5 (the check of cached version keys) and CRC-32 (the checksum of every
// index record and file header of the image format).

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace OVRE {
namespace Backup {

// The MD5 method, looked up once: OpenSSL 3 looks a method up again at every
// set-up given EVP_md5(), which costs more than hashing a small input.
const EVP_MD* md5Method();

// out = the 16 raw bytes of the digest; false for an empty input (out untouched).
bool getMD5(const std::string& input, std::string& out);
// Appends the 32 lower-case hex digits of the digest; false for an empty input.
bool getMD5Hex(const std::string& input, std::string& out);
// out = the 16-byte digest of the whole file, read in 4096-byte blocks.
bool getFileMD5(const std::string& path, std::string& out);

// An MD5 sum fed piece by piece. A copy goes on from the bytes fed so far, so
// the sums of many texts that share a beginning cost the beginning once; a
// copy is a plain copy of the state, with nothing to allocate.
class Md5Stream {
public:
    static constexpr size_t kSize = 16;

    Md5Stream();
    Md5Stream& update(const void* data, size_t length);
    Md5Stream& update(const std::string& bytes) { return update(bytes.data(), bytes.size()); }
    // The digest of everything fed so far; the stream itself goes on.
    void digest(unsigned char (&out)[kSize]) const;

private:
    // The state of OpenSSL's MD5, whose type only checksum.cpp names.
    static constexpr size_t kStateSize = 96;
    alignas(8) unsigned char state_[kStateSize];
};

}  // namespace Backup
}  // namespace OVRE

// The standard CRC-32 (ISO-HDLC, as zlib and PKZIP), continuing from a previous
// value; 0 starts a fresh sum, and a length of 0 gives the previous value back.
//
// zlib declares its own C function of this name at global scope; this one is a
// C++ overload beside it. A call with exactly these argument types
// (uint32_t, const void*, size_t) reaches this one; a call with exactly zlib's
// (uLong, const Bytef*, uInt) reaches zlib's. Both give the same value.
uint32_t crc32(uint32_t previousCrc32, const void* data, size_t length);
