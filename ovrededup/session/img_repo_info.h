#pragma once
// Where an image repository lives: its kind and its path. Only an absolute
// folder and a cloud cache folder can be reached by this system.

#include <cstdint>
#include <string>

#include "backup/repository.h"

namespace Protocol {

class ImgRepoInfo {
public:
    enum Kind : int32_t {
        KIND_UNKNOWN = 0,
        KIND_SHARE = 1,
        KIND_VOLUME = 2,
        KIND_ABS_PATH = 3,
        KIND_CLOUD_CACHE = 4,
    };

    int32_t kind = KIND_UNKNOWN;
    std::string path;

    // From the repository's options, first found wins: a non-empty
    // "cloud_cache" (kind 4), "remote_abs_path" even when empty (kind 3), a
    // non-empty "remote_share" (kind 1), a non-empty "remote_volume" (kind 2,
    // its "@img_bkp_repo" folder). False, kind 0 and no path when none is set.
    bool setValue(const OVRE::Backup::Repository& repo);

    // The path for kinds 3 and 4; empty, with a log line, for the others.
    std::string getPath() const;

    // The repository's "remote_abs_path" as text; empty when missing.
    static std::string getPath(const OVRE::Backup::Repository& repo);
    // As setValue, except that an empty "remote_abs_path" does not stop the search.
    static std::string getId(const OVRE::Backup::Repository& repo);
};

}  // namespace Protocol
