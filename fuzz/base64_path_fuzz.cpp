// Base64 decoding and stored paths of an encrypted target on any text: the
// text is decoded with the system's alphabet and with the standard one into
// buffers of exactly the capacity given (none, too small, just enough), a name
// is decrypted into buffers of exactly the size the caller must give, and the
// text is decrypted as a path with the file-name key of Fuzz::keyedTarget().
// What decodes must encode to a text that decodes to the same bytes.

#include <memory>
#include <string>

#include "base/crypt.h"
#include "base/ovre_sdk_porting/base64/klibc_base64.h"
#include "fuzz_support.h"

namespace {

using OVRE::Backup::Crypt;

// A heap buffer of exactly n bytes, so that a write past it is caught.
std::unique_ptr<char[]> exactBuffer(unsigned long n)
{
    return std::unique_ptr<char[]>(new char[n > 0 ? n : 1]);
}

void decodeInto(const std::string& text, unsigned long capacity)
{
    std::unique_ptr<char[]> out = exactBuffer(capacity);
    unsigned long size = capacity;
    Crypt::base64DecodeBuf(text.data(), text.size(), out.get(), &size);
    if (size > capacity) {
        Fuzz::fail("a decode reports more bytes than its buffer holds");
    }
    size = capacity;
    KLIBCBase64Decode(text.data(), text.size(), out.get(), &size);
    if (size > capacity) {
        Fuzz::fail("a standard decode reports more bytes than its buffer holds");
    }
}

void decodeAndBack(const std::string& text)
{
    std::string bytes;
    if (!Crypt::base64Decode(text, bytes)) {
        return;
    }
    std::string encoded;
    std::string again;
    if (!Crypt::base64Encode(bytes, encoded) || !Crypt::base64Decode(encoded, again) || again != bytes) {
        Fuzz::fail("decoded bytes do not come back through their own text");
    }
}

void decryptName(const std::string& name)
{
    const TestSupport::TargetKeys& keys = Fuzz::keyedTargetKeys();
    const unsigned long n = name.size();
    std::unique_ptr<char[]> decoded = exactBuffer(n);
    std::unique_ptr<char[]> plain = exactBuffer(n);
    std::string text = name;
    Crypt::decryptFileName(keys.fileNameKey, keys.fileNameIv, text, decoded.get(), n, plain.get(), n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::quietLogs();
    Fuzz::keyedTargetKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (unsigned long capacity :
         {0UL, 1UL, static_cast<unsigned long>(size / 2), size * 3 / 4, static_cast<unsigned long>(size)}) {
        decodeInto(text, capacity);
    }
    decodeAndBack(text);
    decryptName(text);
    const TestSupport::TargetKeys& keys = Fuzz::keyedTargetKeys();
    std::string path = text;
    Crypt::decryptFilePath(keys.fileNameKey, keys.fileNameIv, path);
    return 0;
}
