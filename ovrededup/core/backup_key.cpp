// The backup side of a target's keys.

#include "ovrededup/core/backup_key.h"

#include "base/checksum.h"
#include "base/client_key.h"
#include "base/crypt.h"
#include "base/enc_info.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::Crypt;
using OVRE::Backup::ScopedSecret;

// The RSA object is freed whether or not the encryption succeeds.
bool rsaEncrypt(const std::string& plain, const std::string& publicKeyPem, std::string& out)
{
    rsa_st* rsa = Crypt::createRSA(publicKeyPem, true);
    if (!rsa) {
        IMGERR(0, "failed to create RSA key object");
        return false;
    }
    const bool ok = Crypt::RSA_encrypt(plain, rsa, out);
    Crypt::freeRSA(rsa);
    if (!ok) {
        IMGERR(0, "failed to perform RSA encryption");
        return false;
    }
    return true;
}

BackupKey::~BackupKey()
{
    // Clears the version key and IV from memory when the object is destroyed.
    OVRE::Backup::wipeSecret(versionKey_);
    OVRE::Backup::wipeSecret(versionIv_);
}

// Loads the client's key info, decrypts the file-name key and derives its IV, and keeps the wrap
// type and public key for exportWrappedVKeyAndIV. Each successful load also draws a new random
// version key and IV. If any of the first three steps fails, nothing is changed.
bool BackupKey::load(const std::string& unikey)
{
    OVRE::Backup::EncInfo info;
    ScopedSecret fnKey;
    std::string fnIv;
    if (!info.loadFromClient(OVRE::Backup::getClientKeyDir(unikey)) || !info.decryptFnKey(unikey, fnKey.value) ||
        !OVRE::Backup::genFileNameKeyIV(unikey, fnIv)) {
        IMGERR(0, "failed to load backup keys");
        return false;
    }
    setFileNameKey(fnKey.value, fnIv);
    wrapType_ = info.getKeyWrapType();
    publicKey_ = info.getPublicKey();
    ScopedSecret key;
    ScopedSecret iv;
    if (!OVRE::Backup::genRandVKeyAndIV(key.value, iv.value)) {
        IMGERR(0, "failed to generate vKey");
        return false;
    }
    versionKey_ = key.value;
    versionIv_ = iv.value;
    return true;
}

bool BackupKey::exportVKeyAndIVChecksum(std::string& out) const
{
    // An empty key or IV fails here. The output is the key's MD5 followed by the IV's MD5.
    std::string keySum;
    std::string ivSum;
    if (versionKey_.empty() || versionIv_.empty() || !OVRE::Backup::getMD5(versionKey_, keySum) ||
        !OVRE::Backup::getMD5(versionIv_, ivSum)) {
        IMGERR(0, "Error: invalid input");
        return false;
    }
    out = keySum + ivSum;
    return true;
}

bool BackupKey::suspendWriteVKeyAndIV(const std::string& unikey, int versionId) const
{
    // Stores the current pair for versionId, so resumeVKeyAndIV with the same unikey and id can
    // restore it.
    if (!OVRE::Backup::writeVKeyAndIVToClient(unikey, versionId, versionKey_, versionIv_)) {
        IMGERR(0, "failed to write vKey and iv");
        return false;
    }
    return true;
}

bool BackupKey::resumeVKeyAndIV(const std::string& unikey, int versionId)
{
    ScopedSecret key;
    ScopedSecret iv;
    if (!OVRE::Backup::readVKeyAndIVFromClient(unikey, versionId, key.value, iv.value)) {
        IMGERR(0, "failed to resume vKey and iv");
        return false;
    }
    // The old values are wiped only after the read succeeds, so a failed resume keeps the current
    // pair.
    OVRE::Backup::wipeSecret(versionKey_);
    OVRE::Backup::wipeSecret(versionIv_);
    versionKey_ = key.value;
    versionIv_ = iv.value;
    return true;
}

// Encrypts the version key and IV with the caller's AES key and IV, then base64-encodes each
// result. assignVKeyAndIV undoes both steps with the same key and IV.
bool BackupKey::encryptEncode(const std::string& key, const std::string& iv, std::string& keyOut,
                              std::string& ivOut)
{
    std::string encKey;
    std::string encIv;
    if (!Crypt::AES_encrypt(versionKey_, key, iv, encKey) || !Crypt::AES_encrypt(versionIv_, key, iv, encIv)) {
        IMGERR(0, "failed to encyrpt vkey and iv");
        return false;
    }
    if (!Crypt::base64Encode(encKey, keyOut) || !Crypt::base64Encode(encIv, ivOut)) {
        IMGERR(0, "failed do base64 encode");
        return false;
    }
    return true;
}

bool BackupKey::assignVKeyAndIV(const std::string& key, const std::string& iv, const std::string& keyText,
                                const std::string& ivText)
{
    std::string encKey;
    std::string encIv;
    if (!Crypt::base64Decode(keyText, encKey) || !Crypt::base64Decode(ivText, encIv)) {
        IMGERR(0, "failed to base64 decode");
        return false;
    }
    ScopedSecret plainKey;
    ScopedSecret plainIv;
    if (!Crypt::AES_decrypt(encKey, key, iv, plainKey.value) || !Crypt::AES_decrypt(encIv, key, iv, plainIv.value)) {
        IMGERR(0, "failed to decrypt vkey and iv by param key");
        return false;
    }
    // Both decodes and both decryptions must succeed before the current pair is replaced.
    OVRE::Backup::wipeSecret(versionKey_);
    OVRE::Backup::wipeSecret(versionIv_);
    versionKey_ = plainKey.value;
    versionIv_ = plainIv.value;
    return true;
}

bool BackupKey::setLegacyVKeyIV(const std::string& unikey)
{
    std::string iv;
    if (!OVRE::Backup::legacyGenVKeyIV(unikey, iv)) {
        return false;
    }
    // Only the IV is replaced; the version key keeps its current value.
    versionIv_ = iv;
    return true;
}

bool BackupKey::exportWrappedVKeyAndIV(std::string& keyOut, std::string& ivOut)
{
    // The wrap type and public key come from load, so load must succeed first. Any type other than
    // RSA or ECC fails.
    switch (wrapType_) {
    case OVRE::Backup::KEY_WRAP_RSA:
        if (!rsaEncrypt(versionKey_, publicKey_, keyOut) || !rsaEncrypt(versionIv_, publicKey_, ivOut)) {
            IMGERR(0, "failed to RSA encrypt vKey and IV");
            return false;
        }
        return true;
    case OVRE::Backup::KEY_WRAP_ECC:
        if (!Crypt::ECCEncrypt(versionKey_, publicKey_, keyOut) || !Crypt::ECCEncrypt(versionIv_, publicKey_, ivOut)) {
            IMGERR(0, "failed to ECC encrypt vKey and IV");
            return false;
        }
        return true;
    }
    IMGERR(0, "Invalid key wrap type[%d]", static_cast<int>(wrapType_));
    return false;
}
