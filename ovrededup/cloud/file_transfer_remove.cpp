// FileTransfer: removal, folder sends, quota, metadata and service
// information. Nothing in this restore-only system calls them.

#include <json/json.h>

#include "base/error_code.h"
#include "ovrededup/cloud/cloud_log.h"
#include "ovrededup/cloud/file_transfer.h"
#include "ovrededup/cloud/file_transfer_action.h"

using OVRE::Backup::getError;

namespace OVRE {
namespace Dedup {
namespace Cloud {

// Forms the remote name: the cloud path of rel with seqId appended by SeqIDMapping::appendSeqID.
// out is written only when both steps succeed. An empty cloud path counts as failure.
Result FileTransfer::remotePathAppendSeqID(const std::string& rel, const std::string& seqId, std::string& out)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    const std::string cloudPath = path_.getCloudPath(rel);
    if (cloudPath.empty()) {
        CLOUD_ERR("failed to get cloud path by [%s]", rel.c_str());
        return Result();
    }
    std::string name;
    if (!SeqIDMapping::appendSeqID(cloudPath, seqId, name)) {
        CLOUD_ERR("failed to append seq id to file: [%s], seq: [%s]", cloudPath.c_str(), seqId.c_str());
        return Result();
    }
    out = name;
    return Result::ok();
}

// Any failure to form the name returns a default Result instead of the one from
// remotePathAppendSeqID.
Result FileTransfer::remove(const std::string& rel, const std::string& seqId)
{
    std::string name;
    const Result formed = remotePathAppendSeqID(rel, seqId, name);
    if (!formed) {
        return Result();
    }
    return remove(name);
}

// Unlike stat and downloads, every agent failure is logged here, not-found included.
Result FileTransfer::remove(const std::string& name)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("remove file [%s]", name.c_str());
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->removeFile(name)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to removeFile [%s], error = [%d]", name.c_str(), getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action for [%s] to local path", name.c_str()); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for [%s]", name.c_str()); });
}

// The whole list goes to the agent in one guarded call. Unlike the list download, an empty list is
// not short-circuited here.
Result FileTransfer::removeFileList(const std::list<std::string>& names)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("batch file remove");
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->removeFileList(names)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to removeFilelist error = [%d]", getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action to local path"); },
        [&](const Result&) { CLOUD_ERR("failed to post_action"); });
}

// Sends the local folder src to dst recursively in one guarded agent call. renameMap is handed to
// the agent unchanged.
Result FileTransfer::sendFileList(const std::string& src, const std::string& dst, ProgressCallback progress,
                                  const std::map<std::string, std::string>& renameMap)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("send delete_me");
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->sendDirRecursive(src, dst, progress, renameMap)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to send file, error = [%d]", getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action to local path"); },
        [&](const Result&) { CLOUD_ERR("failed to post_action"); });
}

// Removes the remote folder and its contents through the agent. knownDirs_ is not touched, so
// createDir and isDirExist still treat name as present if it was recorded earlier.
Result FileTransfer::removeDir(const std::string& name)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(1)) {
        CLOUD_ERR("remove dir [%s]", name.c_str());
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->removeDirRecursive(name)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to removeDirRecursive() [%s], error = [%d]", name.c_str(), getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action for [%s] to local path", name.c_str()); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for [%s]", name.c_str()); });
}

// The size is passed unchanged to the agent's quota check. The result is the agent's last error on
// refusal.
Result FileTransfer::checkQuota(const std::string& name, const unsigned long long& size)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("checkQuota [%s] [%llu]", name.c_str(), size);
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->checkQuota(name, size)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to checkQuota [%s] [%llu], error = [%d]", name.c_str(), size, getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action for checkQuota [%s] [%llu]", name.c_str(), size); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for checkQuota [%s] [%llu]", name.c_str(), size); });
}

Result FileTransfer::setMeta(const std::string& name, const Json::Value& value)
{
    // The JSON text is built only for the log lines. The agent receives the Json::Value itself.
    const std::string text = Json::FastWriter().write(value);
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("setMeta [%s] [%s]", name.c_str(), text.c_str());
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->setMeta(name, value)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to setMeta [%s] [%s], error = [%d]", name.c_str(), text.c_str(), getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action for setMeta [%s] [%s]", name.c_str(), text.c_str()); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for setMeta [%s] [%s]", name.c_str(), text.c_str()); });
}

// Needs a loaded guard hook. Loading happens on the first keyed upload in onUploaded, and
// unloadGuard undoes it.
Result FileTransfer::setEstimateSize(const std::string& name, long long size)
{
    // The estimate belongs to a loaded hook; without one there is none to add.
    if (!guardHook_.isLoaded()) {
        CLOUD_ERR("bad parameter: guard hook not loaded");
        return Result();
    }
    Json::Value meta(Json::objectValue);
    // Example: size 1000 with a hook estimate of 200 stores bkpTargetSize 1200 as a 64-bit JSON
    // integer.
    meta["bkpTargetSize"] = Json::Int64(size + guardHook_.getEstimateSize());
    return setMeta(name, meta);
}

// value is filled by the agent inside one guarded call.
Result FileTransfer::getServiceInfo(Json::Value& value)
{
    if (!bound_) {
        CLOUD_ERR("bad parameter");
        return Result();
    }
    if (debugOn(0)) {
        CLOUD_ERR("getServiceInfo");
    }
    return guarded(
        [&]() -> Result {
            if (ctx_.agent->getServiceInfo(value)) {
                return Result::ok();
            }
            const Result r = agentFailure();
            CLOUD_ERR("failed to getServiceInfo, error = [%d]", getError());
            return r;
        },
        [&](const Result&) { CLOUD_ERR("failed to pre_action for getServiceInfo"); },
        [&](const Result&) { CLOUD_ERR("failed to post_action for getServiceInfo"); });
}

}  // namespace Cloud
}  // namespace Dedup
}  // namespace OVRE
