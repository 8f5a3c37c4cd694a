#include "ovrededup/restore/chunk_verify.h"

#include <openssl/evp.h>

#include <cstring>

#include "base/checksum.h"
#include "base/compress.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/restore/chunk_param.h"

namespace {

const int kMd5Length = 16;

class Md5 {
public:
    Md5() : ctx_(EVP_MD_CTX_new()) {}
    ~Md5() { EVP_MD_CTX_free(ctx_); }
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    bool matches(const char* data, size_t length, const std::string& expected)
    {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        if (!ctx_ || expected.size() != static_cast<size_t>(kMd5Length)) {
            return false;
        }
        if (EVP_DigestInit_ex(ctx_, OVRE::Backup::md5Method(), nullptr) != 1 ||
            EVP_DigestUpdate(ctx_, data, length) != 1 || EVP_DigestFinal_ex(ctx_, digest, &digestLength) != 1 ||
            digestLength != static_cast<unsigned>(kMd5Length)) {
            return false;
        }
        return memcmp(digest, expected.data(), kMd5Length) == 0;
    }

private:
    EVP_MD_CTX* ctx_;
};

Md5& md5()
{
    // Chunks are verified on several threads; each keeps its own context.
    thread_local Md5 digest;
    return digest;
}

}  // namespace

void verifyChunk(const QueuedChunk& q, const char* stored, bool encrypted, const RestoreKey& keys, VerifiedChunk& r)
{
    const CHUNK_RESTORE_INFO& chunk = q.info;
    if (chunk.isSparse) {
        // Its zeros are made, not read: a declared length beyond any chunk is damage.
        if (chunk.origLength > ChunkParam::LargestChunkSize()) {
            r.outcome = VerifiedChunk::DAMAGED;
            r.reason = "sparse chunk declares " + std::to_string(chunk.origLength) +
                       " original bytes, beyond the largest chunk of " +
                       std::to_string(ChunkParam::LargestChunkSize());
            return;
        }
        if (chunk.origLength < 0 || static_cast<size_t>(chunk.origLength) != q.length) {
            r.outcome = VerifiedChunk::DAMAGED;
            r.reason = "sparse chunk of " + std::to_string(q.length) + " bytes, " + std::to_string(chunk.origLength) +
                       " expected";
        }
        return;
    }
    if (chunk.writeLength < 0 || chunk.checksum.size() != static_cast<size_t>(kMd5Length)) {
        r.outcome = VerifiedChunk::NO_KEY;
        r.reason = "BUG: chunk comes without its stored length or checksum";
        return;
    }
    if (static_cast<size_t>(chunk.writeLength) != q.length) {
        r.outcome = VerifiedChunk::DAMAGED;
        r.reason = "chunk delivered " + std::to_string(q.length) + " bytes, its bucket index records " +
                   std::to_string(chunk.writeLength);
        return;
    }
    // Checked before anything is allocated for the chunk: a damaged record may
    // declare up to 2 GiB.
    if (chunk.origLength < 0 || chunk.origLength > ChunkParam::LargestChunkSize()) {
        r.outcome = VerifiedChunk::DAMAGED;
        r.reason = "chunk declares " + std::to_string(chunk.origLength) +
                   " original bytes, beyond the largest chunk of " + std::to_string(ChunkParam::LargestChunkSize());
        return;
    }
    const char* bytes = stored + q.offset;
    const char* plain = bytes;
    size_t plainLength = q.length;
    r.inBatch = true;
    if (encrypted || chunk.compressType != 0) {
        r.inBatch = false;
        r.plain.assign(bytes, q.length);
        if (encrypted) {
            if (!keys.hasVKey(chunk.imgVerId)) {
                r.outcome = VerifiedChunk::NO_KEY;
                r.reason = "failed to decrypt chunk of version[" + std::to_string(chunk.imgVerId) + "]";
                return;
            }
            // The key is there: a chunk that does not decrypt is damaged.
            if (!keys.decryptChunk(chunk.imgVerId, r.plain)) {
                r.outcome = VerifiedChunk::DAMAGED;
                r.reason = "failed to decrypt chunk of version[" + std::to_string(chunk.imgVerId) + "]";
                return;
            }
        }
        if (chunk.compressType != 0 && !OVRE::Backup::decompress(chunk.compressType, chunk.origLength, r.plain)) {
            r.outcome = VerifiedChunk::DAMAGED;
            r.reason = "failed to decompress chunk";
            return;
        }
        plain = r.plain.data();
        plainLength = r.plain.size();
    }
    if (chunk.origLength < 0 || static_cast<size_t>(chunk.origLength) != plainLength) {
        r.outcome = VerifiedChunk::DAMAGED;
        r.reason = "chunk of " + std::to_string(plainLength) + " bytes, " + std::to_string(chunk.origLength) +
                   " expected";
        return;
    }
    if (!md5().matches(plain, plainLength, chunk.checksum)) {
        r.outcome = VerifiedChunk::DAMAGED;
        r.reason = "chunk does not match its checksum";
    }
}
