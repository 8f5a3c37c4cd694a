#pragma once
// Conversions of the image engine between numbers, texts and byte strings.

#include <string>

std::string IntToStr(int value);
std::string IntToStr(long value);
std::string IntToStr(long long value);
std::string IntToStr(unsigned long long value);
// 8 bytes, big-endian.
std::string Int64ToBytes(long long value);
// Leading blanks, then digits up to the first non-digit; 0 without digits.
// Values beyond the type's range saturate.
int StrToInt(const std::string& text);
long long StrToInt64(const std::string& text);
// Low nibble first: 0x1A gives "a1".
void BlobToHex(const std::string& in, std::string& out);
// High nibble first: 0x1A gives "1a".
void StrToHex(const std::string& in, std::string& out);
// Reads 8 big-endian bytes at any address.
bool memoryAlignBe64toh(const long long* p, long long& out);
// 0 when text ends with suffix; -1 for null or a text shorter than the suffix.
int StrTailCmp(const char* text, const char* suffix);
