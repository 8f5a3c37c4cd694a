#pragma once
// The read side of a local restore: the repository and target of the restore,
// opened read-only, and the image engine's recorded error as a result and a
// detail for the restore controller. The controller calls it directly, in the
// place of a backup server, from the one thread that runs the restore.
//
// What is loaded is a bit set; a request whose prerequisite is missing logs
// "BUG: status not ready" with the missing bit and fails without effect.

#include <string>

#include "header.pb.h"
#include "soft_version.pb.h"

#include "ovrededup/core/img_repository.h"
#include "ovrededup/core/img_target.h"
#include "ovrededup/core/vkey_pair.h"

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

private:
    bool ready(int bit) const;

    ImgRepository repository_;
    ImgTarget target_;
    std::string targetId_;
    std::string repoPath_;
    int state_ = 0;
    DebugHelper* debug_ = nullptr;
    bool seqIdMode_ = false;
};

}  // namespace Protocol
