/*
 * Orders, compares and serializes the guard's file keys. operator< sorts by type, then idx, then
 * name, and operator== compares the same three fields, so equal keys never order either way.
 * fromString reads the "<type|idx|name>" text that toString writes.
 */
#include "ovrededup/guard/file_key.h"

#include "ovrededup/core/convert.h"

namespace ImgGuard {

bool FileKey::operator<(const FileKey& other) const
{
    if (type != other.type) {
        return type < other.type;
    }
    if (idx != other.idx) {
        return idx < other.idx;
    }
    // std::string compares through char_traits<char>, which orders as unsigned char.
    return name.compare(other.name) < 0;
}

bool FileKey::operator==(const FileKey& other) const
{
    return type == other.type && idx == other.idx && name == other.name;
}

std::string FileKey::toString() const
{
    // Type 3, idx 12, name "a|b" gives "<3|12|a|b>".
    return "<" + IntToStr(static_cast<int>(type)) + "|" + IntToStr(idx) + "|" + name + ">";
}

bool FileKey::fromString(const std::string& text)
{
    if (text.size() < 2 || text.front() != '<' || text.back() != '>') {
        return false;
    }
    // Only the first two bars split the text, so "<3|12|a|b>" reads back with name "a|b".
    // "<3|12|>" gives an empty name.
    const std::string::size_type first = text.find('|');
    if (first == std::string::npos) {
        return false;
    }
    const std::string::size_type second = text.find('|', first + 1);
    if (second == std::string::npos || second >= text.size() - 1) {
        return false;
    }
    type = static_cast<FileType>(StrToInt(text.substr(1, first - 1)));
    idx = StrToInt64(text.substr(first + 1, second - first - 1));
    name = text.substr(second + 1, text.size() - second - 2);
    return true;
}

}  // namespace ImgGuard
