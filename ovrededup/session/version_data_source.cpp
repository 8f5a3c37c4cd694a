/*
 * Feeds the restore executor from the server helper. Both reads forward to the helper, passing the
 * pending key list only when the target is encrypted. takeKeys then unwraps that list into the
 * restore's key map.
 */
#include "ovrededup/session/version_data_source.h"

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/restore_key.h"
#include "ovrededup/session/server_helper.h"

namespace Protocol {

long long VersionDataSource::readRun(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks)
{
    return image_.ReadStoredChunks(budget, stored, chunks, encrypted_ ? &pending_ : nullptr);
}

int VersionDataSource::lookUpPlaces(std::vector<Pool::ChunkPlace>& places)
{
    return image_.LookUpPlaces(places, encrypted_ ? &pending_ : nullptr);
}

// Stops at the first key that fails to unwrap. pending_ is not emptied here; the helper clears it
// at the start of the next read.
bool VersionDataSource::takeKeys()
{
    for (const RSA_ENC_VKEY& key : pending_) {
        if (!keys_.unwrapEmplace(key.versionId, key.key, key.iv)) {
            IMGERR(0, "failed to unwrap vkey[%d]", key.versionId);
            return false;
        }
    }
    return true;
}

}  // namespace Protocol
