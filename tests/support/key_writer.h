#pragma once
// The writer's side of an encrypted target: its keys, the key files, the key
// database rows, encrypted names, and the client-side files (cached version
// key, session file). Written with OpenSSL and libsodium directly and with the
// writer's own copy of the key scheme's salts, so that a reader that derives a
// key differently fails against it.
//
// Every run writes the same bytes for the same description: RSA targets share
// one fixed test key pair, the ECC pair comes from the password and unique key,
// the version keys from the unique key and the version id, and the randomness
// of wrapping from the wrapped bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/image_description.h"

namespace TestSupport {

// What a reader must recover from an encrypted target.
struct TargetKeys {
    struct VersionKey {
        std::string key;   // 32 bytes
        std::string iv;    // 16 bytes; the legacy IV for a row without its own
    };

    KeyWrap wrap = KeyWrap::Rsa;
    std::string privateKey;    // RSA: the PEM text; ECC: the 32-byte secret key
    std::string publicKey;     // the bytes of public.pem
    std::string fileNameKey;   // 32 bytes
    std::string fileNameIv;    // 16 bytes
    std::string legacyVKeyIv;  // 16 bytes
    std::map<int, VersionKey> versionKeys;
};

// One record of a key file; `length` is stored instead of the value's size.
struct KeyFileRecord {
    std::string tag;
    std::string value;
    std::optional<uint32_t> length;
};

// A key file field by field, for tests that damage one of them.
struct KeyFileLayout {
    std::string magic = "ekh";
    std::string kind = "tar";
    uint16_t version = 2;
    uint8_t wrapType = 0;
    std::string reserved = std::string(7, '\0');
    std::vector<KeyFileRecord> records;
    std::string trailing;

    std::string bytes() const;
};

namespace KeyWriter {

// The keys of an encrypted target (versions resolved as the writer does).
TargetKeys keysFor(const TargetLayout& target);

// The target copy ("tar") and the client copy ("cli") of the key file.
KeyFileLayout targetKeyFile(const TargetLayout& target, const TargetKeys& keys);
KeyFileLayout clientKeyFile(const TargetLayout& target, const TargetKeys& keys);

// A version key or IV wrapped for the target: RSA PKCS #1 v1.5 (256 bytes) or
// a sealed box (48 bytes longer).
std::string wrap(const TargetKeys& keys, const std::string& plain);
// The checksum column of a key-database row.
std::string vkeyChecksum(const std::string& wrappedKey, const std::string& wrappedIv);
// Writes Pool/vkey.db at path from the description, or removes it when absent.
void writeVKeyDb(const std::string& path, const TargetLayout& target, const TargetKeys& keys);

// A name as an encrypted target stores it: AES-256-CBC under the file-name key
// and IV, then Base64 with "_" for the 64th character. A path component by component.
std::string encryptName(const TargetKeys& keys, const std::string& name);
std::string encryptPath(const TargetKeys& keys, const std::string& path);
// AES-256-CBC with PKCS #7 padding, for data and tests alike.
std::string aesEncrypt(const std::string& plain, const std::string& key, const std::string& iv);
// A chunk of a version as an encrypted target stores it (after any
// compression): AES-256-CBC under the version's key and IV, the legacy IV for
// a version without its own.
std::string encryptChunk(const TargetKeys& keys, int versionId, const std::string& chunk);

// The bytes of a client's cached version key "encVKeyIV".
std::string clientVKeyFileBytes(const std::string& unikey, int version, const std::string& key,
                                const std::string& iv);
// The bytes of a session file: tag ("rsa" or "ecc") and the encrypted private key.
std::string sessionFileBytes(const std::string& tag, const std::string& sessionId, const std::string& sessionKey,
                             const std::string& privateKey);

}  // namespace KeyWriter
}  // namespace TestSupport
