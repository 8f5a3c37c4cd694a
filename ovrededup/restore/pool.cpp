#include "ovrededup/restore/pool.h"

#include "base/path/path_util.h"
#include "backup/target_path.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

using OVRE::Backup::Path::join;

namespace {

const char kChunkIndexName[] = "chunk_index";

}  // namespace

int Pool::BucketRelativePathGet(int id, std::string& out)
{
    if (id < 0) {
        IMGERR(0, "Error: invalid input %d", id);
        return -1;
    }
    out = join(RepoPoolPath(), std::to_string((id >> 21) & 1023), std::to_string((id >> 11) & 1023),
               std::to_string(id & 2047));
    return 0;
}

std::string ChunkIndexPath()
{
    return join(RepoPoolPath(), kChunkIndexName);
}

std::string ChunkIndexPath(const std::string& repoPath, const std::string& targetId)
{
    if (!OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return std::string();
    }
    return join(RepoTargetPath(repoPath, targetId), ChunkIndexPath());
}
