#pragma once
// The stored bytes of the entry the server helper has open, as the local
// restore's executor reads them (entry_read_executor.h): run by run or as the
// places of its chunks, and for an encrypted target the
// wrapped keys each read brings, unwrapped into the restore's key map when the
// executor asks for them.

#include <list>
#include <string>
#include <vector>

#include "ovrededup/core/rsa_enc_vkey.h"
#include "ovrededup/restore/entry_read_executor.h"

class RestoreKey;

namespace Protocol {

class ServerHelper;

class VersionDataSource : public EntryDataSource {
public:
    // `keys` is used only when `encrypted`.
    VersionDataSource(ServerHelper& image, RestoreKey& keys, bool encrypted)
        : image_(image), keys_(keys), encrypted_(encrypted)
    {
    }

    long long readRun(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks) override;
    int lookUpPlaces(std::vector<Pool::ChunkPlace>& places) override;
    bool keysPending() const override { return encrypted_ && !pending_.empty(); }
    bool takeKeys() override;

private:
    ServerHelper& image_;
    RestoreKey& keys_;
    const bool encrypted_;
    std::list<RSA_ENC_VKEY> pending_;
};

}  // namespace Protocol
