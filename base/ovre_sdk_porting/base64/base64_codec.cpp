/*
 * Shared Base64 engine behind the porting layer's wrappers. encode turns each group of up to three
 * bytes into four characters of the given alphabet and pads a short last group with "=". decode
 * reverses this through a table from makeDecodeTable. Both stay within caller buffers of explicit
 * size, and neither writes a terminating zero.
 */
#include "base/ovre_sdk_porting/base64/base64_codec.h"

namespace OVRE {
namespace Base64Codec {

size_t encode(const unsigned char* in, size_t length, char* out, size_t outSize, const char* alphabet,
              bool stopAtZero)
{
    size_t written = 0;
    for (size_t pos = 0; pos < length; pos += 3) {
        // Each group needs four characters plus one byte kept back for the zero. With outSize 9,
        // two groups fit (4 + 4 > 8 is false) and a third does not.
        if (outSize == 0 || written + 4 > outSize - 1) {
            break;
        }
        if (stopAtZero && in[pos] == 0) {
            break;
        }
        const size_t left = length - pos;
        const unsigned b0 = in[pos];
        const unsigned b1 = left > 1 ? in[pos + 1] : 0;
        const unsigned b2 = left > 2 ? in[pos + 2] : 0;
        out[written++] = alphabet[b0 >> 2];
        out[written++] = alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out[written++] = left > 1 ? alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        out[written++] = left > 2 ? alphabet[b2 & 0x3F] : '=';
    }
    return written;
}

bool decode(const char* text, size_t length, unsigned char* out, size_t* size, const DecodeTable& table)
{
    const size_t capacity = *size;
    size_t written = 0;
    size_t pos = 0;
    auto value = [&](size_t at) { return table[static_cast<unsigned char>(text[at])]; };
    auto put = [&](unsigned byte) {
        if (written >= capacity) {
            return false;
        }
        out[written++] = static_cast<unsigned char>(byte);
        return true;
    };

    while (pos < length) {
        const size_t left = length - pos;
        const bool lastGroup = left == 4;
        // Two characters are the fewest that yield a byte. A lone trailing character stops the
        // loop without advancing pos, so the result is false.
        if (left < 2 || value(pos) == kInvalid || value(pos + 1) == kInvalid) {
            break;
        }
        const unsigned v0 = value(pos), v1 = value(pos + 1);
        // The first byte is stored before the third character is read, so text cut after two
        // characters still leaves one byte in out.
        if (!put((v0 << 2) | (v1 >> 4)) || left < 3) {
            break;
        }
        if (text[pos + 2] == '=') {
            // Padding is accepted only in the last four characters. An "=" earlier, or "="
            // followed by a non-pad character, stops the loop with pos short of length.
            if (lastGroup && text[pos + 3] == '=') {
                pos += 4;
            }
            break;
        }
        const unsigned v2 = value(pos + 2);
        if (v2 == kInvalid || !put(((v1 & 0x0F) << 4) | (v2 >> 2)) || left < 4) {
            break;
        }
        if (text[pos + 3] == '=') {
            if (lastGroup) {
                pos += 4;
            }
            break;
        }
        const unsigned v3 = value(pos + 3);
        if (v3 == kInvalid || !put(((v2 & 0x03) << 6) | v3)) {
            break;
        }
        pos += 4;
    }
    *size = written;
    // Success means every character was consumed; *size reports the bytes written either way.
    return pos == length;
}

}  // namespace Base64Codec
}  // namespace OVRE
