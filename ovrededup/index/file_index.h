#pragma once
// The record file of the image engine: one index, a single file or a folder of
// part files, that starts with a 64-byte header.

#include <string>

template <typename KeyT>
class FileIndex {
public:
    // The file that holds the header: part 0 of a folder index, else the index itself.
    static std::string getHeaderPath(const std::string& indexPath, bool subIndexed);
};

extern template class FileIndex<std::string>;
