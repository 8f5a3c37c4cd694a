#pragma once
// The name id of a version-list row in its two generations: the 16-byte MD5 of
// the path, and the 20-byte form led by four bytes of the folder's digest.

#include <string>

class ImgNameId {
public:
    void clear()
    {
        _id.clear();
        _idV2.clear();
    }
    bool isValid() const { return !_id.empty() && !_idV2.empty(); }

private:
    std::string _id;
    std::string _idV2;
};
