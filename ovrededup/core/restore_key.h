#pragma once
// The keys an encrypted target's restore carries: the file-name key (a
// BrowseKey), the private key that unwraps version keys, the plain data key
// and IV of each version unwrapped so far, and the legacy IV of versions whose
// stored key has none. Chunks are AES-256-CBC under their version's key.
//
// Built from the private key the password unlocked (init) or from a key
// session (load); version keys come from ImgTarget::getDistinctVKey and go
// through unwrapEmplace. A value: copies are deep, and each copy parses its
// own RSA object. The destructor wipes every key it holds.

#include <map>
#include <string>

#include "base/enc_key.h"
#include "ovrededup/core/browse_key.h"
#include "ovrededup/core/key_unwrapper.h"
#include "ovrededup/core/vkey_pair.h"

class RestoreKey : public BrowseKey {
public:
    RestoreKey() = default;
    RestoreKey(const RestoreKey&) = default;
    RestoreKey& operator=(const RestoreKey& other);
    ~RestoreKey();

    // Derives the file-name key, its IV and the legacy IV from the unique
    // key and the private key, then prepares the unwrapper. The derived keys
    // stay even when the wrap type is refused.
    bool init(const std::string& unikey, OVRE::Backup::KeyWrapType wrapType, const std::string& privateKey);
    // The private key of a key session (client_key.h); the session key in
    // the system's Base64.
    bool load(const std::string& unikey, const std::string& sessionId, const std::string& sessionKeyText);

    bool hasVKey(int versionId) const;
    // Unwraps a version's key and, when given, its IV, and stores them under
    // the version; an empty IV means the legacy IV. The map is untouched on failure.
    bool unwrapEmplace(int versionId, const std::string& wrappedKey, const std::string& wrappedIv);
    // data = its decryption with the version's key; untouched on failure.
    bool decryptChunk(int versionId, std::string& data) const;
    // The decryption of `length` bytes at `cipher` into `plain`, which has
    // room for `length` bytes (a buffer kept from chunk to chunk): the count
    // of plain bytes, or -1.
    long long decryptChunkInto(int versionId, const char* cipher, size_t length, char* plain) const;

    const KeyUnwrapper& getUnwrapper() const { return unwrapper_; }

private:
    void wipeVersionKeys();

    KeyUnwrapper unwrapper_;
    std::map<int, VKeyPair> versionKeys_;
    std::string legacyIv_;
};

// data = its AES-256-CBC decryption under key and IV; untouched on failure.
bool decryptChunk(const std::string& key, const std::string& iv, std::string& data);
