/*
 * Converts between raw byte strings and lowercase hex text so known-answer vectors can be written
 * as readable hex. fromHex rejects an odd length and parses each two-character pair in base 16.
 */
#pragma once
// Hex text and raw bytes, for known-answer vectors.

#include <stdexcept>
#include <string>

namespace TestHex {

inline std::string toHex(const std::string& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

inline std::string fromHex(const std::string& hex)
{
    if (hex.size() % 2 != 0) {
        throw std::invalid_argument("odd hex length");
    }
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

}  // namespace TestHex
