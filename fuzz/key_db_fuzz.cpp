// The key database on any bytes: Pool/vkey.db holds the input, the reader
// opens it read-only, probes its schema, and hands out each version's wrapped
// key; a key that passed its check is unwrapped with the private key of
// Fuzz::keyedTarget().

#include "fuzz_support.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_vkey_db.h"
#include "ovrededup/core/restore_key.h"

namespace {

const int kVersions = 6;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::fastSqlite();
    Fuzz::quietLogs();
    Fuzz::Scratch::get();
    Fuzz::keyedRestoreKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Fuzz::Scratch& s = Fuzz::takeDatabaseInput("Pool/vkey.db", data, size);

    ImgVKeyDb db;
    db.bind(s.repo(), s.target(), nullptr);
    bool hasIv = false;
    db.checkVKeyDB(hasIv);
    if (db.loadVKeyDb(hasIv)) {
        RestoreKey key = Fuzz::keyedRestoreKey();
        for (int version = 0; version <= kVersions; ++version) {
            VKeyPair pair;
            if (db.getDistinctVKey(version, pair) && !pair.empty()) {
                key.unwrapEmplace(version, pair.key, pair.iv);
            }
        }
        // Every version is handed out once: a second ask gives nothing.
        VKeyPair again;
        if (db.getDistinctVKey(1, again) && !again.empty()) {
            Fuzz::fail("a version's key was handed out twice");
        }
    }
    db.close();
    ImgErrorCode::clearError();
    return 0;
}
