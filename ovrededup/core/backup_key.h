#pragma once
// The keys a backup of an encrypted target writes with: the file-name key
// from the client copy of the key files, the target's public key, and a fresh
// data key and IV for the version being written, which go into Pool/vkey.db
// wrapped with the public key. Nothing here writes a target; the holder
// completes the key scheme beside RestoreKey. The destructor wipes the keys.

#include <string>

#include "base/enc_key.h"
#include "ovrededup/core/browse_key.h"

class BackupKey : public BrowseKey {
public:
    BackupKey() = default;
    BackupKey(const BackupKey&) = default;
    BackupKey& operator=(const BackupKey&) = default;
    ~BackupKey();

    // The client key files of the unique key (client_key.h) and a fresh
    // random version key and IV.
    bool load(const std::string& unikey);
    // MD5(version key) followed by MD5(version IV), 32 bytes.
    bool exportVKeyAndIVChecksum(std::string& out) const;
    // Caches the version key and IV on the client for a resumed backup, and reads them back.
    bool suspendWriteVKeyAndIV(const std::string& unikey, int versionId) const;
    bool resumeVKeyAndIV(const std::string& unikey, int versionId);
    // The version key and IV, each AES-256-CBC under key and iv and then in
    // the system's Base64; assignVKeyAndIV is the reverse.
    bool encryptEncode(const std::string& key, const std::string& iv, std::string& keyOut, std::string& ivOut);
    bool assignVKeyAndIV(const std::string& key, const std::string& iv, const std::string& keyText,
                         const std::string& ivText);
    // The version IV of versions written before they had one of their own.
    bool setLegacyVKeyIV(const std::string& unikey);
    // The version key and IV wrapped with the target's public key.
    bool exportWrappedVKeyAndIV(std::string& keyOut, std::string& ivOut);

private:
    OVRE::Backup::KeyWrapType wrapType_ = OVRE::Backup::KEY_WRAP_RSA;
    std::string publicKey_;
    std::string versionKey_;  // 32 bytes
    std::string versionIv_;   // 16 bytes
};

// RSA PKCS #1 v1.5 encryption of plain under a PEM public key: 256 bytes out.
bool rsaEncrypt(const std::string& plain, const std::string& publicKeyPem, std::string& out);
