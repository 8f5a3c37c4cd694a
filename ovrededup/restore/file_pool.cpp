#include "ovrededup/restore/file_pool.h"

#include <vector>

#include "backup/target_path.h"
#include "base/path/path_util.h"
#include "ovrededup/core/img_error_code.h"
#include "ovrededup/core/img_layout.h"

using OVRE::Backup::Path::join;

namespace {

const char kFilePool[] = "file_pool";
const char kFilePoolTmp[] = "file_pool_tmp";
const char kMapDb[] = "file_pool_map.db";
const char kCounter[] = "file_id.counter";
const char kPoolFileSuffix[] = ".file";

// Both texts must be there, and the id must be one folder name.
bool pairValid(const std::string& repoPath, const std::string& targetId)
{
    if (repoPath.empty() || targetId.empty() || !OVRE::Backup::isTargetPathValid(repoPath, targetId)) {
        IMGERR(0, "Invalid input %s:%s", repoPath.c_str(), targetId.c_str());
        return false;
    }
    return true;
}

}  // namespace

int FilePool::getRelPoolFilePath(long long id, std::string& out)
{
    if (id < 0) {
        IMGERR(0, "Error: invalid file id %lld", id);
        return -1;
    }
    std::vector<std::string> layers;
    for (long long g = id >> 12; g != 0; g >>= 10) {
        layers.push_back(std::to_string(g & 1023));
    }
    std::vector<std::string> parts{TargetFilePoolPath(false)};
    parts.insert(parts.end(), layers.rbegin(), layers.rend());
    parts.push_back(std::to_string(id) + kPoolFileSuffix);
    out = join(parts);
    return 0;
}

std::string TargetFilePoolPath(bool tmp)
{
    return join(RepoPoolPath(), tmp ? kFilePoolTmp : kFilePool);
}

std::string TargetFilePoolPath(const std::string& repoPath, const std::string& targetId, bool tmp)
{
    if (!pairValid(repoPath, targetId)) {
        return std::string();
    }
    return join(repoPath, targetId, TargetFilePoolPath(tmp));
}

std::string FilePoolMapDbPath(bool tmp)
{
    return join(TargetFilePoolPath(tmp), kMapDb);
}

std::string FilePoolMapDbPath(const std::string& repoPath, const std::string& targetId, bool tmp)
{
    if (!pairValid(repoPath, targetId)) {
        return std::string();
    }
    return join(repoPath, targetId, FilePoolMapDbPath(tmp));
}

std::string FilePoolCounterPath(bool tmp)
{
    return join(TargetFilePoolPath(tmp), kCounter);
}

std::string FilePoolCounterPath(const std::string& repoPath, const std::string& targetId, bool tmp)
{
    if (!pairValid(repoPath, targetId)) {
        return std::string();
    }
    return join(repoPath, targetId, FilePoolCounterPath(tmp));
}
