// FileTransfer: uploads, remote folders, the agent's cache and the guard hook.
// Nothing in this restore-only system calls them.

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/file_transfer_action.h"

using OVRE::Backup::FileInfo;
using OVRE::Backup::getError;
using OVRE::Backup::Path::dirname;

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// Removes a local file after upload. The Result carries errno on failure.
Result unlinkUploaded(const std::string& path)
{
    if (unlink(path.c_str()) != 0) {
        Result r;
        r.setErrno(errno);
        CLOUD_ERR("failed to unlink: [%s], errno=[%m]", path.c_str());
        return r;
    }
    return Result::ok();
}

}  // namespace

// knownDirs_ acts as a cache. A name already in it returns success with no remote call, and a name
// is added only after the agent creates it. isGuarded false runs the agent call directly, as
// prepareRemoteDir does from inside upload's guarded call.
Result FileTransfer::createDir(const std::string& name, bool isGuarded)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(1)) {
        CLOUD_ERR("createDir [%s]", name.c_str());
    }
    if (knownDirs_.count(name)) {
        if (debugOn(1)) {
            CLOUD_ERR("dir [%s] exists", name.c_str());
        }
        return Result::ok();
    }
    const auto call = [&]() -> Result {
        if (ctx_.agent->createDir(name)) {
            knownDirs_.insert(name);
            return Result::ok();
        }
        const Result r = agentFailure();
        CLOUD_ERR("failed to create Dir [%s], error = [%d]", name.c_str(), getError());
        return r;
    };
    // Unguarded use relies on the caller already being inside a guarded action.
    if (!isGuarded) {
        return call();
    }
    return guarded(
        call, [&](const Result&) { CLOUD_ERR("failed to pre_action for [%s] to local path", name.c_str()); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for [%s]", name.c_str()); });
}

Result FileTransfer::createDir(const std::string& name)
{
    return createDir(name, true);
}

// Creates every ancestor folder of rel, not rel's last part. Example: "a/b/c.dat" splits into a,
// b, c.dat, and the cloud paths of "a" and then "a/b" are created. A rel with one part runs no
// loop, and last stays default-constructed for the check below.
Result FileTransfer::prepareRemoteDir(const std::string& rel)
{
    std::vector<std::string> parts;
    if (!OVRE::Backup::Path::split(rel, parts)) {
        CLOUD_ERR("failed to split [%s]", rel.c_str());
        return Result();
    }
    std::string prefix;
    std::string folder;
    Result last;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        prefix = prefix.empty() ? parts[i] : OVRE::Backup::Path::join(prefix, parts[i]);
        folder = path_.getCloudPath(prefix);
        last = createDir(folder, false);
        // RESULT_NOT_FOUND on an intermediate folder is passed over. Any other failure stops the
        // walk.
        if (!last && last.get() != Result::RESULT_NOT_FOUND) {
            CLOUD_ERR("failed to createDir [%s], ret = [%d], error = [%d]", folder.c_str(), last.get(), getError());
            return last;
        }
    }
    // The deepest folder's result decides: its RESULT_NOT_FOUND is returned as a failure.
    if (!last) {
        CLOUD_ERR("failed to createDir [%s], ret = [%d], error = [%d]", folder.c_str(), last.get(), getError());
        return last;
    }
    return Result::ok();
}

// One send with no progress callback; synchronous selects sendFileSync. info is filled by the
// agent. A failure becomes the agent's last error as a Result.
Result FileTransfer::sendOnce(const std::string& src, const std::string& dst, bool dataHot, bool synchronous,
                              FileInfo& info)
{
    const bool sent = synchronous ? ctx_.agent->sendFileSync(src, dst, ProgressCallback(), dataHot, info)
                                  : ctx_.agent->sendFile(src, dst, ProgressCallback(), dataHot, info);
    return sent ? Result::ok() : agentFailure();
}

Result FileTransfer::onUploaded(const ImgGuard::FileKey& key, const FileInfo& info)
{
    // A key of FILE_TYPE_NONE needs no guard bookkeeping.
    if (key.type == ImgGuard::FILE_TYPE_NONE) {
        return Result::ok();
    }
    // The hook is loaded lazily on the first keyed upload, from the context's repo path and target
    // id in MODE_GUARD. It then stays loaded until unloadGuard.
    if (!guardHook_.isLoaded() &&
        !guardHook_.load(ctx_.repoPath, ctx_.targetId, SeqIdQueryFunc(), ImgGuard::MODE_GUARD)) {
        CLOUD_ERR("failed to load FileHook");
        return Result();
    }
    if (!guardHook_.onUpload(key, info)) {
        CLOUD_ERR("failed to do onUploadDone [%s]", key.toString().c_str());
        return Result();
    }
    return Result::ok();
}

// Inside one guarded call: send; if the agent reports ERR_NOT_EXIST, build the remote folders once
// and send again. On success, record dst's folder in knownDirs_ and pass the key to the guard
// hook.
Result FileTransfer::upload(const std::string& src, const std::string& dst, STORAGE_CLASS storageClass,
                            bool synchronous, FileInfo& info, const ImgGuard::FileKey& key)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("upload file [%s] to [%s]", src.c_str(), dst.c_str());
    }
    const bool dataHot = storageClass == STORAGE_CLASS_HOT;
    return guarded(
        [&]() -> Result {
            Result r = sendOnce(src, dst, dataHot, synchronous, info);
            // getError is read right after the failed send, so it is that send's error. A second
            // failure is not retried.
            if (!r && getError() == OVRE::Backup::ERR_NOT_EXIST) {
                // A missing remote folder: made once, then one more send.
                if (debugOn(0)) {
                    CLOUD_ERR(" failed to upload file [%s] to [%s], data_hot: [%d], err:[%d]", src.c_str(),
                              dst.c_str(), dataHot, getError());
                }
                std::string rel;
                // The target-relative form of dst is what prepareRemoteDir splits into folders.
                if (!path_.getTrgRelativePath(dst, rel)) {
                    CLOUD_ERR("failed to get trg relative path by [%s]", dst.c_str());
                    return Result();
                }
                const Result prepared = prepareRemoteDir(rel);
                if (!prepared) {
                    CLOUD_ERR("failed to prepare_remote_dir [%s]", rel.c_str());
                    return prepared;
                }
                r = sendOnce(src, dst, dataHot, synchronous, info);
            }
            if (!r) {
                CLOUD_ERR("failed to sendfile to [%s] from [%s], data_hot=[%d], error = [%d]", dst.c_str(),
                          src.c_str(), dataHot, getError());
                return r;
            }
            // Recorded only after a successful send, so createDir later skips this folder.
            knownDirs_.insert(dirname(dst));
            return onUploaded(key, info);
        },
        [&](const Result&) {
            CLOUD_ERR("failed to pre_action for [%s] to local path [%s]", dst.c_str(), src.c_str());
        },
        [&](const Result& post) {
            CLOUD_ERR("failed to post_action for [%s] to local path [%s], ret:[%d]", dst.c_str(), src.c_str(),
                      post.get());
        });
}

// Sends asynchronously and discards the FileInfo the agent fills.
Result FileTransfer::upload(const std::string& src, const std::string& dst, STORAGE_CLASS storageClass,
                            const ImgGuard::FileKey& key)
{
    FileInfo info("");
    return upload(src, dst, storageClass, false, info, key);
}

// A null seqId is rejected. Both the local source and the remote name come from
// relativeToTransferPath.
Result FileTransfer::upload(const std::string& rel, const std::string* seqId, STORAGE_CLASS storageClass,
                            const ImgGuard::FileKey& key)
{
    if (!bound_ || !seqId) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    std::string localPath;
    std::string remoteName;
    if (!relativeToTransferPath(rel, *seqId, localPath, remoteName)) {
        CLOUD_ERR("failed to relative_to_transfer_path: [%s] with seq_id [%s]", rel.c_str(), seqId->c_str());
        return Result();
    }
    return upload(localPath, remoteName, storageClass, key);
}

// mapping.add reports the id rel had before. Example: rel mapped to "3" and now uploaded as "4"
// appends (rel, "3") to conflictFile. No previous id, or the same one, writes nothing. rel's
// folder is recorded before anything is sent.
Result FileTransfer::preUpload(const std::string& rel, const std::string& seqId, SeqIDMapping& mapping,
                               Utils::FileDB& conflictFile)
{
    std::string previous;
    if (!mapping.add(rel, seqId, previous)) {
        CLOUD_ERR("failed to add sequence mapping: [%s], seqID: [%s]", rel.c_str(), seqId.c_str());
        return Result();
    }
    if (!previous.empty() && previous != seqId && !conflictFile.append_to_file(rel, previous)) {
        CLOUD_ERR("failed to append to remove-conflict file: [%s], org_seq_id: [%s]", rel.c_str(), previous.c_str());
        return Result();
    }
    knownDirs_.insert(dirname(rel));
    return Result::ok();
}

Result FileTransfer::postUpload(const std::string& path, bool remove)
{
    // remove false keeps the local file and succeeds.
    if (!remove) {
        return Result::ok();
    }
    if (debugOn(0)) {
        CLOUD_ERR("unlink file after upload [%s]", path.c_str());
    }
    return unlinkUploaded(path);
}

// Order: mapping update, send, then unlink of localFile. A failed send returns with the mapping
// already changed and the local file kept.
Result FileTransfer::upload(const std::string& localFile, const std::string& rel, const std::string& seqId,
                            bool removeAfterUpload, STORAGE_CLASS storageClass, SeqIDMapping& mapping,
                            Utils::FileDB& conflictFile, const ImgGuard::FileKey& key)
{
    Result ret = preUpload(rel, seqId, mapping, conflictFile);
    if (!ret) {
        CLOUD_ERR("failed to do pre upload: [%s], seqID: [%s], ret[%d]", rel.c_str(), seqId.c_str(), ret.get());
        return ret;
    }
    ret = upload(rel, &seqId, storageClass, key);
    if (!ret) {
        CLOUD_ERR("failed to sendfile: trg_relative path: [%s], err: [%d]", rel.c_str(), getError());
        return ret;
    }
    ret = postUpload(localFile, removeAfterUpload);
    if (!ret) {
        CLOUD_ERR("failed to do post upload: [%s], blRemoveAfterUpload[%d] , ret[%d]", localFile.c_str(),
                  removeAfterUpload, ret.get());
        return ret;
    }
    return Result::ok();
}

// Refuses a second start. asyncMode_ is set only after the agent starts, and descriptors is filled
// by the agent.
Result FileTransfer::beginAsync(unsigned processes, std::list<int>& descriptors)
{
    if (!bound_) {
        CLOUD_ERR("not inited");
        return Result();
    }
    if (asyncMode_) {
        CLOUD_ERR("already inited");
        return Result();
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->sendFileAsyncStart(processes, descriptors)) {
                asyncMode_ = true;
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to async start procNum[%u] and get fd from TA, error = [%d]", processes, getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action"); },
        [&](const Result&) { CLOUD_ERR("failed to post_action"); });
}

// Requires beginAsync. The source path comes from relativeToTransferPath, not the first argument.
// handle is set by the agent for later polling through asyncUploadCB.
Result FileTransfer::asyncUpload(const std::string& /*localPath*/, const std::string& rel, const std::string& seqId,
                                 STORAGE_CLASS storageClass, SeqIDMapping& mapping, Utils::FileDB& conflictFile,
                                 int& handle)
{
    if (!asyncMode_) {
        CLOUD_ERR("can not do async upload without beginAync()");
        return Result();
    }
    Result ret = preUpload(rel, seqId, mapping, conflictFile);
    if (!ret) {
        CLOUD_ERR("failed to do pre upload: [%s], seqID: [%s], ret[%d]", rel.c_str(), seqId.c_str(), ret.get());
        return ret;
    }
    std::string local;
    std::string remoteName;
    if (!relativeToTransferPath(rel, seqId, local, remoteName)) {
        CLOUD_ERR("failed to relative_to_transfer_path: [%s] with seq_id [%s]", rel.c_str(), seqId.c_str());
        return Result();
    }
    const bool dataHot = storageClass == STORAGE_CLASS_HOT;
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->sendFileAsync(local, remoteName, ProgressCallback(), dataHot, handle)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to sendfile to [%s] from [%s], data_hot=[%d], error = [%d]", remoteName.c_str(),
                      local.c_str(), dataHot, getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action"); },
        [&](const Result&) { CLOUD_ERR("failed to post_action"); });
}

// Polls one descriptor. While the agent reports done false, it returns success and does nothing
// else. Once done, the guard hook is told and the local file is unlinked if remove is set.
Result FileTransfer::asyncUploadCB(int descriptor, const std::string& localPath, bool remove,
                                   const ImgGuard::FileKey& key, bool& done)
{
    return guarded(
        [&]() -> Result {
            FileInfo info("");
            if (!ctx_.agent->sendFileAsyncCB(descriptor, done, info)) {
                const Result r = agentFailure();
                CLOUD_ERR("failed to sendFileAsyncCB fd [%d], error = [%d]", descriptor, getError());
                return r;
            }
            if (!done) {
                return Result::ok();
            }
            Result r = onUploaded(key, info);
            if (!r) {
                return r;
            }
            r = postUpload(localPath, remove);
            if (!r) {
                CLOUD_ERR("failed to do post upload: [%s], blRemoveAfterUpload[%d] , ret[%d]", localPath.c_str(),
                          remove, r.get());
            }
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action"); },
        [&](const Result&) { CLOUD_ERR("failed to post_action"); });
}

// asyncMode_ is cleared only on the agent's success. After a failure beginAsync still refuses, and
// endAsync can be called again.
Result FileTransfer::endAsync()
{
    if (!asyncMode_) {
        CLOUD_ERR("not in async mode");
        return Result();
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->sendFileAsyncFinish()) {
                asyncMode_ = false;
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to async finish of TA, error = [%d]", getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action"); },
        [&](const Result&) { CLOUD_ERR("failed to post_action"); });
}

// For each file: find its cloud path and relative path, update the mapping, and record a replaced
// id in conflictFile as preUpload does. Then map rel to its sequence-suffixed name. The first
// failure returns, and mapping entries already added stay.
Result FileTransfer::beforeBatchUpload(const std::vector<FilePath>& files, const std::string& seqId,
                                       SeqIDMapping& mapping, Utils::FileDB& conflictFile,
                                       std::map<std::string, std::string>& renameMap,
                                       std::map<std::string, ImgGuard::FileKey>& keyMap)
{
    for (const FilePath& file : files) {
        std::string remoteName;
        std::string rel;
        if (!path_.getCloudPath(file.localPath, remoteName, rel)) {
            CLOUD_ERR("failed to getRemotePath by local path: [%s]", file.localPath.c_str());
            return Result();
        }
        if (debugOn(0)) {
            CLOUD_ERR("[CloudUpload] check upload file [%s] to [%s] / repo_path: [%s]", file.localPath.c_str(),
                      rel.c_str(), remoteName.c_str());
        }
        std::string previous;
        if (!mapping.add(rel, seqId, previous)) {
            CLOUD_ERR("failed to add sequence mapping: [%s], seqID: [%s]", rel.c_str(), seqId.c_str());
            return Result();
        }
        if (!previous.empty() && previous != seqId && !conflictFile.append_to_file(rel, previous)) {
            CLOUD_ERR("failed to append to remove-conflict file: [%s], org_seq_id: [%s]", rel.c_str(),
                      previous.c_str());
            return Result();
        }
        std::string suffixed;
        if (!SeqIDMapping::appendSeqID(rel, seqId, suffixed)) {
            CLOUD_ERR("failed to append path: [%s] with seq_id [%s]", rel.c_str(), seqId.c_str());
            return Result();
        }
        if (debugOn(0)) {
            CLOUD_ERR("insert file: [%s] --> [%s]", rel.c_str(), suffixed.c_str());
        }
        // insert keeps the first entry for a duplicate rel. keyMap below keeps the last key for a
        // duplicate suffixed name.
        renameMap.insert({rel, suffixed});
        if (file.key.type != ImgGuard::FILE_TYPE_NONE) {
            keyMap[suffixed] = file.key;
        }
    }
    return Result::ok();
}

// The agent sends folder src to dst, renaming through renameMap. Each sent file's path, made
// relative to the target, is looked up in keyMap, which is keyed by the suffixed names. Then local
// files flagged for removal are unlinked.
Result FileTransfer::batchUpload(const std::string& src, const std::string& dst, std::string seqId,
                                 ProgressCallback progress, SeqIDMapping& mapping, Utils::FileDB& conflictFile,
                                 std::vector<FilePath> files, const OVRE::Backup::SendExtraSetting& extra)
{
    if (!bound_) {
        CLOUD_ERR("BUG: bad parameter");
        return Result();
    }
    std::map<std::string, std::string> renameMap;
    std::map<std::string, ImgGuard::FileKey> keyMap;
    Result ret = beforeBatchUpload(files, seqId, mapping, conflictFile, renameMap, keyMap);
    if (!ret) {
        CLOUD_ERR("failed to prepare batch file path for [%s] to remote path [%s]", src.c_str(), dst.c_str());
        return ret;
    }
    return guarded(
        [&]() -> Result {
            std::list<FileInfo> sent;
            if (!ctx_.agent->sendDirRecursive(src, dst, progress, renameMap, sent, extra)) {
                const Result r = agentFailure();
                CLOUD_ERR("failed to batch send for  [%s] to remote path [%s], ta_err:[%d]", src.c_str(), dst.c_str(),
                          getError());
                return r;
            }
            for (const FileInfo& info : sent) {
                const std::string full = OVRE::Backup::Path::join(dst, info.getRpath());
                std::string rel;
                if (!path_.getTrgRelativePath(full, rel)) {
                    CLOUD_ERR("failed to get target relative path[%s]", full.c_str());
                    return Result();
                }
                const auto found = keyMap.find(rel);
                if (found != keyMap.end()) {
                    const Result guardedUpload = onUploaded(found->second, info);
                    if (!guardedUpload) {
                        return guardedUpload;
                    }
                }
            }
            // Runs only after every sent file's guard step succeeded, so a failed batch keeps all
            // local files.
            const Result after = after_batch_upload(ctx_.debugLevel, files);
            if (!after) {
                CLOUD_ERR("failed to end batch file path for [%s] to remote path [%s]", src.c_str(), dst.c_str());
                return after;
            }
            return Result::ok();
        },
        [&](const Result&) {
            CLOUD_ERR("failed to pre_action for [%s] to remote path [%s]", src.c_str(), dst.c_str());
        },
        [&](const Result& post) {
            CLOUD_ERR("failed to post_action for [%s] to remote path [%s], ret:[%d]", src.c_str(), dst.c_str(),
                      post.get());
        });
}

// Unlinks the flagged files in order. The first failure stops, leaving later flagged files in
// place. A debugLevel of 0 or more logs each unlink.
Result after_batch_upload(int debugLevel, const std::vector<FileTransfer::FilePath>& files)
{
    for (const FileTransfer::FilePath& file : files) {
        if (!file.removeAfterUpload) {
            continue;
        }
        if (debugLevel >= 0) {
            CLOUD_ERR("unlink file after upload [%s]", file.localPath.c_str());
        }
        const Result r = unlinkUploaded(file.localPath);
        if (!r) {
            return r;
        }
    }
    return Result::ok();
}

// Swaps the agent's target id for the path's only around checkCache, then puts back the one it
// had. No guarded action is used.
void FileTransfer::checkCache(const Utils::Path& path)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return;
    }
    const std::string remembered = ctx_.agent->getTargetId();
    ctx_.agent->setTargetId(path.getTargetId());
    ctx_.agent->checkCache();
    ctx_.agent->setTargetId(remembered);
}

void FileTransfer::flushCache()
{
    if (!bound_) {
        CLOUD_ERR("not initialize");
        return;
    }
    ctx_.agent->flushCache();
}

// After clearing, setEstimateSize fails until a keyed upload makes onUploaded load the hook again.
void FileTransfer::unloadGuard()
{
    guardHook_.clear();
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
