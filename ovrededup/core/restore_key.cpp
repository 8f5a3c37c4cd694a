// Key material of an encrypted target's restore and the decryption of chunks.

#include "ovrededup/core/restore_key.h"

#include <climits>

#include "base/client_key.h"
#include "base/crypt.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::Crypt;
using OVRE::Backup::KeyWrapType;
using OVRE::Backup::ScopedSecret;

namespace {

// key and iv are overwritten before release, while extra is only cleared.
void wipePair(VKeyPair& pair)
{
    OVRE::Backup::wipeSecret(pair.key);
    OVRE::Backup::wipeSecret(pair.iv);
    pair.extra.clear();
}

}  // namespace

bool decryptChunk(const std::string& key, const std::string& iv, std::string& data)
{
    // The ciphertext is copied because data is also the output of the same call.
    const std::string cipher = data;
    return Crypt::AES_decrypt(cipher, key, iv, data);
}

RestoreKey::~RestoreKey()
{
    wipeVersionKeys();
}

RestoreKey& RestoreKey::operator=(const RestoreKey& other)
{
    if (this != &other) {
        // The unwrapper copy leaves rsa_ unset, so this object parses the other's key again on its
        // next RSA unwrap.
        BrowseKey::operator=(other);
        unwrapper_ = other.unwrapper_;
        // The keys held so far go before their nodes are reused or freed.
        wipeVersionKeys();
        versionKeys_ = other.versionKeys_;
        legacyIv_ = other.legacyIv_;
    }
    return *this;
}

void RestoreKey::wipeVersionKeys()
{
    for (auto& entry : versionKeys_) {
        wipePair(entry.second);
    }
    versionKeys_.clear();
    OVRE::Backup::wipeSecret(legacyIv_);
}

bool RestoreKey::init(const std::string& unikey, KeyWrapType wrapType, const std::string& privateKey)
{
    // The file-name key depends on both the unique key and the private key, whereas its IV and the
    // legacy IV depend on the unique key alone.
    ScopedSecret fnKey;
    std::string fnIv;
    if (!OVRE::Backup::genFileNameKey(unikey, privateKey, fnKey.value) ||
        !OVRE::Backup::genFileNameKeyIV(unikey, fnIv)) {
        IMGERR(0, "failed to gen file name key");
        return false;
    }
    std::string legacyIv;
    if (!OVRE::Backup::legacyGenVKeyIV(unikey, legacyIv)) {
        IMGERR(0, "failed to gen legacy vkey IV");
        return false;
    }
    setFileNameKey(fnKey.value, fnIv);
    // The old legacy IV is wiped before its buffer is replaced.
    OVRE::Backup::wipeSecret(legacyIv_);
    legacyIv_ = legacyIv;
    return unwrapper_.init(wrapType, privateKey);
}

bool RestoreKey::load(const std::string& unikey, const std::string& sessionId, const std::string& sessionKeyText)
{
    // All three inputs must be non-empty; nothing is changed otherwise.
    if (unikey.empty() || sessionId.empty() || sessionKeyText.empty()) {
        IMGERR(0, "invalid parameters for load restore key");
        return false;
    }
    ScopedSecret sessionKey;
    ScopedSecret privateKey;
    KeyWrapType wrapType = OVRE::Backup::KEY_WRAP_RSA;
    if (!Crypt::base64Decode(sessionKeyText, sessionKey.value) ||
        !OVRE::Backup::sessionRead(sessionId, sessionKey.value, wrapType, privateKey.value)) {
        IMGERR(0, "failed to read session");
        return false;
    }
    // A wrong session key now and then decrypts to garbage with valid padding:
    // an RSA key that does not parse means the session could not be read.
    if (wrapType == OVRE::Backup::KEY_WRAP_RSA) {
        rsa_st* rsa = Crypt::createRSA(privateKey.value, false);
        if (!rsa) {
            IMGERR(0, "failed to read session");
            return false;
        }
        // The parsed object serves only as this check; the unwrapper parses its own on first use.
        Crypt::freeRSA(rsa);
    }
    return init(unikey, wrapType, privateKey.value);
}

bool RestoreKey::hasVKey(int versionId) const
{
    return versionKeys_.count(versionId) > 0;
}

bool RestoreKey::unwrapEmplace(int versionId, const std::string& wrappedKey, const std::string& wrappedIv)
{
    VKeyPair plain;
    bool ok = unwrapper_.unwrap(wrappedKey, plain.key);
    // With an empty wrappedIv, plain.iv stays empty and decryption later falls back to legacyIv_.
    if (ok && !wrappedIv.empty()) {
        ok = unwrapper_.unwrap(wrappedIv, plain.iv);
    }
    if (!ok) {
        IMGERR(0, "failed to unwrap version key[%d]", versionId);
        wipePair(plain);
        return false;
    }
    VKeyPair& slot = versionKeys_[versionId];
    // A key already held for this version is wiped before being overwritten, and the local copy is
    // wiped once stored.
    wipePair(slot);
    slot = plain;
    wipePair(plain);
    return true;
}

bool RestoreKey::decryptChunk(int versionId, std::string& data) const
{
    const auto found = versionKeys_.find(versionId);
    if (found == versionKeys_.end()) {
        IMGERR(0, "Version key of version[%d] not found", versionId);
        return false;
    }
    const VKeyPair& pair = found->second;
    // The legacy IV stands in for a version stored without its own IV.
    return ::decryptChunk(pair.key, pair.iv.empty() ? legacyIv_ : pair.iv, data);
}

long long RestoreKey::decryptChunkInto(int versionId, const char* cipher, size_t length, char* plain) const
{
    const auto found = versionKeys_.find(versionId);
    if (found == versionKeys_.end()) {
        IMGERR(0, "Version key of version[%d] not found", versionId);
        return -1;
    }
    const VKeyPair& pair = found->second;
    const std::string& iv = pair.iv.empty() ? legacyIv_ : pair.iv;
    // The key and IV must have exactly the AES sizes. Length is bounded so that it, and length
    // plus AES_IV_SIZE, stay within int range for the cast below.
    if (pair.key.size() != static_cast<size_t>(Crypt::AES_KEY_SIZE) ||
        iv.size() != static_cast<size_t>(Crypt::AES_IV_SIZE) ||
        length > static_cast<size_t>(INT_MAX - Crypt::AES_IV_SIZE)) {
        return -1;
    }
    return Crypt::AES_decrypt(cipher, static_cast<int>(length), pair.key.data(), iv.data(), plain);
}
