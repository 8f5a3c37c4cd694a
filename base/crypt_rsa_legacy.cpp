// Only the RSA object conversions live here; see crypt_rsa_legacy.h.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "base/crypt_rsa_legacy.h"

#include <openssl/rsa.h>

namespace OVRE {
namespace Backup {
namespace CryptDetail {

rsa_st* rsaFromPkey(EVP_PKEY* pkey)
{
    return pkey ? EVP_PKEY_get1_RSA(pkey) : nullptr;
}

EVP_PKEY* pkeyFromRsa(rsa_st* rsa)
{
    if (!rsa) {
        return nullptr;
    }
    EVP_PKEY* pkey = EVP_PKEY_new();
    if (pkey && EVP_PKEY_set1_RSA(pkey, rsa) != 1) {
        EVP_PKEY_free(pkey);
        pkey = nullptr;
    }
    return pkey;
}

void rsaFree(rsa_st* rsa)
{
    RSA_free(rsa);
}

}  // namespace CryptDetail
}  // namespace Backup
}  // namespace OVRE
