#pragma once
// One selected entry of a restore: where it lives in the version and where it
// goes. Filled by the image file manager, read by the restore session.

#include <list>
#include <string>

#include "ovrededup/core/img_local_db_info.h"

namespace Protocol {

struct DetailPathInfo {
    IMG_LOCAL_DB_INFO db;
    // Destination folder of the application-configuration pseudo-share; empty otherwise.
    std::string appDestination;
    // Path inside the share; "." for the whole share.
    std::string relative_path;
    std::string abs_path;
    // The remote path, with a leading "/".
    std::string remotePath;
};

struct RestorePathInfo {
    DetailPathInfo path;
    std::string destination;
    // Name patterns selecting what below the path is restored; "**" for everything.
    std::list<std::string> patterns;
};

}  // namespace Protocol
