// Loading key files and checking passwords and private keys against them.
// The layout of the key file is in enc_info.h.

#include "base/enc_info.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <iterator>

#include "base/checksum.h"
#include "base/coding.h"
#include "base/crypt.h"
#include "base/enc_salt.h"
#include "base/error_code.h"
#include "base/filelog.h"
#include "base/logging.h"

namespace OVRE {
namespace Backup {

namespace {

// Offsets from the start of the header. The version is two big-endian bytes at 6 and the wrap type
// one byte at 8.
constexpr size_t kKindOffset = 3;
constexpr size_t kVersionOffset = 6;
constexpr size_t kWrapTypeOffset = 8;
// Only these 9 bytes are length-checked. A file of 9 to 15 bytes passes the header, then fails at
// its first record, or loads with no records when it is a target ECC file.
constexpr size_t kHeaderMinSize = 9;  // magic, kind, version and wrap type
constexpr size_t kHeaderSize = 16;
constexpr size_t kFieldSize = 3;
constexpr size_t kTagSize = 4;
constexpr size_t kLengthSize = 4;
// A version with this bit set is reported as broken, not as too new.
constexpr uint16_t kVersionTopBit = 0x8000;
constexpr size_t kFnKeySize = 32;

// Each tag is compared with the 4 bytes at the start of a record.
const char kTagEncFnKey[] = "enfn";
const char kTagShaPasswd[] = "shpw";
const char kTagShaPrivate[] = "shpv";
const char kTagEncPrivate[] = "enpv";

// CRYPTO_memcmp's timing does not depend on where the bytes differ; only a length mismatch returns
// early.
bool sameBytes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Every AES record here uses this one IV for a given unikey, derived from the unikey and a fixed
// salt.
std::string recordIv(const std::string& unikey)
{
    return gen_iv(unikey, std::string(secret_saltEncryptKeyIV, ENC_SALT_SIZE));
}

// The ECC key pair of a password: Argon2i of the password, salted with the MD5 of the unikey.
bool deriveEccPair(const std::string& unikey, const std::string& password, std::string& publicKey,
                   std::string& secretKey)
{
    std::string salt;
    // The MD5 of the unikey is the Argon2i salt and must be exactly ECC_SALT_SIZE bytes long.
    if (!getMD5(unikey, salt) || salt.size() != Crypt::ECC_SALT_SIZE) {
        return false;
    }
    unsigned char pub[Crypt::ECC_KEY_SIZE];
    unsigned char sec[Crypt::ECC_KEY_SIZE];
    const bool ok =
        Crypt::genECCKeyPair(password, reinterpret_cast<const unsigned char*>(salt.data()), pub, sec);
    if (ok) {
        publicKey.assign(reinterpret_cast<const char*>(pub), sizeof(pub));
        secretKey.assign(reinterpret_cast<const char*>(sec), sizeof(sec));
    }
    // sec is wiped on both paths; the copy in secretKey is left to the caller's ScopedSecret.
    OPENSSL_cleanse(sec, sizeof(sec));
    return ok;
}

bool read_enc_key_header(const std::string& content, size_t& cursor, std::string& kind, KeyWrapType& wrapType)
{
    if (content.size() < kHeaderMinSize || content.compare(cursor, kFieldSize, ENC_KEY_HEADER_MAGIC) != 0) {
        OVRE_LOG_ERR("Invalid enc key file");
        setError(ERR_TARGET_BROKEN);
        return false;
    }
    kind = content.substr(cursor + kKindOffset, kFieldSize);
    // The two bytes at offset 6, big-endian: bytes 00 02 give version 2.
    const uint16_t version = decodeBE<uint16_t>(content.data() + cursor + kVersionOffset);
    if (version == 0 || (version & kVersionTopBit) != 0) {
        OVRE_LOG_ERR("Invalid version[%d]", version);
        setError(ERR_TARGET_BROKEN);
        return false;
    }
    if (version > ENC_KEY_CURRENT_VERSION) {
        OVRE_LOG_ERR("not support key file of version[%d], current version[%d]", version,
                     ENC_KEY_CURRENT_VERSION);
        setError(ERR_TARGET_NOT_SUPPORT);
        return false;
    }
    // Cast through unsigned char so that a byte of 0x80 or more cannot become a negative value.
    const unsigned wrap = static_cast<unsigned char>(content[cursor + kWrapTypeOffset]);
    if (wrap != KEY_WRAP_RSA && wrap != KEY_WRAP_ECC) {
        OVRE_LOG_ERR("Invalid key wrap type[%u]", wrap);
        setError(ERR_TARGET_BROKEN);
        return false;
    }
    wrapType = static_cast<KeyWrapType>(wrap);
    // Jumps to absolute offset 16, past the reserved bytes, which holds only when the header began
    // at 0.
    cursor = kHeaderSize;
    return true;
}

// The cursor moves past the tag even on failure, and on a short record value keeps the truncated
// bytes.
bool read_enc_key(const char* expectedTag, const std::string& content, size_t& cursor, std::string& value)
{
    const size_t start = cursor;
    // A substr near the end gives fewer than 4 bytes, which can never equal a tag.
    const std::string tag = start < content.size() ? content.substr(start, kTagSize) : std::string();
    cursor = start + kTagSize;
    // The tag and all 4 length bytes must lie inside the content before the length is decoded.
    if (tag != expectedTag || start + kTagSize + kLengthSize > content.size()) {
        OVRE_LOG_ERR("Invalid enc key [%s][%d][%zu]", printable(tag).c_str(), static_cast<int>(content.size()),
                     cursor);
        setError(ERR_TARGET_BROKEN);
        return false;
    }
    const uint32_t length = decodeBE<uint32_t>(content.data() + cursor);
    cursor += kLengthSize;
    const size_t available = content.size() - cursor;
    // Example: length 48 with 30 bytes left; value gets 30 bytes, cursor passes the end and false
    // is returned.
    value = content.substr(cursor, std::min<size_t>(length, available));
    cursor += length;
    if (available < length) {
        OVRE_LOG_ERR("incomplete enc key [%s][%u]", tag.c_str(), length);
        setError(ERR_TARGET_BROKEN);
        return false;
    }
    return true;
}

}  // namespace

bool EncInfo::load(const std::string& keyPath, const std::string& publicPath, const std::string& wantedKind)
{
    std::string content;
    if (!read_file(keyPath, content)) {
        OVRE_LOG_ERR("failed to read file [%s]", keyPath.c_str());
        return false;
    }
    size_t cursor = 0;
    std::string kind;
    KeyWrapType wrapType = KEY_WRAP_RSA;
    if (!read_enc_key_header(content, cursor, kind, wrapType)) {
        OVRE_LOG_ERR("failed to read header [%s]", keyPath.c_str());
        return false;
    }
    if (kind != wantedKind) {
        OVRE_LOG_ERR("wrong key format [%s]", printable(kind).c_str());
        setError(ERR_TARGET_BROKEN);
        return false;
    }
    // Set before the records are read, so a failed load can leave this and some fields already
    // changed.
    _keyWrapType = wrapType;

    // Pairing each tag with a member pointer lets one loop fill the fields in file order.
    struct Record {
        const char* tag;
        std::string EncInfo::*field;
    };
    static const Record kClientRsa[] = {{kTagEncFnKey, &EncInfo::_encFnKey},
                                        {kTagShaPasswd, &EncInfo::_shaPasswd},
                                        {kTagShaPrivate, &EncInfo::_shaPrivate}};
    static const Record kClientEcc[] = {{kTagEncFnKey, &EncInfo::_encFnKey}};
    static const Record kTargetRsa[] = {{kTagShaPasswd, &EncInfo::_shaPasswd},
                                        {kTagShaPrivate, &EncInfo::_shaPrivate},
                                        {kTagEncPrivate, &EncInfo::_encPrivate}};
    const bool client = kind == ENC_KEY_KIND_CLIENT;
    const bool rsa = wrapType == KEY_WRAP_RSA;
    // A target copy of an ECC target holds no record at all.
    const Record* first = nullptr;
    size_t count = 0;
    // Example: "cli" ECC reads only enfn, and "tar" ECC leaves count at 0 and reads nothing.
    if (client) {
        first = rsa ? kClientRsa : kClientEcc;
        count = rsa ? std::size(kClientRsa) : std::size(kClientEcc);
    } else if (rsa) {
        first = kTargetRsa;
        count = std::size(kTargetRsa);
    }
    for (size_t i = 0; i < count; ++i) {
        if (!read_enc_key(first[i].tag, content, cursor, this->*first[i].field)) {
            OVRE_LOG_ERR("failed to read key [%s]", keyPath.c_str());
            return false;
        }
    }

    // Stored raw: PEM text for RSA, 32 key bytes for ECC. It is not parsed here.
    if (!read_file(publicPath, _publicKey)) {
        OVRE_LOG_ERR("failed to set public key [%s]", publicPath.c_str());
        OVRE_LOG_ERR("failed to load public key");
        return false;
    }
    return true;
}

bool EncInfo::loadFromClient(const std::string& folder)
{
    return load(getEncKeyPath(folder), getPubKeyPath(folder), ENC_KEY_KIND_CLIENT);
}

bool EncInfo::loadFromTarget(const std::string& keyPath, const std::string& publicPath)
{
    return load(keyPath, publicPath, ENC_KEY_KIND_TARGET);
}

bool EncInfo::loadFromTarget(const std::string& folder)
{
    return loadFromTarget(getEncKeyPath(folder), getPubKeyPath(folder));
}

int EncInfo::verifyPasswd(const std::string& unikey, const std::string& password) const
{
    switch (_keyWrapType) {
    case KEY_WRAP_ECC: {
        // Derives the key pair from the password and compares its public key with the loaded one;
        // a wrong password yields a different key.
        if (unikey.empty() || _publicKey.size() != static_cast<size_t>(Crypt::ECC_KEY_SIZE)) {
            OVRE_LOG_ERR("Invalid unikey or public key size");
            return -1;
        }
        std::string publicKey;
        ScopedSecret secretKey;
        if (!deriveEccPair(unikey, password, publicKey, secretKey.value)) {
            OVRE_LOG_ERR("failed to verify password");
            return -1;
        }
        if (sameBytes(publicKey, _publicKey)) {
            return 1;
        }
        setError(ERR_PASSWORD_INVALID);
        return 0;
    }
    case KEY_WRAP_RSA: {
        // No stored digest, or an empty result from gen_sha_passwd, gives -1 (no check possible),
        // not 0.
        const std::string digest = _shaPasswd.empty() ? std::string() : gen_sha_passwd(password);
        if (digest.empty()) {
            OVRE_LOG_ERR("failed to verify password");
            return -1;
        }
        if (sameBytes(digest, _shaPasswd)) {
            return 1;
        }
        setError(ERR_PASSWORD_INVALID);
        return 0;
    }
    }
    // Reached only when _keyWrapType holds neither enumerator.
    OVRE_LOG_ERR("Invalid key wrap type[%d]", static_cast<int>(_keyWrapType));
    return -1;
}

int EncInfo::verifyPrivate(const std::string& privateKey) const
{
    switch (_keyWrapType) {
    case KEY_WRAP_ECC: {
        if (_publicKey.size() != static_cast<size_t>(Crypt::ECC_KEY_SIZE)) {
            OVRE_LOG_ERR("Invalid public key size");
            return -1;
        }
        std::string publicKey;
        // A key that yields no public key counts as wrong, but no error code is set.
        if (!Crypt::deriveECCPublicKey(privateKey, publicKey)) {
            return 0;
        }
        if (sameBytes(publicKey, _publicKey)) {
            return 1;
        }
        setError(ERR_PASSWORD_INVALID);
        return 0;
    }
    case KEY_WRAP_RSA: {
        // RSA compares the SHA-256 of the PEM text with the shpv record.
        if (_shaPrivate.empty()) {
            OVRE_LOG_ERR("failed to verify privateKey");
            return -1;
        }
        std::string digest;
        if (!Crypt::SHA256(privateKey, digest)) {
            OVRE_LOG_ERR("failed to perform SHA256 on RSA private key.");
            return -1;
        }
        if (sameBytes(digest, _shaPrivate)) {
            return 1;
        }
        setError(ERR_PASSWORD_INVALID);
        return 0;
    }
    }
    OVRE_LOG_ERR("Invalid key wrap type[%d]", static_cast<int>(_keyWrapType));
    return -1;
}

bool EncInfo::decryptPrivateKey(const std::string& unikey, const std::string& password, std::string& out) const
{
    switch (_keyWrapType) {
    // Any password yields some secret key here, which is why the header says to check it with
    // verifyPasswd first.
    case KEY_WRAP_ECC: {
        std::string publicKey;
        ScopedSecret secretKey;
        if (!deriveEccPair(unikey, password, publicKey, secretKey.value)) {
            OVRE_LOG_ERR("failed to verify password");
            return false;
        }
        // swap moves the secret into out and leaves out's old content in secretKey.
        out.swap(secretKey.value);
        return true;
    }
    case KEY_WRAP_RSA: {
        if (_encPrivate.empty()) {
            OVRE_LOG_ERR("EncInfo.enc_private has not been loaded.");
            return false;
        }
        ScopedSecret passwdKey;
        ScopedSecret plain;
        passwdKey.value = gen_passwd_key(password);
        if (passwdKey.value.empty() ||
            !Crypt::AES_decrypt(_encPrivate, passwdKey.value, recordIv(unikey), plain.value)) {
            OVRE_LOG_ERR("failed to decrypt RSA private key");
            return false;
        }
        out.swap(plain.value);
        return true;
    }
    }
    OVRE_LOG_ERR("Invalid key wrap type[%d]", static_cast<int>(_keyWrapType));
    return false;
}

bool EncInfo::decryptFnKey(const std::string& unikey, std::string& out) const
{
    if (_encFnKey.empty()) {
        OVRE_LOG_ERR("EncInfo._encFnKey has not been loaded.");
        return false;
    }
    ScopedSecret magic;
    ScopedSecret plain;
    // The key depends only on the unikey; no password is involved.
    magic.value = gen_target_magic(unikey);
    if (magic.value.empty() || !Crypt::AES_decrypt(_encFnKey, magic.value, recordIv(unikey), plain.value)) {
        OVRE_LOG_ERR("failed to decrypt client fnKey");
        return false;
    }
    // Exactly 32 bytes, or the result is refused.
    if (plain.value.size() != kFnKeySize) {
        OVRE_LOG_ERR("Invalid fnKey");
        return false;
    }
    out.swap(plain.value);
    return true;
}

bool EncInfo::setEncFnKey(const std::string& unikey, const std::string& fnKey)
{
    ScopedSecret magic;
    magic.value = gen_target_magic(unikey);
    std::string encrypted;
    if (magic.value.empty() || !Crypt::AES_encrypt(fnKey, magic.value, recordIv(unikey), encrypted)) {
        OVRE_LOG_ERR("failed to encrypt fnKey");
        return false;
    }
    // _encFnKey is replaced only on success; nothing is written to the key file here.
    _encFnKey.swap(encrypted);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
