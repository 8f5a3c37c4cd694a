#pragma once
// What a version load is told about a target beyond its path: whether the
// target's chunk data is encrypted, and the repository's mirror type.

#include <string>

struct TargetEnc {
    bool dataEnc = false;
    // Carried for the loaders; the restore road hands over empty texts.
    std::string text1;
    std::string text2;
    std::string text3;
};

enum IMG_REPO_MIRROR_TYPE : int {
    IMG_REPO_NOT_MIRROR = 0,  // every repository of this system
    IMG_REPO_MIRROR = 1,
};
