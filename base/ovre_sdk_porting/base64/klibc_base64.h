#pragma once
// The porting layer's Base64, standard alphabet ("+" and "/"), "=" padding.
// Results are 1 for success and 0 for failure; failures of KLIBCBase64SzEncode
// land in the porting layer's error record (klibc_error.h).

enum {
    KLIBC_ERR_BASE64_NULL_ARG = 0x0D00,
    KLIBC_ERR_BASE64_OUT_TOO_SMALL = 0xFB00,
};

// The whole input on one line plus the zero byte; the output must hold it.
int KLIBCBase64SzEncode(const void* input, unsigned long length, char* output, unsigned long outputSize);

// Encodes as much as fits with the zero byte (result 1 even when cut short);
// with stopAtZero set, stops at a group whose first input byte is 0.
int KLIBCBase64SzEncodeFull(const void* input, int length, char* output, unsigned long outputSize,
                            int stopAtZero);

// Encode into a static buffer of 3072 bytes (one per thread) and return it;
// the next call on the thread overwrites it, and input beyond 2301 bytes is cut.
const char* KLIBCBase64SzEncodeBuf(const void* input, int length, int stopAtZero);
const char* KLIBCBase64SzEncodeBuffer(const void* input, int length);
const char* KLIBCBase64SzEncodeOneLine(const void* input, int length);

// outputSize holds the capacity on entry and the number of bytes written on return.
int KLIBCBase64Decode(const char* text, unsigned long length, void* output, unsigned long* outputSize);

char KLIBCBase64Table(unsigned value);
