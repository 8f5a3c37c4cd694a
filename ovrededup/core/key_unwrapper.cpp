// Unwrapping version keys with a target's private key.

#include "ovrededup/core/key_unwrapper.h"

#include "base/crypt.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::Crypt;
using OVRE::Backup::KeyWrapType;

// rsa_ is not copied and stays null. The copy parses its own RSA object on its first RSA unwrap.
KeyUnwrapper::KeyUnwrapper(const KeyUnwrapper& other)
    : wrapType_(other.wrapType_), privateKey_(other.privateKey_), publicKey_(other.publicKey_)
{
}

// release() first frees this object's RSA object and wipes its keys, then the other's type and
// keys are taken.
KeyUnwrapper& KeyUnwrapper::operator=(const KeyUnwrapper& other)
{
    if (this != &other) {
        release();
        wrapType_ = other.wrapType_;
        privateKey_ = other.privateKey_;
        publicKey_ = other.publicKey_;
    }
    return *this;
}

KeyUnwrapper::~KeyUnwrapper()
{
    release();
}

// wrapType_ is left as is; only the key material and parsed object go.
void KeyUnwrapper::release()
{
    if (rsa_) {
        Crypt::freeRSA(rsa_);
        rsa_ = nullptr;
    }
    OVRE::Backup::wipeSecret(privateKey_);
    publicKey_.clear();
}

// Releasing first keeps an RSA object parsed from an earlier key from serving the new one. RSA
// parsing waits for the first unwrap, while ECC derives its public key here.
bool KeyUnwrapper::init(KeyWrapType wrapType, const std::string& privateKey)
{
    release();
    wrapType_ = wrapType;
    privateKey_ = privateKey;
    switch (wrapType) {
    case OVRE::Backup::KEY_WRAP_RSA:
        return true;
    case OVRE::Backup::KEY_WRAP_ECC:
        return Crypt::deriveECCPublicKey(privateKey_, publicKey_);
    }
    IMGERR(0, "Invalid key wrap type[%d]", static_cast<int>(wrapType));
    return false;
}

bool KeyUnwrapper::_initRSA()
{
    if (rsa_) {
        return true;
    }
    if (privateKey_.empty()) {
        IMGERR(0, "Invalid empty private key");
        return false;
    }
    rsa_ = Crypt::createRSA(privateKey_, false);
    if (!rsa_) {
        IMGERR(0, "failed to create RSA key object");
        return false;
    }
    return true;
}

// The RSA branch parses the key lazily. The ECC branch relies on publicKey_ having been derived by
// a successful init.
bool KeyUnwrapper::unwrap(const std::string& wrapped, std::string& out)
{
    switch (wrapType_) {
    case OVRE::Backup::KEY_WRAP_RSA:
        if (!_initRSA()) {
            return false;
        }
        if (!Crypt::RSA_decrypt(wrapped, rsa_, out)) {
            IMGERR(0, "failed to decrypt with RSA");
            return false;
        }
        return true;
    case OVRE::Backup::KEY_WRAP_ECC:
        if (!Crypt::ECCDecrypt(wrapped, publicKey_, privateKey_, out)) {
            IMGERR(0, "failed to decrypt with ECC");
            return false;
        }
        return true;
    }
    IMGERR(0, "Invalid key wrap type[%d]", static_cast<int>(wrapType_));
    return false;
}
