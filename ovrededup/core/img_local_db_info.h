#pragma once
// The identity of one share database inside a version: its kind and its share.

#include <cstdint>

#include "backup/share_info.h"

struct IMG_LOCAL_DB_INFO {
    // 1 share, 2 application configuration, 3 application share.
    int32_t type = 0;
    OVRE::Backup::ShareInfo share;

    // Kind and share name, byte for byte; nothing else of the share counts.
    bool operator!=(const IMG_LOCAL_DB_INFO& other) const
    {
        return type != other.type || share.getName() != other.share.getName();
    }
};
