#pragma once
// The encryption toolbox of a backup target: AES-256-CBC for chunks and names,
// RSA-2048 and Curve25519 sealed boxes for wrapped keys, SHA-256, the file-name
// and path encryption, the system's Base64 ("_" for 63, so a text never holds
// "/"), and random bytes and strings. Keys, IVs, digests and cipher texts are
// raw bytes in std::string. Every failure is one log line and a false, -1 or
// null result; outputs stay as they were unless said otherwise.

#include <cstdio>
#include <string>

#include "base/ovre_sdk_porting/base64/base64_codec.h"

struct rsa_st;

namespace OVRE {
namespace Backup {

class Crypt {
public:
    static constexpr int AES_KEY_SIZE = 32;
    static constexpr int AES_IV_SIZE = 16;
    static constexpr int SHA256_SIZE = 32;
    static constexpr int ECC_KEY_SIZE = 32;
    static constexpr int ECC_SALT_SIZE = 16;
    static constexpr int ECC_SEAL_OVERHEAD = 48;
    static constexpr int RSA_CIPHER_SIZE = 256;
    static constexpr int RSA_MAX_PLAIN_SIZE = 245;

    // AES-256-CBC with PKCS #7 padding. The raw forms read 32 key and 16 IV
    // bytes; the output must hold AESLength(length) bytes. They return the
    // number of bytes written, 0 for a length of 0, -1 on any failure (a wrong
    // key usually shows as a padding failure on decryption).
    static int AES_encrypt(const char* input, int length, const char* key, const char* iv, char* output);
    static int AES_decrypt(const char* input, int length, const char* key, const char* iv, char* output);
    static bool AES_encrypt(const std::string& input, const std::string& key, const std::string& iv,
                            std::string& output);
    static bool AES_decrypt(const std::string& input, const std::string& key, const std::string& iv,
                            std::string& output);
    static int AESLength(int length);

    // RSA-2048, PKCS #1 v1.5 padding. Public keys are PEM SubjectPublicKeyInfo,
    // private keys unencrypted PEM (PKCS #1 or PKCS #8). An object from
    // createRSA belongs to the caller, who releases it with freeRSA.
    static bool genRSAKeyPair(std::string& publicKey, std::string& privateKey);
    static rsa_st* createRSA(const std::string& pem, bool isPublic);
    static rsa_st* createRSA(FILE* file, bool isPublic);
    static void freeRSA(rsa_st* rsa);
    // 1 to 245 bytes in, exactly 256 bytes out.
    static bool RSA_encrypt(const std::string& plain, rsa_st* publicKey, std::string& out);
    // Exactly 256 bytes in.
    static bool RSA_decrypt(const std::string& cipher, rsa_st* privateKey, std::string& out);

    // Curve25519 key pair from a password: Argon2i (v1.3, 4 passes, 16 MiB) of
    // the password and the 16-byte salt gives the seed of the pair.
    static bool genECCKeyPair(const std::string& password, const unsigned char salt[ECC_SALT_SIZE],
                              unsigned char publicKey[ECC_KEY_SIZE], unsigned char secretKey[ECC_KEY_SIZE]);
    // Sealed boxes: out is 48 bytes longer (encryption) or shorter (decryption).
    static bool ECCEncrypt(const std::string& plain, const std::string& publicKey, std::string& out);
    static bool ECCDecrypt(const std::string& cipher, const std::string& publicKey,
                           const std::string& secretKey, std::string& out);
    static bool deriveECCPublicKey(const std::string& secretKey, std::string& publicKey);

    static bool SHA256(const std::string& input, std::string& out);

    // OpenSSL 3 picks hardware AES through its providers by itself; kept for
    // the callers that set it up before a restore. Always true.
    static bool enableEncryptionHW();

    // Bytes from /dev/urandom.
    static bool getRandByte(unsigned long count, char* buffer);
    static bool getRandByte(unsigned long count, std::string& out);
    // count characters of char_set, drawn without bias from /dev/urandom.
    static bool getRandString(unsigned long count, std::string& out);

    // A name becomes the Base64 text of its AES-256-CBC encryption; the IV is
    // the same for every name of a target, so equal names give equal texts.
    // The cipher buffer needs name size + 16 bytes, the text buffer
    // base64Length(name size + 16); a null buffer is taken for the call.
    static bool encryptFileName(const std::string& key, const std::string& iv, std::string& name,
                                char* cipherBuffer, unsigned long cipherSize, char* textBuffer,
                                unsigned long textSize);
    static bool encryptFileName(const std::string& key, const std::string& iv, std::string& name);
    // Both buffers need the text's length; a null buffer is taken for the call.
    static bool decryptFileName(const std::string& key, const std::string& iv, std::string& name,
                                char* decodedBuffer, unsigned long decodedSize, char* plainBuffer,
                                unsigned long plainSize);
    static bool decryptFileName(const std::string& key, const std::string& iv, std::string& name);
    // Every component of a relative path on its own.
    static bool encryptFilePath(const std::string& key, const std::string& iv, std::string& path);
    static bool decryptFilePath(const std::string& key, const std::string& iv, std::string& path);

    // The text of length bytes, its zero byte and one spare byte.
    static int base64Length(int length);
    // Zero-terminated text; false when the output cannot hold all of it.
    static bool base64EncodeBuf(const unsigned char* input, unsigned long length, char* output,
                                unsigned long outputSize);
    // outputSize holds the capacity on entry and the bytes written on return;
    // true only when the whole text decoded.
    static bool base64DecodeBuf(const char* text, unsigned long length, char* output,
                                unsigned long* outputSize);
    static bool base64Encode(const std::string& input, std::string& out);
    static bool base64Decode(const std::string& text, std::string& out);

    static const char char_set[63];
    static const Base64Codec::DecodeTable b64;
};

}  // namespace Backup
}  // namespace OVRE
