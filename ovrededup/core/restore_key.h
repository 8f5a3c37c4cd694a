#pragma once
// The keys of an encrypted target that a restore carries: the file-name key
// and IV, the data key and IV of each version unwrapped so far, and the legacy
// IV of versions whose stored key has none. A value: copies are deep.

#include <map>
#include <string>

#include "ovrededup/core/vkey_pair.h"

class RestoreKey {
public:
    std::string fileNameKey;
    std::string fileNameIv;
    std::map<int, VKeyPair> versionKeys;
    std::string legacyIv;
};
