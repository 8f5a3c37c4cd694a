#pragma once
// The plain records a restore passes between the image, the server helper and
// the controllers: the full entry record, the share database identity, and the
// three writer callbacks through which the data step opens, writes and closes
// a restored file.

#include <functional>
#include <string>

#include "ovrededup/core/img_local_db_info.h"
#include "ovrededup/filelist/file_info.h"
#include "ovrededup/restore/client_restore.h"

namespace Protocol {

struct tr1_restore_callback {
    // (destination, overwrite option, entry, skipped, do not traverse)
    std::function<bool(const std::string&, IMG_OVERWRITE_OPT, const FILE_INFO&, bool&, bool&)> open;
    // (sparse, data, length)
    std::function<bool(bool, const char*, unsigned int)> write;
    // (commit, entry, dropped)
    std::function<bool(bool, const FILE_INFO&, bool&)> close;

    tr1_restore_callback() = default;
    tr1_restore_callback(const tr1_restore_callback& other) = default;
    tr1_restore_callback& operator=(const tr1_restore_callback& other) = default;
};

}  // namespace Protocol
