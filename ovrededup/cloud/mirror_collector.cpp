/*
 * Maps a file of a local image to the name a remote image uses for it, by joining it with target
 * ids and repo roots. Neither mapping touches the filesystem or an open log.
 */
#include "ovrededup/cloud/mirror_collector.h"

#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"

using OVRE::Backup::Path::join;

int ImgMirrorCollector::getRemotePath(const std::string& path, const std::string& targetId, std::string& remote)
{
    remote = join(targetId, path);
    return 0;
}

int ImgMirrorCollector::getRemotePath(const std::string& localPath, const std::string& localRepo,
                                      const std::string& remoteRepo, const std::string& localTargetId,
                                      const std::string& remoteTargetId, std::string& remote, std::string& relative)
{
    // Cleared first so that every -1 return leaves it empty. relative is only written on success.
    remote.clear();
    if (localPath.size() <= localRepo.size()) {
        IMGERR(0, "Error: input local path (%s) is too short", localPath.c_str());
        return -1;
    }
    const std::string prefix = join(localRepo, localTargetId);
    if (localPath.compare(0, prefix.size(), prefix) != 0) {
        IMGERR(0, "Error: local repo path (%s) and local path (%s) are unmatched", prefix.c_str(), localPath.c_str());
        return -1;
    }
    size_t rest = prefix.size();
    // The character after the prefix must be a slash: with prefix /vol/repo/t1, the path
    // /vol/repo/t1x/a is refused and /vol/repo/t1/a gives relative a. A path equal to the prefix
    // gives an empty relative.
    if (rest < localPath.size()) {
        if (localPath[rest] != '/') {
            IMGERR(0, "Error: local target id (%s) and local path (%s) are unmatched", localTargetId.c_str(),
                   localPath.c_str());
            return -1;
        }
        ++rest;
    }
    relative = localPath.substr(rest);
    remote = join(remoteRepo, remoteTargetId, relative);
    return 0;
}
