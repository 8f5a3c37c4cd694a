#pragma once
// The mirror log of a local image. So far only its two path mappings: the
// name under which a remote image keeps a file of a local image. They hold no
// state and need no open log.

#include <string>

class ImgMirrorCollector {
public:
    // <target id>/<path>. Always 0.
    static int getRemotePath(const std::string& path, const std::string& targetId, std::string& remote);

    // A local path below <local repo>/<local target id> becomes
    // <remote repo>/<remote target id>/<relative path> (empty parts add
    // nothing) and its target-relative path. 0, or -1 with `remote` empty when
    // the local path does not lie in that target folder.
    static int getRemotePath(const std::string& localPath, const std::string& localRepo,
                             const std::string& remoteRepo, const std::string& localTargetId,
                             const std::string& remoteTargetId, std::string& remote, std::string& relative);
};
