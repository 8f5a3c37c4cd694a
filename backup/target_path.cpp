/*
 * Checks target paths and target ids before they are used, and splits a target folder path into
 * its repository path and target id. A failed check logs an error, sets ERR_INVALID_PARAM and
 * returns false. parseRepoTarget clears both outputs first, so a failure leaves them empty.
 */
#include "backup/target_path.h"

#include "base/error_code.h"
#include "base/logging.h"
#include "base/path/path_util.h"

namespace OVRE {
namespace Backup {

bool isTargetPathValid(const std::string& targetPath)
{
    if (targetPath.empty()) {
        OVRE_LOG_ERR("targetPath [%s] is empty.", targetPath.c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    return true;
}

bool isTargetPathValid(const std::string& repoPath, const std::string& targetId)
{
    if (targetId.empty()) {
        OVRE_LOG_ERR("targetId [%s] is empty. repoPath [%s].", targetId.c_str(), repoPath.c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    // The id becomes a folder name: it must not climb out of the repository or reach below it.
    if (targetId == "." || targetId == ".." || targetId.find('/') != std::string::npos ||
        targetId.find('\0') != std::string::npos) {
        OVRE_LOG_ERR("targetId [%s] is not a folder name. repoPath [%s].", targetId.c_str(),
                     repoPath.c_str());
        setError(ERR_INVALID_PARAM);
        return false;
    }
    return true;
}

bool parseRepoTarget(const std::string& path, std::string& repoPath, std::string& targetId)
{
    repoPath.clear();
    targetId.clear();
    if (!isTargetPathValid(path)) {
        return false;
    }
    // The root path is taken apart separately: repoPath stays empty and the id becomes "/".
    if (path == "/") {
        targetId = "/";
        return true;
    }
    repoPath = Path::dirname(path);
    targetId = Path::basename(path);
    return true;
}

}  // namespace Backup
}  // namespace OVRE
