#pragma once
// The porting layer's text scrambler. It hides option texts from a casual
// look in configuration files; it uses no key and is no encryption. The
// stored form of a text is the standard Base64 of its scrambled bytes.
// Failures land in the porting layer's error record (klibc_error.h).

#include <cstddef>

enum {
    KLIBC_ERR_CRYPT_OUT_TOO_SMALL = 0x100,
    KLIBC_ERR_CRYPT_NO_MEMORY = 0x200,
    KLIBC_ERR_CRYPT_BAD_BASE64 = 0x4000,
};

// Writes the zero-terminated stored form of a zero-terminated text; the
// output needs 4 * ((n + 2) / 3) + 1 bytes. Returns output, NULL on failure.
char* KLIBCCryptSzEncrypt(const char* plain, char* output, size_t outputSize);
// Writes the zero-terminated clear text of a stored form of length len; the
// output needs len / 4 * 3 + 1 bytes. Returns output, NULL on failure.
char* KLIBCCryptSzDecrypt(const char* stored, char* output, size_t outputSize);

// Scrambles sourceLength bytes into destination (which may be the source
// itself): the whole destination is zeroed first and *destinationSize becomes
// sourceLength. The scrambler is its own inverse. 0 on success, -1 on failure.
int KLIBCCryptBufCrypt(const void* source, size_t sourceLength, void* destination, size_t* destinationSize);
int KLIBCCryptBufEncrypt(const void* source, size_t sourceLength, void* destination, size_t* destinationSize);
int KLIBCCryptBufDecrypt(const void* source, size_t sourceLength, void* destination, size_t* destinationSize);

// Rebuilds the calling thread's scrambler tables from the fixed seed.
void OVREICryptInit();
