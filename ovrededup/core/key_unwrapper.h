#pragma once
// The private key of an encrypted target, which unwraps the data key and IV
// of each version as Pool/vkey.db stores them: RSA PKCS #1 v1.5 (256 bytes
// each) or a Curve25519 sealed box (48 bytes longer than the plain text).
//
// A copy takes the wrap type and the keys and parses its own RSA object on
// first use. The destructor wipes the keys.

#include <string>

#include "base/enc_key.h"

struct rsa_st;

class KeyUnwrapper {
public:
    KeyUnwrapper() = default;
    KeyUnwrapper(const KeyUnwrapper& other);
    KeyUnwrapper& operator=(const KeyUnwrapper& other);
    ~KeyUnwrapper();

    // RSA: the PEM text of the private key; ECC: the 32-byte secret key, whose
    // public key is derived here. False for any other wrap type. The type and
    // key are kept either way.
    bool init(OVRE::Backup::KeyWrapType wrapType, const std::string& privateKey);
    bool unwrap(const std::string& wrapped, std::string& out);

    OVRE::Backup::KeyWrapType getKeyWrapType() const { return wrapType_; }
    bool hasPrivateKey() const { return !privateKey_.empty(); }

private:
    // Parses the private key once for every RSA unwrap that follows.
    bool _initRSA();
    void release();

    OVRE::Backup::KeyWrapType wrapType_ = OVRE::Backup::KEY_WRAP_RSA;
    std::string privateKey_;
    std::string publicKey_;  // ECC only
    rsa_st* rsa_ = nullptr;
};
