#pragma once
// The identity of one share database inside a version: its kind and its share.
// It lives here because the engine core names share folders from it.

#include <cstdint>

#include "backup/share_info.h"

struct IMG_LOCAL_DB_INFO {
    enum Type : int32_t {
        TYPE_UNKNOWN = 0,
        TYPE_SHARE = 1,
        TYPE_APP_CONFIG = 2,
        TYPE_APP_SHARE = 3,
        TYPE_OTHER = 4,
    };

    int32_t type = TYPE_UNKNOWN;
    OVRE::Backup::ShareInfo share;

    // Differs when the kinds or the share names differ; nothing else counts.
    bool operator!=(const IMG_LOCAL_DB_INFO& other) const
    {
        return type != other.type || share.getName() != other.share.getName();
    }
};
