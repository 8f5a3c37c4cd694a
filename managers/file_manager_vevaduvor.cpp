/*
 * Implements a file manager for a cloud image that restores through FileManagerImage, after
 * fetching missing files into a cache folder under the repository path. The constructor gives
 * FileManagerImageCloud a TransferAgentVevaDuvor, and that agent is placed both in each restore
 * context and in each cloud context built here. The password-taking recvEx downloads missing
 * listing files first. For encrypted data it then calls unlockRestoreKey, which fetches the two
 * key files into the cache, checks the password and builds the RestoreKey. The entry is then
 * looked up in the fetched list before the copy. Folder listing is refused with ERR_NOT_SUPPORT.
 */
#include "managers/file_manager_vevaduvor.h"

#include <unistd.h>

#include "base/enc_info.h"
#include "base/error_code.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/image/relink.h"
#include "ovrededup/restore/dest_folder.h"
#include "ovrededup/session/restore_context.h"
#include "transfer/transfer_agent_vevaduvor.h"

namespace OVRE {
namespace Backup {

namespace {

const char kConfigFolder[] = "Config";
// Used as the cloud context's target name when the task has no name.
const char kDefaultAppName[] = "Vevaduvor File manager action";

}  // namespace

bool download_file(const Dedup::Cloud::CLOUD_CONTEXT& ctx, const std::string& remoteDir, const std::string& name,
                   const std::string& localDir)
{
    const std::string remotePath = Path::join(remoteDir, name);
    const std::string localPath = Path::join(localDir, name);
    // An existing local file counts as already downloaded, so it is kept as is and never fetched
    // again.
    if (access(localPath.c_str(), F_OK) == 0) {
        return true;
    }
    // The download gets both the temporary and the final path. For remote Config/encKeys and local
    // dir /c/t1/Config, these are /c/t1/Config/encKeys.tmp and /c/t1/Config/encKeys.
    const std::string tempPath = localPath + ".tmp";
    const Dedup::Cloud::Result result = Dedup::Cloud::TargetFileTransfer::downloadFileWithSeqID(ctx, remotePath,
                                                                                                tempPath, localPath);
    if (result.get() != 0) {
        // The result's own error code becomes the global error before returning false.
        setError(result.getErrorCode());
        IMGERR(0, "Error: download file from [%s] to [%s]", remotePath.c_str(), localPath.c_str());
        return false;
    }
    return true;
}

FileManagerVevaDuvor::FileManagerVevaDuvor(const Repository& repo, const std::string& target,
                                           const std::string& version)
    : FileManagerImageCloud(repo, target, version, std::make_shared<TransferAgentVevaDuvor>(repo))
{
}

FileManagerVevaDuvor::~FileManagerVevaDuvor() = default;

bool FileManagerVevaDuvor::recvEx(const std::string& remote, const std::string& localDir, const RecvOptions& options,
                                  const RestoreKey& key)
{
    // Calls FileManagerImage's recvEx directly, skipping FileManagerImageCloud's version for a
    // caller that already holds a key.
    return FileManagerImage::recvEx(remote, localDir, options, key);
}

bool FileManagerVevaDuvor::initDownloadContext(const RecvOptions& options,
                                               std::shared_ptr<Protocol::ProgressHelper> progress,
                                               Protocol::RestoreContext& context,
                                               Protocol::RestoreParameter& parameter, const RestoreKey& key)
{
    // The context receives this manager's transfer agent first, then FileManagerImage fills in the
    // rest.
    context.transferAgent = agent;
    return FileManagerImage::initDownloadContext(options, std::move(progress), context, parameter, key);
}

bool FileManagerVevaDuvor::listFolder(const std::string& /*path*/, const ListOptions& /*options*/,
                                      std::list<FileInfo>& /*entries*/, long long& /*total*/)
{
    setError(ERR_NOT_SUPPORT);
    return false;
}

Dedup::Cloud::CLOUD_CONTEXT FileManagerVevaDuvor::cloudContext(const std::string& targetDir) const
{
    Dedup::Cloud::CLOUD_CONTEXT ctx;
    ctx.agent = agent;
    ctx.repository = repository;
    ctx.task = task;
    // repoPath is the target's cache folder passed in, not the repository path itself.
    ctx.repoPath = targetDir;
    ctx.targetId = getTargetId();
    ctx.targetName = task.getName().empty() ? std::string(kDefaultAppName) : task.getName();
    ctx.taskId = task.getId();
    ctx.debugLevel = -1;
    return ctx;
}

bool FileManagerVevaDuvor::unlockRestoreKey(const std::string& uniKey, const std::string& password, RestoreKey& key)
{
    // The target id names a folder of the cache: one plain component only.
    if (!RestoreDest::isSafeName(getTargetId()) || getRepoPath().empty()) {
        IMGERR(0, "invalid cache folder for target [%s]", getTargetId().c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // For repo path /c and target t1, targetDir is /c/t1 and configDir is /c/t1/Config.
    const std::string targetDir = Path::join(getRepoPath(), getTargetId());
    const std::string configDir = Path::join(targetDir, kConfigFolder);
    const Dedup::Cloud::CLOUD_CONTEXT ctx = cloudContext(targetDir);
    // Short-circuit: public.pem is not fetched when encKeys fails. The remote names are relative
    // to Config within the context.
    if (!download_file(ctx, kConfigFolder, "encKeys", configDir) ||
        !download_file(ctx, kConfigFolder, "public.pem", configDir)) {
        return false;
    }
    // This builds the same folder as configDir, so the keys just downloaded are the ones loaded.
    const std::string keyDir = Path::join(getRepoPath(), getTargetId(), kConfigFolder);
    EncInfo encInfo;
    if (!encInfo.loadFromTarget(keyDir)) {
        IMGERR(0, "failed to load encinfo[%s]", keyDir.c_str());
        return false;
    }
    // There are three outcomes: 0 is a wrong password (ERR_PASSWORD_INVALID), a negative value is
    // an access failure with no error set here, and a positive value is a match.
    const int match = encInfo.verifyPasswd(uniKey, password);
    if (match == 0) {
        IMGERR(0, "verify password failed");
        setError(ERR_PASSWORD_INVALID);
        return false;
    }
    if (match < 0) {
        IMGERR(0, "Error: failed to access target encryption keys");
        return false;
    }
    std::string privateKey;
    // The private key is decrypted with the same uniKey and password, then wrapped into the
    // RestoreKey with the target's key-wrap type.
    if (!encInfo.decryptPrivateKey(uniKey, password, privateKey)) {
        IMGERR(0, "decrypt private key failed");
        return false;
    }
    if (!key.init(uniKey, encInfo.getKeyWrapType(), privateKey)) {
        IMGERR(0, "failed to init restore key");
        return false;
    }
    return true;
}

bool FileManagerVevaDuvor::recvEx(const std::string& remote, const std::string& localDir, const RecvOptions& options,
                                  const std::string& uniKey, const std::string& password)
{
    // Listing files are fetched even when the data is not encrypted, and a failure stops the copy.
    if (!downloadLackFileForListDir(remote)) {
        IMGERR(0, "failed to download lack files: [%s]", remote.c_str());
        return false;
    }
    RestoreKey key;
    // For unencrypted data the key stays default-constructed, and that key is passed to the lookup
    // and the copy.
    if (isDataEnc() && !unlockRestoreKey(uniKey, password, key)) {
        return false;
    }
    // Looked up in the fetched list as a disk's browser looks it up before
    // its copy: an entry its folder lists but no row holds ends the copy
    // here, named with the list as on the disk.
    FileInfo entry;
    if (!statFetched(remote, key, entry)) {
        return false;
    }
    // The actual copy is done by FileManagerImage, with the same key used for the lookup.
    return FileManagerImage::recvEx(remote, localDir, options, key);
}

}  // namespace Backup
}  // namespace OVRE
