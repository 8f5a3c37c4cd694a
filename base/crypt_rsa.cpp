// RSA-2048 with PKCS #1 v1.5 padding and PEM keys, through EVP_PKEY.

#include <climits>
#include <memory>
#include <new>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "base/crypt.h"
#include "base/crypt_rsa_legacy.h"
#include "base/crypt_ssl_error.h"
#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

// The key size genRSAKeyPair asks for. rsaRun accepts an encryption only when it yields
// Crypt::RSA_CIPHER_SIZE bytes, so these two values must agree.
constexpr int kRsaBits = 2048;
// Set into a BIGNUM before generation, since the EVP keygen call takes the public exponent only in
// that form.
constexpr unsigned long kRsaExponent = 65537;

// These deleters let each OpenSSL object below be freed on every early return of the function that
// holds it.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct BnFree {
    void operator()(BIGNUM* p) const { BN_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Key files hold unencrypted keys; an encrypted one must fail, never prompt
// on a terminal for a pass phrase.
int refusePassphrase(char*, int, int, void*)
{
    return -1;
}

// The whole content of a memory stream; false when it holds nothing.
bool readBio(BIO* bio, std::string& out)
{
    // BIO_get_mem_data points data at the stream's own buffer; the string copies it out before the
    // BIO is freed.
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    if (len <= 0 || !data) {
        return false;
    }
    out.assign(data, static_cast<size_t>(len));
    return true;
}

// Turns a loaded key into an RSA object that the caller owns and frees with Crypt::freeRSA. A null
// key (the PEM read failed) or a non-RSA key gives null, which the callers log as a read error.
rsa_st* toRsa(EVP_PKEY* pkey)
{
    return pkey && EVP_PKEY_is_a(pkey, "RSA") ? CryptDetail::rsaFromPkey(pkey) : nullptr;
}

// A context for one public-key operation with PKCS #1 v1.5 padding.
PkeyCtx rsaContext(rsa_st* key, bool encrypt)
{
    // A fresh EVP_PKEY wraps the RSA object on each call; the context takes its own reference to
    // it, so freeing pkey on return is fine.
    Pkey pkey(CryptDetail::pkeyFromRsa(key));
    if (!pkey) {
        return nullptr;
    }
    PkeyCtx ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    if (!ctx) {
        return nullptr;
    }
    // Padding can be set only on a context already set up for an operation, so the init call must
    // come first.
    const int init = encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get());
    if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
        return nullptr;
    }
    return ctx;
}

// One public-key encryption or private-key decryption: the length query, then
// the operation into a buffer of that length, cleansed afterwards as a
// decrypted text is a key. A key of another size gives another cipher length:
// only RSA-2048 is a key here.
bool rsaRun(rsa_st* key, bool encrypt, const std::string& input, std::string& out)
{
    const char* what = encrypt ? "RSA_public_encrypt" : "RSA_private_decrypt";
    const auto op = encrypt ? EVP_PKEY_encrypt : EVP_PKEY_decrypt;
    // OVRE_LOG_SSL_ERR reports the earliest queued error, so stale errors are cleared first to
    // make the report belong to this call.
    ERR_clear_error();
    PkeyCtx ctx = rsaContext(key, encrypt);
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    size_t needed = 0;
    // With a null output buffer the call gives only a size. For decryption that size is an upper
    // bound (the key size), not the plaintext length.
    if (!ctx || op(ctx.get(), nullptr, &needed, in, input.size()) != 1) {
        OVRE_LOG_SSL_ERR(what);
        return false;
    }
    // A failed allocation becomes a logged false instead of an exception.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[needed]);
    if (!buffer) {
        OVRE_LOG_ERR("failed to allocate memory");
        return false;
    }
    // On entry written holds the buffer size; on return it holds the bytes actually produced.
    size_t written = needed;
    // Only encryption is held to exactly RSA_CIPHER_SIZE bytes, which turns away a key of another
    // size; decrypted length depends on the plaintext.
    const bool ok = op(ctx.get(), buffer.get(), &written, in, input.size()) == 1 &&
                    (!encrypt || written == static_cast<size_t>(Crypt::RSA_CIPHER_SIZE));
    if (ok) {
        out.assign(reinterpret_cast<const char*>(buffer.get()), written);
    } else {
        OVRE_LOG_SSL_ERR(what);
    }
    // The whole buffer of needed bytes is wiped, not just the written part, on success and failure
    // alike.
    OPENSSL_cleanse(buffer.get(), needed);
    return ok;
}

}  // namespace

// Outputs change only on success, when the finished PEM strings are swapped in; any failed step
// logs once and returns false.
bool Crypt::genRSAKeyPair(std::string& publicKey, std::string& privateKey)
{
    ERR_clear_error();
    std::unique_ptr<BIGNUM, BnFree> exponent(BN_new());
    if (!exponent) {
        OVRE_LOG_SSL_ERR("BN_new");
        return false;
    }
    if (BN_set_word(exponent.get(), kRsaExponent) != 1) {
        OVRE_LOG_SSL_ERR("BN_set_word");
        return false;
    }
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!ctx) {
        OVRE_LOG_SSL_ERR("RSA_new");
        return false;
    }
    EVP_PKEY* generated = nullptr;
    // Order matters: init, then bits and exponent on the initialized context, then generation.
    if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), kRsaBits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), exponent.get()) != 1 ||
        EVP_PKEY_generate(ctx.get(), &generated) != 1) {
        OVRE_LOG_SSL_ERR("RSA_generate_key_ex");
        return false;
    }
    // Ownership is taken only after generation succeeded, so generated is neither leaked nor freed
    // twice.
    Pkey pkey(generated);
    Bio pub(BIO_new(BIO_s_mem()));
    // The private key goes to a BIO_s_secmem stream, which uses OpenSSL's secure heap when one is
    // set up.
    Bio priv(BIO_new(BIO_s_secmem()));
    if (!pub || !priv) {
        OVRE_LOG_SSL_ERR("BIO_new");
        return false;
    }
    // Writes the SubjectPublicKeyInfo form ("PUBLIC KEY"), which createRSA reads back with
    // PEM_read_bio_PUBKEY.
    if (PEM_write_bio_PUBKEY(pub.get(), pkey.get()) != 1) {
        OVRE_LOG_SSL_ERR("PEM_write_bio_RSA_PUBKEY");
        return false;
    }
    // The traditional form is the PKCS #1 RSAPrivateKey ("RSA PRIVATE KEY").
    if (PEM_write_bio_PrivateKey_traditional(priv.get(), pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        OVRE_LOG_SSL_ERR("PEM_write_bio_RSAPrivateKey");
        return false;
    }
    std::string pubText, privText;
    if (!readBio(pub.get(), pubText) || !readBio(priv.get(), privText)) {
        OVRE_LOG_SSL_ERR("BIO_read");
        // Wipes any partial private text before it is dropped; when privText is empty the size is
        // 0 and nothing is touched.
        OPENSSL_cleanse(&privText[0], privText.size());
        return false;
    }
    publicKey.swap(pubText);
    privateKey.swap(privText);
    return true;
}

// Returns a new RSA object for freeRSA, or null on any failure, including a non-RSA key or an
// encrypted private key.
rsa_st* Crypt::createRSA(const std::string& pem, bool isPublic)
{
    ERR_clear_error();
    // BIO_new_mem_buf takes an int length, so a text longer than INT_MAX yields a null BIO instead
    // of a truncated one.
    Bio bio(pem.size() <= static_cast<size_t>(INT_MAX)
                ? BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))
                : nullptr);
    if (!bio) {
        OVRE_LOG_SSL_ERR("BIO_new_mem_buf");
        return nullptr;
    }
    Pkey pkey(isPublic ? PEM_read_bio_PUBKEY(bio.get(), nullptr, refusePassphrase, nullptr)
                       : PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrase, nullptr));
    rsa_st* rsa = toRsa(pkey.get());
    if (!rsa) {
        OVRE_LOG_SSL_ERR("PEM_read_bio_RSA");
    }
    return rsa;
}

// Reads from the stream's current position and leaves the stream open for the caller.
rsa_st* Crypt::createRSA(FILE* file, bool isPublic)
{
    if (!file) {
        OVRE_LOG_ERR("Error: null FILE pointer");
        return nullptr;
    }
    ERR_clear_error();
    Pkey pkey(isPublic ? PEM_read_PUBKEY(file, nullptr, refusePassphrase, nullptr)
                       : PEM_read_PrivateKey(file, nullptr, refusePassphrase, nullptr));
    rsa_st* rsa = toRsa(pkey.get());
    if (!rsa) {
        OVRE_LOG_SSL_ERR("PEM_read_RSA");
    }
    return rsa;
}

void Crypt::freeRSA(rsa_st* rsa)
{
    CryptDetail::rsaFree(rsa);
}

bool Crypt::RSA_encrypt(const std::string& plain, rsa_st* publicKey, std::string& out)
{
    if (plain.empty()) {
        OVRE_LOG_ERR("Empty plaintext");
        return false;
    }
    // Checked here, before OpenSSL, so the log names the cause; a null key fails later inside
    // rsaContext.
    if (plain.size() > static_cast<size_t>(RSA_MAX_PLAIN_SIZE)) {
        OVRE_LOG_ERR("Error: plaintext is too long for RSA-2048");
        return false;
    }
    return rsaRun(publicKey, true, plain, out);
}

bool Crypt::RSA_decrypt(const std::string& cipher, rsa_st* privateKey, std::string& out)
{
    if (cipher.empty()) {
        OVRE_LOG_ERR("Empty ciphertext");
        return false;
    }
    // Only a block of exactly RSA_CIPHER_SIZE bytes, the length RSA_encrypt produces, reaches the
    // decryption.
    if (cipher.size() != static_cast<size_t>(RSA_CIPHER_SIZE)) {
        OVRE_LOG_ERR("Error: ciphertext length must be %d for RSA-2048", RSA_CIPHER_SIZE);
        return false;
    }
    return rsaRun(privateKey, false, cipher, out);
}

}  // namespace Backup
}  // namespace OVRE
