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

// Sets the outcome and why; false so that a check can return it.
bool fail(VerifiedChunk& r, VerifiedChunk::Outcome outcome, std::string reason)
{
    r.outcome = outcome;
    r.reason = std::move(reason);
    return false;
}

std::string beyondLargest(const char* what, int32_t origLength)
{
    return std::string(what) + " declares " + std::to_string(origLength) +
           " original bytes, beyond the largest chunk of " + std::to_string(ChunkParam::LargestChunkSize());
}

// A sparse chunk's zeros are made, not read: a declared length beyond any
// chunk is damage.
void verifySparse(const QueuedChunk& q, VerifiedChunk& r)
{
    const int32_t origLength = q.info.origLength;
    if (origLength > ChunkParam::LargestChunkSize()) {
        fail(r, VerifiedChunk::DAMAGED, beyondLargest("sparse chunk", origLength));
    } else if (origLength < 0 || static_cast<size_t>(origLength) != q.length) {
        fail(r, VerifiedChunk::DAMAGED,
             "sparse chunk of " + std::to_string(q.length) + " bytes, " + std::to_string(origLength) + " expected");
    }
}

// The record's lengths, before anything is allocated for the chunk: a
// damaged record may declare up to 2 GiB.
bool recordFits(const QueuedChunk& q, VerifiedChunk& r)
{
    const CHUNK_RESTORE_INFO& chunk = q.info;
    if (chunk.writeLength < 0 || chunk.checksum.size() != static_cast<size_t>(kMd5Length)) {
        return fail(r, VerifiedChunk::NO_KEY, "BUG: chunk comes without its stored length or checksum");
    }
    if (static_cast<size_t>(chunk.writeLength) != q.length) {
        return fail(r, VerifiedChunk::DAMAGED,
                    "chunk delivered " + std::to_string(q.length) + " bytes, its bucket index records " +
                        std::to_string(chunk.writeLength));
    }
    if (chunk.origLength < 0 || chunk.origLength > ChunkParam::LargestChunkSize()) {
        return fail(r, VerifiedChunk::DAMAGED, beyondLargest("chunk", chunk.origLength));
    }
    return true;
}

// Buffers kept from chunk to chunk grow to the largest chunk seen, but one
// above this is given back once used: a few threads must not each keep 8 MiB.
const size_t kKeptBufferBytes = 1u << 20;

// Room for n bytes at the start of a kept buffer; only what it grows by is
// filled.
char* room(std::string& buffer, size_t n)
{
    if (buffer.size() < n) {
        buffer.resize(n);
    }
    return &buffer[0];
}

void trim(std::string& buffer)
{
    if (buffer.size() > kKeptBufferBytes) {
        std::string().swap(buffer);
    }
}

// The decryption of the stored bytes into `out`: its length, or -1 with the
// outcome set.
long long decrypt(const QueuedChunk& q, const char* bytes, const RestoreKey& keys, std::string& out, VerifiedChunk& r)
{
    // Without its key a chunk cannot be checked; with it, a chunk that does
    // not decrypt is damaged.
    const int version = q.info.imgVerId;
    const bool hasKey = keys.hasVKey(version);
    const long long n = hasKey ? keys.decryptChunkInto(version, bytes, q.length, room(out, q.length)) : -1;
    if (n < 0) {
        fail(r, hasKey ? VerifiedChunk::DAMAGED : VerifiedChunk::NO_KEY,
             "failed to decrypt chunk of version[" + std::to_string(version) + "]");
    }
    return n;
}

// The chunk's original bytes in r.plain: decrypted with its version's key,
// decompressed as its bucket says; each step reads the bytes where the step
// before left them, with no copy between.
bool makePlain(const QueuedChunk& q, const char* bytes, bool encrypted, const RestoreKey& keys, VerifiedChunk& r)
{
    const CHUNK_RESTORE_INFO& chunk = q.info;
    if (chunk.compressType == 0) {
        const long long n = decrypt(q, bytes, keys, r.plain, r);
        r.plainLength = n < 0 ? 0 : static_cast<size_t>(n);
        return n >= 0;
    }
    size_t length = q.length;
    thread_local std::string decrypted;
    if (encrypted) {
        const long long n = decrypt(q, bytes, keys, decrypted, r);
        if (n < 0) {
            return false;
        }
        bytes = decrypted.data();
        length = static_cast<size_t>(n);
    }
    const size_t origLength = static_cast<size_t>(chunk.origLength);
    const bool plain = OVRE::Backup::decompressInto(chunk.compressType, bytes, length, room(r.plain, origLength),
                                                    chunk.origLength);
    trim(decrypted);
    if (!plain) {
        return fail(r, VerifiedChunk::DAMAGED, "failed to decompress chunk");
    }
    r.plainLength = origLength;
    return true;
}

}  // namespace

void verifyChunk(const QueuedChunk& q, const char* stored, bool encrypted, const RestoreKey& keys, VerifiedChunk& r)
{
    r.outcome = VerifiedChunk::OK;
    r.reason.clear();
    r.plainLength = 0;
    r.inBatch = false;
    trim(r.plain);
    const CHUNK_RESTORE_INFO& chunk = q.info;
    if (chunk.isSparse) {
        verifySparse(q, r);
        return;
    }
    if (!recordFits(q, r)) {
        return;
    }
    const char* plain = stored + q.offset;
    size_t plainLength = q.length;
    r.inBatch = !encrypted && chunk.compressType == 0;
    if (!r.inBatch) {
        if (!makePlain(q, plain, encrypted, keys, r)) {
            return;
        }
        plain = r.plain.data();
        plainLength = r.plainLength;
    }
    if (static_cast<size_t>(chunk.origLength) != plainLength) {
        fail(r, VerifiedChunk::DAMAGED,
             "chunk of " + std::to_string(plainLength) + " bytes, " + std::to_string(chunk.origLength) + " expected");
        return;
    }
    if (!md5().matches(plain, plainLength, chunk.checksum)) {
        fail(r, VerifiedChunk::DAMAGED, "chunk does not match its checksum");
    }
}
