// FileTransfer: downloads, stat and listing.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/error_code.h"
#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/file_transfer_action.h"
#include "ovrededup/core/convert.h"

using OVRE::Backup::FileInfo;
using OVRE::Backup::getError;

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// chmod of a downloaded file; the errno result on failure.
Result giveMode(const std::string& path, int mode)
{
    // The mode arrives as an int and is cast to mode_t for chmod. On failure the Result carries
    // the errno, so a caller sees the cause even though the file itself was received.
    if (chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
        Result r;
        r.setErrno(errno);
        CLOUD_ERR("failed to chmod [%s] with perm [%d], errno=[%m]", path.c_str(), mode);
        return r;
    }
    return Result::ok();
}

}  // namespace

// Returns an empty string both when the mapping search fails and when rel has no entry. A caller
// can only tell the two apart from the log.
std::string FileTransfer::getSeqIDByPath(const std::string& rel, SeqIDMapping& mapping)
{
    std::string seq;
    bool found = false;
    if (!mapping.search(rel, seq, found)) {
        CLOUD_ERR("failed to search for sequence id of file [%s]", rel.c_str());
        return std::string();
    }
    if (!found) {
        CLOUD_ERR("Not found of sequence id for the file [%s]", rel.c_str());
        return std::string();
    }
    return seq;
}

// The other download overloads end here. After the bound check, one guarded agent call receives
// the file. On success the file is given its mode; on failure the Result is built from the agent's
// last error. The first lambda is the agent call; the other two only log the failed pre or post
// step's Result.
Result FileTransfer::download(const std::string& remoteName, int mode, const std::string& localPath,
                              ProgressCallback progress)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(1)) {
        CLOUD_ERR("download file into [%s] from [%s]", localPath.c_str(), remoteName.c_str());
    }
    return guarded(
        [&]() -> Result {
            // An empty progress callback selects the agent overload that takes none.
            const bool received = progress ? ctx_.agent->recvFile(remoteName, localPath, progress)
                                           : ctx_.agent->recvFile(remoteName, localPath);
            if (received) {
                // The mode is set only after a complete receive. A chmod failure turns an
                // otherwise successful download into an errno failure.
                return giveMode(localPath, mode);
            }
            Result r = agentFailure();
            // RESULT_NOT_FOUND is an expected answer, for example fileExist turns it into exists =
            // false, so it is returned without an error log.
            if (r.get() != Result::RESULT_NOT_FOUND) {
                CLOUD_ERR("failed to recvfile [%s] to [%s], error = [%d]", remoteName.c_str(), localPath.c_str(),
                          getError());
            }
            // Adds the agent's error message, plus the local path for RESULT_NOT_DOWNLOADABLE or a
            // failure that did not come from the server.
            setExtraInfoToResult(r);
            return r;
        },
        [&](const Result& pre) {
            CLOUD_ERR("failed to pre_action for [%s] to local path [%s], ret[%d]", remoteName.c_str(),
                      localPath.c_str(), pre.get());
        },
        [&](const Result& post) {
            CLOUD_ERR("failed to post_action for [%s] to local path [%s], ret:[%d]", remoteName.c_str(),
                      localPath.c_str(), post.get());
        });
}

// getDownloadPath turns rel, through the mapping, into a remote name and a local path. The file is
// then fetched straight to that local path, with no temporary name.
Result FileTransfer::download(const std::string& rel, int mode, SeqIDMapping& mapping, ProgressCallback progress)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    std::string remoteName;
    std::string localPath;
    Result ret = getDownloadPath(rel, mapping, remoteName, localPath);
    if (!ret) {
        CLOUD_ERR("failed to get download path by [%s]", rel.c_str());
        return ret;
    }
    ret = download(remoteName, mode, localPath, progress);
    if (!ret) {
        CLOUD_ERR("failed to download [%s] to local path [%s]. retInt: [%d]", remoteName.c_str(), localPath.c_str(),
                  ret.get());
        return ret;
    }
    return Result::ok();
}

// The remote name comes from getDownloadPath. The local target is tempPath, or finalPath when
// tempPath is empty. The mode is set on the target before any rename, so finalPath ends up with
// it.
Result FileTransfer::download(const std::string& rel, const std::string& tempPath, const std::string& finalPath,
                              int mode, SeqIDMapping& mapping, ProgressCallback progress)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    std::string remoteName;
    std::string cachePath;
    Result ret = getDownloadPath(rel, mapping, remoteName, cachePath);
    if (!ret) {
        CLOUD_ERR("failed to get download path by [%s]", rel.c_str());
        return ret;
    }
    if (debugOn(0)) {
        CLOUD_ERR("download file into [%s] from [%s], then rename to [%s]", tempPath.c_str(), remoteName.c_str(),
                  finalPath.c_str());
    }
    // Example: with tempPath "" and finalPath "/c/x", the file is written to "/c/x" and the rename
    // below is skipped.
    const std::string& target = tempPath.empty() ? finalPath : tempPath;
    ret = download(remoteName, mode, target, progress);
    if (!ret) {
        // A late cancel leaves the file where it is: nothing is renamed.
        CLOUD_ERR("failed to download [%s] to local path [%s]", remoteName.c_str(), target.c_str());
        return ret;
    }
    // rename replaces an existing finalPath. A failure overwrites the successful ret with the
    // errno and leaves the downloaded file at tempPath.
    if (!tempPath.empty() && rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        ret.setErrno(errno);
        CLOUD_ERR("failed to rename [%s] to local path [%s], errno=[%m]", tempPath.c_str(), finalPath.c_str());
        return ret;
    }
    return Result::ok();
}

// The final path is the cache path from getDownloadPath. The overload called below resolves rel
// through the same mapping a second time.
Result FileTransfer::download(const std::string& rel, const std::string& tempPath, int mode, SeqIDMapping& mapping,
                              ProgressCallback progress)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    std::string remoteName;
    std::string cachePath;
    Result ret = getDownloadPath(rel, mapping, remoteName, cachePath);
    if (!ret) {
        CLOUD_ERR("failed to get download path by [%s]", rel.c_str());
        return ret;
    }
    ret = download(rel, tempPath, cachePath, mode, mapping, progress);
    if (!ret) {
        CLOUD_ERR("failed to download [%s] to local path [%s]", remoteName.c_str(), tempPath.c_str());
        return ret;
    }
    return Result::ok();
}

// One guarded agent call covers all pairs. An empty list succeeds without reaching the agent.
Result FileTransfer::download(const std::list<DownloadPair>& pairs, int mode, ProgressCallback progress)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(1)) {
        CLOUD_ERR("download file list");
    }
    if (pairs.empty()) {
        return Result::ok();
    }
    return guarded(
        [&]() -> Result {
            std::list<FileInfo> infos;
            if (ctx_.agent->recvFileList(pairs, progress, infos)) {
                for (const DownloadPair& pair : pairs) {
                    // pair.second is taken as the local file. The first chmod failure returns at
                    // once, and later files keep whatever mode they were written with.
                    const Result moded = giveMode(pair.second, mode);
                    if (!moded) {
                        return moded;
                    }
                }
                return Result::ok();
            }
            Result r = agentFailure();
            if (r.get() != Result::RESULT_NOT_FOUND) {
                CLOUD_ERR("failed to recvfileList, size[%zd], error = [%d]", static_cast<ssize_t>(pairs.size()),
                          getError());
            }
            setExtraInfoToResult(r);
            return r;
        },
        [&](const Result& pre) { CLOUD_ERR("failed to pre_action, ret[%d]", pre.get()); },
        [&](const Result& post) { CLOUD_ERR("failed to post_action ret:[%d]", post.get()); });
}

// info is filled by the agent. As with downloads, RESULT_NOT_FOUND is returned without an error
// log.
Result FileTransfer::stat(const std::string& remoteName, FileInfo& info)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("stat [%s]", remoteName.c_str());
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->stat(remoteName, info)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            if (r.get() != Result::RESULT_NOT_FOUND) {
                CLOUD_ERR("failed to stat [%s], error = [%d]", remoteName.c_str(), getError());
            }
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action for [%s] to local path", remoteName.c_str()); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for [%s]", remoteName.c_str()); });
}

// Only RESULT_OK and RESULT_NOT_FOUND set exists. Any other failure leaves it untouched and
// returns the stat Result. The FileInfo that stat fills is discarded.
Result FileTransfer::fileExist(const std::string& remoteName, bool& exists)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(1)) {
        CLOUD_ERR("stat [%s]", remoteName.c_str());
    }
    FileInfo scratch("");
    const Result r = stat(remoteName, scratch);
    if (r.get() == Result::RESULT_OK) {
        exists = true;
        return r;
    }
    if (r.get() == Result::RESULT_NOT_FOUND) {
        exists = false;
        return Result::ok();
    }
    CLOUD_ERR("failed to stat [%s], error = [%d]", remoteName.c_str(), getError());
    return r;
}

// Consults only knownDirs_, with no remote call and no bound check. A folder is reported only if
// createDir, upload or preUpload recorded it in this object.
Result FileTransfer::isDirExist(const std::string& name, bool& exists)
{
    exists = knownDirs_.count(name) != 0;
    return Result::ok();
}

Result FileTransfer::listDir(const std::string& remoteName, std::list<FileInfo>& entries)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(1)) {
        CLOUD_ERR("listDir [%s]", remoteName.c_str());
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->listDir(remoteName, entries)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            if (r.get() != Result::RESULT_NOT_FOUND) {
                CLOUD_ERR("failed to listDir [%s], error = [%d]", remoteName.c_str(), getError());
            }
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action for [%s] to local path", remoteName.c_str()); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for [%s]", remoteName.c_str()); });
}

// Walks depth first. Each folder level is a separate guarded listDir call. fileHandler is
// required; dirHandler is optional. The walk stops at the first error, an empty entry name, or an
// entry that is neither a folder nor a regular file.
Result FileTransfer::traverse(const std::string& dir, FileHandler fileHandler, DirHandler dirHandler, bool oneLevel,
                              void* user)
{
    Result ret;
    if (!fileHandler) {
        CLOUD_ERR("bad parameter");
        ret.set(Result::RESULT_INVALID);
        return ret;
    }
    std::list<FileInfo> entries;
    ret = listDir(dir, entries);
    if (!ret) {
        CLOUD_ERR("failed to listDir [%s]", dir.c_str());
        return ret;
    }
    for (const FileInfo& entry : entries) {
        const std::string name = entry.getRelativePath();
        if (name.empty()) {
            CLOUD_ERR("Error: listDir [%s] returns empty file name", dir.c_str());
            return Result();
        }
        if (entry.isDirType()) {
            if (dirHandler) {
                ret = dirHandler(ctx_, path_, dir, name, user);
                // RESULT_SKIP from dirHandler prunes this subfolder: it is neither reported as an
                // error nor descended into.
                if (ret.get() == Result::RESULT_SKIP) {
                    continue;
                }
                if (!ret) {
                    CLOUD_ERR("Error: failed to handle dir [%s], [%s]", dir.c_str(), name.c_str());
                    return ret;
                }
            }
            if (!oneLevel) {
                const std::string sub = OVRE::Backup::Path::join(dir, name);
                // Recursion always passes oneLevel false. A one-level walk never reaches this
                // point because of the check above.
                ret = traverse(sub, fileHandler, dirHandler, false, user);
                if (!ret) {
                    CLOUD_ERR("Error: traverse dir [%s]", sub.c_str());
                    return ret;
                }
            }
        } else if (entry.isRegType()) {
            ret = handleListedFile(dir, entry, fileHandler, user);
            if (!ret) {
                return ret;
            }
        } else {
            CLOUD_ERR("maybe BUG: not dir & not file ? [%s]", name.c_str());
            return Result();
        }
    }
    return Result::ok();
}

// Files reach fileHandler with the name split into base and sequence text by parseSeqID. A name
// without a sequence id (RESULT_NO_SEQ_ID) is still handled. Any other parse failure aborts the
// walk.
Result FileTransfer::handleListedFile(const std::string& dir, const FileInfo& entry, FileHandler fileHandler,
                                      void* user)
{
    const std::string name = entry.getRelativePath();
    std::string base;
    std::string seqText;
    const Result parsed = SeqIDMapping::parseSeqID(name, base, seqText);
    if (!parsed && parsed.get() != Result::RESULT_NO_SEQ_ID) {
        CLOUD_ERR("failed to parse filename [%s]", name.c_str());
        return parsed;
    }
    // Sequence text that isNumber rejects gives seqId -1, so a handler sees -1 for such files.
    const int seqId = Utils::isNumber(seqText) ? StrToInt(seqText) : -1;
    const Result handled = fileHandler(ctx_, *this, path_, dir, entry, base, seqId, user);
    // The handler's RESULT_SKIP counts as success, so the walk goes on to the next entry.
    if (handled.get() != Result::RESULT_SKIP && !handled) {
        CLOUD_ERR("Error: failed to execute handler [%s], file_name: [%s]", dir.c_str(), name.c_str());
        return handled;
    }
    return Result::ok();
}

Result FileTransfer::traverse(const std::string& dir, FileHandler fileHandler, DirHandler dirHandler, void* user)
{
    return traverse(dir, fileHandler, dirHandler, false, user);
}

Result FileTransfer::traverseOneLevel(const std::string& dir, FileHandler fileHandler, DirHandler dirHandler,
                                      void* user)
{
    return traverse(dir, fileHandler, dirHandler, true, user);
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
