#pragma once
// The key derivations of an encrypted target, the key-file paths and the
// whole-file reader they share. Every key of the scheme is tied to the target's
// unique key ("unikey") and to the salts of enc_salt.h; "‖" below joins bytes.
//
//   file-name key   SHA-256(private key ‖ unikey), IV gen_iv(unikey, FnKeyIV salt)
//   password key    SHA-256(PasswdKey salt ‖ password); digest "shpw" = its SHA-256
//   "enfn", "enpv"  AES-256-CBC under gen_target_magic(unikey) or the password
//                   key, IV gen_iv(unikey, EncryptKeyIV salt)
//   version keys    wrapped with the target's key pair; older rows lack their own
//                   IV and use legacyGenVKeyIV(unikey)
//
// Keys, IVs and digests are raw bytes in std::string.

#include <string>

namespace OVRE {
namespace Backup {

enum KeyWrapType : int {
    KEY_WRAP_RSA = 0,  // an RSA-2048 key pair; the private key is stored encrypted
    KEY_WRAP_ECC = 1,  // a Curve25519 key pair derived from the password each time
};

// Overwrites the bytes before they are released; for buffers that held a
// password or a plain key.
void wipeSecret(std::string& secret);

// Holds a secret for a scope and wipes it when the scope ends.
class ScopedSecret {
public:
    ScopedSecret() = default;
    ~ScopedSecret() { wipeSecret(value); }
    ScopedSecret(const ScopedSecret&) = delete;
    ScopedSecret& operator=(const ScopedSecret&) = delete;

    std::string value;
};

// folder/"encKeys" and folder/"public.pem"; empty for an empty folder.
std::string getEncKeyPath(const std::string& folder);
std::string getPubKeyPath(const std::string& folder);

// out = the whole file, at most 1000000 bytes. On failure one log line, the
// last error set (the local file codes of errno, 6 too large, 1 no memory) and
// out untouched.
bool read_file(const std::string& path, std::string& out);
// The same, refusing a symbolic link as the last component: for the files of
// the client key cache and the sessions, which hold key material.
bool read_file_nofollow(const std::string& path, std::string& out);

// MD5(a ‖ b), 16 bytes.
std::string gen_iv(const std::string& a, const std::string& b);
// SHA-256(TargetMagic salt ‖ unikey); empty on failure.
std::string gen_target_magic(const std::string& unikey);
// SHA-256(PasswdKey salt ‖ password); empty on failure.
std::string gen_passwd_key(const std::string& password);
// SHA-256 of the password key; empty on failure.
std::string gen_sha_passwd(const std::string& password);
bool genShaPasswd(const std::string& password, std::string& out);
bool genShaPrivate(const std::string& privateKey, std::string& out);
bool genFileNameKey(const std::string& unikey, const std::string& privateKey, std::string& out);
bool genFileNameKeyIV(const std::string& unikey, std::string& out);
bool legacyGenVKeyIV(const std::string& unikey, std::string& out);
// A fresh random version key (32 bytes) and IV (16 bytes).
bool genRandVKeyAndIV(std::string& key, std::string& iv);
// iv = MD5(a ‖ c), key = SHA-256(b ‖ a).
bool getParamKeyIV(const std::string& a, const std::string& b, const std::string& c, std::string& key,
                   std::string& iv);
// out = MD5(a ‖ VKeyChecksum salt ‖ b); always true.
bool getVkeyChecksum(const std::string& a, const std::string& b, std::string& out);
// The key, IV and check of a cached version key (decimal version, no leading zeros).
std::string gen_suspend_version_key(const std::string& unikey, int version);
std::string gen_suspend_version_iv(const std::string& unikey, int version);
std::string get_suspend_version_md5(const std::string& unikey, int version, const std::string& key,
                                    const std::string& iv);

}  // namespace Backup
}  // namespace OVRE
