/*
 * Implements a target manager whose repository folder comes from the repository option
 * SZK_REMOTE_ABS_PATH, and which refuses space queries and relink checks with ERR_NOT_SUPPORT.
 * Both key checks take the same path: getLocalPath resolves the folder, prepare_verify loads the
 * target's key files into the caller's EncInfo, and then the password or private key is checked
 * against it. Keys are read straight from the target's configuration folder, unless the image is a
 * cloud image kept on the disk. In that case each key path is first mapped to its stored name
 * through a sequence-id cache.
 */
#include "managers/browse_local_tm.h"

#include "backup/target_path.h"
#include "base/enc_info.h"
#include "base/enc_key.h"
#include "base/error_code.h"
#include "ovrededup/cloud/manage_target.h"
#include "ovrededup/cloud/sequence_id_mapping_generator.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

namespace OVRE {
namespace Backup {

namespace {

// The stored name of a key file of a cloud image kept on the disk; false when
// there is none.
bool storedKeyPath(Dedup::Cloud::SequenceIdMapCache& cache, const std::string& path, std::string& stored)
{
    bool notExist = false;
    stored.clear();
    // A negative return is a failed lookup, and a success with notExist set means the path has no
    // stored copy. Both give false.
    return cache.getFileSeqID(path, stored, notExist) >= 0 && !notExist;
}

// Loads the target's key files into `info`, wherever the image keeps them.
int prepare_verify(const std::string& localPath, const std::string& targetId, EncInfo& info)
{
    if (!isTargetPathValid(localPath, targetId)) {
        IMGERR(0, "Error: failed to check repo and target path.");
        setError(ERR_INVALID_PARAM);
        return -1;
    }
    bool inLocal = false;
    // Only a failed check is ERR_GENERAL here; a false answer is valid and picks which of the two
    // loading routes the keys take.
    if (!Dedup::Cloud::isCloudImageInLocal(localPath, targetId, inLocal)) {
        setError(ERR_GENERAL);
        IMGERR(0, "isCloudImageInLocal: [%s], [%s]", localPath.c_str(), targetId.c_str());
        return -1;
    }
    const std::string configDir = RepoConfPath(localPath, targetId);
    // Not a cloud image kept locally: the keys load directly from the configuration folder by
    // path.
    if (!inLocal) {
        if (!info.loadFromTarget(configDir)) {
            IMGERR(0, "Error: failed to access target encryption keys");
            setError(ERR_TARGET_BROKEN);
            return -1;
        }
        return 0;
    }
    // The cache resolves logical paths as of the locally committed sequence id. Both key files
    // must resolve before either is loaded, and each failure is reported as ERR_TARGET_BROKEN.
    Dedup::Cloud::SequenceIdMapCache cache(Dedup::Cloud::getLocalCommitedSeqId(localPath, targetId));
    std::string keyFile;
    if (!storedKeyPath(cache, getEncKeyPath(configDir), keyFile)) {
        IMGERR(0, "Error: failed to access target encryption keys");
        setError(ERR_TARGET_BROKEN);
        return -1;
    }
    std::string publicKeyFile;
    if (!storedKeyPath(cache, getPubKeyPath(configDir), publicKeyFile)) {
        IMGERR(0, "Error: failed to access target public keys");
        setError(ERR_TARGET_BROKEN);
        return -1;
    }
    if (!info.loadFromTarget(keyFile, publicKeyFile)) {
        IMGERR(0, "Error: failed to access target encryption keys");
        setError(ERR_TARGET_BROKEN);
        return -1;
    }
    return 0;
}

}  // namespace

TargetManagerBrowseLocal::TargetManagerBrowseLocal(const Repository& repo) : TargetManagerLocal(repo) {}

TargetManagerBrowseLocal::~TargetManagerBrowseLocal() = default;

bool TargetManagerBrowseLocal::getLocalPath(std::string& path) const
{
    if (!repository.getOptions().optGet(Repository::SZK_REMOTE_ABS_PATH, path)) {
        setError(ERR_INVALID_PARAM);
        return false;
    }
    return true;
}

bool TargetManagerBrowseLocal::isValid()
{
    // Validity depends only on the kind of repository, not on any target.
    return repository.isBrowseLocalRepo();
}

bool TargetManagerBrowseLocal::getTargetSpace(const std::string& /*targetId*/, long long& /*size*/)
{
    // Not offered by this manager: the caller gets false with ERR_NOT_SUPPORT.
    setError(ERR_NOT_SUPPORT);
    return false;
}

bool TargetManagerBrowseLocal::checkRelinkable(unsigned int /*uid*/, const std::string& /*targetId*/,
                                               const std::string& /*uniKey*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

// Any setup failure returns -1. Otherwise verifyPasswd's value is passed through unchanged, so a
// negative result from it reaches the caller looking like a setup failure.
int TargetManagerBrowseLocal::verifyPassword(const std::string& targetId, const std::string& uniKey,
                                             const std::string& password, EncInfo& info)
{
    std::string localPath;
    if (!getLocalPath(localPath)) {
        // getLocalPath has already set ERR_INVALID_PARAM, so no error is set here.
        IMGERR(0, "Error: get local path failed");
        return -1;
    }
    // prepare_verify sets its own error code on each failure path, so none is set here.
    if (prepare_verify(localPath, targetId, info) < 0) {
        return -1;
    }
    return info.verifyPasswd(uniKey, password);
}

// Follows the same route as verifyPassword; only the final check differs.
int TargetManagerBrowseLocal::verifyPrivateKey(const std::string& targetId, const std::string& privateKey,
                                               EncInfo& info)
{
    std::string localPath;
    if (!getLocalPath(localPath)) {
        IMGERR(0, "Error: get local path failed");
        return -1;
    }
    if (prepare_verify(localPath, targetId, info) < 0) {
        return -1;
    }
    return info.verifyPrivate(privateKey);
}

}  // namespace Backup
}  // namespace OVRE
