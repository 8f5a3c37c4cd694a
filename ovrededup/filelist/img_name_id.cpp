#include "ovrededup/filelist/img_name_id.h"

#include "ovrededup/core/img_error_code.h"

namespace {

const int kV1Length = 16;
const int kV2Length = 20;
const std::string strEmpty;

}  // namespace

const char* ImgNameId::c_str(ImgNameIdVersion v) const
{
    switch (v) {
    case NAME_ID_V1:
        return _id.c_str();
    case NAME_ID_V2:
        return _idV2.c_str();
    }
    return nullptr;
}

int ImgNameId::length(ImgNameIdVersion v) const
{
    switch (v) {
    case NAME_ID_V1:
        return static_cast<int>(_id.size());
    case NAME_ID_V2:
        return static_cast<int>(_idV2.size());
    }
    return -1;
}

const std::string& ImgNameId::getString(ImgNameIdVersion v) const
{
    switch (v) {
    case NAME_ID_V1:
        return _id;
    case NAME_ID_V2:
        return _idV2;
    }
    return strEmpty;
}

int ImgNameId::saveId(const char* bytes, int len)
{
    if (bytes == nullptr || len != kV2Length) {
        IMGERR(0, "Error: invalid name-id size for (%d)", len);
        return -1;
    }
    _idV2.assign(bytes, kV2Length);
    _id.assign(bytes + (kV2Length - kV1Length), kV1Length);
    return 0;
}
