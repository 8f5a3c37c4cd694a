#pragma once
// Where an image repository lives: its kind and its path. Only an absolute
// folder and a cloud cache folder can be reached by this system.

#include <cstdint>
#include <string>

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

    // The path for kinds 3 and 4; empty, with a log line, for the others.
    std::string getPath() const;
};

}  // namespace Protocol
