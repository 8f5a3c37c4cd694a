// The server helper's data side: opening one entry of the loaded version and
// handing out its stored chunk data buffer by buffer.

#include "ovrededup/core/img_error_code.h"
#include "ovrededup/protocol/img_log.h"
#include "ovrededup/session/server_helper.h"

namespace Protocol {

// Fails with -1 unless the helper is in the version state; otherwise opens entry `path` of `db` in
// version_ and fills `info`. The read calls below read from version_ after this open.
int ServerHelper::RestoreOpenVerDB(const IMG_LOCAL_DB_INFO& db, const std::string& path, FILE_INFO& info)
{
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    if (version_.RestoreOpen(db, path, info) < 0) {
        PROTO_IMGERR("failed to restore opening [%s] failed, file_path:[%s]", dbText(db).c_str(), path.c_str());
        return -1;
    }
    return 0;
}

// Gives no result: when the version state is not reached, nothing is prefetched and nothing is
// reported.
void ServerHelper::PrefetchVerDB(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths)
{
    if (ready(STATE_VERSION)) {
        version_.prefetchRows(db, paths);
    }
}

// Version without keys. Wrapped keys are still collected into a local list, which is dropped on
// return.
long long ServerHelper::RestoreReadVerDB(char* buf, int size, bool& sparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                                         bool& compressed)
{
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    std::list<RSA_ENC_VKEY> scratch;
    const long long n = version_.RestoreRead(buf, size, sparse, chunks, scratch, compressed);
    // A negative count from version_ becomes -1. A failure whose error number is IMG_ERR_BAD_FILE
    // is not logged a second time here.
    if (n < 0) {
        // Damaged data has been reported where it was found.
        if (ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
            PROTO_IMGERR("failed to restore reading failed");
        }
        return -1;
    }
    return n;
}

long long ServerHelper::RestoreReadVerDB(char* buf, int size, bool& sparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                                         std::list<RSA_ENC_VKEY>& keys, bool& compressed)
{
    // Cleared before the state check, so every failure leaves `keys` empty.
    keys.clear();
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    const long long n = version_.RestoreRead(buf, size, sparse, chunks, keys, compressed);
    if (n < 0) {
        PROTO_IMGERR("failed to restore reading failed");
        return -1;
    }
    // If RestoreRead returned keys itself, those are handed back as they are. Otherwise the key of
    // each returned chunk's version is looked up below.
    if (!keys.empty()) {
        return n;
    }
    // Goes over every chunk in the list, not only the new ones. A version seen before adds
    // nothing, because addChunkKey appends only non-empty keys.
    for (const CHUNK_RESTORE_INFO& chunk : chunks) {
        if (!addChunkKey(chunk.imgVerId, keys)) {
            return -1;
        }
    }
    return n;
}

// Returns false only when the key lookup fails. A found key that is empty appends nothing and
// still counts as success.
bool ServerHelper::addChunkKey(int imgVerId, std::list<RSA_ENC_VKEY>& keys)
{
    VKeyPair pair;
    if (!target_.getDistinctVKey(imgVerId, pair)) {
        PROTO_IMGERR("failed to get enc_vKey from vkey DB");
        return false;
    }
    // A version whose key was handed out before comes back empty.
    if (!pair.key.empty()) {
        keys.emplace_back(imgVerId, pair);
    }
    return true;
}

long long ServerHelper::ReadStoredChunks(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks,
                                         std::list<RSA_ENC_VKEY>* keys)
{
    if (keys) {
        keys->clear();
    }
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    // `chunks` is appended to, not replaced. `first` marks where this run's chunks begin, so keys
    // are fetched only for them.
    const size_t first = chunks.size();
    const long long n = version_.RestoreReadRun(budget, stored, chunks);
    if (n < 0) {
        // Damaged data has been reported where it was found.
        if (ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
            PROTO_IMGERR("failed to read a run of chunks");
        }
        return -1;
    }
    // With no key list, as for an unencrypted source, no key lookups are made.
    if (!keys) {
        return n;
    }
    // A run's chunks come from few versions: each is asked for once.
    int lastVersion = -1;
    // Only a change of version triggers a lookup. For example, versions 3,3,5,3 cause lookups for
    // 3, 5 and 3, and the last of these comes back empty.
    for (size_t k = first; k < chunks.size(); ++k) {
        if (chunks[k].imgVerId != lastVersion && !addChunkKey(chunks[k].imgVerId, *keys)) {
            return -1;
        }
        lastVersion = chunks[k].imgVerId;
    }
    return n;
}

// Same contract as ReadStoredChunks, but for whole places. A nonzero result from version_ fails
// with -1.
int ServerHelper::LookUpPlaces(std::vector<Pool::ChunkPlace>& places, std::list<RSA_ENC_VKEY>* keys)
{
    if (keys) {
        keys->clear();
    }
    if (!ready(STATE_VERSION)) {
        return -1;
    }
    if (version_.RestoreLookUpPlaces(places) != 0) {
        // Damaged data has been reported where it was found.
        if (ImgErrorCode::getErrno() != ImgErrorCode::IMG_ERR_BAD_FILE) {
            PROTO_IMGERR("failed to look up the chunks of an entry");
        }
        return -1;
    }
    int lastVersion = -1;
    // Runs even without a key list. In that case it only tracks the last version and looks nothing
    // up.
    for (const Pool::ChunkPlace& place : places) {
        if (keys && place.imgVerId != lastVersion && !addChunkKey(place.imgVerId, *keys)) {
            return -1;
        }
        lastVersion = place.imgVerId;
    }
    return 0;
}

}  // namespace Protocol
