#include "ovrededup/cloud/manage_target.h"

#include <unistd.h>

#include <cerrno>

#include "base/path/path_util.h"
#include "ovrededup/cloud/cloud_log.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

int getLocalCommitedSeqId(const std::string&, const std::string&)
{
    // The writer's control-file readers do not exist yet: no committed id is
    // known, so a cache built on this answer refuses every lookup.
    return -1;
}

Result isCloudImageInLocal(const std::string& repoPath, const std::string& targetId, bool& inLocal)
{
    Result result;
    if (getLocalCommitedSeqId(repoPath, targetId) < 0) {
        // The writer never committed: an ordinary image.
        inLocal = false;
        result.set(Result::RESULT_OK);
        return result;
    }
    const std::string mapping = OVRE::Backup::Path::join(repoPath, targetId, "Control/@writer/seq_mapping");
    if (access(mapping.c_str(), F_OK) == 0) {
        inLocal = false;
        result.set(Result::RESULT_OK);
        return result;
    }
    const int err = errno;
    if (err == ENOENT) {
        inLocal = true;
        result.set(Result::RESULT_OK);
        return result;
    }
    result.setErrno(err);
    CLOUD_ERR("failed to get local status path: repo: [%s], trg: [%s]", repoPath.c_str(), targetId.c_str());
    return result;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
