#pragma once
// The public interface hands RSA keys around as OpenSSL's RSA objects, which
// OpenSSL 3 keeps only as deprecated calls. This is the one unit that touches
// them: it moves a key between an RSA object and an EVP_PKEY, and frees one.
// Everything else works on EVP_PKEY.

#include <openssl/evp.h>

struct rsa_st;

namespace OVRE {
namespace Backup {
namespace CryptDetail {

// A new RSA object holding the key of pkey; null when pkey holds no RSA key.
rsa_st* rsaFromPkey(EVP_PKEY* pkey);
// A new EVP_PKEY sharing the RSA object's key; null on failure.
EVP_PKEY* pkeyFromRsa(rsa_st* rsa);
void rsaFree(rsa_st* rsa);

}  // namespace CryptDetail
}  // namespace Backup
}  // namespace OVRE
