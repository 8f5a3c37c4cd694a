#include "ovrededup/restore/virtual_file.h"

#include "backup/target_path.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

using OVRE::Backup::Path::join;

std::string VirtualFileIndexPath()
{
    return join(RepoConfPath(), STR_VIRTUAL_FILE_INDEX_NAME);
}

std::string VirtualFileIndexPath(const std::string& repoPath, const std::string& targetId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), VirtualFileIndexPath());
}

std::string FileChunkIndexName(int id)
{
    return STR_FILE_CHUNK_INDEX_NAME + std::to_string(id) + STR_FILE_CHUNK_INDEX_NAME_EXTENSION;
}

std::string FileChunkIndexPath(int id)
{
    return join(RepoConfPath(), FileChunkIndexName(id));
}

std::string FileChunkIndexPath(const std::string& repoPath, const std::string& targetId, int id)
{
    if (id < 0 || !OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s:%d", repoPath.c_str(), targetId.c_str(), id);
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), FileChunkIndexPath(id));
}
