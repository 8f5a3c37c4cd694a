/*
 * Answers two questions about a target from its local control files: the sequence id its writer
 * last committed, and whether it is kept in the cloud image format on a local disk. Both build a
 * fresh writer Control through initWriterControl, which passes the repo, the target id and a
 * caller label as target name, and then read the control info. isCloudImageInLocal also checks for
 * the seq-mapping status file.
 */
#include "ovrededup/cloud/manage_target.h"

#include <unistd.h>

#include <cerrno>

#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/control.h"

namespace OVRE {
namespace Dedup {
namespace Cloud {

namespace {

// A writer handle for local reads of the target's control folder.
Result initWriterControl(const std::string& repoPath, const std::string& targetId, const std::string& targetName,
                         Control& control)
{
    Control::ControlID id;
    Result r = id.set(Control::CONTROL_TYPE_WRITER, -1, "");
    if (!r) {
        CLOUD_ERR("failed to set control id [%s]", repoPath.c_str());
        return r;
    }
    LOCAL_CONTEXT ctx;
    ctx.repoPath = repoPath;
    ctx.targetId = targetId;
    ctx.targetName = targetName;
    ctx.debugLevel = -1;
    if (!(r = control.init(id, ctx))) {
        CLOUD_ERR("failed to init control [%s]", repoPath.c_str());
    }
    return r;
}

}  // namespace

int getLocalCommitedSeqId(const std::string& repoPath, const std::string& targetId)
{
    Control control;
    Result r = initWriterControl(repoPath, targetId, "for_getting_local_commit_seq_id", control);
    if (!!r) {
        Control::ControlInfo info;
        if (!!(r = control.getLocalControlInfo(info))) {
            // The stored seqID is narrowed to int. -1 is returned both when nothing was committed
            // and on any failure below.
            return static_cast<int>(info.seqID);
        }
        CLOUD_ERR("failed to get local seq-id [%s]", repoPath.c_str());
    }
    // Reached after either failure, following the log line of init or of the info read.
    CLOUD_ERR("failed to get local commit seq id: repo=[%s], trg_id=[%s]", repoPath.c_str(), targetId.c_str());
    return -1;
}

Result isCloudImageInLocal(const std::string& repoPath, const std::string& targetId, bool& inLocal)
{
    Control control;
    Result r = initWriterControl(repoPath, targetId, "for_checking_cloud_img", control);
    if (!r) {
        return r;
    }
    const std::string mapping = control.getLocalStatusPath(Control::seqMappingFileName_);
    if (mapping.empty()) {
        CLOUD_ERR("failed to get local status path: repo: [%s], trg: [%s]", repoPath.c_str(), targetId.c_str());
        r.set(Result::RESULT_ERROR);
        return r;
    }
    Control::ControlInfo info;
    if (!(r = control.getLocalControlInfo(info))) {
        CLOUD_ERR("failed to get control info, %d", r.get());
        return r;
    }
    if (info.seqID == -1) {
        // The writer never committed: an ordinary image.
        inLocal = false;
        return r;
    }
    // A writer that has committed and still has the mapping file present counts as an ordinary
    // local image.
    if (access(mapping.c_str(), F_OK) == 0) {
        inLocal = false;
        return r;
    }
    // errno is saved right after access, before logging can overwrite it. Only ENOENT means the
    // file is absent; any other errno leaves inLocal unset and is returned as the failure.
    const int err = errno;
    if (err == ENOENT) {
        inLocal = true;
        return r;
    }
    r.setErrno(err);
    CLOUD_ERR("failed to get local status path: repo: [%s], trg: [%s]", repoPath.c_str(), targetId.c_str());
    return r;
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
