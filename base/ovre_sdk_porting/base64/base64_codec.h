#pragma once
// One Base64 coder for both alphabets of the system: the standard one of the
// porting layer and the backup library's own, which writes "_" for 63 so that
// an encoded name can stand as a path component. Internal to base/.

#include <array>
#include <cstddef>

namespace OVRE {
namespace Base64Codec {

constexpr unsigned char kInvalid = 0xFF;

using DecodeTable = std::array<unsigned char, 256>;

// Every byte outside the 64 characters maps to kInvalid; "=" is no character.
constexpr DecodeTable makeDecodeTable(const char* alphabet)
{
    DecodeTable table{};
    for (unsigned char& entry : table) {
        entry = kInvalid;
    }
    for (unsigned value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(alphabet[value])] = static_cast<unsigned char>(value);
    }
    return table;
}

// Length of the text of n bytes, padding included, without the zero byte.
constexpr size_t encodedLength(size_t n)
{
    return (n + 2) / 3 * 4;
}

// Encodes whole groups into out (which the caller has zero-filled) while a group
// of four characters still leaves room for the terminating zero byte; with
// stopAtZero, also stops at a group whose first byte is 0. Returns the number
// of characters written.
size_t encode(const unsigned char* in, size_t length, char* out, size_t outSize, const char* alphabet,
              bool stopAtZero);

// Decodes groups of four characters into out while they fit its capacity
// (*size on entry). Stops at a character outside the table, at a group cut
// short, at a misplaced "=" and at a full output. *size becomes the number of
// bytes written; true only when the whole text was consumed.
bool decode(const char* text, size_t length, unsigned char* out, size_t* size, const DecodeTable& table);

}  // namespace Base64Codec
}  // namespace OVRE
