// Curve25519 key pairs from a password and sealed boxes, through libsodium.

#include <memory>
#include <new>
#include <sodium.h>

#include "base/crypt.h"
#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

// Argon2i passes and memory (16 MiB in bytes) for the password hash; changing either changes every
// key pair derived from a password, so boxes sealed to the earlier public keys could no longer be
// opened.
constexpr unsigned long long kPwhashOps = 4;
constexpr size_t kPwhashMemory = 16777216;

// These checks tie the class constants to libsodium's sizes at build time, so callers that size
// buffers from Crypt constants match what libsodium reads and writes.
static_assert(Crypt::ECC_KEY_SIZE == crypto_box_PUBLICKEYBYTES, "public key size");
static_assert(Crypt::ECC_KEY_SIZE == crypto_box_SECRETKEYBYTES, "secret key size");
static_assert(Crypt::ECC_KEY_SIZE == crypto_box_SEEDBYTES, "seed size");
static_assert(Crypt::ECC_SALT_SIZE == crypto_pwhash_SALTBYTES, "salt size");
static_assert(Crypt::ECC_SEAL_OVERHEAD == crypto_box_SEALBYTES, "sealed box overhead");
// Pins the algorithm number so the derivation cannot switch to another Argon2 variant without the
// build failing.
static_assert(crypto_pwhash_ALG_ARGON2I13 == 1, "Argon2i v1.3 is algorithm 1");

// libsodium must be set up once before its first use; a function-local
// static makes that happen exactly once whichever thread comes first.
bool sodiumReady()
{
    // A negative result from sodium_init is remembered, and every later call then fails at once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Heap bytes wiped with sodium_memzero when the buffer goes out of scope, so decrypted text does
// not linger after any return; a size of 0 still allocates one byte so the pointer is non-null.
struct SecureBuffer {
    explicit SecureBuffer(size_t n) : size(n), data(new (std::nothrow) unsigned char[n > 0 ? n : 1]) {}
    ~SecureBuffer()
    {
        if (data) {
            sodium_memzero(data.get(), size);
        }
    }
    size_t size;
    std::unique_ptr<unsigned char[]> data;
};

const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

bool Crypt::genECCKeyPair(const std::string& password, const unsigned char salt[ECC_SALT_SIZE],
                          unsigned char publicKey[ECC_KEY_SIZE], unsigned char secretKey[ECC_KEY_SIZE])
{
    // An empty password is refused before the costly hash runs.
    if (password.empty()) {
        OVRE_LOG_ERR("Invalid empty password");
        return false;
    }
    unsigned char seed[crypto_box_SEEDBYTES];
    // The hash runs before the key outputs are checked, so null key pointers are found only after
    // the full Argon2i cost has been paid.
    if (!salt || !sodiumReady() ||
        crypto_pwhash(seed, sizeof(seed), password.data(), password.size(), salt, kPwhashOps, kPwhashMemory,
                      crypto_pwhash_ALG_ARGON2I13) != 0) {
        OVRE_LOG_ERR("failed to crypto_pwhash()");
        return false;
    }
    const bool ok = publicKey && secretKey && crypto_box_seed_keypair(publicKey, secretKey, seed) == 0;
    // The seed is wiped on success and failure alike.
    sodium_memzero(seed, sizeof(seed));
    if (!ok) {
        OVRE_LOG_ERR("failed to crypto_box_seed_keypair()");
    }
    return ok;
}

bool Crypt::ECCEncrypt(const std::string& plain, const std::string& publicKey, std::string& out)
{
    if (plain.empty() || publicKey.size() != crypto_box_PUBLICKEYBYTES) {
        OVRE_LOG_ERR("Invalid parameter[%zu][%zu]", plain.size(), publicKey.size());
        return false;
    }
    // Example: a 32-byte key to wrap seals to 80 bytes.
    const size_t sealedSize = plain.size() + crypto_box_SEALBYTES;
    std::unique_ptr<unsigned char[]> sealed(new (std::nothrow) unsigned char[sealedSize]);
    if (!sealed) {
        OVRE_LOG_ERR("failed to malloc[%zu]", plain.size());
        return false;
    }
    // crypto_box_seal uses a fresh ephemeral key pair each time, so the same input gives a
    // different box on each call.
    if (!sodiumReady() || crypto_box_seal(sealed.get(), bytes(plain), plain.size(), bytes(publicKey)) != 0) {
        OVRE_LOG_ERR("failed to ECCEncrypt()");
        return false;
    }
    out.assign(reinterpret_cast<const char*>(sealed.get()), sealedSize);
    return true;
}

bool Crypt::ECCDecrypt(const std::string& cipher, const std::string& publicKey, const std::string& secretKey,
                       std::string& out)
{
    if (cipher.empty() || publicKey.size() != crypto_box_PUBLICKEYBYTES ||
        secretKey.size() != crypto_box_SECRETKEYBYTES) {
        OVRE_LOG_ERR("Invalid parameter[%zu][%zu][%zu]", cipher.size(), publicKey.size(), secretKey.size());
        return false;
    }
    // A box shorter than its own overhead holds no plain text at all.
    if (cipher.size() < crypto_box_SEALBYTES) {
        OVRE_LOG_ERR("failed to malloc[%zu]", cipher.size());
        return false;
    }
    // Example: an 80-byte box opens to 32 bytes, and a box of exactly 48 bytes opens to an empty
    // text.
    SecureBuffer plain(cipher.size() - crypto_box_SEALBYTES);
    if (!plain.data) {
        OVRE_LOG_ERR("failed to malloc[%zu]", cipher.size());
        return false;
    }
    // A wrong key pair or any changed byte makes the open fail, and out keeps its old value.
    if (!sodiumReady() || crypto_box_seal_open(plain.data.get(), bytes(cipher), cipher.size(), bytes(publicKey),
                                               bytes(secretKey)) != 0) {
        OVRE_LOG_ERR("failed to ECCDecrypt()");
        return false;
    }
    out.assign(reinterpret_cast<const char*>(plain.data.get()), plain.size);
    return true;
}

bool Crypt::deriveECCPublicKey(const std::string& secretKey, std::string& publicKey)
{
    // Any 32-byte string is accepted as the scalar; on failure publicKey keeps its old value.
    if (secretKey.size() != crypto_scalarmult_SCALARBYTES) {
        OVRE_LOG_ERR("Invalid private key size");
        return false;
    }
    unsigned char derived[crypto_scalarmult_BYTES];
    if (!sodiumReady() || crypto_scalarmult_base(derived, bytes(secretKey)) != 0) {
        OVRE_LOG_ERR("failed to crypto_scalarmult_base");
        return false;
    }
    publicKey.assign(reinterpret_cast<const char*>(derived), sizeof(derived));
    return true;
}

}  // namespace Backup
}  // namespace OVRE
