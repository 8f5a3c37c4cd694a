#pragma once
// The one line that places damage found in an index: the file and the offset.

#include "ovrededup/core/img_error_code.h"

#define IMG_LOG_DAMAGE(path, offset, what)                                                             \
    IMGERR(0, "Error: damaged index %s at offset %lld: %s", (path).c_str(), static_cast<long long>(offset), \
           (what))
