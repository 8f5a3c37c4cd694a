#pragma once
// One version's wrapped data key as a restore read hands it out beside the
// chunks that need it: the version id and the key pair as Pool/vkey.db keeps
// it (still wrapped); the reader unwraps key and IV.

#include <string>

#include "ovrededup/core/vkey_pair.h"

struct RSA_ENC_VKEY {
    int versionId = 0;
    std::string key;
    std::string iv;
    std::string extra;  // carried along, read by nobody

    RSA_ENC_VKEY() = default;
    RSA_ENC_VKEY(int id, const VKeyPair& pair) : versionId(id), key(pair.key), iv(pair.iv), extra(pair.extra) {}
};
