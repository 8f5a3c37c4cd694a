// File-name and path encryption and the system's Base64 ("_" for 63).

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/crypt.h"
#include "base/logging.h"
#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {

namespace {

// Standard Base64 letters and digits with "+" for 62 and "_" for 63; the encoder and the decode
// table below both use it, so texts made here decode only with this table.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+_";

// Names are short; this keeps every length below the int range of the raw AES forms.
constexpr size_t kMaxNameSize = static_cast<size_t>(INT_MAX) / 2;

// The same check as in crypt_aes.cpp, repeated because that one is file-local.
bool validKeyAndIv(const std::string& key, const std::string& iv)
{
    return key.size() == static_cast<size_t>(Crypt::AES_KEY_SIZE) &&
           iv.size() == static_cast<size_t>(Crypt::AES_IV_SIZE);
}

// A caller's buffer, or one taken for the call when the caller gave none.
class WorkBuffer {
public:
    // A given buffer is used with the size the caller stated, which may be too small; callers
    // compare size() with what they need. A taken buffer has exactly the needed size, at least one
    // byte, and size 0 when allocation fails, so that same comparison reports the failure.
    WorkBuffer(char* given, unsigned long givenSize, unsigned long needed)
    {
        if (given) {
            data_ = given;
            size_ = givenSize;
        } else {
            owned_.reset(new (std::nothrow) char[needed > 0 ? needed : 1]);
            data_ = owned_.get();
            size_ = owned_ ? needed : 0;
        }
    }
    char* data() const { return data_; }
    unsigned long size() const { return size_; }

private:
    std::unique_ptr<char[]> owned_;
    char* data_ = nullptr;
    unsigned long size_ = 0;
};

using NameCoder = bool (*)(const std::string&, const std::string&, std::string&);

// Each component is coded in place, and path is rewritten only after all of them succeed, so a
// failure part way leaves path unchanged.
bool codePath(NameCoder coder, const std::string& key, const std::string& iv, std::string& path)
{
    std::vector<std::string> parts;
    if (!Path::split(path, parts)) {
        OVRE_LOG_ERR("failed to split [%s]", path.c_str());
        return false;
    }
    for (std::string& part : parts) {
        if (!coder(key, iv, part)) {
            return false;
        }
    }
    path = Path::join(parts);
    return true;
}

}  // namespace

// 62 characters and the terminating zero; getRandString draws from the 62.
const char Crypt::char_set[63] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Built once at start-up from kAlphabet; base64DecodeBuf reads it.
const Base64Codec::DecodeTable Crypt::b64 = Base64Codec::makeDecodeTable(kAlphabet);

bool Crypt::encryptFileName(const std::string& key, const std::string& iv, std::string& name,
                            char* cipherBuffer, unsigned long cipherSize, char* textBuffer,
                            unsigned long textSize)
{
    // The size cap keeps nameSize and every length derived from it inside int.
    if (!validKeyAndIv(key, iv) || name.size() > kMaxNameSize) {
        OVRE_LOG_ERR("Invalid arguments [%d] [%d]", static_cast<int>(key.size()), static_cast<int>(iv.size()));
        return false;
    }
    const int nameSize = static_cast<int>(name.size());
    // Example: a 10-byte name needs 26 cipher bytes and base64Length(26) = 38 text bytes, though
    // its cipher text is a single 16-byte block.
    const unsigned long cipherNeeded = static_cast<unsigned long>(AESLength(nameSize));
    const unsigned long textNeeded = static_cast<unsigned long>(base64Length(AESLength(nameSize)));
    WorkBuffer cipher(cipherBuffer, cipherSize, cipherNeeded);
    if (cipher.size() < cipherNeeded) {
        OVRE_LOG_ERR("Given buffer is not enough for encryption. %llu > %llu",
                     static_cast<unsigned long long>(cipherNeeded), static_cast<unsigned long long>(cipher.size()));
        return false;
    }
    WorkBuffer text(textBuffer, textSize, textNeeded);
    if (text.size() < textNeeded) {
        OVRE_LOG_ERR("Given buffer is not enough for base64 encoding.");
        return false;
    }
    // An empty name gives 0 cipher bytes and then an empty text, so it stays empty.
    const int cipherLength = AES_encrypt(name.data(), nameSize, key.data(), iv.data(), cipher.data());
    if (cipherLength < 0) {
        OVRE_LOG_ERR("failed to do AES encryption.");
        return false;
    }
    if (!base64EncodeBuf(reinterpret_cast<const unsigned char*>(cipher.data()),
                         static_cast<unsigned long>(cipherLength), text.data(), text.size())) {
        OVRE_LOG_ERR("failed to do Base64 Encoding.");
        return false;
    }
    // Read as a zero-terminated string; base64EncodeBuf zero-fills the whole buffer first.
    name.assign(text.data());
    return true;
}

bool Crypt::encryptFileName(const std::string& key, const std::string& iv, std::string& name)
{
    return encryptFileName(key, iv, name, nullptr, 0, nullptr, 0);
}

bool Crypt::decryptFileName(const std::string& key, const std::string& iv, std::string& name,
                            char* decodedBuffer, unsigned long decodedSize, char* plainBuffer,
                            unsigned long plainSize)
{
    if (!validKeyAndIv(key, iv) || name.size() > kMaxNameSize) {
        OVRE_LOG_ERR("Invalid arguments");
        return false;
    }
    const unsigned long textLength = static_cast<unsigned long>(name.size());
    // Decoded bytes never outnumber text characters, so the text length is enough room.
    WorkBuffer decoded(decodedBuffer, decodedSize, textLength);
    if (decoded.size() < textLength) {
        OVRE_LOG_ERR("Given buffer is not enough for base64 decoding. %llu > %llu",
                     static_cast<unsigned long long>(textLength), static_cast<unsigned long long>(decoded.size()));
        return false;
    }
    // A taken buffer gets 16 bytes beyond the text length, but a given one only needs the text
    // length, for the reason given below.
    WorkBuffer plain(plainBuffer, plainSize, textLength + AES_IV_SIZE);
    if (plain.size() < textLength) {
        OVRE_LOG_ERR("Given buffer is not enough for decryption.");
        return false;
    }
    unsigned long decodedLength = decoded.size();
    // decodedLength goes in as the capacity and comes back as the decoded byte count that
    // AES_decrypt then reads.
    if (!base64DecodeBuf(name.data(), textLength, decoded.data(), &decodedLength)) {
        OVRE_LOG_ERR("failed to do Base64 Decoding.");
        return false;
    }
    // The plain text is never longer than the cipher text, which is shorter
    // than the Base64 text that the plain buffer was checked against.
    const int plainLength =
        AES_decrypt(decoded.data(), static_cast<int>(decodedLength), key.data(), iv.data(), plain.data());
    if (plainLength < 0) {
        OVRE_LOG_ERR("failed to do AES Decryption.");
        return false;
    }
    name.assign(plain.data(), static_cast<size_t>(plainLength));
    return true;
}

bool Crypt::decryptFileName(const std::string& key, const std::string& iv, std::string& name)
{
    return decryptFileName(key, iv, name, nullptr, 0, nullptr, 0);
}

bool Crypt::encryptFilePath(const std::string& key, const std::string& iv, std::string& path)
{
    // The lambdas select the three-argument overload, which takes its buffers per call, in the
    // plain function-pointer form NameCoder expects.
    return codePath([](const std::string& k, const std::string& i, std::string& n) {
        return encryptFileName(k, i, n);
    }, key, iv, path);
}

bool Crypt::decryptFilePath(const std::string& key, const std::string& iv, std::string& path)
{
    return codePath([](const std::string& k, const std::string& i, std::string& n) {
        return decryptFileName(k, i, n);
    }, key, iv, path);
}

int Crypt::base64Length(int length)
{
    // Four characters per started group of three bytes, plus the zero byte and one spare:
    // base64Length(16) = 6 * 4 + 2 = 26.
    return (length + 2) / 3 * 4 + 2;
}

bool Crypt::base64EncodeBuf(const unsigned char* input, unsigned long length, char* output,
                            unsigned long outputSize)
{
    if (!input || !output) {
        return false;
    }
    // Zeroing the whole buffer first guarantees a terminator after any text shorter than the
    // buffer, and gives an empty string for empty input.
    memset(output, 0, outputSize);
    if (length == 0) {
        return true;
    }
    // A text cut short would be a different text: refuse a buffer that cannot hold it all.
    if (outputSize == 0 || Base64Codec::encodedLength(length) > outputSize - 1) {
        return false;
    }
    Base64Codec::encode(input, length, output, outputSize, kAlphabet, false);
    return true;
}

bool Crypt::base64DecodeBuf(const char* text, unsigned long length, char* output, unsigned long* outputSize)
{
    if (!text || !output || !outputSize) {
        return false;
    }
    size_t size = *outputSize;
    // The decoded count is written back even when decoding fails.
    const bool ok = Base64Codec::decode(text, length, reinterpret_cast<unsigned char*>(output), &size, b64);
    *outputSize = size;
    return ok;
}

bool Crypt::base64Encode(const std::string& input, std::string& out)
{
    // The cap keeps the int cast passed to base64Length from overflowing.
    if (input.size() > kMaxNameSize) {
        OVRE_LOG_ERR("failed to do Base64 Encoding.");
        return false;
    }
    const unsigned long size = static_cast<unsigned long>(base64Length(static_cast<int>(input.size())));
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) {
        OVRE_LOG_ERR("failed to malloc");
        return false;
    }
    if (!base64EncodeBuf(reinterpret_cast<const unsigned char*>(input.data()), input.size(), buffer.get(), size)) {
        OVRE_LOG_ERR("failed to do Base64 Encoding.");
        return false;
    }
    out.assign(buffer.get());
    return true;
}

bool Crypt::base64Decode(const std::string& text, std::string& out)
{
    // Decoded bytes never outnumber text characters; an empty text still gets a one-byte buffer so
    // the allocation is non-null.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[text.size() > 0 ? text.size() : 1]);
    if (!buffer) {
        OVRE_LOG_ERR("failed to malloc");
        return false;
    }
    unsigned long size = text.size();
    if (!base64DecodeBuf(text.data(), text.size(), buffer.get(), &size)) {
        OVRE_LOG_ERR("failed to do Base64 Decoding.");
        return false;
    }
    // size now holds the decoded byte count, so zero bytes inside the result are kept.
    out.assign(buffer.get(), size);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
