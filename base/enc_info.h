#pragma once
// The key material of an encrypted target, loaded from its key file "encKeys"
// and public-key file "public.pem": the check of a password or a private key,
// and the recovery of the private key from the password.
//
// Key file (integers big-endian):
//   offset  size  field
//   0       3     magic "ekh"
//   3       3     kind: "cli" the client copy, "tar" the target copy
//   6       2     format version, 1 or 2
//   8       1     key wrap type, 0 RSA or 1 ECC
//   9       7     reserved
//   16      ...   records: 4-byte tag, 4-byte length L, L bytes of value
//
// Records, each at exactly its place; bytes after the last one are ignored:
//   "cli" RSA  enfn shpw shpv      "tar" RSA  shpw shpv enpv
//   "cli" ECC  enfn                "tar" ECC  none
// enfn: the file-name key, encrypted (48 bytes); shpw: the password digest;
// shpv: SHA-256 of the private key's PEM text; enpv: the PEM text, encrypted
// under the password key.
//
// public.pem: RSA, the PEM text of the public key; ECC, the 32 raw bytes of
// the Curve25519 public key.

#include <cstdint>
#include <string>

#include "base/enc_key.h"

namespace OVRE {
namespace Backup {

static const std::string ENC_KEY_HEADER_MAGIC = "ekh";
static const std::string ENC_KEY_KIND_CLIENT = "cli";
static const std::string ENC_KEY_KIND_TARGET = "tar";
constexpr uint16_t ENC_KEY_CURRENT_VERSION = 2;

class EncInfo {
public:
    // The client copy: folder/encKeys of kind "cli" and folder/public.pem.
    bool loadFromClient(const std::string& folder);
    // A target copy of kind "tar" and the given public key.
    bool loadFromTarget(const std::string& keyPath, const std::string& publicPath);
    bool loadFromTarget(const std::string& folder);

    // 1 right, 0 wrong (last error 1400), -1 no check was possible.
    int verifyPasswd(const std::string& unikey, const std::string& password) const;
    int verifyPrivate(const std::string& privateKey) const;
    // RSA: the PEM text; ECC: the 32-byte secret key. Not verified here: check
    // the password with verifyPasswd first.
    bool decryptPrivateKey(const std::string& unikey, const std::string& password, std::string& out) const;
    // The 32-byte file-name key of a client copy.
    bool decryptFnKey(const std::string& unikey, std::string& out) const;
    bool setEncFnKey(const std::string& unikey, const std::string& fnKey);

    KeyWrapType getKeyWrapType() const { return _keyWrapType; }
    const std::string& getPublicKey() const { return _publicKey; }

private:
    bool load(const std::string& keyPath, const std::string& publicPath, const std::string& wantedKind);

    KeyWrapType _keyWrapType = KEY_WRAP_RSA;
    std::string _publicKey;
    std::string _encFnKey;
    std::string _shaPasswd;
    std::string _shaPrivate;
    std::string _encPrivate;
};

}  // namespace Backup
}  // namespace OVRE
