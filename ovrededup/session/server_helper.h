#pragma once
// The read side of a restore: the repository, target and version of the
// restore and the version's browser, all opened read-only; folder listings,
// entry records and the stored chunks of an entry for the restore controller,
// and the image engine's recorded error as a result and a detail. A cloud
// restore reads the same way from the target's cache image, with the buckets
// the worker downloaded into the restore cache. The controller calls it
// directly, in the place of a backup server, from the one thread that runs
// the restore.
//
// What is loaded is a bit set; a request whose prerequisite is missing logs
// "BUG: status not ready" with the missing bit and fails without effect.

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "header.pb.h"
#include "soft_version.pb.h"

#include "ovrededup/core/rsa_enc_vkey.h"
#include "ovrededup/core/target_enc.h"
#include "ovrededup/core/vkey_pair.h"
#include "ovrededup/filelist/browse_info.h"
#include "ovrededup/filelist/filter_info.h"
#include "ovrededup/filelist/order_info.h"
#include "ovrededup/filelist/paging_info.h"
#include "ovrededup/image/img_repository.h"
#include "ovrededup/image/img_target.h"
#include "ovrededup/image/version.h"
#include "ovrededup/image/version_browser.h"
#include "ovrededup/restore/chunk_restore_info.h"
#include "ovrededup/restore/pool.h"

namespace Protocol {

class DebugHelper;

class ServerHelper {
public:
    enum LoadState : int {
        STATE_REPOSITORY = 1,
        STATE_TARGET = 2,
        STATE_VERSION = 4,
    };

    ServerHelper() = default;
    ServerHelper(const ServerHelper&) = delete;
    ServerHelper& operator=(const ServerHelper&) = delete;

    // `seqIdMode`: the target is a cloud image kept on a local disk, whose
    // files are opened through their sequence ids. -1 for a null helper (the
    // mode is stored all the same).
    int Init(DebugHelper* debug, bool seqIdMode);

    // A path equal byte for byte to the loaded one keeps what is loaded; any
    // other, also the same folder spelled differently, starts over with the
    // repository alone.
    int LoadRepository(const std::string& repoPath);
    int LoadTarget(const std::string& repoPath, const std::string& targetId, bool restoreOnly);
    int LoadTarget(const std::string& targetId, bool restoreOnly);
    // The version's status is exactly "Complete".
    bool IsVersionComplete(int versionId);

    // The version and its browser; no other state is needed. A failure sets
    // `result` from the version's or the browser's error.
    int LoadVersion(const std::string& repoPath, const std::string& targetId, int versionId, const TargetEnc& enc,
                    Header_Result& result, bool restoreOnly);
    int LoadVersion(const std::string& repoPath, const std::string& targetId, int versionId, const TargetEnc& enc,
                    bool restoreOnly);
    bool isSupportChunkIndexIntraCite();
    // Bucket files are read from this folder (a cloud restore's cache)
    // instead of the target's Pool.
    void setIsolateBucketFolderPath(const std::string& folder);
    // Hears of every use of a bucket (ImgVersionSetting::bucketGate).
    void setBucketGate(BucketGate gate);

    // Every entry of a folder of the loaded version, in name order, as the
    // browser reads them. A failure sets `result` from the browser's error.
    int GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath, std::list<BROWSE_INFO>& entries,
                    Header_Result& result);
    int GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath, std::list<BROWSE_INFO>& entries);
    // One page of the folder's matching entries; `total` counts them all.
    int GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath, const ORDER_INFO& order,
                    const FILTER_INFO& filter, const PAGING_INFO& paging, std::list<BROWSE_INFO>& entries,
                    long long& total, Header_Result& result);
    int GetFileList(const IMG_LOCAL_DB_INFO& db, const std::string& dirPath, const ORDER_INFO& order,
                    const FILTER_INFO& filter, const PAGING_INFO& paging, std::list<BROWSE_INFO>& entries,
                    long long& total);
    // The entry's own row; an entry its folder lists whose row cannot be
    // found names the list as damaged. 0 or -1.
    int GetFileInfo(const IMG_LOCAL_DB_INFO& db, const std::string& path, BROWSE_INFO& info, Header_Result& result);
    // The rows of the share's list that no folder reaches and that may lie
    // in the folder `scope` (stored path), once a walk listed `listed` rows
    // of it (VersionBrowser::UnreachedGet); 0 or -1.
    int GetUnreached(const IMG_LOCAL_DB_INFO& db, const std::string& scope, uint64_t listed, size_t limit,
                     size_t longestPath, const ImgVersionListDb::CancelCheck& cancelled, uint64_t& count,
                     std::vector<ImgVersionListDb::UnreachedRow>& first);
    // Records the share's list as the damaged file behind a failure, for `what`.
    int NameListDamage(const IMG_LOCAL_DB_INFO& db, const char* what);

    // The entry's full record, and its data opened for reading.
    int RestoreOpenVerDB(const IMG_LOCAL_DB_INFO& db, const std::string& path, FILE_INFO& info);
    // Looks up the records of entries about to be opened in one query
    // (Version::prefetchRows); stored paths, as RestoreOpenVerDB takes them.
    void PrefetchVerDB(const IMG_LOCAL_DB_INFO& db, const std::vector<std::string>& paths);
    // The next stored bytes of the opened entry (still compressed and
    // encrypted as stored) with a boundary record for each chunk that ends in
    // the buffer: the count, 0 at the end, -1 on failure.
    long long RestoreReadVerDB(char* buf, int size, bool& sparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                               bool& compressed);
    // The same for an encrypted target, with the wrapped key of each version
    // the buffer's chunks need that the target has not handed out before
    // (ImgTarget::getDistinctVKey gives each version's key once).
    long long RestoreReadVerDB(char* buf, int size, bool& sparse, std::list<CHUNK_RESTORE_INFO>& chunks,
                               std::list<RSA_ENC_VKEY>& keys, bool& compressed);
    // Whole chunks of the opened entry as stored, many at a time
    // (Version::RestoreReadRun): the count of chunks, 0 at the end, -1. With
    // keys (an encrypted target), the wrapped keys the chunks need that were
    // not handed out before, as above.
    long long ReadStoredChunks(size_t budget, std::string& stored, std::vector<CHUNK_RESTORE_INFO>& chunks,
                               std::list<RSA_ENC_VKEY>* keys);
    // Every chunk place of the opened entry before any of it is read
    // (Version::RestoreLookUpPlaces), with keys as above: 0, or -1.
    int LookUpPlaces(std::vector<Pool::ChunkPlace>& places, std::list<RSA_ENC_VKEY>* keys);

    // The wrapped key of one version, and whether the key database keeps IVs.
    int GetEncVkey(const std::string& repoPath, const std::string& targetId, int versionId, VKeyPair& pair);
    int checkVKeyDB(const std::string& repoPath, const std::string& targetId, bool& hasIv);

    // The engine's recorded error through the engine-error table: the full row
    // for a peer of generation 1 or 5 to 11, the old-peer row otherwise. The
    // detail gets path, message and NOT_RESUMABLE; user name and side are
    // left alone.
    void getImgErrInfo(const SoftVersion& peer, Header_Result& result, ImgErrInfo& info);

    int GetState() const { return state_; }
    const std::string& GetRepoPath() const { return repoPath_; }
    const std::string& GetTargetId() const { return targetId_; }
    int GetVersionId() const { return versionId_; }

private:
    // Adds the wrapped key of a chunk's version unless it was handed out before. false on failure.
    bool addChunkKey(int imgVerId, std::list<RSA_ENC_VKEY>& keys);
    bool ready(int bit) const;
    std::string dbText(const IMG_LOCAL_DB_INFO& db);

    ImgRepository repository_;
    ImgTarget target_;
    Version version_;
    VersionBrowser browser_;
    int versionId_ = 0;
    std::string targetId_;
    std::string repoPath_;
    int state_ = 0;
    DebugHelper* debug_ = nullptr;
    IMG_REPO_MIRROR_TYPE mirrorType_ = IMG_REPO_NOT_MIRROR;
    bool seqIdMode_ = false;
};

// A version's or a browser's error kind (Version::VersionError) as a result.
Header_Result getHeaderResultByVersionError(int err);

}  // namespace Protocol
